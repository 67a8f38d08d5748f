// The programming of one panel: not built yet. The thread marks its panel failed, so the
// job ends with the panel reported as failed.
#include "core/firmjobs.h"
#include "foundation/trace.h"

unsigned FIRMPROGDATA::run(WORKTHRD*) {
  if (panel) {
    trace("Firmware Update %d.%d: panel programming not available", panel->address[2], panel->address[3]);
    panel->failed.store(1);
  }
  return 0;
}
