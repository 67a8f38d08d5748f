// The dialog page over real jobs: a software install from an Info-ZIP archive on the
// Utility Thread (confirmation, progress, the list again), the edit-panel export to a
// removable drive, and firmware jobs over stand-in panels: progress, the loaded page, a
// failing panel's error, verify mode, and two threads drawing the job's end at once.
#include <atomic>
#include <cstdlib>
#include <map>
#include <thread>

#include "platform/ticks.h"
#include "tests/dialogpage/dialogfixture.h"
#include "tests/support/eventually.h"

namespace dialogtest {
namespace {

using ROWS = std::vector<std::string>;

// Hands back the shell's status; the callers assert 0, so a missing or failing zip or unzip stops
// them.
int run(const std::string& command) { return std::system(command.c_str()); }
// Single quotes keep the spaces in the archive names from splitting the shell command. The path
// itself must not hold a single quote.
std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

// A stand-in panel's programming: its state and progress as the test sets them; the
// programming thread ends when the test lets it go.
struct STANDINPANEL {
  // The fields are atomic because the test thread writes them while the programming threads and
  // the drawing threads read them. Set fail before go: the programming thread looks at fail only
  // once it has been let go.
  std::atomic<int> state{FWSTATE_PROGRAMMING};
  std::atomic<float> progress{0};
  std::atomic<bool> go{false};
  std::atomic<bool> fail{false};
};
// By unit number (the last address byte).
STANDINPANEL standins[32];

int standinstate(void* programming, float* progress) {
  auto* p = static_cast<STANDINPANEL*>(programming);
  if (progress != nullptr) *progress = p->progress.load();
  return p->state.load();
}

unsigned standinprogrammer(FWPANEL& panel, WORKTHRD* thread) {
  STANDINPANEL& s = standins[panel.address[3] % 32];
  {
    SCOPEDLOCK hold(panel.lock);
    panel.programming = &s;
    panel.readprogramming = standinstate;
  }
  // The stop event ends the wait too, so a thread can be stopped without go being set.
  while (!s.go.load() && !thread->stopevent()->wait(1)) {
  }
  {
    SCOPEDLOCK hold(panel.lock);
    panel.programming = nullptr;
  }
  if (s.fail.load()) panel.failed.store(1);
  return 0;
}

class DialogJobsMT : public DIALOGTREE {
 protected:
  void SetUp() override {
    DIALOGTREE::SetUp();
    for (STANDINPANEL& s : standins) {
      s.state = FWSTATE_PROGRAMMING;
      s.progress = 0;
      s.go = false;
      s.fail = false;
    }
    firmwareprogrammer = standinprogrammer;
  }
  void TearDown() override {
    // Order matters: first every thread is let go, then each is waited for, and only then do the
    // programmer hook and the fixture go away. A thread still running would use a panel and a lock
    // that the fixture is taking down.
    for (STANDINPANEL& s : standins) s.go = true;
    for (FWPANEL& p : core.firmware.panels) {
      while (!p.data.thread.wait()) plat::sleepms(1);
    }
    firmwareprogrammer = nullptr;
    DIALOGTREE::TearDown();
  }
  // Writes the files below tmp/src and zips that folder from inside, so the entry names are
  // relative to it. The folder is not emptied afterwards: a second call in the same test would
  // pack the earlier files as well unless the test removes it first.
  void makearchive(const std::string& name, const std::map<std::string, std::string>& files) {
    const fs::path src = tmp / "src";
    for (const auto& [file, text] : files) writefile(src / file, text);
    ASSERT_EQ(run("cd " + quote(src) + " && zip -r -X -q " + quote(tmp / "Archive" / name) + " ."), 0);
  }
  // From the firmware list with the image under the cursor to the running job (75).
  void startjob(const char* key, int element, const std::string& image) {
    // The keys choose the mode: CONFIRM updates, CONFIRMALT 0 overwrites and CONFIRMALT 1
    // verifies. The path is dialog 69, then 73 or 74, then 75. A failed ASSERT in here leaves only
    // this helper, not the test that called it.
    writeimage(image);
    setpage(PAGE_FIRMWARE, PAGE_FIRMWARE);
    showlist({image}, 0);
    press("VERSIONPAGE/INSTALL");
    ASSERT_EQ(consolestate.page.load(), 69);
    press(key, element);
    ASSERT_TRUE(consolestate.page.load() == 73 || consolestate.page.load() == 74);
    press("DIALOGPAGE/CONFIRM");
    ASSERT_EQ(consolestate.page.load(), 75);
  }
  // Lets every panel's programming end; failing ones fail.
  void finishpanels() {
    // The state goes to 6, which the page counts as processed, before the thread is released. The
    // fail flags stay as the test set them.
    for (STANDINPANEL& s : standins) {
      s.state = 6;
      s.go = true;
    }
  }
};

TEST_F(DialogJobsMT, SoftwareInstallConfirmProgressAndList) {
  makearchive("Dudedevuvor 2.0.0.0 2.0.0.0 THU.zip", {{"tesk_thu", "new program"}, {"data/a.txt", "aaaa"}});
  // Slot 11 is the installed version the dialog shows for a THU archive; it comes back below as
  // "Current version".
  core.archives.installed[11] = "1.9.0.0";
  setpage(PAGE_SOFTWARE, PAGE_SOFTWARE);
  core.archives.cursor = 0;
  core.showsoftwarepage(true, false);
  ASSERT_EQ(std::string(static_cast<const char*>(object("VERSIONPAGE/LIST/NAME", 0)->gettext())),
            "2.0.0.0 2.0.0.0 THU");
  press("VERSIONPAGE/INSTALL");
  ASSERT_EQ(consolestate.page.load(), 57);
  EXPECT_EQ(rows(), (ROWS{"Current version :", "  1.9.0.0", "New version :", "  2.0.0.0 2.0.0.0 THU", " ",
                          "Install new version ?", "", ""}));
  // Throws away the views recorded so far, so that the later check sees only what CONFIRM brought
  // up.
  pages.takeviews();
  press("DIALOGPAGE/CONFIRM");
  // The install drew 58 after each file and ended on the software list.
  EXPECT_EQ(consolestate.page.load(), PAGE_SOFTWARE);
  // The dialog's labels and bar keep what state 58 last drew, as the list page has its own
  // objects. That is how the progress can be checked after the install is over.
  EXPECT_EQ(label("DIALOGPAGE/TITLE"), "Installing New Version");
  EXPECT_EQ(value("DIALOGPAGE/PROGRESS", 0), 100);
  EXPECT_EQ(shown(0), 1);
  EXPECT_EQ(pages.takeviews(), (std::vector<int>{VIEW_DIALOG, 16}));
  std::ifstream in(work / "tesk_thu");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "new program");
}

// While the Utility Thread holds a job an earlier wait left running, it takes no other: the
// install (its tab clean-up first on a Zembo console), the layout extraction and the export
// each end on the errors page with error 4 naming what was not started, and nothing is
// installed or written. Once the job has ended, the same confirmation installs.
TEST_F(DialogJobsMT, AJobTheUtilityThreadDoesNotTakeEndsOnTheErrorsPage) {
  makearchive("Dudedevuvor 2.0.0.0 2.0.0.0 THU.zip", {{"tesk_thu", "new program"}});
  // Keeps tesk_thu out of the second archive.
  fs::remove_all(tmp / "src");
  makearchive("Vezorezizivu x.zip", {{"Zembo/cfg/THU/edit00/tab.ecf", "tab"}});
  workingconfig.enginekind = workingconfig.enginefilekind = 14;
  // The export's name carries the local time, so the expected "1970.01.01 00.00" needs a fixed
  // zone.
  setenv("TZ", "UTC", 1);
  tzset();
  core.utilityjob.number = UTILJOB_INSTALL;  // left running by an earlier starter's wait
  struct CASE {
    const char* name;
    int list;
    const char* item;
    const char* key;
    int dialog;
    int zembo;
    const char* error;
  };
  // On the Zembo console the error names the del command, not the archive: the clean-up is asked
  // for first and is already refused.
  const CASE cases[] = {
      {"install", PAGE_SOFTWARE, "2.0.0.0 2.0.0.0 THU", "VERSIONPAGE/INSTALL", 57, 0,
       "..\\Archive\\Dudedevuvor 2.0.0.0 2.0.0.0 THU.zip: not started, an earlier job still runs"},
      {"install on a Zembo console", PAGE_SOFTWARE, "2.0.0.0 2.0.0.0 THU", "VERSIONPAGE/INSTALL", 57, 1,
       "del Zembo\\cfg\\~*.ecf /S: not started, an earlier job still runs"},
      {"layouts", PAGE_EDITPANEL, "x", "VERSIONPAGE/INSTALL", 70, 0,
       "..\\Archive\\Vezorezizivu x.zip: not started, an earlier job still runs"},
      {"export", PAGE_EDITPANEL, "x", "VERSIONPAGE/EXPORT", 66, 0,
       "..\\Archive\\Vezorezizivu 1970.01.01 00.00 thu .zip: not started, an earlier job still runs"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves only this case's report for the errortexts check below.
    core.errorlist.clearall();
    workingconfig.zembo = c.zembo;
    setpage(c.list, c.list);
    showlist({c.item}, 0);
    press(c.key);
    ASSERT_EQ(consolestate.page.load(), c.dialog);
    pages.takeviews();
    press("DIALOGPAGE/CONFIRM");
    EXPECT_EQ(consolestate.page.load(), PAGESTATE_ERRORS);
    EXPECT_EQ(consolestate.fmode.load(), PAGESTATE_ERRORS);
    EXPECT_EQ(pages.takeviews(), (std::vector<int>{VIEW_DIALOG, 15}));
    EXPECT_EQ(errortexts(4), (ROWS{c.error}));
    // A refused starter must not overwrite or clear the number of the job that is running.
    EXPECT_EQ(core.utilityjob.number.load(), UTILJOB_INSTALL) << "the running job's";
  }
  unsetenv("TZ");
  tzset();
  EXPECT_FALSE(fs::exists(work / "tesk_thu"));
  EXPECT_FALSE(fs::exists(work / "Zembo"));
  EXPECT_FALSE(fs::exists(tmp / "Archive" / "Vezorezizivu 1970.01.01 00.00 thu .zip"));

  // The job has ended: the install goes through.
  core.utilityjob.number = UTILJOB_NONE;
  // The last case's setting may differ from what this part needs: without the Zembo console the
  // install has no clean-up before it.
  workingconfig.zembo = 0;
  setpage(PAGE_SOFTWARE, PAGE_SOFTWARE);
  showlist({"2.0.0.0 2.0.0.0 THU"}, 0);
  press("VERSIONPAGE/INSTALL");
  press("DIALOGPAGE/CONFIRM");
  EXPECT_EQ(consolestate.page.load(), PAGE_SOFTWARE);
  std::ifstream in(work / "tesk_thu");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "new program");
}

TEST_F(DialogJobsMT, ExportLeavesTheTildeTabsOut) {
  writefile(work / "Zembo" / "cfg" / "THU" / "edit00" / "tab.ecf", "tab");
  writefile(work / "Zembo" / "cfg" / "THU" / "edit00" / "~tab.ecf", "old");
  // The file is there to make the folder that stands for the drive.
  writefile(tmp / "usb" / "keep", "x");
  // These two variables make the test's folder drive E and give it the removable type, which the
  // export looks for.
  setenv("KVX_DRIVE_E", (tmp / "usb").c_str(), 1);
  setenv("KVX_DRIVETYPE_E", "removable", 1);
  workingconfig.enginekind = workingconfig.enginefilekind = 14;
  setenv("TZ", "UTC", 1);
  tzset();
  // One day, one hour and two minutes after the epoch: 1970.01.02 01.02 in UTC, as the dialog row
  // and the file name show it.
  outsideclock().wallclock = [] { return std::time_t(86400 + 3600 + 120); };
  setpage(PAGE_EDITPANEL, PAGE_EDITPANEL);
  showlist({"x"}, 0);
  press("VERSIONPAGE/EXPORT");
  ASSERT_EQ(consolestate.page.load(), 66);
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 1), "... 1970.01.02 01.02 thu .zip");
  press("DIALOGPAGE/CONFIRM");
  unsetenv("TZ");
  tzset();
  EXPECT_EQ(consolestate.page.load(), PAGE_EDITPANEL);
  // The export dialog (72) wrote no texts.
  EXPECT_EQ(rows(), ROWS(8, ""));
  const fs::path copy = tmp / "usb" / "Vezorezizivu 1970.01.02 01.02 thu .zip";
  ASSERT_TRUE(fs::exists(copy));
  const std::string list = tmp.string() + "/list";
  // With -Z1 unzip prints just the entry names, one to a line.
  ASSERT_EQ(run("unzip -Z1 " + quote(copy) + " > " + quote(list)), 0);
  std::ifstream in(list);
  const std::string names((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "tab.ecf" would also be found inside "~tab.ecf"; only together with the next check does this
  // prove that the plain tab was packed.
  EXPECT_NE(names.find("tab.ecf"), std::string::npos) << names;
  EXPECT_EQ(names.find("~tab.ecf"), std::string::npos) << names;
}

TEST_F(DialogJobsMT, FirmwareProgressThenLoaded) {
  panelversions(fw(1, 5, 2, 97), fw(1, 5, 2, 97), fw(1, 5, 10, 1));
  // This error and the status line are planted so that their removal by a successful job can be
  // seen at the end.
  core.reporterror(2, nullptr, 0);
  core.setstatus(12, "1.5", 0);
  startjob("DIALOGPAGE/CONFIRM", 0, "1.5.2.98");
  EXPECT_EQ(core.firmwarejob.load(), FWMODE_UPDATE);
  standins[3].progress = 40;
  standins[4].progress = 60;
  ASSERT_TRUE(eventually([&] {
    core.showdialogpage();
    return value("DIALOGPAGE/PROGRESS", 2) == 40 && value("DIALOGPAGE/PROGRESS", 1) == 60;
  }));
  EXPECT_EQ(label("DIALOGPAGE/TITLE"), "Loading Firmware");
  EXPECT_EQ(rows(), (ROWS{"Console panels will go offline !", "Do not switch off console power !",
                          "0 panels failed update", "Processed 0 panels out of 2", "", "", "", ""}));
  EXPECT_EQ(value("DIALOGPAGE/PROGRESS", 0), 1) << "at least 1";
  EXPECT_EQ((std::vector<int>{shown(0), shown(1), shown(2)}), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(keys(), (ROWS{"", "", "", ""}));

  // One panel done: half the job.
  standins[3].state = 6;
  core.showdialogpage();
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 3), "Processed 1 panels out of 2");
  // One of two panels processed: 1 / 2 is 50 percent.
  EXPECT_EQ(value("DIALOGPAGE/PROGRESS", 0), 50);
  // Bar 2 showed the first panel's 40 until now. With that panel done, the one still programming
  // moves into it with its 60.
  EXPECT_EQ(value("DIALOGPAGE/PROGRESS", 2), 60);

  pages.takeviews();
  finishpanels();
  ASSERT_TRUE(eventually([&] {
    core.showdialogpage();
    return consolestate.page.load() == 76;
  }));
  EXPECT_EQ(core.firmwarejob.load(), 0);
  EXPECT_EQ(label("DIALOGPAGE/TITLE"), "Firmware Loaded");
  EXPECT_EQ(rows(), (ROWS{"Loaded 2 panels", " with version  1.  5.  2. 98", "", "", "", "", "", ""}));
  EXPECT_EQ(keys(), (ROWS{"Confirm", "", "", ""}));
  EXPECT_EQ(pages.takeviews(), (std::vector<int>{VIEW_DIALOG}));
  EXPECT_TRUE(errorcodes().empty()) << "error 2 removed";
  EXPECT_EQ(core.statuslist.size(), 0) << "status line 12 removed";
  EXPECT_NE(core.firmware.lastjob.load(), 0);
  press("DIALOGPAGE/CONFIRM");
  EXPECT_EQ(consolestate.page.load(), PAGE_SYSTEM);
}

