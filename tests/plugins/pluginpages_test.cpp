// The plug-in page keys, the resync of plug-ins and tracks with its dialog and progress,
// the sub-page selectors and the small page keys with them.
#include "objects/knobs.h"
#include "pluginsfixture.h"

namespace pluginstest {
namespace {

// Fixture that drives the page keys as a user would: press and release send 1 and 0 with SRC_UI,
// and i1 picks the element of an object that has several. Tests call change() directly when the
// value should come from SRC_EXTERN or SRC_REMOTE, which the keys treat differently.
class PluginPageKeys : public PLUGINTREE {
 protected:
  void press(const char* path, int i1 = 0) { object(path, i1)->change(1, SRC_UI); }
  void release(const char* path, int i1 = 0) { object(path, i1)->change(0, SRC_UI); }
  // Plug-in `number` in insert 0 of SELECT, the current insert.
  void current(int number) {
    object("SELECT/INSERT/IDENT", 0)->storevalue(number);
    consolestate.insertsel = 0;
  }
};

TEST_F(PluginPageKeys, OpenNeedsADescriptionWithParametersAndAPage) {
  addplugin(42, "Verb", 3);
  addplugin(43, "Meter", 0);
  addplugin(44, "Fixed", 3, 0, 1);  // flag bit 0: no parameter page
  selectchannel(1);
  // Numbers 0 and 99 are not among those added above, 43 has 0 parameters and 44 has the flag bit
  // set, so each case fails the key's conditions for a reason of its own.
  for (int number : {0, 99, 43, 44}) {
    current(number);
    press("PLUGPAGE/OPEN");
    EXPECT_EQ(consolestate.page.load(), 0) << number;
  }
  // No insert is current now. The empty take() after the press also covers the four presses in the
  // loop.
  consolestate.insertsel = -1;
  press("PLUGPAGE/OPEN");
  EXPECT_TRUE(pages.take().empty());
  // Without an engine the page opens untold.
  current(42);
  press("PLUGPAGE/OPEN");
  EXPECT_EQ(consolestate.page.load(), 42);
  EXPECT_EQ(consolestate.fmode.load(), 42);
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_PARAMPAGE), view(23)}));
  // With one, the engine is told the insert; the release opens it too.
  core.engine.store(&engine);
  // Leaves page 42 first, or the check after the release would pass without the key doing
  // anything.
  setpage(40, 40);
  release("PLUGPAGE/OPEN");
  EXPECT_EQ(consolestate.page.load(), 42);
  // The last two numbers are the channel and the insert, here 1 and 0.
  EXPECT_EQ(engine.take(), (CALLS{"report 0 1 0"}));
}

TEST_F(PluginPageKeys, AddFollowsTheEngineValue) {
  selectchannel(2);
  consolestate.insertsel = 1;
  core.engine.store(&engine);
  AOBJECT* add = object("PLUGPAGE/ADD");
  // A value from outside is stored and acts as a lock: while it is 1 the user's press opens
  // nothing, and a 0 from outside lifts it.
  add->change(1, SRC_EXTERN);
  EXPECT_EQ(add->getvalue(), 1);
  press("PLUGPAGE/ADD");
  EXPECT_EQ(consolestate.page.load(), 0) << "the engine set 1: presses are ignored";
  add->change(0, SRC_REMOTE);
  EXPECT_EQ(add->getvalue(), 0);
  // The lock is off by now, so this shows that a release opens nothing, unlike the release of
  // PLUGPAGE/OPEN.
  release("PLUGPAGE/ADD");
  EXPECT_EQ(consolestate.page.load(), 0);
  press("PLUGPAGE/ADD");
  EXPECT_EQ(consolestate.page.load(), 43);
  EXPECT_EQ(consolestate.fmode.load(), 43);
  EXPECT_EQ(consolestate.pluginlist[PLUGINLIST_CLASS], 6);
  // Channel 2 and insert 1, as selected at the top of the test.
  EXPECT_EQ(engine.take(), (CALLS{"begin 0 2 1"}));
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_PLUGINLIST), view(24)}));
  // Without an engine the list opens with the mask it had.
  core.engine.store(nullptr);
  setpage(40, 40);
  press("PLUGPAGE/ADD");
  EXPECT_EQ(consolestate.page.load(), 43);
  EXPECT_EQ(consolestate.pluginlist[PLUGINLIST_CLASS], 6);
}

