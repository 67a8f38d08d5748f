// Lamps that summarise console state: recorder-strip UPO and group LEDs, the lower monitor
// panel's LEDs, the keypad in store and recall, the time-code digits, the key latch and the
// post-panel button code.
#include <gtest/gtest.h>

#include <vector>

#include "core/subobject.h"
#include "core/aobject.h"
#include "objects/consolestate.h"
#include "objects/ledrefresh.h"
#include "tests/leds/ledfixture.h"

namespace {

using LEDS = LEDCONSOLE;

TEST_F(LEDS, PostButtonCodeByFamilyAndIndex) {
  struct CASE {
    const char* path;
    int index;
    uint8_t offset;
    int code;
  };
  const CASE cases[] = {
      {"HKILPANEL/POST4/BUTTON", 2, 0, 122},  {"HKILPANEL/POST8/BUTTON", 3, 0, 103},
      {"HKILPANEL/POST8/BUTTON", 3, 1, 113},  {"HKILPANEL/POSTC/BUTTON", 1, 0, 131},
      {"HKILPANEL/CUSTOM/BUTTON", 0, 0, 149}, {"HKILPANEL/EXTEND/BUTTON", 3, 0, 163},
      {"HKILPANEL/EXTEND/BUTTON", 10, 0, 172}, {"HKILPANEL/EXTEND/BUTTON", 15, 1, 177},
      {"HKILPANEL/CTRL/BUTTON", 0, 0, 0},
  };
  for (const CASE& c : cases) {
    consolestate.postbutton = object(c.path, c.index);
    consolestate.post8offset = c.offset;
    EXPECT_EQ(consolestate.postbuttoncode(), c.code) << c.path << " " << c.index;
  }
  consolestate.postbutton = nullptr;
  EXPECT_EQ(consolestate.postbuttoncode(), 0);
}

// Store armed: the ten digit keys show which time codes are held; the store and recall keys
// of the keypad flash and go out; the step, clear, mode and transport keys (the transport's
// own S and R among them) and the double zero are left alone.
TEST_F(LEDS, KeypadTableMarksDigitsStoreAndRecall) {
  for (int d = 0; d < 10; d++) consolestate.tcmemories[d] = 100 + d;
  consolestate.tcmemories[5] = -1;
  for (int e = 0; e < 23; e++) put("XPORT/KEYPAD/LED", e, 77);
  const auto leds = [&] {
    std::vector<int32_t> out;
    for (int e = 0; e < 23; e++) out.push_back(value("XPORT/KEYPAD/LED", e));
    return out;
  };
  constexpr int32_t U = 77, N = LED_ON, O = LED_OFF, F = LED_FLASH;
  consolestate.setstorerecall(1);
  //                           7  8  9  U  4  5  6  D  1  2  3  S  R  K  0  D  C  L  B  F  S  P  R
  EXPECT_EQ(leds(), (std::vector<int32_t>{N, N, N, U, N, O, N, U, N, N, N, F, O, U, N, U, U, U, U, U, U, U, U}));
  consolestate.setstorerecall(2);
  EXPECT_EQ(leds(), (std::vector<int32_t>{N, N, N, U, N, O, N, U, N, N, N, O, F, U, N, U, U, U, U, U, U, U, U}));
  consolestate.setstorerecall(0);
  EXPECT_EQ(leds(), (std::vector<int32_t>{O, O, O, U, O, O, O, U, O, O, O, O, O, U, O, U, U, U, U, U, U, U, U}));
}

TEST_F(LEDS, StoreRecallFlashesItsKeyAndLightsStoredDigitsAndLocates) {
  consolestate.tcmemories[7] = 1000;  // element 0
  consolestate.tcmemories[0] = 5;     // element 14
  consolestate.locatememories[2] = 9;
  consolestate.locatesel = 1;
  put("XPORT/KEYPAD/LED", 13, 77);  // 'K' is left alone
  put("XPORT/KEYPAD/LED", 15, 77);  // the non-digit key of the digit kind too

  consolestate.setstorerecall(1);
  EXPECT_EQ(consolestate.storerecall, 1);
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 11), LED_FLASH);  // 'S'
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 12), LED_OFF);    // 'R'
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 0), LED_ON);      // '7' holds a time code
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 14), LED_ON);     // '0' too
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 1), LED_OFF);     // '8' holds none
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 13), 77);
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 15), 77);
  const std::vector<int32_t> armed = {0, 0, 1, 0, 0};
  std::vector<int32_t> locates;
  for (int e = 0; e < 5; e++) locates.push_back(value("ANCIL/LOWER/LOCATE/LED", e));
  EXPECT_EQ(locates, armed);

  consolestate.setstorerecall(2);
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 11), LED_OFF);
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 12), LED_FLASH);

  consolestate.setstorerecall(0);
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 12), LED_OFF);
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 0), LED_OFF);
  const std::vector<int32_t> idle = {0, 1, 0, 0, 0};  // the selected locate key
  locates.clear();
  for (int e = 0; e < 5; e++) locates.push_back(value("ANCIL/LOWER/LOCATE/LED", e));
  EXPECT_EQ(locates, idle);
}

