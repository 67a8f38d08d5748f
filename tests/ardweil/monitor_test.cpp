// The monitor's work with a fake host: second copy, MaxEngines, restarts from the Run entry,
// the restart countdown, the settings kept in step and the hardware types.
#include "ardweil/monitor.h"

#include <functional>

#include "tests/ardweil/ardweilfixture.h"
#include "tests/support/xdisplay.h"

namespace {

using namespace ardweiltest;

// The fake host sits in the fixture, so two monitors made in one test share its clock, running
// programs, kills and traces. console is the folder that the tests' Run entries point into.
class Monitor : public ARDWEILFIXTURE {
 protected:
  void SetUp() override {
    ARDWEILFIXTURE::SetUp();
    console = (tmp / "root" / "Korvo Console").string();
    fs::create_directories(console);
  }
  // Ticks timer 1 at the given time.
  void tickat(MONITOR& m, int64_t ms) {
    // The clock is set before the tick, because the monitor judges its waits by the host's time
    // and not by real time.
    host.clock = ms;
    m.tick1();
  }
  FAKEHOST host;
  std::string console;
};

// Tests compare this list with host.kills as a whole, so the order of TESKBUILDS matters as well
// as its names.
const std::vector<std::string> ALLTESK(std::begin(TESKBUILDS), std::end(TESKBUILDS));

}  // namespace

TEST_F(Monitor, ASecondCopyGivesUp) {
  MONITOR first(host, "1.0.0.0");
  ASSERT_TRUE(first.start());
  MONITOR second(host, "1.0.0.0");
  EXPECT_FALSE(second.start());
  EXPECT_EQ(first.title(), "Ardweil 1.0.0.0");
  // The About box names the program and its version, whatever the hardware type's title.
  EXPECT_EQ(first.abouttext(), "Ardweil 1.0.0.0");
  // The title expected below has two spaces between the type's name and the version.
  first.sethardwaretype(3, false);
  EXPECT_EQ(first.title(), "Ardweil - TLM  1.0.0.0");
  EXPECT_EQ(first.abouttext(), "Ardweil 1.0.0.0");
}

// The step runs against the number: -1 raises the maximum and 1 lowers it. A stored "9" shows as
// 4, and a step of 1 writes "3"; at "4" a step of -1 stays at 4. Missing or empty text counts as
// 2, while text that is no number ends up at the lower limit, 1.
TEST_F(Monitor, MaxEnginesStaysWithinOneToFour) {
  struct CASE {
    const char* stored;  // nullptr: missing
    int shown;
    int step;
    const char* written;
  };
  const CASE cases[] = {
      {nullptr, 2, -1, "3"}, {nullptr, 2, 1, "1"}, {"", 2, -1, "3"}, {"4", 4, -1, "4"},
      {"1", 1, 1, "1"},      {"9", 4, 1, "3"},     {"x", 1, -1, "2"},
      {"4294967297", 4, 1, "3"},  // past the 32-bit range: held there, not wrapped round to 1
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "missing");
    // Each case starts without the key, or the missing-value cases would find what the case before
    // them wrote.
    plat::regdeletekey(COEXISTKEY);
    if (c.stored) setreg(COEXISTKEY, "MaxEngines", c.stored);
    // A request left over from an earlier run; start() has to clear it, since a tick that finds
    // one begins the exit countdown.
    setregdword(COEXISTKEY, "Restart", 7);
    // The monitor lives for one pass of the loop. If it outlived the pass, the next start() would
    // be refused as a second copy.
    MONITOR m(host, "1");
    ASSERT_TRUE(m.start());
    EXPECT_EQ(regdword(COEXISTKEY, "Restart"), 0u) << "cleared at start";
    EXPECT_EQ(m.maxengineslabel(), "Max " + std::to_string(c.shown) + " engines coexist");
    // Start corrects the label but not the stored text: "9" stays "9" in the registry until the
    // first step.
    EXPECT_EQ(reg(COEXISTKEY, "MaxEngines"), c.stored ? c.stored : "2") << "written when missing, else kept";
    m.stepmaxengines(c.step);
    EXPECT_EQ(reg(COEXISTKEY, "MaxEngines"), c.written);
    EXPECT_EQ(m.maxengineslabel(), std::string("Max ") + c.written + " engines coexist");
  }
}

