// Timed and blinking value changes: queuing order, held values, blinking, the per-pass
// limit, the pool limit, and a value set from another thread while a pass runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "core/aobject.h"
#include "core/change.h"
#include "objects/consolestate.h"
#include "objects/timed.h"
#include "tests/support/freshstate.h"

namespace {

std::atomic<int64_t> fakenow{1'000'000};
int64_t fakeclock() { return fakenow.load(); }

// A core (for its console lock), a clock the test moves, and plain objects; the timed
// changes go with the fresh console state after each test.
class TIMED : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    fakenow = 1'000'000;
    settimedclock(fakeclock);
    objects.resize(TIMEDLIST_SIZE + 1);
  }
  static void advance(double seconds) { fakenow += int64_t(double(perffrequency) * seconds); }
  static void run() { consolestate.runtimedchanges(); }

  VORTHANE core;
  std::vector<AOBJECT> objects;
};

TEST_F(TIMED, OneShotShowsItsValueUntilDueThenTheHeldOne) {
  AOBJECT& key = objects[0];
  key.setvalue(1, CHANGE_ORIGIN(1), SRC_UI);
  ASSERT_TRUE(consolestate.addtimedchange(&key, 0, 0, 0, 2.0, 0));
  EXPECT_EQ(key.timedpending, 1);
  // A set while pending is only held: the key keeps showing 1.
  EXPECT_TRUE(key.setvalue(0, CHANGE_ORIGIN(1), SRC_UI));
  EXPECT_TRUE(key.setvalue(7, CHANGE_ORIGIN(1), SRC_UI));
  EXPECT_EQ(key.getvalue(), 1);
  advance(1.9);
  run();
  EXPECT_EQ(key.getvalue(), 1);
  advance(0.1);
  run();
  EXPECT_EQ(key.getvalue(), 7);
  EXPECT_EQ(key.timedpending, 0);
  EXPECT_EQ(consolestate.timedlist.count, 0);
}

TEST_F(TIMED, RequeuingReplacesThePendingChange) {
  AOBJECT& key = objects[0];
  ASSERT_TRUE(consolestate.addtimedchange(&key, 0, 5, 0, 1.0, 0));
  ASSERT_TRUE(consolestate.addtimedchange(&key, 0, 6, 0, 3.0, 0));
  EXPECT_EQ(consolestate.timedlist.count, 1);
  advance(1.5);
  run();
  EXPECT_EQ(key.getvalue(), 0);
  advance(1.5);
  run();
  EXPECT_EQ(key.getvalue(), 6);
}

TEST_F(TIMED, EqualDelaysApplyInQueuingOrderAndEarlierOnesFirst) {
  // Queued: b (2 s), a (1 s), c (2 s), d (1 s): list order a, d, b, c.
  AOBJECT &a = objects[0], &b = objects[1], &c = objects[2], &d = objects[3];
  consolestate.addtimedchange(&b, 0, 1, 0, 2.0, 0);
  consolestate.addtimedchange(&a, 0, 1, 0, 1.0, 0);
  consolestate.addtimedchange(&c, 0, 1, 0, 2.0, 0);
  consolestate.addtimedchange(&d, 0, 1, 0, 1.0, 0);
  std::vector<AOBJECT*> order;
  for (TIMEDCHANGE* n = consolestate.timedlist.head; n != nullptr; n = n->next) {
    order.push_back(n->object);
  }
  EXPECT_EQ(order, (std::vector<AOBJECT*>{&a, &d, &b, &c}));
}

TEST_F(TIMED, BlinkAlternatesEveryHalfSecondAfterTheDelayUntilRemoved) {
  struct CASE {
    int value;
    int first;
    int second;
  };
  // 129 is a flashing LED; its other phase is off.
  for (const CASE& c : {CASE{1, 1, 0}, CASE{0, 0, 1}, CASE{129, 129, 0}}) {
    AOBJECT& led = objects[0];
    led.value = 50;
    consolestate.addblink(&led, 1, c.value, 1.0);
    advance(0.9);
    run();
    EXPECT_EQ(led.getvalue(), 50) << c.value;
    const int expected[] = {c.first, c.second, c.first, c.second};
    advance(0.1);
    for (int step : expected) {
      run();
      EXPECT_EQ(led.getvalue(), step) << c.value;
      run();  // not due again within the period
      EXPECT_EQ(led.getvalue(), step) << c.value;
      advance(0.5);
    }
    consolestate.removetimedchange(&led);
    EXPECT_EQ(led.timedpending, 0);
    run();
    EXPECT_EQ(led.getvalue(), c.second) << c.value;
    EXPECT_EQ(consolestate.timedlist.count, 0);
  }
}

