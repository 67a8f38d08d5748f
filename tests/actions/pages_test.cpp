// The action keys' page model: the page-state table, the direct page keys, the library
// keys, BACK, ESCAPE, UP and DOWN, the system page's CONFIRM and the dialog page's keys,
// each as (state, key, value) -> (state, function mode, what the page layer was asked).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "objects/outside.h"
#include "tests/actions/actionsfixture.h"

namespace {

// Must give the same text as RECORDINGPAGES::draw(), for example "draw <n> 0" for a page drawn
// without an argument.
std::string drawn(PAGEDRAW d, int arg = 0) {
  return "draw " + std::to_string(int(d)) + " " + std::to_string(arg);
}
std::string view(int n) { return "view " + std::to_string(n); }
using CALLS = std::vector<std::string>;

// What the jobs were started with: the job and the key's value.
std::vector<std::pair<int, int32_t>> jobsrun;
// A job function is handed the key, the value and the source but not its own job number. The
// template parameter supplies it, giving each job a separate function to put in the actionjobs
// table.
template <ACTIONJOB J>
void recordjob(AOBJECT*, int32_t value, CHANGE_SOURCE) {
  jobsrun.push_back({int(J), value});
}

class PageStates : public ACTIONTREE {
 protected:
  void SetUp() override {
    ACTIONTREE::SetUp();
    // jobsrun is shared by the whole test program, so the starts of an earlier test would
    // otherwise show up in this one.
    jobsrun.clear();
  }
  // Checks the state, the mode and the calls in their order. take() empties the recorder, so a
  // second check sees new calls alone; `what` names the table row when one fails.
  void expectstate(int page, int fmode, const CALLS& calls, const std::string& what) {
    EXPECT_EQ(consolestate.page.load(), page) << what;
    EXPECT_EQ(consolestate.fmode.load(), fmode) << what;
    EXPECT_EQ(pages.take(), calls) << what;
  }
};

// Covers states whose mode equals their number (15), differs from it (8 has mode 7) or is left as
// it was (25 and 29), and numbers that no page uses.
TEST_F(PageStates, GoingToAStateSetsItsModeAndViewAndDrawsIt) {
  struct ROW {
    int state;
    int fmode;
    CALLS calls;
  };
  const ROW rows[] = {
      {1, 1, {drawn(DRAW_SYSPAGE), view(2)}},
      {8, 7, {drawn(DRAW_MANAGEPAGE), view(11)}},
      {15, 15, {drawn(DRAW_MICPAGE), view(28)}},
      {25, 5, {view(5)}},  // strip scan keeps the function mode
      {29, 5, {}},         // shutdown armed keeps mode and view
      {34, 34, {view(38)}},
      {47, 47, {drawn(DRAW_CONNECTPAGE), view(39)}},
      {52, 52, {view(34)}},
      {60, FMODE_DIALOG, {drawn(DRAW_DIALOGPAGE), view(VIEW_DIALOG)}},
      {24, 5, {}},  // no page uses 24: nothing changes
      {80, 5, {}},
  };
  for (const ROW& r : rows) {
    // Each row starts from page 3 in mode 5. A row that expects mode 5 therefore shows that the
    // mode was kept, and one that expects page 3 shows that the state was refused.
    setpage(3, 5);
    gotostate(r.state);
    // For 24 and 80 the page must still be 3, the starting page, with mode 5 and no calls.
    const bool known = r.state != 24 && r.state != 80;
    expectstate(known ? r.state : 3, r.fmode, r.calls, "state " + std::to_string(r.state));
  }
}

// Each row is one key change from function mode 1. Page 25 is strip scan, where the ERRORS, MICPRE
// and SOLOSAFE rows expect nothing to happen while EQPAGE still opens page 51.
TEST_F(PageStates, DirectPageKeysActOnThePressOutsideStripScan) {
  struct ROW {
    const char* key;
    int32_t value;
    int page;  // before (function mode 1)
    int topage;
    int tofmode;
    CALLS calls;
  };
  // The INFOS row sends 2 and still opens page 31, so that key does not insist on the value 1.
  // VERSIONS expects two draws, each followed by its view: the list has to be on screen before the
  // slower reading of versions begins.
  const ROW rows[] = {
      {"SYSPAGE/ERRORS", 1, 1, 18, 18, {drawn(DRAW_ERRORPAGE), view(15)}},
      {"SYSPAGE/ERRORS", 0, 1, 1, 1, {}},
      {"SYSPAGE/ERRORS", 1, 25, 25, 1, {}},
      {"SYSPAGE/FILEPAGE", 1, 1, 16, 16, {drawn(DRAW_FILEPAGE), view(13)}},
      {"SYSPAGE/INFOS", 2, 1, 31, 31, {drawn(DRAW_INFOPAGE), view(21)}},
      {"SYSPAGE/OPSYS", 1, 1, 34, 34, {view(38)}},
      {"SYSPAGE/MIXES", 1, 1, 38, 38, {drawn(DRAW_MIXFORMAT), view(26)}},
      {"SYSPAGE/MICPRE", 1, 1, 15, 15, {drawn(DRAW_MICPAGE), view(28)}},
      {"SYSPAGE/MICPRE", 1, 25, 25, 1, {}},
      // The software list at once, then again with the installed versions.
      {"SYSPAGE/VERSIONS", 1, 1, 19, 19,
       {drawn(DRAW_SOFTWARESCAN), view(16), drawn(DRAW_SOFTWAREREAD), view(16)}},
      {"SYSPAGE/FIRMWARE", 1, 1, 20, 20, {drawn(DRAW_FIRMWAREPAGE), view(17)}},
      {"SYSPAGE/EDITPANEL", 1, 1, 21, 21, {drawn(DRAW_PANELPAGE), view(18)}},
      {"SYSPAGE/IPCONFIG", 1, 1, 35, 35, {drawn(DRAW_IPPAGE), view(31)}},
      {"SYSPAGE/ENGINES", 1, 1, 22, 22, {drawn(DRAW_ENGINEPAGE), view(19)}},
      {"SYSPAGE/CONFIG", 1, 1, 32, 32, {view(29)}},
      {"SYSPAGE/PLUGIN", 1, 1, 40, 40, {drawn(DRAW_INSERTPAGE), view(22)}},
      {"SYSPAGE/EQPAGE", 1, 25, 51, 51, {view(33)}},  // acts in strip scan too
      {"SYSPAGE/EQPAGE", 0, 1, 1, 1, {}},
      {"PLUMBPAGE/SOLOSAFE", 1, 41, 54, FMODE_DIALOG,
       {drawn(DRAW_DIALOGPAGE), view(VIEW_DIALOG)}},
      {"PLUMBPAGE/SOLOSAFE", 1, 25, 25, 1, {}},
  };
  for (const ROW& r : rows) {
    setpage(r.page, 1);
    // change() is used instead of press() so that a row can choose the value, 0 standing for the
    // release.
    object(r.key)->change(r.value, SRC_UI);
    expectstate(r.topage, r.tofmode, r.calls,
                std::string(r.key) + " " + std::to_string(r.value) + " in " +
                    std::to_string(r.page));
  }
}

TEST_F(PageStates, PluginPageSelectsTheFirstInsertRowAndConfigWaitsForTheDialog) {
  setpage(1, 1);
  // No insert is selected beforehand, so the row value 1 read below has to come from the key
  // press.
  consolestate.insertsel = -1;
  press("SYSPAGE/PLUGIN");
  EXPECT_EQ(value("SELECT/INSVIEW/INSROW"), 1);
  setpage(1, 1);
  // Drops the draw and view of the PLUGIN press, which would otherwise count against the CONFIG
  // check.
  pages.take();
  // This flag is what holds CONFIG back: from the same page 1, the table of direct keys expects it
  // to open page 32.
  pages.dialogopen = true;
  press("SYSPAGE/CONFIG");
  expectstate(1, 1, {}, "the parameter dialog is open");
}

// MIXAUX toggles between pages 38 and 39. If the release acted as well, one push of the key would
// switch there and straight back.
TEST_F(PageStates, MixAuxSwitchesOnThePressOnlyAndNotInStripScan) {
  setpage(38, 38);
  press("SYSPAGE/MIXAUX");
  expectstate(39, 39, {drawn(DRAW_AUXFORMAT), view(27)}, "press on the mix page");
  release("SYSPAGE/MIXAUX");
  expectstate(39, 39, {}, "the release keeps the aux page");
  press("SYSPAGE/MIXAUX");
  expectstate(38, 38, {drawn(DRAW_MIXFORMAT), view(26)}, "press on the aux page");
  // Strip scan mode: ignored, as every page key is; the capture page stays.
  pages.take();
  setpage(25, 1);
  press("SYSPAGE/MIXAUX");
  expectstate(25, 1, {}, "press in strip scan");
}

// A key with no action behind it takes neither the pressed value nor any page change: both still
// read 0 after the press.
TEST_F(PageStates, KeysWithoutAnActionKeepTheirValue) {
  press("ANCIL/UPPER/MACRO/KEY", 1);
  press("ENGINEPAGE/ASG", 1);
  EXPECT_EQ(value("ANCIL/UPPER/MACRO/KEY", 1), 0);
  EXPECT_EQ(value("ENGINEPAGE/ASG", 1), 0);
  EXPECT_TRUE(pages.take().empty());
}

// Keys 1, 2 and 6 work as toggles: the first press opens their page, and a press on that page
// resets to state 0. The last rows check that dialog states and the shutdown arming refuse keys 1,
// 3 and 7.
TEST_F(PageStates, LibraryKeys) {
  actionjobs[JOB_COEXISTENCE] = recordjob<JOB_COEXISTENCE>;
  struct ROW {
    int key;
    int32_t value;
    int page;
    int fmode;
    uint8_t errors;
    int topage;
    int tofmode;
    CALLS calls;
  };
  // Key 3 depends on the error flag. From state 0 it goes to the errors page 18 if the flag is
  // set, otherwise to the system page 1; from 18 it goes to 1, and from 1 it resets to 0.
  const ROW rows[] = {
      {1, 1, 1, 1, 0, 16, 16, {drawn(DRAW_FILEPAGE), view(13)}},
      {1, 1, 16, 16, 0, 0, 0, {"reset"}},
      {1, 0, 1, 1, 0, 1, 1, {}},
      {2, 1, 1, 1, 0, 2, 2, {drawn(DRAW_OPTIONS), view(4)}},
      {2, 1, 2, 2, 0, 0, 0, {"reset"}},
      {3, 1, 0, 0, 1, 18, 18, {drawn(DRAW_ERRORPAGE), view(15)}},
      {3, 1, 0, 0, 0, 1, 1, {drawn(DRAW_SYSPAGE), view(2)}},
      {3, 1, 18, 18, 1, 1, 1, {drawn(DRAW_SYSPAGE), view(2)}},
      {3, 1, 1, 1, 0, 0, 0, {"reset"}},
      {6, 1, 1, 1, 0, 41, 41, {view(3)}},
      {6, 1, 41, 41, 0, 0, 0, {"reset"}},
      {7, 1, 1, 1, 0, 40, 40, {drawn(DRAW_INSERTPAGE), view(22)}},
      {4, 1, 1, 1, 0, 1, 1, {}},
      // Refused states: every dialog, the shutdown arming; keys 12 to 15 act in most.
      {1, 1, 60, FMODE_DIALOG, 0, 60, FMODE_DIALOG, {}},
      {3, 1, 29, 1, 0, 29, 1, {}},
      {7, 1, 45, FMODE_DIALOG, 0, 45, FMODE_DIALOG, {}},
  };
  for (const ROW& r : rows) {
    setpage(r.page, r.fmode);
    // Set for each row, because leaving the errors page with key 3 clears the flag and a later row
    // would start with the wrong value.
    core.errorspresent = r.errors;
    object("ANCIL/UPPER/LIBRARY/KEY", r.key)->change(r.value, SRC_UI);
    expectstate(r.topage, r.tofmode, r.calls, "library key " + std::to_string(r.key) + " in " +
                                                  std::to_string(r.page));
  }
  // Seen errors: the flag and its lamp are cleared.
  object("ANCIL/UPPER/LIBRARY/LED", 3)->change(1, SRC_UI);
  setpage(18, 18);
  core.errorspresent = 1;
  press("ANCIL/UPPER/LIBRARY/KEY", 3);
  EXPECT_EQ(core.errorspresent.load(), 0);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/LED", 3), 0);

  // Coexistence keys: 12 acts in a dialog state, not in 61.
  setpage(60, FMODE_DIALOG);
  press("ANCIL/UPPER/LIBRARY/KEY", 12);
  press("ANCIL/UPPER/LIBRARY/KEY", 14);
  setpage(61, FMODE_DIALOG);
  press("ANCIL/UPPER/LIBRARY/KEY", 13);
  // Three presses but two starts: keys 12 and 14 in state 60 run the job, key 13 in state 61 does
  // not.
  EXPECT_EQ(jobsrun, (std::vector<std::pair<int, int32_t>>{{JOB_COEXISTENCE, 1},
                                                           {JOB_COEXISTENCE, 1}}));
}

// On the engine page 22, key 12 just holds its own value, 1 while pressed and 0 after the release,
// and asks nothing of the page layer.
TEST_F(PageStates, LibraryKeysOnTheEnginePageOnlyStoreAndKeyElevenHoldsAView) {
  setpage(22, 22);
  press("ANCIL/UPPER/LIBRARY/KEY", 12);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/KEY", 12), 1);
  release("ANCIL/UPPER/LIBRARY/KEY", 12);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/KEY", 12), 0);
  EXPECT_TRUE(pages.take().empty());

  setpage(18, 18);
  press("ANCIL/UPPER/LIBRARY/KEY", 11);
  release("ANCIL/UPPER/LIBRARY/KEY", 11);
  // Letting go ends the hold and then shows view 15 again, the view of the errors page that is
  // still the current state. The page is not drawn anew and the state does not change.
  expectstate(18, 18, {"hold 37 1", "hold 37 0", view(15)}, "key 11 held and let go");
}

// BACK leads to the parent of each page, which is not always state 0: 14 goes to 6, 6 goes to 3,
// and 23 goes to 22. The flags set before each press show which pages also clear something on the
// way out.
TEST_F(PageStates, Back) {
  actionjobs[JOB_CONFIGLEAVE] = recordjob<JOB_CONFIGLEAVE>;
  struct ROW {
    int page;
    int fmode;
    int topage;
    int tofmode;
    CALLS calls;
  };
  // State and mode can differ on the way back: 12 returns to state 8, whose mode is 7. The row for
  // state 27 expects a draw but no view, since it was armed on top of file page 16, whose mode it
  // still has.
  const ROW rows[] = {
      {18, 18, 1, 1, {drawn(DRAW_SYSPAGE), view(2)}},
      {33, 33, 32, 32, {view(29)}},
      {35, 35, 1, 1, {drawn(DRAW_SYSPAGE), view(2)}},
      {23, 23, 22, 22, {drawn(DRAW_ENGINEPAGE), view(19)}},
      {42, 42, 40, 40, {view(22)}},  // the insert page is not drawn again
      {19, 19, 1, 1, {drawn(DRAW_SYSPAGE), view(2)}},
      {20, 20, 1, 1, {drawn(DRAW_SYSPAGE), view(2)}},
      {21, 21, 0, 0, {"reset"}},
      {9, 9, 7, 7, {drawn(DRAW_MANAGEPAGE), view(11)}},
      {12, 12, 8, 7, {drawn(DRAW_MANAGEPAGE), view(11)}},
      {14, 7, 6, 6, {drawn(DRAW_CUELIST), view(9)}},
      {6, 6, 3, 3, {drawn(DRAW_SCENEPAGE), view(6)}},
      {27, 16, 16, 16, {drawn(DRAW_FILEPAGE)}},
      {1, 1, 0, 0, {"reset"}},
      // The armed shutdown from the resting page: disarmed, its keys drawn at rest (the reset
      // to the resting page draws no system page).
      {29, 0, 0, 0, {"reset", drawn(DRAW_SYSPAGE)}},
      {25, 1, 25, 1, {}},
  };
  for (const ROW& r : rows) {
    setpage(r.page, r.fmode);
    core.errorspresent = 1;
    // thecore points to the fixture's own core, so this is the same flag that is read below as
    // core.connectdismissed.
    if (thecore != nullptr) thecore->connectdismissed = 1;
    press("SYSPAGE/BACK");
    expectstate(r.topage, r.tofmode, r.calls, "BACK in " + std::to_string(r.page));
    // Leaving the errors page by BACK counts as having seen the errors.
    if (r.fmode == 18) {
      EXPECT_EQ(core.errorspresent.load(), 0);
    }
    // Leaving page 23 ends the dismissal, so the flag set above must be 0 again.
    if (r.fmode == 23) {
      EXPECT_EQ(core.connectdismissed, 0);
    }
  }
  // The whole table starts this job once, with the pressed value 1.
  EXPECT_EQ(jobsrun, (std::vector<std::pair<int, int32_t>>{{JOB_CONFIGLEAVE, 1}}));
  EXPECT_EQ(consolestate.scenepage, 3);

  // The system page of a Zembo console goes back to the DOVRA state.
  workingconfig.zembo = 1;
  // With zembo set, BACK on page 1 clears SYSTEMOVER and keeps state 1, where the table row for
  // the same page expects a reset to state 0.
  object("DOVRASTATE/SYSTEMOVER")->change(1, SRC_UI);
  setpage(1, 1);
  press("SYSPAGE/BACK");
  expectstate(1, 1, {}, "BACK on a Zembo system page");
  EXPECT_EQ(value("DOVRASTATE/SYSTEMOVER"), 0);
}

TEST_F(PageStates, EscapeEmptiesTheErrorListAndDisarms) {
  // Seven entries with the top at 5 make a scrolled list. Emptying it has to bring the top back to
  // 0 as well, or it would point past the end of the empty list.
  for (int i = 0; i < 7; i++) core.reporterror(16, std::to_string(i).c_str(), 0);
  core.errorlist.top = 5;
  core.errorspresent = 1;
  object("ANCIL/UPPER/LIBRARY/LED", 3)->change(1, SRC_UI);
  setpage(18, 18);
  press("SYSPAGE/ESCAPE");
  expectstate(18, 18, {drawn(DRAW_ERRORPAGE)}, "ESCAPE on the errors page");
  EXPECT_EQ(core.errorlist.size(), 0);
  EXPECT_EQ(core.errorlist.top.load(), 0);
  EXPECT_EQ(core.errorspresent.load(), 0);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/LED", 3), 0);

  // States 26 to 28 are armed over the file page, so ESCAPE returns to 16. The system page is
  // drawn first and then the file page, with no change of view.
  for (int armed : {26, 27, 28}) {
    setpage(armed, 16);
    press("SYSPAGE/ESCAPE");
    expectstate(16, 16, {drawn(DRAW_SYSPAGE), drawn(DRAW_FILEPAGE)},
                "ESCAPE in " + std::to_string(armed));
  }
  setpage(29, 1);
  press("SYSPAGE/ESCAPE");
  EXPECT_EQ(consolestate.page.load(), 1) << "the shutdown is disarmed";
  // The calls of the disarming are not checked here; they are dropped so that the next check
  // starts with an empty list.
  pages.take();
  setpage(33, 33);
  press("SYSPAGE/ESCAPE");
  // ESCAPE asks for the parameters to be reloaded before it shows view 29. BACK from the same page
  // 33 expects the view without a reload.
  expectstate(32, 32, {"reload", view(29)}, "ESCAPE on the configuration page");
  setpage(25, 1);
  press("SYSPAGE/ESCAPE");
  expectstate(25, 1, {}, "strip scan");
}

// Each list has its own top, moved by the same two keys according to the current page. Tops must
// stay in range at both ends, and the page is drawn again even when a press cannot move the list.
TEST_F(PageStates, UpAndDownStopAtTheListEnds) {
  // The errors page shows 10 rows of 12 entries, the info page 8 of 20.
  for (int i = 0; i < 12; i++) core.reporterror(16, std::to_string(i).c_str(), 0);
  setpage(18, 18);
  // DOWN moves by 5 while entries remain below the last row: 0 + 10 is less than 12, so the top
  // becomes 5, but 5 + 10 is past 12, so the second press leaves it there.
  const struct {
    const char* key;
    int top;
  } errors[] = {{"SYSPAGE/UP", 0}, {"SYSPAGE/DOWN", 5}, {"SYSPAGE/DOWN", 5}, {"SYSPAGE/UP", 0}};
  for (const auto& e : errors) {
    press(e.key);
    EXPECT_EQ(core.errorlist.top.load(), e.top) << e.key;
  }
  // Four presses give four draws, including the two that changed nothing. The round brackets
  // matter: CALLS(4, x) is a vector of four copies of x.
  EXPECT_EQ(pages.take(), CALLS(4, drawn(DRAW_ERRORPAGE)));

  for (int i = 0; i < 20; i++) core.setstatus(i, "x", 0);
  setpage(31, 31);
  // With 8 rows and 20 entries, 10 + 8 is still below 20, so the top may go to 15; 15 + 8 is past
  // the end, so the fourth press stays at 15.
  for (int top : {5, 10, 15, 15}) {
    press("SYSPAGE/DOWN");
    EXPECT_EQ(core.statuslist.top.load(), top);
  }
  EXPECT_EQ(pages.take(), CALLS(4, drawn(DRAW_INFOPAGE)));

  setpage(43, 43);
  consolestate.addlisttop = 0;
  press("SYSPAGE/UP");
  EXPECT_EQ(consolestate.addlisttop, 0);
  press("SYSPAGE/DOWN");
  press("SYSPAGE/DOWN");
  // The two DOWN presses together move the top by 32, after UP at 0 left it at 0.
  EXPECT_EQ(consolestate.addlisttop, 32);
  EXPECT_EQ(pages.take(), CALLS(3, drawn(DRAW_PLUGINLIST)));

  // A plug-in of 40 parameters in the current insert: five pages of 8 (six on a Zembo
  // console), two shown at a time.
  {
    auto* d = new PLUGINDESCR;
    d->setcount(40);
    // The plug-in table is changed under the core's lock. The block ends the hold before the key
    // presses that follow.
    COREHOLD hold;
    core.plugins[7] = d;
  }
  // Links the insert to the plug-in: insert 0 names entry 7 of the table, and insertsel picks
  // insert 0 as the current one.
  object("SELECT/INSERT/IDENT", 0)->storevalue(7);
  consolestate.insertsel = 0;
  setpage(42, 42);
  // The start offset is written directly, and the result is read from the INSPARMOFF object. Here
  // DOWN moves from 8 to 16, one page of 8.
  consolestate.parmoffset = 8;
  press("SYSPAGE/DOWN");
  EXPECT_EQ(value("SELECT/INSVIEW/INSPARMOFF"), 16);
  workingconfig.zembo = 1;
  // With zembo set, one UP goes from 16 to 0, where the DOWN before it moved by 8.
  consolestate.parmoffset = 16;
  press("SYSPAGE/UP");
  EXPECT_EQ(value("SELECT/INSVIEW/INSPARMOFF"), 0);
  EXPECT_EQ(pages.take(), CALLS(2, drawn(DRAW_PARAMPAGE))) << "the page follows each scroll";

  setpage(33, 33);
  press("SYSPAGE/UP");
  press("SYSPAGE/DOWN");
  // On the configuration page the direction goes to the page layer as the draw argument, -1 for UP
  // and 1 for DOWN. The extra round brackets keep the commas inside the braces from splitting the
  // macro's arguments.
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_CONFIGPAGE, -1), drawn(DRAW_CONFIGPAGE, 1)}));
}

