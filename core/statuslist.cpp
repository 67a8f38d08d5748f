// The status list.
#include "core/pageiface.h"
#include "core/syslists.h"
#include "core/vorthane.h"
#include "foundation/trace.h"

void VORTHANE::setstatus(int code, const char* text, int replace) {
  if (statuslist.report(code, text, replace != 0, true, listnow())) {
    tracelocked("Status %d: %s", code, text != nullptr ? text : "");
  }
  if (PAGEIFACE* p = pages.load(std::memory_order_acquire)) p->statuschanged();
}

void VORTHANE::clearstatus(int code) {
  statuslist.clear(code);
  if (PAGEIFACE* p = pages.load(std::memory_order_acquire)) p->statuschanged();
}
