// Solo LEDs and solo marks, in-use marks of the channel windows, memory-state bits, the
// monitor volume knob with its guard, and the pan-reference answer.
#include <vector>

#include "sectionsfixture.h"
#include "objects/casts.h"
#include "objects/pots.h"

namespace {

using VALUES = std::vector<int32_t>;

TEST_F(SECTIONS, SoloMarksOnlyTheGivenChannelAndNullClearsTheLeds) {
  store("MIX/CHAN/SOLO", 1, 2);
  store("BUS/CHAN/SOLO", 1, 0);
  consolestate.refreshsolo(object("MIX/CHAN", 5));
  VALUES solo;
  for (int i = 0; i < 8; i++) solo.push_back(value("MIX/CHAN/SOLO", i));
  EXPECT_EQ(solo, (VALUES{0, 0, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(value("BUS/CHAN/SOLO", 0), 0);

  consolestate.setsololeds(1);
  consolestate.soloflag = 1;
  EXPECT_EQ(value("ANCIL/LOWER/SOLOLED"), 1);
  EXPECT_EQ(value("MONLOWER/SOLOLED"), 1);
  consolestate.refreshsolo(nullptr);
  for (int i = 0; i < 8; i++) EXPECT_EQ(value("MIX/CHAN/SOLO", i), 0) << i;
  EXPECT_EQ(value("ANCIL/LOWER/SOLOLED"), 0);
  EXPECT_EQ(value("MONLOWER/SOLOLED"), 0);
  EXPECT_EQ(consolestate.soloflag, 0);
}

TEST_F(SECTIONS, InUseMarksTheChannelWindows) {
  struct CASE {
    int o1, w1, o2, w2;
    VALUES inuse;
  };
  const CASE cases[] = {
      {0, 4, 2, 4, {1, 1, 1, 1, 0, 0, 0, 0}},  // overlapping: the second window is empty
      {0, 2, 4, 2, {1, 1, 0, 0, 1, 1, 0, 0}},
      {6, 4, 0, 1, {0, 0, 0, 0, 0, 0, 1, 1}},  // second window before the first
      {0, 0, 3, 2, {0, 0, 0, 1, 1, 0, 0, 0}},
  };
  store("MIX/CHAN/SEL", 1, 3);
  for (const CASE& c : cases) {
    consolestate.markinuse(CHANTYPE_CHANNEL, c.o1, c.w1, c.o2, c.w2);
    VALUES inuse;
    for (int i = 0; i < 8; i++) inuse.push_back(value("MIX/CHAN/INUSE", i));
    EXPECT_EQ(inuse, c.inuse) << c.o1 << " " << c.w1 << " " << c.o2 << " " << c.w2;
    EXPECT_EQ(value("MIX/CHAN/SEL", 3), 1);  // SEL is sent again, not changed
  }
}

TEST_F(SECTIONS, MemoryStateBitsAreClearedByMaskOrAll) {
  const int mixchan = object("MIX/CHAN", 0)->type;
  for (int i = 0; i < 8; i++) store("MIX/CHAN/MEMSTATE", 7, i);
  store("BUS/CHAN/MEMSTATE", 7, 0);

  consolestate.membit = -1;
  consolestate.clearmemstate(mixchan, false);  // no bit chosen
  EXPECT_EQ(value("MIX/CHAN/MEMSTATE", 4), 7);

  consolestate.membit = 1;
  consolestate.clearmemstate(mixchan, false);
  for (int i = 0; i < 8; i++) EXPECT_EQ(value("MIX/CHAN/MEMSTATE", i), 5) << i;
  EXPECT_EQ(value("BUS/CHAN/MEMSTATE", 0), 7);

  consolestate.clearmemstate(object("BUS/CHAN", 0)->type, true);
  EXPECT_EQ(value("BUS/CHAN/MEMSTATE", 0), 0);
  // A type that is not a channel changes nothing.
  consolestate.clearmemstate(object("XPORT/VOLUME")->type, true);
  EXPECT_EQ(value("MIX/CHAN/MEMSTATE", 0), 5);
}

TEST_F(SECTIONS, VolumeKnobSetsTheMonitorLevelWithDimAndReference) {
  consoleoptions.volumeguard = 0;
  store("XPORT/VOLUME", 300);
  consolestate.volumeknob(SRC_UI);
  EXPECT_EQ(consolestate.lastvolume, 300);
  EXPECT_EQ(value("XPORT/GRCVOL"), 300);
  EXPECT_EQ(value("XPORT/VOLSUM"), 300);

  // Dim on: the sum drops by 100 per dim step below the top of its range.
  store("XPORT/DIMON", 1);
  store("XPORT/DIM", 7);
  consolestate.volumeknob(SRC_UI);
  EXPECT_EQ(value("XPORT/GRCVOL"), 300);
  EXPECT_EQ(value("XPORT/VOLSUM"), 0);
  store("XPORT/DIMON", 0);

  // A reference value replaces the knob while the reference key is on.
  consolestate.refindex = 1;
  store("XPORT/REF/REFVAL", 650, 1);
  store("XPORT/REF/KEY", 1);
  consolestate.volumeknob(SRC_UI);
  EXPECT_EQ(value("XPORT/VOLSUM"), 650);
  EXPECT_EQ(consolestate.lastvolume, 300);
}

TEST_F(SECTIONS, ArmedVolumeGuardIgnoresSmallKnobMoves) {
  // The guard is the option of SYSPAGE/VOLUMEKNOBDIS, whose key is on while it is armed.
  consoleoptions.volumeguard = 1;
  store("SYSPAGE/VOLUMEKNOBDIS", 1);
  consolestate.lastvolume = 500;
  store("XPORT/GRCVOL", 111);
  store("XPORT/VOLSUM", 111);

  // 5 % and exactly 10 % of the range are ignored.
  for (int32_t v : {550, 400}) {
    store("XPORT/VOLUME", v);
    consolestate.volumeknob(SRC_UI);
    EXPECT_EQ(value("XPORT/GRCVOL"), 111) << v;
    EXPECT_EQ(value("XPORT/VOLSUM"), 111) << v;
    EXPECT_EQ(consoleoptions.volumeguard, 1) << v;
  }

  // 20 %: applied, and the guard is disarmed.
  store("XPORT/VOLUME", 700);
  consolestate.volumeknob(SRC_UI);
  EXPECT_EQ(value("XPORT/GRCVOL"), 700);
  EXPECT_EQ(value("XPORT/VOLSUM"), 700);
  EXPECT_EQ(consoleoptions.volumeguard, 0);
  EXPECT_EQ(consolestate.lastvolume, 500);

  // Disarmed, small moves go through and are remembered.
  store("XPORT/VOLUME", 710);
  consolestate.volumeknob(SRC_UI);
  EXPECT_EQ(value("XPORT/VOLSUM"), 710);
  EXPECT_EQ(consolestate.lastvolume, 710);
}

TEST_F(SECTIONS, PanIsAtItsReferenceWithinFivePercent) {
  auto* x = toselpan(object("SELECT/FIELD/XPAN"));
  auto* y = toselpan(object("SELECT/FIELD/YPAN"));
  ASSERT_TRUE(x != nullptr && y != nullptr);
  struct CASE {
    uint8_t option;
    int32_t type;
    int32_t x, xref, y, yref;
    bool atref;
  };
  // Ranges of 200: 5 % is 10 steps.
  const CASE cases[] = {
      {0, 2, 0, 100, 0, 100, true},      // option off
      {1, 0, 0, 100, 0, 100, true},      // field type 0
      {1, 2, 100, 110, 100, 90, true},
      {1, 2, 100, 111, 100, 100, false},
      {1, 2, 100, 100, 100, 130, false},
      {1, 1, 100, 105, 100, 130, true},  // type 1 has no Y pan to pick up
  };
  for (const CASE& c : cases) {
    consoleoptions.panref = c.option;
    store("SELECT/FIELD/TYPE", c.type);
    x->storevalue(c.x);
    x->inputpos = c.xref;
    y->storevalue(c.y);
    y->inputpos = c.yref;
    EXPECT_EQ(consolestate.panatref(), c.atref)
        << int(c.option) << " " << c.type << " " << c.xref << " " << c.yref;
  }
}

TEST_F(SECTIONS, RetouchRepeatsOnlyTouchedFaders) {
  store("WORK/CHAN/FADERTOUCH", 1, 1);
  consolestate.retouchfaders();
  EXPECT_EQ(value("WORK/CHAN/FADERTOUCH", 0), 0);
  EXPECT_EQ(value("WORK/CHAN/FADERTOUCH", 1), 1);
}

}  // namespace
