// The programming thread of one panel of a firmware job: the programmer the panel link
// installed, or, without one, the panel ends failed so the job reports it.
#include "core/firmjobs.h"
#include "foundation/trace.h"

unsigned (*firmwareprogrammer)(FWPANEL& panel, WORKTHRD* thread) = nullptr;

unsigned FIRMPROGDATA::run(WORKTHRD* thread) {
  if (panel == nullptr) return 0;
  if (firmwareprogrammer != nullptr) return firmwareprogrammer(*panel, thread);
  trace("Firmware Update %d.%d: panel programming not available", panel->address[2],
        panel->address[3]);
  panel->failed.store(1);
  return 0;
}