// CONFIRM looks at the state to find its job: 29 runs the shutdown and 14 the scene deletion.
// Pages 1, 16 and 9 have nothing armed that either recorder would note.
TEST_F(PageStates, SystemConfirmStartsTheArmedJobOnly) {
  for (ACTIONJOBFN& fn : actionjobs) fn = nullptr;  // the start installed the scene jobs
  actionjobs[JOB_SHUTDOWN] = recordjob<JOB_SHUTDOWN>;
  actionjobs[JOB_SCENEDELETE] = recordjob<JOB_SCENEDELETE>;
  for (int page : {29, 14, 1, 16, 9}) {
    setpage(page, 1);
    press("SYSPAGE/CONFIRM");
  }
  EXPECT_EQ(jobsrun, (std::vector<std::pair<int, int32_t>>{{JOB_SHUTDOWN, 1},
                                                           {JOB_SCENEDELETE, 1}}));
  EXPECT_TRUE(pages.take().empty());
}

// The rows run from top to bottom, each from a fresh dialog state, so the jobs checked at the end
// are listed in row order.
TEST_F(PageStates, DialogKeys) {
  actionjobs[JOB_FIRMWAREOVERWRITE] = recordjob<JOB_FIRMWAREOVERWRITE>;
  actionjobs[JOB_FIRMWAREVERIFY] = recordjob<JOB_FIRMWAREVERIFY>;
  // An engine is connected so that the empty command list checked at the end means something;
  // without one it would be empty in any case.
  core.engine.store(&engine);
  const CALLS dialog = {drawn(DRAW_DIALOGPAGE), view(VIEW_DIALOG)};
  struct ROW {
    const char* key;
    int element;
    int page;
    int topage;
    int tofmode;
    CALLS calls;
  };
  // CONFIRM in 44 shows dialog 45 before it sends command 2, while from 46 it goes to 45 without a
  // command. ESCAPE in 44 just returns to page 1, but in 45 and 46 it sends command 3 before the
  // reset.
  const ROW rows[] = {
      {"DIALOGPAGE/CONFIRM", 0, 46, 45, FMODE_DIALOG, dialog},
      {"DIALOGPAGE/CONFIRM", 0, 44, 45, FMODE_DIALOG,
       {drawn(DRAW_DIALOGPAGE), view(VIEW_DIALOG), "command 2"}},
      {"DIALOGPAGE/ESCAPE", 0, 44, 1, 1, {drawn(DRAW_SYSPAGE), view(2)}},
      {"DIALOGPAGE/ESCAPE", 0, 45, 0, 0, {"command 3", "reset"}},
      {"DIALOGPAGE/ESCAPE", 0, 46, 0, 0, {"command 3", "reset"}},
      {"DIALOGPAGE/ESCAPE", 0, 54, 41, 41, {view(3)}},
      {"DIALOGPAGE/CONFIRM", 0, 61, 22, 22, {drawn(DRAW_ENGINEPAGE), view(19)}},
      {"DIALOGPAGE/CONFIRM", 0, 62, 0, 0, {"reset"}},
      {"DIALOGPAGE/CONFIRM", 0, 63, 0, 0, {"reset"}},
      {"DIALOGPAGE/CONFIRM", 0, 76, 1, 1, {drawn(DRAW_SYSPAGE), view(2)}},
      {"DIALOGPAGE/ESCAPE", 0, 57, 19, 19,
       {drawn(DRAW_SOFTWARESCAN), view(16), drawn(DRAW_SOFTWAREREAD), view(16)}},
      {"DIALOGPAGE/ESCAPE", 0, 69, 20, 20, {drawn(DRAW_FIRMWAREPAGE), view(17)}},
      {"DIALOGPAGE/ESCAPE", 0, 78, 21, 21, {drawn(DRAW_PANELPAGE), view(18)}},
      {"DIALOGPAGE/ESCAPE", 0, 48, 48, FMODE_DIALOG, {}},  // progress states wait for their job
      {"DIALOGPAGE/CONFIRMALT", 0, 69, 69, FMODE_DIALOG, {}},
      {"DIALOGPAGE/CONFIRMALT", 1, 69, 69, FMODE_DIALOG, {}},
      {"DIALOGPAGE/CONFIRMALT", 0, 70, 70, FMODE_DIALOG, {}},
  };
  for (const ROW& r : rows) {
    setpage(r.page, FMODE_DIALOG);
    press(r.key, r.element);
    expectstate(r.topage, r.tofmode, r.calls,
                std::string(r.key) + " " + std::to_string(r.element) + " in " +
                    std::to_string(r.page));
  }
  EXPECT_TRUE(engine.commands.empty()) << "the commands go through the page layer";
  EXPECT_EQ(jobsrun, (std::vector<std::pair<int, int32_t>>{{JOB_FIRMWAREOVERWRITE, 1},
                                                           {JOB_FIRMWAREVERIFY, 1}}));
}

