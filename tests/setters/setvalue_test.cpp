// The setters: clamping, the timed-change hold, force, touch timing, resolve and the
// refreshes; and changes from several threads at once.
#include <atomic>
#include <cstring>
#include <thread>

#include "config/expr.h"
#include "config/treeitem.h"
#include "config/comperr.h"
#include "setfixture.h"

namespace setters {
namespace {

TEST_F(SETTERS, ValuesAreClampedToTheRange) {
  struct CASE {
    int32_t range, in, stored;
  };
  // The top value is range - 1, so range 10 turns 1000 into 9. Ranges 0 and 1 set no upper limit
  // (10 stays 10), but a negative value becomes 0 even with range 0.
  const CASE cases[] = {
      {10, -5, 0}, {10, 10, 9}, {10, 9, 9}, {10, 1000, 9}, {1, 10, 10}, {0, 10, 10},
      {0, -1, 0},  {2, 2, 1},   {2, 1, 1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << "range " << c.range << " value " << c.in);
    AOBJECT* o = newobject(TYPE_PLAIN);
    o->range = c.range;
    // No case stores 77, so every change is a real one and must answer true, also where the result
    // is 0.
    o->value = 77;
    EXPECT_TRUE(o->change(c.in, SRC_UI));
    EXPECT_EQ(o->value, c.stored);
  }
}

TEST_F(SETTERS, PendingTimedChangeHoldsTheValueUntilTheTimedRelease) {
  AOBJECT* o = newobject(TYPE_ENGINE);
  attach(o, SUBOBJ_VIEW_BUTTON);
  o->value = 1;
  o->timedpending = 1;
  for (CHANGE_SOURCE source : {SRC_UI, SRC_EXTERN, SRC_INTERN, SRC_COPY}) {
    // The setter answers true although the value stays 1: the new value is parked in heldvalue and
    // no binding is queued.
    EXPECT_TRUE(o->setvalue(4, CHANGE_ORIGIN(1), source));
    EXPECT_EQ(o->value, 1);
    EXPECT_EQ(o->heldvalue, 4);
    EXPECT_EQ(where(), "");
  }
  // The held value is clamped like any other.
  o->range = 3;
  EXPECT_TRUE(o->change(8, SRC_UI));
  EXPECT_EQ(o->heldvalue, 2);
  // The timed list releases it: TIMED (and DROP) pass the hold and notify.
  o->timedpending = 0;
  EXPECT_TRUE(o->setvalue(o->heldvalue, CHANGE_ORIGIN(1), SRC_TIMED));
  EXPECT_EQ(o->value, 2);
  EXPECT_EQ(where(), "view");
  drainall();
  // Unlike the TIMED step above, the hold is still pending here, so this shows that DROP itself
  // passes it.
  o->timedpending = 1;
  EXPECT_TRUE(o->setvalue(0, CHANGE_ORIGIN(1), SRC_DROP));
  EXPECT_EQ(o->value, 0);
  EXPECT_EQ(where(), "view");
}

TEST_F(SETTERS, UnchangedValueNotifiesOnlyWhenForced) {
  AOBJECT* o = newobject(TYPE_PLAIN);
  attach(o, SUBOBJ_HWOUT_INT);
  o->value = 5;
  EXPECT_FALSE(o->change(5, SRC_UI));
  EXPECT_EQ(where(), "");
  // The flag works once: the next set goes out even with an equal value and clears it, so the
  // third set of 5 is silent again.
  o->force = 1;
  EXPECT_TRUE(o->change(5, SRC_UI));
  EXPECT_EQ(o->force, 0);
  // Counting pops the entries, which leaves the queue empty for the where() check below.
  EXPECT_EQ(queuelength(core->queues.hwqueue), 1);
  EXPECT_FALSE(o->change(5, SRC_UI));
  EXPECT_EQ(where(), "");
}

// The touch clock of the tests: milliseconds set by the test.
std::atomic<int64_t> nowms{0};
// Gives the time in performance counter ticks, the unit of the touch clock. Multiplying before
// dividing keeps the precision: at 10,000,000 ticks a second, 50 ms are 500,000 ticks.
int64_t testclock() { return nowms.load() * perffrequency / 1000; }

class TOUCH : public SETTERS {
 protected:
  void SetUp() override {
    SETTERS::SetUp();
    settouchclock(testclock);
    nowms = 1000;
  }
};

// A touch value of 2 is a release that counts only once the touch is old enough. Touched at 1000
// ms, the release at 1050 is ignored, not postponed: the object stays touched until another
// release comes, here at 1150.
TEST_F(TOUCH, ReleaseWithinAHundredMillisecondsIsIgnored) {
  AOBJECT* o = newobject(TYPE_ENGINE);
  SUBOBJECT_ENGINE* e = toengine(attach(o, SUBOBJ_ENGINE_INT));
  o->changetouch(1, SRC_UI);
  EXPECT_EQ(o->touched, 1);
  EXPECT_EQ(e->dirty, SUBOBJECT_ENGINE::DIRTY_TOUCH);
  drainall();
  e->dirty = 0;
  nowms += 50;
  o->changetouch(2, SRC_UI);
  EXPECT_EQ(o->touched, 1);
  EXPECT_EQ(where(), "");
  nowms += 100;  // 150 ms after the touch
  o->changetouch(2, SRC_UI);
  EXPECT_EQ(o->touched, 0);
  EXPECT_EQ(e->dirty, SUBOBJECT_ENGINE::DIRTY_TOUCH);
  EXPECT_EQ(where(), "engine");
}

// The clock stands still at 1000 ms throughout, so the final 0 releases at an age of 0 ms, where a
// 2 would be ignored.
TEST_F(TOUCH, PlainReleaseIsImmediateAndRepeatsNotifyOnlyWhenForced) {
  AOBJECT* o = newobject(TYPE_ENGINE);
  SUBOBJECT_ENGINE* e = toengine(attach(o, SUBOBJ_ENGINE_INT));
  o->changetouch(1, SRC_UI);
  drainall();
  e->dirty = 0;
  o->changetouch(1, SRC_UI);  // touched already
  EXPECT_EQ(where(), "");
  o->touchforce = 1;
  o->changetouch(1, SRC_UI);
  EXPECT_EQ(o->touchforce, 0);
  EXPECT_EQ(where(), "engine");
  drainall();
  o->changetouch(0, SRC_UI);  // at once, no hold
  EXPECT_EQ(o->touched, 0);
  EXPECT_EQ(where(), "engine");
}

TEST_F(TOUCH, TouchReachesOnlyEngineBindingsOfEngineLinkedObjectsAndNeverFromTheEngine) {
  struct CASE {
    int kind;
    bool engineflag;
    CHANGE_SOURCE source;
    bool reaches;
  };
  // The rows that do not reach the engine each miss one condition: the source is EXTERN, the type
  // has no engine flag, or the binding is of a kind that takes no touch.
  const CASE cases[] = {
      {SUBOBJ_ENGINE_INT, true, SRC_UI, true},   {SUBOBJ_QUARN, true, SRC_DROP, true},
      {SUBOBJ_QUARN_PLUGIN, true, SRC_UI, true}, {SUBOBJ_ENGINE_INT, true, SRC_EXTERN, false},
      {SUBOBJ_ENGINE_INT, false, SRC_UI, false}, {SUBOBJ_ENGINE_DIRECT, true, SRC_UI, false},
      {SUBOBJ_QUARN_PLUGWIN, true, SRC_UI, false}, {SUBOBJ_VIEW_BUTTON, true, SRC_UI, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(subobjkeyword(c.kind)) + " " + changesourcename(c.source));
    drainall();
    AOBJECT* o = newobject(c.engineflag ? TYPE_ENGINE : TYPE_PLAIN);
    attach(o, c.kind);
    o->changetouch(1, c.source);
    // The object's own state changes in every case; only the passing on to the engine queue
    // differs.
    EXPECT_EQ(o->touched, 1);
    EXPECT_EQ(where(), c.reaches ? "engine" : "");
  }
  // COPY never changes a touch state.
  AOBJECT* o = newobject(TYPE_ENGINE);
  o->changetouch(1, SRC_COPY);
  EXPECT_EQ(o->touched, 0);
}

// ---- resolve ----

std::unique_ptr<EXPRNODE> numbernode(double x) {
  // The node comes in a unique_ptr; callers release it into the raw pointer of a tree or
  // attribute.
  auto n = std::make_unique<EXPRNODE>(EXPRNODE::REAL);
  n->value.real = x;
  return n;
}

// index + 3 of the object the expression is evaluated for.
EXPRNODE* indexplus3() {
  auto sum = new EXPRNODE(EXPRNODE::BINARY);
  sum->value.op = '+';
  auto a = new EXPRNODE(EXPRNODE::ARGUMENT);
  a->value.level = 0;
  sum->left = a;
  sum->right = numbernode(3).release();
  return sum;
}

class KEEPBIND : public SUBOBJECT_HWOUT_INT {
 public:
  // Made with new and not by newsubobject, the binding has to set its kind itself. The answer
  // steers bind: 1 keeps the binding, 0 has it dropped, a negative one throws.
  explicit KEEPBIND(int answer) : answer(answer) { kind = SUBOBJ_HWOUT_INT; }
  bool bind() override {
    if (answer < 0) throwcomperr(COMPERR_UNDEFINED);
    return answer != 0;
  }
  int answer;
};

// Dropping b tests the relinking in the middle of the list, dropping d the one at its end, where
// lastsubobject has to move back to c.
TEST_F(SETTERS, ResolveDropsBindingsThatFailToBindAndKeepsTheOrder) {
  AOBJECT* o = newobject(TYPE_PLAIN);
  KEEPBIND* a = new KEEPBIND(1);
  KEEPBIND* b = new KEEPBIND(0);
  KEEPBIND* c = new KEEPBIND(1);
  KEEPBIND* d = new KEEPBIND(0);
  for (KEEPBIND* k : {a, b, c, d}) o->addsubobject(k);
  o->resolve();
  EXPECT_EQ(o->subobjects, a);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(o->lastsubobject, c);
  // A binding appended later goes after the last kept one.
  KEEPBIND* e = new KEEPBIND(1);
  o->addsubobject(e);
  EXPECT_EQ(c->next, e);
}

// The list must be whole at the moment of the throw: a is already gone, so the head has moved to
// b, while d was never asked.
TEST_F(SETTERS, ResolveThatThrowsKeepsEveryBindingNotDropped) {
  AOBJECT* o = newobject(TYPE_PLAIN);
  KEEPBIND* a = new KEEPBIND(0);
  KEEPBIND* b = new KEEPBIND(1);
  KEEPBIND* c = new KEEPBIND(-1);
  KEEPBIND* d = new KEEPBIND(1);
  for (KEEPBIND* k : {a, b, c, d}) o->addsubobject(k);
  EXPECT_THROW(o->resolve(), PROTOCOMPERR);
  // b kept, c (which threw) and d still owned; ASan finds any leak or double free.
  EXPECT_EQ(o->subobjects, b);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(c->next, d);
  EXPECT_EQ(o->lastsubobject, d);
}

TEST_F(SETTERS, ResolveReadsRangeTypeAndValueFromTheItems) {
  // root -> 2 sections (item "type" = index + 3) -> 3 elements each, with an item "range"
  // 50 and "value" 60 (stored without clamp), and one panel output.
  AOBJECT_ROOT root;
  root.allocmembers(1);
  TREEITEM sectionitem(TAG_SECTION);
  sectionitem.attributes[ATTR_TYPE].expr = indexplus3();
  TREEITEM objectitem(TAG_OBJECT);
  objectitem.attributes[ATTR_RANGE].expr = numbernode(50).release();
  objectitem.attributes[ATTR_VALUE].expr = numbernode(60).release();
  AOBJECT* section = root.buildelement0<AOBJECT>(0, 2);
  section->type = TYPE_PLAIN;
  section->item = &sectionitem;
  section->allocmembers(1);
  AOBJECT* first = section->buildelement0<AOBJECT>(0, 3);
  first->type = 2;
  first->item = &objectitem;
  root.replicate();
  for (int s = 0; s < 2; s++) {
    // Added after replicate, so each of the six elements has a binding object of its own.
    for (int j = 0; j < 3; j++) root.member(0, s)->member(0, j)->addsubobject(new KEEPBIND(1));
  }
  root.resolve();
  for (int s = 0; s < 2; s++) {
    AOBJECT* sec = root.member(0, s);
    // The mask has the bit of the evaluated type: section 0 gives type 3 and mask 8, section 1
    // type 4 and mask 16. TYPE_PLAIN, set by hand above, is replaced.
    EXPECT_EQ(sec->typemask, 1 << (s + 3));
    for (int j = 0; j < 3; j++) {
      AOBJECT* m = sec->member(0, j);
      EXPECT_EQ(m->range, 50);
      EXPECT_EQ(m->value, 60);
      // The section's "type", evaluated with the member's own index.
      EXPECT_EQ(m->typemask, 1 << (j + 3));
    }
  }
  // Resolving sends each element's panel output once: 2 sections of 3 elements make 6 entries.
  EXPECT_EQ(queuelength(core->queues.hwqueue), 6);
}

// ---- refreshes ----

TEST_F(SETTERS, LabelTextIsCutToTheBufferAndSentOnlyWhenItChanges) {
  AOBJECT* o = newobject(TYPE_PLAIN);
  auto* label = static_cast<SUBOBJECT_VIEW_LABEL*>(attach(o, SUBOBJ_VIEW_LABEL));
  // The size includes the closing zero, so five bytes hold four characters.
  label->labelsize = 5;
  label->label = newtextbuffer(5);
  o->setlabeltext(SRC_UI, "ABCDEFG", '\0');
  EXPECT_STREQ(label->label, "ABCD");
  EXPECT_EQ(queuelength(core->queues.viewqueue), 1);
  // The compare is with the text as stored after the cut, so ABCD counts as unchanged.
  o->setlabeltext(SRC_UI, "ABCD", '\0');
  EXPECT_EQ(where(), "");
  o->setlabeltext(SRC_UI, nullptr, '\0');
  EXPECT_STREQ(label->label, "");
  EXPECT_EQ(where(), "view");
}

TEST_F(SETTERS, PanelTextSetsTheLineAttribute) {
  AOBJECT* o = newobject(TYPE_PLAIN);
  SUBOBJECT_HWOUT_TEXT* lines[3];
  for (auto& l : lines) {
    l = static_cast<SUBOBJECT_HWOUT_TEXT*>(attach(o, SUBOBJ_HWOUT_TEXT));
    l->textsize = 8;
    l->text = newtextbuffer(8);
    l->attribute = 99;
  }
  const int namepos = consoleoptions.namepos;
  consoleoptions.namepos = 24;
  o->sethwtext(SRC_UI, 1, "Vocals", false);
  EXPECT_STREQ(lines[1]->text, "Vocals");
  EXPECT_EQ(lines[1]->attribute, 32);
  EXPECT_EQ(queuelength(core->queues.hwqueue), 1);
  o->sethwtext(SRC_UI, 1, "Vocals", false);
  EXPECT_EQ(where(), "");
  // The last argument sends the line even though its text is the same.
  o->sethwtext(SRC_UI, 1, "Vocals", true);
  EXPECT_EQ(where(), "hw");
  o->sethwtext(SRC_UI, 2, "Bass", false);
  EXPECT_EQ(lines[2]->attribute, 99);
  o->sethwtext(SRC_UI, 0, "Drums", false);
  EXPECT_EQ(lines[0]->attribute, 24);
  o->sethwtext(SRC_UI, 3, "None", false);  // no fourth line: nothing
  consoleoptions.namepos = namepos;
}

TEST_F(SETTERS, ResendsWalkTheSubtreeAndPickTheirKinds) {
  AOBJECT_ROOT root;
  root.allocmembers(1);
  AOBJECT* first = root.buildelement0<AOBJECT>(0, 4);
  first->type = TYPE_ENGINE;
  // Attached before replicate, these bindings are copied to all four elements.
  for (int kind : {SUBOBJ_HWOUT_INT, SUBOBJ_XORV_OUT, SUBOBJ_XORV_TEXTOUT, SUBOBJ_GRC_OUT,
                   SUBOBJ_XBAY_OUT, SUBOBJ_HWOUT_TEXT}) {
    SUBOBJECT* b = newsubobject(kind);
    first->addsubobject(b);
  }
  root.replicate();
  root.resendhwout();
  EXPECT_EQ(where(), "hw");
  // One entry an element: the HWOUT_TEXT binding is not resent here, or there would be 8. The orv
  // queue does get 8, as XORV_OUT and XORV_TEXTOUT both go there.
  EXPECT_EQ(queuelength(core->queues.hwqueue), 4);
  root.resendorvout();
  EXPECT_EQ(queuelength(core->queues.orvqueue), 8);
  root.resendgrcout();
  EXPECT_EQ(queuelength(core->queues.grcqueue), 4);
  root.resendxbayout();
  EXPECT_EQ(queuelength(core->queues.xbayqueue), 4);
  for (int j = 0; j < 4; j++) root.member(0, j)->touched = 1;
  root.untouchall(SRC_UI);
  for (int j = 0; j < 4; j++) EXPECT_EQ(root.member(0, j)->touched, 0);
}

TEST_F(SETTERS, VisibilityFollowsTheOptionLetters) {
  AOBJECT* o = newobject(TYPE_PLAIN);
  TREEITEM withA(TAG_WIDGET), withB(TAG_WIDGET);
  withA.attributes[ATTR_OPTION].text = newtext("xA");
  withB.attributes[ATTR_OPTION].text = newtext("B");
  SUBOBJECT* a = attach(o, SUBOBJ_VIEW_BUTTON);
  SUBOBJECT* b = attach(o, SUBOBJ_VIEW_BUTTON);
  a->item = &withA;
  b->item = &withB;
  auto shown = [](SUBOBJECT* s) {
    return static_cast<FAKEBUTTON*>(static_cast<SUBOBJECT_VIEW_BUTTON*>(s)->widget.get())->shown;
  };
  // One common letter is enough: "xA" shares the A with "AZ", while "B" shares none and stays
  // hidden. A null letter list, as below, reaches every view.
  o->setvisible(true, "AZ");
  EXPECT_TRUE(shown(a));
  EXPECT_FALSE(shown(b));
  o->setvisible(true, nullptr);
  EXPECT_TRUE(shown(b));
  // The items are locals, but the bindings live until TearDown, so they must not keep pointing at
  // them.
  a->item = nullptr;
  b->item = nullptr;
}

TEST_F(SETTERS, ViewStateAndShadingRefreshViews) {
  AOBJECT* o = newobject(TYPE_PLAIN);
  auto* v = static_cast<SUBOBJECT_VIEW*>(attach(o, SUBOBJ_VIEW_BUTTON));
  // 0 is the state the view already has, so nothing is queued.
  o->setviewstate(SRC_UI, 0);
  EXPECT_EQ(where(), "");
  o->setviewstate(SRC_UI, 1);
  EXPECT_EQ(v->viewstate, 1);
  EXPECT_EQ(where(), "view");
  drainall();
  // A wrong shading is planted so that the refresh has something to correct and send.
  v->shading = 9;
  o->refreshshading(SRC_UI);  // nothing shades a plain object
  EXPECT_EQ(v->shading, 0);
  EXPECT_EQ(where(), "view");
}

// ---- several threads ----

}  // namespace

// A suite name of its own lets a test filter pick the threaded test.
class SETTERSMT : public SETTERS {};

TEST_F(SETTERSMT, FourThreadsSetValuesAndStepsWhileOutputThreadsDrain) {
  constexpr int THREADS = 4;
  constexpr int CHANGES = 5000;
  AOBJECT* objs[THREADS];
  for (auto& o : objs) {
    o = newobject(TYPE_ENGINE);
    // The highest value kept is range - 1, so this range lets the last set, 5000, through
    // unclamped.
    o->range = CHANGES + 1;
    attach(o, SUBOBJ_VIEW_SLIDER);
    attach(o, SUBOBJ_ENGINE_DIRECT);
    attach(o, SUBOBJ_GRC_OUTRPT);
  }
  std::atomic<bool> done{false};
  std::atomic<long> latched{0};
  // "View Drawing" and "Local Engine Out" stand-ins: pop and read the owner's state.
  std::thread view([&] {
    while (!done.load()) {
      if (SUBOBJECT* s = core->queues.viewqueue.pop()) (void)s->owner->getvalue();
    }
  });
  std::thread engine([&] {
    OUTRING::ENTRY e;
    while (!done.load()) {
      // Popping an engine binding moves the owner's collected steps into latcheddelta; this thread
      // alone pops the queue while it runs, so each batch is added once.
      if (SUBOBJECT* s = core->queues.enginequeue.pop()) latched += s->owner->latcheddelta.load();
      while (core->grcring.take(&e)) {
      }
    }
  });
  std::vector<std::thread> workers;
  for (int t = 0; t < THREADS; t++) {
    // Each worker changes only its own object, so what the threads contend for is the shared
    // queues and the ring.
    workers.emplace_back([&, t] {
      for (int v = 1; v <= CHANGES; v++) {
        objs[t]->change(v, SRC_UI);
        objs[t]->adddelta(1, CHANGE_ORIGIN(1));
      }
    });
  }
  for (auto& w : workers) w.join();
  // Set only after the workers have ended, so the output threads drain during all of the changes.
  done = true;
  view.join();
  engine.join();
  // What is still queued is taken now.
  while (SUBOBJECT* s = core->queues.enginequeue.pop()) latched += s->owner->latcheddelta.load();
  long left = 0;
  for (AOBJECT* o : objs) {
    EXPECT_EQ(o->value, CHANGES);
    left += o->delta.load();
  }
  // No step may be lost or counted twice: of the 4 x 5000 = 20000 steps, each was either latched
  // by a pop or is still in its object's delta.
  EXPECT_EQ(latched.load() + left, long{THREADS} * CHANGES);
  // The repeat ring dropped only what it counted.
  uint64_t kept = core->grcring.count();
  EXPECT_LE(kept, OUTRING::SIZE - 1);
}

}  // namespace setters
