// The status list belongs to the system pages; until it is part of the program, its lines
// go to the trace.
#include "core/vorthane.h"
#include "foundation/trace.h"

void VORTHANE::setstatus(int code, const char* text, int) {
  tracelocked("Status %d: %s", code, text ? text : "");
}
