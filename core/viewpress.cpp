// The press record of view widgets and the Ctrl selection: a widget released with Ctrl held
// stays pressed until a right click on a view releases the whole selection.
#include "core/aobject.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "core/vorthane.h"

namespace {

bool isswitchwidget(VIEWOBJECT* widget) {
  AOBJECT* o = widget->binding != nullptr ? widget->binding->owner : nullptr;
  return o != nullptr && o->isswitch();
}

}  // namespace

void VORTHANE::viewpressed(const void* window, VIEWOBJECT* widget) {
  pressedwindow = window;
  pressedwidget = widget;
}

void VORTHANE::viewreleased(const void* window, bool ctrldown) {
  VIEWOBJECT* widget = pressedwidget;
  if (widget == nullptr) return;
  const void* pressedin = pressedwindow;
  pressedwindow = nullptr;
  pressedwidget = nullptr;
  const bool selected = isselected(widget);
  // A Ctrl-release on a widget already selected keeps it, also when the selection is full:
  // a full selection is not meant to lose a member, nor that widget to get a release.
  if (ctrldown && (selected || ctrlcount < CTRLSELECTION_MAX) && isswitchwidget(widget)) {
    if (!selected) ctrlselection[ctrlcount++] = widget;
    return;
  }
  deselect(widget);
  if (window != pressedin) widget->release();
}

bool VORTHANE::isselected(const VIEWOBJECT* widget) const {
  for (int i = 0; i < ctrlcount; i++) {
    if (ctrlselection[i] == widget) return true;
  }
  return false;
}

void VORTHANE::deselect(const VIEWOBJECT* widget) {
  int kept = 0;
  for (int i = 0; i < ctrlcount; i++) {
    if (ctrlselection[i] != widget) ctrlselection[kept++] = ctrlselection[i];
  }
  for (int i = kept; i < ctrlcount; i++) ctrlselection[i] = nullptr;
  ctrlcount = kept;
}

void VORTHANE::releaseselection() {
  VIEWOBJECT* selected[CTRLSELECTION_MAX];
  const int count = ctrlcount;
  for (int i = 0; i < count; i++) selected[i] = ctrlselection[i];
  for (int i = 0; i < count; i++) selected[i]->release();
  for (int i = 0; i < count; i++) deselect(selected[i]);
}

void VORTHANE::forgetwidget(const VIEWOBJECT* widget) {
  if (pressedwidget == widget) {
    pressedwidget = nullptr;
    pressedwindow = nullptr;
  }
  deselect(widget);
}
