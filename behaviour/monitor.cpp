// Bodies of the monitor section's own operations: the graphic-console wrapper of the
// monitor source's change.
#include "objects/monitor.h"

bool AOBJECT_MONSOURCE::change(int32_t value, CHANGE_SOURCE source) {
  if (source != SRC_GRC) return AOBJECT_RADIOB::change(value, source);
  press(SRC_UI);
  release(SRC_UI);
  return true;
}
