// The dialog page's drawing: every state's title, rows, key labels, "--" labels and main
// bar; rows only up to the configured count; the import counts, the panel versions and
// counts, and the names under the versions list's cursor.
#include <cstdlib>
#include <ctime>

#include "scenes/syspages.h"
#include "tests/dialogpage/dialogfixture.h"

namespace dialogtest {
namespace {

using ROWS = std::vector<std::string>;

class DialogPage : public DIALOGTREE {
 protected:
  void SetUp() override {
    DIALOGTREE::SetUp();
    const char* tz = std::getenv("TZ");
    oldtz = tz != nullptr ? tz : "";
    hadtz = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadtz) {
      setenv("TZ", oldtz.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    DIALOGTREE::TearDown();
  }
  // Draws the state with the name under the cursor (row 0).
  void draw(int state, const std::string& name = "") {
    showlist({name}, 0);
    for (int i = 0; i < 3; ++i) object("SELECT/LABELS/ACTIVE", i)->setlabeltext(SRC_UI, "x", 0);
    setpage(state, FMODE_DIALOG);
    core.showdialogpage();
  }
  std::string oldtz;
  bool hadtz = false;
};

TEST_F(DialogPage, EveryStateFromItsRow) {
  consolestate.progress = 1;
  consolestate.progresstotal = 3;
  core.archives.oncdrom = 1;
  core.archives.onremovable = 2;
  core.archives.onnetwork = 0;
  core.archives.progress.items = 2;
  core.archives.progress.total = 3;
  core.archives.progress.done = 2;
  core.archives.installed[11] = "2.1.0.0";  // THU
  core.firmware.toprocess = 2;
  workingconfig.enginekind = workingconfig.enginefilekind = 14;
  panelversions(fw(1, 5, 2, 97), fw(1, 5, 2, 97), fw(1, 5, 10, 1));

  const std::string oldest = "   1.  5.  2. 97  to  1.  5. 10.  1";
  const ROWS none = {"", "", "", ""};
  const ROWS cancel = {"", "", "", "Cancel"};
  const ROWS processing = {"Process 2 panels ?", "Warning!!  Console will be unavailable", "  for 10 to 20 minutes.",
                           "Do not interrupt the install process!!", "Do not switch off console power!!"};
  const ROWS found = {"1 on CDROM", "2 on removable drive(s)", "0 on mapped network folder(s)", "Import all ?"};
  struct CASE {
    int state;
    std::string name;
    const char* title;  // null: left as it was
    ROWS rows;
    ROWS keys;
    bool dashes;
    bool bar;
    int value;  // bar 0's value, -1 when not drawn
  };
  const CASE cases[] = {
      {10, "", "Copying Scene Files", {"Copied 1 of 3"}, cancel, false, true, 33},
      {11, "", "Copying Scene Files", {"Copied 1 of 3"}, cancel, false, true, 33},
      {30, "", "Shutdown", {"Console is Shutting Down ..."}, none, false, false, -1},
      {36, "", "Monitor Setup", {"Waiting for Monitor Setup"}, cancel, false, false, -1},
      {37, "", "Touch Calibrate", {"Waiting for Touchscreen Calibration"}, cancel, false, false, -1},
      {44, "", "Scan Outputs & Busses", {"Warning!", "This takes from 5 to 30 minutes"}, {"Confirm", "", "", "Cancel"},
       false, true, -1},
      {45, "", "Resync Plugins", {"Processing .. please wait"}, cancel, false, true, -1},
      {46, "", "Resync Plugins", {"Engine not responding", "Please attend to any popups"},
       {"Proceed", "", "", "Cancel"}, false, true, -1},
      {48, "", "Performing engine operation", {"Please wait ..."}, none, false, false, -1},
      {54, "", "Solo Safe Channels", {"Use Active Button + Orv", "or Inject Points", "to edit the solo safe channels"},
       {"", "", "", "Done"}, false, false, -1},
      {55, "", "New Software Versions", found, {"Confirm", "", "", "Exit"}, true, false, -1},
      {64, "", "New Firmware Versions", found, {"Confirm", "", "", "Exit"}, true, false, -1},
      {65, "", "New Edit Panel Layouts", found, {"Confirm", "", "", "Exit"}, true, false, -1},
      {56, "", "New Software Version(s)", {"Importing, please wait ..."}, none, true, true, 66},
      {67, "", "New Firmware Version(s)", {"Importing, please wait ..."}, none, true, true, 66},
      {68, "", "New Edit Panel Layout(s)", {"Importing, please wait ..."}, none, true, true, 66},
      {57, "1.0 2.0 THU", "Confirm Install New Version",
       {"Current version :", "  2.1.0.0", "New version :", "  1.0 2.0 THU", " ", "Install new version ?"},
       {"Proceed", "", "", "Cancel"}, true, false, -1},
      {57, "1.0 2.0 NONE", "Confirm Install New Version",
       {"Current version :", "  1.0.0.0", "New version :", "  1.0 2.0 NONE", " ", "Install new version ?"},
       {"Proceed", "", "", "Cancel"}, true, false, -1},
      {58, "", "Installing New Version",
       {"WARNING!!", "Do not interrupt this process!", "Please Restart Console", "when finished."}, none, false, true,
       67},
      {59, "x y", "Delete Version", {"Delete the following version ?", "  x y"}, {"Delete", "", "", "Cancel"}, true,
       false, -1},
      {60, "", "Restarting Engine", {}, none, false, false, -1},
      {61, "", "Engine Restart", {"Specified engine already running", "Use engine select button to activate"},
       {"OK", "", "", ""}, false, false, -1},
      {62, "", "Saving Scene", {"Scene save failed !", "Target disk may be full"}, {"OK", "", "", ""}, false, false,
       -1},
      {63, "", "Copying Scene", {"Scene copy failed !", "Target disk may be full"}, {"OK", "", "", ""}, false, false,
       -1},
      {66, "", "Edit panel export", {"Export edit panel tabs as:", "... 1970.01.01 00.00 thu .zip"},
       {"Confirm", "", "", "Exit"}, true, false, -1},
      {69, "1.5.2.98", "Installing New Firmware",
       {"New version :", "   1.  5.  2. 98", "Old versions :", oldest, " "}, {"Update", "Overwrite", "Verify", "Cancel"},
       true, false, -1},
      {70, "2026.12.15", "Confirm Install Edit Panel Tabs",
       {"Archive date/time :", "  2026.12.15", " ", "Extract archived tabs ?"}, {"Proceed", "", "", "Cancel"}, true,
       false, -1},
      {71, "", "Extracting Edit Panel Tabs", {}, none, false, true, 67},
      // No texts of its own: rows and labels blanked, the title left.
      {72, "", nullptr, {}, none, false, true, -1},
      {73, "1.5.2.98", "Installing New Firmware", processing, {"Confirm", "", "", "Cancel"}, true, false, -1},
      {76, "1.5.2.98", "Firmware Loaded", {"Loaded 2 panels", " with version  1.  5.  2. 98"}, {"Confirm", "", "", ""},
       false, false, -1},
      {77, "1.5.2.98", "Delete Firmware", {"Delete the following version ?", "  1.5.2.98"}, {"Delete", "", "", "Cancel"},
       true, false, -1},
      {78, "2026.12.15", "Delete Edit Panel Tabs", {"Delete the following archive ?", "  2026.12.15"},
       {"Delete", "", "", "Cancel"}, true, false, -1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.state);
    const std::string before = label("DIALOGPAGE/TITLE");
    object("DIALOGPAGE/PROGRESS", 0)->change(50, SRC_UI);
    draw(c.state, c.name);
    EXPECT_EQ(label("DIALOGPAGE/TITLE"), c.title != nullptr ? c.title : before);
    ROWS want = c.rows;
    want.resize(size_t(textrows()));
    EXPECT_EQ(rows(), want);
    EXPECT_EQ(keys(), c.keys);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(label("SELECT/LABELS/ACTIVE", i), c.dashes ? "--" : "x") << i;
    EXPECT_EQ(shown(0), c.bar ? 1 : 0);
    EXPECT_EQ(shown(1), 0);
    EXPECT_EQ(shown(2), 0);
    EXPECT_EQ(value("DIALOGPAGE/PROGRESS", 0), c.value >= 0 ? c.value : 50);
  }
  // The overwrite dialog counts every panel.
  draw(74, "1.5.2.98");
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 0), "Process 3 panels ?");
}

// The export dialog names the configured engine kind, also where its description file is
// another kind's (Tolmar + Pyramix V5 uses the Pyramix file).
TEST_F(DialogPage, TheExportNameShowsTheEngineKindsCode) {
  struct CASE {
    int kind, filekind;
    const char* row;
  };
  const CASE cases[] = {
      {11, 3, "... 1970.01.01 00.00 tlm .zip"},
      {14, 14, "... 1970.01.01 00.00 thu .zip"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.kind);
    workingconfig.enginekind = c.kind;
    workingconfig.enginefilekind = c.filekind;
    draw(66);
    EXPECT_EQ(label("DIALOGPAGE/TEXT", 1), c.row);
  }
}

TEST_F(DialogPage, NothingToImportAndNothingToProcess) {
  // No archive on any drive: three zero counts, no question, no CONFIRM, "Exit".
  core.archives.oncdrom = core.archives.onremovable = core.archives.onnetwork = 0;
  draw(64);
  EXPECT_EQ(rows(), (ROWS{"0 on CDROM", "0 on removable drive(s)", "0 on mapped network folder(s)", "", "", "", "", ""}));
  EXPECT_EQ(keys(), (ROWS{"", "", "", "Exit"}));
  // The import dialog without archives leaves the bar alone.
  object("DIALOGPAGE/PROGRESS", 0)->change(40, SRC_UI);
  draw(67);
  EXPECT_EQ(value("DIALOGPAGE/PROGRESS", 0), 40);

  // One panel: one version, no " to "; none: "No panels".
  draw(69, "1.5.2.98");
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 3), "  No panels");
  core.setpanelversion(1, 3, fw(1, 5, 2, 97));
  draw(69, "1.5.2.98");
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 3), "   1.  5.  2. 97");

  // Every panel already newer: nothing to process, no CONFIRM.
  draw(73, "1.5.2.90");
  EXPECT_EQ(rows(), (ROWS{"No panels to be processed", "", "", "", "", "", "", ""}));
  EXPECT_EQ(keys(), (ROWS{"", "", "", "Cancel"}));

  // The installer's byte count: a total of 0 counts as 1.
  core.archives.progress.total = 0;
  core.archives.progress.done = 0;
  draw(58);
  EXPECT_EQ(value("DIALOGPAGE/PROGRESS", 0), 0);

  // A cursor outside the list's rows names "???".
  showlist({"a"}, 0);
  core.archives.cursor = 9;
  setpage(59, FMODE_DIALOG);
  core.showdialogpage();
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 1), "  ???");
}

