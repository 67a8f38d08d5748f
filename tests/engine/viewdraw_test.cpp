// "View Drawing": each queued view binding's widget is told its object's value once per
// queueing, the up/down text moved by its offset; nothing is drawn once the core closes.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/aobject.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "core/vorthane.h"
#include "tests/engine/enginefakes.h"
#include "tests/support/freshstate.h"

using enginetest::DRAWN;
using enginetest::RECORDINGSHOWN;
using enginetest::RECORDINGWIDGET;

namespace {

constexpr int TYPE_PLAIN = 1;  // WORK: no engine flag

class ViewDrawingMT : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    // No init here: the drawing thread runs only from startdrawing on, so a test can queue entries
    // before anything takes them.
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
  }
  void TearDown() override {
    // The thread has to end first, because it draws through the bindings that are freed next.
    core->stopthreads();
    for (auto& o : objects) o->freemembers();  // the bindings and their widgets go first
    objects.clear();
    core.reset();
    FRESHSTATE::TearDown();
  }

  AOBJECT* newobject(int32_t value) {
    // These objects belong to the fixture, not to the core's tree. Each has its own allocation, so
    // the pointer returned stays valid when the vector grows.
    objects.push_back(std::make_unique<AOBJECT>());
    AOBJECT* o = objects.back().get();
    o->type = TYPE_PLAIN;
    // Stored while the object has no binding yet, so this value queues nothing.
    o->storevalue(value);
    return o;
  }
  // A view binding of the kind on the object, its widget recording into drawn.
  SUBOBJECT* attach(AOBJECT* o, int kind, DRAWN& drawn) {
    SUBOBJECT* b = newsubobject(kind);
    // Each cast must name the class newsubobject makes for that kind, since the widget is written
    // through it. The widget reports into drawn, which therefore has to outlive the drawing. A
    // view window gets no recording widget, so its record stays at 0.
    switch (kind) {
      case SUBOBJ_VIEW_CHILDW: static_cast<SUBOBJECT_VIEW_CHILDW*>(b)->window = new VIEWWINDOW; break;
      case SUBOBJ_VIEW_BUTTON:
        static_cast<SUBOBJECT_VIEW_BUTTON*>(b)->widget = new RECORDINGSHOWN<VIEWBUTTON>(drawn);
        break;
      case SUBOBJ_VIEW_CHANPIC:
        static_cast<SUBOBJECT_VIEW_CHANPIC*>(b)->widget = new RECORDINGSHOWN<VIEWBUTTON>(drawn);
        break;
      case SUBOBJ_VIEW_TEXT:
      case SUBOBJ_VIEW_TEXTX:
      case SUBOBJ_VIEW_LABEL:
      case SUBOBJ_VIEW_LABELX:
        static_cast<SUBOBJECT_VIEWTEXTLIKE*>(b)->widget = new RECORDINGSHOWN<VIEWTEXT>(drawn);
        break;
      case SUBOBJ_VIEW_TEXTUD:
        static_cast<SUBOBJECT_VIEW_TEXTUD*>(b)->widget = new RECORDINGSHOWN<VIEWTEXT>(drawn);
        break;
      case SUBOBJ_VIEW_SLIDER:
        static_cast<SUBOBJECT_VIEW_SLIDER*>(b)->widget = new RECORDINGWIDGET<VIEWSLIDER>(drawn);
        break;
      case SUBOBJ_VIEW_EQ:
        static_cast<SUBOBJECT_VIEW_EQ*>(b)->widget = new RECORDINGWIDGET<VIEWEQ>(drawn);
        break;
      case SUBOBJ_VIEW_VU:
        static_cast<SUBOBJECT_VIEW_VU*>(b)->widget = new RECORDINGSHOWN<VIEWVU>(drawn);
        break;
      case SUBOBJ_VIEW_SF:
        static_cast<SUBOBJECT_VIEW_SF*>(b)->widget = new RECORDINGSHOWN<VIEWSF>(drawn);
        break;
      case SUBOBJ_VIEW_EQPIC:
        static_cast<SUBOBJECT_VIEW_EQPIC*>(b)->widget = new RECORDINGSHOWN<VIEWEQPIC>(drawn);
        break;
      case SUBOBJ_VIEW_DYNPIC:
        static_cast<SUBOBJECT_VIEW_DYNPIC*>(b)->widget = new RECORDINGSHOWN<VIEWDYNPIC>(drawn);
        break;
      case SUBOBJ_VIEW_KNOB:
        static_cast<SUBOBJECT_VIEW_KNOB*>(b)->widget = new RECORDINGWIDGET<VIEWKNOB>(drawn);
        break;
      default: break;
    }
    // From here on the object owns the binding and its widget; freemembers in TearDown deletes
    // them.
    o->addsubobject(b);
    return b;
  }
  void startdrawing() { ASSERT_TRUE(core->corethreads.start(ROLE_VIEWDRAWING)); }
  // Gives the thread time to draw what it would draw.
  static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

  std::unique_ptr<VORTHANE> core;
  std::vector<std::unique_ptr<AOBJECT>> objects;
};

