#include "core/aobject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "config/expr.h"
#include "core/objtype.h"
#include "objects/casts.h"

namespace {

// Dictionary rows used below: WORK (not numbered), WORK/CHAN (numbered), WORK/CHAN/SELTYPE.
constexpr int TYPE_WORK = 1;
constexpr int TYPE_CHAN = 2;
constexpr int TYPE_SELTYPE = 4;

// A console object class with a reference-counted text and a live-instance count, so
// that copies made by the expansion can be checked for sound construction and release.
class TESTOBJ : public AOBJECT {
 public:
  TESTOBJ() { alive++; }
  TESTOBJ(const TESTOBJ& other) : AOBJECT(other), label(other.label), serial(other.serial) {
    alive++;
  }
  ~TESTOBJ() override { alive--; }
  KVX_AOBJECT_COPY(TESTOBJ)

  ASTRING label;
  int serial = 0;
  static inline int alive = 0;
};

// A class that forgot its own copy operations: a copy would be cut down to AOBJECT.
class SLICEDOBJ : public AOBJECT {
 public:
  int extra = 7;
};

// root -> slot 0: `strips` TESTOBJ elements, each with slot 0: 2 AOBJECT members and
//                 slot 1: no members;
//         slot 1: no members.
std::unique_ptr<AOBJECT_ROOT> buildtree(int strips) {
  auto root = std::make_unique<AOBJECT_ROOT>();
  root->allocmembers(2);
  TESTOBJ* first = root->buildelement0<TESTOBJ>(0, strips);
  first->type = TYPE_CHAN;
  first->classcode = 45;
  first->label = "strip";
  first->serial = 11;
  first->value = 3;
  first->allocmembers(2);
  AOBJECT* inner = first->buildelement0<AOBJECT>(0, 2);
  inner->type = TYPE_SELTYPE;
  inner->classcode = 1;
  return root;
}

}  // namespace

TEST(AobjectReplicate, EveryElementIsAnOwnDeepCopyWithItsIndex) {
  TESTOBJ::alive = 0;
  {
    auto root = buildtree(3);
    EXPECT_EQ(TESTOBJ::alive, 1);  // elements 1 and 2 are raw memory before the expansion
    root->replicate();
    ASSERT_EQ(root->membercount[0], 3);
    EXPECT_EQ(TESTOBJ::alive, 3);
    EXPECT_EQ(root->membercount[1], 0);
    EXPECT_EQ(root->members[1], nullptr);
    EXPECT_EQ(root->storage[1], nullptr);

    auto* base = static_cast<char*>(root->storage[0]);
    for (int j = 0; j < 3; j++) {
      SCOPED_TRACE(j);
      AOBJECT* e = root->member(0, j);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(typeid(*e), typeid(TESTOBJ));
      EXPECT_EQ(reinterpret_cast<char*>(e), base + j * sizeof(TESTOBJ));  // one contiguous block
      EXPECT_EQ(e->index, j);
      EXPECT_EQ(e->parent, root.get());
      EXPECT_EQ(e->type, TYPE_CHAN);
      EXPECT_EQ(e->value, 3);
      EXPECT_STREQ(static_cast<TESTOBJ*>(e)->label, "strip");
      EXPECT_EQ(static_cast<TESTOBJ*>(e)->serial, 11);
      // Its own member arrays, fully expanded, pointing back at it.
      ASSERT_EQ(e->nmembers, 2);
      EXPECT_EQ(e->membercount[0], 2);
      EXPECT_EQ(e->membercount[1], 0);
      for (int k = 0; k < 2; k++) {
        AOBJECT* m = e->member(0, k);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->parent, e);
        EXPECT_EQ(m->index, k);
        EXPECT_EQ(m->type, TYPE_SELTYPE);
        EXPECT_EQ(m->nmembers, 0);
      }
      if (j > 0) {
        AOBJECT* e0 = root->member(0, 0);
        EXPECT_NE(e->membercount, e0->membercount);
        EXPECT_NE(e->members, e0->members);
        EXPECT_NE(e->storage[0], e0->storage[0]);
      }
    }

    // The texts are real copies: changing one element's text leaves the others alone.
    auto* e1 = static_cast<TESTOBJ*>(root->member(0, 1));
    e1->label += " one";
    EXPECT_STREQ(e1->label, "strip one");
    EXPECT_STREQ(static_cast<TESTOBJ*>(root->member(0, 0))->label, "strip");
    EXPECT_STREQ(static_cast<TESTOBJ*>(root->member(0, 2))->label, "strip");
    // A value of one element is its own.
    root->member(0, 2)->member(0, 1)->value = 9;
    EXPECT_EQ(root->member(0, 1)->member(0, 1)->value, 0);
  }
  EXPECT_EQ(TESTOBJ::alive, 0);  // every element destroyed exactly once
}