TEST_F(PluginPageKeys, DeleteActsOnPressAndRelease) {
  press("PLUGPAGE/DELETE");
  EXPECT_TRUE(pages.take().empty()) << "no channel, insert or engine";
  selectchannel(1);
  consolestate.insertsel = 3;
  press("PLUGPAGE/DELETE");
  EXPECT_TRUE(pages.take().empty()) << "no engine";
  core.engine.store(&engine);
  setpage(42, 42);
  press("PLUGPAGE/DELETE");
  release("PLUGPAGE/DELETE");
  // Press and release each send the same call, for channel 1 and insert 3.
  EXPECT_EQ(engine.take(), (CALLS{"inst 0 1 3 0", "inst 0 1 3 0"}));
  // The press already moved from page 42 to 40; the release draws page 40 once more, hence two
  // pairs of calls below.
  EXPECT_EQ(consolestate.page.load(), 40);
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_INSERTPAGE), view(22), drawn(DRAW_INSERTPAGE),
                                 view(22)}));
}

TEST_F(PluginPageKeys, EscapeAndSetControl) {
  // Page 41 lies between pages that do reset, so a plain range check from 40 to 43 would fail
  // here.
  for (int page : {40, 42, 43, 41, 1}) {
    setpage(page, page);
    press("PLUGPAGE/ESCAPE");
    const bool reset = page == 40 || page == 42 || page == 43;
    EXPECT_EQ(pages.take(), reset ? CALLS{"reset"} : CALLS{}) << page;
  }
  setpage(40, 40);
  release("PLUGPAGE/SETCTRL");
  setpage(42, 42);
  press("PLUGPAGE/SETCTRL");
  // One redraw is expected for the two events together: of the release in 40 and the press in 42,
  // just one draws.
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_INSERTPAGE)}));
}

TEST_F(PluginPageKeys, PluginSyncRequestAndDialog) {
  AOBJECT* sync = object("SYSPAGE/PLUGSYNC");
  sync->change(1, SRC_EXTERN);
  EXPECT_EQ(sync->getvalue(), 1);
  EXPECT_EQ(errorcodes(), (std::vector<int>{9}));
  // The same request from a second source must not add code 9 again, since a single 0 has to clear
  // it.
  sync->change(1, SRC_REMOTE);
  EXPECT_EQ(errorcodes(), (std::vector<int>{9})) << "one entry per code";
  sync->change(0, SRC_EXTERN);
  EXPECT_TRUE(errorcodes().empty());
  // A user's press in strip scan mode clears the request but opens nothing.
  sync->change(1, SRC_EXTERN);
  setpage(25, 1);
  press("SYSPAGE/PLUGSYNC");
  EXPECT_EQ(sync->getvalue(), 0);
  EXPECT_TRUE(errorcodes().empty());
  EXPECT_EQ(consolestate.page.load(), 25);
  EXPECT_TRUE(pages.take().empty());
  // Elsewhere it opens the dialog 44.
  setpage(1, 1);
  // A leftover value, as from an earlier resync, which opening the dialog must set back to 0.
  object("DIALOGPAGE/PROGRESS", 0)->storevalue(50);
  press("SYSPAGE/PLUGSYNC");
  EXPECT_EQ(consolestate.page.load(), 44);
  EXPECT_EQ(consolestate.fmode.load(), FMODE_DIALOG);
  EXPECT_EQ(value("DIALOGPAGE/PROGRESS", 0), 0);
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_DIALOGPAGE), view(VIEW_DIALOG)}));
  release("SYSPAGE/PLUGSYNC");
  EXPECT_EQ(consolestate.page.load(), 44) << "a release only stores 0";
}

