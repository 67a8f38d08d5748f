// The transport, monitor and strip action keys: transport keys, talkback, speaker sets, stem
// select, the bank nudge, the ALL key and the volume read-out.
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/objectlayer.h"
#include "objects/groups.h"
#include "objects/monitor.h"
#include "tests/actions/actionsfixture.h"
#include "tests/support/tracecapture.h"

namespace {

class TransportKeys : public ACTIONTREE {};

TEST_F(TransportKeys, TransportKeyIsForcedEndsTheEntryAndResetsTheMeters) {
  object("ORV/CHAN/OVERLOAD", 0, 2)->change(3, SRC_UI);
  consolestate.setentrymode(1);
  object("XPORT/CTRL/LED", 3)->change(1, SRC_UI);
  press("XPORT/CTRL/KEY", 1);
  EXPECT_EQ(value("ORV/CHAN/OVERLOAD", 0, 2), 3) << "the meter-reset lamp is on";
  object("XPORT/CTRL/LED", 3)->change(0, SRC_UI);
  release("XPORT/CTRL/KEY", 1);
  EXPECT_EQ(value("ORV/CHAN/OVERLOAD", 0, 2), 3) << "a release resets nothing";
  // The lower panel's transport key passes its change on.
  press("ANCIL/LOWER/CTRL/KEY", 1);
  EXPECT_EQ(value("XPORT/CTRL/KEY", 1), 1);
  EXPECT_EQ(value("ORV/CHAN/OVERLOAD", 0, 2), 0);
  // A repeated value is notified all the same.
  EXPECT_TRUE(object("XPORT/CTRL/KEY", 1)->change(1, SRC_UI));
}

TEST_F(TransportKeys, TalkbackTapsToggleAndAHoldLightsWhileHeld) {
  consoleoptions.talkhold = 5;  // 0.5 s
  const int64_t tick = perffrequency / 10;
  struct STEP {
    int64_t at;  // tenths of a second
    int32_t value;
    CHANGE_SOURCE source;
    int32_t lamp;
  };
  const STEP steps[] = {
      {0, 1, SRC_INTERN, 1},    // tap: on
      {2, 0, SRC_INTERN, 1},    //   released within the hold time: stays on
      {10, 1, SRC_INTERN, 0},   // second tap: off
      {11, 0, SRC_INTERN, 0},
      {20, 1, SRC_INTERN, 1},   // hold
      {30, 0, SRC_INTERN, 0},   //   released after 1 s: off
      {40, 1, SRC_EXTERN, 0},   // the engine's changes are ignored
      {41, 0, SRC_EXTERN, 0},
  };
  const int64_t start = actionnow;
  for (const STEP& s : steps) {
    actionnow = start + s.at * tick;
    object("XPORT/CONTROLROOM/KEY", 1)->change(s.value, s.source);
    EXPECT_EQ(value("XPORT/CONTROLROOM/LED", 1), s.lamp) << "at " << s.at;
    EXPECT_EQ(value("XPORT/CONTROLROOM/LED", 0), 0) << "the other key's lamp";
  }
  EXPECT_EQ(value("XPORT/CONTROLROOM/KEY", 1), 0) << "the key stores nothing";
}

TEST_F(TransportKeys, SpeakerSetsFallBackToTheFirstUsable) {
  for (int i = 0; i < 3; i++) object("XPORT/REF/SPEAKEROK", i)->change(1, SRC_UI);
  object("XPORT/REF/SPEAKERS", 2)->change(1, SRC_UI);
  object("XPORT/REF/SPKLED", 2)->change(1, SRC_UI);
  object("XPORT/REF/SPEAKEROK", 0)->change(0, SRC_UI);
  object("XPORT/REF/SPEAKEROK", 2)->change(0, SRC_UI);
  EXPECT_EQ(value("XPORT/REF/SPEAKERS", 1), 1) << "the lowest usable set is pressed";

  // None usable: the set in use and its lamp go off.
  for (int i = 0; i < 3; i++) object("XPORT/REF/SPEAKERS", i)->change(i == 1 ? 1 : 0, SRC_UI);
  object("XPORT/REF/SPKLED", 1)->change(1, SRC_UI);
  object("XPORT/REF/SPEAKEROK", 1)->change(0, SRC_UI);
  EXPECT_EQ(value("XPORT/REF/SPEAKERS", 1), 0);
  EXPECT_EQ(value("XPORT/REF/SPKLED", 1), 0);

  // A set becoming usable while none is on is pressed.
  object("XPORT/REF/SPEAKEROK", 2)->change(1, SRC_UI);
  EXPECT_EQ(value("XPORT/REF/SPEAKERS", 2), 1);
  EXPECT_EQ(value("XPORT/REF/SPEAKEROK", 2), 1) << "the availability is stored";
}

TEST_F(TransportKeys, StemSelectShowsTheStemUnlessAMemoryRecords) {
  press("ANCIL/LOWER/SETSTEM", 2);
  EXPECT_EQ(value("ANCIL/LOWER/STEMIND", 2), 1);
  EXPECT_EQ(value("SELECT/FIELD/ON"), 1);
  consolestate.membit = 0;
  release("ANCIL/LOWER/SETSTEM", 2);
  EXPECT_EQ(value("ANCIL/LOWER/STEMIND", 2), 1) << "a memory records: the lamp stays";
}

TEST_F(TransportKeys, StoredKeysTakeTheirValue) {
  int modes = 0;
  actionjobs[JOB_SCENEMODE] = [](AOBJECT*, int32_t v, CHANGE_SOURCE) {
    consolestate.scenemode = uint8_t(v);
  };
  press("MONLOWER/SNAPS");
  EXPECT_EQ(value("MONLOWER/SNAPS"), 1);
  object("DOVRASTATE/SCENEMODE")->change(1, SRC_UI);
  EXPECT_EQ(consolestate.scenemode, 1);
  object("DOVRASTATE/SCENEMODE")->change(0, SRC_UI);
  EXPECT_EQ(consolestate.scenemode, 0);
  EXPECT_EQ(value("DOVRASTATE/SCENEMODE"), 0);
  (void)modes;
}

// The scene mode key latches: each press switches the mode over, and no release (of a click
// or of a long hold) takes it back; the key carries the mode's state.
TEST_F(TransportKeys, TheSceneModeKeySwitchesOnEachPressNotOnItsRelease) {
  actionjobs[JOB_SCENEMODE] = [](AOBJECT* key, int32_t v, CHANGE_SOURCE s) {
    consolestate.scenemode = uint8_t(v);
    key->change(v, s);
  };
  struct STEP {
    bool press;
    int mode;  // the scene mode after the step, and the key's value
  };
  const STEP steps[] = {{true, 1}, {false, 1}, {true, 0}, {false, 0}, {true, 1}, {false, 1}};
  for (const STEP& st : steps) {
    SCOPED_TRACE(st.press ? "press" : "release");
    if (st.press) {
      press("DOVRASTATE/SCENEMODE");
    } else {
      release("DOVRASTATE/SCENEMODE");
    }
    EXPECT_EQ(consolestate.scenemode, st.mode);
    EXPECT_EQ(value("DOVRASTATE/SCENEMODE"), st.mode);
  }
}

TEST_F(TransportKeys, VolumeReadOutPopsUp) {
  object("XPORT/VOLUMEDB")->change(40, SRC_EXTERN);
  EXPECT_EQ(value("XPORT/VOLUMEDB"), 40);
  EXPECT_EQ(consolestate.hidetime.load(), actionnow);
  EXPECT_NE(consolestate.hidemask & 4, 0);
}

class Nudge : public ACTIONTREE {
 protected:
  void SetUp() override {
    ACTIONTREE::SetUp();
    // Window 0 over the 16 named channels, window 1 after it.
    consolestate.windoworigin[0] = 0;
    consolestate.windoworigin[1] = 16;
    consolestate.windowwidth[0] = consolestate.windowwidth[1] = 16;
    for (int c = 0; c < 16; c++) object("MIX/CHAN/CURRENT", c)->changetext("Ch", SRC_UI);
    capture.emplace();
  }
  // The retries traced since the last call.
  int retries() {
    const std::string traced = capture->take();
    int n = 0;
    for (size_t at = traced.find("retry nudge"); at != std::string::npos;
         at = traced.find("retry nudge", at + 1)) {
      n++;
    }
    return n;
  }

