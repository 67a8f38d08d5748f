// Bodies of the keys' own operations: the graphic-console wrappers of the radio button
// and toggle changes.
#include "objects/keys.h"

bool AOBJECT_EXTRADIO::change(int32_t value, CHANGE_SOURCE source) {
  if (source != SRC_GRC) return AOBJECT_RADIOB::change(value, source);
  press(SRC_UI);
  release(SRC_UI);
  return true;
}

bool AOBJECT_EXTTOGGLE::change(int32_t value, CHANGE_SOURCE source) {
  if (source != SRC_GRC) return AOBJECT_TOGGLE::change(value, source);
  if (value == 1) {
    press(SRC_GRC);
  } else {
    release(SRC_GRC);
  }
  return true;
}