TEST_F(LEDS, TimeCodeBytesGoToTheDigitsUnlessTheSceneCodeOwnsThem) {
  consolestate.tcstate[1] = 0x04030201;
  consolestate.showtimecode();
  EXPECT_EQ(consolestate.tcshown, 0x04030201);
  for (int b = 0; b < 4; b++) EXPECT_EQ(value("XPORT/TIMECODE/LED", b), b + 1);

  consolestate.scenemode = 1;
  consolestate.tcstate[1] = 0x0A0B0C0D;
  consolestate.showtimecode();
  EXPECT_EQ(consolestate.tcshown, 0x0A0B0C0D);
  EXPECT_EQ(value("XPORT/TIMECODE/LED", 0), 1);
}

// Channels 0..3 are shown on recorder strips 0..3.
TEST_F(LEDS, UpoShowsChannelsInTheSelectedAutomationMode) {
  const int inuse[4] = {1, 1, 0, 1};
  const int automate[4] = {6, 1, 6, 6};
  for (int c = 0; c < 4; c++) {
    put("MIX/CHAN/INUSE", c, inuse[c]);
    put("MIX/CHAN/AUTOMATE", c, automate[c]);
  }
  // Isolate is shown as Off: the channels in use whose automation is Off.
  consolestate.automodesel = 4;
  consolestate.refreshleds();
  EXPECT_EQ(upos(), (std::vector<int32_t>{1, 0, 0, 1}));

  consolestate.automodesel = 1;
  consolestate.refreshleds();
  EXPECT_EQ(upos(), (std::vector<int32_t>{0, 1, 0, 0}));
}

TEST_F(LEDS, UpoInLookModeLightsOnlyTheLookStrip) {
  for (int i = 0; i < 4; i++) object("ORV/CHAN/UPO", 0, i)->storevalue(1);
  consolestate.lookmode = 1;
  consolestate.refreshleds();  // no look channel
  EXPECT_EQ(upos(), (std::vector<int32_t>{0, 0, 0, 0}));

  consolestate.lookchan = {2, 0};
  consolestate.refreshleds();
  EXPECT_EQ(upos(), (std::vector<int32_t>{0, 0, 1, 0}));
}

TEST_F(LEDS, UpoShowsTheMemoryBitAndGroupMembership) {
  put("MIX/CHAN/MEMSTATE", 0, 0x4);
  put("MIX/CHAN/MEMSTATE", 1, 0x2);
  consolestate.membit = 2;
  consolestate.refreshleds();
  EXPECT_EQ(upos(), (std::vector<int32_t>{1, 0, 0, 0}));

  // Latched group key: the member of the group mode's role in the current group.
  consolestate.membit = -1;
  object("MIX/CHAN/LEVEL", 1)->group = 7;
  object("MIX/CHAN/LEVEL", 3)->group = 9;
  consolestate.latched = object("MONLOWER/GROUP/ON");
  consolestate.groupcur = 7;
  consolestate.refreshleds();
  EXPECT_EQ(upos(), (std::vector<int32_t>{0, 1, 0, 0}));
  consolestate.groupcur = -1;  // any group
  consolestate.refreshleds();
  EXPECT_EQ(upos(), (std::vector<int32_t>{0, 1, 0, 1}));
  object("MIX/CHAN/LEVEL", 1)->group = -1;
  object("MIX/CHAN/LEVEL", 3)->group = -1;
}

