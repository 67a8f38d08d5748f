// The spread keys (store and recall of the channels on the work strips, KORVO four on, the
// refused recall, a spread through the set's ERGO file), the automation-mode keys and the
// inject keys.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "foundation/trace.h"
#include "objects/ergo.h"
#include "tests/support/statereset.h"
#include "holdsfixture.h"

namespace {

// Fixture of the spread and automation-key tests. A spread test latches STORE or RECALL, works an
// ERGO key with ergo, then looks at the record behind that key or at the strips.
class SpreadKeys : public HOLDSTREE {
 protected:
  void SetUp() override {
    HOLDSTREE::SetUp();
      // Without this bit the refused-recall test would find no error text in the trace, and the
      // check that a good recall reports no error would prove nothing.
      tracemask |= 1u;  // the network channel: the error list's lines
  }
  // Presses and lets go ERGO/SEL i as a panel does.
  void ergo(int i) {
    // Goes through input, with the press and the release both sent, instead of calling press on
    // the key as the fixture's helper does.
    AOBJECT* sel = object("MONLOWER/ERGO/SEL", i);
    sel->input(1, 1.0, 0.0);
    sel->input(0, 1.0, 0.0);
  }
  // The strip records start at ERGORECORD_STRIPS within chanrecs, one for each key number; i
  // counts from 0 like the ERGO instance.
  const ERGORECORD& record(int i) { return consolestate.chanrecs[ERGORECORD_STRIPS + i]; }
  void latchstore() { press("MONLOWER/STORE"); }
};

TEST_F(SpreadKeys, AStoredSpreadIsRecalledOntoTheStrips) {
  object("MONORV/SCROLL", 1)->storevalue(42);
  latchstore();
  ASSERT_EQ(consolestate.latchedtype(), findtypepath("MONLOWER/STORE"));
  ergo(1);
  EXPECT_TRUE(record(1).used);
  // The record keeps SELTYPE and SELNO as they stand, so numbers are one above the channel. Entry
  // 8 is the first past the eight work strips and must be empty.
  EXPECT_EQ(record(1).strips[3].type, CHANTYPE_CHANNEL);
  EXPECT_EQ(record(1).strips[3].number, 4);  // SELNO: channel 3 + 1
  EXPECT_EQ(record(1).strips[8].type, CHANTYPE_NONE);
  EXPECT_EQ(record(1).pairs[1][0], 16);  // a1: the widths, window 0 first
  EXPECT_EQ(record(1).scroll[1], 42);
  EXPECT_EQ(consolestate.latched, nullptr);
  EXPECT_EQ(value("MONLOWER/STORE"), 0);
  EXPECT_EQ(value("MONLOWER/ERGO/LED", 1), 1);

  // Other channels on the strips, one strip injecting, another window and scroll.
  for (int s = 0; s < 8; s++) show(s, 8 + s);
  // The injecting strip is left out of the recall: strip 5 was just given channel 8 + 5 = 13 and
  // still shows it afterwards, while the other strips return to their stored channels.
  object("WORK/CHAN/INJECT", 5)->storevalue(1);
  object("MIX/WINDOW/WIDTH", 0)->storevalue(12);
  object("MONORV/SCROLL", 1)->storevalue(7);
  ergo(1);
  EXPECT_EQ(shownall(), (std::vector<int>{0, 1, 2, 3, 4, 13, 6, 7}));
  EXPECT_EQ(value("MIX/WINDOW/WIDTH", 0), 16);
  EXPECT_EQ(value("MONORV/SCROLL", 1), 42);  // the MonOrv option is on by default
  EXPECT_FALSE(traceshows("Console error"));
}

// The tree has ERGO instances 0 to 4. Key 0 reaches 0 + 4 = 4, which exists; key 2 would reach 6,
// which does not, so nothing is stored and STORE stays latched for another try.
TEST_F(SpreadKeys, WithKorvoAKeyActsForTheKeyFourOnWhenThereIsOne) {
  object("MONLOWER/KORVO")->storevalue(1);
  latchstore();
  ergo(0);  // acts for instance 4
  EXPECT_TRUE(record(4).used);
  EXPECT_FALSE(record(0).used);
  // The store into record 4 let the latch go, so STORE has to be latched again.
  latchstore();
  ergo(2);  // instance 6 does not exist: nothing is pressed
  for (int i = 0; i < 10; i++) EXPECT_EQ(record(i).used, i == 4) << i;
  EXPECT_EQ(value("MONLOWER/ERGO/SEL", 2), 0);
  EXPECT_EQ(consolestate.latchedtype(), findtypepath("MONLOWER/STORE"));
}

TEST_F(SpreadKeys, ARecallThatDoesNotFitIsRefusedAndStillUnlatches) {
  struct CASE {
    const char* name;
    int width0;     // recorded width of window 0
    int origin0;    // recorded origin of window 0
    int heldstrip;  // strip held while recalling, -1 none
  };
  // The second case records a window 0 that starts at 8 and is 4 wide, while held strip 2 shows
  // channel 2, below it. HOLD is not cleared between cases, so a case with a held strip has to
  // come last.
  const CASE cases[] = {
      {"first window width 0", 0, 0, -1},
      {"a held strip outside both windows", 4, 8, 2},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    capture->clear();
    // The error list traces a report only when it adds an entry.
    thecore->errorlist.clearall();
    // The record is filled by hand, since a normal store would take the valid windows of the
    // fixture. Entry k names channel k + 8, so a recall that went through would show 8 on strip 0
    // and be noticed below.
    ERGORECORD& r = consolestate.chanrecs[ERGORECORD_STRIPS + 3];
    r.used = 1;
    for (int k = 0; k < 32; k++) r.strips[k] = {CHANTYPE_CHANNEL, int16_t(k + 9)};
    r.pairs[0][0] = c.origin0;
    r.pairs[1][0] = c.width0;
    if (c.heldstrip >= 0) object("WORK/CHAN/HOLD", c.heldstrip)->storevalue(1);
    // A refused recall unlatches too, so each case latches RECALL anew.
    press("MONLOWER/RECALL/TRANS");
    ergo(3);
    EXPECT_TRUE(traceshows("Console error 11: Non-HUI spread"));
    EXPECT_EQ(shownall(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(value("MIX/WINDOW/WIDTH", 0), 16);
    EXPECT_EQ(value("MONLOWER/ERGO/LED", 3), 1);
    EXPECT_EQ(consolestate.latched, nullptr);
    if (c.heldstrip >= 0) {
      AOBJECT* hold = object("WORK/CHAN/HOLD", c.heldstrip);
      // HOLD is described with range 2 but stores values up to 255, which leaves room for 129. A
      // timed change is pending on the object, due in five seconds.
      EXPECT_EQ(hold->getvalue(), 129);  // flashing
      EXPECT_NEAR(dueseconds(hold), 5.0, 1e-6);
    }
  }
}

class SpreadKeysTwelve : public HOLDSTREE {
 protected:
  void SetUp() override {
    // Skips HOLDSTREE::SetUp, which would first build the console with five ERGO keys.
    FRESHSTATE::SetUp();
    build(holdstree(12));
  }
};

TEST_F(SpreadKeysTwelve, InstancesFromTenOnNeitherStoreNorRecall) {
  press("MONLOWER/STORE");
  AOBJECT* sel = object("MONLOWER/ERGO/SEL", 11);
  sel->input(1, 1.0, 0.0);
  sel->input(0, 1.0, 0.0);
  // Looks through all of chanrecs, not just the strip records, so a store that landed at a wrong
  // index would show up as well.
  for (const ERGORECORD& r : consolestate.chanrecs) EXPECT_FALSE(r.used);
  EXPECT_EQ(consolestate.latchedtype(), findtypepath("MONLOWER/STORE"));
}

TEST_F(SpreadKeys, ASpreadSavedWithTheSetRecallsInAFreshConsole) {
  for (int s = 0; s < 8; s++) show(s, 15 - s);
  latchstore();
  ergo(2);
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char folder[] = "/tmp/kvx-holds-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/set01.ecf";
  ASSERT_TRUE(saveergofile(*cur, path.c_str()));

  resetglobalstate();
  // cur has to move before build, because build and the object lookups work on the console it
  // points to.
  cur = &second;
  build(holdstree());
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  cur->readergofile(file);
  std::fclose(file);
  std::filesystem::remove_all(folder);
  // Starts from channels 0 to 7, so the reversed order 15 to 8 can only come from the record read
  // from the file.
  for (int s = 0; s < 8; s++) show(s, s);
  ergo(2);
  EXPECT_EQ(shownall(), (std::vector<int>{15, 14, 13, 12, 11, 10, 9, 8}));
}

// ---- Automation-mode keys ----

TEST_F(SpreadKeys, AnAutomationKeyChoosesTheModeWhileHeld) {
  press("MONLOWER/ORV/KEY", 2);
  EXPECT_EQ(consolestate.automodesel, 2);
  EXPECT_EQ(consolestate.autoparm, 95);
  EXPECT_EQ(value("MONLOWER/ORV/KEY", 2), 1);
  release("MONLOWER/ORV/KEY", 2);
  // Letting go does not restore an earlier mode but sets 6, the value the inject test below takes
  // as Off.
  EXPECT_EQ(consolestate.automodesel, 6);
  EXPECT_EQ(value("MONLOWER/ORV/KEY", 2), 0);

  // With KORVO held the press goes to KORVOKEY and the mode stays.
  object("ANCIL/LOWER/KORVO")->storevalue(1);
  press("MONLOWER/ORV/KEY", 3);
  EXPECT_EQ(value("MONLOWER/ORV/KORVOKEY", 3), 1);
  EXPECT_EQ(value("MONLOWER/ORV/KEY", 3), 0);
  EXPECT_EQ(consolestate.automodesel, 6);
}

// ---- Inject ----

class InjectKeys : public HOLDSTREE {};

// Range cases count from the first strip's channel towards the second strip. Strip 7 on 10 gives
// 9, 8, 7, 6 to strips 6, 5, 4, 3. A held strip uses up no channel: with strip 5 held, strip 4
// gets 8. Counting up from 14, strip 1 gets 15 and strips 2 to 4 keep theirs, as channel 16 does
// not exist.
TEST_F(InjectKeys, ASecondInjectKeySwapsOrFillsARange) {
  struct CASE {
    const char* name;
    uint8_t range;
    int first;   // strip whose INJECT is held first
    int second;  // strip whose INJECT is pressed
    int held;    // strip with HOLD on, -1 none
    std::vector<int> expected;
  };
  const CASE cases[] = {
      {"swap", 0, 7, 3, -1, {0, 1, 2, 10, 4, 5, 6, 3}},
      {"swap with a held strip", 0, 7, 3, 3, {0, 1, 2, 3, 4, 5, 6, 10}},
      {"range down", 1, 7, 3, -1, {0, 1, 2, 6, 7, 8, 9, 10}},
      {"range skips a held strip", 1, 7, 3, 5, {0, 1, 2, 7, 8, 5, 9, 10}},
      {"range up stops at the last channel", 1, 0, 4, -1, {14, 15, 2, 3, 4, 5, 6, 7}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    for (int s = 0; s < 8; s++) {
      show(s, s);
      object("WORK/CHAN/HOLD", s)->storevalue(0);
      object("WORK/CHAN/INJECT", s)->storevalue(0);
    }
    show(c.first, c.first == 0 ? 14 : 10);
    if (c.held >= 0) object("WORK/CHAN/HOLD", c.held)->storevalue(1);
    consoleoptions.injectrange = c.range;
    // Stored, not pressed, so that only the second key's press acts on the strips.
    object("WORK/CHAN/INJECT", c.first)->storevalue(1);
    press("WORK/CHAN/INJECT", c.second);
    EXPECT_EQ(shownall(), c.expected);
    EXPECT_EQ(value("WORK/CHAN/INJECT", c.second), 0);
  }
}

TEST_F(InjectKeys, UnderAnAutomationModeTheChannelTakesItAndTheKeyStaysDark) {
  consolestate.automodesel = 2;
  press("WORK/CHAN/INJECT", 3);
  EXPECT_EQ(value("WORK/CHAN/INJECT", 3), 0);
  EXPECT_EQ(consolestate.autoparm, 13);
  EXPECT_EQ(object("MIX/CHAN/LEVEL", 3)->automode, 2);
  EXPECT_EQ(object("MIX/CHAN/ON", 3)->automode, 2);
  // Isolate is taken as Off.
  consolestate.automodesel = 4;
  press("WORK/CHAN/INJECT", 3);
  EXPECT_EQ(object("MIX/CHAN/LEVEL", 3)->automode, 6);
}

TEST_F(InjectKeys, ModifierMemoryAndSoloSafePagePressesActOnTheChannel) {
  consolestate.modifierkey = object("MONLOWER/MODIF/KEY", 2);
  object("MIX/CHAN/LEVEL", 4)->storevalue(100);
  press("WORK/CHAN/INJECT", 4);
  // 766 is the level at which the touch arrows both stay dark. The press also leaves the fader
  // touched.
  EXPECT_EQ(value("MIX/CHAN/LEVEL", 4), 766);
  EXPECT_EQ(object("MIX/CHAN/LEVEL", 4)->gettouched(), 1);
  consolestate.modifierkey = object("MONLOWER/MODIF/KEY", 0);
  press("WORK/CHAN/INJECT", 4);
  EXPECT_EQ(value("MIX/CHAN/ON", 4), 1);
  // Each special state is cleared before the next is set, so that every press meets just one of
  // them.
  consolestate.modifierkey = nullptr;

  consolestate.membit = 1;
  press("WORK/CHAN/INJECT", 4);
  // Bit 1 has the value 2; membit -1 stands for no memory key.
  EXPECT_EQ(value("MIX/CHAN/MEMSTATE", 4), 2);
  consolestate.membit = -1;

  consolestate.page = 54;
  press("WORK/CHAN/INJECT", 4);
  EXPECT_EQ(value("MIX/CHAN/SOLOSAFE", 4), 1);
  EXPECT_EQ(value("WORK/CHAN/INJECT", 4), 0);
}

TEST_F(InjectKeys, ALonePressSelectsAndTheReleaseRestoresTheStrip) {
  object("ORV/SELTYPE")->storevalue(2);
  press("WORK/CHAN/INJECT", 6);
  EXPECT_EQ(value("WORK/CHAN/INJECT", 6), 1);
  EXPECT_EQ(consolestate.selchan.number, 6);
  EXPECT_EQ(consolestate.injectseltype.load(), 2);
  auto* solo = dynamic_cast<AOBJECT_CHNSOLOBTN*>(object("MIX/CHAN/SOLO", 6));
  ASSERT_NE(solo, nullptr);
  object("MIX/CHAN/SOLO", 6)->storevalue(1);
  // injectsolo holds the SOLO value to put back on release, -1 for none. Here SOLO is 1 and the
  // kept value 0, so the release turns it off and empties injectsolo.
  solo->injectsolo = 0;
  release("WORK/CHAN/INJECT", 6);
  EXPECT_EQ(value("WORK/CHAN/INJECT", 6), 0);
  EXPECT_EQ(value("MIX/CHAN/SOLO", 6), 0);
  EXPECT_EQ(solo->injectsolo, -1);
  EXPECT_EQ(value("MONLOWER/BAME", 1), 1);
  EXPECT_EQ(value("MONLOWER/BAME", 2), 0);

  // A selected-channel lock keeps the selection.
  consolestate.chanlock = 1;
  press("WORK/CHAN/INJECT", 2);
  EXPECT_EQ(consolestate.selchan.number, 6);
}

// HOLD pressed during an inject only arms the key and leaves the strip's own HOLD at 0. The
// release of INJECT turns armed into latched and the key stays lit; the next inject key ends the
// latch.
TEST_F(InjectKeys, HoldDuringTheInjectLatchesItUntilTheNextInjectKey) {
  press("WORK/CHAN/INJECT", 2);
  press("WORK/CHAN/HOLD", 2);
  release("WORK/CHAN/HOLD", 2);
  EXPECT_EQ(value("WORK/CHAN/HOLD", 2), 0);
  EXPECT_EQ(consolestate.injectarmed.load(), object("WORK/CHAN/INJECT", 2));
  release("WORK/CHAN/INJECT", 2);
  EXPECT_EQ(value("WORK/CHAN/INJECT", 2), 1);
  EXPECT_EQ(consolestate.injectlatched.load(), object("WORK/CHAN/INJECT", 2));
  EXPECT_EQ(consolestate.injectarmed.load(), nullptr);
  press("WORK/CHAN/INJECT", 5);
  EXPECT_EQ(value("WORK/CHAN/INJECT", 2), 0);
  EXPECT_EQ(consolestate.injectlatched.load(), nullptr);
}

TEST_F(InjectKeys, OnTheLookStripWithLookOnHoldNeitherArmsNorToggles) {
  workassignhooks.injectstrip = 3;
  object("ANCIL/LOWER/LOOK")->storevalue(1);
  // With INJECT on, HOLD would otherwise arm the latch, as in the test above; LOOK on this strip
  // prevents that.
  object("WORK/CHAN/INJECT", 3)->storevalue(1);
  press("WORK/CHAN/HOLD", 3);
  EXPECT_EQ(consolestate.injectarmed.load(), nullptr);
  EXPECT_EQ(value("WORK/CHAN/HOLD", 3), 0);
}

TEST_F(InjectKeys, WithLookOnAnInjectKeyMovesTheLookStrip) {
  workassignhooks.injectstrip = 3;
  object("ANCIL/LOWER/LOOK")->storevalue(1);
  press("WORK/CHAN/INJECT", 5);
  EXPECT_EQ(workassignhooks.injectstrip, 5);
  EXPECT_EQ(value("WORK/CHAN/INJECT", 5), 1);  // the look function is on on strip 5
  EXPECT_EQ(value("WORK/CHAN/INJECT", 3), 0);
}

}  // namespace