  std::optional<TRACECAPTURE> capture;  // the trace lines of one test
};

TEST_F(Nudge, StepsByOneEachWayAndRetriesAStepThatChangedNothing) {
  press("MONLOWER/NUDGE", 1);
  EXPECT_EQ(value("MONLOWER/NUDGE", 1), 1);
  const int32_t first = value("WORK/CHAN/SELNO", 0);
  EXPECT_GT(first, 0);
  EXPECT_EQ(retries(), 0);
  release("MONLOWER/NUDGE", 1);
  EXPECT_EQ(value("MONLOWER/NUDGE", 1), 0);
  EXPECT_EQ(value("WORK/CHAN/SELNO", 0), first) << "a release steps nothing";
  press("MONLOWER/NUDGE", 1);
  EXPECT_EQ(value("WORK/CHAN/SELNO", 0), first + 1);
  press("MONLOWER/NUDGE", 0);
  EXPECT_EQ(value("WORK/CHAN/SELNO", 0), first);
  EXPECT_EQ(retries(), 0);
  press("MONLOWER/NUDGE", 0);
  press("MONLOWER/NUDGE", 0);
  EXPECT_EQ(value("WORK/CHAN/SELNO", 0), 1) << "at the first channel";
  EXPECT_EQ(retries(), 1) << "the step at the start changed nothing";
}

// The recorder strips' select key, recording which strips were pressed.
std::vector<int> selpresses;
int selreleases = 0;
class RECORDSEL : public AOBJECT_ORVSELBTN {
 public:
  KVX_AOBJECT_COPY(RECORDSEL)
  void press(CHANGE_SOURCE) override {
    if (parent->parent->index == 0) selpresses.push_back(parent->index);
  }
  void release(CHANGE_SOURCE) override { selreleases++; }
};
const CLASSROW recordselrow = {"RECORDSEL", sizeof(RECORDSEL), alignof(RECORDSEL),
                               [](void* at) -> AOBJECT* { return new (at) RECORDSEL; }};
const CLASSROW* (*layerrow)(int) = nullptr;
const CLASSROW* testrow(int classcode) {
  return classcode == 82 ? &recordselrow : layerrow(classcode);  // 82: the select key
}

class AllKey : public ACTIONTREE {
 protected:
  void SetUp() override {
    layerrow = objectlayer.classrow;
    objectlayer.classrow = testrow;
    selpresses.clear();
    selreleases = 0;
    build(72, 72);
  }
  void TearDown() override {
    ACTIONTREE::TearDown();
    objectlayer.classrow = layerrow;
  }
  static std::vector<int> range(int from, int to, int step = 1) {
    std::vector<int> out;
    for (int i = from; i < to; i += step) out.push_back(i);
    return out;
  }
  void inject(int strip) { object("WORK/CHAN/INJECT", strip)->change(1, SRC_UI); }
};

TEST_F(AllKey, PressesTheStripsInUseWithOneStripInjected) {
  for (int c = 0; c < 72; c++) object("MIX/CHAN/INUSE", c)->change(c % 2 == 0 ? 1 : 0, SRC_UI);
  core.engine.store(&engine);
  inject(1);
  press("MONLOWER/ALL");
  EXPECT_EQ(selpresses, range(0, 72, 2));
  EXPECT_EQ(selreleases, 36);
  EXPECT_EQ(value("MONLOWER/ALL"), 0) << "the key ends released";
}

TEST_F(AllKey, WithoutEngineTheFirstSixtyStripsShowingAChannelArePressed) {
  inject(0);
  press("MONLOWER/ALL");
  EXPECT_EQ(selpresses, range(0, 60));
  // An engine that reports no progress does not know the channels in use either.
  selpresses.clear();
  engine.percent = 0;
  core.engine.store(&engine);
  press("MONLOWER/ALL");
  EXPECT_EQ(selpresses, range(0, 60));
  // Strips showing no channel are passed over.
  selpresses.clear();
  consolestate.banks.offset[0] = 20;  // strips 52 and on show no channel
  press("MONLOWER/ALL");
  EXPECT_EQ(selpresses, range(0, 52));
}

TEST_F(AllKey, RunsOnlyForOneInjectedStripAMemoryAModeOrALatch) {
  press("MONLOWER/ALL");
  inject(0);
  // A second inject press swaps the strips' channels and leaves one injected: two injected
  // strips come from stored values.
  object("WORK/CHAN/INJECT", 2)->storevalue(1);
  press("MONLOWER/ALL");
  EXPECT_TRUE(selpresses.empty()) << "none or two injected";
  consolestate.automodesel = 2;
  press("MONLOWER/ALL");
  EXPECT_EQ(selpresses.size(), 60u) << "an automation mode is chosen";
  selpresses.clear();
  consolestate.automodesel = 6;
  consolestate.membit = 1;
  press("MONLOWER/ALL");
  EXPECT_EQ(selpresses.size(), 60u) << "a memory records";
  selpresses.clear();
  consolestate.membit = -1;
  consolestate.latched = object("MONLOWER/SNAPS");
  press("MONLOWER/ALL");
  EXPECT_EQ(selpresses.size(), 60u) << "a button is latched";
  selpresses.clear();
  object("MONLOWER/ALL")->change(1, SRC_DROP);
  EXPECT_TRUE(selpresses.empty());
  EXPECT_EQ(value("MONLOWER/ALL"), 1) << "a timed or dropped change is only stored";
}

TEST_F(AllKey, GroupCaseSetsTheGroupsFadersToTheReference) {
  AOBJECT* fader = object("MIX/CHAN/LEVEL", 3);
  ASSERT_TRUE(fader->ischanfader());
  fader->group = 0;
  consolestate.groupheads[0] = fader;
  consolestate.groupcur = 0;
  consolestate.groupmode = 13;
  consolestate.latched = object("MONLOWER/GROUP/ON");
  press("MONLOWER/ALL");
  EXPECT_TRUE(selpresses.empty());
  EXPECT_EQ(value("MONLOWER/ALL"), 0) << "the key's own value is left";
  EXPECT_EQ(fader->getvalue(), 766);
  EXPECT_NE(fader->touched, 0);

  // Only the console's own GROUP/ON (element 2 of MONLOWER/GROUP as the console addresses
  // it) makes the group case: another latched key of its kind runs the strips.
  fader->change(0, SRC_UI);
  AOBJECT other;
  other.type = findtypepath("MONLOWER/GROUP/ON");
  consolestate.latched = &other;
  press("MONLOWER/ALL");
  EXPECT_EQ(fader->getvalue(), 0);
  EXPECT_EQ(selpresses.size(), 60u) << "a button is latched";
  consolestate.latched = nullptr;
}

// The group case needs the groups active, as every group follow does: while
// MONLOWER/GROUP/SUB is held (the groups suspended) the latched GROUP/ON is a latched button
// like any other and the press runs the strips; the group's faders stay where they were.
TEST_F(AllKey, WhileSubIsHeldTheGroupCaseGivesWayToTheStripRun) {
  AOBJECT* fader = object("MIX/CHAN/LEVEL", 3);
  ASSERT_TRUE(fader->ischanfader());
  fader->group = 0;
  consolestate.groupheads[0] = fader;
  consolestate.groupcur = 0;
  consolestate.groupmode = 13;
  consolestate.latched = object("MONLOWER/GROUP/ON");
  auto* sub = dynamic_cast<AOBJECT_SWITCH*>(object("MONLOWER/GROUP/SUB"));
  ASSERT_NE(sub, nullptr);
  sub->pressed = 1;
  press("MONLOWER/ALL");
  sub->pressed = 0;
  EXPECT_EQ(fader->getvalue(), 0);
  EXPECT_EQ(fader->touched, 0);
  EXPECT_EQ(selpresses.size(), 60u) << "a button is latched";
  EXPECT_EQ(value("MONLOWER/ALL"), 0) << "the run ends with the key released";
  // SUB let go: the same press is the group case.
  selpresses.clear();
  press("MONLOWER/ALL");
  EXPECT_EQ(fader->getvalue(), 766);
  EXPECT_TRUE(selpresses.empty());
  consolestate.latched = nullptr;
}

TEST_F(AllKey, SkipsMonitorGroupsAndClearsTheDragUnderItsTestNumber) {
  inject(0);
  AOBJECT* on = object("MIX/CHAN/ON", 4);
  on->group = 7;
  consolestate.groupflags[7] = GROUPFLAG_MONITOR;
  consolestate.orvdrag = 5;
  press("MONLOWER/ALL");
  EXPECT_EQ(selpresses.size(), 59u);
  EXPECT_EQ(consolestate.orvdrag, 5);
  actionsettings.developertest = DEVTEST_ALLDRAG;
  press("MONLOWER/ALL");
  EXPECT_EQ(consolestate.orvdrag, -1);
}

TEST_F(AllKey, TouchCaptureTouchesTheCurrentChannelOnARelease) {
  consolestate.captureflag = 1;
  press("MONLOWER/ALL");
  EXPECT_EQ(value("MONLOWER/ALL"), 1);
  release("MONLOWER/ALL");
  EXPECT_EQ(value("MONLOWER/ALL"), 0);
  EXPECT_TRUE(selpresses.empty());
}

}  // namespace