TEST_F(LEDS, ChosenMemoryKeyFlashesUntilTheSelectionEnds) {
  consolestate.memflags[0][0] = 1;
  consolestate.memflags[0][1] = 1;
  consolestate.memflags[0][3] = 1;
  consolestate.latchkey = object("XPORT/KEYPAD/KEY", 2);  // a selecting key at index 2
  consolestate.latchtarget = object("MONLOWER/MEMORY/KEY", 1);
  consolestate.refreshmemleds(-1);
  std::vector<int32_t> leds;
  for (int k = 0; k < 4; k++) leds.push_back(value("MONLOWER/MEMORY/LED", k));
  EXPECT_EQ(leds, (std::vector<int32_t>{1, 129, 0, 1}));

  consolestate.latchkey = nullptr;  // the selection ended
  consolestate.refreshmemleds(1);
  EXPECT_EQ(value("MONLOWER/MEMORY/LED", 1), 1);

  consolestate.fmode = 4;  // the second memory bank holds nothing
  consolestate.refreshmemleds(-1);
  for (int k = 0; k < 4; k++) EXPECT_EQ(value("MONLOWER/MEMORY/LED", k), 0);
}

TEST_F(LEDS, RecorderModeLedsByConsoleModel) {
  // LEDs 6..9 for recorder modes 0..3: two LEDs of two states each, or one LED per mode.
  const int32_t plain[4][4] = {{129, 0, 0, 0}, {1, 0, 0, 0}, {0, 129, 0, 0}, {0, 1, 0, 0}};
  const int32_t model[4][4] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}};
  for (int zembo = 0; zembo < 2; zembo++) {
    workingconfig.zembo = static_cast<uint8_t>(zembo);
    for (int mode = 0; mode < 4; mode++) {
      consolestate.orvmode = mode;
      for (int n = 6; n < 10; n++) {
        consolestate.refreshorvled(n);
        EXPECT_EQ(value("MONLOWER/ORV/LED", n), (zembo ? model : plain)[mode][n - 6])
            << "model " << zembo << " mode " << mode << " led " << n;
      }
    }
  }
  // Keys 0..4 show their key, flashing while chosen in the two-step selection.
  put("MONLOWER/ORV/KEY", 3, 1);
  consolestate.refreshorvled(3);
  EXPECT_EQ(value("MONLOWER/ORV/LED", 3), 1);
  consolestate.latchkey = object("XPORT/KEYPAD/KEY", 2);
  consolestate.latchtarget = object("MONLOWER/ORV/KEY", 3);
  consolestate.refreshorvled(3);
  consolestate.refreshmodifled(3);
  EXPECT_EQ(value("MONLOWER/ORV/LED", 3), 129);
  EXPECT_EQ(value("MONLOWER/MODIF/LED", 3), 0);  // not the chosen key: its own value
}