// Walks the resync through its pages: confirming in 44 starts it and opens 45, the trouble flag
// switches between 45 and 46, and the last progress value leaves for page 1, but just from 45.
TEST_F(PluginPageKeys, ResyncRunsToItsLastProgressValue) {
  setpage(44, FMODE_DIALOG);
  press("DIALOGPAGE/CONFIRM");
  EXPECT_EQ(consolestate.page.load(), 45);
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_DIALOGPAGE), view(VIEW_DIALOG), "command 2"}));
  AOBJECT* progress = object("DIALOGPAGE/PROGRESS", 1);
  AOBJECT* trouble = object("DIALOGPAGE/ERRORFLAG");
  progress->change(99, SRC_EXTERN);  // range 101: 99 is range - 2
  EXPECT_EQ(consolestate.page.load(), 45);
  trouble->change(1, SRC_EXTERN);
  EXPECT_EQ(consolestate.page.load(), 46);
  EXPECT_EQ(consolestate.fmode.load(), FMODE_DIALOG);
  progress->change(100, SRC_EXTERN);
  EXPECT_EQ(consolestate.page.load(), 46) << "the last value in 46 changes nothing";
  trouble->change(0, SRC_EXTERN);
  EXPECT_EQ(consolestate.page.load(), 45);
  // One redraw for entering 46 and one for the return to 45; neither the progress values nor the
  // ignored 100 draw anything.
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_DIALOGPAGE), drawn(DRAW_DIALOGPAGE)}));
  // The same 100 already came during 46 without effect. Sent again in 45 it must end the resync,
  // so a repeated value may not be dropped.
  progress->change(100, SRC_EXTERN);
  EXPECT_EQ(consolestate.page.load(), 1);
  EXPECT_EQ(consolestate.fmode.load(), 1);
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_SYSPAGE), view(2)}));
  // The trouble flag outside the running resync changes no state.
  trouble->change(1, SRC_EXTERN);
  EXPECT_EQ(consolestate.page.load(), 1);
}

TEST_F(PluginPageKeys, TrackSyncRequest) {
  AOBJECT* sync = object("SYSPAGE/TRACKSYNC");
  sync->change(1, SRC_EXTERN);
  EXPECT_EQ(sync->getvalue(), 1);
  EXPECT_EQ(errorcodes(), (std::vector<int>{8}));
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_SYSPAGE)}));
  // Unlike SYSPAGE/PLUGSYNC, no dialog is involved: the press itself settles the request.
  sync->change(1, SRC_UI);  // the user's press stores 0 and removes the error
  EXPECT_EQ(sync->getvalue(), 0);
  EXPECT_TRUE(errorcodes().empty());
  sync->change(1, SRC_EXTERN);
  sync->change(0, SRC_EXTERN);
  EXPECT_TRUE(errorcodes().empty());
  // A user's 0 over a 0 is stored again (forced), so the engine binding hears it.
  sync->change(0, SRC_UI);
  // The value reads 0 with or without a new store, so the checks below look at the force mark and
  // the type's flags.
  EXPECT_EQ(sync->getvalue(), 0);
  EXPECT_EQ(sync->force, 0) << "the forced store was taken (and notified)";
  EXPECT_NE(objtype(sync->type).flags & OBJFLAG_ENGINE, 0u) << "its engine binding hears it";
}

