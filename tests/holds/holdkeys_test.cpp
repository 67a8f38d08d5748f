// The HOLD keys with their KORVO ranges, the latching store and recall keys, the group key,
// the bank keys, the stem names and the transport lamps.
#include "holdsfixture.h"

namespace {

class HoldKeys : public HOLDSTREE {
 protected:
  std::vector<int> holds() {
    std::vector<int> v;
    for (int s = 0; s < 8; s++) v.push_back(value("WORK/CHAN/HOLD", s));
    return v;
  }
  void hold(int s) {
    press("WORK/CHAN/HOLD", s);
    release("WORK/CHAN/HOLD", s);
  }
};

TEST_F(HoldKeys, KorvoMarksARangeOfStripsToKeep) {
  struct CASE {
    const char* name;
    std::vector<int> before;  // HOLD values before
    int first;
    int second;
    std::vector<int> after;   // after the two presses with KORVO held
    bool closed;              // the range was closed by the second press
  };
  const CASE cases[] = {
      {"2 then 5", {0, 0, 0, 0, 0, 0, 0, 0}, 2, 5, {2, 2, 0, 0, 0, 0, 2, 2}, true},
      {"held strips keep their hold", {1, 0, 0, 1, 0, 0, 0, 1}, 2, 5, {1, 2, 0, 1, 0, 0, 2, 1}, true},
      {"5 then 2 does nothing", {0, 0, 0, 0, 0, 0, 0, 0}, 5, 2, {0, 0, 0, 0, 0, 2, 0, 0}, false},
      {"one strip", {0, 0, 0, 0, 0, 0, 0, 0}, 4, 4, {2, 2, 2, 2, 0, 2, 2, 2}, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    consolestate.korvohold = -1;
    for (int s = 0; s < 8; s++) object("WORK/CHAN/HOLD", s)->storevalue(c.before[s]);
    object("MONLOWER/KORVO")->storevalue(1);
    hold(c.first);
    hold(c.second);
    EXPECT_EQ(holds(), c.after);
    EXPECT_EQ(consolestate.korvohold.load(), c.closed ? -1 : c.first);
    // The KORVO release ends a range still open: the first strip keeps only its own hold.
    key("MONLOWER/KORVO")->press(SRC_UI);
    key("MONLOWER/KORVO")->release(SRC_UI);
    EXPECT_EQ(consolestate.korvohold.load(), -1);
    if (!c.closed) {
      EXPECT_EQ(value("WORK/CHAN/HOLD", c.first), c.before[c.first]);
    }
  }
}

TEST_F(HoldKeys, APlainPressFirstClearsTheTemporaryHoldsOnly) {
  for (int s = 0; s < 8; s++) object("WORK/CHAN/HOLD", s)->storevalue(s % 2 == 0 ? 2 : s == 3);
  hold(5);
  EXPECT_EQ(holds(), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0}));
  hold(5);
  EXPECT_EQ(value("WORK/CHAN/HOLD", 5), 1);
  EXPECT_EQ(consolestate.selchan.number, 5);
  // Under the channel lock the toggle leaves the selection.
  consolestate.chanlock = 1;
  hold(6);
  EXPECT_EQ(value("WORK/CHAN/HOLD", 6), 1);
  EXPECT_EQ(consolestate.selchan.number, 5);
}

TEST_F(HoldKeys, HoldValuesAreStoredAsTheyAreUpTo255) {
  AOBJECT* h = object("WORK/CHAN/HOLD", 0);  // described with range 2
  for (auto [in, out] : {std::pair{1, 1}, {2, 2}, {3, 3}, {129, 129}, {300, 255}, {-4, 0}}) {
    h->change(in, SRC_UI);
    EXPECT_EQ(h->getvalue(), out) << in;
  }
  EXPECT_EQ(h->range, 2);
}

// ---- Store, recall and group keys ----

