// The transport keypad's own behaviour: the time-code memories armed by S and R, the clear
// key's two steps, the "00" key while a memory is armed, and a scene recall that finds no
// cue; the scene page's external switch.
#include "objects/keypadjobs.h"
#include "objects/scenefiles.h"
#include "objects/transport.h"
#include "tests/scenekeys/scenekeysfixture.h"
#include "tests/scenes/scenefixture.h"

namespace {

// Keypad elements.
constexpr int KEY_UP = 3;
constexpr int KEY_DOWN = 7;
constexpr int KEY_3 = 10;
constexpr int KEY_S = 11;
constexpr int KEY_R = 12;
constexpr int KEY_K = 13;
constexpr int KEY_00 = 15;

class Keypad : public SCENEKEYSTREE {
 protected:
  void key(int element) { object("XPORT/KEYPAD/KEY", element)->change(1, SRC_UI); }
  // The machine's running time code as the engine reports it, digit pair by digit pair.
  void running(uint32_t code) {
    for (int k = 0; k < 4; k++) {
      object("XPORT/TIMECODE/LED", k)->change(static_cast<int32_t>(code >> (8 * k) & 0xFF), SRC_EXTERN);
    }
  }
};

TEST_F(Keypad, StoreAndRecallATimeCodeMemory) {
  setenteredtimecode(0x01010101);  // an old entry
  running(0x0A141E05);
  key(KEY_S);
  EXPECT_EQ(consolestate.storerecall, 1);
  key(KEY_3);
  EXPECT_EQ(consolestate.tcmemories[3], 0x0A141E05);
  EXPECT_EQ(consolestate.storerecall, 0);
  setenteredtimecode(0);
  key(KEY_R);
  EXPECT_EQ(consolestate.storerecall, 2);
  key(KEY_3);
  EXPECT_EQ(enteredtimecode(), 0x0A141E05);
  EXPECT_EQ(consolestate.storerecall, 0);
  // An empty memory leaves the recall armed.
  key(KEY_R);
  object("XPORT/KEYPAD/KEY", 8)->change(1, SRC_UI);  // '1'
  EXPECT_EQ(consolestate.storerecall, 2);
  // "00" addresses no memory: nothing while armed.
  key(KEY_00);
  EXPECT_EQ(consolestate.storerecall, 2);
  key(KEY_R);
  EXPECT_EQ(consolestate.storerecall, 0) << "R again disarms";
  key(KEY_S);
  key(KEY_00);
  EXPECT_EQ(consolestate.storerecall, 1);
  for (int i = 0; i < 10; i++) EXPECT_EQ(consolestate.tcmemories[i], i == 3 ? 0x0A141E05 : -1) << i;
  for (int32_t m : consolestate.locatememories) EXPECT_EQ(m, -1);
}

// The down key takes the running time code into the entry, for a locate or a store.
TEST_F(Keypad, DownTakesTheRunningTimeCode) {
  running(0x04030201);
  key(KEY_DOWN);
  EXPECT_EQ(enteredtimecode(), 0x04030201);
  EXPECT_EQ(consolestate.tcentry, 2);
  key(KEY_S);
  key(KEY_3);
  EXPECT_EQ(consolestate.tcmemories[3], 0x04030201);
}

TEST_F(Keypad, ClearTwiceEndsTheEntry) {
  key(KEY_3);
  EXPECT_EQ(consolestate.tcentry, 2) << "the first digit starts an entry";
  key(KEY_K);
  EXPECT_EQ(consolestate.tcentry, 1);
  key(KEY_K);
  EXPECT_EQ(consolestate.tcentry, 0);
  // A release does nothing.
  object("XPORT/KEYPAD/KEY", KEY_S)->change(0, SRC_UI);
  EXPECT_EQ(consolestate.storerecall, 0);
}

// Typing after a clear starts the two clear steps again: K clears the new digits first and
// only a second K leaves the entry.
TEST_F(Keypad, TypingAfterAClearRenewsTheEntry) {
  key(KEY_3);
  key(KEY_K);
  EXPECT_EQ(consolestate.tcentry, 1);
  object("XPORT/KEYPAD/KEY", 8)->change(1, SRC_UI);  // '1'
  object("XPORT/KEYPAD/KEY", 9)->change(1, SRC_UI);  // '2'
  EXPECT_EQ(consolestate.tcentry, 2);
  EXPECT_EQ(enteredtimecode(), 12 << 24);
  key(KEY_K);
  EXPECT_EQ(consolestate.tcentry, 1) << "the first clear keeps the entry";
  EXPECT_EQ(enteredtimecode(), 0);
  key(KEY_K);
  EXPECT_EQ(consolestate.tcentry, 0);
}

class KeypadScenes : public SCENEKEYSTREE {
 protected:
  void SetUp() override {
    SCENEKEYSTREE::SetUp();
    folders = std::make_unique<SCENEFOLDERS>();  // after the state reset
  }
  std::unique_ptr<SCENEFOLDERS> folders;
};

TEST_F(KeypadScenes, RecallOfAMissingCueStaysArmedWithTheFailedByte) {
  consolestate.scenemode = 1;
  consolestate.currentset = 0;
  consolestate.currentkey = scenekey(1, 1, 1);
  consolestate.storemode = 2;
  object("XPORT/KEYPAD/KEY", KEY_R)->change(1, SRC_UI);
  EXPECT_EQ(consolestate.cueloadfailed, 1);
  EXPECT_EQ(consolestate.loadedkey, scenekey(1, 1, 1));
  EXPECT_EQ(consolestate.storemode, 2);
}

// A keypad store writes the cue with the recall values as they stand: the scene page's Store
// key stops showing them as changed, as after a recall.
TEST_F(KeypadScenes, AStoredCueClearsTheChangedMark) {
  consolestate.scenemode = 1;
  consolestate.currentset = 0;
  consolestate.currentkey = scenekey(1, 2, 3);
  consolestate.modified = 1;
  object("XPORT/KEYPAD/KEY", KEY_S)->change(1, SRC_UI);
  EXPECT_EQ(consolestate.storemode, 1) << "the first S arms the store";
  EXPECT_EQ(consolestate.modified, 1);
  object("XPORT/KEYPAD/KEY", KEY_S)->change(1, SRC_UI);
  EXPECT_EQ(consolestate.storemode, 0);
  EXPECT_TRUE(std::filesystem::exists(folders->setscenes(1) / "act01" / "scene02" / "cue03.ccf"));
  EXPECT_EQ(consolestate.loadedkey, scenekey(1, 2, 3));
  EXPECT_EQ(consolestate.modified, 0);
}

// From an idle keypad the first digit arms the recall; R then recalls the cue typed.
TEST_F(KeypadScenes, DigitsArmTheRecallAndRecallLoadsTheTypedCue) {
  writetext(folders->setscenes(1) / "act01" / "scene02" / "cue03 Verse.ccf", "[RECALL]\n");
  consolestate.scenemode = 1;
  consolestate.currentset = 0;
  consolestate.keypadmode = 3;
  ASSERT_EQ(consolestate.storemode, 0);
  const int digits[] = {14, 8, 14, 9, 14, 10};  // 0 1 0 2 0 3
  for (int e : digits) object("XPORT/KEYPAD/KEY", e)->change(1, SRC_UI);
  EXPECT_EQ(consolestate.storemode, 2);
  EXPECT_EQ(consolestate.currentkey, scenekey(1, 2, 3));
  object("XPORT/KEYPAD/KEY", KEY_R)->change(1, SRC_UI);
  EXPECT_EQ(consolestate.storemode, 0);
  EXPECT_EQ(consolestate.cueloadfailed, 0);
  EXPECT_EQ(consolestate.loadedkey, scenekey(1, 2, 3));
}

// Up on the destination pages (7, 8, 9, 12, 14) steps the destination at the keypad mode's
// position (the cue); on the pages between them (10 and 11 while scene files are copied, 13
// the name page) it steps the scene code and leaves the destination as it was.
TEST_F(KeypadScenes, UpStepsTheDestinationOnlyOnTheDestinationPages) {
  consolestate.scenemode = 1;
  consolestate.currentset = 0;
  consolestate.keypadmode = 3;
  consolestate.scenelevel = 2;
  for (int page = 7; page <= 14; page++) {
    SCOPED_TRACE(page);
    setpage(page, page);
    consolestate.scenedestkey[0] = 1;
    consolestate.scenedestkey[1] = 2;
    consolestate.scenedestkey[2] = 3;
    object("XPORT/KEYPAD/KEY", KEY_UP)->change(1, SRC_UI);
    const bool destination = page == 7 || page == 8 || page == 9 || page == 12 || page == 14;
    EXPECT_EQ(consolestate.scenedestkey[0], 1);
    EXPECT_EQ(consolestate.scenedestkey[1], 2);
    EXPECT_EQ(consolestate.scenedestkey[2], destination ? 4 : 3);
  }
}

TEST_F(Keypad, ExternalSwitchNeedsTheDeveloperTest) {
  setpage(PAGE_SCENEMAIN, PAGE_SCENEMAIN);
  object("SCENEPAGE/LABEL")->change(1, SRC_UI);
  EXPECT_EQ(value("SCENEPAGE/EXTERNAL"), 0);
  actionsettings.developertest = DEVTEST_SCENEEXTERNAL;
  object("SCENEPAGE/LABEL")->change(1, SRC_UI);
  EXPECT_EQ(value("SCENEPAGE/EXTERNAL"), 1);
  object("SCENEPAGE/EXTERNAL")->change(1, SRC_UI);
  EXPECT_EQ(value("SCENEPAGE/EXTERNAL"), 0);
}

}  // namespace
