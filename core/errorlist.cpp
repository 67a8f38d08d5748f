// The console error list belongs to the system pages; until it is part of the program, its
// entries go to the trace and nothing is kept to remove.
#include "core/vorthane.h"
#include "foundation/trace.h"

void VORTHANE::reporterror(int code, const char* text, int) {
  tracelocked("Console error %d: %.512s", code, text != nullptr ? text : "");
}

void VORTHANE::clearerror(int code) { tracelocked("Console error %d cleared", code); }