TEST_F(HoldKeys, StoreLatchesAndUnlatchesAndTakesGroupWorkDown) {
  object("MONLOWER/GROUP/ON")->storevalue(1);
  press("MONLOWER/STORE");
  release("MONLOWER/STORE");
  EXPECT_EQ(consolestate.latched, object("MONLOWER/STORE"));
  EXPECT_EQ(value("MONLOWER/STORE"), 1);
  EXPECT_EQ(value("MONLOWER/GROUP/ON"), 1);
  press("MONLOWER/STORE");
  EXPECT_EQ(consolestate.latched, nullptr);
  EXPECT_EQ(value("MONLOWER/STORE"), 0);
  EXPECT_EQ(value("MONLOWER/GROUP/ON"), 0);

  // Latching another key lets the first go.
  press("MONLOWER/STORE");
  press("MONLOWER/RECALL/PERM");
  EXPECT_EQ(value("MONLOWER/STORE"), 0);
  EXPECT_EQ(consolestate.latched, object("MONLOWER/RECALL/PERM"));
}

TEST_F(HoldKeys, RecallTransWithKorvoLatchesRecallPerm) {
  object("ANCIL/LOWER/KORVO")->storevalue(1);
  press("MONLOWER/RECALL/TRANS");
  EXPECT_EQ(consolestate.latched, object("MONLOWER/RECALL/PERM"));
  EXPECT_EQ(value("MONLOWER/RECALL/PERM"), 1);
  EXPECT_EQ(value("MONLOWER/RECALL/TRANS"), 0);
}

TEST_F(HoldKeys, GroupOnWithARecallLatchedArmsTheGroupRecall) {
  press("MONLOWER/RECALL/TRANS");
  press("MONLOWER/GROUP/ON");
  release("MONLOWER/GROUP/ON");
  EXPECT_EQ(value("MONLOWER/GROUP/ON"), 1);
  EXPECT_EQ(consolestate.latched, object("MONLOWER/RECALL/TRANS"));
  EXPECT_EQ(consolestate.groupadd.load(), 4);
  consolestate.groupcur = 3;
  press("MONLOWER/GROUP/ON");
  EXPECT_EQ(value("MONLOWER/GROUP/ON"), 0);
  EXPECT_EQ(consolestate.groupadd.load(), 0);
  EXPECT_EQ(consolestate.groupcur, -1);
  EXPECT_EQ(consolestate.latched, object("MONLOWER/RECALL/TRANS"));
}

TEST_F(HoldKeys, GroupOnLatchesLightsTheModeLedAndOffDissolvesAGroupOfOne) {
  press("MONLOWER/GROUP/ON");
  EXPECT_EQ(consolestate.latched, object("MONLOWER/GROUP/ON"));
  EXPECT_EQ(value("MONLOWER/GROUP/LEDS", 0), 1);
  object("MONLOWER/GROUP/ADD")->storevalue(1);
  const int g = group({6});
  ASSERT_GE(g, 0);
  ASSERT_EQ(fader(6)->group, g);
  consolestate.groupcur = g;
  press("MONLOWER/GROUP/ON");
  EXPECT_EQ(consolestate.latched, nullptr);
  EXPECT_EQ(fader(6)->group, -1);
  EXPECT_EQ(consolestate.groupheads[g], nullptr);
  EXPECT_EQ(value("MONLOWER/GROUP/LEDS", 0), 0);
  EXPECT_EQ(value("MONLOWER/GROUP/ADD"), 0);
  EXPECT_EQ(consolestate.groupcur, -1);
}

// ---- Bank keys ----

