// Keypad entry: the typed time code and its locate, the scene number typed and stepped over
// the cues on disk, the decimal points, the scene list's cursor and the destination keys.
#include "tests/pages/scenepagesfixture.h"

namespace sceneentrytest {
namespace {

using SCENEENTRY = ENTRYTEST;

TEST_F(SCENEENTRY, TypedTimeCodeShiftsInAndClampsForStoring) {
  core.cleartimecode();
  for (int d = 1; d <= 8; d++) core.entertcdigit(d);
  EXPECT_EQ((std::vector<int>{cs.enteredtc[0], cs.enteredtc[1], cs.enteredtc[2], cs.enteredtc[3]}),
            (std::vector<int>{12, 34, 56, 78}));
  for (int i = 0; i < 4; i++) EXPECT_EQ(value("XPORT/TIMECODE/LED", i), 12 + 22 * i) << i;
  core.clamptimecode();
  EXPECT_EQ(cs.enteredtc[3], 29);
  EXPECT_EQ(cs.enteredtc[0], 12);
  // 99:99:99:99 clamps field by field.
  for (int d = 0; d < 8; d++) core.entertcdigit(9);
  core.clamptimecode();
  EXPECT_EQ((std::vector<int>{cs.enteredtc[0], cs.enteredtc[1], cs.enteredtc[2], cs.enteredtc[3]}),
            (std::vector<int>{23, 59, 59, 29}));
}

TEST_F(SCENEENTRY, LocateTakesTheEngineKindsPulseAndRestartsPlay) {
  struct CASE {
    int kind;
    bool playing;
  };
  for (const CASE c : {CASE{3, false}, CASE{3, true}, CASE{14, false}, CASE{14, true}}) {
    SCOPED_TRACE(c.kind * 10 + c.playing);
    workingconfig.enginefilekind = c.kind;
    object("XPORT/CTRL/LED", 3)->change(c.playing ? 1 : 0, SRC_UI);
    object("XPORT/CTRL/KEY", 3)->change(1, SRC_UI);
    object("XPORT/TIMECODE/LOCATE")->change(0, SRC_UI);
    cs.enteredtc[0] = 1;
    cs.enteredtc[1] = 2;
    core.locatetimecode();
    EXPECT_EQ(core.locatetarget.load(), 0x0201u);
    EXPECT_EQ(cs.locatepending, 1);
    AOBJECT* locate = object("XPORT/TIMECODE/LOCATE");
    if (c.kind == 3) {
      EXPECT_EQ(value("XPORT/CTRL/KEY", 2), 1);
      EXPECT_EQ(value("XPORT/TIMECODE/LOCATE"), 0);
      EXPECT_EQ(locate->timedpending, 1);  // set to 1 by the timed change
    } else {
      EXPECT_EQ(value("XPORT/TIMECODE/LOCATE"), 1);
      EXPECT_EQ(locate->timedpending, 0);
    }
    AOBJECT* play = object("XPORT/CTRL/KEY", 3);
    EXPECT_EQ(value("XPORT/CTRL/KEY", 3), c.playing ? 0 : 1);
    EXPECT_EQ(play->timedpending, c.playing ? 1 : 0);
    cs.removetimedchange(locate);
    cs.removetimedchange(play);
  }
}

TEST_F(SCENEENTRY, SceneDigitsFillTheKeypadModesPosition) {
  cs.scenemode = 1;
  cs.setkeypadmode(3);
  cs.currentkey = scenekey(1, 2, 3);
  core.enterscenedigit(4);
  EXPECT_EQ(cs.currentkey, scenekey(1, 2, 4));
  core.enterscenedigit(5);
  EXPECT_EQ(cs.currentkey, scenekey(1, 2, 45));
  for (int d : {6, 7, 8, 9}) core.enterscenedigit(d);
  EXPECT_EQ(cs.currentkey, scenekey(45, 67, 89));
  core.enterscenedigit(1);  // at most five digits move: the first falls out
  EXPECT_EQ(cs.currentkey, scenekey(56, 78, 91));
  EXPECT_EQ(value("XPORT/TIMECODE/LED", 1), 56);
  EXPECT_EQ(value("XPORT/TIMECODE/LED", 3), 91);

  cs.setkeypadmode(1);
  EXPECT_EQ(value("XPORT/TIMECODE/LED", 0), 1);
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 16), 1);  // C
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 17), 0);  // L
  core.enterscenedigit(2);
  EXPECT_EQ(cs.currentkey, scenekey(62, 78, 91));
  cs.setkeypadmode(2);
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 17), 1);
  core.enterscenedigit(3);
  EXPECT_EQ(cs.currentkey, scenekey(62, 83, 91));
}

