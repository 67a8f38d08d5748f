// Plug-ins and inserts, EQ and dynamics through the plug-in pages, and the current-channel
// requests, against a recording host and manager: the descriptors and lines the engine
// makes from what the DAW shows, the moves it makes from console controls, and indices or
// values outside their tables ignored.
#include <cmath>
#include <cstdio>
#include <limits>

#include "tests/hui/huitest.h"
#include "tests/huiengine/huienginetest.h"

using namespace huienginetest;

namespace {

constexpr int CH = 3;  // the plug-in channel of most tests: strip 3 of unit 0

class PLUGINS : public ENGINETEST {
 protected:
  void SetUp() override {
    ENGINETEST::SetUp();
    manager->SetPluginChannelForTest(CH);
  }
  void inserts(std::initializer_list<const char*> names) {
    HUIPLUGINDISPLAY& pd = huiPluginDisplay;
    SCOPEDLOCK hold(pd.textlock);
    int i = 0;
    for (const char* n : names) {
      std::snprintf(pd.insertnames[i], sizeof pd.insertnames[i], "%s", n);
      ++i;
    }
  }
  void paramnames(std::initializer_list<const char*> names) {
    HUIPLUGINDISPLAY& pd = huiPluginDisplay;
    SCOPEDLOCK hold(pd.textlock);
    int i = 0;
    for (const char* n : names) {
      std::snprintf(pd.paramnames[i], sizeof pd.paramnames[i], "%s", n);
      ++i;
    }
  }
  // The insert on the current page of the DAW's plug-in display: moves need no selection.
  void showing(int slot, int page) {
    huiPluginDisplay.currentinsert = slot;
    huiPluginDisplay.currentpage = page;
    huiPluginDisplay.pagecount = 8;
  }
  void current(int channel, int slot) {
    HuiEngineState().consoleChannel = channel;
    HuiEngineState().currentSlot = slot;
  }
};

TEST(DISPLAYNAME, InsertNamesAsTheConsoleShowsThem) {
  struct CASE {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},       {">x", "M-x"},          {"@x", "x - INACTIVE"}, {"x=2", "S-x"},
               {"x=5", "5-x"}, {"x=y", "?-x=y"},       {"x", "M-x"},           {">@Verb", "Verb - INACTIVE"},
               {"x=", "?-x="}};
  for (const CASE& c : cases) EXPECT_EQ(DisplayName(c.in), c.out) << c.in;
  EXPECT_EQ(DisplayName(nullptr), "");
}

TEST_F(PLUGINS, EncoderStepsKeepTheCountsTheScaleLeft) {
  HUIENGSTATE& s = HuiEngineState();
  s.encoderPosition[12][5] = 9990;
  EXPECT_EQ(EncoderSteps(5, 12, 10, 1.0), 20);  // across the wrap
  EXPECT_EQ(s.encoderPosition[12][5].load(), 10);
  s.encoderPosition[30][0] = 100;
  EXPECT_EQ(EncoderSteps(0, 30, 104, 0.4), 1);
  EXPECT_EQ(s.encoderPosition[30][0].load(), 103);  // one count behind
  EXPECT_EQ(EncoderSteps(0, 30, 90, 1.0), -13);
  // Outside the tables or not a position: nothing, nothing stored.
  EXPECT_EQ(EncoderSteps(0, 44, 500, 1.0), 0);
  EXPECT_EQ(EncoderSteps(-1, 12, 500, 1.0), 0);
  EXPECT_EQ(EncoderSteps(0, 30, std::nan(""), 1.0), 0);
  EXPECT_EQ(EncoderSteps(0, 30, 1e300, 1.0), 0);
  EXPECT_EQ(s.encoderPosition[30][0].load(), 90);
}