TEST_F(LEDS, GroupLedsShowTheChannelsAutomationState) {
  put("MIX/CHAN/INUSE", 0, 1);
  put("MIX/CHAN/INUSE", 1, 0);  // the start marked every channel in use
  put("MIX/CHAN/AUTOMATE", 0, 1);
  put("MIX/CHAN/INUSE", 2, 1);
  put("MIX/CHAN/AUTOMATE", 2, 3);
  object("ORV/CHAN/SUBATM", 0, 0, 7)->storevalue(55);  // only the first seven follow
  object("ORV/CHAN/GROUP", 0, 1)->storevalue(99);

  consolestate.refreshgroupleds(object("MIX/CHAN", 0));
  EXPECT_EQ(value("ORV/CHAN/GROUP", 0, 0), 2);
  for (int j = 0; j < 7; j++) EXPECT_EQ(value("ORV/CHAN/SUBATM", 0, 0, j), 1);
  EXPECT_EQ(value("ORV/CHAN/SUBATM", 0, 0, 7), 55);
  EXPECT_EQ(value("ORV/CHAN/GROUP", 0, 1), 99);  // another channel's strip is left alone

  consolestate.refreshgroupleds(nullptr);
  EXPECT_EQ(value("ORV/CHAN/GROUP", 0, 1), 0);  // not in use
  EXPECT_EQ(value("ORV/CHAN/SUBATM", 0, 1, 3), 8);
  EXPECT_EQ(value("ORV/CHAN/GROUP", 0, 2), 3);
  EXPECT_EQ(value("ORV/CHAN/SUBATM", 0, 2, 0), 3);
}

TEST_F(LEDS, ErgoLedsFollowTheMemoryRecordsShiftedWhileKorvoIsOn) {
  consolestate.chanrecs[ERGORECORD_STRIPS + 5].used = 1;
  consolestate.refreshergoleds();
  EXPECT_EQ(value("MONLOWER/ERGO/LED", 5), 1);
  EXPECT_EQ(value("MONLOWER/ERGO/LED", 1), 0);

  put("MONLOWER/KORVO", 0, 1);
  consolestate.refreshergoleds();
  EXPECT_EQ(value("MONLOWER/ERGO/LED", 1), 1);  // record 5 on LED 1
}

TEST_F(LEDS, LatchingAnotherKeyReleasesTheFirst) {
  AOBJECT* first = object("MONLOWER/STORE");
  AOBJECT* second = object("MONLOWER/RECALL/TRANS");
  first->storevalue(1);
  second->storevalue(1);
  consolestate.latchbutton(first, true);
  consolestate.latchbutton(first, true);  // latching it again keeps it on
  EXPECT_EQ(first->getvalue(), 1);
  consolestate.latchbutton(second, true);
  EXPECT_EQ(first->getvalue(), 0);
  EXPECT_EQ(consolestate.latched, second);

  consolestate.latchbutton(second, false);  // clears the latch only
  EXPECT_EQ(consolestate.latched, nullptr);
  EXPECT_EQ(second->getvalue(), 1);

  consolestate.latchbutton(second, true);
  consolestate.unlatchbutton();
  EXPECT_EQ(second->getvalue(), 0);
  EXPECT_EQ(consolestate.latched, nullptr);
}

TEST_F(LEDS, ReleasingTheSelectedPhaseKeyRefreshesTheLamps) {
  put("MONLOWER/RECALL/PERM", 0, 1);
  EXPECT_EQ(value("MONLOWER/RECALL/LED"), 0);
  object("SELECT/MIC/PHASE")->release(SRC_UI);
  EXPECT_EQ(value("MONLOWER/RECALL/LED"), 129);
}

TEST_F(LEDS, AutoTouchAndPageReset) {
  consolestate.setautotouch(true);
  EXPECT_EQ(consolestate.autotouch, 1);
  EXPECT_EQ(value("MONLOWER/ATOUCH/LED"), 1);
  consolestate.setautotouch(false);
  EXPECT_EQ(consolestate.autotouch, 0);
  EXPECT_EQ(value("MONLOWER/ATOUCH/LED"), 0);

  consolestate.page = consolestate.fmode = 9;
  consolestate.resetpage();
  EXPECT_EQ(consolestate.page, 0);
  EXPECT_EQ(consolestate.fmode, 0);
  workingconfig.startpage = 2;
  consolestate.resetpage();
  EXPECT_EQ(consolestate.page, 1);
  EXPECT_EQ(consolestate.fmode, 1);
}

}  // namespace

