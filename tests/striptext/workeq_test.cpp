// Work-strip EQ: band positions by engine file kind and shelf lamps, and the EQMORE lamp.
#include <string>

#include "foundation/records.h"
#include "core/change.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/workeq.h"
#include "stripfixture.h"
#include "tests/support/enginetype.h"

namespace {

// Checks how the eight EQ bands of a channel are laid over the three band positions of a work
// strip, and which gains, shapes and lamps follow. The fixture compiles the description and keeps
// one channel in chan, and band() loads a single band of it. The engine kind in workingconfig and
// the shelf option choose the layout, so tests set them before calling anything. SELTYPE and SELNO
// tie a strip to the channel; updateeqmore, propagateeq or copyworkeq then writes to the strip,
// whose objects are read back.
std::string eqtree() {
  // Shared by MIX and BUS. The bus gets nothing beyond these, so it serves as the channel without
  // EQ bands.
  const std::string members =
      "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
      "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT LEVEL\n";
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=2 ) {\n   OBJECT SELTYPE\n   OBJECT SELNO\n"
         "   OBJECT EQLOSHELF\n   OBJECT EQHISHELF\n   OBJECT EQMORE\n"
         "   OBJECT EQLOCUT\n   OBJECT EQEXIST\n   OBJECT EQON\n   OBJECT EQHICUT\n"
         "   SECTION EQBAND ( count=3 ) {\n    OBJECT ON\n    OBJECT GAIN\n    OBJECT SHAPE\n"
         "   }\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=2 ) {\n" + members +
         "   OBJECT EQON\n   OBJECT EQEXIST\n"
         "   SECTION EQBAND ( count=8 ) {\n    OBJECT ON\n    OBJECT EQTYPE ( range=6 )\n"
         "    OBJECT GAIN ( range=41 )\n   }\n  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=1 ) {\n" + members + "  }\n }\n"
         "}\n";
}

class WORKEQ : public STRIPTREE {
 protected:
  void SetUp() override {
    STRIPTREE::SetUp();
    ASSERT_TRUE(build(eqtree()));
    chan = dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", 1));
    ASSERT_NE(chan, nullptr);
  }
  // Loads one band. Gain runs from 0 to 40 with 20 as the flat middle; type is one of the steps 0
  // to 5.
  void band(int j, int on, int type, int gain) {
    channested(chan, ROLE_EQBAND_ON, j)->storevalue(on);
    channested(chan, ROLE_EQBAND_EQTYPE, j)->storevalue(type);
    channested(chan, ROLE_EQBAND_GAIN, j)->storevalue(gain);
  }