TEST_F(ViewDrawingMT, UpDownTextShowsTheValueMovedByItsOffsetOncePerQueueing) {
  DRAWN drawn;
  AOBJECT* o = newobject(4);
  auto* text = static_cast<SUBOBJECT_VIEW_TEXTUD*>(attach(o, SUBOBJ_VIEW_TEXTUD, drawn));
  text->ioffset = 1;
  // Pushed twice before the thread runs: one entry, drawn once.
  text->valueout(SRC_UI);
  // The second push finds the binding still queued, as no thread is running yet, and adds no
  // second entry.
  text->valueout(SRC_UI);
  startdrawing();
  ASSERT_TRUE(eventually([&] { return drawn.updates.load() == 1; }));
  EXPECT_EQ(drawn.last.load(), 5);
  // The wait above ends at the first draw, so a wrong second one needs this time to show itself.
  settle();
  EXPECT_EQ(drawn.updates.load(), 1);
  // Pushed again after its pop: drawn again, with the object's value at that time.
  o->change(9, SRC_UI);
  ASSERT_TRUE(eventually([&] { return drawn.updates.load() == 2; }));
  // The new value 9 plus the offset 1; the first draw was 4 + 1 = 5.
  EXPECT_EQ(drawn.last.load(), 10);
}

TEST_F(ViewDrawingMT, EveryViewKindDrawsItsWidget) {
  // Held by pointer because the widgets keep referring to their record while the vector grows.
  std::vector<std::unique_ptr<DRAWN>> drawn;
  // Relies on the view kinds being consecutive numbers from SUBOBJ_VIEW_CHILDW to
  // SUBOBJ_VIEW_KNOB; a record's index is its kind minus the first one.
  for (int kind = SUBOBJ_VIEW_CHILDW; kind <= SUBOBJ_VIEW_KNOB; kind++) {
    drawn.push_back(std::make_unique<DRAWN>());
    // The value differs for each kind, so a widget told another object's value would be noticed.
    AOBJECT* o = newobject(kind * 10);
    attach(o, kind, *drawn.back())->valueout(SRC_UI);
  }
  startdrawing();
  for (int kind = SUBOBJ_VIEW_BUTTON; kind <= SUBOBJ_VIEW_KNOB; kind++) {
    SCOPED_TRACE(subobjkeyword(kind));
    DRAWN& d = *drawn[kind - SUBOBJ_VIEW_CHILDW];
    EXPECT_TRUE(eventually([&] { return d.updates.load() == 1; }));
    EXPECT_EQ(d.last.load(), kind * 10);
  }
  EXPECT_EQ(drawn[0]->updates.load(), 0) << "a view window has nothing to draw";
  // The view window's entry was taken off the queue too, although it draws nothing.
  EXPECT_EQ(core->queues.viewqueue.head.load(), nullptr);
}

TEST_F(ViewDrawingMT, ClosingStopsTheDrawingButNotTheThread) {
  DRAWN drawn;
  AOBJECT* o = newobject(1);
  SUBOBJECT* slider = attach(o, SUBOBJ_VIEW_SLIDER, drawn);
  startdrawing();
  // Set before the push, so the thread cannot draw this entry ahead of the closing mark.
  core->closing = 1;
  slider->valueout(SRC_UI);
  settle();
  EXPECT_EQ(drawn.updates.load(), 0);
  // Closing only suppresses the drawing; the thread keeps running until stopthreads ends it.
  EXPECT_FALSE(core->corethreads.thread(ROLE_VIEWDRAWING).finished());
  EXPECT_TRUE(core->stopthreads());
  EXPECT_TRUE(core->corethreads.thread(ROLE_VIEWDRAWING).finished());
}

}  // namespace