namespace {

using LEDS = LEDCONSOLE;

TEST_F(LEDS, PostLedsLightKeysWithABoundEngineControlInTheMode) {
  consolestate.refreshpostleds();  // no mode: every LED on
  EXPECT_EQ(value("POSTPANEL/GROUP3/LED", 0), 1);
  EXPECT_EQ(value("POSTPANEL/GROUP3/LED", 1), 1);

  // Mode 2: key element 2 of each group element decides.
  auto* bound = new SUBOBJECT_QUARN;
  bound->kind = SUBOBJ_QUARN;
  bound->boundindex = 4;
  object("POSTPANEL/GROUP3/KEY", 1, 2)->addsubobject(bound);
  auto* unbound = new SUBOBJECT_QUARN;
  unbound->kind = SUBOBJ_QUARN;
  object("POSTPANEL/GROUP3/KEY", 0, 2)->addsubobject(unbound);
  consolestate.postmode[1] = 1;
  consolestate.refreshpostleds();
  EXPECT_EQ(value("POSTPANEL/GROUP3/LED", 0), 0);
  EXPECT_EQ(value("POSTPANEL/GROUP3/LED", 1), 1);
}

// Work strip 0 shows channel 0, whose fader is in Write and whose mute is in Read.
TEST_F(LEDS, WorkStripEqLedFlashesForMixedAutomationInTheShownMode) {
  put("WORK/CHAN/SELTYPE", 0, 0);
  put("WORK/CHAN/SELNO", 0, 1);
  put("WORK/CHAN/EQON", 0, 1);
  put("WORK/CHAN/EQON", 1, 1);
  put("MIX/CHAN/EQEXIST", 0, 1);
  object("MIX/CHAN/LEVEL", 0)->automode = AUTOMODE_WRITE;
  object("MIX/CHAN/ON", 0)->automode = AUTOMODE_READ;
  object("MIX/CHAN/EQON", 0)->automode = AUTOMODE_WRITE;

  consolestate.automodesel = AUTOMODE_WRITE;
  consolestate.refreshworkleds();
  EXPECT_EQ(value("WORK/CHAN/EQONLED", 0), LED_FLASH);
  EXPECT_EQ(value("WORK/CHAN/EQONLED", 1), LED_OFF);  // no channel shown
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXONH", 0), LED_OFF);  // the channel has no aux sends

  consolestate.automodesel = AUTOMODE_READ;  // not the EQ's mode: the strip's own EQ key
  consolestate.refreshworkleds();
  EXPECT_EQ(value("WORK/CHAN/EQONLED", 0), 1);

  object("MIX/CHAN/ON", 0)->automode = AUTOMODE_WRITE;  // one mode only: not mixed
  consolestate.automodesel = AUTOMODE_WRITE;
  put("WORK/CHAN/EQON", 0, 0);
  consolestate.refreshworkleds();
  EXPECT_EQ(value("WORK/CHAN/EQONLED", 0), 0);
}

// Work strip 0 shows channel 0; work strip 1 none.
TEST_F(LEDS, WorkStripLedsShowTheStripsKeysOrNothingWithoutAChannel) {
  put("WORK/CHAN/SELTYPE", 0, 0);
  put("WORK/CHAN/SELNO", 0, 1);
  put("WORK/CHAN/EQON", 0, 1);
  put("WORK/CHAN/EQON", 1, 1);
  put("WORK/CHAN/AUX/AUXON", 0, 1);
  put("MIX/CHAN/EQEXIST", 0, 1);
  consolestate.automodesel = AUTOMODE_WRITE;
  consolestate.refreshworkleds();
  EXPECT_EQ(value("WORK/CHAN/EQONLED", 0), 1);
  EXPECT_EQ(value("WORK/CHAN/EQONLED", 1), LED_OFF);
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXONH", 0), LED_OFF);  // the channel has no aux sends
  put("MIX/CHAN/AUXEXIST", 0, 1);
  consolestate.refreshworkleds();
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXONH", 0), 1);
}

}  // namespace

