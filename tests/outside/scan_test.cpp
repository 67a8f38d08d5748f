// The strip scan mode with a scripted strip scanner, the desktop tools and the shutdown's
// arming and steps.
#include <sstream>

#include "platform/mailslot.h"
#include "tests/outside/outsidefixture.h"
#include "tests/support/eventually.h"
#include "tests/support/tracecapture.h"

namespace {

using namespace outsidetest;

constexpr const char* EXECPATH = "Software\\Korvo AV Lumevard\\lumevard\\EXECPATH";

class ScanModeMT : public OUTSIDETREE {
 protected:
  void SetUp() override {
    OUTSIDETREE::SetUp();
    log = tmp / "scanner.log";
    setenv("KVX_SCANNER_LOG", log.c_str(), 1);
    setenv("KVX_SCANNER_SLOT", plat::mailslotpath("\\\\.\\mailslot\\lumevard\\scancmd").c_str(), 1);
    workingconfig.consolesize = 16;
    core.groupunit[6] = 9;
    setpage(PAGE_SYSTEM, PAGE_SYSTEM);
  }
  void TearDown() override {
    unsetenv("KVX_SCANNER_LOG");
    unsetenv("KVX_SCANNER_SLOT");
    OUTSIDETREE::TearDown();
  }
  std::vector<std::string> records() {
    std::vector<std::string> lines;
    std::istringstream in(readfile(log));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  bool logged(const std::string& line) {
    for (const std::string& l : records())
      if (l == line) return true;
    return false;
  }
  // SYSPAGE/SELECT element n pressed at the test clock's time plus ms.
  void select(int n, int ms = 0) {
    actionnow += int64_t(ms) * perffrequency / 1000;
    object("SYSPAGE/SELECT", n)->change(1, SRC_UI);
  }
  fs::path log;
};

TEST_F(ScanModeMT, ScannerStartsWithItsArgumentsAndTakesCaptures) {
  plat::REGKEY k;
  ASSERT_TRUE(k.create(EXECPATH));
  ASSERT_TRUE(k.setstring("", KVX_PEERS "/strip_scanner.py"));
  for (int s = 0; s < 2; ++s) object("ORV/METERMODE", s, 2)->change(0, SRC_UI);
  consolestate.metermode = 2;
  select(0);
  EXPECT_EQ(consolestate.page.load(), PAGE_SCAN);
  EXPECT_EQ(consolestate.scanmode, 1);
  EXPECT_EQ(consolestate.loadingimages, 1);
  EXPECT_EQ(consolestate.metermode, 0);
  EXPECT_EQ(value("ORV/CHAN/METER", 1, 3), 16);
  EXPECT_EQ(takehooks(), std::vector<std::string>{"probe Korvo A/V Lumevard Unique Instance"});
  ASSERT_TRUE(eventually([&] { return logged("{\"ready\": 1}"); }, 30000)) << readfile(log);
  EXPECT_EQ(records().front(), "{\"args\": [\"-b16\", \"-c9\"]}");

  // A second press within the second is ignored; the capture is debounced on its own key.
  select(0, 500);
  EXPECT_EQ(consolestate.scanmode, 1);
  pauses.clear();
  select(1, 600);
  EXPECT_EQ(pauses, std::vector<uint32_t>{500}) << "PAUSE, 500 ms, CAPTURE";
  ASSERT_TRUE(eventually([&] { return logged("{\"command\": \"CAPTURE\"}"); }, 30000)) << readfile(log);
  const std::vector<std::string> r = records();
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(r[r.size() - 2], "{\"command\": \"PAUSE\"}");

  // Off again: meter mode 2 comes back, the meters and peaks are cleared.
  object("ORV/CHAN/PEAKX", 0, 1)->change(5, SRC_UI);
  select(0, 1100);
  EXPECT_EQ(consolestate.scanmode, 0);
  EXPECT_EQ(consolestate.page.load(), PAGE_SYSTEM);
  EXPECT_EQ(consolestate.metermode, 2);
  EXPECT_EQ(value("ORV/METERMODE", 0, 2), 1);
  EXPECT_EQ(value("ORV/METERMODE", 1, 2), 1);
  EXPECT_EQ(value("ORV/METERMODE", 0, 0), 0);
  EXPECT_EQ(value("ORV/CHAN/METER", 1, 3), 0);
  EXPECT_EQ(value("ORV/CHAN/PEAKX", 0, 1), 0);
}

TEST_F(ScanModeMT, WithoutAScannerPathOrWhenItRuns) {
  tracemask = 1;
  TRACECAPTURE capture;  // the debugger output while the test listens
  // A capture outside scan mode sends nothing.
  pauses.clear();
  select(1);
  EXPECT_TRUE(pauses.empty());
  select(0, 1000);
  EXPECT_EQ(takehooks(), (std::vector<std::string>{"probe Korvo A/V Lumevard Unique Instance",
                                                   "box Can't find Lumevard -- please run it manually"}));
  EXPECT_EQ(consolestate.scanmode, 1) << "scan mode stays on";
  select(0, 1000);
  // A running scanner (its mutex held) is not started again.
  heldmutexes = {"Korvo A/V Lumevard Unique Instance"};
  select(0, 1000);
  EXPECT_EQ(takehooks(), std::vector<std::string>{"probe Korvo A/V Lumevard Unique Instance"});
  // Each turn on traces the mutex's handle and the open's error: none and 2 when free.
  std::vector<std::string> running;
  for (const std::string& line : capture.lines())  // each without its new line
    if (line.rfind("Lumevard running", 0) == 0) running.push_back(line);
  EXPECT_EQ(running, (std::vector<std::string>{"Lumevard running 0 2", "Lumevard running 1 0"}));
  tracemask = 0;
}

TEST_F(ScanModeMT, ToolsRunWhileTheirDialogLasts) {
  // Not a Zembo console: nothing.
  press("SYSPAGE/TOUCHSCREEN");
  EXPECT_EQ(consolestate.page.load(), PAGE_SYSTEM);
  workingconfig.zembo = 1;
  // The touch tool's default; a blank command: as a failed start.
  EXPECT_EQ(toolcommand(true), std::vector<std::string>{"xinput_calibrator"});
  EXPECT_TRUE(toolcommand(false).empty());
  setenv("KVX_TOUCHTOOL_COMMAND", " ", 1);
  press("SYSPAGE/TOUCHSCREEN");
  EXPECT_EQ(consolestate.page.load(), PAGE_SYSTEM);

  const fs::path tool = tmp / "tool";
  writefile(tool, "#!/bin/sh\necho \"$*\" > '" + (tmp / "toolargs").string() + "'\nexec sleep 30\n");
  fs::permissions(tool, fs::perms::owner_all);
  setenv("KVX_DISPLAYTOOL_COMMAND", (tool.string() + " /scheme").c_str(), 1);
  struct CASE {
    int layout;
    const char* scheme;
  };
  for (const CASE& c : {CASE{4, "ZemboSingle"}, CASE{5, "ZemboDual"}}) {
    editedconfig.extbaylayout = c.layout;
    fs::remove(tmp / "toolargs");
    press("SYSPAGE/MONITORS");
    EXPECT_EQ(consolestate.page.load(), PAGE_MONITORSETUP);
    ASSERT_TRUE(eventually([&] { return readfile(tmp / "toolargs") == std::string("/scheme ") + c.scheme + "\n"; }));
    const pid_t pid = displaytool().pid();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(displaytool().ended());
    // ESCAPE ends our own child and forgets it.
    press("DIALOGPAGE/ESCAPE");
    EXPECT_EQ(consolestate.page.load(), PAGE_SYSTEM);
    EXPECT_EQ(displaytool().pid(), 0);
    EXPECT_TRUE(displaytool().ended());
    EXPECT_NE(::kill(pid, 0), 0) << "ended and reaped";
  }
  // A tool that ends by itself is reaped by the watch, never signalled afterwards.
  setenv("KVX_TOUCHTOOL_COMMAND", "true", 1);
  press("SYSPAGE/TOUCHSCREEN");
  EXPECT_EQ(consolestate.page.load(), PAGE_TOUCHCALIBRATE);
  EXPECT_TRUE(eventually([] { return touchtool().ended(); }));
  EXPECT_EQ(touchtool().pid(), 0);
  touchtool().end();  // nothing left to end
}

TEST_F(ScanModeMT, ShutdownArmsThenRunsItsSteps) {
  press("SYSPAGE/SHUTDOWN");
  EXPECT_EQ(consolestate.page.load(), PAGE_SHUTDOWNARMED);
  EXPECT_EQ(consolestate.fmode.load(), PAGE_SYSTEM);
  press("SYSPAGE/ESCAPE");
  EXPECT_EQ(consolestate.page.load(), PAGE_SYSTEM);
  EXPECT_TRUE(takehooks().empty());
  press("SYSPAGE/SHUTDOWN");
  press("SYSPAGE/CONFIRM");
  EXPECT_EQ(consolestate.page.load(), 30);
  EXPECT_EQ(pauses, (std::vector<uint32_t>{1000, 2000}));
  EXPECT_EQ(value("ORV/ACTIVE/STATE", 0), 0xDEAD);
  EXPECT_EQ(value("ORV/ACTIVE/STATE", 1), 0xDEAD);
  EXPECT_EQ(takehooks(), (std::vector<std::string>{"close", "poweroff"}));
  // SYSPAGE/CONFIRM outside its states does nothing.
  setpage(PAGE_SYSTEM, PAGE_SYSTEM);
  press("SYSPAGE/CONFIRM");
  EXPECT_TRUE(takehooks().empty());
}

}  // namespace