  // Index 1 of the MIX channels, which strips select as SELNO 2 because that number counts from 1.
  // It points into the tree that SetUp has built.
  AOBJECT_CHAN* chan = nullptr;
};

TEST_F(WORKEQ, BandPositionsByEngineKindAndShelfLamps) {
  AOBJECT* strip = object("WORK/CHAN", 0);
  struct CASE {
    int kind, shelfoption, lo, hi, i, expected;
  };
  // Kind 8 shows bands 2, 3 and 4; a lit low shelf moves position 0 down to band 1, a lit high
  // shelf moves position 2 up to band 5. For kind 3 the option matters: with 0 a lit low shelf
  // leaves position 0 at band 1, with 1 it becomes band 0. A position with no band gives -1.
  const CASE cases[] = {
      {8, 0, 0, 0, 0, 2},  {8, 0, 0, 0, 1, 3},  {8, 0, 0, 0, 2, 4},  {8, 0, 1, 0, 0, 1},
      {8, 0, 0, 1, 2, 5},  {8, 0, 0, 0, 3, -1}, {14, 0, 1, 1, 2, 5}, {0, 0, 0, 0, 0, 2},
      {0, 0, 1, 1, 2, 6},  {5, 0, 0, 0, 2, 5},  {9, 0, 0, 0, 0, 0},  {9, 0, 1, 1, 2, 3},
      {9, 0, 0, 0, 5, 5},  {3, 0, 1, 1, 0, 1},  {3, 0, 0, 0, 4, 5},  {3, 1, 1, 0, 0, 0},
      {3, 1, 0, 1, 2, 4},  {3, 1, 0, 0, 3, -1}, {10, 1, 0, 1, 2, 3}, {13, 0, 0, 0, 3, 4},
      {1, 0, 1, 1, 2, 2},  {1, 0, 0, 0, 4, 4},
  };
  for (const CASE& c : cases) {
    workingconfig.enginekind = workingconfig.enginefilekind = c.kind;
    consoleoptions.shelfband = static_cast<uint8_t>(c.shelfoption);
    object("WORK/CHAN/EQLOSHELF", 0)->storevalue(c.lo);
    object("WORK/CHAN/EQHISHELF", 0)->storevalue(c.hi);
    EXPECT_EQ(workband(chan, strip, c.i), c.expected)
        << c.kind << " " << c.shelfoption << " " << c.lo << c.hi << " " << c.i;
  }
  auto* bus = dynamic_cast<AOBJECT_CHAN*>(object("BUS/CHAN", 0));
  EXPECT_EQ(workband(bus, strip, 0), -1);
  EXPECT_EQ(hishelfband(bus), -1);
}

TEST_F(WORKEQ, ShelfBandsByEngineKind) {
  struct CASE {
    int kind, lo, hi;
  };
  // The results are band indexes, not strip positions. Kinds 0 and 3 use the first and last of the
  // eight bands, kind 6 has its low shelf at band 4, and -1 stands for no such band.
  const CASE cases[] = {{6, 4, -1}, {5, -1, -1}, {0, 0, 7}, {10, 0, -1}, {13, 0, -1}, {3, 0, 7}};
  for (const CASE& c : cases) {
    workingconfig.enginekind = workingconfig.enginefilekind = c.kind;
    EXPECT_EQ(loshelfband(chan), c.lo) << c.kind;
    EXPECT_EQ(hishelfband(chan), c.hi) << c.kind;
  }
}

TEST_F(WORKEQ, EqMoreLightsForActiveBandsNoPositionShows) {
  workingconfig.enginekind = workingconfig.enginefilekind = 3;  // positions show bands 1, 2, 3
  consoleoptions.shelfband = 0;
  chanmember(chan, ROLE_SEL)->storevalue(1);
  object("WORK/CHAN/SELTYPE", 0)->storevalue(CHANTYPE_CHANNEL);
  object("WORK/CHAN/SELNO", 0)->storevalue(2);
  AOBJECT* more = object("WORK/CHAN/EQMORE", 0);
  struct CASE {
    int j, on, type, gain, expected;
  };
  const CASE cases[] = {
      {0, 1, 0, 30, 0},  // band 0 as a cut does not count
      {0, 1, 1, 30, 1},  // band 0 as a shelf, on and not shown
      {0, 0, 1, 30, 0},  // off
      {5, 1, 2, 20, 0},  // gain at the centre: flat
      {5, 1, 2, 25, 1},
      {5, 1, 0, 20, 1},  // cut type counts even when flat
      {2, 1, 2, 30, 0},  // shown by position 1
      {7, 1, 4, 30, 0},  // last band as the high cut does not count
      {7, 1, 2, 30, 1},
  };
  for (const CASE& c : cases) {
    // Every band starts off, flat and of type 2, so the one loaded next is the sole reason for the
    // lamp to light.
    for (int j = 0; j < 8; j++) band(j, 0, 2, 20);
    band(c.j, c.on, c.type, c.gain);
    // Starts the lamp at the opposite value, so a case passes only if the update really writes it.
    more->storevalue(1 - c.expected);
    updateeqmore(chan, CHANGE_ORIGIN(1), SRC_COPY);
    EXPECT_EQ(more->getvalue(), c.expected) << c.j << " " << c.on << " " << c.type << " " << c.gain;
  }
  // A channel on no work strip (SEL 0) leaves the lamp alone.
  chanmember(chan, ROLE_SEL)->storevalue(0);
  // The same band as in the second row above, which lit the lamp; with SEL at 0 it has to stay
  // dark.
  band(0, 1, 1, 30);
  more->storevalue(0);
  updateeqmore(chan, CHANGE_ORIGIN(1), SRC_COPY);
  EXPECT_EQ(more->getvalue(), 0);
}

TEST_F(WORKEQ, PropagationSkipsTheOriginStripAndFollowsTheEngineKind) {
  for (int w = 0; w < 2; w++) {
    object("WORK/CHAN/SELTYPE", w)->storevalue(CHANTYPE_CHANNEL);
    object("WORK/CHAN/SELNO", w)->storevalue(2);
  }
  chanmember(chan, ROLE_EQEXIST)->storevalue(1);
  // The gain names its band: 12 read from a strip means that the position shows band 2.
  for (int j = 0; j < 8; j++) band(j, 1, 0, 10 + j);
  AOBJECT* w0 = object("WORK/CHAN", 0);
  // Marks strip 0 as the source of the change. It shows the same channel as strip 1, yet its gain
  // must stay 0.
  const CHANGE_ORIGIN fromw0 = CHANGE_ORIGIN(1).usework(w0);

  // HUI: positions show bands 2, 3, 4; the cut lamps stay dark.
  workingconfig.enginekind = workingconfig.enginefilekind = 8;
  // Lit beforehand, so that reading 0 afterwards proves the propagation cleared it.
  object("WORK/CHAN/EQLOCUT", 1)->storevalue(1);
  propagateeq(chan, fromw0, SRC_COPY, -1);
  EXPECT_EQ(object("WORK/CHAN/EQBAND/GAIN", 1, 0)->getvalue(), 12);
  EXPECT_EQ(object("WORK/CHAN/EQBAND/GAIN", 1, 2)->getvalue(), 14);
  EXPECT_EQ(object("WORK/CHAN/EQLOCUT", 1)->getvalue(), 0);
  EXPECT_EQ(object("WORK/CHAN/EQHICUT", 1)->getvalue(), 0);
  EXPECT_EQ(object("WORK/CHAN/EQBAND/GAIN", 0, 0)->getvalue(), 0);  // the origin strip

  // PEA: band type 2 at position 0 lights the low shelf with shape 2; type 3 gives shape 3.
  workingconfig.enginekind = workingconfig.enginefilekind = 6;
  object("WORK/CHAN/EQLOSHELF", 1)->storevalue(0);
  band(0, 1, 2, 10);
  band(1, 1, 3, 10);
  propagateeq(chan, CHANGE_ORIGIN(1), SRC_COPY, 16);
  EXPECT_EQ(object("WORK/CHAN/EQLOSHELF", 1)->getvalue(), 1);
  EXPECT_EQ(object("WORK/CHAN/EQBAND/SHAPE", 1, 0)->getvalue(), 2);
  EXPECT_EQ(object("WORK/CHAN/EQBAND/SHAPE", 1, 1)->getvalue(), 3);
  // Without EQEXIST every shape is 0.
  chanmember(chan, ROLE_EQEXIST)->storevalue(0);
  // Position 1 had shape 3 a moment ago, so the 0 must come from this call.
  propagateeq(chan, CHANGE_ORIGIN(1), SRC_COPY, 16);
  EXPECT_EQ(object("WORK/CHAN/EQBAND/SHAPE", 1, 1)->getvalue(), 0);
}

TEST_F(WORKEQ, StripCopyTakesExistOnAndTheLgcShelfLamps) {
  workingconfig.enginekind = workingconfig.enginefilekind = 0;
  object("WORK/CHAN/SELTYPE", 1)->storevalue(CHANTYPE_CHANNEL);
  object("WORK/CHAN/SELNO", 1)->storevalue(2);
  AOBJECT* strip = object("WORK/CHAN", 1);
  chanmember(chan, ROLE_EQEXIST)->storevalue(1);
  chanmember(chan, ROLE_EQON)->storevalue(1);
  chanmember(chan, ROLE_EQON)->flag = 0;
  // Band 1 alone is on. For kind 0 it is the band position 0 takes with the low shelf lit, so that
  // lamp lights. Its high counterpart, band 6, is off: the high lamp stays dark and position 2
  // keeps band 5, whose gain is 15.
  for (int j = 0; j < 8; j++) band(j, j == 1 ? 1 : 0, 0, 10 + j);
  copyworkeq(chan, strip);
  EXPECT_EQ(object("WORK/CHAN/EQEXIST", 1)->getvalue(), 1);
  EXPECT_EQ(object("WORK/CHAN/EQON", 1)->getvalue(), 1);
  EXPECT_EQ(object("WORK/CHAN/EQON", 1)->flag, 0);
  EXPECT_EQ(object("WORK/CHAN/EQLOSHELF", 1)->getvalue(), 1);
  EXPECT_EQ(object("WORK/CHAN/EQHISHELF", 1)->getvalue(), 0);
  // LGC with the low shelf lit: position 0 shows band 1.
  EXPECT_EQ(object("WORK/CHAN/EQBAND/GAIN", 1, 0)->getvalue(), 11);
  EXPECT_EQ(object("WORK/CHAN/EQBAND/GAIN", 1, 2)->getvalue(), 15);
}

// The engine types that share the PMX description file show PMX band shapes: the strip EQ
// follows the kind the configuration derives for them, not the engine type itself.
TEST_F(WORKEQ, PmxVariantTypesShowPmxBandShapes) {
  object("WORK/CHAN/SELTYPE", 1)->storevalue(CHANTYPE_CHANNEL);
  object("WORK/CHAN/SELNO", 1)->storevalue(2);
  chanmember(chan, ROLE_EQEXIST)->storevalue(1);
  for (int j = 0; j < 8; j++) band(j, 1, 2, 10);
  band(1, 1, 0, 10);  // position 0: a cut
  band(2, 1, 1, 10);  // position 1: a low shelf
  band(3, 1, 4, 10);  // position 2: a high cut
  // With the option at 0 the positions show bands 1, 2 and 3, the ones given their own types
  // above.
  consoleoptions.shelfband = 0;
  for (int type : {7, 11, 12, 15}) {
    SCOPED_TRACE(type);
    useenginetype(type);
    // 9 is none of the expected shapes. Without it, a type that wrote nothing would pass on the
    // values left by the round before.
    for (int i = 0; i < 3; i++) object("WORK/CHAN/EQBAND/SHAPE", 1, i)->storevalue(9);
    propagateeq(chan, CHANGE_ORIGIN(1), SRC_COPY, 16);
    // Shapes have their own numbering, apart from the band types: type 0 becomes shape 4, type 1
    // shape 2 and type 4 shape 3.
    EXPECT_EQ(object("WORK/CHAN/EQBAND/SHAPE", 1, 0)->getvalue(), 4);
    EXPECT_EQ(object("WORK/CHAN/EQBAND/SHAPE", 1, 1)->getvalue(), 2);
    EXPECT_EQ(object("WORK/CHAN/EQBAND/SHAPE", 1, 2)->getvalue(), 3);
  }
}

}  // namespace