TEST_F(PLUGINS, InsertDisplayDescribesTheFourInsertsAndFindsEqAndDynamics) {
  HUIENGSTATE& s = HuiEngineState();
  inserts({"NO INSERT", "Cmp/LD3=2", "EQ37-BAND", ">VERB"});
  paramnames({"Byp", "Thrs", "", "Rat", "", "Atk", "", "Rel"});
  s.mixCurrentEvent.reset();
  HuiCallback().InsertDisplay(CH);

  const int base = CH * 5 + 2048;
  const PLUGINDESCR* empty = host.descriptor(base);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty->name, "");
  EXPECT_EQ(empty->flags, 1);
  EXPECT_EQ(empty->classes, 0);
  EXPECT_EQ(empty->count, 0);

  const PLUGINDESCR* dyn = host.descriptor(base + 1);
  ASSERT_NE(dyn, nullptr);
  EXPECT_STREQ(dyn->name, "S-Cmp/LD3");
  EXPECT_EQ(dyn->classes, 2);
  ASSERT_EQ(dyn->count, 16);
  EXPECT_EQ(host.param(base + 1, 0), "Bypass");
  EXPECT_EQ(dyn->params[0]->steps, 2);
  EXPECT_EQ(host.param(base + 1, 2), "Plug-in Window");
  EXPECT_EQ(host.param(base + 1, 6), "Page");
  EXPECT_EQ(dyn->params[6]->steps, 10000);
  EXPECT_EQ(host.param(base + 1, 9), "Byp");  // HUI position 0: a switch
  EXPECT_EQ(dyn->params[9]->steps, 2);
  EXPECT_EQ(host.param(base + 1, 8), "Thrs");  // position 1: a V-pot
  EXPECT_EQ(dyn->params[8]->steps, 10000);
  EXPECT_STREQ(host.descriptor(base + 3)->name, "M-VERB");

  // Mixed case is bypassed: off; upper case on.
  EXPECT_TRUE(host.has("Mc3I1p=0,0"));
  EXPECT_TRUE(host.has("Mc3I1p\"0,Off"));
  EXPECT_TRUE(host.has("Mc3I2p=0,1"));
  EXPECT_TRUE(host.has("Mc3I2p\"0,On"));
  EXPECT_EQ(s.dynSlot[CH][0].load(), 1);
  EXPECT_EQ(s.eqSlot[CH].load(), 2);
  EXPECT_TRUE(host.has("Mc3D0O=@1"));
  EXPECT_TRUE(host.has("Mc3E=@0"));
  EXPECT_TRUE(host.has("Mc3I2i=2065"));
  EXPECT_TRUE(host.has("Mc3e0G=@48"));
  EXPECT_TRUE(host.has("Mc3Xe=1"));
  EXPECT_TRUE(host.has("Mc3Xd0=1"));
  EXPECT_TRUE(host.has("Mc3Xd1=0"));
  EXPECT_TRUE(s.mixCurrentEvent.isset());  // the EQ moved: the current channel follows
  EXPECT_TRUE(traceholds("MCCse10"));
  EXPECT_EQ(s.insertPluginId[CH][3].load(), base + 3);
  {
    SCOPEDLOCK hold(s.pluginNamesLock);
    EXPECT_STREQ(s.insertNames[1], "S-Cmp/LD3");
  }
}

TEST_F(PLUGINS, EveryEqAndDynamicsNameIsFound) {
  HUIENGSTATE& s = HuiEngineState();
  for (const char* name : {"7-BandEQ3", "7-BndEQ3.", "EQ37-Band", "EQ37Bnd=2", "EQ37-Bnd.", "eq37-band"}) {
    inserts({name, "NO INSERT", "NO INSERT", "NO INSERT"});
    HuiCallback().InsertDisplay(CH);
    EXPECT_EQ(s.eqSlot[CH].load(), 0) << name;
  }
  for (const char* name : {"Cmprs/LD3", "Cmp/LD3=2", "Cmp/LD3."}) {
    inserts({"NO INSERT", "NO INSERT", name, "NO INSERT"});
    HuiCallback().InsertDisplay(CH);
    EXPECT_EQ(s.dynSlot[CH][0].load(), 2) << name;
    EXPECT_EQ(s.eqSlot[CH].load(), -1) << name;
  }
}

TEST_F(PLUGINS, NoPluginChannelDescribesNothing) {
  // Before an insert lamp is seen the plug-in channel is -1: -1 x 5 + 2048 + i would be the
  // fixed descriptors 2044-2047.
  manager->SetPluginChannelForTest(-1);
  inserts({"NO INSERT", "NO INSERT", "NO INSERT", "NO INSERT"});
  HuiCallback().InsertDisplay(-1);
  HuiEngineState().currentSlot = 0;
  HuiCallback().PluginPage(-1);
  EXPECT_TRUE(host.described.empty());
  EXPECT_TRUE(host.copy().empty());
  EXPECT_FALSE(traceholds("plug-in page of channel")) << "no channel is an ordinary state, no fault";
  // A number outside the channels that is not -1 is a fault, and says so.
  manager->SetPluginChannelForTest(300);
  HuiCallback().PluginPage(300);
  EXPECT_TRUE(traceholds("plug-in page of channel 300 outside 0-287 ignored"));
  EXPECT_TRUE(host.described.empty());
  // Another channel than the plug-in channel: nothing either.
  manager->SetPluginChannelForTest(CH);
  HuiCallback().InsertDisplay(CH + 1);
  EXPECT_TRUE(host.described.empty());
}