TEST(AobjectReplicate, ACopyIsOnNoQueueAndInNoGroupChain) {
  AOBJECT other;
  AOBJECT a;
  a.group = 4;
  a.nextingroup = &other;
  a.scenenext = QUEUE_LASTMARK;
  a.buttonnext = &other;
  a.buttonvalue = 2;
  a.value = 5;
  a.delta = 3;
  AOBJECT copy(a);
  EXPECT_EQ(copy.group, 4);
  EXPECT_EQ(copy.nextingroup, nullptr);
  EXPECT_EQ(copy.scenenext, nullptr);
  EXPECT_EQ(copy.buttonnext, nullptr);
  EXPECT_EQ(copy.buttonvalue, 2);
  EXPECT_EQ(copy.value, 5);
  EXPECT_EQ(copy.delta.load(), 3);
}

TEST(AobjectReplicate, ReleaseBeforeExpansionTouchesNoRawElement) {
  TESTOBJ::alive = 0;
  {
    auto root = buildtree(4);
    EXPECT_EQ(root->member(0, 1), nullptr);
    EXPECT_EQ(TESTOBJ::alive, 1);
  }
  EXPECT_EQ(TESTOBJ::alive, 0);
}

TEST(AobjectReplicate, FreemembersEmptiesTheArrays) {
  TESTOBJ::alive = 0;
  auto root = buildtree(2);
  root->replicate();
  root->freemembers();
  EXPECT_EQ(TESTOBJ::alive, 0);
  EXPECT_EQ(root->nmembers, 0);
  EXPECT_EQ(root->members, nullptr);
  EXPECT_EQ(root->membercount, nullptr);
  EXPECT_EQ(root->storage, nullptr);
  root->freemembers();  // a second release finds nothing
}

TEST(AobjectReplicate, ASingleElementArrayIsLeftAsBuilt) {
  auto root = buildtree(1);
  AOBJECT* e0 = root->member(0, 0);
  root->replicate();
  EXPECT_EQ(root->member(0, 0), e0);
  EXPECT_EQ(e0->index, 0);
  EXPECT_NE(e0->member(0, 1), nullptr);  // its own members are expanded
  EXPECT_EQ(e0->member(0, 1)->index, 1);
}

TEST(AobjectReplicateDeathTest, AClassWithoutItsOwnCopyIsCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        AOBJECT_ROOT root;
        root.allocmembers(1);
        root.buildelement0<SLICEDOBJ>(0, 2);
        root.replicate();
      },
      "");
}

TEST(Aobject, MemberOutsideTheArraysIsNull) {
  auto root = buildtree(2);
  root->replicate();
  EXPECT_EQ(root->member(-1, 0), nullptr);
  EXPECT_EQ(root->member(2, 0), nullptr);
  EXPECT_EQ(root->member(0, 2), nullptr);
  EXPECT_EQ(root->member(0, -1), nullptr);
  EXPECT_EQ(root->member(1, 0), nullptr);  // a slot of count 0
  AOBJECT leaf;
  EXPECT_EQ(leaf.member(0, 0), nullptr);
}

// ---- longname ----

TEST(AobjectLongname, RootAndOneLevel) {
  AOBJECT_ROOT root;
  char buffer[64] = "untouched";
  EXPECT_STREQ(root.longname(buffer, sizeof buffer), "*");
  EXPECT_STREQ(buffer, "untouched");

  AOBJECT work;
  work.type = TYPE_WORK;
  work.classcode = 36;
  work.parent = &root;
  EXPECT_STREQ(work.longname(buffer, sizeof buffer), " WORK");

  AOBJECT chan;  // numbered type: the index follows
  chan.type = TYPE_CHAN;
  chan.classcode = 45;
  chan.index = 0;
  chan.parent = &root;
  EXPECT_STREQ(chan.longname(buffer, sizeof buffer), " CHAN 0");
}