TEST_F(DialogJobsMT, AFailingPanelLeadsToTheErrorsPage) {
  panelversions(fw(1, 5, 2, 97), fw(1, 5, 2, 97), fw(1, 5, 10, 1));
  core.reporterror(2, nullptr, 0);
  startjob("DIALOGPAGE/CONFIRMALT", 0, "1.5.2.98");  // overwrite: every panel
  EXPECT_EQ(core.firmwarejob.load(), FWMODE_OVERWRITE);
  // Set before finishpanels releases the thread, which reads the flag right after go.
  standins[4].fail = true;
  pages.takeviews();
  finishpanels();
  ASSERT_TRUE(eventually([&] {
    core.showdialogpage();
    return consolestate.page.load() == PAGESTATE_ERRORS;
  }));
  EXPECT_EQ(consolestate.fmode.load(), PAGESTATE_ERRORS);
  EXPECT_EQ(errortexts(14), (ROWS{"Panel IP address 10.10.1.4  Version 1. 5. 2"}));
  EXPECT_EQ(errortexts(2).size(), 1u) << "kept after a failed job";
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 2), "1 panels failed update");
  // A failed job goes straight to the errors view, without the dialog view that a successful one
  // shows for state 76.
  EXPECT_EQ(pages.takeviews(), (std::vector<int>{15}));
}