TEST_F(PLUGINS, PluginListEntriesAreDescribedByListNumber) {
  HUIENGSTATE& s = HuiEngineState();
  ASTRING names[17];
  for (int i = 0; i < 17; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "P%02d", i);
    names[i] = (i == 2 || i == 5) ? "    x" : n;
  }
  EXPECT_EQ(DescribeFullPlugin(&host, "D-Vrb", "D-Verb", 3, names, 17), 13);
  const PLUGINDESCR* d = host.descriptor(16 * 13);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "M-D-Verb");
  EXPECT_EQ(d->classes, 1);
  ASSERT_EQ(d->count, 16);  // Bypass and the first 15 named parameters
  EXPECT_EQ(host.param(16 * 13, 0), "Bypass");
  EXPECT_EQ(host.param(16 * 13, 2), "P01");
  EXPECT_EQ(host.param(16 * 13, 3), "P03");  // the blank P02 skipped
  EXPECT_EQ(host.param(16 * 13, 15), "P16");
  {
    SCOPEDLOCK hold(s.pluginNamesLock);
    EXPECT_EQ(s.pluginParamHui[13][3], 3);
    EXPECT_EQ(s.pluginParamIndex[13][2], -1);
    EXPECT_EQ(s.pluginParamIndex[13][4], 4);
    EXPECT_STREQ(s.pluginHuiName[13], "D-Vrb");
  }
  EXPECT_EQ(s.pluginDescribed[13].load(), 1);
  // The last list numbers: 2037 is number 2047, 2038 would be 2048 and is not described.
  EXPECT_EQ(DescribeFullPlugin(&host, "A", "Last", 2037, names, 1), 2047);
  EXPECT_NE(host.descriptor(16 * 2047), nullptr);
  EXPECT_EQ(DescribeFullPlugin(&host, "B", "Beyond", 2038, names, 1), 0);
  EXPECT_EQ(host.descriptor(16 * 2048), nullptr);
  EXPECT_EQ(DescribeFullPlugin(&host, "C", "", 4, names, 1), 0);

  host.take();
  HuiCallback().PluginSyncProgress(198, "X", "Xx", names, 1);
  EXPECT_TRUE(host.has("PDP=0"));
}

TEST_F(PLUGINS, ParameterDisplayBecomesEqLines) {
  HUIENGSTATE& s = HuiEngineState();
  s.eqSlot[CH] = 2;
  current(CH, 2);
  HuiCallback().ParameterDisplay(CH, 2, 3, "12.5k", 1);  // band 1 frequency
  EXPECT_TRUE(host.has("Mc3e1F#12500.000000"));
  EXPECT_TRUE(host.has("Mc3e1F="));
  EXPECT_TRUE(host.has("Mc3e0F=@"));
  EXPECT_EQ(s.currentEqBand.load(), 1);
  EXPECT_TRUE(host.has("Mc3I2p\"10,12.5k"));  // position 3 is descriptor parameter 10
  HuiCallback().ParameterDisplay(CH, 2, 2, " Shel", 0);   // band 1 type
  HuiCallback().ParameterDisplay(CH, 2, 34, " Shel", 0);  // band 5 type
  EXPECT_TRUE(host.has("Mc3e1T=1"));
  EXPECT_TRUE(host.has("Mc3e5T=3"));
  HuiCallback().ParameterDisplay(CH, 2, 4, " Out", 0);
  EXPECT_TRUE(host.has("Mc3e1O=0"));
  HuiCallback().ParameterDisplay(CH, 2, 43, "-3", 1);
  EXPECT_TRUE(host.has("Mc3G=-3"));
  // Outside the tables: ignored.
  host.take();
  HuiCallback().ParameterDisplay(CH, 4, 3, "1", 1);
  HuiCallback().ParameterDisplay(-1, 2, 3, "1", 1);
  HuiCallback().ParameterDisplay(CH, 2, -1, "1", 1);
  EXPECT_TRUE(host.copy().empty());
}

TEST_F(PLUGINS, ParameterDisplayBecomesDynamicsLines) {
  HUIENGSTATE& s = HuiEngineState();
  s.dynSlot[CH][0] = 1;
  current(CH, 0);
  HuiCallback().ParameterDisplay(CH, 1, 11, "-20", 1);  // threshold x 100
  HuiCallback().ParameterDisplay(CH, 1, 5, "300u", 1);  // attack in us
  HuiCallback().ParameterDisplay(CH, 1, 7, "1.5", 1);   // release in s
  HuiCallback().ParameterDisplay(CH, 1, 2, "x", 1);     // no console parameter
  EXPECT_TRUE(host.has("Mc3D0P0#-2000.000000"));
  EXPECT_TRUE(host.has("Mc3D0P2#0.300000"));
  EXPECT_TRUE(host.has("Mc3D0P4#1500.000000"));
  EXPECT_EQ(host.count("Mc3D0P-1"), 0);
  EXPECT_TRUE(host.has("Mc3D0P6=@"));  // page 1 lines fogged on page 0
  EXPECT_TRUE(host.has("Mc3D0P1="));
}

TEST_F(PLUGINS, SendExistsMarksTheEqPageOfEveryChannel) {
  HUIENGSTATE& s = HuiEngineState();
  s.eqSlot[CH] = 0;
  host.counting = true;
  HuiCallback().SendExists(CH, 0, 1);
  host.counting = false;
  EXPECT_EQ(host.posted.load(), 2016u + 16u);
  HuiCallback().SendExists(CH, 0, 1);
  EXPECT_EQ(host.count("Mc"), 2016);
  EXPECT_TRUE(host.has("Mc3XE2=0"));  // band 2 is on page 1
  EXPECT_TRUE(host.has("Mc3XE1=1"));
  EXPECT_TRUE(host.has("Mc4XE2=1"));
  EXPECT_TRUE(host.has("SD0s7=1"));
}

