// The encoder arithmetic on a lone encoder, the dim and graphic-console dim knobs, the pots,
// the volume filter and the reference memories, the knob lock and the popups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "tests/knobs/knobsfixture.h"

namespace {

struct ARITHCASE {
  const char* name;
  int32_t range;
  int32_t detent;
  int32_t phase;
  double factor;
  int32_t start;
  std::initializer_list<int32_t> raws;
  int32_t value;      // after the last raw
  double remainder;   // after the last raw
};

const ARITHCASE arithcases[] = {
    {"RawFFFFIsMinusOne", 0, 1, 0, 1.0, 10, {65535}, 9, 0.0},
    {"Raw8000IsMinus32768", 0, 1, 0, 1.0, 40000, {32768}, 7232, 0.0},
    {"Raw7FFFIsPlus32767", 0, 1, 0, 1.0, 0, {32767}, 32767, 0.0},
    {"FourQuartersMoveOne", 0, 1, 0, 0.25, 0, {1, 1, 1}, 0, 0.75},
    {"TheFourthQuarterLands", 0, 1, 0, 0.25, 0, {1, 1, 1, 1}, 1, 0.0},
    {"AQuarterBackKeepsTheValue", 0, 1, 0, 0.25, 0, {1, 1, 1, 1, 65535}, 1, -0.25},
    {"QuarterJitterMovesNothing", 0, 1, 0, 0.25, 5, {1, 65535, 1, 65535}, 5, 0.0},
    {"DetentFourPhaseOne", 0, 4, 1, 1.0, 6, {1}, 9, 0.0},
    {"DetentTwoEvenStays", 0, 2, 0, 1.0, 4, {1}, 6, 0.0},
    {"DetentTwoOddUp", 0, 2, 0, 0.5, 4, {1}, 6, 0.0},
    {"DetentTwoOddDown", 0, 2, 0, 0.5, 6, {65535}, 4, 0.0},
    {"TopOfRangeStays", 100, 1, 0, 1.0, 99, {1}, 99, 0.0},
    {"BottomOfRangeStays", 100, 1, 0, 1.0, 0, {65535}, 0, 0.0},
    {"RangeZeroNeverClamps", 0, 1, 0, 1.0, 500, {30000, 30000}, 60500, 0.0},
    {"RangeOneNeverClamps", 1, 1, 0, 1.0, 500, {30000, 30000}, 60500, 0.0},
    {"ClampAfterSnap", 10, 4, 0, 1.0, 7, {1}, 9, 0.0},
    // Factors of a description no turn can use: the value is held at an end of its range
    // (without one, at the top of the 32-bit range or at 0), not-a-number makes no step,
    // nothing is carried.
    {"AnInfiniteFactorHoldsTheTop", 100, 1, 0, INFINITY, 5, {1}, 99, 0.0},
    {"AMinusInfiniteFactorHoldsTheBottom", 100, 1, 0, -INFINITY, 5, {1}, 0, 0.0},
    {"ANotANumberFactorMakesNoStep", 100, 1, 0, NAN, 5, {1, 65535}, 5, 0.0},
    {"AHugeFactorWithoutRangeHoldsTheInt32Top", 0, 1, 0, 1e308, 5, {1}, INT32_MAX, 0.0},
    {"AHugeNegativeFactorWithoutRangeStopsAtZero", 0, 1, 0, -1e308, 5, {32767}, 0, 0.0},
    {"ADetentAtTheInt32TopSnapsInside", 0, 4, 1, 1e308, 0, {1}, 2147483645, 0.0},
};

class ARITHMETIC : public ::testing::TestWithParam<ARITHCASE> {};

TEST_P(ARITHMETIC, StepFractionDetentAndClamp) {
  const ARITHCASE& c = GetParam();
  AOBJECT_DELTAKNOB knob;
  knob.range = c.range;
  knob.step = c.detent;
  knob.offset = c.phase;
  knob.storevalue(c.start);
  for (int32_t r : c.raws) knob.input(r, c.factor, 0.0);
  EXPECT_EQ(knob.getvalue(), c.value);
  EXPECT_DOUBLE_EQ(knob.remainder, c.remainder);
}

INSTANTIATE_TEST_SUITE_P(Table, ARITHMETIC, ::testing::ValuesIn(arithcases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ARITHMETICSTEP, LastStepIsTheTruncatedMoveAndAZeroTurnStops) {
  AOBJECT_DELTAKNOB knob;
  knob.storevalue(10);
  knob.input(3, 1.0, 0.0);
  EXPECT_EQ(knob.laststeps, 3);
  // factor x d + offset of exactly 0 leaves everything as it was.
  knob.input(0, 1.0, 0.0);
  EXPECT_EQ(knob.laststeps, 3);
  EXPECT_EQ(knob.getvalue(), 13);
  // The offset is added to every step before the detent multiplies it.
  knob.step = 2;
  knob.input(1, 1.0, 0.5);
  EXPECT_EQ(knob.getvalue(), 16);
}

TEST(ARITHMETICSTEP, ACentredKnobOfRangeBelowTwoTakesNoStep) {
  EXPECT_EQ(knobstep(5, 0, 1), 0);
  EXPECT_EQ(knobstep(5, 0, 0), 0);
  EXPECT_EQ(knobstep(70, 64, 128), 6);
  EXPECT_EQ(knobstep(0, 127, 128), 1);   // wraps into -64 .. 63
  EXPECT_EQ(knobstep(127, 0, 128), -1);
  EXPECT_EQ(knobstep(0, 64, 128), -64);
}

// ---- In a console ----

TEST_F(KNOBTREE, TheGraphicConsoleDimKnobLowersTheVolumeWhileDimIsOff) {
  store("XPORT/VOLUME", 1000);
  object("XPORT/GRCDIM")->input(3, 1.0, 0.0);
  EXPECT_EQ(value("XPORT/VOLUME"), 997);
  EXPECT_EQ(value("XPORT/GRCDIM"), 64);
  object("XPORT/GRCDIM")->input(raw(-5), 1.0, 0.0);
  EXPECT_EQ(value("XPORT/VOLUME"), 1002);
  EXPECT_EQ(value("XPORT/DIM"), 50000);
}

TEST_F(KNOBTREE, WithDimOnTheGraphicConsoleDimKnobTurnsTheDimTheOtherWay) {
  store("XPORT/VOLUME", 1000);
  store("XPORT/DIMON", 1);
  object("XPORT/GRCDIM")->input(3, 1.0, 0.0);
  EXPECT_EQ(value("XPORT/DIM"), 49997);
  EXPECT_EQ(value("XPORT/VOLUME"), 1000);
  EXPECT_NE(consolestate.hidemask & HIDE_DIMPOPUP, 0);
}

TEST_F(KNOBTREE, DimOffShowsThePopupAndKeepsTheLevel) {
  object("XPORT/DIM")->input(4, 1.0, 0.0);
  EXPECT_EQ(value("XPORT/DIM"), 50000);
  EXPECT_EQ(consolestate.hidemask, HIDE_DIMPOPUP);
  // The main window's timer hides it two seconds after this time.
  EXPECT_EQ(consolestate.hidetime.load(), knobtestnow);
  consolestate.hidelabels(HIDE_DIMPOPUP, false);
  store("XPORT/DIMON", 1);
  object("XPORT/DIM")->input(4, 1.0, 0.0);
  EXPECT_EQ(value("XPORT/DIM"), 50004);
}

TEST_F(KNOBTREE, VolumeJitterBelowSixteenKeepsThePosition) {
  AOBJECT* volume = object("XPORT/VOLUME");
  for (auto [in, out] : {std::pair{1000, 1000}, {1010, 1000}, {990, 1000}, {1015, 1000},
                         {1016, 1016}, {1005, 1016}, {1000, 1000}}) {
    SCOPED_TRACE(in);
    volume->input(in, 1.0, 0.0);
    EXPECT_EQ(volume->getvalue(), out);
  }
  EXPECT_EQ(consolestate.wakerequest.load(), 1);
}

TEST_F(KNOBTREE, AnActiveReferenceMemoryFollowsTheVolume) {
  AOBJECT* volume = object("XPORT/VOLUME");
  AOBJECT* ref = object("XPORT/REF/REFVAL");
  volume->change(700, SRC_UI);
  EXPECT_EQ(ref->getvalue(), 0);  // not active yet
  ref->change(1, SRC_UI);
  EXPECT_EQ(ref->getvalue(), 700);
  volume->change(800, SRC_UI);
  EXPECT_EQ(ref->getvalue(), 800);
  ref->change(0, SRC_UI);
  volume->change(900, SRC_UI);
  EXPECT_EQ(ref->getvalue(), 800);
  // A recall stores the value and leaves the active byte.
  ref->setvalue(123, CHANGE_ORIGIN(1), SRC_RECALL);
  EXPECT_EQ(ref->getvalue(), 123);
  EXPECT_EQ(as<AOBJECT_REFVAL>("XPORT/REF/REFVAL")->lastset, 0);
}

TEST_F(KNOBTREE, TheVolumeKnobSetsTheVolumeSumsButAnEngineReportKeepsItsOwn) {
  store("XPORT/GRCVOL", 7);
  object("XPORT/VOLUME")->change(700, SRC_UI);
  EXPECT_EQ(value("XPORT/GRCVOL"), 700);  // no table: the position itself
  // The engine of a Zembo console reports its volume through XPORT/VOLSUM.
  workingconfig.zembo = 1;
  store("XPORT/GRCVOL", 7);
  object("XPORT/VOLUME")->setvalue(650, CHANGE_ORIGIN(1), SRC_EXTERN);
  EXPECT_EQ(value("XPORT/VOLUME"), 650);
  EXPECT_EQ(value("XPORT/GRCVOL"), 7);
}

TEST_F(KNOBTREE, ThePotTakesItsPositionUnlessTheDecayKnobIsSwitchedOff) {
  AOBJECT* decay = object("ANCIL/UPPER/DECAYTIME");
  decay->input(40, 0.5, 1.0);
  EXPECT_EQ(decay->getvalue(), 21);
  consoleoptions.notmtrknob = 1;
  decay->input(80, 0.5, 1.0);
  EXPECT_EQ(decay->getvalue(), 21);
}

TEST_F(KNOBTREE, TheSnapshotPotShowsItsPopupOnlyWhenItMoves) {
  AOBJECT* snap = object("MONLOWER/SNAP");
  snap->input(0, 1.0, 0.0);
  EXPECT_EQ(consolestate.hidemask, 0);
  snap->input(30, 1.0, 0.0);
  EXPECT_EQ(consolestate.hidemask, HIDE_SNAPPOPUP);
}

TEST_F(KNOBTREE, ATurnSetsTheKnobLockAndItsTime) {
  object("ANCIL/UPPER/UKNOBS", 3)->input(1, 1.0, 0.0);
  EXPECT_EQ(consolestate.chanlock.load(), CHANLOCK_KNOB);
  EXPECT_TRUE(consolestate.ischanlocked());
  EXPECT_EQ(value("SELECT/CHANLOCK"), 1);
  EXPECT_EQ(value("MIX/CHAN/LOCKED", 0), CHANLOCK_KNOB);
  // The main window's timer clears the knob's bit one second after this time.
  EXPECT_EQ(consolestate.chanlocktime.load(), knobtestnow);
}

TEST_F(KNOBTREE, TheKnobLockKeepsTheLockKeysBitAndATurnRenewsTheTime) {
  consolestate.chanlock = 1;
  object("ANCIL/UPPER/ACTIVEPARM")->input(1, 1.0, 0.0);
  EXPECT_EQ(consolestate.chanlock.load(), 1 | CHANLOCK_KNOB);
  knobtestnow += ms(800);
  object("ANCIL/UPPER/ACTIVEPARM")->input(1, 1.0, 0.0);
  EXPECT_EQ(consolestate.chanlocktime.load(), knobtestnow);
  EXPECT_EQ(consolestate.chanlock.load(), 1 | CHANLOCK_KNOB);
  EXPECT_EQ(value("SELECT/CHANLOCK"), 1);
}

TEST_F(KNOBTREE, TheWorkStripXPanTurnsWithoutDetentsWhileKorvoIsOn) {
  auto* xpan = as<AOBJECT_DELTAKNOB>("WORK/CHAN/XPAN");
  xpan->step = 4;
  xpan->input(1, 1.0, 0.0);
  EXPECT_EQ(xpan->laststeps, 4);
  store("MONLOWER/KORVO", 1);
  xpan->input(1, 1.0, 0.0);
  EXPECT_EQ(xpan->laststeps, 1);
}

// The detent and its phase come from the item's "step" and "offset".
class KNOBRESOLVE : public FRESHSTATE {
 protected:
  VORTHANE core;
};

TEST_F(KNOBRESOLVE, DetentAndPhaseFromTheItem) {
  thecore = &core;
  core.init();
  ASSERT_TRUE(buildconsole(core,
                           "HIERARCHY {\n SECTION XPORT {\n  OBJECT DIM ( range=100 step=4 offset=1 )\n"
                           "  OBJECT GRCDIM ( range=100 )\n }\n}\n"));
  auto* dim = dynamic_cast<AOBJECT_DELTAKNOB*>(fixtureobject(core, "XPORT/DIM", 0, 0, 0));
  auto* grcdim = dynamic_cast<AOBJECT_DELTAKNOB*>(fixtureobject(core, "XPORT/GRCDIM", 0, 0, 0));
  ASSERT_NE(dim, nullptr);
  ASSERT_NE(grcdim, nullptr);
  EXPECT_EQ(dim->step, 4);
  EXPECT_EQ(dim->offset, 1);
  EXPECT_EQ(grcdim->step, 1);
  EXPECT_EQ(grcdim->offset, 0);
}

}  // namespace