TEST_F(TIMED, OnePassAppliesAtMostFifty) {
  for (int i = 0; i < 60; i++) consolestate.addtimedchange(&objects[i], 0, 1, 0, 0.1, 0);
  advance(0.2);
  run();
  int applied = 0;
  for (int i = 0; i < 60; i++) applied += objects[i].getvalue();
  EXPECT_EQ(applied, TIMED_PASSMAX);
  // The first fifty queued went first.
  for (int i = 0; i < TIMED_PASSMAX; i++) EXPECT_EQ(objects[i].getvalue(), 1) << i;
  run();
  for (int i = 0; i < 60; i++) EXPECT_EQ(objects[i].getvalue(), 1) << i;
  EXPECT_EQ(consolestate.timedlist.count, 0);
}

TEST_F(TIMED, FullPoolRefusesAndLeavesTheObjectUnmarked) {
  for (int i = 0; i < TIMEDLIST_SIZE; i++) {
    ASSERT_TRUE(consolestate.addtimedchange(&objects[i], 0, 1, 0, 10.0, 0)) << i;
  }
  AOBJECT& last = objects[TIMEDLIST_SIZE];
  last.value = 3;
  EXPECT_FALSE(consolestate.addtimedchange(&last, 0, 1, 0, 1.0, 0));
  EXPECT_EQ(last.timedpending, 0);
  EXPECT_TRUE(last.setvalue(4, CHANGE_ORIGIN(1), SRC_UI));
  EXPECT_EQ(last.getvalue(), 4);
  // Requeuing an object that has a change still succeeds: its own node is reused.
  EXPECT_TRUE(consolestate.addtimedchange(&objects[0], 0, 2, 0, 1.0, 0));
  EXPECT_EQ(consolestate.timedlist.count, TIMEDLIST_SIZE);
}

TEST_F(TIMED, NegativeValueSetsNothing) {
  AOBJECT& member = objects[0];
  member.value = 1;
  consolestate.addtimedchange(&member, 0, -1, 0, 0.04, 0);
  advance(0.05);
  run();
  EXPECT_EQ(member.getvalue(), 1);
  EXPECT_EQ(member.timedpending, 0);
}

class TIMEDMT : public TIMED {};

// A value set on another thread while passes apply a change must never be lost: it is
// either held and applied by the pass, or set after the pass's value.
TEST_F(TIMEDMT, SetDuringAPassIsNeverLost) {
  AOBJECT& key = objects[0];
  for (int round = 0; round < 300; round++) {
    key.value = 0;
    consolestate.addtimedchange(&key, 0, 1, 0, 0.01, 0);
    advance(0.02);
    std::atomic<bool> go{false};
    std::thread setter([&] {
      while (!go.load()) {
      }
      key.setvalue(2 + round, CHANGE_ORIGIN(1), SRC_UI);
    });
    go = true;
    run();
    setter.join();
    ASSERT_EQ(key.getvalue(), 2 + round) << "round " << round;
    consolestate.removetimedchange(&key);
  }
}

// An object whose timed change starts a set of another object on a second thread and gives
// it up to 200 ms to finish before the pass goes on.
class SETTINGOBJECT : public AOBJECT {
 public:
  bool change(int32_t, CHANGE_SOURCE) override {
    setter = std::thread([this] {
      target->setvalue(9, CHANGE_ORIGIN(1), SRC_UI);
      done = true;
    });
    for (int i = 0; i < 200 && !done.load(); i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  AOBJECT* target = nullptr;
  std::thread setter;
  std::atomic<bool> done{false};
};

// The key's change is collected (its held value read) before the set on the other thread
// starts, and applied after it: the set must still be what the key shows at the end.
TEST_F(TIMEDMT, SetAfterCollectingIsNotOverwrittenByTheOlderValue) {
  AOBJECT& key = objects[0];
  SETTINGOBJECT trigger;
  trigger.target = &key;
  consolestate.addtimedchange(&trigger, 0, 1, 0, 0.1, 0);
  consolestate.addtimedchange(&key, 0, 1, 0, 0.1, 0);
  advance(0.2);
  run();
  trigger.setter.join();
  EXPECT_EQ(key.getvalue(), 9);
  EXPECT_EQ(key.timedpending, 0);
  consolestate.removetimedchange(&trigger);
}

}  // namespace