TEST_F(PLUGINS, EqAndDynamicsMovesReachTheirPositions) {
  HUIENGSTATE& s = HuiEngineState();
  current(CH, 2);
  s.eqSlot[CH] = 2;
  s.dynSlot[CH][0] = 1;
  // EQ gain of band 1 (position 5, page 0): V-pot 2 of the parameter knobs, 3 steps.
  showing(2, 0);
  step(4, {CH, 1}, 3);
  EXPECT_EQ(manager->count("0: B0 4A 43"), 1);
  EXPECT_EQ(s.eqPage.load(), 0);
  // Band 0's gain (position 48) moves only up, by one: its switch on page 6.
  showing(2, 6);
  s.inPluginWindow = 0;
  s.currentEqBand = 0;
  manager->take();
  DirectEntry(8, -5, false);
  EXPECT_TRUE(manager->take().empty());
  DirectEntry(8, 5, false);
  EXPECT_EQ(manager->count("0: B0 0F 1C B0 2F 42"), 1);
  // Dynamics position 7 on dynamics page 1 is position 15.
  showing(1, 1);
  s.dynPage = 1;
  manager->take();
  step(8, {CH, 0, 4}, -2);
  EXPECT_EQ(manager->count("0: B0 4B 02"), 1);
  EXPECT_EQ(s.dynPage.load(), 1);
}

TEST_F(PLUGINS, NoEqSlotPostsAndMovesNothing) {
  current(CH, 0);
  showing(0, 0);
  host.take();
  set(8, {CH, 0}, 1);
  set(12, {CH, 1}, 1);
  set(20, {CH, 0}, 2);
  step(4, {CH, 1}, 3);
  step(5, {CH, 1}, 3);
  step(6, {CH, 1}, 3);
  EXPECT_TRUE(host.copy().empty());
  EXPECT_TRUE(manager->take().empty());
  EXPECT_EQ(HuiEngineState().currentEqBand.load(), -1);
}

TEST_F(PLUGINS, IndicesOutsideTheTablesAreIgnored) {
  HUIENGSTATE& s = HuiEngineState();
  current(CH, 2);
  s.eqSlot[CH] = 2;
  showing(2, 0);
  set(12, {CH, 7}, 1);  // the console's eighth band
  step(4, {CH, 7}, 1);
  step(8, {CH, 2, 0}, 1);
  step(8, {CH, 0, 8}, 1);
  set(47, {4, 9}, 100);
  set(47, {0, 16}, 100);
  step(3, {-1, 9}, 1);
  EXPECT_TRUE(manager->take().empty());
  EXPECT_TRUE(traceholds("EQ band 7 outside 0-6 ignored"));
  // Values that are no integer.
  set(26, {0}, std::nan(""));
  set(26, {0}, 1e12);
  set(50, {0}, -std::numeric_limits<double>::infinity());
  set(49, {0}, std::nan(""));
  EXPECT_FALSE(s.windowOriginEvent.isset());
  EXPECT_EQ(s.lastRow.load(), -1);
  EXPECT_EQ(s.pluginPageState.load(), 0);
}

// The switches of a HUI key as the unit sends them: down, then up.
std::vector<std::string> tapped(int zone, int port) {
  char down[32], up[32];
  std::snprintf(down, sizeof down, "0: B0 0F %02X B0 2F %02X", zone, port | 0x40);
  std::snprintf(up, sizeof up, "0: B0 0F %02X B0 2F %02X", zone, port);
  return {down, up};
}
// The DAW lights or darkens a lamp of unit 0 (its ping first: a unit off line takes no lamp);
// what the unit answers is taken off the record.
void lamp(RECMANAGER* m, int zone, int port, bool on) {
  m->Feed(0, {0x90, 0x00, 0x00});
  m->Feed(0, {0xB0, 0x0C, static_cast<uint8_t>(zone), 0xB0, 0x2C, static_cast<uint8_t>(port | (on ? 0x40 : 0))});
  m->take();
}

