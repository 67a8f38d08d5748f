// The graphic console's knob panel: general and work knobs with their targets, buttons and
// touch sensors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "tests/knobs/knobsfixture.h"

namespace {

class GRCKNOBS : public KNOBTREE {
 protected:
  AOBJECT_HKLKNOB* knob(int i) { return as<AOBJECT_HKLKNOB>("HKILPANEL/CTRL/KNOB", i); }
  AOBJECT_HKLWKNOB* workknob(int i) { return as<AOBJECT_HKLWKNOB>("HKILPANEL/WORKCTRL/KNOB", i); }
  // A turn of d steps through a binding of factor 1.
  static void turn(AOBJECT* k, int d, double factor = 1.0) { k->input(raw(d), factor, 0.0); }
  // Work strip s shows ordinary channel n.
  void showchannel(int s, int n) {
    store("WORK/CHAN/SELTYPE", CHANTYPE_CHANNEL, s);
    store("WORK/CHAN/SELNO", n + 1, s);
  }
};

TEST_F(GRCKNOBS, AKnobWithoutATargetStaysCentred) {
  turn(knob(0), 5);
  EXPECT_EQ(knob(0)->getvalue(), 64);
}

TEST_F(GRCKNOBS, FactorsOfTheBindingAndOfTheKnobListTruncate) {
  AOBJECT_HKLKNOB* k = knob(2);
  k->target = object("SELECT/EQGAIN");
  turn(k, 1, 0.5);  // the binding's factor truncates to 0: no step at all
  EXPECT_EQ(delta("SELECT/EQGAIN"), 0);
  k->scale = 0.4;   // the list's factor: each step truncates to 0
  for (int i = 0; i < 5; i++) turn(k, 1);
  EXPECT_EQ(delta("SELECT/EQGAIN"), 0);
  k->scale = 2.5;
  turn(k, 1);
  EXPECT_EQ(delta("SELECT/EQGAIN"), 2);
  turn(k, 3, 2.0);  // six steps x 2.5
  EXPECT_EQ(delta("SELECT/EQGAIN"), 17);
  EXPECT_EQ(k->getvalue(), 64);
}

TEST_F(GRCKNOBS, FactorsPastTheRangeAreHeldAtItsEndsAndNotANumberMakesNoStep) {
  struct ROW {
    double factor, scale;
    int d;
    int32_t delta;
  };
  const ROW rows[] = {
      {1.0, 1e308, 1, INT32_MAX},  {1.0, -1e308, 1, INT32_MIN}, {1.0, INFINITY, -1, INT32_MIN},
      {1.0, NAN, 1, 0},            {NAN, 2.0, 1, 0},            {1.0, 2.5, -3, -7},
  };
  AOBJECT_HKLKNOB* k = knob(2);
  k->target = object("SELECT/EQGAIN");
  for (const ROW& r : rows) {
    object("SELECT/EQGAIN")->delta.store(0);
    k->scale = r.scale;
    turn(k, r.d, r.factor);
    EXPECT_EQ(delta("SELECT/EQGAIN"), r.delta) << r.factor << " " << r.scale << " " << r.d;
    EXPECT_EQ(k->getvalue(), 64);
  }
}

TEST_F(GRCKNOBS, FollowingAFunctionKnobOnTheNetworkPage) {
  consolestate.fmode = 35;
  NETPAGE& page = core.netpage;
  knob(9)->target = core.rootobject;
  knob(1)->target = core.rootobject;
  turn(knob(9), 3);
  EXPECT_EQ(page.gateway[0], 3);
  turn(knob(1), 2);
  EXPECT_EQ(page.address[0], 2);
  EXPECT_EQ(page.edited, 1);
  page.gateway[0] = 255;
  page.edited = 0;
  turn(knob(9), 1);
  EXPECT_EQ(page.edited, 0);
  page.dhcp = 1;
  turn(knob(1), 2);
  EXPECT_EQ(page.address[0], 2);
}

// The configuration page's address row for the knob tests: 10.11.12.13 in network byte
// order; setparm records its calls.
inline std::vector<std::tuple<int, double, int>> grcsetparms;
inline int grcconfigdraws = 0;
inline double grcaddress = 0;
const SHELLHOOKS grcparmhooks = [] {
  SHELLHOOKS h;
  h.getparm = [](int row, const void**, int* type, double*, double*, uint32_t*, int*) -> double {
    if (type != nullptr) *type = row == 4 ? 8 : 0;  // row 4 an IP Address, the others numbers
    return row == 4 ? grcaddress : 7.0;
  };
  h.setparm = [](int row, double v, int octet) { grcsetparms.emplace_back(row, v, octet); };
  return h;
}();
const KNOBPAGES grcconfigpages = [] {
  KNOBPAGES p;
  p.showconfigpage = [](int) { grcconfigdraws++; };
  return p;
}();

// On the configuration page a general knob following function knob f (8 to 15) steps octet
// (f - 8) / 2 of an address row by its movement, unscaled, within 0 .. 255; knobs below 8,
// a row that is no address and a step that changes nothing set nothing.
TEST_F(GRCKNOBS, FollowingAFunctionKnobOnTheConfigurationPageStepsAnAddressOctet) {
  grcaddress = double(10u | 11u << 8 | 12u << 16 | 13u << 24);
  shellscope.install(grcparmhooks);
  knobscope.install(grcconfigpages);
  consolestate.fmode = 33;
  struct CASE {
    int row, knob, turn;
    std::vector<std::tuple<int, double, int>> set;
  };
  const CASE cases[] = {
      {4, 8, 3, {{4, 13.0, 0}}},     // 10 + 3
      {4, 9, -20, {{4, 0.0, 0}}},    // 10 - 20 stops at 0
      {4, 11, 2, {{4, 13.0, 1}}},    // 11 + 2
      {4, 12, 1, {{4, 13.0, 2}}},    // 12 + 1
      {4, 15, 40, {{4, 53.0, 3}}},   // 13 + 40
      {4, 7, 5, {}},                 // below 8: nothing
      {2, 10, 5, {}},                // not an address row
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << "knob " << c.knob << " turn " << c.turn << " row " << c.row);
    consolestate.configpage[1] = c.row;
    grcsetparms.clear();
    grcconfigdraws = 0;
    knob(c.knob)->target = core.rootobject;
    turn(knob(c.knob), c.turn);
    EXPECT_EQ(grcsetparms, c.set);
    EXPECT_EQ(grcconfigdraws, c.set.empty() ? 0 : 1);
    EXPECT_EQ(knob(c.knob)->getvalue(), 64) << "the knob re-centres";
  }
  // Near the top: 250 + 10 stops at 255; at 255 a further step changes nothing and sets
  // nothing.
  consolestate.configpage[1] = 4;
  knob(14)->target = core.rootobject;
  grcaddress = double(250u << 24);
  grcsetparms.clear();
  turn(knob(14), 10);
  EXPECT_EQ(grcsetparms, (std::vector<std::tuple<int, double, int>>{{4, 255.0, 3}}));
  grcaddress = double(255u << 24);
  grcsetparms.clear();
  turn(knob(14), 1);
  EXPECT_TRUE(grcsetparms.empty());
}