namespace {

using LEDS = LEDCONSOLE;

// On the scene page a strip's UPO says whether its channel's recall switches match the
// ones chosen on SELECT; with none chosen, whether the channel has none on.
TEST_F(LEDS, UpoOnTheScenePageSummarisesTheRecallSwitches) {
  object("MIX/CHAN/SCENE/RECALL", 0, 0)->storevalue(1);  // channel 0: element 0
  object("MIX/CHAN/SCENE/RECALL", 1, 1)->storevalue(1);  // channel 1: element 1
  consolestate.page = 5;
  consolestate.refreshleds();
  EXPECT_EQ(upos(), (std::vector<int32_t>{0, 0, 1, 1}));  // nothing chosen: channels with none

  put("SELECT/SCENE/RECALL", 0, 1);
  consolestate.refreshleds();
  EXPECT_EQ(upos(), (std::vector<int32_t>{1, 0, 0, 0}));

  // Compared with the selected channel instead: the channels whose switches all agree.
  put("SCENEPAGE/ORVORCHAN", 1, 1);
  consolestate.selchan = {1, 0};
  consolestate.refreshleds();
  EXPECT_EQ(upos(), (std::vector<int32_t>{0, 1, 0, 0}));
}

// A latched post key with an engine post-key binding of kind 1 shows the tracks' mute
// states; without the binding the refresh stops and leaves every UPO as it was.
TEST_F(LEDS, UpoFollowsTheEditTracksOfTheEnginePostKey) {
  put("PMXEDITTRACKS/MUTE", 1, 1);
  put("PMXEDITTRACKS/MUTE", 3, 1);
  AOBJECT* key = object("HKILPANEL/CUSTOM/BUTTON");
  consolestate.enginepostkey = key;
  for (int i = 0; i < 4; i++) object("ORV/CHAN/UPO", 0, i)->storevalue(7);
  consolestate.refreshleds();
  EXPECT_EQ(upos(), (std::vector<int32_t>{7, 7, 7, 7}));

  auto* binding = new SUBOBJECT_ENGINE_POSTKEY;
  binding->kind = SUBOBJ_ENGINE_POSTKEY;
  binding->addr = 1;  // MUTE
  key->addsubobject(binding);
  consolestate.refreshleds();
  EXPECT_EQ(upos(), (std::vector<int32_t>{0, 1, 0, 1}));
  EXPECT_EQ(edittrackobject(1, 3), object("PMXEDITTRACKS/MUTE", 3));
  EXPECT_EQ(edittrackobject(7, 3), nullptr);
}

// An edit-track state the engine reports reaches the UPO of its track only while the
// latched button carries a post key whose kind names that state.
TEST_F(LEDS, EditTrackReportLightsItsUpoWhileTheLatchedKeyShowsIt) {
  struct CASE {
    const char* name;
    int kind;  // the latched key's post-key kind, 0 no binding, -1 nothing latched
    int32_t value;
    std::vector<int32_t> upos;
  };
  const CASE cases[] = {
      {"nothing latched", -1, 1, {7, 7, 7, 7}},
      {"latched key without a post key", 0, 1, {7, 7, 7, 7}},
      {"post key of the select kind", 4, 1, {7, 7, 7, 7}},
      {"mute key, track on", 1, 5, {7, 7, 1, 7}},
      {"mute key, track off", 1, 0, {7, 7, 0, 7}},
  };
  int button = 0;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    AOBJECT* key = object("HKILPANEL/EXTEND/BUTTON", button++);
    if (c.kind > 0) {
      auto* binding = new SUBOBJECT_ENGINE_POSTKEY;
      binding->kind = SUBOBJ_ENGINE_POSTKEY;
      binding->addr = c.kind;
      key->addsubobject(binding);
    }
    consolestate.latched = c.kind >= 0 ? key : nullptr;
    for (int i = 0; i < 4; i++) object("ORV/CHAN/UPO", 0, i)->storevalue(7);
    object("PMXEDITTRACKS/MUTE", 2)->setvalue(c.value, CHANGE_ORIGIN(2), SRC_EXTERN);
    EXPECT_EQ(value("PMXEDITTRACKS/MUTE", 2), c.value);
    EXPECT_EQ(upos(), c.upos);
  }
  consolestate.latched = nullptr;
}

}  // namespace