// EQ in and out (function 8) and dynamics section in and out (function 14) switch the bypass
// of their insert with the channel marked as the echo channel for the time of the switch: the
// DAW's report of that very switch is not posted back (it would set the key the user just
// moved), a report after it is.
TEST_F(PLUGINS, EqAndDynamicsInAndOutSwitchTheBypassWithTheChannelMarkedAsTheEcho) {
  HUIENGSTATE& s = HuiEngineState();
  current(CH, 2);
  s.eqSlot[CH] = 2;
  s.dynSlot[CH][1] = 1;
  showing(2, 0);
  std::vector<int> echo;
  manager->onsend = [&](int, const uint8_t*, int) {
    echo.push_back(s.eqDynEchoChannel.load());
    HuiCallback().EqDynInOut(CH, 2, 0);  // the DAW's report of the switch, at once
  };
  host.take();
  set(8, {CH, 0}, 0);  // EQ out: the bypass goes on
  manager->onsend = nullptr;
  EXPECT_EQ(manager->take(), tapped(0x1C, 6));
  EXPECT_EQ(echo, (std::vector<int>{CH, CH}));
  EXPECT_EQ(s.eqDynEchoChannel.load(), -1);
  EXPECT_TRUE(host.copy().empty()) << "the report of the switch is not posted back";
  HuiCallback().EqDynInOut(CH, 2, 0);
  EXPECT_TRUE(host.has("Mc3E=1")) << "a report after the switch is";
  // The DAW has lit its bypass lamp: EQ in takes it off; EQ out again finds it on already.
  lamp(manager, 0x1C, 6, true);
  set(8, {CH, 0}, 1);
  EXPECT_EQ(manager->take(), tapped(0x1C, 6));
  lamp(manager, 0x1C, 6, true);
  set(8, {CH, 0}, 0);
  EXPECT_TRUE(manager->take().empty());
  EXPECT_TRUE(traceholds("==== Bypass is already in correct state"));

  // Dynamics section 1 (insert 1, shown): in takes its lit bypass off, marked the same way.
  showing(1, 0);
  lamp(manager, 0x1C, 6, true);
  echo.clear();
  manager->onsend = [&](int, const uint8_t*, int) { echo.push_back(s.eqDynEchoChannel.load()); };
  set(14, {CH, 1}, 1);
  manager->onsend = nullptr;
  EXPECT_EQ(manager->take(), tapped(0x1C, 6));
  EXPECT_EQ(echo, (std::vector<int>{CH, CH}));
  EXPECT_EQ(s.eqDynEchoChannel.load(), -1);
  // Section 0 has no insert, and section 2 is none: nothing moves.
  set(14, {CH, 0}, 0);
  set(14, {CH, 2}, 0);
  EXPECT_TRUE(manager->take().empty());
  // Another channel than the plug-in channel: traced, nothing moves.
  set(8, {CH + 1, 0}, 0);
  EXPECT_TRUE(manager->take().empty());
  EXPECT_TRUE(traceholds("can not control non current plug-in channel"));
  lamp(manager, 0x1C, 6, false);
}

// With the console in the plug-in row, the direct-control entry plays the current insert:
// function parameter 6 turns the page V-pot, 2 shows or hides the plug-in window, 0 sets the
// bypass, 8 to 15 the parameter at its position on the page shown. Function 52 carries the
// encoder's position (the difference since its last value moves), setvalue2 9 the steps
// themselves.
TEST_F(PLUGINS, InThePluginRowDirectEntryPlaysTheCurrentInsert) {
  HUIENGSTATE& s = HuiEngineState();
  current(CH, 1);
  showing(1, 0);
  s.inPluginWindow = 1;
  // setvalue2 9: a knob turned step by step moves the parameter at every step.
  step(9, {8}, 1);
  step(9, {8}, 1);
  step(9, {8}, -2);
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 48 41", "0: B0 48 41", "0: B0 48 02"}));
  // Function 52: the encoder at 5, then at 7, then still at 7.
  set(52, {8}, 5);
  set(52, {8}, 7);
  set(52, {8}, 7);
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 48 45", "0: B0 48 42"}));
  // Parameter 12 is the third knob (position 5); on page 2 of the insert shown that page's
  // position 13, the same knob on the page the DAW shows.
  huiPluginDisplay.currentpage = 1;
  step(9, {12}, 3);
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 4A 43"}));
  huiPluginDisplay.currentpage = 0;
  // 6: the page V-pot.
  step(9, {6}, -1);
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 4C 01"}));
  // 0: the bypass on (a dark lamp), then off (dark already: nothing).
  lamp(manager, 0x1C, 6, false);
  step(9, {0}, 1);
  EXPECT_EQ(manager->take(), tapped(0x1C, 6));
  step(9, {0}, -1);
  EXPECT_TRUE(manager->take().empty());
  // 2: the plug-in window shown (the alternate window key) and told to the console.
  manager->SetAltWindow(0);  // as the unit last knew it: not shown
  manager->take();
  host.take();
  step(9, {2}, 1);
  EXPECT_EQ(manager->take(), tapped(0x09, 5));
  EXPECT_TRUE(host.has("SI1W=1"));
  EXPECT_TRUE(host.has("Mc3I1p\"2,Displayed"));
  // 0 steps, an unmapped parameter and no current insert move nothing.
  step(9, {8}, 0);
  step(9, {3}, 4);
  current(CH, -1);
  step(9, {8}, 4);
  EXPECT_TRUE(manager->take().empty());
}

// The high band's on switch follows its frequency: it is pressed when the switch is lit with
// the frequency at 20 kHz or above, or dark below it; the low band's likewise at 20 Hz and
// below, or above it. With the Zembo console the switches are left alone.
TEST_F(PLUGINS, TheHighAndLowBandsSwitchWithTheirFrequency) {
  HUIENGSTATE& s = HuiEngineState();
  current(CH, 2);
  s.eqSlot[CH] = 2;
  struct CASE {
    int page;  // the band's page: 7 for band 6, 6 for band 0
    int pos;   // the band's frequency position
    const char* text;
    bool lit;  // the band's on switch (parameter switch 3 of its page) as the DAW shows it
    int zembo;
    bool pressed;
  };
  const CASE cases[] = {
      {7, 59, "19.5k", false, 0, true},  {7, 59, "19.5k", true, 0, false},
      {7, 59, "20.0k", true, 0, true},   {7, 59, "20.0k", false, 0, false},
      {6, 51, "21", false, 0, true},     {6, 51, "20", false, 0, false},
      {6, 51, "20", true, 0, true},      {6, 51, "1.2k", true, 0, false},
      {7, 59, "19.5k", false, 1, false}, {6, 51, "21", false, 1, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.lit ? " lit" : " dark") + (c.zembo ? " zembo" : ""));
    showing(2, c.page);
    lamp(manager, 0x1C, 4, c.lit);
    workingconfig.zembo = c.zembo;
    manager->take();
    HuiCallback().ParameterDisplay(CH, 2, c.pos, c.text, 1);
    EXPECT_EQ(manager->take(), c.pressed ? tapped(0x1C, 4) : std::vector<std::string>{});
  }
  workingconfig.zembo = 0;
  lamp(manager, 0x1C, 4, false);
}