TEST_F(DialogPage, AFileTooOldForTheConsoleStartsNothing) {
  workingconfig.zembo = 1;
  panelversions(fw(1, 5, 2, 97), fw(1, 5, 2, 97), fw(1, 5, 2, 97));
  writeimage("1.5.2.97");
  setpage(PAGE_FIRMWARE, PAGE_FIRMWARE);
  showlist({"1.5.2.97"}, 0);
  press("VERSIONPAGE/INSTALL");
  ASSERT_EQ(consolestate.page.load(), 69);
  press("DIALOGPAGE/CONFIRM");
  ASSERT_EQ(consolestate.page.load(), 73);
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 0), "Firmware too old for console");
  EXPECT_EQ(keys(), (ROWS{"", "", "", "Cancel"}));
  // CONFIRM all the same: the start is refused and the firmware list returns.
  press("DIALOGPAGE/CONFIRM");
  EXPECT_EQ(consolestate.page.load(), PAGE_FIRMWARE);
  EXPECT_EQ(core.firmwarejob.load(), 0);
}

// A console that gives the page only two text rows.
class DialogPageTwoRows : public DialogPage {
 protected:
  int textrows() const override { return 2; }
};

TEST_F(DialogPageTwoRows, RowsStopAtTheConfiguredCount) {
  core.archives.installed[11] = "2.1.0.0";
  draw(57, "1.0 2.0 THU");
  EXPECT_EQ(rows(), (ROWS{"Current version :", "  2.1.0.0"}));
  EXPECT_EQ(keys(), (ROWS{"Proceed", "", "", "Cancel"}));
  draw(30);
  EXPECT_EQ(rows(), (ROWS{"Console is Shutting Down ...", ""}));
}