TEST_F(Monitor, AStoppedProgramStartsAgainWithinTwoTicks) {
  const std::string line = "\"" + console + "/tesk_thu\"";
  setrun("Tesk", line);
  setrun("Orvane", "/opt/orvane");
  MONITOR m(host, "1");
  ASSERT_TRUE(m.start());
  // A program counts as running while its mutex name is in host.up, so the test stops and starts
  // programs by erasing and inserting names.
  host.up = {MONPROGRAMS[PROG_TESK].mutex, MONPROGRAMS[PROG_ORVANE].mutex, MONPROGRAMS[PROG_DOVRA].mutex};
  tickat(m, 0);
  EXPECT_EQ(m.status(0), "Tesk Running");
  EXPECT_TRUE(host.runs.empty());
  host.up.erase(MONPROGRAMS[PROG_TESK].mutex);
  // The first tick that misses the program changes its status but starts nothing; the start comes
  // with the tick at 4000.
  tickat(m, 2000);
  EXPECT_EQ(m.status(0), "Tesk Not Running");
  tickat(m, 4000);
  ASSERT_EQ(host.runs, std::vector<std::string>{line}) << "the second tick starts it";
  EXPECT_EQ(host.traces.back(), "Starting " + line);
  // Started and not yet up: no second start within a second of the first.
  tickat(m, 4900);
  EXPECT_EQ(host.runs.size(), 1u);
  host.up.insert(MONPROGRAMS[PROG_TESK].mutex);
  tickat(m, 6000);
  EXPECT_EQ(m.status(0), "Tesk Running");
  // With its box unchecked it stays off; Orvane (killed by its button) too.
  m.setautostart(0, false);
  EXPECT_EQ(regdword(MONITORKEY, "AUTOSTART1"), 0u);
  host.kills.clear();
  // Killing by the button also clears the slot's autostart, as checked below; otherwise the next
  // ticks would bring Orvane straight back.
  m.killslot(1);
  EXPECT_EQ(host.kills, std::vector<std::string>{"orvane.exe"});
  host.up.clear();
  // Seven ticks with nothing running, well past the two that a restart needs, so the count of one
  // run shows that both slots really stay off.
  for (int64_t t = 8000; t <= 20000; t += 2000) tickat(m, t);
  EXPECT_EQ(host.runs.size(), 1u);
  EXPECT_FALSE(m.autostart(1));
  // Dovra has no Run entry: nothing to start, nothing traced.
  EXPECT_EQ(host.traces.size(), 1u);
}

TEST_F(Monitor, ARestartRequestCountsDownAndKillsTheConsoleAfterThirtySeconds) {
  for (bool endsitself : {false, true}) {
    SCOPED_TRACE(endsitself ? "ends by itself" : "killed");
    // A fresh host for the second pass: the first has moved the clock to 31000 and filled the list
    // of kills.
    host = FAKEHOST();
    MONITOR m(host, "1.2");
    ASSERT_TRUE(m.start());
    host.up = {MONPROGRAMS[PROG_TESK].mutex};
    setregdword(COEXISTKEY, "Restart", 1);
    tickat(m, 1000);
    // The tick that takes the request also clears it, so the following ticks go on with the
    // countdown and do not begin it anew.
    EXPECT_EQ(regdword(COEXISTKEY, "Restart"), 0u);
    EXPECT_EQ(host.kills, (std::vector<std::string>{"dovra.exe", "orvane.exe"}));
    EXPECT_TRUE(m.countingdown());
    tickat(m, 3000);
    // The request was taken at 1000, so at 3000 two of the 30 seconds are gone and 28 remain. At
    // 30999 only 29 whole seconds have passed, which still shows 1; the end comes at 31000
    // exactly.
    EXPECT_EQ(m.title(), "Ardweil 1.2 -- Exit Countdown 28");
    tickat(m, 30999);
    EXPECT_EQ(m.title(), "Ardweil 1.2 -- Exit Countdown 1");
    EXPECT_EQ(host.kills.size(), 2u);
    if (endsitself) host.up.clear();
    tickat(m, 31000);
    std::vector<std::string> want{"dovra.exe", "orvane.exe"};
    // Only a console program that still holds its mutex at the end is killed, and then by the name
    // of each build in the table.
    if (!endsitself) want.insert(want.end(), ALLTESK.begin(), ALLTESK.end());
    EXPECT_EQ(host.kills, want);
    EXPECT_FALSE(m.countingdown());
    EXPECT_EQ(m.title(), "Ardweil 1.2");
  }
}