TEST_F(PLUGINS, PluginParameterByPosition) {
  HUIENGSTATE& s = HuiEngineState();
  current(CH, 1);
  showing(1, 0);
  // Parameter 9 is HUI position 0: the first parameter switch, when the encoder moved.
  set(47, {1, 9}, 0);
  EXPECT_TRUE(manager->take().empty());
  set(47, {1, 9}, 7);
  EXPECT_EQ(manager->count("0: B0 0F 1C B0 2F 42"), 1);
  EXPECT_EQ(manager->count("0: B0 0F 1C B0 2F 02"), 1);
  // Parameter 8 is position 1: V-pot 0 by the steps.
  manager->take();
  set(47, {1, 8}, 4);
  EXPECT_EQ(manager->count("0: B0 48 44"), 1);
  EXPECT_TRUE(traceholds("Plugin parm changed dif = 4"));
  set(47, {1, 3}, 50);
  EXPECT_TRUE(traceholds("plugin parm :3 not mapped"));
  // Not the plug-in channel: nothing.
  manager->take();
  current(CH + 1, 1);
  set(47, {1, 9}, 200);
  EXPECT_TRUE(manager->take().empty());
  EXPECT_TRUE(traceholds("not controlling real current plug-in channel CAC:4 HPC:3"));
  // The plug-in list on the console: nothing either.
  current(CH, 1);
  s.pluginPageState = 3;
  step(3, {1, 9}, 1);
  EXPECT_TRUE(manager->take().empty());
}

TEST_F(PLUGINS, PluginWindowLines) {
  HUIENGSTATE& s = HuiEngineState();
  current(CH, 1);
  HuiCallback().ChannelInserts(1);
  EXPECT_EQ(s.pluginWindowByDaw.load(), 1);
  EXPECT_TRUE(host.has("Mc3I1p=2,1"));
  EXPECT_TRUE(host.has("Mc3I1p\"2,Displayed"));
  EXPECT_TRUE(host.has("SI1W=1"));
  host.take();
  set(51, {0}, 0);  // not the current insert
  EXPECT_TRUE(host.copy().empty());
  set(51, {1}, 0);
  EXPECT_TRUE(host.has("SI1W=0"));
  EXPECT_TRUE(host.has("Mc3I1p\"2,Hidden"));

  // Function 51 on the current insert: 0 hides the window, -1 keeps it as it is, any other
  // value shows it (a key of three states shows it lit in either); the alternate window key
  // is pressed only when the window changes.
  const std::vector<std::string> shown = {"Mc3I1p=2,1", "Mc3I1p\"2,Displayed", "SI1W=1"};
  const std::vector<std::string> hidden = {"Mc3I1p=2,0", "Mc3I1p\"2,Hidden", "SI1W=0"};
  const std::vector<std::string> none;
  struct CASE {
    double v;
    const std::vector<std::string>& lines;
    bool pressed;
  };
  const CASE cases[] = {
      {2, shown, true},    {-1, shown, false}, {1, shown, false},  {0, hidden, true},
      {-1, hidden, false}, {-3, shown, true},  {0.5, hidden, true}, {-1.5, hidden, false},
      {NAN, none, false},  {INFINITY, none, false},
  };
  manager->take();
  host.take();
  for (const CASE& c : cases) {
    set(51, {1}, c.v);
    EXPECT_EQ(host.take(), c.lines) << c.v;
    EXPECT_EQ(manager->take(), c.pressed ? tapped(0x09, 5) : none) << c.v;
  }
}

TEST_F(PLUGINS, ResyncWithoutPluginChannelScansNothing) {
  HUIENGSTATE& s = HuiEngineState();
  manager->SetPluginChannelForTest(-1);
  s.pluginCount = 3;
  ResyncPluginList();
  EXPECT_EQ(host.described, (std::vector<std::string>{"0 ", "1 ", "2 ", "3 ", "0 ", "16 ", "32 "}));
  EXPECT_EQ(host.copy(), (std::vector<std::string>{"PDP=20", "PDP=100"}));
  EXPECT_TRUE(traceholds("RESYNC PLUGINS END"));
  EXPECT_TRUE(s.resyncIdleEvent.isset());
}

