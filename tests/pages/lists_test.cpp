// The error and status lists: identity, replacement, the oldest entry giving way, the
// library lamp, the errors key of a Zembo console and the pages drawn again.
#include <string>
#include <vector>

#include "objects/actions.h"
#include "objects/outside.h"
#include "pagesfixture.h"

namespace pagestest {
namespace {

class ListsTest : public PAGESTREE {};

using ROWS = std::vector<std::string>;

TEST_F(ListsTest, ReportsRefreshAddOrReplace) {
  struct STEP {
    int code;
    const char* text;
    int replace;
    int64_t time;
    ROWS expected;
  };
  const STEP steps[] = {
      {16, "100 Mbytes left", 0, 1000, {"16:100 Mbytes left@1000"}},
      // The same text again: one entry, its time renewed.
      {16, "100 Mbytes left", 0, 2000, {"16:100 Mbytes left@2000"}},
      // Another number without replace: a second entry.
      {16, "90 Mbytes left", 0, 3000, {"16:100 Mbytes left@2000", "16:90 Mbytes left@3000"}},
      // With replace: the code's first entry is taken.
      {16, "80 Mbytes left", 1, 4000, {"16:80 Mbytes left@4000", "16:90 Mbytes left@3000"}},
      // No text matches no text, of the same code only.
      {25, nullptr, 0, 5000,
       {"16:80 Mbytes left@4000", "16:90 Mbytes left@3000", "25:@5000"}},
      {25, "", 0, 6000, {"16:80 Mbytes left@4000", "16:90 Mbytes left@3000", "25:@6000"}},
  };
  for (const STEP& s : steps) {
    clocknow = s.time;
    core.reporterror(s.code, s.text, s.replace);
    EXPECT_EQ(entries(core.errorlist), s.expected) << s.code << " " << (s.text ? s.text : "");
  }
  // The status list's replace takes the code's last entry.
  for (const STEP& s : {STEP{12, "a", 0, 1, {}}, STEP{12, "b", 0, 2, {}}, STEP{11, "x", 0, 3, {}},
                        STEP{12, "c", 1, 4, {}}}) {
    clocknow = s.time;
    core.setstatus(s.code, s.text, s.replace);
  }
  EXPECT_EQ(entries(core.statuslist), (ROWS{"12:a@1", "12:c@4", "11:x@3"}));
  core.clearstatus(12);
  EXPECT_EQ(entries(core.statuslist), (ROWS{"11:x@3"}));
}

TEST_F(ListsTest, AFullListGivesItsOldestEntry) {
  for (int i = 0; i < ENTRYLIST::SIZE; i++) {
    clocknow = 100 + i;
    core.reporterror(17, std::to_string(i).c_str(), 0);
  }
  // Entry 0 is refreshed: entry 1 is now the oldest.
  clocknow = 1000;
  core.reporterror(17, "0", 0);
  clocknow = 1001;
  core.reporterror(17, "new", 0);
  const ROWS rows = entries(core.errorlist);
  ASSERT_EQ(rows.size(), size_t(ENTRYLIST::SIZE));
  EXPECT_EQ(rows[0], "17:0@1000");
  EXPECT_EQ(rows[1], "17:new@1001");
  EXPECT_EQ(rows[2], "17:2@102");
}

TEST_F(ListsTest, TheLibraryLampFollowsTheList) {
  core.reporterror(8, "Press the Resync Tracks button in System Page", 0);
  core.reporterror(9, "Press the Resync Plugins button in System Page", 0);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/LED", 3), 2);
  EXPECT_EQ(viewstate("SYSPAGE/ERRORS"), 2);  // the resting system page shows them
  core.clearerror(8);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/LED", 3), 2);
  EXPECT_EQ(core.errorspresent.load(), 1);
  core.clearerror(9);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/LED", 3), 0);
  EXPECT_EQ(core.errorlist.size(), 0);
  EXPECT_EQ(core.errorspresent.load(), 0) << "the list became empty";
  // Without a page layer the lists still keep their entries.
  core.installpages(nullptr);
  core.reporterror(8, "x", 0);
  EXPECT_EQ(core.errorlist.size(), 1);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/LED", 3), 0);
}

TEST_F(ListsTest, ASevereErrorOpensTheErrorsPageOnZemboOnly) {
  struct CASE {
    uint8_t zembo;
    int code;
    bool opens;
  };
  for (const CASE& c : {CASE{1, 5, true}, CASE{1, 16, false}, CASE{0, 5, false}}) {
    consolestate.page = 0;
    consolestate.fmode = 0;
    workingconfig.zembo = c.zembo;
    core.reporterror(c.code, "z", 0);
    // The errors key is an action key: its press goes to the errors page.
    EXPECT_EQ(consolestate.fmode.load(), c.opens ? PAGESTATE_ERRORS : 0)
        << int(c.zembo) << " " << c.code;
    core.clearerror(c.code);
  }
}

TEST_F(ListsTest, TheShownPageIsDrawnAgain) {
  consolestate.page = PAGESTATE_ERRORS;
  core.reporterror(12, "Write to MIX/CHAN", 0);
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 0, 'A'), "Engine code illegally changed console data");
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 0, 'B'), "Write to MIX/CHAN");
  core.clearerror(12);
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 0, 'A'), "");

  consolestate.page = PAGESTATE_INFO;
  core.setstatus(12, "1.4", 0);
  // The info page sets the DAW address line (none here) and the host lines itself.
  bool found = false;
  for (int i = 0; i < 3; i++) {
    if (label("SYSPAGE/INFOMSG", i, 'A') == "Firmware version") {
      EXPECT_EQ(label("SYSPAGE/INFOMSG", i, 'B'), "1.4");
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(ListsTest, ErrorsPageRows) {
  core.reporterror(16, "10 Mbytes left", 0);
  core.reporterror(5, "port 7000", 0);
  core.reporterror(25, "Please check the network connection", 0);
  core.reporterror(3, "Connect error 4", 0);
  core.showerrorpage();
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 0, 'A'), "Disk space low");
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 1, 'B'), "port 7000");
  EXPECT_EQ(viewstate("SYSPAGE/ERRMSG", 0), 0);
  EXPECT_EQ(viewstate("SYSPAGE/ERRMSG", 1), 2);  // severe
  EXPECT_EQ(viewstate("SYSPAGE/UP"), 0);
  EXPECT_EQ(viewstate("SYSPAGE/DOWN"), 1);  // a fourth entry below the three rows
  EXPECT_EQ(label("SYSPAGE/ESCAPE"), "Clear");

  core.errorlist.top = 2;
  core.showerrorpage();
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 0, 'A'), "Network Disconnected");
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 1, 'A'), "Scribble display problem");
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 2, 'A'), "");
  EXPECT_EQ(label("SYSPAGE/ERRMSG", 2, 'B'), "");
  EXPECT_EQ(viewstate("SYSPAGE/ERRMSG", 2), 0);
  EXPECT_EQ(viewstate("SYSPAGE/UP"), 1);
  EXPECT_EQ(viewstate("SYSPAGE/DOWN"), 0);
}

