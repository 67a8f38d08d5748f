// The selected-channel function knobs by page: machine page, network and configuration
// pages, mic pre-amp, plug-in parameters, dynamics and EQ.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/engineiface.h"
#include "objects/encoder.h"
#include "objects/links.h"
#include "tests/knobs/knobsfixture.h"

namespace {

constexpr int32_t tc(int h, int m, int s, int f) { return (h << 24) | (m << 16) | (s << 8) | f; }

class FUNCTIONKNOBS : public KNOBTREE {
 protected:
  // Turns function knob k by d encoder steps (one input).
  void turn(int k, int d) { object("ANCIL/UPPER/UKNOBS", k)->input(raw(d), 1.0, 0.0); }
};

// ---- Machine page ----

TEST_F(FUNCTIONKNOBS, MachinePageDigitsWrapAndFramesStopAtZero) {
  consolestate.fmode = 79;
  struct CASE {
    const char* name;
    int tab;
    int knob;
    int steps;
    const char* path;
    int i;
    int32_t before;
    int32_t after;
  };
  const CASE cases[] = {
      {"FramesStopAtZero", 0, 9, -50, "MACHINEPAGE/MACHINES/TIMECODES", 0, tc(1, 2, 3, 0),
       tc(1, 2, 3, 0)},
      {"LoopFramesWrap", 1, 13, -50, "MACHINEPAGE/TCBUTTONS", 0, tc(1, 2, 3, 0), tc(1, 2, 3, 29)},
      {"HoursWrapUp", 0, 0, 20, "MACHINEPAGE/MACHINES/TIMECODES", 0, tc(23, 0, 0, 0),
       tc(0, 0, 0, 0)},
      {"MinutesWrapDown", 0, 1, -20, "MACHINEPAGE/MACHINES/TIMECODES", 0, tc(5, 0, 0, 0),
       tc(5, 59, 0, 0)},
      {"SecondsOfTheMachine", 0, 8, 20, "MACHINEPAGE/MACHINES/TIMECODES", 0, tc(0, 0, 59, 7),
       tc(0, 0, 0, 7)},
      {"LoopOneHours", 1, 6, 20, "MACHINEPAGE/TCBUTTONS", 1, tc(2, 0, 0, 0), tc(3, 0, 0, 0)},
      {"LoopOneNothingInTabZero", 0, 6, 20, "MACHINEPAGE/TCBUTTONS", 1, tc(2, 0, 0, 0),
       tc(2, 0, 0, 0)},
      {"TabTwoKnobFourNothing", 2, 4, 20, "MACHINEPAGE/TCBUTTONS", 0, tc(2, 0, 0, 0),
       tc(2, 0, 0, 0)},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    consolestate.machine[MACHINE_TAB] = c.tab;
    store(c.path, c.before, c.i);
    turn(c.knob, c.steps);
    EXPECT_EQ(value(c.path, c.i), c.after);
  }
}

TEST_F(FUNCTIONKNOBS, MachineTimeCodeKnobsFollowTcTypeAndNoneDoesNothing) {
  consolestate.fmode = 79;
  store("MACHINEPAGE/MACHINES/TCTYPE", 1);
  store("MACHINEPAGE/MACHINES/TIMECODES", tc(1, 0, 0, 0), 0, 1);
  turn(0, 20);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/TIMECODES", 0, 1), tc(2, 0, 0, 0));
  store("MACHINEPAGE/MACHINES/TCTYPE", 2);
  turn(0, 20);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/TIMECODES", 0, 1), tc(2, 0, 0, 0));
}

TEST_F(FUNCTIONKNOBS, MachineKnobsChooseTheMachineAndCountTheChange) {
  consolestate.fmode = 79;
  turn(2, 5);  // 0.5 unit: nothing yet
  EXPECT_EQ(consolestate.machine[MACHINE_CURRENT], 0);
  turn(10, 5);  // the accumulator is the knob's own: knob 10 starts from 0 too
  EXPECT_EQ(consolestate.machine[MACHINE_CURRENT], 0);
  turn(2, 5);
  EXPECT_EQ(consolestate.machine[MACHINE_CURRENT], 1);
  EXPECT_EQ(consolestate.machine[MACHINE_CHANGES], 1);
  turn(2, 10);  // two machines: stays at the last
  EXPECT_EQ(consolestate.machine[MACHINE_CURRENT], 1);
  EXPECT_EQ(consolestate.machine[MACHINE_CHANGES], 1);
}

TEST_F(FUNCTIONKNOBS, ArmOffsetsStayInsideTheArmKeysAndBNeverBelowA) {
  consolestate.fmode = 79;
  int32_t* m = consolestate.machine;
  m[MACHINE_ARMA] = 2;
  m[MACHINE_ARMB] = 3;
  turn(4, 50);
  turn(4, 50);  // one unit: A 3, B dragged to 3
  EXPECT_EQ(m[MACHINE_ARMA], 3);
  EXPECT_EQ(m[MACHINE_ARMB], 3);
  EXPECT_EQ(m[MACHINE_CHANGES], 1);
  for (int i = 0; i < 6; i++) turn(4, 50);  // three units up: 12 arm keys stop A at 4
  EXPECT_EQ(m[MACHINE_ARMA], 4);
  EXPECT_EQ(m[MACHINE_ARMB], 4);
  turn(5, -50);
  turn(5, -50);
  EXPECT_EQ(m[MACHINE_ARMB], 4);
  EXPECT_EQ(m[MACHINE_CHANGES], 2);
}

// ---- Network and configuration pages ----

TEST_F(FUNCTIONKNOBS, NetworkPageOctetsOddKnobsCoarseEvenFine) {
  consolestate.fmode = 35;
  NETPAGE& page = core.netpage;
  const uint8_t start[4] = {10, 0, 0, 255};
  std::memcpy(page.address, start, 4);
  turn(1, 2);
  EXPECT_EQ(page.address[0], 12);
  EXPECT_EQ(page.edited, 1);
  for (int i = 0; i < 4; i++) turn(0, 1);
  EXPECT_EQ(page.address[0], 12);
  turn(0, 1);
  EXPECT_EQ(page.address[0], 13);
  page.edited = 0;
  turn(7, 1);  // octet 3 at 255
  EXPECT_EQ(page.address[3], 255);
  EXPECT_EQ(page.edited, 0);
  turn(9, 1);  // knobs 8..15 do nothing here
  EXPECT_EQ(std::vector<uint8_t>(page.gateway, page.gateway + 4), std::vector<uint8_t>(4, 0));
  page.dhcp = 1;
  turn(1, 1);
  EXPECT_EQ(page.address[0], 13);
}

// A parameter table of two rows for the configuration page: row 0 an IP Address, row 1 a
// number; setparm records its calls.
struct PARMROW {
  int type;
  double value;
  double low;
  double high;
  const char* name;
};
inline PARMROW parmrows[2];
inline std::vector<std::tuple<int, double, int>> setparms;
inline int configdraws = 0;

const SHELLHOOKS parmhooks = [] {
  SHELLHOOKS h;
  h.getparm = [](int row, const void**, int* type, double* low, double* high, uint32_t*,
                 int*) -> double {
    if (row < 0 || row > 1) return 0.0;
    if (type != nullptr) *type = parmrows[row].type;
    if (low != nullptr) *low = parmrows[row].low;
    if (high != nullptr) *high = parmrows[row].high;
    return parmrows[row].value;
  };
  h.setparm = [](int row, double v, int octet) { setparms.emplace_back(row, v, octet); };
  h.parminfo = [](int row, const char** description, const char**, char*) {
    if (description != nullptr && row >= 0 && row <= 1) *description = parmrows[row].name;
    return 2;
  };
  return h;
}();
const KNOBPAGES configpages = [] {
  KNOBPAGES p;
  p.showconfigpage = [](int) { configdraws++; };
  return p;
}();

class CONFIGPAGE : public FUNCTIONKNOBS {
 protected:
  void SetUp() override {
    FUNCTIONKNOBS::SetUp();
    // 10.0.0.1 in network byte order; the address row has no bounds of its own.
    parmrows[0] = {8, double(10u | (1u << 24)), 0, 0, "Console IP address"};
    parmrows[1] = {0, 5, 0, 10, "Number"};
    setparms.clear();
    configdraws = 0;
    shellscope.install(parmhooks);
    knobscope.install(configpages);
    consolestate.fmode = 33;
    consolestate.configpage[1] = 0;
  }
};

TEST_F(CONFIGPAGE, KnobsEightToFifteenEditTheAddressOctets) {
  turn(9, 1);
  ASSERT_EQ(setparms.size(), 1u);
  EXPECT_EQ(setparms[0], std::make_tuple(0, 11.0, 0));
  EXPECT_EQ(configdraws, 1);
  turn(15, -2);  // octet 3 of 1 down by 2 stops at 0
  ASSERT_EQ(setparms.size(), 2u);
  EXPECT_EQ(setparms[1], std::make_tuple(0, 0.0, 3));
  for (int i = 0; i < 4; i++) turn(8, 1);  // the even knob is five times finer
  EXPECT_EQ(setparms.size(), 2u);
  turn(8, 1);
  EXPECT_EQ(setparms.size(), 3u);
  turn(3, 1);  // knobs 0..7 do nothing on this page
  EXPECT_EQ(setparms.size(), 3u);
}

TEST_F(CONFIGPAGE, ARowThatIsNotAnAddressChangesNothing) {
  consolestate.configpage[1] = 1;
  turn(9, 5);
  EXPECT_TRUE(setparms.empty());
  EXPECT_EQ(configdraws, 0);
}

// ---- Mic pre-amp page ----

TEST_F(FUNCTIONKNOBS, MicPageStepsTheParameterOfTheKnobOnTheSelectedChannelOnly) {
  consolestate.fmode = 15;
  store("SELECT/MIC/ANALGAIN", 62);
  turn(2, 2);  // code 2 is the analogue gain; range 64 over a knob of 128: half steps
  EXPECT_EQ(consolestate.activeparm, PARM_MICPRE);
  EXPECT_EQ(consolestate.activeindex, 2);
  EXPECT_EQ(value("SELECT/MIC/ANALGAIN"), 63);
  turn(2, 4);
  EXPECT_EQ(value("SELECT/MIC/ANALGAIN"), 63);
  // A bus has no mic pre-amp: nothing is named or stepped.
  consolestate.activeparm = PARM_NONE;
  consolestate.selchan = {0, CHANTYPE_MIXBUS};
  turn(2, -4);
  EXPECT_EQ(consolestate.activeparm, PARM_NONE);
  EXPECT_EQ(value("SELECT/MIC/ANALGAIN"), 63);
}

// Knob 15 steps the phantom level, a setting no mic/pre mask names: range 4 over a knob of
// 128 gives a unit every 32 encoder steps, and the level stops at 3.
TEST_F(FUNCTIONKNOBS, MicPageKnobFifteenStepsThePhantomLevel) {
  consolestate.fmode = 15;
  turn(15, 16);
  EXPECT_EQ(consolestate.activeparm, PARM_MICPRE);
  EXPECT_EQ(consolestate.activeindex, 15);
  EXPECT_EQ(value("SELECT/MIC/PHLEVEL"), 0);
  turn(15, 16);
  EXPECT_EQ(value("SELECT/MIC/PHLEVEL"), 1);
  turn(15, 32);
  EXPECT_EQ(value("SELECT/MIC/PHLEVEL"), 2);
  turn(15, 32);
  EXPECT_EQ(value("SELECT/MIC/PHLEVEL"), 3);
  turn(15, 32);
  EXPECT_EQ(value("SELECT/MIC/PHLEVEL"), 3);
  turn(15, -32);
  EXPECT_EQ(value("SELECT/MIC/PHLEVEL"), 2);
}

// ---- Plug-in parameter page ----

TEST_F(FUNCTIONKNOBS, PluginPageSendsTheRawStepToTheParameterOfTheRow) {
  consolestate.fmode = 42;
  consolestate.insertsel = 1;
  consolestate.parmoffset = 2;
  store("SELECT/INSERT/IDENT", 7, 1);
  auto* d = new PLUGINDESCR;
  d->setcount(6);
  d->params[5] = new PLUGINPARMDESCR_IDENT;
  core.plugins[7] = d;
  turn(3, -4);  // row 5
  EXPECT_EQ(delta("SELECT/INSERT/PARM", 1, 5), -4);
  EXPECT_EQ(object("SELECT/INSERT/PARM", 1, 5)->gettouched(), 1);
  EXPECT_EQ(consolestate.insparmsel, 3);
  turn(2, 1);  // row 4 has no parameter descriptor
  EXPECT_EQ(delta("SELECT/INSERT/PARM", 1, 4), 0);
  EXPECT_EQ(consolestate.insparmsel, 3);
}

// ---- Channel pages: dynamics and EQ ----

TEST_F(FUNCTIONKNOBS, DynamicsKnobsSendTheRawStepAndNameTheParameter) {
  consolestate.fmode = 0;
  consolestate.dynsel = 1;
  const int params[8] = {2, 4, 1, 7, 0, 0, 6, 6};
  for (int k = 0; k < 8; k++) {
    SCOPED_TRACE(k);
    const int32_t before = delta("MIX/CHAN/DYN/PARM", 0, 1, params[k]);
    turn(k, 3);
    EXPECT_EQ(delta("MIX/CHAN/DYN/PARM", 0, 1, params[k]), before + 3);
    EXPECT_EQ(consolestate.activeparm, PARM_DYN);
    EXPECT_EQ(consolestate.activesub, params[k]);
  }
}

TEST_F(FUNCTIONKNOBS, EqKnobsStepTheCurrentBandAndNameIt) {
  consolestate.fmode = 0;
  consolestate.eqbandsel = 3;
  turn(8, 5);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", 0, 3), 5);
  EXPECT_EQ(consolestate.activeparm, PARM_EQGAIN);  // the label "Gain Band 4"
  EXPECT_EQ(consolestate.activeindex, 3);
  EXPECT_EQ(value("MIX/CHAN/CUREQ", 0), 3);
  turn(10, -2);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/Q", 0, 3), -2);
  EXPECT_EQ(consolestate.activeparm, PARM_EQQ);
  turn(14, 1);
  EXPECT_EQ(delta("SELECT/EQGAIN"), 1);
  turn(15, 1);  // no knob 15
  EXPECT_EQ(consolestate.activeparm, PARM_EQQ);
}

TEST_F(FUNCTIONKNOBS, TheRawStepReachesTheEnginesDirectBinding) {
  RECORDINGENGINE engine;
  core.engine.store(&engine);
  consolestate.fmode = 51;
  consolestate.eqbandsel = 3;
  turn(8, 5);
  turn(8, -2);
  while (core.engineoutpass()) {
  }
  core.engine.store(nullptr);
  // SELECT's band passes the steps to the selected channel's band, whose binding is queued
  // once: the engine takes the steps added up.
  ASSERT_EQ(engine.steps.size(), 1u);
  EXPECT_EQ(engine.steps[0], (std::array<int, 2>{203, 3}));
}

TEST_F(FUNCTIONKNOBS, DynamicsPageTakesNoEqKnobAndEqPageNoDynamicsKnob) {
  consolestate.fmode = 52;
  turn(8, 5);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", 0, 0), 0);
  EXPECT_EQ(consolestate.activeparm, PARM_NONE);
  consolestate.fmode = 51;
  turn(0, 5);
  EXPECT_EQ(delta("MIX/CHAN/DYN/PARM", 0, 0, 2), 0);
  consolestate.fmode = 60;  // any other page
  turn(8, 5);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", 0, 0), 0);
}

TEST_F(FUNCTIONKNOBS, ShelfKnobsWorkTheShelfBandOrNothing) {
  consolestate.fmode = 0;
  workingconfig.enginekind = workingconfig.enginefilekind = 14;
  turn(12, 2);  // the high shelf is the last band
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/FREQUENCY", 0, 3), 2);
  EXPECT_EQ(value("SELECT/EQBAND/SEL", 3), 1);
  turn(13, -1);  // the low shelf is band 0
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/FREQUENCY", 0, 0), -1);
  // The shelf knob names no parameter itself; the band key it chooses is a radio key whose
  // band choice names the band's frequency.
  EXPECT_EQ(consolestate.activeparm, PARM_EQFREQ);
  workingconfig.enginekind = workingconfig.enginefilekind = 6;  // an engine without a high shelf
  turn(12, 2);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/FREQUENCY", 0, 3), 2);
}

TEST_F(FUNCTIONKNOBS, AFrequencyStepSwitchesACutBandForTheEnginesThatNeedIt) {
  consolestate.fmode = 0;
  consolestate.eqbandsel = 0;
  workingconfig.enginefilekind = 0;
  store("SELECT/EQBAND/ON", 1, 0);
  store("SELECT/EQBAND/FREQUENCY", 0, 0);
  turn(9, -1);
  EXPECT_EQ(value("SELECT/EQBAND/ON", 0), 0);
  workingconfig.enginefilekind = 14;
  store("SELECT/EQBAND/ON", 1, 0);
  turn(9, -1);
  EXPECT_EQ(value("SELECT/EQBAND/ON", 0), 1);
}

TEST_F(FUNCTIONKNOBS, WithoutASelectedChannelTheChannelPagesDoNothing) {
  consolestate.fmode = 0;
  consolestate.selchan = {-1, 0};
  turn(8, 5);
  turn(0, 5);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", 0, 0), 0);
  EXPECT_EQ(consolestate.activeparm, PARM_NONE);
}

TEST_F(FUNCTIONKNOBS, TheKnobIsCentredBeforeEveryTurnAndNeverCaptured) {
  AOBJECT* knob = object("ANCIL/UPPER/UKNOBS", 4);
  EXPECT_FALSE(knob->capturemode(0, false, nullptr));
  turn(4, 3);
  EXPECT_EQ(knob->getvalue(), 67);
  turn(4, -70);  // wraps at the knob's range: clamped to the bottom
  EXPECT_EQ(knob->getvalue(), 0);
}

}  // namespace