TEST(AobjectLongname, LevelsCutsAndBadTypes) {
  AOBJECT_ROOT root;
  AOBJECT work, chan, sel;
  work.type = TYPE_WORK;
  work.classcode = 36;
  work.parent = &root;
  chan.type = TYPE_CHAN;
  chan.classcode = 45;
  chan.index = 5;
  chan.parent = &work;
  sel.type = TYPE_SELTYPE;
  sel.classcode = 1;
  sel.index = 3;  // not numbered: not shown
  sel.parent = &chan;
  char buffer[64];
  EXPECT_STREQ(sel.longname(buffer, sizeof buffer), " WORK CHAN 5 SELTYPE");

  struct CASE {
    size_t size;
    const char* text;
  } cases[] = {{1, ""}, {2, " "}, {8, " WORK C"}, {14, " WORK CHAN 5 "}, {21, " WORK CHAN 5 SELTYPE"}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.size);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_STREQ(sel.longname(buffer, c.size), c.text);
  }

  AOBJECT odd;  // a type outside the dictionary and no parent
  odd.type = OBJTYPE_COUNT;
  odd.classcode = 5;
  EXPECT_STREQ(odd.longname(buffer, sizeof buffer), " ?");
}

TEST(AobjectLongname, AtMostTheHundredInnermostLevels) {
  AOBJECT_ROOT root;
  std::vector<AOBJECT> chain(150);
  for (size_t k = 0; k < chain.size(); k++) {
    chain[k].type = TYPE_WORK;
    chain[k].classcode = 36;
    chain[k].parent = k == 0 ? static_cast<AOBJECT*>(&root) : &chain[k - 1];
  }
  std::vector<char> buffer(4096);
  std::string text = chain.back().longname(buffer.data(), buffer.size());
  std::string expected;
  for (int k = 0; k < LONGNAME_MAXLEVELS; k++) expected += " WORK";
  EXPECT_EQ(text, expected);
}

// ---- evalint / evaldouble ----

namespace {

std::unique_ptr<EXPRNODE> argnode(int level) {
  auto n = std::make_unique<EXPRNODE>(EXPRNODE::ARGUMENT);
  n->value.level = level;
  return n;
}

std::unique_ptr<EXPRNODE> realnode(double x) {
  auto n = std::make_unique<EXPRNODE>(EXPRNODE::REAL);
  n->value.real = x;
  return n;
}

}  // namespace

TEST(AobjectEval, ArgumentsAreTheIndicesInnermostFirstUpToTheRoot) {
  AOBJECT_ROOT root;
  AOBJECT a, b;
  a.parent = &root;
  a.index = 4;
  b.parent = &a;
  b.index = 7;
  EXPECT_EQ(b.evalint(argnode(0).get()), 7);
  EXPECT_EQ(b.evalint(argnode(1).get()), 4);
  EXPECT_EQ(b.evalint(argnode(2).get()), -1);  // the root's own index
  EXPECT_EQ(b.evalint(argnode(3).get()), 0);   // beyond the root: nothing
  // An expression over two levels.
  auto sum = std::make_unique<EXPRNODE>(EXPRNODE::BINARY);
  sum->value.op = '+';
  sum->left = argnode(0).release();
  sum->right = argnode(1).release();
  EXPECT_EQ(b.evalint(sum.get()), 11);
  EXPECT_DOUBLE_EQ(b.evaldouble(sum.get()), 11.0);
}

TEST(AobjectEval, TwentyFiveLevelsDeepUsesTheTwentyInnermost) {
  AOBJECT_ROOT root;
  std::vector<AOBJECT> chain(25);
  for (int k = 0; k < 25; k++) {
    chain[k].parent = k == 0 ? static_cast<AOBJECT*>(&root) : &chain[k - 1];
    chain[k].index = 100 + k;
  }
  const AOBJECT& deepest = chain[24];
  EXPECT_EQ(deepest.evalint(argnode(0).get()), 124);
  EXPECT_EQ(deepest.evalint(argnode(19).get()), 105);
  EXPECT_EQ(deepest.evalint(argnode(20).get()), 0);
}

TEST(AobjectEval, TruncationTowardZeroAndNull) {
  AOBJECT o;
  struct CASE {
    double x;
    int32_t expected;
  } cases[] = {{2.9, 2}, {-2.9, -2}, {-0.5, 0}, {1e12, INT32_MAX}, {-1e12, INT32_MIN}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(o.evalint(realnode(c.x).get()), c.expected);
  }
  EXPECT_EQ(o.evalint(nullptr), 0);
  EXPECT_EQ(o.evaldouble(nullptr), 0.0);
}

// ---- base operations ----

