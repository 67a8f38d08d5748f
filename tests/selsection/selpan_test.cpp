// The selected-channel section's sound-field panner: the exchange with the selected
// channel's field of the current stem, the X pan control's pick-up, lock and release code,
// the field-type lamps, the modifier centring, the paired panel touches and the cross fade
// of the channel's pans stopped by an operation; with the fade thread running (MT).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "core/workqueue.h"
#include "foundation/critsect.h"
#include "selfixture.h"

namespace {

class SELPAN : public SELTREE {
 protected:
  void SetUp() override {
    SELTREE::SetUp();
    consoleoptions.panref = 1;
    object("SELECT/FIELD/TYPE")->storevalue(1);
  }
  AOBJECT_SELPAN* x() { return pan("SELECT/FIELD/XPAN"); }
  AOBJECT_SELPAN* y() { return pan("SELECT/FIELD/YPAN"); }
  AOBJECT* channelx(int f = 0) { return object("MIX/CHAN/FIELD/XPAN", SELCHAN, f); }
  AOBJECT* channely(int f = 0) { return object("MIX/CHAN/FIELD/YPAN", SELCHAN, f); }
};

TEST_F(SELPAN, TheControlPicksThePanUpWithinFivePercent) {
  x()->storevalue(600);
  x()->caught = 0;
  x()->input(100, 1.0, 0.0);
  EXPECT_EQ(x()->getvalue(), 600);
  EXPECT_EQ(x()->caught.load(), 0);
  EXPECT_EQ(x()->held.load(), 1);
  EXPECT_EQ(x()->inputpos.load(), 100);
  x()->input(560, 1.0, 0.0);  // |560 - 600| = 40 <= 51.2
  EXPECT_EQ(x()->caught.load(), 1);
  EXPECT_EQ(x()->getvalue(), 560);
  EXPECT_EQ(channelx()->getvalue(), 560);
  x()->input(100, 1.0, 0.0);
  EXPECT_EQ(x()->getvalue(), 100);
  // Scaled positions are truncated toward zero.
  x()->input(101, 2.5, 0.25);
  EXPECT_EQ(x()->inputpos.load(), 252);
}

TEST_F(SELPAN, AScaledPositionPastTheRangeIsHeldAtItsEndsAndNeverCaught) {
  struct ROW {
    int32_t raw;
    double factor, offset;
    int32_t position;
    uint8_t caught;
  };
  const ROW rows[] = {
      {100, INFINITY, 0.0, INT32_MAX, 0}, {100, -1e308, 0.0, INT32_MIN, 0},
      {1, 1.0, 1e12, INT32_MAX, 0},       {100, NAN, 0.0, 0, 0},
      {601, 1.0, -0.5, 600, 1},
  };
  for (const ROW& r : rows) {
    x()->storevalue(600);
    channelx()->storevalue(0);
    x()->caught = 0;
    x()->input(r.raw, r.factor, r.offset);
    EXPECT_EQ(x()->inputpos.load(), r.position) << r.raw << " " << r.factor << " " << r.offset;
    EXPECT_EQ(x()->caught.load(), r.caught);
    EXPECT_EQ(x()->getvalue(), 600);
    EXPECT_EQ(channelx()->getvalue(), r.caught != 0 ? 600 : 0);
  }
}

TEST_F(SELPAN, AChangeElsewhereLosesThePickUpUnlessTheHandIsOnIt) {
  x()->inputpos = 100;
  x()->caught = 1;
  x()->moved = 0;
  x()->change(600, SRC_UI);
  EXPECT_EQ(x()->caught.load(), 0);
  EXPECT_EQ(x()->moved.load(), 1);
  x()->change(120, SRC_UI);
  EXPECT_EQ(x()->caught.load(), 1);
  x()->held = 1;
  x()->change(900, SRC_UI);
  EXPECT_EQ(x()->caught.load(), 1);
}

TEST_F(SELPAN, StereoTestsOnlyTheXPan) {
  x()->storevalue(600);
  y()->storevalue(0);
  y()->inputpos = 900;
  x()->input(590, 1.0, 0.0);
  EXPECT_EQ(x()->caught.load(), 1);
  x()->caught = 0;
  object("SELECT/FIELD/TYPE")->storevalue(4);
  x()->storevalue(600);
  x()->input(590, 1.0, 0.0);
  EXPECT_EQ(x()->caught.load(), 0);
  EXPECT_EQ(x()->getvalue(), 600);
}

TEST_F(SELPAN, TheLockHoldsTheCaughtPanButNotTheReleaseCode) {
  x()->storevalue(500);
  x()->input(500, 1.0, 0.0);
  ASSERT_EQ(x()->caught.load(), 1);
  ASSERT_EQ(channelx()->gettouched(), 1);
  object("ANCIL/LOWER/HLOCK")->storevalue(1);
  x()->input(300, 1.0, 0.0);
  EXPECT_EQ(x()->getvalue(), 500);
  // The hand lifted while locked: held clears and the channel's pan is released.
  x()->input(0xFFFF, 1.0, 0.0);
  EXPECT_EQ(x()->held.load(), 0);
  EXPECT_EQ(channelx()->gettouched(), 0);
  object("ANCIL/LOWER/HLOCK")->storevalue(0);
  x()->input(300, 1.0, 0.0);
  EXPECT_EQ(x()->held.load(), 1);
  EXPECT_EQ(x()->getvalue(), 300);
}

TEST_F(SELPAN, FieldTypeReachesTheStemsColumnAndLightsItsLampOnly) {
  consolestate.stemsel = 2;
  for (int n = 0; n < 6; n++) object("PANEL/SFTYPE", n)->storevalue(1);
  object("SELECT/FIELD/TYPE")->change(3, SRC_UI);
  EXPECT_EQ(value("MIX/CHAN/FIELD/TYPE", SELCHAN, 2), 3);
  EXPECT_EQ(value("MIX/CHAN/FIELD/TYPE", SELCHAN, 0), 0);
  for (int n = 0; n < 6; n++) EXPECT_EQ(value("PANEL/SFTYPE", n), n == 3 ? 1 : 0) << n;
  // The selection's copy (COPY) never goes back to the channel.
  object("SELECT/FIELD/DIVERGE")->setvalue(40, CHANGE_ORIGIN(1), SRC_COPY);
  EXPECT_EQ(value("MIX/CHAN/FIELD/DIVERGE", SELCHAN, 2), 0);
  // The requested value goes to the channel.
  object("SELECT/FIELD/SPKRON", 1)->change(1, SRC_UI);
  EXPECT_EQ(value("MIX/CHAN/FIELD/SPKRON", SELCHAN, 2, 1), 1);
}

TEST_F(SELPAN, TheThirdModifierCentresThePans) {
  consolestate.modifierkey = object("MONLOWER/MODIF/KEY", 2);
  x()->operate(10, SRC_UI);
  EXPECT_EQ(x()->getvalue(), 511);
  EXPECT_EQ(channelx()->getvalue(), 511);
  y()->storevalue(400);
  y()->operate(700, SRC_UI);
  EXPECT_EQ(y()->getvalue(), 0);
  consolestate.modifierkey = object("MONLOWER/MODIF/KEY", 1);
  x()->operate(10, SRC_UI);
  EXPECT_EQ(x()->getvalue(), 10);
}

TEST_F(SELPAN, PanelTouchesOfThePansPassInPairs) {
  channelx()->changetouch(1, SRC_UI);
  x()->settouch(0, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(channelx()->gettouched(), 1);  // no panel touch before: not passed
  x()->settouch(0, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(channelx()->gettouched(), 0);

  consolestate.autotouch = 0;
  y()->settouch(1, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(channely()->gettouched(), 1);
  EXPECT_EQ(consolestate.autotouch, 0);
  EXPECT_EQ(consolestate.fieldpans[1], channely());
  y()->settouch(0, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(channely()->gettouched(), 0);
  EXPECT_EQ(consolestate.fieldpans[1], nullptr);
  object("SELECT/FIELD/SUB")->settouch(1, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(consolestate.autotouch, 1);
}

TEST_F(SELPAN, OperatingStopsACrossFadeOfThePans) {
  for (AOBJECT* o : {channelx(), channely()}) {
    o->scenetarget = 999;
    o->scenefade = 123456;
  }
  channely()->storevalue(77);
  x()->operate(50, SRC_UI);
  EXPECT_EQ(channelx()->getvalue(), 50);
  EXPECT_EQ(channelx()->scenetarget, 50);
  EXPECT_EQ(channelx()->scenefade, 0);
  EXPECT_EQ(channely()->scenetarget, 77);
  EXPECT_EQ(channely()->scenefade, 0);
}

TEST_F(SELPAN, OnlyTheXPanAndTheSpeakersTakeHardwareInput) {
  y()->storevalue(100);
  y()->input(300, 1.0, 0.0);
  EXPECT_EQ(y()->getvalue(), 100);
  object("SELECT/FIELD/SPKRON", 2)->input(1, 1.0, 0.0);
  EXPECT_EQ(value("SELECT/FIELD/SPKRON", 2), 1);
  EXPECT_EQ(value("MIX/CHAN/FIELD/SPKRON", SELCHAN, 0, 2), 1);
  object("SELECT/FIELD/SPKRON", 2)->input(0, 1.0, 0.0);
  EXPECT_EQ(value("SELECT/FIELD/SPKRON", 2), 1);
}

TEST_F(SELPAN, PressRecallStepAndCapture) {
  x()->press(SRC_UI);
  EXPECT_EQ(consolestate.page, 50);
  EXPECT_EQ(consolestate.fmode, 50);
  EXPECT_EQ(consolestate.activeparm, 18);

  AOBJECT* other = object("MIX/CHAN", 3);
  object("SELECT/FIELD/TYPE")->recall(other, 2);
  EXPECT_EQ(value("MIX/CHAN/FIELD/TYPE", 3, 0), 2);
  EXPECT_EQ(value("PANEL/SFTYPE", 2), 1);
  object("SELECT/FIELD/ON")->recall(other, 1);
  EXPECT_EQ(value("MIX/CHAN/FIELD/ON", 3, 0), 0);

  x()->adddelta(6, CHANGE_ORIGIN(3));
  EXPECT_EQ(channelx()->delta.load(), 6);
  EXPECT_EQ(x()->delta.load(), 0);

  EXPECT_FALSE(x()->capturemode(0, false, nullptr));
  consolestate.membit = 3;
  EXPECT_TRUE(x()->capturemode(0, false, nullptr));
  EXPECT_EQ(consolestate.modememories[0][3].getcount(), 1);
  object("SELECT/FIELD/DIVERGE")->operate(30, SRC_UI);  // captured, not changed
  EXPECT_EQ(value("SELECT/FIELD/DIVERGE"), 0);
}

// A scene cross fade of the channel's X pan runs on its own thread, reading its target and
// duration under the fade queue's lock every pass; operating SELECT's X pan stops it where
// the pan is.
class SELPANMT : public SELPAN {};

TEST_F(SELPANMT, ACrossFadeOnItsThreadStopsWhereItIs) {
  AOBJECT* cx = channelx();
  OBJQUEUE& fades = core.queues.fadequeue;
  cx->storevalue(0);
  {
    SCOPEDLOCK hold(fades.lock);
    cx->scenetarget = 1000;
    cx->scenefade = 1'000'000'000;
  }
  std::atomic<int> passes{0};
  std::thread fade([&] {
    for (;;) {
      {
        // A pass is one step under the console lock, as the cross fade's own: a change made
        // meanwhile is not overwritten by a step from the value before it.
        SCOPEDLOCK console(core.consolelock);
        int32_t target;
        int64_t duration;
        {
          SCOPEDLOCK hold(fades.lock);
          target = cx->scenetarget;
          duration = cx->scenefade;
        }
        if (duration == 0) {
          cx->setvalue(target, CHANGE_ORIGIN(1), SRC_RECALL);
          return;
        }
        const int32_t v = cx->getvalue();
        if (v < target) cx->setvalue(v + 1, CHANGE_ORIGIN(1), SRC_RECALL);
      }
      passes++;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  while (passes.load() < 20) std::this_thread::yield();
  x()->operate(500, SRC_UI);
  fade.join();
  int32_t target;
  int64_t duration;
  {
    SCOPEDLOCK hold(fades.lock);
    target = cx->scenetarget;
    duration = cx->scenefade;
  }
  EXPECT_EQ(duration, 0);
  EXPECT_EQ(cx->getvalue(), target);
  EXPECT_LT(target, 1000);
  EXPECT_GE(target, 500);
}

}  // namespace