TEST_F(PLUGINS, RefusedInstantiationShowsNotFound) {
  HUIENGSTATE& s = HuiEngineState();
  engine->instantiateplugin(0, CH, 1, 16 * 13);
  EXPECT_EQ(s.instantiating.load(), 1);
  engine->instantiateplugin(0, CH + 1, 2, 16 * 14);  // dropped while one runs
  EXPECT_EQ(s.instantiateChannel.load(), CH);
  InstantiateRequested();  // the manager cannot reach channel 3: refused
  EXPECT_EQ(host.copy(), (std::vector<std::string>{"Mc3I1i=2046", "PPA=1", "Mc3I1i=2045", "PPA=0"}));
  EXPECT_EQ(s.instantiating.load(), 0);
  EXPECT_TRUE(traceholds("instantiation failed"));
}

TEST_F(PLUGINS, PluginPageStateTwoAsksForThePageAndThreeStartsAResync) {
  HUIENGSTATE& s = HuiEngineState();
  s.mixCurrentEvent.reset();
  set(49, {0}, 2);
  EXPECT_TRUE(s.mixCurrentEvent.isset());
  {
    SCOPEDLOCK hold(s.mixCurrentLock);
    EXPECT_EQ(s.requestedPage, 0);
  }
  set(49, {0}, 3);
  EXPECT_TRUE(s.resyncRequestEvent.isset());
  EXPECT_EQ(s.pluginScanAbort.load(), 0);
}

// ---------------------------------------------------------------- current channel

TEST_F(PLUGINS, DawRowSelectAsksForTheEqSlot) {
  HUIENGSTATE& s = HuiEngineState();
  s.eqSlot[3] = 2;
  s.mixCurrentEvent.reset();
  set(50, {0}, 3 * 10000 + 3);
  EXPECT_EQ(s.lastRow.load(), 3);
  EXPECT_TRUE(s.mixCurrentEvent.isset());
  {
    SCOPEDLOCK hold(s.mixCurrentLock);
    EXPECT_EQ(s.requestedSlot, 2);
    EXPECT_EQ(s.requestedRow, 3);
  }
  EXPECT_TRUE(traceholds("DOVRAROW 3 CHANNEL:3"));
}

TEST_F(PLUGINS, CurrentChannelReportSelectsAndArmsTheDelayedChange) {
  HUIENGSTATE& s = HuiEngineState();
  current(0, 0);
  HuiCallback().CurrentChannel(0, 2);  // the current channel: nothing, even a new slot
  EXPECT_TRUE(host.selected.empty());
  EXPECT_EQ(s.delayedChangeArmed.load(), 0);
  HuiCallback().CurrentChannel(5, -1);
  EXPECT_EQ(host.selected, (std::vector<std::string>{"Mc5"}));
  EXPECT_EQ(s.delayedChangeArmed.load(), 1);
  {
    SCOPEDLOCK hold(s.mixCurrentLock);
    EXPECT_EQ(s.requestedChannel, 5);
    EXPECT_EQ(s.dawSelected, 1);
  }
  host.selectok = false;
  HuiCallback().CurrentChannel(6, -1);
  EXPECT_TRUE(traceholds("Bad thing - cant set tesk to 6"));
  HuiCallback().CurrentChannel(400, -1);
  EXPECT_EQ(host.selected.size(), 2u);
}

// Row 4 with a KORVO key: every send's names are read and the console is told that the
// units carry no send's values any more.
TEST_F(PLUGINS, SendRowWithKorvoFogsEverySend) {
  HUIENGSTATE& s = HuiEngineState();
  huitest::FAKECLOCK clock;  // the name reads wait for texts no DAW sends
  SetHuiClock(&clock);
  manager->SetOnlineForTest(0, 1);
  current(0, 1);
  s.currentAux = 2;
  {
    SCOPEDLOCK hold(s.mixCurrentLock);
    s.requestedChannel = 1;
    s.requestedRow = 4;
    s.requestedKorvo = 1;
  }
  host.take();
  MixCurrentChangeJob(*manager);
  EXPECT_EQ(s.currentAux.load(), -1);
  EXPECT_TRUE(host.has("Mc1a2L=@"));
  EXPECT_TRUE(host.has("Mc1a0O=@"));
  manager->SetOnlineForTest(0, 0);
  SetHuiClock(nullptr);
}

TEST_F(PLUGINS, MixCurrentChangeJobMakesTheRequestCurrentAndMarksTheWindow) {
  HUIENGSTATE& s = HuiEngineState();
  manager->SetOnlineForTest(0, 1);
  current(0, 1);
  s.eqSlot[2] = 0;
  set(50, {0}, 2 * 10000 + 3);
  set(19, {2}, 1);
  host.take();
  MixCurrentChangeJob(*manager);
  EXPECT_EQ(s.consoleChannel.load(), 2);
  EXPECT_EQ(s.currentSlot.load(), 0);  // row 3: the EQ slot
  EXPECT_EQ(s.channelSlot[0].load(), 0);
  EXPECT_TRUE(host.has("Sir=1"));
  EXPECT_TRUE(host.has("Mc2Ci="));
  EXPECT_TRUE(host.has("Mc1Ci=@"));
  EXPECT_TRUE(host.has("Mc2D0O=@"));
  EXPECT_FALSE(host.has("Mc2E=@"));  // its EQ is the current slot
  // The DAW changed its current channel: made current again, nothing stored under -1.
  host.take();
  HuiCallback().MixCurrentChange();
  MixCurrentChangeJob(*manager);
  EXPECT_EQ(s.consoleChannel.load(), 2);
  EXPECT_EQ(s.currentSlot.load(), 0);
  EXPECT_TRUE(host.has("Mc2Ci="));
  manager->SetOnlineForTest(0, 0);
}

