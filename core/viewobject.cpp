// The widget family's own operations: presses, releases and values entered on a screen
// reach the bound console object with change source UI.
#include "core/viewobject.h"

#include "core/aobject.h"
#include "core/subobject.h"

namespace {

AOBJECT* boundobject(const VIEWOBJECT* widget) {
  return widget->binding != nullptr ? widget->binding->owner : nullptr;
}

}  // namespace

void VIEWOBJECT::press() {
  if (AOBJECT* o = boundobject(this)) o->press(SRC_UI);
}

void VIEWOBJECT::release() {
  if (AOBJECT* o = boundobject(this)) o->release(SRC_UI);
}

void VIEWOBJECT::setvalue(int32_t value) {
  if (AOBJECT* o = boundobject(this)) o->uichange(value);
}
