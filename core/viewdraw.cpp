// "View Drawing": a change of a console object never draws itself; each of its view
// bindings queues itself once, and this thread hands each queued binding's widget the
// object's current value. The widget's update runs here; the view layer passes it on to the
// GUI thread.
#include "core/aobject.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "core/vorthane.h"

namespace {

constexpr uint32_t WAIT_MS = 1000;

// The widget call of one binding kind with the owner's value.
using DRAW = void (*)(SUBOBJECT* binding, int32_t value);

template <class BINDING>
void drawwidget(SUBOBJECT* binding, int32_t value) {
  auto* b = static_cast<BINDING*>(binding);
  if (b->widget.get() != nullptr) b->widget->update(value);
}

// The up/down text shows the value moved by its offset.
void drawtextud(SUBOBJECT* binding, int32_t value) {
  auto* b = static_cast<SUBOBJECT_VIEW_TEXTUD*>(binding);
  if (b->widget.get() != nullptr) b->widget->update(value + b->ioffset);
}

// By binding kind; null: taken from the queue and ignored (the view link, the child window
// and every kind that is no view).
constexpr DRAW drawtable[SUBOBJKIND_COUNT] = {
    nullptr,                                   // VIEW_LINK
    nullptr,                                   // VIEW_CHILDW
    drawwidget<SUBOBJECT_VIEW_BUTTON>,         // VIEW_BUTTON
    drawwidget<SUBOBJECT_VIEW_CHANPIC>,        // VIEW_CHANPIC
    drawwidget<SUBOBJECT_VIEWTEXTLIKE>,        // VIEW_TEXT
    drawwidget<SUBOBJECT_VIEWTEXTLIKE>,        // VIEW_TEXTX
    drawwidget<SUBOBJECT_VIEWTEXTLIKE>,        // VIEW_LABEL
    drawwidget<SUBOBJECT_VIEWTEXTLIKE>,        // VIEW_LABELX
    drawtextud,                                // VIEW_TEXTUD
    drawwidget<SUBOBJECT_VIEW_SLIDER>,         // VIEW_SLIDER
    drawwidget<SUBOBJECT_VIEW_EQ>,             // VIEW_EQ
    drawwidget<SUBOBJECT_VIEW_VU>,             // VIEW_VU
    drawwidget<SUBOBJECT_VIEW_SF>,             // VIEW_SF
    drawwidget<SUBOBJECT_VIEW_EQPIC>,          // VIEW_EQPIC
    drawwidget<SUBOBJECT_VIEW_DYNPIC>,         // VIEW_DYNPIC
    drawwidget<SUBOBJECT_VIEW_KNOB>,           // VIEW_KNOB
};

}  // namespace

unsigned VORTHANE::viewdrawing(ROLETHREAD& thread) {
  plat::EVENT* events[] = {thread.stopevent(), &viewevent};
  for (;;) {
    if (thread.stoprequested()) return 0;
    if (plat::waitany(events, 2, WAIT_MS) == 0) return 0;
    while (closing.load(std::memory_order_acquire) == 0) {
      SUBOBJECT* b = queues.viewqueue.pop();
      if (b == nullptr) break;
      if (b->kind < 0 || b->kind >= SUBOBJKIND_COUNT || b->owner == nullptr) continue;
      if (DRAW draw = drawtable[b->kind]) draw(b, b->owner->getvalue());
    }
  }
}
