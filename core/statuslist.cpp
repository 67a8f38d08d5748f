// The status list.
#include "core/pageiface.h"
#include "core/syslists.h"
#include "core/vorthane.h"
#include "foundation/trace.h"

void VORTHANE::setstatus(int code, const char* text, int replace) {
  // A new entry goes to the network channel's trace too (the info page shows the list).
  if (statuslist.report(code, text, replace != 0, true, listnow())) {
    tracechan0("Status %d: %s", code, text != nullptr ? text : "");
  }
  if (PAGEIFACE* p = pages.load(std::memory_order_acquire)) p->statuschanged();
}

void VORTHANE::clearstatus(int code) {
  statuslist.clear(code);
  if (PAGEIFACE* p = pages.load(std::memory_order_acquire)) p->statuschanged();
}