TEST_F(GRCKNOBS, FollowingAFunctionKnobElsewhereStepsThatKnob) {
  consolestate.fmode = 0;
  knob(8)->target = core.rootobject;
  turn(knob(8), 2);
  EXPECT_EQ(delta("ANCIL/UPPER/UKNOBS", 8), 2);
}

TEST_F(GRCKNOBS, SwitchesAreNeverSteppedAndMicTargetsAreSetAndTouched) {
  knob(3)->target = object("SELECT/EQBAND/ON");
  turn(knob(3), 1);
  EXPECT_EQ(delta("SELECT/EQBAND/ON"), 0);
  EXPECT_EQ(value("SELECT/EQBAND/ON"), 0);
  AOBJECT* gain = object("SELECT/MIC/ANALGAIN");
  gain->storevalue(63);
  knob(4)->target = gain;
  turn(knob(4), 2);
  EXPECT_EQ(gain->getvalue(), 63);
  EXPECT_EQ(gain->gettouched(), 1);
  turn(knob(4), -3);
  EXPECT_EQ(gain->getvalue(), 60);
  EXPECT_EQ(delta("SELECT/MIC/ANALGAIN"), 0);
}

TEST_F(GRCKNOBS, APluginParameterTargetBecomesTheCurrentRow) {
  consolestate.parmoffset = 1;
  knob(5)->target = object("SELECT/INSERT/PARM", 0, 4);
  turn(knob(5), 2);
  EXPECT_EQ(consolestate.insparmsel, 3);
  EXPECT_EQ(delta("SELECT/INSERT/PARM", 0, 4), 2);
}