// The EQ's overall gain the DAW shows (position 43: page 6, the second knob) reaches the
// console as the line "Mc<channel>G=<n>", n the text read as a number and truncated as every
// number from outside: toward zero, held at the 32-bit ends, 0 for what is no number. The
// text goes the whole way: the main display of unit 0, the unit's publishing ticks, the
// manager, the engine's callback and the host's posted lines.
TEST_F(PLUGINS, TheDawsEqGainTextReachesTheConsoleTruncatedAndHeld) {
  HUIENGSTATE& s = HuiEngineState();
  huitest::FAKECLOCK clock;
  SetHuiClock(&clock);
  s.eqSlot[CH] = 2;
  current(CH, 2);
  showing(2, 5);
  CKorvoHUI& unit = *manager->GetUnit(0);
  manager->Feed(0, {0x90, 0x00, 0x00});                    // the DAW's ping: unit 0 online
  manager->Feed(0, {0xB0, 0x0C, 0x1C, 0xB0, 0x2C, 0x40});  // the DAW lights parameter edit
  ASSERT_EQ(unit.GetParamEdit(), 1);
  // What earlier work left to publish goes first.
  for (int tick = 0; tick < 20; ++tick) {
    clock.Advance(40);
    unit.UnitTick();
  }
  struct CASE {
    const char* value;  // six characters: the knob's value field
    const char* line;
  };
  const CASE cases[] = {
      {" 3e9  ", "Mc3G=2147483647"},  {"-3e9  ", "Mc3G=-2147483648"}, {" 1e30 ", "Mc3G=2147483647"},
      {" inf  ", "Mc3G=2147483647"},  {"-inf  ", "Mc3G=-2147483648"}, {" nan  ", "Mc3G=0"},
      {" 12.7 ", "Mc3G=12"},          {"-12.7 ", "Mc3G=-12"},         {"-0.9  ", "Mc3G=0"},
      {"+6    ", "Mc3G=6"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.value);
    host.take();
    const std::string lower = std::string("Outp+1.0  Gain") + c.value + "Freq 1k00 Q    0.70 ";
    ASSERT_EQ(lower.size(), 40u);
    unit.DisplayText("Page 6/ 8 EQ3 7-Band             (Ins 3)", lower.c_str());
    for (int tick = 0; tick < 10; ++tick) {
      clock.Advance(40);
      unit.UnitTick();
    }
    std::vector<std::string> gains;
    for (const std::string& l : host.take())
      if (l.rfind("Mc3G=", 0) == 0) gains.push_back(l);
    EXPECT_EQ(gains, std::vector<std::string>{c.line});
  }
  manager->Feed(0, {0xB0, 0x0C, 0x1C, 0xB0, 0x2C, 0x00});
  unit.GoOffline();
  manager->SetOnlineForTest(0, 0);
}

// Function 13 stores the dynamics section the console selects as it is sent (truncated as
// every number): the direct-control entry then plays section 0 or 1, and nothing for any
// other section. Only while the plug-in channel is the current channel.
TEST_F(PLUGINS, SelectingADynamicsSectionStoresItAsSent) {
  HUIENGSTATE& s = HuiEngineState();
  current(CH, 1);
  s.dynSlot[CH][0] = 1;
  s.dynSlot[CH][1] = -1;
  showing(1, 0);
  auto selections = [](int section) {
    const std::string text = "TESK: Select current DYN.. " + std::to_string(section) + "\n";
    const std::string all = tracetext();
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  };
  struct CASE {
    double v;
    int section;
    int traced;  // "Select current DYN" lines for the section: only a section with an insert
  };
  const CASE cases[] = {
      {0, 0, 1},          {1, 1, 0},           {2, 2, 0},       {-1, -1, 0},
      {1.9, 1, 0},        {0.5, 0, 1},         {std::nan(""), 0, 1},
      {1e12, INT32_MAX, 0}, {-std::numeric_limits<double>::infinity(), INT32_MIN, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.v);
    const int before = selections(c.section);
    set(13, {CH, 0}, c.v);
    EXPECT_EQ(s.currentDyn.load(), c.section);
    EXPECT_EQ(selections(c.section) - before, c.traced);
  }
  // Direct entry of parameter 0 (position 5 of section 0, V-pot 2 of the parameter knobs).
  set(13, {CH, 0}, 2);
  manager->take();
  DirectEntry(0, 3, false);
  EXPECT_TRUE(manager->take().empty()) << "section 2 has no positions";
  set(13, {CH, 0}, 0);
  DirectEntry(0, 3, false);
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 4A 43"}));
  // Another channel current in the console: the selection is not taken.
  current(CH + 1, 1);
  set(13, {CH, 0}, 1);
  EXPECT_EQ(s.currentDyn.load(), 0);
}

}  // namespace