TEST_F(HoldKeys, TheOuterBankKeysStepByFourTimesTheBankSize) {
  consoleoptions.banksize = 3;
  consolestate.windoworigin[1] = 16;  // window 1 empty past the channels
  for (int c = 0; c < 16; c++) {
    object("MIX/CHAN/CURRENT", c)->settext("Ch", CHANGE_ORIGIN(1), SRC_UI);  // named: in use
  }
  consolestate.layeroffsets[0] = 8;
  for (int s = 0; s < 8; s++) show(s, 8 + s);
  press("MONLOWER/BAME", 0);
  EXPECT_EQ(shownall(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(value("MONLOWER/BAME", 0), 1);
  EXPECT_FALSE(traceshows("retry nudge"));
  // At the first bank the step changes nothing: tried once more.
  release("MONLOWER/BAME", 0);
  press("MONLOWER/BAME", 0);
  EXPECT_TRUE(traceshows("retry nudge"));
  for (int i : {1, 2}) {
    press("MONLOWER/BAME", i);
    EXPECT_EQ(value("MONLOWER/BAME", i), 1);
    EXPECT_EQ(shownall(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  }
  release("MONLOWER/BAME", 2);  // element 2 on keeps the bank where it is
  press("MONLOWER/BAME", 3);
  EXPECT_EQ(shownall(), (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15}));
}

// ---- Stem names ----

TEST_F(HoldKeys, AStemNameChoosesTheStemAndItsTextRenewsTheNames) {
  object("ANCIL/LOWER/STEM", 0)->storevalue(1);
  consolestate.stemfield[2] = 4;
  consolestate.stemelem[2] = 7;
  object("SYSPAGE/MIXNAMES", 2)->press(SRC_UI);
  for (int i = 0; i < 6; i++) EXPECT_EQ(value("ANCIL/LOWER/STEM", i), i == 2) << i;
  // The stem's pair is the field the strips show, as a stem key sets it.
  EXPECT_EQ(consolestate.fieldsel, 4);
  EXPECT_EQ(consolestate.bankfield, 7);
  EXPECT_TRUE(object("SYSPAGE/MIXNAMES", 4)->settext("Surround", CHANGE_ORIGIN(1), SRC_UI));
  auto* name = dynamic_cast<AOBJECT_TEXT*>(object("SYSPAGE/MIXNAMES", 4));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->gettext(), "Surround");
}

// ---- Transport lamps ----

TEST_F(HoldKeys, TransportStatesDriveTheirLamps) {
  auto trstate = [&](int n, int v) {
    object("XPORT/CTRL/TRSTATE", n)->setvalue(v, CHANGE_ORIGIN(1), SRC_EXTERN);
  };
  trstate(5, 1);
  EXPECT_EQ(value("XPORT/CTRL/TRSTATE", 3), 1);
  EXPECT_EQ(value("XPORT/CTRL/TRSTATE", 0), 1);
  EXPECT_EQ(value("XPORT/CTRL/LED", 3), 1);
  EXPECT_EQ(value("XPORT/CTRL/LED", 0), 1);
  EXPECT_EQ(value("ANCIL/LOWER/CTRL/LED", 0), 1);
  trstate(5, 0);
  EXPECT_EQ(value("XPORT/CTRL/TRSTATE", 3), 1);
  EXPECT_EQ(value("XPORT/CTRL/TRSTATE", 0), 1);
  trstate(0, 0);
  EXPECT_EQ(value("XPORT/CTRL/LED", 0), 0);
  trstate(2, 1);
  EXPECT_EQ(value("XPORT/CTRL/LED", 2), 1);
  trstate(6, 1);
  EXPECT_EQ(value("XPORT/KEYPAD/LED", 16), 1);  // mode key C
  EXPECT_EQ(value("XPORT/CTRL/LED", 6), 0);

  // A transport lamp touched works as its key.
  object("XPORT/CTRL/LED", 4)->press(SRC_UI);
  EXPECT_EQ(value("XPORT/CTRL/KEY", 4), 1);
}

TEST_F(HoldKeys, TheTransportStateLightsOneLampOfEachPanel) {
  AOBJECT_TRANSTATE state;
  struct CASE {
    int32_t state;
    int lit;  // LED element lit, -1 none
  };
  for (const CASE& c : {CASE{9, 1}, CASE{11, 0}, CASE{0, 2}, CASE{1, 3}, CASE{5, 4}, CASE{7, -1}}) {
    state.setvalue(c.state, CHANGE_ORIGIN(1), SRC_EXTERN);
    for (int e = 0; e < 5; e++) {
      EXPECT_EQ(value("XPORT/CTRL/LED", e), e == c.lit) << c.state << " " << e;
      EXPECT_EQ(value("ANCIL/LOWER/CTRL/LED", e), e == c.lit) << c.state << " " << e;
    }
  }
}

}  // namespace