TEST_F(Monitor, AnExtensionBayChangeReachesDovraWithTheDisplayScheme) {
  setrun("Tesk", "\"" + console + "/tesk_thu\"");
  setreg(COMMONKEY, "ZemboExtensionBay", "LPRA");
  setreg(COMMONKEY, "MicPreType", "MP4");
  // The scheme's name is appended directly to this command, so the text has to end where the name
  // belongs: LPRA gives "schemetool /SchemeName:ZemboDual".
  MONITOR m(host, "1", "schemetool /SchemeName:");
  ASSERT_TRUE(m.start());
  host.up = {MONPROGRAMS[PROG_TESK].mutex, MONPROGRAMS[PROG_DOVRA].mutex};
  tickat(m, 0);
  EXPECT_EQ(reg(ZEMBOKEY, "ExtensionBay"), "LPRA");
  // The engine type comes from the Run entry here: tesk_thu gives THU.
  EXPECT_EQ(reg(ZEMBOKEY, "ENGINETYPE"), "THU");
  EXPECT_EQ(reg(ZEMBOKEY, "MICPRETYPE"), "MP4");
  EXPECT_EQ(reg(DOVRASETUPKEY, "INSTANCE"), "0");
  EXPECT_EQ(host.runs, std::vector<std::string>{"schemetool /SchemeName:ZemboDual"});
  std::vector<std::string> want = ALLTESK;
  want.push_back("dovra.exe");
  EXPECT_EQ(host.kills, want) << "the console program, then Dovra";
  EXPECT_EQ(reg(ORVANEKEY, "Cfgname"), "") << "Orvane does not run";
  // In step now: nothing more.
  tickat(m, 2000);
  EXPECT_EQ(host.kills.size(), want.size());
  // Without a scheme command nothing runs; NONE is the single scheme.
  setreg(COMMONKEY, "ZemboExtensionBay", "none");
  // This monitor is ticked without start(), which would be refused while m is alive. The tick
  // alone notices that the bay differs from what Zembo's key holds.
  MONITOR quiet(host, "1");
  host.runs.clear();
  host.kills.clear();
  quiet.tick1();
  EXPECT_TRUE(host.runs.empty());
  EXPECT_EQ(host.traces.back(), "Display scheme ZemboSingle: no command set");
  EXPECT_EQ(host.kills.back(), "dovra.exe");
}