TEST_F(PageStates, DismissingTheConnectionPageHoldsItOff) {
  setpage(47, 47);
  press("DIALOGPAGE/ESCAPE");
  EXPECT_EQ(core.connectdismissed, 1);
  // The test clock does not move by itself, so the stored time must equal actionnow exactly.
  EXPECT_EQ(core.connectdismisstime, actionnow);
  expectstate(0, 0, {"reset"}, "dismissed");
}

TEST_F(PageStates, EngineCommandReachesTheEngine) {
  // Takes the recorder out, since it would note the command and keep it from the engine.
  setpageops(nullptr);
  core.engine.store(&engine);
  setpage(45, FMODE_DIALOG);
  press("DIALOGPAGE/ESCAPE");
  EXPECT_EQ(engine.commands, std::vector<int>{3});
}

// A process of our own standing for an outside tool.
pid_t spawnsleeper() {
  pid_t pid = 0;
  // posix_spawnp takes pointers to non-const characters, so the arguments are arrays and not
  // string literals. The 30 seconds also bound the life of the process if a test fails to end it.
  char sleep[] = "sleep";
  char seconds[] = "30";
  char* argv[] = {sleep, seconds, nullptr};
  // Returns 0 on failure, which the caller's ASSERT_GT turns into a failed test before the id is
  // used.
  if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) return 0;
  return pid;
}