TEST_F(ListsTest, ResetSysPage) {
  struct CASE {
    bool arm;  // SHUTDOWN pressed first
    uint8_t tolmar;
    int shutdown;
    const char* confirm;
    int selectshown;
  };
  installoutsideactions();
  for (const CASE& c : {CASE{false, 0, 0, "", 1}, CASE{false, 1, 0, "", 0}, CASE{true, 0, 2, "Confirm", 1}}) {
    consolestate.page = PAGE_SYSTEM;
    consolestate.fmode = PAGE_SYSTEM;
    object("SYSPAGE/CONFIRM")->setlabeltext(SRC_UI, "keep", 0);
    object("SYSPAGE/CONFIRM")->setviewstate(SRC_UI, 1);
    object("SYSPAGE/ENGINES")->setviewstate(SRC_UI, 1);
    workingconfig.tolmar = c.tolmar;
    object("SYSPAGE/TRACKSYNC")->storevalue(1);
    if (c.arm) {
      // The armed key lights and offers its confirmation; a report drawing the resting
      // page meanwhile keeps both.
      object("SYSPAGE/SHUTDOWN")->press(SRC_UI);
      ASSERT_EQ(consolestate.page.load(), PAGESTATE_SHUTDOWN);
      ASSERT_EQ(consolestate.fmode.load(), PAGE_SYSTEM) << "the function mode stays";
      EXPECT_EQ(viewstate("SYSPAGE/SHUTDOWN"), 2);
      EXPECT_EQ(label("SYSPAGE/CONFIRM"), "Confirm");
    }
    core.resetsyspage();
    EXPECT_EQ(viewstate("SYSPAGE/SHUTDOWN"), c.shutdown) << c.arm;
    EXPECT_EQ(label("SYSPAGE/CONFIRM"), c.confirm);
    EXPECT_EQ(viewstate("SYSPAGE/CONFIRM"), c.arm ? 1 : 0);
    EXPECT_EQ(viewstate("SYSPAGE/ENGINES"), c.arm ? 1 : 0);
    EXPECT_EQ(visible("SYSPAGE/SELECT", 0), c.selectshown);
    EXPECT_EQ(visible("SYSPAGE/SELECT", 1), c.selectshown);
    EXPECT_EQ(label("SYSPAGE/ESCAPE"), "Cancel");
    EXPECT_EQ(viewstate("SYSPAGE/ERRORS"), 0);
    EXPECT_EQ(viewstate("SYSPAGE/TRACKSYNC"), 2);
    for (int i = 0; i < 3; i++) EXPECT_EQ(label("SELECT/LABELS/ACTIVE", i), "--");
  }
}

}  // namespace
}  // namespace pagestest
