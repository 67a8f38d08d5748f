// A core with its queues and rings, console objects with bindings of any kind, and a look at
// where a change went: which output queue, ring or nothing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/objtype.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "core/aobject.h"
#include "objects/transport.h"
#include "tests/support/freshstate.h"

namespace setters {

// Dictionary rows: WORK (no engine flag) and XPORT/TIMECODE/LOCATE (engine-linked).
constexpr int TYPE_PLAIN = 1;
constexpr int TYPE_ENGINE = 350;

struct FAKEBUTTON : VIEWBUTTON {
  void update(int32_t) override {}
  void show(bool v) override { shown = v; }
  bool shown = false;
};
struct FAKETEXT : VIEWTEXT {
  void update(int32_t) override {}
  void show(bool v) override { shown = v; }
  bool shown = false;
};
struct FAKESLIDER : VIEWSLIDER {
  void update(int32_t) override {}
};
struct FAKEEQ : VIEWEQ {
  void update(int32_t) override {}
};
struct FAKEVU : VIEWVU {
  void update(int32_t) override {}
  void show(bool) override {}
};
struct FAKESF : VIEWSF {
  void update(int32_t) override {}
  void show(bool) override {}
};
struct FAKEEQPIC : VIEWEQPIC {
  void update(int32_t) override {}
  void show(bool) override {}
};
struct FAKEDYNPIC : VIEWDYNPIC {
  void update(int32_t) override {}
  void show(bool) override {}
};
struct FAKEKNOB : VIEWKNOB {
  void update(int32_t) override {}
};

// Gives a view binding of kinds 1-15 the widget (or window) it draws on.
inline void givewidget(SUBOBJECT* b) {
  switch (b->kind) {
    case SUBOBJ_VIEW_CHILDW: static_cast<SUBOBJECT_VIEW_CHILDW*>(b)->window = new VIEWWINDOW; break;
    case SUBOBJ_VIEW_BUTTON: static_cast<SUBOBJECT_VIEW_BUTTON*>(b)->widget = new FAKEBUTTON; break;
    case SUBOBJ_VIEW_CHANPIC: static_cast<SUBOBJECT_VIEW_CHANPIC*>(b)->widget = new FAKEBUTTON; break;
    case SUBOBJ_VIEW_TEXT:
    case SUBOBJ_VIEW_TEXTX:
    case SUBOBJ_VIEW_LABEL:
    case SUBOBJ_VIEW_LABELX:
      static_cast<SUBOBJECT_VIEWTEXTLIKE*>(b)->widget = new FAKETEXT;
      break;
    case SUBOBJ_VIEW_TEXTUD: static_cast<SUBOBJECT_VIEW_TEXTUD*>(b)->widget = new FAKETEXT; break;
    case SUBOBJ_VIEW_SLIDER: static_cast<SUBOBJECT_VIEW_SLIDER*>(b)->widget = new FAKESLIDER; break;
    case SUBOBJ_VIEW_EQ: static_cast<SUBOBJECT_VIEW_EQ*>(b)->widget = new FAKEEQ; break;
    case SUBOBJ_VIEW_VU: static_cast<SUBOBJECT_VIEW_VU*>(b)->widget = new FAKEVU; break;
    case SUBOBJ_VIEW_SF: static_cast<SUBOBJECT_VIEW_SF*>(b)->widget = new FAKESF; break;
    case SUBOBJ_VIEW_EQPIC: static_cast<SUBOBJECT_VIEW_EQPIC*>(b)->widget = new FAKEEQPIC; break;
    case SUBOBJ_VIEW_DYNPIC: static_cast<SUBOBJECT_VIEW_DYNPIC*>(b)->widget = new FAKEDYNPIC; break;
    case SUBOBJ_VIEW_KNOB: static_cast<SUBOBJECT_VIEW_KNOB*>(b)->widget = new FAKEKNOB; break;
    default: break;
  }
}

// A core installed as thecore for the life of a test.
class SETTERS : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    initobjtypes();
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
  }
  void TearDown() override {
    drainall();
    objects.clear();
    core.reset();
    FRESHSTATE::TearDown();
  }

  // A console object of the type with range 0 (no clamp), owned by the fixture.
  AOBJECT* newobject(int type) {
    objects.push_back(std::make_unique<AOBJECT>());
    AOBJECT* o = objects.back().get();
    o->type = type;
    return o;
  }
  // A recall item (AOBJECT_RECALLITEM) of the type, owned by the fixture; no mark pending.
  AOBJECT* newrecallitem(int type) {
    objects.push_back(std::make_unique<AOBJECT_RECALLITEM>());
    AOBJECT* o = objects.back().get();
    o->type = type;
    return o;
  }
  // A binding of the kind attached to o, ready to output: views have their widget, plug-in
  // host bindings are bound (index 0).
  SUBOBJECT* attach(AOBJECT* o, int kind) {
    SUBOBJECT* b = newsubobject(kind);
    givewidget(b);
    if (kind == SUBOBJ_QUARN || kind == SUBOBJ_QUARN_PLUGIN || kind == SUBOBJ_QUARN_PLUGWIN) {
      static_cast<SUBOBJECT_QUARN*>(b)->boundindex = 0;
    }
    o->addsubobject(b);
    return b;
  }

  // The queues in the order where() names them.
  std::vector<std::pair<const char*, SUBOBJQUEUE*>> queuelist() {
    COREQUEUES& q = core->queues;
    return {{"view", &q.viewqueue},       {"hw", &q.hwqueue},         {"gpio", &q.gpioqueue},
            {"engine", &q.enginequeue},   {"monitor", &q.monitorqueue}, {"video", &q.videoqueue},
            {"micpre", &q.micprequeue},   {"orv", &q.orvqueue},       {"grc", &q.grcqueue},
            {"xbay", &q.xbayqueue}};
  }
  // Where changes went since the last drain: the names of the non-empty queues and rings,
  // joined by '+'; "" when nowhere.
  std::string where() {
    std::string w;
    auto add = [&](const char* name) {
      if (!w.empty()) w += "+";
      w += name;
    };
    for (auto& [name, q] : queuelist()) {
      if (q->head != nullptr) add(name);
    }
    if (core->enginering.count() > 0) add("enginering");
    if (core->grcring.count() > 0) add("grcring");
    return w;
  }
  // Entries on one queue (walks the links under its lock).
  static int queuelength(SUBOBJQUEUE& q) {
    int n = 0;
    while (q.pop() != nullptr) n++;
    return n;
  }
  // Empties every queue and ring and resets the wake events; an engine binding's pending
  // bits go with it, as "Local Engine Out" takes them.
  void drainall() {
    if (!core) return;
    for (auto& [name, q] : queuelist()) {
      while (SUBOBJECT* b = q->pop()) {
        if (SUBOBJECT_ENGINE* e = toengine(b)) e->dirty = 0;
      }
    }
    OUTRING::ENTRY e;
    while (core->enginering.take(&e)) {
    }
    while (core->grcring.take(&e)) {
    }
    for (plat::EVENT* ev : {&core->viewevent, &core->hwoutevent, &core->gpiooutevent,
                            &core->engineoutevent, &core->monitorevent, &core->videoevent,
                            &core->micpreevent, &core->orvoutevent, &core->grcoutevent,
                            &core->xbaysendevent}) {
      ev->reset();
    }
  }

  std::unique_ptr<VORTHANE> core;
  std::vector<std::unique_ptr<AOBJECT>> objects;
};

}  // namespace setters