// The page operations the program runs: a page view of a type shown over the page while the
// library key holds it, hidden again on the release.
TEST_F(DialogPage, AHeldPageViewShowsOverThePageAndGoesOnTheRelease) {
  auto* layer = static_cast<SYSPAGES*>(core.pages.load());
  const std::vector<PAGEVIEW> views = layer->pageviews();
  ASSERT_EQ(views.size(), 1u);
  const VIEWRECORD* record = viewrecord(views[0].window);
  ASSERT_NE(record, nullptr);
  pageops().holdpageview(views[0].type, true);
  EXPECT_EQ(record->visible(), 1);
  pageops().holdpageview(views[0].type, false);
  EXPECT_EQ(record->visible(), 0) << "no page shown before: nothing to show again";
  pageops().holdpageview(37, true);  // a type no view has: nothing
  EXPECT_EQ(record->visible(), 0);
}

// The versions pages have one cursor: the page opens on the first archive, the active knob
// and the active fader move the cursor the rows show, and DELETE takes the archive under it.
TEST_F(DialogPage, TheKnobAndTheFaderMoveTheCursorTheKeysActOn) {
  for (const char* n : {"Dudedevuvor 1.0.0.0 1.0.0.0 THU.zip", "Dudedevuvor 2.0.0.0 2.0.0.0 THU.zip",
                        "Dudedevuvor 3.0.0.0 3.0.0.0 THU.zip"})
    writefile(tmp / "Archive" / n, "x");
  core.archives.cursor = 2;
  press("SYSPAGE/VERSIONS");
  EXPECT_EQ(consolestate.page.load(), PAGE_SOFTWARE);
  EXPECT_EQ(core.archives.cursor, 0);
  EXPECT_EQ(value("VERSIONPAGE/LIST/CURSOR", 0), 1);
  AOBJECT* knob = object("ANCIL/UPPER/ACTIVEPARM");
  knob->change(knob->getvalue() + 10, SRC_UI);  // 10 x 0.1: one archive on
  EXPECT_EQ(core.archives.cursor, 1);
  EXPECT_EQ(value("VERSIONPAGE/LIST/CURSOR", 0), 0);
  EXPECT_EQ(value("VERSIONPAGE/LIST/CURSOR", 1), 1) << "the knob's redraw reached the page";
  press("VERSIONPAGE/DELETE");
  ASSERT_EQ(consolestate.page.load(), 59);
  press("DIALOGPAGE/CONFIRM");
  EXPECT_TRUE(fs::exists(tmp / "Archive" / "Dudedevuvor 3.0.0.0 3.0.0.0 THU.zip"));
  EXPECT_FALSE(fs::exists(tmp / "Archive" / "Dudedevuvor 2.0.0.0 2.0.0.0 THU.zip"));
  EXPECT_TRUE(fs::exists(tmp / "Archive" / "Dudedevuvor 1.0.0.0 1.0.0.0 THU.zip"));
  // The fader at its top: the last archive of the two left.
  AOBJECT* fader = object("ANCIL/UPPER/ACTIVEVAL");
  fader->operate(fader->range - 1, SRC_UI);
  EXPECT_EQ(core.archives.cursor, 1);
  EXPECT_EQ(value("VERSIONPAGE/LIST/CURSOR", 1), 1);
  // The firmware page opens on its own first entry again.
  press("SYSPAGE/FIRMWARE");
  EXPECT_EQ(consolestate.page.load(), PAGE_FIRMWARE);
  EXPECT_EQ(core.archives.cursor, 0);
  EXPECT_EQ(core.archives.top, 0);
}

}  // namespace
}  // namespace dialogtest