TEST_F(GRCKNOBS, WhileAModeMemoryRecordsKnobsRestAndTouchesCapture) {
  consolestate.membit = 0;
  knob(2)->target = object("SELECT/EQGAIN");
  turn(knob(2), 4);
  EXPECT_EQ(delta("SELECT/EQGAIN"), 0);
  AOBJECT* touch = object("HKILPANEL/CTRL/TOUCH", 2);
  touch->press(SRC_GRC);
  EXPECT_EQ(touch->getvalue(), 0);
  consolestate.membit = -1;
  touch->press(SRC_GRC);
  EXPECT_EQ(touch->getvalue(), 1);
}

TEST_F(GRCKNOBS, TheGeneralButtonTogglesTheSendOfItsKnob) {
  AOBJECT* button = object("HKILPANEL/CTRL/BUTTON", 6);
  knob(6)->target = object("SELECT/AUXSEND/LEVEL", 2);
  button->press(SRC_GRC);
  EXPECT_EQ(value("SELECT/AUXSEND/ON", 2), 1);
  button->press(SRC_GRC);
  EXPECT_EQ(value("SELECT/AUXSEND/ON", 2), 0);
  knob(6)->target = object("SELECT/EQGAIN");
  button->press(SRC_GRC);
  EXPECT_EQ(value("SELECT/AUXSEND/ON", 2), 0);
}

TEST_F(GRCKNOBS, WorkKnobsKeepTheirPositionAndStepTheStripsTarget) {
  AOBJECT_HKLWKNOB* k = workknob(1);
  turn(k, 5);  // no target: only the knob's own position moves
  EXPECT_EQ(k->getvalue(), 69);
  // The strip's aux fader keeps no step of its own: it steps the current send (2) of the
  // channel the strip shows.
  showchannel(1, 0);
  store("WORK/CHAN/AUX/AUXSEL", 2, 1);
  k->target = object("WORK/CHAN/AUX/LEVELS", 1, 2);
  turn(k, -3);
  EXPECT_EQ(delta("MIX/CHAN/AUXSEND/LEVEL", 0, 2), -3);
  EXPECT_EQ(delta("WORK/CHAN/AUX/LEVELS", 1, 2), 0);
  store("DOVRASTATE/SYSTEM", 1);
  turn(k, -3);
  EXPECT_EQ(delta("MIX/CHAN/AUXSEND/LEVEL", 0, 2), -3);
  store("DOVRASTATE/SYSTEM", 0);
  AOBJECT* mic = object("WORK/CHAN/MIC/ANALGAIN", 1);
  k->target = mic;
  turn(k, 2);
  EXPECT_EQ(mic->getvalue(), 2);
  EXPECT_EQ(mic->gettouched(), 1);
}

TEST_F(GRCKNOBS, WorkButtonsToggleTheStripsSendKeys) {
  AOBJECT* button = object("HKILPANEL/WORKCTRL/BUTTON", 0);
  showchannel(0, 0);  // the strip's send keys act on the channel it shows
  workknob(0)->target = object("WORK/CHAN/AUX/AUXLEVEL", 0);
  store("WORK/CHAN/AUX/AUXSEL", 3, 0);
  button->press(SRC_GRC);
  EXPECT_EQ(value("WORK/CHAN/AUX/ON", 0, 3), 1);
  workknob(0)->target = object("WORK/CHAN/AUX/LEVELS", 0, 1);
  button->press(SRC_GRC);
  EXPECT_EQ(value("WORK/CHAN/AUX/ON", 0, 1), 1);
  store("DOVRASTATE/SYSTEM", 1);
  button->press(SRC_GRC);
  EXPECT_EQ(value("WORK/CHAN/AUX/ON", 0, 1), 1);
  EXPECT_EQ(button->getvalue(), 1);  // pressed before, untouched now
}

TEST_F(GRCKNOBS, OneWorkTouchIsHeldAtATime) {
  AOBJECT* first = object("HKILPANEL/WORKCTRL/TOUCH", 0);
  AOBJECT* second = object("HKILPANEL/WORKCTRL/TOUCH", 1);
  first->press(SRC_GRC);
  EXPECT_EQ(consolestate.knobtouch.load(), first);
  second->press(SRC_GRC);
  EXPECT_EQ(second->getvalue(), 0);
  second->release(SRC_GRC);
  EXPECT_EQ(consolestate.knobtouch.load(), first);
  first->release(SRC_GRC);
  EXPECT_EQ(consolestate.knobtouch.load(), nullptr);
  EXPECT_EQ(first->getvalue(), 0);
  second->press(SRC_GRC);
  EXPECT_EQ(consolestate.knobtouch.load(), second);
}

}  // namespace
