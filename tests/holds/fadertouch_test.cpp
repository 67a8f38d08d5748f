// The fader-touch keys: arrows, indicator flashes and their 20 ms gate, the repeat filter,
// the engine touch ORed over strips and the group, the cross-fade time, group layout and
// grouping by touch, inject by fader and the deferred assignment.
#include "core/workqueue.h"
#include "holdsfixture.h"

namespace {

class FaderTouch : public HOLDSTREE {
 protected:
  int32_t touched(int channel) { return fader(channel)->gettouched(); }
  AOBJECT* indicator(int channel) { return object("ORV/CHAN/GROUP", 0, channel); }
};

TEST_F(FaderTouch, TheArrowsGuideTheFaderToItsReference) {
  struct CASE {
    int32_t level;
    int up;
    int down;
  };
  for (const CASE& c : {CASE{766, 0, 0}, CASE{700, 1, 0}, CASE{900, 0, 1}}) {
    fader(2)->storevalue(c.level);
    touch(2, 1);
    EXPECT_EQ(value("WORK/CHAN/UPDOWN", 2, 0), c.up) << c.level;
    EXPECT_EQ(value("WORK/CHAN/UPDOWN", 2, 1), c.down) << c.level;
    touch(2, 0);
    EXPECT_EQ(value("WORK/CHAN/UPDOWN", 2, 0), 0);
    EXPECT_EQ(value("WORK/CHAN/UPDOWN", 2, 1), 0);
    advance(200);
  }
}

TEST_F(FaderTouch, TwoStripsOnOneChannelKeepItsFaderTouched) {
  show(1, 4);
  show(5, 4);
  touch(1, 1);
  EXPECT_EQ(touched(4), 1);
  advance(200);
  touch(5, 1);
  advance(200);
  touch(1, 0);
  EXPECT_EQ(touched(4), 1);
  EXPECT_EQ(value("WORK/CHAN/FADERTOUCH", 1), 0);
  advance(200);
  touch(5, 0);
  EXPECT_EQ(touched(4), 0);
}

TEST_F(FaderTouch, AGroupIsTouchedTogether) {
  group({2, 3, 9});
  touch(2, 1);
  EXPECT_EQ(touched(2), 1);
  EXPECT_EQ(touched(3), 1);
  EXPECT_EQ(touched(9), 1);
  EXPECT_EQ(consolestate.groupbytes[fader(2)->group].load(), 1);
  advance(200);
  touch(2, 0);
  EXPECT_EQ(touched(3), 0);
  EXPECT_EQ(touched(9), 0);
}

TEST_F(FaderTouch, IndicatorsFlashAtMostEvery20ms) {
  group({2, 9});
  touch(2, 1);
  EXPECT_EQ(indicator(2)->getvalue(), 1);
  EXPECT_NEAR(dueseconds(indicator(2)), 0.04, 1e-9);
  EXPECT_EQ(indicator(9)->getvalue(), 1);
  EXPECT_NEAR(dueseconds(indicator(9)), 1.5, 1e-9);
  consolestate.removetimedchange(indicator(2));
  indicator(2)->storevalue(0);
  advance(10);
  touch(2, 0);
  touch(2, 1);
  EXPECT_EQ(indicator(2)->getvalue(), 0);  // within 20 ms of the last accepted touch
  advance(15);
  touch(2, 0);
  touch(2, 1);
  EXPECT_EQ(indicator(2)->getvalue(), 1);
}

TEST_F(FaderTouch, ARepeatedTouchPassesOnlyToMendADisagreeingFader) {
  touch(3, 1);
  ASSERT_EQ(touched(3), 1);
  {
    COREHOLD hold;
    fader(3)->touched = 0;  // the engine side released it meanwhile
  }
  advance(100);
  touch(3, 1);
  EXPECT_EQ(touched(3), 0);  // within 150 ms of the fader's last touch
  advance(50);
  touch(3, 1);
  EXPECT_EQ(touched(3), 1);
  // An agreeing repeat does nothing at all.
  const int64_t last = fader(3)->touchtime;
  advance(500);
  touch(3, 1);
  EXPECT_EQ(fader(3)->touchtime, last);
}

TEST_F(FaderTouch, ATouchEndsACrossFadeAndFollowsTheSelection) {
  fader(4)->scenefade = 1000;
  channel(4)->select(SRC_UI);
  touch(4, 1);
  EXPECT_EQ(fader(4)->scenefade, 0);
  EXPECT_EQ(value("SELECT/FADERTOUCH"), 1);
  advance(200);
  touch(4, 0);
  EXPECT_EQ(value("SELECT/FADERTOUCH"), 0);
}

TEST_F(FaderTouch, ATouchSelectsUnlessLockedOrAnotherFaderIsHeld) {
  touch(6, 1);
  EXPECT_EQ(consolestate.selchan.number, 6);
  touch(2, 1);
  EXPECT_EQ(consolestate.selchan.number, 6);  // strip 6 is still touched
  touch(6, 0);
  touch(2, 0);
  advance(200);
  consolestate.chanlock = 1;
  touch(3, 1);
  EXPECT_EQ(consolestate.selchan.number, 6);
}

TEST_F(FaderTouch, AGroupRecallLaysTheGroupOutAroundTheTouchedStrip) {
  consoleoptions.singleshotgroup = 0;
  const int g = group({12, 5, 9});
  show(2, 9);
  consolestate.groupadd = GROUPEDIT_LAIDOUT;
  touch(2, 1);
  EXPECT_EQ(shown(1), 5);
  EXPECT_EQ(shown(2), 9);
  EXPECT_EQ(shown(3), 12);
  EXPECT_EQ(shown(0), 0);
  EXPECT_EQ(consolestate.groupcur, g);
  EXPECT_EQ(consolestate.groupadd.load(), GROUPEDIT_LAIDOUT);

  // Single shot: the recall ends with the layout.
  touch(2, 0);
  advance(200);
  for (int s = 0; s < 8; s++) consolestate.assignstrip(CHANTYPE_CHANNEL, s, s, 1, 1, 1);
  consoleoptions.singleshotgroup = 1;
  object("WORK/CHAN/HOLD", 0)->storevalue(1);
  object("MONLOWER/GROUP/ON")->storevalue(1);
  consolestate.latched = object("MONLOWER/RECALL/TRANS");
  consolestate.groupadd = GROUPEDIT_RECALLARMED;
  show(5, 12);
  touch(5, 1);
  EXPECT_EQ(shownall(), (std::vector<int>{0, 1, 2, 5, 9, 12, 6, 7}));
  EXPECT_EQ(consolestate.groupadd.load(), 0);
  EXPECT_EQ(value("MONLOWER/GROUP/ON"), 0);
  EXPECT_EQ(consolestate.latched, nullptr);
}

// While a group recall is armed a touch only lays a group out: the touch of a fader in no
// group selects nothing and leaves the strips and the armed recall as they are; the same
// touch with no recall armed selects its channel.
TEST_F(FaderTouch, WhileAGroupRecallIsArmedAnUngroupedFaderSelectsNothing) {
  group({5, 9});
  channel(2)->select(SRC_UI);
  ASSERT_EQ(consolestate.selchan.number, 2);
  consolestate.latched = object("MONLOWER/RECALL/TRANS");
  consolestate.groupadd = GROUPEDIT_RECALLARMED;
  const std::vector<int> strips = shownall();
  touch(4, 1);
  EXPECT_EQ(consolestate.selchan.number, 2);
  EXPECT_EQ(shownall(), strips);
  EXPECT_EQ(consolestate.groupadd.load(), GROUPEDIT_RECALLARMED);
  EXPECT_EQ(consolestate.latched, object("MONLOWER/RECALL/TRANS"));
  EXPECT_EQ(touched(4), 1) << "the fader is touched all the same";
  touch(4, 0);
  advance(200);
  consolestate.groupadd = 0;
  consolestate.latched = nullptr;
  touch(4, 1);
  EXPECT_EQ(consolestate.selchan.number, 4);
}

TEST_F(FaderTouch, WithGroupOnLatchedATouchGroupsTheFader) {
  consolestate.latched = object("MONLOWER/GROUP/ON");
  consolestate.groupadd = GROUPADD_ADD;
  touch(3, 1);
  ASSERT_GE(fader(3)->group, 0);
  advance(200);
  touch(3, 0);
  touch(5, 1);
  EXPECT_EQ(fader(5)->group, fader(3)->group);
  EXPECT_EQ(consolestate.groupmode, 13);
}

TEST_F(FaderTouch, InjectPlusFaderPutsTheTouchedChannelOnTheInjectStrip) {
  consoleoptions.injectfader = 1;
  object("WORK/CHAN/INJECT", 6)->storevalue(1);
  touch(2, 1);
  EXPECT_EQ(shown(6), 2);
}

TEST_F(FaderTouch, AnAssignmentWaitingForTheFaderComesOnRelease) {
  touch(1, 1);
  consolestate.assignstrip(CHANTYPE_CHANNEL, 11, 1, 0, 0, 0);
  EXPECT_EQ(shown(1), 1);
  EXPECT_EQ(value("WORK/CHAN/DEFER", 1), 1);
  advance(200);
  touch(1, 0);
  EXPECT_EQ(shown(1), 11);
  EXPECT_EQ(value("WORK/CHAN/DEFER", 1), 0);
}

}  // namespace