TEST_F(SCENEENTRY, StoreModeLightsStoreAndRecall) {
  const int expected[5][2] = {{0, 0}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
  for (int m = 0; m < 5; m++) {
    cs.digitcount = 3;
    cs.setstoremode(m);
    EXPECT_EQ(cs.digitcount, 0);
    EXPECT_EQ(value("XPORT/KEYPAD/LED", 11), expected[m][0]) << m;
    EXPECT_EQ(value("XPORT/KEYPAD/LED", 12), expected[m][1]) << m;
  }
}

TEST_F(SCENEENTRY, CuePointsMarkTheModeAndWhatIsMissing) {
  cue(scenekey(1, 2, 3));
  cs.scenemode = 1;
  struct CASE {
    uint32_t key;
    int mode;
    std::vector<int> points;
  };
  const CASE cases[] = {
      {scenekey(1, 2, 3), 3, {0, 1, 0, 1, 0, 1, 0, 1}},
      {scenekey(1, 2, 3), 1, {0, 1, 1, 1, 0, 0, 0, 0}},
      {scenekey(1, 2, 3), 2, {0, 1, 0, 0, 1, 1, 0, 0}},
      {scenekey(1, 2, 4), 3, {0, 1, 0, 1, 0, 1, 2, 2}},  // no cue
      {scenekey(1, 3, 1), 3, {0, 1, 0, 1, 2, 2, 2, 2}},  // no scene
      {scenekey(2, 2, 3), 3, {0, 1, 2, 2, 2, 2, 2, 2}},  // no act
      {0, 3, {0, 1, 0, 1, 0, 1, 0, 1}},                  // the root cue is never missing
  };
  for (const CASE& c : cases) {
    cs.currentkey = c.key;
    cs.setkeypadmode(c.mode);
    std::vector<int> points;
    for (int i = 0; i < 8; i++) points.push_back(value("XPORT/TIMECODE/POINT", i));
    EXPECT_EQ(points, c.points) << std::hex << c.key << " mode " << c.mode;
  }
  // While a number is typed the mode marks are off.
  cs.currentkey = scenekey(1, 2, 3);
  cs.setentrymode(1);
  EXPECT_EQ(value("XPORT/TIMECODE/POINT", 3), 0);
  EXPECT_EQ(value("XPORT/TIMECODE/POINT", 1), 1);
  cs.setentrymode(0);
  EXPECT_EQ(value("XPORT/TIMECODE/POINT", 3), 1);
  // Outside scene mode: all on while typing, the saved points after.
  cs.scenemode = 0;
  cs.savedpoints[5] = 1;
  cs.setentrymode(1);
  EXPECT_EQ(value("XPORT/TIMECODE/POINT", 0), 1);
  cs.setentrymode(0);
  EXPECT_EQ(value("XPORT/TIMECODE/POINT", 0), 0);
  EXPECT_EQ(value("XPORT/TIMECODE/POINT", 5), 1);
}

TEST_F(SCENEENTRY, StepsGoToTheNeighbouringCuesOnDisk) {
  for (uint32_t k : {scenekey(1, 2, 3), scenekey(1, 2, 5), scenekey(1, 3, 1), scenekey(3, 0, 0)}) cue(k);
  cs.scenemode = 1;
  struct CASE {
    int mode;
    uint32_t from;
    int step;
    uint32_t to;
  };
  const CASE cases[] = {
      {3, scenekey(1, 2, 3), 1, scenekey(1, 2, 5)},   // over a gap
      {3, scenekey(1, 2, 5), 1, scenekey(1, 3, 1)},   // into the next scene
      {3, scenekey(1, 3, 1), -1, scenekey(1, 2, 5)},  // back to the last cue of the scene before
      {3, scenekey(1, 3, 1), 1, scenekey(3, 0, 0)},   // into the next act
      {3, scenekey(3, 0, 0), 1, scenekey(1, 2, 3)},   // past the last act: wraps
      {3, scenekey(1, 2, 3), -1, scenekey(3, 0, 0)},  // before the first: wraps back
      {2, scenekey(1, 2, 3), 1, scenekey(1, 3, 1)},   // by scene: its first cue
      {2, scenekey(1, 3, 1), -1, scenekey(1, 2, 3)},  // by scene down: still its first cue
      {1, scenekey(1, 2, 3), 1, scenekey(3, 0, 0)},   // by act
      {1, scenekey(3, 0, 0), -1, scenekey(1, 2, 3)},
  };
  for (const CASE& c : cases) {
    cs.keypadmode = static_cast<uint8_t>(c.mode);
    cs.currentkey = c.from;
    core.stepscenecode(c.step);
    EXPECT_EQ(cs.currentkey, c.to) << "mode " << c.mode << " from " << std::hex << c.from << " step "
                                   << std::dec << c.step;
  }
  EXPECT_EQ(value("XPORT/TIMECODE/LED", 1), 1);
  // Cue answers are cached per scene: a cue made behind the cache's back is not seen until
  // the step moves to another scene.
  cs.keypadmode = 3;
  cs.currentkey = scenekey(1, 2, 3);
  core.stepscenecode(1);
  ASSERT_EQ(cs.currentkey, scenekey(1, 2, 5));
  cue(scenekey(1, 2, 4));
  cs.currentkey = scenekey(1, 2, 3);
  core.stepscenecode(1);
  EXPECT_EQ(cs.currentkey, scenekey(1, 2, 5));
  cs.cuecachekey = -1;
  cs.currentkey = scenekey(1, 2, 3);
  core.stepscenecode(1);
  EXPECT_EQ(cs.currentkey, scenekey(1, 2, 4));
}

// With one act (the demo's), a step past either end of it goes round within it: the act
// search comes back to the act it started from and counts it found, so the root cue 00:00:00,
// outside every act, is passed over; it is left by a step and not come back to.
TEST_F(SCENEENTRY, OneActStepsRoundWithinItPassingOverTheRootCue) {
  for (uint32_t k : {scenekey(1, 1, 1), scenekey(1, 1, 2), scenekey(1, 2, 1)}) cue(k);
  cs.scenemode = 1;
  cs.keypadmode = 3;
  struct CASE {
    uint32_t from;
    int step;
    uint32_t to;
  };
  const CASE cases[] = {
      {0, -1, scenekey(1, 2, 1)},                 // the root down: the last cue
      {0, 1, scenekey(1, 1, 1)},                  // the root up: the first cue
      {scenekey(1, 1, 1), 1, scenekey(1, 1, 2)},  // up: the next cue, a row lower in the list
      {scenekey(1, 1, 2), -1, scenekey(1, 1, 1)},  // down: the cue before
      {scenekey(1, 2, 1), 1, scenekey(1, 1, 1)},  // up from the last: round to the first
      {scenekey(1, 1, 1), -1, scenekey(1, 2, 1)},  // down from the first: round to the last
  };
  for (const CASE& c : cases) {
    cs.currentkey = c.from;
    core.stepscenecode(c.step);
    EXPECT_EQ(cs.currentkey, c.to) << std::hex << c.from << " step " << std::dec << c.step;
  }
}

// A rebuild of the scene index lets the next step look at the disk again.
TEST_F(SCENEENTRY, TheIndexRebuildDropsTheCueCache) {
  for (uint32_t k : {scenekey(1, 2, 3), scenekey(1, 2, 5)}) cue(k);
  cs.scenemode = 1;
  cs.keypadmode = 3;
  cs.currentkey = scenekey(1, 2, 3);
  core.stepscenecode(1);
  ASSERT_EQ(cs.currentkey, scenekey(1, 2, 5));
  cue(scenekey(1, 2, 4));
  cs.buildsceneindex(cs.currentset);
  EXPECT_EQ(cs.cuecachekey, -1);
  cs.currentkey = scenekey(1, 2, 3);
  core.stepscenecode(1);
  EXPECT_EQ(cs.currentkey, scenekey(1, 2, 4));
}

TEST_F(SCENEENTRY, TheListMovesByGroupsAtItsLevel) {
  for (uint32_t k : {scenekey(1, 1, 0), scenekey(1, 1, 1), scenekey(1, 2, 0)}) cue(k);
  cs.buildsceneindex(0);
  ASSERT_EQ(keys(), (std::vector<uint32_t>{scenekey(1, 1, 0), scenekey(1, 1, 1), scenekey(1, 2, 0)}));
  cs.scenelevel = 1;
  cs.scenecursor = 0;
  EXPECT_EQ(cs.countgroup(), 2);
  cs.nextscene();
  EXPECT_EQ(cs.scenecursor, 2);
  EXPECT_EQ(cs.currentkey, scenekey(1, 2, 0));
  EXPECT_EQ(cs.countgroup(), 1);
  cs.prevscene();
  EXPECT_EQ(cs.scenecursor, 0);  // back into the group before: its first entry
  cs.scenecursor = 1;
  cs.snapcursor();
  EXPECT_EQ(cs.scenecursor, 0);
  cs.scenelevel = 2;
  cs.scenecursor = 1;
  cs.nextscene();
  EXPECT_EQ(cs.scenecursor, 2);
  cs.nextscene();
  EXPECT_EQ(cs.scenecursor, 2);  // stays on the last
  cs.scenecursor = 7;
  EXPECT_EQ(cs.countgroup(), 0);
}

TEST_F(SCENEENTRY, ScrollKeepsFourGroupStartsAboveTheCursor) {
  for (int s = 0; s < 6; s++)
    for (int c = 0; c < 2; c++) cue(scenekey(1, s, c));
  cs.buildsceneindex(0);
  ASSERT_EQ(cs.scenecount, 12);
  struct CASE {
    int level, cursor, top;
  };
  const CASE cases[] = {{2, 11, 7}, {2, 2, 0}, {1, 10, 3}, {1, 4, 0}, {0, 10, 0}, {2, 40, 7}};
  for (const CASE& c : cases) {
    cs.scenelevel = c.level;
    cs.scenecursor = c.cursor;
    cs.scrolllist();
    EXPECT_EQ(cs.listtop, c.top) << c.level << " " << c.cursor;
  }
}

TEST_F(SCENEENTRY, TheDestinationStepsWithCarryAndBorrow) {
  struct CASE {
    int level;
    std::vector<int> from;
    bool up;
    int position;
    std::vector<int> to;
  };
  const CASE cases[] = {
      {2, {99, 99, 99}, true, 2, {99, 99, 99}},  // the top does not step up
      {2, {0, 0, 0}, false, 2, {0, 0, 0}},       // 0 does not step down
      {2, {1, 0, 0}, false, 2, {0, 99, 99}},     // borrow through scene and act
      {2, {1, 99, 99}, true, 2, {2, 0, 0}},      // carry
      {2, {99, 99, 5}, true, 1, {99, 99, 5}},    // the carry runs past the act: nothing
      {1, {3, 4, 5}, true, 1, {3, 5, 0}},        // masked to the level first
      {0, {3, 4, 5}, false, 0, {2, 0, 0}},
  };
  for (const CASE& c : cases) {
    cs.scenelevel = c.level;
    for (int i = 0; i < 3; i++) cs.scenedestkey[i] = static_cast<uint8_t>(c.from[i]);
    if (c.up)
      cs.destup(c.position);
    else
      cs.destdown(c.position);
    EXPECT_EQ((std::vector<int>{cs.scenedestkey[0], cs.scenedestkey[1], cs.scenedestkey[2]}), c.to)
        << c.level << " " << c.from[0] << ":" << c.from[1] << ":" << c.from[2];
  }
  // The window starts four steps before the destination, 0 when that runs past the act.
  cs.scenelevel = 2;
  cs.scenedestkey[0] = 1, cs.scenedestkey[1] = 0, cs.scenedestkey[2] = 2;
  cs.setdestwindow();
  EXPECT_EQ(static_cast<uint32_t>(cs.scenewindow[0]), scenekey(0, 99, 98));
  cs.scenedestkey[0] = 0, cs.scenedestkey[1] = 0, cs.scenedestkey[2] = 2;
  cs.setdestwindow();
  EXPECT_EQ(cs.scenewindow[0], 0);
}

TEST_F(SCENEENTRY, SceneModeBuildsTheListAndFollowsTheOption) {
  cue(scenekey(1, 1, 1));
  cs.setscenemode(true);
  EXPECT_EQ(cs.scenemode, 1);
  EXPECT_EQ(cs.keypadmode, 3);
  EXPECT_EQ(cs.scenecount, 1);
  EXPECT_EQ(value("DOVRASTATE/SCENEMODE"), 1);
  cs.setscenemode(false);
  EXPECT_EQ(cs.scenemode, 0);
  EXPECT_EQ(value("DOVRASTATE/SCENEMODE"), 0);
  // The option's key switches the mode.
  object("DOVRASTATE/SCENEMODE")->change(1, SRC_UI);
  EXPECT_EQ(cs.scenemode, 1);
  object("DOVRASTATE/SCENEMODE")->change(0, SRC_UI);
  EXPECT_EQ(cs.scenemode, 0);
}

}  // namespace
}  // namespace sceneentrytest
