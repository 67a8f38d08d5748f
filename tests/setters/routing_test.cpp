// Where a change of a console object goes: per binding kind, change source and engine flag,
// the output queue or ring that receives the binding, the pending bits, and the rings.
#include <string>

#include "objects/texts.h"
#include "setfixture.h"

namespace setters {
namespace {

// The destination of a value change for a kind with no gating.
const char* destination(int kind) {
  // Answered before the range test below, so the position of the link kind among the view numbers
  // cannot change the answer. A link queues the binding it points at, not itself.
  if (kind == SUBOBJ_VIEW_LINK) return "hw";  // linked below to a panel output
  // One comparison covers the whole low end of the numbering, so a kind added at or below
  // SUBOBJ_VIEW_KNOB is expected in the view queue without an edit here.
  if (kind <= SUBOBJ_VIEW_KNOB) return "view";
  switch (kind) {
    case SUBOBJ_HWOUT_INT:
    case SUBOBJ_HWOUT_TEXT: return "hw";
    case SUBOBJ_HWOUT_GP: return "gpio";
    case SUBOBJ_QUARN:
    case SUBOBJ_QUARN_PLUGIN:
    case SUBOBJ_QUARN_PLUGWIN:
    case SUBOBJ_ENGINE_INT:
    case SUBOBJ_ENGINE_DIRECT: return "engine";
    case SUBOBJ_MONITOR: return "monitor";
    case SUBOBJ_VIDEO: return "video";
    case SUBOBJ_MICPRE: return "micpre";
    case SUBOBJ_XORV_OUT:
    case SUBOBJ_XORV_RCOUT:
    case SUBOBJ_XORV_TEXTOUT: return "orv";
    case SUBOBJ_GRC_OUT: return "grc";
    case SUBOBJ_GRC_OUTRPT: return "grcring";
    case SUBOBJ_XBAY_OUT: return "xbay";
    // An empty string is also what where() gives when nothing is queued, so these kinds are
    // checked for silence by the same comparison.
    default: return "";  // inputs, conversions, GPIO channels
  }
}

// Whether a value change of that source reaches the kind on an object with or without the
// engine flag.
bool reaches(int kind, CHANGE_SOURCE source, bool engineflag) {
  // These three sources close the gated engine kinds. SRC_UI, SRC_INTERN and SRC_RECALL leave them
  // open.
  const bool fromengine = source == SRC_COPY || source == SRC_DROP || source == SRC_EXTERN;
  switch (kind) {
    case SUBOBJ_QUARN:
    case SUBOBJ_QUARN_PLUGIN:
    // Both conditions must hold. SUBOBJ_ENGINE_INT hears SRC_INTERN on an engine object, but not
    // on a plain one, and hears SRC_COPY on neither.
    case SUBOBJ_ENGINE_INT: return engineflag && !fromengine;
    // Plain value changes pass this kind by. It is driven by steps and automation mode changes,
    // which have their own tests further down.
    case SUBOBJ_ENGINE_DIRECT: return false;
    case SUBOBJ_XORV_RCOUT: return source == SRC_RECALL;  // the recall mark is set below
    // SUBOBJ_QUARN_PLUGWIN lands here although it goes to the engine queue, so it is expected for
    // each source even without the engine flag.
    default: return true;
  }
}

// Runs each kind through both engine flag settings and six sources, and compares the outcome with
// the two functions above. A new kind joins the loop by itself and must be given its place in
// them.
TEST_F(SETTERS, ValueChangeGoesWhereTheKindSourceAndEngineFlagSay) {
  const CHANGE_SOURCE sources[] = {SRC_UI, SRC_INTERN, SRC_COPY, SRC_DROP, SRC_EXTERN, SRC_RECALL};
  AOBJECT* other = newobject(TYPE_PLAIN);
  // One target on a second object serves the link kind. When the link fires, this binding is the
  // one that turns up, which is why destination() says "hw".
  SUBOBJECT* linktarget = attach(other, SUBOBJ_HWOUT_INT);
  // Counts up through the whole test so that no two sets carry the same number and no result can
  // hinge on an unchanged value.
  int value = 0;
  for (int kind = 0; kind < SUBOBJKIND_COUNT; kind++) {
    for (bool engineflag : {false, true}) {
      // A recall output serves a recall item, which holds the pending mark it asks for.
      AOBJECT* o = kind == SUBOBJ_XORV_RCOUT ? newrecallitem(engineflag ? TYPE_ENGINE : TYPE_PLAIN)
                                             : newobject(engineflag ? TYPE_ENGINE : TYPE_PLAIN);
      SUBOBJECT* b = attach(o, kind);
      if (kind == SUBOBJ_VIEW_LINK) static_cast<SUBOBJECT_VIEW_LINK*>(b)->linked = linktarget;
      for (CHANGE_SOURCE source : sources) {
        SCOPED_TRACE(std::string(subobjkeyword(kind)) + " source " + changesourcename(source) +
                     (engineflag ? " engine" : " plain"));
        // Emptied before each source, so where() reports this one change and nothing left by the
        // source before it.
        drainall();
        // The mark is set for each source, not just SRC_RECALL. A recall output that stays silent
        // for SRC_UI therefore does so because of the source, not for want of a mark. Objects of
        // other classes fail the cast and are left alone.
        if (auto* item = dynamic_cast<AOBJECT_RECALLITEM*>(o)) item->pending = 1;
        ASSERT_TRUE(o->setvalue(++value, CHANGE_ORIGIN(1), source));
        const bool expected = reaches(kind, source, engineflag);
        EXPECT_EQ(where(), expected ? destination(kind) : "");
        // Bindings that are not engine outputs give null and skip this check. The bits are cleared
        // by hand so that the next source starts from zero and an expected 0 means something.
        if (SUBOBJECT_ENGINE* e = toengine(b)) {
          EXPECT_EQ(e->dirty, expected ? SUBOBJECT_ENGINE::DIRTY_VALUE : 0u);
          e->dirty = 0;
        }
        // No gating applies to this kind, so the value bit is expected for all six sources.
        if (kind == SUBOBJ_GRC_OUT) {
          EXPECT_EQ(static_cast<SUBOBJECT_GRC_OUT*>(b)->dirty, SUBOBJECT_GRC_OUT::DIRTY_VALUE);
          static_cast<SUBOBJECT_GRC_OUT*>(b)->dirty = 0;
        }
      }
    }
  }
}

// A class whose value notification follows the channel title's rules.

TEST_F(SETTERS, ChannelTitleRulesLetDropsThroughAndReachEveryOtherKind) {
  struct CASE {
    int kind;
    CHANGE_SOURCE source;
    bool reaches;
  };
  // The rows differ from reaches() on purpose: here SUBOBJ_QUARN hears SRC_DROP,
  // SUBOBJ_QUARN_PLUGIN hears SRC_EXTERN and SUBOBJ_ENGINE_DIRECT hears SRC_COPY, all three of
  // which a plain object refuses.
  const CASE cases[] = {
      {SUBOBJ_QUARN, SRC_DROP, true},          {SUBOBJ_QUARN, SRC_COPY, false},
      {SUBOBJ_QUARN, SRC_EXTERN, false},       {SUBOBJ_ENGINE_INT, SRC_DROP, true},
      {SUBOBJ_ENGINE_INT, SRC_EXTERN, false},  {SUBOBJ_QUARN_PLUGIN, SRC_EXTERN, true},
      {SUBOBJ_ENGINE_DIRECT, SRC_COPY, true},  {SUBOBJ_HWOUT_INT, SRC_EXTERN, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(subobjkeyword(c.kind)) + " " + changesourcename(c.source));
    AOBJECT_CHANTITLE title;
    title.type = TYPE_ENGINE;
    attach(&title, c.kind);
    EXPECT_TRUE(title.change(1, c.source));
    EXPECT_EQ(where(), c.reaches ? destination(c.kind) : "");
    drainall();  // before the object and its bindings go
  }
}

TEST_F(SETTERS, TextRedrawsItsViewsAndTextOutputsOnEverySet) {
  for (int kind = 0; kind < SUBOBJKIND_COUNT; kind++) {
    // SUBOBJ_HWOUT_TEXT is not in this list, so a text set is expected to leave it silent like the
    // numeric outputs.
    const bool text = kind == SUBOBJ_XORV_TEXTOUT || kind == SUBOBJ_GRC_OUT;
    // Unlike destination(), this range has a lower bound. A kind numbered below SUBOBJ_VIEW_CHILDW
    // is expected to ignore text.
    const bool view = kind >= SUBOBJ_VIEW_CHILDW && kind <= SUBOBJ_VIEW_KNOB;
    // With no destination the result would be empty whether or not the text arrived, so such kinds
    // prove nothing here.
    if (!text && !view && destination(kind)[0] == '\0') continue;
    SCOPED_TRACE(subobjkeyword(kind));
    AOBJECT_TEXT object;
    object.type = TYPE_ENGINE;
    attach(&object, kind);
    for (const char* t : {"Bus 1", "Bus 1"}) {  // the second set changes nothing
      EXPECT_TRUE(object.settext(t, CHANGE_ORIGIN(2), SRC_UI));
      // The same result is expected on both passes: setting "Bus 1" again still queues a view or
      // text output, where an unchanged mode or flag is refused in the tests below.
      EXPECT_EQ(where(), text || view ? destination(kind) : "") << t;
      drainall();
    }
  }
}

TEST_F(SETTERS, QueuedBindingSetsItsThreadsEvent) {
  struct CASE {
    int kind;
    // A pointer to member lets one table name a different event per row. It is applied to the core
    // when the row is checked.
    plat::EVENT VORTHANE::*event;
  };
  // SUBOBJ_GRC_OUT and SUBOBJ_GRC_OUTRPT share one event although their values travel by queue and
  // by ring, so whoever waits on it has two places to look.
  const CASE cases[] = {
      {SUBOBJ_VIEW_SLIDER, &VORTHANE::viewevent},   {SUBOBJ_HWOUT_INT, &VORTHANE::hwoutevent},
      {SUBOBJ_HWOUT_GP, &VORTHANE::gpiooutevent},   {SUBOBJ_ENGINE_INT, &VORTHANE::engineoutevent},
      {SUBOBJ_MONITOR, &VORTHANE::monitorevent},    {SUBOBJ_VIDEO, &VORTHANE::videoevent},
      {SUBOBJ_MICPRE, &VORTHANE::micpreevent},      {SUBOBJ_XORV_OUT, &VORTHANE::orvoutevent},
      {SUBOBJ_GRC_OUT, &VORTHANE::grcoutevent},     {SUBOBJ_GRC_OUTRPT, &VORTHANE::grcoutevent},
      {SUBOBJ_XBAY_OUT, &VORTHANE::xbaysendevent},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(subobjkeyword(c.kind));
    drainall();
    AOBJECT* o = newobject(TYPE_ENGINE);
    attach(o, c.kind);
    o->change(5, SRC_UI);
    EXPECT_TRUE((core.get()->*c.event).isset());
  }
}

TEST_F(SETTERS, ViewWithoutWidgetAndLinkWithoutTargetAreIgnored) {
  AOBJECT* o = newobject(TYPE_PLAIN);
  o->addsubobject(newsubobject(SUBOBJ_VIEW_SLIDER));  // no widget
  o->addsubobject(newsubobject(SUBOBJ_VIEW_LINK));    // no linked binding
  o->addsubobject(newsubobject(SUBOBJ_VIEW_CHILDW));  // no window
  // The change still returns true: the object takes its value whether or not a binding can show
  // it.
  EXPECT_TRUE(o->change(3, SRC_UI));
  EXPECT_EQ(where(), "");
}

TEST_F(SETTERS, UnboundPluginHostBindingsNeverHearValuesTouchesOrModes) {
  AOBJECT* o = newobject(TYPE_ENGINE);
  SUBOBJECT* quarn = attach(o, SUBOBJ_QUARN);
  SUBOBJECT* plugin = attach(o, SUBOBJ_QUARN_PLUGIN);
  // An index of -1 is the unbound state under test. Both bindings get it, since the two kinds part
  // ways at the mode change below.
  static_cast<SUBOBJECT_QUARN*>(quarn)->boundindex = -1;
  static_cast<SUBOBJECT_QUARN*>(plugin)->boundindex = -1;
  o->change(4, SRC_UI);
  o->changetouch(1, SRC_UI);
  // One check covers both the value and the touch. It also shows the queue is empty before the
  // mode change, which the length check below relies on.
  EXPECT_EQ(where(), "");
  o->changeautomode(AUTOMODE_READ, SRC_UI);
  // The automation mode reaches every kind but QUARN as a value notification.
  EXPECT_EQ(core->queues.enginequeue.head, plugin);
  // The head alone would not show a QUARN binding queued behind the plugin one. A length of one
  // rules that out.
  EXPECT_EQ(queuelength(core->queues.enginequeue), 1);
  EXPECT_EQ(static_cast<SUBOBJECT_ENGINE*>(quarn)->dirty, 0u);
}

TEST_F(SETTERS, AutomationModeChange) {
  struct CASE {
    int kind;
    CHANGE_SOURCE source;
    bool engineflag;
    uint32_t dirty;  // the engine binding's pending bits afterwards
  };
  // Modes are gated more loosely than values. The last three rows pass although reaches() refuses
  // the same kind, source and flag for a value.
  const CASE cases[] = {
      {SUBOBJ_QUARN, SRC_UI, true, SUBOBJECT_ENGINE::DIRTY_AUTOMODE},
      {SUBOBJ_QUARN, SRC_DROP, true, SUBOBJECT_ENGINE::DIRTY_AUTOMODE},  // DROP passes here
      {SUBOBJ_QUARN, SRC_COPY, true, 0},
      {SUBOBJ_QUARN, SRC_EXTERN, true, 0},
      {SUBOBJ_QUARN, SRC_UI, false, 0},
      {SUBOBJ_ENGINE_INT, SRC_EXTERN, true, SUBOBJECT_ENGINE::DIRTY_VALUE},
      {SUBOBJ_ENGINE_DIRECT, SRC_UI, false, SUBOBJECT_ENGINE::DIRTY_VALUE},
      {SUBOBJ_QUARN_PLUGIN, SRC_COPY, true, SUBOBJECT_ENGINE::DIRTY_VALUE},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(subobjkeyword(c.kind)) + " " + changesourcename(c.source));
    drainall();
    AOBJECT* o = newobject(c.engineflag ? TYPE_ENGINE : TYPE_PLAIN);
    SUBOBJECT_ENGINE* e = toengine(attach(o, c.kind));
    // The button acts as a control. It must be queued in each row, so an engine binding with no
    // bits was passed over by its own gating, not because the notification failed to run.
    SUBOBJECT* view = attach(o, SUBOBJ_VIEW_BUTTON);
    EXPECT_TRUE(o->changeautomode(AUTOMODE_TOUCH, c.source));
    // Setting the same mode again reports no change. The checks below therefore describe what the
    // first call left behind.
    EXPECT_FALSE(o->changeautomode(AUTOMODE_TOUCH, c.source));
    EXPECT_EQ(e->dirty, c.dirty);
    EXPECT_EQ(core->queues.viewqueue.head, view);
    EXPECT_EQ(core->queues.enginequeue.head, c.dirty != 0 ? e : nullptr);
  }
}

TEST_F(SETTERS, FlagChangeReachesOnlyGraphicConsoleOutputs) {
  AOBJECT* o = newobject(TYPE_ENGINE);
  auto* grc = static_cast<SUBOBJECT_GRC_OUT*>(attach(o, SUBOBJ_GRC_OUT));
  auto* rpt = static_cast<SUBOBJECT_GRC_OUTRPT*>(attach(o, SUBOBJ_GRC_OUTRPT));
  attach(o, SUBOBJ_VIEW_BUTTON);
  attach(o, SUBOBJ_ENGINE_INT);
  // Passing the object's own flag is no change and must return false, which keeps the queues empty
  // for the real change next.
  EXPECT_FALSE(o->changeflag(o->flag, SRC_UI));
  EXPECT_TRUE(o->changeflag(7, SRC_UI));
  EXPECT_EQ(grc->dirty, SUBOBJECT_GRC_OUT::DIRTY_FLAG);
  // The repeat output uses the same bit as the plain one and is queued in grcqueue for a flag,
  // while its values go through the ring.
  EXPECT_EQ(rpt->dirty, SUBOBJECT_GRC_OUT::DIRTY_FLAG);
  EXPECT_EQ(where(), "grc");
  EXPECT_EQ(queuelength(core->queues.grcqueue), 2);
}

TEST_F(SETTERS, StatusChangeNotifiesNothing) {
  AOBJECT* o = newobject(TYPE_ENGINE);
  attach(o, SUBOBJ_VIEW_BUTTON);
  attach(o, SUBOBJ_ENGINE_INT);
  EXPECT_TRUE(o->changestatus(3, SRC_UI));
  EXPECT_FALSE(o->changestatus(3, SRC_UI));
  EXPECT_EQ(o->status, 3);
  EXPECT_EQ(where(), "");
}

TEST_F(SETTERS, GroupChangeOnlyWithTheOptionAndOnlyToBoundQuarn) {
  AOBJECT* o = newobject(TYPE_ENGINE);
  auto* quarn = static_cast<SUBOBJECT_QUARN*>(attach(o, SUBOBJ_QUARN));
  attach(o, SUBOBJ_VIEW_BUTTON);
  // Saved and put back at the end so the setting does not leak out of this test. The checks
  // between are EXPECT, not ASSERT, so a failure still reaches the restore.
  const uint8_t option = workingconfig.groupnotify;
  workingconfig.groupnotify = 0;
  o->notifygroup(SRC_UI);
  EXPECT_EQ(where(), "");
  workingconfig.groupnotify = 1;
  // QUARN answers groupout with nothing: the group bit is not an engine output.
  o->notifygroup(SRC_UI);
  EXPECT_EQ(quarn->dirty, 0u);
  EXPECT_EQ(where(), "");
  workingconfig.groupnotify = option;
}

TEST_F(SETTERS, TenChangesBeforeTheThreadRunsLeaveOneEntryWithTheLastValue) {
  AOBJECT* o = newobject(TYPE_ENGINE);
  o->range = 100;
  SUBOBJECT* slider = attach(o, SUBOBJ_VIEW_SLIDER);
  SUBOBJECT* engine = attach(o, SUBOBJ_ENGINE_INT);
  // Sends 3, 6 and so on up to 30. The first change queues both bindings and the other nine find
  // them queued already. An entry carries no value, so whoever pops it reads the owner's current
  // one, 30.
  for (int v = 1; v <= 10; v++) EXPECT_TRUE(o->change(v * 3, SRC_UI));
  EXPECT_EQ(core->queues.viewqueue.pop(), slider);
  EXPECT_EQ(core->queues.viewqueue.pop(), nullptr);
  EXPECT_EQ(slider->owner->value, 30);
  EXPECT_EQ(core->queues.enginequeue.pop(), engine);
  EXPECT_EQ(core->queues.enginequeue.pop(), nullptr);
}

TEST_F(SETTERS, StepsGoOnlyToTheDeltaBindingAndAreLatchedByThePop) {
  AOBJECT* o = newobject(TYPE_ENGINE);
  SUBOBJECT* direct = attach(o, SUBOBJ_ENGINE_DIRECT);
  attach(o, SUBOBJ_VIEW_BUTTON);
  o->adddelta(2, CHANGE_ORIGIN(1));
  o->adddelta(-5, CHANGE_ORIGIN(1));
  // The steps add up while the binding waits: 2 - 5 + 7 = 4. The pop moves that sum into
  // latcheddelta and leaves delta at 0, so later steps start a new sum.
  o->adddelta(7, CHANGE_ORIGIN(1));
  EXPECT_EQ(where(), "engine");
  EXPECT_EQ(static_cast<SUBOBJECT_ENGINE*>(direct)->dirty, 0u);
  EXPECT_EQ(core->queues.enginequeue.pop(), direct);
  EXPECT_EQ(o->latcheddelta.load(), 4);
  EXPECT_EQ(o->delta.load(), 0);
  EXPECT_EQ(core->queues.enginequeue.pop(), nullptr);
}

TEST_F(SETTERS, ViewHandedOutBeforeTheEngineOutputLeavesTheStepsToIt) {
  AOBJECT* o = newobject(TYPE_ENGINE);
  SUBOBJECT* slider = attach(o, SUBOBJ_VIEW_SLIDER);
  SUBOBJECT* direct = attach(o, SUBOBJ_ENGINE_DIRECT);
  // The direct output does not hear values, so this queues the slider alone. The steps that follow
  // queue the direct output.
  o->change(3, SRC_UI);
  o->adddelta(6, CHANGE_ORIGIN(1));
  EXPECT_EQ(core->queues.viewqueue.pop(), slider);
  // Popping a view must not latch. If it did, the 6 steps would be gone before the engine output
  // was handed out.
  EXPECT_EQ(o->delta.load(), 6);
  EXPECT_EQ(core->queues.enginequeue.pop(), direct);
  EXPECT_EQ(o->latcheddelta.load(), 6);
}

TEST_F(SETTERS, EngineRingHoldsOneLessThanItsSizeAndCountsEveryDrop) {
  AOBJECT* o = newobject(TYPE_ENGINE);
  auto* e = static_cast<SUBOBJECT_ENGINE_INT*>(attach(o, SUBOBJ_ENGINE_INT));
  // Words 0 to SIZE - 2 fill the ring, as one slot stays free. The next two calls are dropped and
  // counted, and the older entries keep their places: the first one taken is still word 0.
  for (uint32_t k = 0; k < OUTRING::SIZE - 1; k++) e->eventout(static_cast<int32_t>(k));
  EXPECT_EQ(core->enginering.count(), OUTRING::SIZE - 1);
  EXPECT_EQ(core->enginering.dropped(), 0u);
  e->eventout(77777);
  e->eventout(77778);
  EXPECT_EQ(core->enginering.count(), OUTRING::SIZE - 1);
  EXPECT_EQ(core->enginering.dropped(), 2u);
  EXPECT_TRUE(core->engineoutevent.isset());
  OUTRING::ENTRY entry;
  ASSERT_TRUE(core->enginering.take(&entry));
  EXPECT_EQ(entry.word, 0u);
  EXPECT_EQ(entry.binding, e);
  // One taken: room for exactly one more, which comes out last.
  e->eventout(99);
  e->eventout(100);
  EXPECT_EQ(core->enginering.dropped(), 3u);
  uint32_t last = 0;
  uint32_t n = 0;
  while (core->enginering.take(&entry)) {
    last = entry.word;
    n++;
  }
  // SIZE - 2 of the first words remained after the take, and 99 filled the freed slot. The 100 was
  // the third drop, so 99 comes out last.
  EXPECT_EQ(n, OUTRING::SIZE - 1);
  EXPECT_EQ(last, 99u);
}

TEST_F(SETTERS, RepeatRingCarriesEveryValueInOrder) {
  AOBJECT* o = newobject(TYPE_PLAIN);
  SUBOBJECT* rpt = attach(o, SUBOBJ_GRC_OUTRPT);
  // Three changes with nothing taken between them give three entries, where a queued binding would
  // collapse them into one holding 2.
  for (int v : {5, 9, 2}) o->change(v, SRC_UI);
  OUTRING::ENTRY entry;
  for (uint32_t v : {5u, 9u, 2u}) {
    ASSERT_TRUE(core->grcring.take(&entry));
    EXPECT_EQ(entry.word, v);
    EXPECT_EQ(entry.binding, rpt);
  }
  EXPECT_FALSE(core->grcring.take(&entry));
  EXPECT_EQ(core->queues.grcqueue.head, nullptr);
}

TEST_F(SETTERS, RecallOutputSendsOncePerPendingMark) {
  auto* item = static_cast<AOBJECT_RECALLITEM*>(newrecallitem(TYPE_PLAIN));
  SUBOBJECT* rc = attach(item, SUBOBJ_XORV_RCOUT);
  // Without SRC_RECALL the change neither sends nor leaves a mark that a later change could use
  // up.
  item->change(2, SRC_UI);
  EXPECT_EQ(where(), "") << "not a recall";
  EXPECT_EQ(item->pending, 0);
  // A recall holds its value and marks it; the output sends once and takes the mark.
  item->change(3, SRC_RECALL);
  EXPECT_EQ(item->pendingvalue, 3);
  EXPECT_EQ(core->queues.orvqueue.pop(), rc);
  EXPECT_EQ(where(), "");
  EXPECT_EQ(item->pending, 0) << "the mark is taken with the send";
  item->change(3, SRC_UI);
  EXPECT_EQ(where(), "") << "the taken mark sends nothing more";
  item->change(4, SRC_RECALL);
  EXPECT_EQ(core->queues.orvqueue.pop(), rc) << "each recall marks again";
  EXPECT_EQ(where(), "");
  // An object of any other class never holds a pending recall.
  AOBJECT* plain = newobject(TYPE_PLAIN);
  attach(plain, SUBOBJ_XORV_RCOUT);
  plain->change(1, SRC_RECALL);
  EXPECT_EQ(where(), "");
}

TEST_F(SETTERS, EngineShowMarksTheShowBit) {
  AOBJECT* o = newobject(TYPE_PLAIN);
  SUBOBJECT_ENGINE* e = toengine(attach(o, SUBOBJ_QUARN));
  // Show is not gated by the engine flag: the object is plain and the binding is still queued.
  // Hiding sets the bit too, so the bit says that the state changed, not which state it is.
  e->show(false);
  EXPECT_EQ(e->dirty, SUBOBJECT_ENGINE::DIRTY_SHOW);
  EXPECT_EQ(core->queues.enginequeue.pop(), e);
}

TEST_F(SETTERS, WithoutACoreNotificationsDoNothing) {
  // The change below would normally queue this binding, so an untouched queuelink shows that the
  // missing core stopped it. The pointer is put back at the end, before the fixture is torn down.
  thecore = nullptr;
  AOBJECT o;
  o.type = TYPE_ENGINE;
  SUBOBJECT* b = newsubobject(SUBOBJ_ENGINE_INT);
  o.addsubobject(b);
  EXPECT_TRUE(o.change(3, SRC_UI));
  static_cast<SUBOBJECT_ENGINE_INT*>(b)->eventout(1);
  EXPECT_EQ(b->queuelink, QUEUELINK_NONE);
  thecore = core.get();
}

}  // namespace
}  // namespace setters