namespace {

// Records the notifications and the operations that the base bodies route to.
class PROBEOBJ : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(PROBEOBJ)
  void notifyvalue(CHANGE_SOURCE source) override { values.push_back(source); }
  void notifyautomode(CHANGE_SOURCE source) override { modes.push_back(source); }
  void notifyflag(CHANGE_SOURCE source) override { flags.push_back(source); }
  bool operate(int32_t v, CHANGE_SOURCE source) override {
    operated.push_back(v);
    return AOBJECT::operate(v, source);
  }
  bool setvalue(int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override {
    hops.push_back(origin.hopcount);
    return AOBJECT::setvalue(v, origin, source);
  }
  bool setautomode(int32_t m, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override {
    hops.push_back(origin.hopcount);
    return AOBJECT::setautomode(m, origin, source);
  }
  std::vector<int> values, modes, flags, operated, hops;
};

}  // namespace

TEST(AobjectBase, EntryOperationsStartTheirOriginsAndReachTheSetters) {
  PROBEOBJ o;
  o.range = 10;
  EXPECT_TRUE(o.change(4, SRC_INTERN));
  EXPECT_TRUE(o.uichange(5));
  EXPECT_TRUE(o.changeautomode(AUTOMODE_READ, SRC_UI));
  EXPECT_EQ(o.hops, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(o.values, (std::vector<int>{SRC_INTERN, SRC_UI}));
  EXPECT_EQ(o.modes, (std::vector<int>{SRC_UI}));
  EXPECT_FALSE(o.changeautomode(AUTOMODE_READ, SRC_UI));  // unchanged
  EXPECT_TRUE(o.changestatus(3, SRC_UI));
  EXPECT_EQ(o.status, 3);
  EXPECT_FALSE(o.changestatus(3, SRC_UI));
  EXPECT_TRUE(o.changeflag(0, SRC_EXTERN));
  EXPECT_EQ(o.flags, (std::vector<int>{SRC_EXTERN}));
  EXPECT_FALSE(o.changeflag(0, SRC_EXTERN));
}

// A fresh object already holds its start state: value 0, automation Off, flag 1 and status
// 0 set again change nothing and tell no binding; it holds no member arrays.
TEST(AobjectBase, AFreshObjectAlreadyHoldsItsStartState) {
  PROBEOBJ o;
  EXPECT_FALSE(o.setvalue(0, CHANGE_ORIGIN(1), SRC_INTERN));
  EXPECT_FALSE(o.setautomode(AUTOMODE_OFF, CHANGE_ORIGIN(3), SRC_INTERN));
  EXPECT_FALSE(o.setflag(1, CHANGE_ORIGIN(3), SRC_INTERN));
  EXPECT_FALSE(o.setstatus(0, CHANGE_ORIGIN(3), SRC_INTERN));
  EXPECT_TRUE(o.values.empty());
  EXPECT_TRUE(o.modes.empty());
  EXPECT_TRUE(o.flags.empty());
  EXPECT_EQ(o.member(0, 0), nullptr);
  // Its first changes are stored and told.
  EXPECT_TRUE(o.setautomode(AUTOMODE_READ, CHANGE_ORIGIN(3), SRC_INTERN));
  EXPECT_TRUE(o.setflag(0, CHANGE_ORIGIN(3), SRC_INTERN));
  EXPECT_EQ(o.modes.size(), 1u);
  EXPECT_EQ(o.flags.size(), 1u);
}

TEST(AobjectBase, SetvalueClampsAndStoresOnlyChanges) {
  PROBEOBJ o;
  o.range = 10;
  struct CASE {
    int32_t in;
    int32_t stored;
    bool changed;
  } cases[] = {{-5, 0, false}, {12, 9, true}, {9, 9, false}, {3, 3, true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(o.setvalue(c.in, CHANGE_ORIGIN(1), SRC_INTERN), c.changed);
    EXPECT_EQ(o.getvalue(), c.stored);
  }
  o.force = 1;  // a forced set notifies even when equal
  EXPECT_TRUE(o.setvalue(3, CHANGE_ORIGIN(1), SRC_INTERN));
  EXPECT_EQ(o.force, 0);
  EXPECT_EQ(o.values.size(), 3u);

  AOBJECT wide;  // range 1: no upper clamp
  EXPECT_TRUE(wide.setvalue(100000, CHANGE_ORIGIN(1), SRC_INTERN));
  EXPECT_EQ(wide.value, 100000);
}

TEST(AobjectBase, PendingTimedChangeHoldsAllButTimedAndDrop) {
  PROBEOBJ o;
  o.timedpending = 1;
  EXPECT_TRUE(o.setvalue(6, CHANGE_ORIGIN(1), SRC_UI));
  EXPECT_EQ(o.heldvalue, 6);
  EXPECT_EQ(o.value, 0);
  EXPECT_TRUE(o.values.empty());
  EXPECT_TRUE(o.setvalue(7, CHANGE_ORIGIN(1), SRC_TIMED));
  EXPECT_EQ(o.value, 7);
  EXPECT_TRUE(o.setvalue(8, CHANGE_ORIGIN(1), SRC_DROP));
  EXPECT_EQ(o.value, 8);
}

TEST(AobjectBase, InputScalesAndTruncatesTowardZero) {
  PROBEOBJ o;
  o.input(10, 0.25, 0.0);
  o.input(-10, 0.25, 0.0);
  o.input(3, 1.0, 0.9);
  o.input(1 << 30, 8.0, 0.0);  // beyond the 32-bit range: its end
  EXPECT_EQ(o.operated, (std::vector<int>{2, -2, 3, INT32_MAX}));
}

TEST(AobjectBase, ChangetouchIgnoresCopiesAndReleasesHoldAHundredMilliseconds) {
  AOBJECT o;
  o.changetouch(1, SRC_COPY);
  EXPECT_EQ(o.touched, 0);
  EXPECT_EQ(o.touchtime, 0);
  o.changetouch(1, SRC_UI);
  EXPECT_EQ(o.touched, 1);
  EXPECT_NE(o.touchtime, 0);
  o.changetouch(0, SRC_COPY);
  EXPECT_EQ(o.touched, 1);
  o.changetouch(2, SRC_UI);  // a release right after the touch is ignored
  EXPECT_EQ(o.touched, 1);
  o.changetouch(0, SRC_UI);  // a plain 0 always releases
  EXPECT_EQ(o.touched, 0);
  o.touchtime = 0;  // long ago
  o.touched = 1;
  o.changetouch(2, SRC_UI);
  EXPECT_EQ(o.touched, 0);
}

// A plain object is no channel and no control, keeps no text and tells no binding of what
// only its storage or a text touches; a copy's touch never reaches it.
TEST(AobjectBase, AnswersOfTheBase) {
  PROBEOBJ o;
  o.range = 100;
  EXPECT_EQ(o.chantype(), 8);
  EXPECT_EQ(std::vector<int>({o.isswitch(), o.ischanfader(), o.ismeter(), o.ischannel(), o.controlkind(),
                              o.automationkind(), o.capturemode(0, false, nullptr), o.capturelearn()}),
            std::vector<int>(8, 0));
  // Texts: accepted and dropped, nothing told.
  EXPECT_TRUE(o.settext("x", CHANGE_ORIGIN(2), SRC_UI));
  o.changetext("x", SRC_UI);
  EXPECT_STREQ(static_cast<const char*>(o.gettext()), "");
  // A stored value: below the range's floor too, no notification, the forced update cleared.
  o.force = 1;
  o.storevalue(-40);
  EXPECT_EQ(o.getvalue(), -40);
  EXPECT_EQ(o.force, 0);
  EXPECT_TRUE(o.values.empty());
  EXPECT_TRUE(o.hops.empty());
  // A copy's touch is dropped; any other source's reaches the touch with origin 3.
  o.changetouch(1, SRC_COPY);
  EXPECT_EQ(o.touched, 0);
  o.changetouch(1, SRC_UI);
  EXPECT_EQ(o.touched, 1);
  // An input binding's raw value: scaled, offset, truncated toward zero, then operated.
  o.input(7, 1.5, -0.9);
  o.input(-7, 1.5, 0.9);
  EXPECT_EQ(o.operated, (std::vector<int>{9, -9}));
}

TEST(AobjectBase, CastsOfNullAndOfPlainObjectsAreNull) {
  AOBJECT o;
  EXPECT_EQ(toschan(nullptr), nullptr);
  EXPECT_EQ(toschan(&o), nullptr);
  EXPECT_EQ(toworkchan(&o), nullptr);
  EXPECT_EQ(tometer(&o), nullptr);
  EXPECT_EQ(toquarn(nullptr), nullptr);
}

TEST(AobjectDeltaMT, StepsAreNeitherLostNorCountedTwice) {
  AOBJECT o;
  constexpr int THREADS = 4;
  constexpr int STEPS = 20000;
  std::atomic<bool> done{false};
  int64_t latched = 0;
  std::thread latcher([&] {
    while (!done.load(std::memory_order_acquire)) {
      o.latchdelta();
      latched += o.latcheddelta.load();
    }
  });
  std::vector<std::thread> adders;
  for (int t = 0; t < THREADS; t++) {
    adders.emplace_back([&] {
      for (int k = 0; k < STEPS; k++) o.adddelta(1, CHANGE_ORIGIN(1));
    });
  }
  for (auto& t : adders) t.join();
  done.store(true, std::memory_order_release);
  latcher.join();
  o.latchdelta();
  latched += o.latcheddelta.load();
  EXPECT_EQ(latched, int64_t{THREADS} * STEPS);
  EXPECT_EQ(o.delta.load(), 0);
}
