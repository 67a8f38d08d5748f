// The active-parameter knob by page and by active parameter, and its capture.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/engineiface.h"
#include "foundation/sysutil.h"
#include "objects/encoder.h"
#include "objects/links.h"
#include "objects/scenefiles.h"
#include "tests/knobs/knobsfixture.h"
#include "tests/support/tracecapture.h"

namespace {

// What the page services were asked.
inline std::vector<std::string> pagecalls;
const KNOBPAGES recordedpages = [] {
  KNOBPAGES p;
  p.showconfigpage = [](int) { pagecalls.emplace_back("config"); };
  return p;
}();

// A cue list of n cues, one a group at every level; the cursor on the first.
void cuelist(int n) {
  CONSOLESTATE& cs = consolestate;
  cs.scenecount = 0;
  for (int i = 0; i < n; i++) {
    SCENEDATA d;
    d.key = scenekey(i + 1, 0, 0);
    cs.sceneindex.setatgrow(cs.scenecount++, d);
  }
  cs.scenecursor = 0;
}

class ACTIVEKNOB : public KNOBTREE {
 protected:
  void SetUp() override {
    KNOBTREE::SetUp();
    pagecalls.clear();
    knobscope.install(recordedpages);
    capture.emplace();
  }
  void turn(int d, int element = 0) {
    object("ANCIL/UPPER/ACTIVEPARM", element)->input(raw(d), 1.0, 0.0);
  }
  bool traced(const std::string& text) {
    for (const std::string& t : capture->writes()) {
      if (t.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::optional<TRACECAPTURE> capture;  // from the end of SetUp
};

TEST_F(ACTIVEKNOB, CueListMovesOneEntryPerWholeStep) {
  CONSOLESTATE& cs = consolestate;
  cs.fmode = 6;
  cs.scenelevel = 0;
  cuelist(5);
  turn(1);
  EXPECT_EQ(cs.scenecursor, 0);  // half a step waits in the accumulator
  turn(1);
  EXPECT_EQ(cs.scenecursor, 1);
  EXPECT_EQ(cs.currentkey, scenekey(2, 0, 0)) << "the current key follows the cursor";
  turn(6);  // a fast turn still moves one entry
  EXPECT_EQ(cs.scenecursor, 2);
  turn(-2);
  EXPECT_EQ(cs.scenecursor, 1);
  workingconfig.zembo = 1;  // unscaled
  turn(1);
  EXPECT_EQ(cs.scenecursor, 2);
  EXPECT_EQ(cs.activeparm, PARM_NONE);
}

TEST_F(ACTIVEKNOB, DestinationDigitFromTheKeypadModeAndTheListLevel) {
  CONSOLESTATE& cs = consolestate;
  cs.fmode = 7;
  cs.scenelevel = 2;
  cs.keypadmode = 2;  // the scene digit
  turn(2);
  EXPECT_EQ(std::vector<int>(cs.scenedestkey, cs.scenedestkey + 3), (std::vector<int>{0, 1, 0}));
  cs.keypadmode = 1;  // the act digit
  turn(2);
  EXPECT_EQ(std::vector<int>(cs.scenedestkey, cs.scenedestkey + 3), (std::vector<int>{1, 1, 0}));
  cs.keypadmode = 3;  // the cue digit, but not below the list level
  cs.scenelevel = 1;
  turn(-2);
  EXPECT_EQ(std::vector<int>(cs.scenedestkey, cs.scenedestkey + 3), (std::vector<int>{1, 0, 0}));
}

TEST_F(ACTIVEKNOB, FormatTablesMoveOneEntryAndStopAtTheEnds) {
  consolestate.fmode = 38;
  store("XPORT/FIELD/TYPE", 3);  // not in the table: starts from entry 0
  turn(4);                        // 4 x 40 / 128 = 1.25
  EXPECT_EQ(value("XPORT/FIELD/TYPE"), 2);
  store("XPORT/FIELD/TYPE", 8);
  turn(20);
  EXPECT_EQ(value("XPORT/FIELD/TYPE"), 8);
  consolestate.fmode = 39;
  consolestate.auxformat = 1;
  store("XPORT/AUX/TYPE", 5, 1);
  turn(-8);  // with the half entry left over: two entries' worth, one entry down
  EXPECT_EQ(value("XPORT/AUX/TYPE", 1), 2);
  EXPECT_TRUE(traced("aux ch"));
}

TEST_F(ACTIVEKNOB, NetworkMaskStepsBetweenTheThreeMasks) {
  consolestate.fmode = 35;
  NETPAGE& page = core.netpage;
  const uint8_t odd[4] = {255, 255, 255, 128};
  std::memcpy(page.mask, odd, 4);
  turn(32);
  EXPECT_EQ(page.edited, 0);  // half a step
  turn(32);
  EXPECT_EQ(std::vector<uint8_t>(page.mask, page.mask + 4),
            (std::vector<uint8_t>{255, 255, 0, 0}));
  EXPECT_EQ(page.edited, 1);
  const uint8_t top[4] = {255, 255, 255, 0};
  std::memcpy(page.mask, top, 4);
  page.edited = 0;
  turn(63);
  turn(63);
  EXPECT_EQ(std::vector<uint8_t>(page.mask, page.mask + 4), std::vector<uint8_t>(top, top + 4));
  EXPECT_EQ(page.edited, 1);
  page.dhcp = 1;
  page.edited = 0;
  turn(-63);
  turn(-63);
  EXPECT_EQ(page.edited, 0);
}

// The configuration page's rows: row 0 the engine type (a GUID row over the engine types),
// row 1 a number, row 2 a text.
inline std::vector<double> engineparms;
const SHELLHOOKS enginehooks = [] {
  SHELLHOOKS h;
  h.getparm = [](int row, const void**, int* type, double* low, double* high, uint32_t*,
                 int*) -> double {
    static constexpr int types[3] = {7, 0, 9};
    if (row < 0 || row > 2) return 0.0;
    *type = types[row];
    *low = 0;
    *high = 19;
    return row == 0 ? editedconfig.engineguid.data1 : 5.0;
  };
  h.setparm = [](int row, double v, int) {
    engineparms.push_back(v);
    if (row == 0) editedconfig.engineguid.data1 = static_cast<uint32_t>(v);
  };
  h.parminfo = [](int row, const char** description, const char**, char*) {
    static constexpr const char* names[3] = {"Engine type~", "LED meters red position", "Name"};
    if (row >= 0 && row <= 2) *description = names[row];
    return 3;
  };
  return h;
}();

TEST_F(ACTIVEKNOB, TheEngineTypeRowRefusesAnEngineTheConsoleCannotRun) {
  shellscope.install(enginehooks);
  consolestate.fmode = 33;
  consolestate.configpage[1] = 0;
  editedconfig.engineguid.data1 = 14;
  editedconfig.derive();
  engineparms.clear();
  turn(7);  // 7 x 19 / 128 > 1: one engine type up, to one of another engine file kind
  EXPECT_EQ(engineparms, std::vector<double>{15});
  EXPECT_EQ(editedconfig.engineguid.data1, 14u);
  EXPECT_EQ(editedconfig.enginefilekind, 14);
  EXPECT_EQ(pagecalls, std::vector<std::string>{"config"});
  // From 13 the way up reaches a supported engine: stored, then stored once more.
  editedconfig.engineguid.data1 = 13;
  engineparms.clear();
  turn(7);
  EXPECT_EQ(engineparms, (std::vector<double>{14, 14}));
  EXPECT_EQ(editedconfig.engineguid.data1, 14u);
}

TEST_F(ACTIVEKNOB, ConfigurationRowsStoreByTypeAndRedrawTheirViews) {
  shellscope.install(enginehooks);
  consolestate.fmode = 33;
  consolestate.configpage[1] = 2;  // a text row: nothing stored, the page redrawn
  engineparms.clear();
  turn(14);
  EXPECT_TRUE(engineparms.empty());
  EXPECT_EQ(pagecalls, std::vector<std::string>{"config"});
  consolestate.configpage[1] = 1;
  turn(14);
  EXPECT_EQ(engineparms, std::vector<double>{7});
}

TEST_F(ACTIVEKNOB, VersionsCursorStaysInsideTheList) {
  consolestate.fmode = 19;
  turn(10);
  EXPECT_EQ(core.archives.cursor, 0) << "no archives";
  consolestate.fmode = 20;
  core.archives.list.resize(3);
  turn(40);
  EXPECT_EQ(core.archives.cursor, 2);
  turn(-10);
  EXPECT_EQ(core.archives.cursor, 1);
}

TEST_F(ACTIVEKNOB, FadeAndPanTimesOnTheRecallEnablePage) {
  consolestate.fmode = 5;
  turn(6);  // 6 x 100 / 128: 4 units
  EXPECT_EQ(value("SELECT/SCENE/FADETIME"), 4);
  EXPECT_EQ(consolestate.modified, 1) << "the scene page keeps STORE lit";
  workingconfig.zembo = 1;
  turn(25, 1);  // element 1 on a Zembo console: d / 10
  EXPECT_EQ(value("SELECT/SCENE/PANTIME"), 2);
  turn(-9, 1);
  EXPECT_EQ(value("SELECT/SCENE/PANTIME"), 2);
}

TEST_F(ACTIVEKNOB, MachinePageChoosesTheTimeCodeTheMachineShows) {
  consolestate.fmode = 79;
  store("MACHINEPAGE/MACHINES/TIMECODES", 1111, 0, 1);
  store("MACHINEPAGE/MACHINES/TIMECODES", 2222, 0, 2);
  turn(20);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/TCTYPE"), 1);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/TIMECODE"), 1111);
  turn(60);
  turn(60);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/TCTYPE"), 2);
  EXPECT_EQ(value("MACHINEPAGE/MACHINES/TIMECODE"), 2222);
}

struct DIRECTCASE {
  int code;
  int row;
  int column;
  int element;
};

TEST_F(ACTIVEKNOB, ChannelParametersGoToTheirDirectEngineKnob) {
  consolestate.fmode = 0;
  const DIRECTCASE cases[] = {{34, 1, 0, 8},  {35, 0, 0, 9},  {36, 0, 0, 10}, {40, 0, 0, 4},
                              {40, 0, 3, 16}, {40, 1, 3, 5},  {40, 1, 7, 7},  {40, 2, 0, 16},
                              {40, 0, 8, 16}, {95, 0, 0, 16}, {18, 0, 0, 16}};
  for (const DIRECTCASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.row << " " << c.column);
    consolestate.activeparm = c.code;
    consolestate.activeindex = c.row;
    consolestate.activesub = c.column;
    // Code 18 on a bus: no X pan member.
    consolestate.selchan = c.code == 18 ? CHANREF{0, CHANTYPE_MIXBUS} : CHANREF{0, CHANTYPE_CHANNEL};
    const int32_t before = delta("SELECT/DIRECT/KNOB", c.element);
    turn(3);
    EXPECT_EQ(delta("SELECT/DIRECT/KNOB", c.element), before + 3);
  }
  EXPECT_TRUE(traced("active pn 3"));
}

TEST_F(ACTIVEKNOB, PanAndSendLevelGoToTheChannelsOwnMember) {
  consolestate.fmode = 0;
  consolestate.activeparm = PARM_FIELDPAN;
  consolestate.stemsel = 1;
  turn(2);
  EXPECT_EQ(delta("MIX/CHAN/FIELD/XPAN", 0, 1), 2);
  consolestate.activeparm = PARM_AUXLEVEL;
  consolestate.auxsel = 3;
  turn(-5);
  EXPECT_EQ(delta("MIX/CHAN/AUXSEND/LEVEL", 0, 3), -5);
  // A bus has no send levels: the step goes to direct knob 16.
  consolestate.selchan = {0, CHANTYPE_MIXBUS};
  turn(4);
  EXPECT_EQ(delta("SELECT/DIRECT/KNOB", 16), 4);
  // Without a selected channel nothing moves.
  consolestate.selchan = {-1, 0};
  turn(4);
  EXPECT_EQ(delta("SELECT/DIRECT/KNOB", 16), 4);
}

TEST_F(ACTIVEKNOB, PluginPageTurnsTheFunctionKnobOfTheCurrentParameter) {
  consolestate.fmode = 42;
  consolestate.insertsel = 0;
  store("SELECT/INSERT/IDENT", 9, 0);
  auto* d = new PLUGINDESCR;
  d->setcount(4);
  d->params[2] = new PLUGINPARMDESCR_IDENT;
  core.plugins[9] = d;
  consolestate.insparmsel = 2;
  store("ANCIL/UPPER/UKNOBS", 64, 2);
  turn(3);
  EXPECT_EQ(value("ANCIL/UPPER/UKNOBS", 2), 67);
  EXPECT_EQ(delta("SELECT/INSERT/PARM", 0, 2), 3);
  consolestate.insparmsel = 1;  // no descriptor of that row
  turn(3);
  EXPECT_EQ(value("ANCIL/UPPER/UKNOBS", 1), 0);
}

TEST_F(ACTIVEKNOB, MicPageStepsTheActiveMicParameter) {
  consolestate.fmode = 15;
  consolestate.activeindex = 8;  // trim
  store("SELECT/MIC/TRIM", 10);
  turn(4);
  EXPECT_EQ(value("SELECT/MIC/TRIM"), 12);
  consolestate.selchan = {0, CHANTYPE_MIXBUS};
  turn(4);
  EXPECT_EQ(value("SELECT/MIC/TRIM"), 12);
}

TEST_F(ACTIVEKNOB, AZemboConsoleFeedsTheFineKnobFromTheFirst) {
  workingconfig.zembo = 1;
  consolestate.fmode = 6;
  consolestate.scenelevel = 0;
  cuelist(3);
  store("ANCIL/UPPER/ACTIVEPARMSW", 1);
  object("ANCIL/UPPER/ACTIVEPARM", 0)->input(raw(1), 0.1, 0.0);
  // Element 1 took the step with ten times the factor: one whole step, one entry.
  EXPECT_EQ(consolestate.scenecursor, 1);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEPARM", 1), 65);
}

TEST_F(ACTIVEKNOB, CaptureOnlyWithAMemoryBeingRecorded) {
  auto* knob = as<AOBJECT_ACTKNOB>("ANCIL/UPPER/ACTIVEPARM");
  for (int fmode : {0, 5, 6, 33, 42}) {
    consolestate.fmode = fmode;
    EXPECT_FALSE(knob->capturemode(0, false, nullptr)) << fmode;
  }
  consolestate.membit = 1;
  consolestate.fmode = 5;
  EXPECT_TRUE(knob->capturemode(0, false, nullptr));
  consolestate.fmode = 6;
  EXPECT_FALSE(knob->capturemode(0, false, nullptr));
  consolestate.fmode = 0;
  consolestate.activeparm = PARM_EQGAIN;
  EXPECT_TRUE(knob->capturemode(0, false, nullptr));
  consolestate.activeparm = 77;  // no object: handled all the same
  EXPECT_TRUE(knob->capturemode(0, false, nullptr));
  consolestate.selchan = {-1, 0};
  EXPECT_FALSE(knob->capturemode(0, false, nullptr));
}

TEST_F(ACTIVEKNOB, TakeFractionKeepsTheSignedRest) {
  AOBJECT_ACTKNOB knob;
  EXPECT_EQ(knob.takefraction(0.75), 0);
  EXPECT_EQ(knob.takefraction(0.5), 1);
  EXPECT_DOUBLE_EQ(knob.accumulator, 0.25);
  EXPECT_EQ(knob.takefraction(-1.5), -1);
  EXPECT_DOUBLE_EQ(knob.accumulator, -0.25);
}

}  // namespace