TEST_F(PageStates, EscapeEndsTheToolOfItsDialogAndNothingElse) {
  const pid_t tool = spawnsleeper();
  ASSERT_GT(tool, 0);
  // Hands the process id to the tool record that the dialog's ESCAPE works from.
  displaytool().adopt(tool);
  setpage(36, FMODE_DIALOG);
  press("DIALOGPAGE/ESCAPE");
  // Ended and reaped by the escape: the id is no process any more.
  EXPECT_EQ(displaytool().pid(), 0);
  // Signal 0 sends nothing and just asks whether the id exists. A child that was ended but not
  // waited for would still be found, so a nonzero result shows that it was reaped too.
  EXPECT_NE(::kill(tool, 0), 0);
  EXPECT_EQ(consolestate.page.load(), 1);

  // No tool recorded: nothing is signalled (a process id 0 would reach the whole group).
  setpage(37, FMODE_DIALOG);
  press("DIALOGPAGE/ESCAPE");
  EXPECT_EQ(consolestate.page.load(), 1);
}

// Goes through one key with its job entry not yet filled by the test, filled but refused in strip
// scan, and filled on page 1.
TEST_F(PageStates, RowsOfOtherFamiliesRunTheirJobOnceFilled) {
  press("SYSPAGE/SHUTDOWN");
  EXPECT_TRUE(jobsrun.empty());
  actionjobs[JOB_SHUTDOWNARM] = recordjob<JOB_SHUTDOWNARM>;
  setpage(25, 1);
  press("SYSPAGE/SHUTDOWN");
  EXPECT_TRUE(jobsrun.empty()) << "refused in strip scan";
  setpage(1, 1);
  press("SYSPAGE/SHUTDOWN");
  release("SYSPAGE/SHUTDOWN");
  // One entry for a press and a release: the job starts on the press alone.
  EXPECT_EQ(jobsrun, (std::vector<std::pair<int, int32_t>>{{JOB_SHUTDOWNARM, 1}}));
  EXPECT_EQ(value("SYSPAGE/SHUTDOWN"), 0) << "the dispatcher stores nothing itself";
}

}  // namespace