TEST_F(Monitor, ExtensionBayTypeSendsTheTeskletSettingsToOrvane) {
  // The type is stored before the monitor is made, so that start() already finds it.
  setregdword(MONITORKEY, "HARDWARETYPE", 1);
  setreg(TESKLETKEY, "ChannelOffset", "48");
  setreg(TESKLETKEY, "ConsoleIP", "127.0.0.9");
  setreg(TESKLETKEY, "EngineType", "NUE");
  MONITOR m(host, "1");
  ASSERT_TRUE(m.start());
  EXPECT_EQ(m.hardwaretype(), 1);
  EXPECT_EQ(m.autostartlabel(), "Auto Start Tesklet");
  host.up = {MONPROGRAMS[PROG_TESKLET].mutex, MONPROGRAMS[PROG_ORVANE].mutex, MONPROGRAMS[PROG_DOVRA].mutex};
  tickat(m, 0);
  EXPECT_EQ(m.status(0), "Tesklet Running");
  // The name is "ACT" followed by the channel offset, 48 here.
  EXPECT_EQ(reg(ORVANEKEY, "Cfgname"), "ACT48");
  EXPECT_EQ(reg(ORVANENETKEY, "CONSNAME"), "127.0.0.9");
  // Orvane's instance is a number in the registry, Dovra's further down is the text "1"; the two
  // are read with different helpers.
  EXPECT_EQ(regdword(ORVANENETKEY, "INSTANCE"), 1u);
  EXPECT_EQ(reg(ZEMBOKEY, "ENGINETYPE"), "NUE");
  EXPECT_EQ(reg(DOVRASETUPKEY, "CONSNAME"), "127.0.0.9");
  EXPECT_EQ(reg(DOVRASETUPKEY, "INSTANCE"), "1");
  // Each program whose settings changed is killed once, in this order. The next tick finds the
  // settings in step and must kill nothing, or the programs would be ended again and again.
  EXPECT_EQ(host.kills, (std::vector<std::string>{"orvane.exe", "tesklet.exe", "dovra.exe"}));
  host.kills.clear();
  tickat(m, 2000);
  EXPECT_TRUE(host.kills.empty()) << "nothing differs any more";
  // Zembo's own restart request ends Dovra.
  setregdword(ZEMBOKEY, "Restart", 5);
  tickat(m, 4000);
  EXPECT_EQ(host.kills, std::vector<std::string>{"dovra.exe"});
  EXPECT_EQ(regdword(ZEMBOKEY, "Restart"), 0u);
}

// The new Run entry keeps the folder and the quotes of the old one, drops its arguments and takes
// the file name that is installed, with or without ".exe". So "%/tesk_nue.exe -x" becomes
// "%/tesk_tlm.exe".
TEST_F(Monitor, TolmarRewritesTheRunEntryAndHidesTheSiblings) {
  setreg(COMMONKEY, "RawModel", "9");
  struct CASE {
    const char* entry;
    bool bare;  // only the bare build file is installed
    std::string want;
  };
  const CASE cases[] = {
      {"\"%/tesk_nue.exe\"", false, "\"%/tesk_tlm.exe\""},
      {"%/tesk_nue.exe -x", false, "%/tesk_tlm.exe"},
      {"\"%/TESK_NUE\"", true, "\"%/tesk_tlm\""},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.entry);
    auto expand = [&](std::string s) {
      // Every entry must hold one % for the console folder; without it find() gives npos and
      // replace() throws.
      s.replace(s.find('%'), 1, console);
      return s;
    };
    // Both names are removed first, so that the file written next is the only one the monitor can
    // find.
    fs::remove(console + "/tesk_tlm");
    fs::remove(console + "/tesk_tlm.exe");
    ziptest::writefile(console + (c.bare ? "/tesk_tlm" : "/tesk_tlm.exe"), "x");
    setrun("Tesk", expand(c.entry));
    // The pass before left type 3 stored, under which slot 2 is hidden from the start.
    setregdword(MONITORKEY, "HARDWARETYPE", 0);
    MONITOR m(host, "1");
    ASSERT_TRUE(m.start());
    EXPECT_TRUE(m.slotshown(2));
    m.sethardwaretype(3, true);
    EXPECT_EQ(reg(COMMONKEY, "RawModel"), "0");
    EXPECT_EQ(getrun("Tesk"), expand(c.want));
    EXPECT_EQ(regdword(MONITORKEY, "HARDWARETYPE"), 3u);
    EXPECT_FALSE(m.slotshown(1));
    EXPECT_FALSE(m.slotshown(2));
    EXPECT_EQ(m.title(), "Ardweil - TLM  1");
    EXPECT_EQ(runentrycode(), "TLM");
  }
  // Without a Common key RawModel is not written.
  plat::regdeletekey(COMMONKEY);
  MONITOR m(host, "1");
  ASSERT_TRUE(m.start());
  m.sethardwaretype(2, true);
  EXPECT_FALSE(plat::regkeyexists(COMMONKEY));
}