TEST_F(DialogJobsMT, VerifyModeTitlesItsJob) {
  panelversions(fw(1, 5, 2, 98), fw(1, 5, 2, 97), fw(1, 5, 2, 98));
  startjob("DIALOGPAGE/CONFIRMALT", 1, "1.5.2.98");
  EXPECT_EQ(core.firmwarejob.load(), FWMODE_VERIFY);
  EXPECT_EQ(core.firmware.toprocess.load(), 2) << "the panels of the file's version";
  // Only panel 6 ends. Panel 3 keeps programming until TearDown, so the job stays open and the
  // page keeps its verify title.
  standins[6].fail = true;
  standins[6].state = 10;
  standins[6].go = true;
  // Its failed flag comes a moment before its thread ends: wait for both.
  ASSERT_TRUE(eventually([&] {
    core.showdialogpage();
    return label("DIALOGPAGE/TEXT", 2) == "1 panels failed verification" &&
           label("DIALOGPAGE/TEXT", 3) == "Processed 1 panels out of 2";
  }));
  EXPECT_EQ(label("DIALOGPAGE/TITLE"), "Verifying Firmware");
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 1), "");
}

TEST_F(DialogJobsMT, TwoDrawersTakeTheEndOnce) {
  // The overlap of the two draws depends on the scheduling, so it is tried several times.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    core.errorlist.clearall();
    // The round before left go and the fail flags set; the new job's panels would end before the
    // test has set them up.
    for (STANDINPANEL& s : standins) {
      s.state = FWSTATE_PROGRAMMING;
      s.go = false;
      s.fail = false;
    }
    panelversions(fw(1, 5, 2, 97), fw(1, 5, 2, 97), fw(1, 5, 10, 1));
    startjob("DIALOGPAGE/CONFIRMALT", 0, "1.5.2.98");
    standins[3].fail = true;
    standins[6].fail = true;
    finishpanels();
    // With every thread ended first, either drawer can find the job finished, and the two compete
    // for its end.
    for (FWPANEL& p : core.firmware.panels) ASSERT_TRUE(eventually([&] { return p.data.thread.wait(); }));
    pages.takeviews();
    // Static because the clock hook is a plain function pointer: the lambda may not capture, but
    // it can reach a static.
    static std::atomic<int> reports{0};
    reports = 0;
    // The clock is read once for a report, so its count is the number of reports. Had both drawers
    // taken the end, it would be 4, not 2.
    core.listclock.store(+[]() -> int64_t { return ++reports; });
    std::atomic<bool> ready{false};
    std::thread other([&] {
      // Spins rather than sleeps, so that the second draw starts as close as possible to the
      // first.
      while (!ready.load()) {
      }
      core.showdialogpage();
    });
    ready = true;
    core.showdialogpage();
    other.join();
    // Taken back only after the join, when no drawer can still be calling it.
    core.listclock.store(nullptr);
    EXPECT_EQ(reports.load(), 2) << "one report per failed panel";
    EXPECT_EQ(errortexts(14), (ROWS{"Panel IP address 10.10.1.3  Version 1. 5. 2",
                                    "Panel IP address 10.10.2.6  Version 1. 5. 10"}));
    EXPECT_EQ(pages.takeviews(), (std::vector<int>{15})) << "one move to the errors page";
    EXPECT_EQ(consolestate.page.load(), PAGESTATE_ERRORS);
    EXPECT_EQ(core.firmwarejob.load(), 0);
  }
}

}  // namespace
}  // namespace dialogtest