TEST_F(PluginPageKeys, SubPageSelectors) {
  // One key press and its outcome. With automode 6 the key opens a page; with a mode chosen it
  // opens none and may set the automation parameter instead.
  struct ROW {
    int element;
    int32_t automode;   // 6: none chosen
    uint8_t nocloseups;
    int page;           // page state after, 0 unchanged
    int32_t autoparm;   // CONSOLESTATE::autoparm after, -1 unchanged
  };
  const ROW rows[] = {
      {0, 6, 0, 15, -1}, {1, 6, 0, 40, -1}, {2, 6, 0, 53, -1}, {3, 6, 0, 50, -1},
      {4, 6, 0, 52, -1}, {5, 6, 0, 52, -1}, {6, 6, 0, 51, -1}, {7, 6, 0, 0, -1},
      // Close-up pages disabled: 2 to 6 open nothing; 0 and 1 still do.
      {2, 6, 1, 0, -1},  {6, 6, 1, 0, -1},  {0, 6, 1, 15, -1},
      // An automation mode chosen: the parameter it applies to.
      {0, 2, 0, 0, -1},  {1, 2, 0, 0, -1},  {2, 2, 0, 0, 46}, {3, 2, 0, 0, 15},
      {4, 2, 0, 0, 41},  {5, 2, 0, 0, 41},  {6, 2, 0, 0, 27}, {7, 2, 0, 0, 13},
  };
  for (const ROW& r : rows) {
    SCOPED_TRACE(::testing::Message() << "element " << r.element << " mode " << r.automode
                                      << " nocloseups " << int(r.nocloseups));
    // The state is set afresh for each row, because a press changes it and the next row would
    // start from the result.
    setpage(0, 0);
    consolestate.automodesel = r.automode;
    consolestate.autoparm = -1;
    // A marker that shows whether the press wrote the index.
    consolestate.autoparmindex = 7;
    consoleoptions.nocloseups = r.nocloseups;
    press("SYSPAGE/PAGESELECT", r.element);
    EXPECT_EQ(consolestate.page.load(), r.page);
    if (r.page != 0) {
      EXPECT_EQ(consolestate.fmode.load(), r.page);
    }
    EXPECT_EQ(consolestate.autoparm, r.autoparm);
    // Elements 4 and 5 share parameter 41 and are told apart by the index: element 5 gives 5 - 4 =
    // 1. For the other parameters the marker 7 must survive.
    if (r.autoparm == 41) {
      EXPECT_EQ(consolestate.autoparmindex, r.element - 4);
    } else if (r.autoparm > 0) {
      EXPECT_EQ(consolestate.autoparmindex, 7);
    }
  }
}

TEST_F(PluginPageKeys, DynamicsSelectorEditsTheGroupWhileGroupIsLatched) {
  selectchannel(1);
  // No mode chosen and close-ups allowed, so element 4 would open page 52; the latched key is then
  // the one thing that can hold it back. The second press, with the latch cleared, confirms this.
  consolestate.automodesel = 6;
  consoleoptions.nocloseups = 0;
  consolestate.latched = object("MONLOWER/GROUP/ON");
  press("SYSPAGE/PAGESELECT", 4);
  EXPECT_EQ(consolestate.page.load(), 0) << "no page";
  consolestate.latched = nullptr;
  press("SYSPAGE/PAGESELECT", 4);
  EXPECT_EQ(consolestate.page.load(), 52);
}

TEST_F(PluginPageKeys, SoloSafeDialogAndMachineTabs) {
  // A drag in progress, which opening the dialog must end by setting it to -1.
  consolestate.orvdrag = 5;
  press("PLUMBPAGE/SOLOSAFE");
  EXPECT_EQ(consolestate.page.load(), 54);
  EXPECT_EQ(consolestate.fmode.load(), FMODE_DIALOG);
  EXPECT_EQ(consolestate.orvdrag, -1);
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_DIALOGPAGE), view(VIEW_DIALOG)}));
  setpage(25, 1);
  press("PLUMBPAGE/SOLOSAFE");
  EXPECT_EQ(consolestate.page.load(), 25) << "not in strip scan mode";
  // The tab is taken from the element number, on a release and while page 25 is up.
  release("MACHINEPAGE/TABKEYS", 2);
  EXPECT_EQ(consolestate.machine[MACHINE_TAB], 2);
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_MACHINEPAGE)}));
  // The EQ close-up key opens its page whatever the close-up setting, also in 25.
  consoleoptions.nocloseups = 1;
  press("SYSPAGE/EQPAGE");
  // Page 51 is also what element 6 of SYSPAGE/PAGESELECT opens, but there the nocloseups option
  // blocks it.
  EXPECT_EQ(consolestate.page.load(), 51);
}

}  // namespace
}  // namespace pluginstest
