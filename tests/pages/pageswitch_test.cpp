// The page switch: the first page view of the type, shown before the old one is hidden,
// each leave action once, and the plug-in page marks.
#include <string>
#include <vector>

#include "objects/channels.h"
#include "pagesfixture.h"

namespace pagestest {
namespace {

using LOG = std::vector<std::string>;

class PageSwitchTest : public PAGESTREE {
 protected:
  static inline int saves = 0;
  void SetUp() override {
    PAGESTREE::SetUp();
    saves = 0;
    pagehooks.saveparms = [] { saves++; };
  }
};

TEST_F(PageSwitchTest, ShowsTheFirstFullPageViewOfTheTypeThenHidesTheOld) {
  core.showpage(2);
  EXPECT_EQ(takelog(), (LOG{"+main"}));
  EXPECT_EQ(pages->currentpage(), 0);
  core.showpage(2);  // shown already: nothing
  core.showpage(77);  // no page view of the type: nothing
  EXPECT_EQ(takelog(), LOG{});
  core.showpage(8);
  EXPECT_EQ(takelog(), (LOG{"+modes", "-main"}));
  // The shown page's number in the view table (the main window shows only it while active).
  const int shown = pages->currentview();
  ASSERT_GE(shown, 0);
  EXPECT_EQ(findviewwindow(shown), pages->pageviews()[size_t(pages->currentpage())].window);
  EXPECT_NE(shown, pages->pageviews()[0].view) << "the modes page is not the first view";
  // The tool view of type 2 is no page view; the first full page of type 2 is "main".
  core.showpage(2);
  EXPECT_EQ(takelog(), (LOG{"+main", "-modes"}));
}

TEST_F(PageSwitchTest, EachLeaveActionRunsOnce) {
  core.showpage(4);
  core.optionschanged = 1;
  core.showpage(2);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(core.optionschanged.load(), 0);
  core.showpage(4);
  core.showpage(2);  // nothing changed on the page: nothing saved
  EXPECT_EQ(saves, 1);

  // The parameter page left: the open insert's touches released.
  consolestate.insertsel = 1;
  AOBJECT* parm = object("SELECT/INSERT/PARM", 1, 3);
  core.showpage(23);
  EXPECT_EQ(value("PLUGPAGE/CURPAGE"), 2);
  parm->changetouch(1, SRC_UI);
  ASSERT_EQ(parm->gettouched(), 1);
  core.showpage(22);
  EXPECT_EQ(parm->gettouched(), 0);
  EXPECT_EQ(value("PLUGPAGE/CURPAGE"), 1);
  core.showpage(2);
  EXPECT_EQ(value("PLUGPAGE/CURPAGE"), 0);
}

TEST_F(PageSwitchTest, SelectedChannelGetsTheOpenInsert) {
  consolestate.selchan = {3, CHANTYPE_CHANNEL};
  consolestate.insertsel = 1;
  consolestate.chanlock = 1;
  core.showpage(22);
  EXPECT_EQ(value("MIX/CHAN/CURINSERT", 3), 2);
  EXPECT_EQ(viewstate("SELECT/CHNUM"), -1);  // no view: nothing to see, but no fault
  consolestate.insertsel = -1;
  core.showpage(2);
  EXPECT_EQ(value("MIX/CHAN/CURINSERT", 3), 0);
}

TEST_F(PageSwitchTest, PageCommands) {
  core.showpage(8);
  takelog();
  core.pagecommand('v');
  EXPECT_EQ(takelog(), (LOG{"-main", "-modes", "-config", "-parms", "-inserts", "-tool",
                            "-errors"}));
  core.pagecommand('h');
  EXPECT_EQ(takelog(), (LOG{"-main", "-config", "-parms", "-inserts", "-errors", "+modes"}));
  core.pagecommand('f');
  EXPECT_EQ(takelog().size(), 7u);
}

}  // namespace
}  // namespace pagestest