// The code is the part after "tesk_", in capitals, up to ".exe" or the end of the name. Quotes,
// arguments and the space in the folder's name do not disturb it; tesklet has no such part and
// gives an empty code.
TEST_F(Monitor, TheBuildCodeComesFromTheRunEntry) {
  const std::pair<const char*, const char*> cases[] = {
      {"\"/r/Korvo Console/tesk_nue.exe\"", "NUE"},
      {"/r/Korvo Console/tesk_thu", "THU"},
      {"\"/r/Korvo Console/tesk_thu\" -I2", "THU"},
      {"/r/Korvo Console/tesklet", ""},
      {".exe tesk", ""},
  };
  for (const auto& [entry, code] : cases) {
    SCOPED_TRACE(entry);
    setrun("Tesk", entry);
    EXPECT_EQ(runentrycode(), code);
  }
  plat::REGKEY run;
  ASSERT_TRUE(run.open(plat::RUNKEYPATH));
  run.deletevalue("Tesk");
  EXPECT_EQ(runentrycode(), "");
  // With the value gone there is no entry to rewrite, and setrunentry reports that with false.
  EXPECT_FALSE(setrunentry("tesk_tlm.exe"));
}

// The Hide Taskbar box on an X desktop: its dock windows go while the box is checked and
// come back when it is cleared; the start, both timers and the box apply it, a tick of the
// restart countdown does not. Other windows stay as they are.
TEST_F(Monitor, HideTaskbarHidesTheDesktopsDockWindows) {
  KVX_NEED_XVFB(x);
  XWINDOWS desktop;
  ASSERT_TRUE(desktop.open());
  const XWINDOWS::WINDOWID bar = desktop.make(true, 448);
  const XWINDOWS::WINDOWID plain = desktop.make(false, 0);
  {
    // The inner block ends this monitor before the next one starts, which would otherwise give up
    // as a second copy.
    MONITOR m(host, "1.2");
    ASSERT_TRUE(m.start());
    EXPECT_TRUE(m.hidetaskbar()) << "the box's default";
    EXPECT_EQ(desktop.state(bar), "hidden");
    struct STEP {
      const char* what;
      std::function<void()> act;
      const char* bar;
    };
    // The steps build on each other: both timer steps rely on the box cleared before them. The
    // countdown comes last because the monitor is still counting when it ends.
    const STEP steps[] = {
        {"the box cleared", [&] { m.sethidetaskbar(false); }, "shown"},
        {"the box checked", [&] { m.sethidetaskbar(true); }, "hidden"},
        {"the box cleared again", [&] { m.sethidetaskbar(false); }, "shown"},
        {"timer 2", [&] { desktop.unmap(bar), host.clock = 500, m.tick2(); }, "shown"},
        {"timer 1", [&] { desktop.unmap(bar), tickat(m, 2000); }, "shown"},
        {"a tick of the countdown",
         [&] {
           setregdword(COEXISTKEY, "Restart", 1);
           tickat(m, 4000);  // takes the request
           ASSERT_TRUE(m.countingdown());
           // The dock window is hidden from outside while the box is cleared. An ordinary tick
           // would show it again, so its staying hidden proves that the countdown's tick leaves it
           // alone.
           desktop.unmap(bar);
           tickat(m, 6000);
         },
         "hidden"},
    };
    for (const STEP& s : steps) {
      SCOPED_TRACE(s.what);
      s.act();
      EXPECT_EQ(desktop.state(bar), s.bar);
      EXPECT_EQ(desktop.state(plain), "shown");
    }
    EXPECT_EQ(regdword(MONITORKEY, "TASKHIDE"), 0u);
  }
  // The next start reads the cleared box and shows the hidden dock window.
  host = FAKEHOST();
  MONITOR next(host, "1.2");
  ASSERT_TRUE(next.start());
  EXPECT_FALSE(next.hidetaskbar());
  EXPECT_EQ(desktop.state(bar), "shown");
}
