// The plug-in and insert objects: the channel members and what they show on the work strips
// and in SELECT, the parameter lines of the engine, the insert row and the parameter offset,
// the add list's objects; the parameter line parse and the offset arithmetic.
#include <climits>

#include "core/enginehost.h"
#include "pluginsfixture.h"
#include "scenes/syspages.h"

namespace pluginstest {
namespace {

TEST(PluginHelpers, ParameterLineParse) {
  struct CASE {
    const char* text;
    int32_t n;
    const char* rest;  // null: no comma after the digits
  };
  const CASE cases[] = {
      {"3,word", 3, "word"},
      {"12,", 12, ""},
      {"7", 7, nullptr},
      {"7 ,x", 7, nullptr},
      {"0,a,b", 0, "a,b"},
      {",x", -1, nullptr},
      {"", -1, nullptr},
      {"-3,x", -1, nullptr},
      // A run of digits past the integer range saturates instead of wrapping.
      {"99999999999999999999999,x", INT32_MAX, "x"},
      {"2147483648,y", INT32_MAX, "y"},
      {"2147483647,z", INT32_MAX, "z"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.text);
    const char* rest = "unset";
    EXPECT_EQ(parseparmline(c.text, &rest), c.n);
    if (c.rest == nullptr) {
      EXPECT_EQ(rest, nullptr);
    } else {
      ASSERT_NE(rest, nullptr);
      EXPECT_STREQ(rest, c.rest);
    }
  }
  EXPECT_EQ(parseparmline(nullptr, nullptr), -1);
}

TEST(PluginHelpers, OffsetsAndConsoleValues) {
  struct CASE {
    int32_t count;
    bool zembo;
    int32_t last;
  };
  // 20 parameters: 3 pages (4 on a Zembo console), two shown at a time.
  const CASE cases[] = {{20, false, 8}, {20, true, 16}, {8, false, 0}, {8, true, 0},
                        {0, false, 0},  {17, false, 8}, {24, false, 8}, {25, false, 16},
                        {INT32_MAX, false, INT32_MAX / 8 * 8 - 8}};
  for (const CASE& c : cases) {
    EXPECT_EQ(pluginlastoffset(c.count, c.zembo), c.last) << c.count << " " << c.zembo;
  }
  PLUGINPARMDESCR_IDENT p;
  p.steps = 0;  // no steps: the value is 0, not -1
  EXPECT_EQ(pluginconsolevalue(&p, 5), 0);
  EXPECT_EQ(pluginconsolevalue(nullptr, 5), 0);
  p.steps = 10;
  EXPECT_EQ(pluginconsolevalue(&p, 5), 5);
  EXPECT_EQ(pluginconsolevalue(&p, 50), 9);
  EXPECT_EQ(pluginconsolevalue(&p, -5), 0);
}

// Counts the touches that went through (each reads the touch clock once).
inline int touches = 0;
inline int64_t touchcount() { return ++touches; }

class PluginObjects : public PLUGINTREE {
 protected:
  void SetUp() override {
    PLUGINTREE::SetUp();
    touches = 0;
    settouchclock(touchcount);
  }
};

TEST_F(PluginObjects, InsertIdentShowsTheTitleOnStripsAndSelect) {
  addplugin(42, "Verb", 3);
  selectchannel(1);
  object("MIX/CHAN/INSERT/IDENT", 1, 2)->change(42, SRC_EXTERN);
  EXPECT_EQ(text("WORK/CHAN/INSERT/IDENT", 0, 2), "Verb");
  EXPECT_EQ(text("SELECT/INSERT/IDENT", 2), "Verb");
  EXPECT_EQ(value("SELECT/INSERT/IDENT", 2), 42);
  EXPECT_EQ(touches, 0) << "described: no touch";
  // Another channel's insert reaches neither the strip nor SELECT.
  object("MIX/CHAN/INSERT/IDENT", 3, 2)->change(42, SRC_EXTERN);
  EXPECT_EQ(value("SELECT/INSERT/IDENT", 2), 42);
  EXPECT_EQ(text("WORK/CHAN/INSERT/IDENT", 1, 2), "");
  // The flag byte goes to IDENTFOG on the strip and in SELECT.
  object("MIX/CHAN/INSERT/IDENT", 1, 2)->changeflag(3, SRC_EXTERN);
  EXPECT_EQ(object("WORK/CHAN/INSERT/IDENTFOG", 0, 2)->flag, 3);
  EXPECT_EQ(object("SELECT/INSERT/IDENTFOG", 2)->flag, 3);
  // CURINSERT's flag reaches the strips'.
  object("MIX/CHAN/CURINSERT", 1)->changeflag(2, SRC_EXTERN);
  EXPECT_EQ(object("WORK/CHAN/CURINSERT", 0)->flag, 2);
}

TEST_F(PluginObjects, UndescribedNumberShowsNoTitleAndTouchesTheEngine) {
  selectchannel(0);
  AOBJECT* ident = object("MIX/CHAN/INSERT/IDENT", 0, 1);
  ident->change(77, SRC_EXTERN);
  EXPECT_EQ(text("SELECT/INSERT/IDENT", 1), "");
  EXPECT_EQ(text("WORK/CHAN/INSERT/IDENT", 0, 1), "");
  EXPECT_EQ(ident->gettouched(), 1);
  EXPECT_EQ(touches, 1);
  // Once per set: the touch is cleared first, so each set touches again.
  ident->change(77, SRC_EXTERN);
  ident->change(78, SRC_EXTERN);
  EXPECT_EQ(touches, 3);
  ident->change(0, SRC_EXTERN);
  EXPECT_EQ(touches, 3) << "an empty insert asks nothing";
}

TEST_F(PluginObjects, InsertIdentRedrawsThePluginPageShown) {
  addplugin(42, "Verb", 3);
  addplugin(43, "Comp", 3);
  core.engine.store(&engine);
  selectchannel(0);
  consolestate.insertsel = 0;
  setpage(40, 40);
  object("MIX/CHAN/INSERT/IDENT", 0, 0)->change(42, SRC_EXTERN);
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_INSERTPAGE)}));
  object("MIX/CHAN/INSERT/IDENT", 0, 0)->change(42, SRC_EXTERN);
  EXPECT_TRUE(pages.take().empty()) << "an unchanged number redraws nothing";
  // On the parameter page the new plug-in's page is opened again.
  setpage(42, 42);
  object("MIX/CHAN/INSERT/IDENT", 0, 0)->change(43, SRC_EXTERN);
  const CALLS calls = pages.take();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), drawn(DRAW_PARAMPAGE));
  EXPECT_EQ(calls.back(), view(23));
  EXPECT_EQ(engine.take(), (CALLS{"report 0 0 0", "report 0 0 0"})) << "press and release";
}

TEST_F(PluginObjects, ParameterValuesReachSelect) {
  addplugin(42, "Verb", 20, 2);
  selectchannel(0);
  object("MIX/CHAN/INSERT/IDENT", 0, 1)->change(42, SRC_EXTERN);
  AOBJECT* number = object("MIX/CHAN/INSERT/PARM", 0, 1, 0);
  AOBJECT* valueobj = object("MIX/CHAN/INSERT/PARM", 0, 1, 1);
  // Parameter 0 is the bypass: 1 (bypassed) turns the insert's ON off.
  object("SELECT/INSERT/ON", 1)->storevalue(1);
  number->change(0, SRC_EXTERN);
  valueobj->change(1, SRC_EXTERN);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 1, 0), 1);
  EXPECT_EQ(value("SELECT/INSERT/ON", 1), 0);
  valueobj->change(0, SRC_EXTERN);
  EXPECT_EQ(value("SELECT/INSERT/ON", 1), 1);
  // Another parameter, limited to its steps.
  number->change(5, SRC_EXTERN);
  valueobj->change(7, SRC_EXTERN);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 1, 5), 1);
  // A number past the description's parameters sets nothing.
  number->change(21, SRC_EXTERN);
  valueobj->change(1, SRC_EXTERN);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 1, 21), 0);
  // Without a description nothing reaches SELECT.
  object("MIX/CHAN/INSERT/IDENT", 0, 1)->change(99, SRC_EXTERN);
  number->change(3, SRC_EXTERN);
  valueobj->change(1, SRC_EXTERN);
  EXPECT_EQ(value("SELECT/INSERT/PARM", 1, 3), 0);
}

TEST_F(PluginObjects, ParameterTextLines) {
  selectchannel(2);
  consolestate.insertsel = 1;
  AOBJECT* line = object("MIX/CHAN/INSERT/PARM", 2, 1, 0);
  line->changetext("3,word", SRC_EXTERN);
  EXPECT_EQ(text("SELECT/INSERT/PARM", 1, 3), "word");
  EXPECT_EQ(text("MIX/CHAN/INSERT/PARM", 2, 1, 0), "3,word");
  // Without a comma only the channel member changes.
  line->changetext("4 word", SRC_EXTERN);
  EXPECT_EQ(text("SELECT/INSERT/PARM", 1, 4), "");
  EXPECT_EQ(text("MIX/CHAN/INSERT/PARM", 2, 1, 0), "4 word");
  // Numbers past the parameters, past the integer range, or no number: nothing more.
  for (const char* t : {"24,x", "99999999999999999999,x", "x,3", ""}) {
    line->changetext(t, SRC_EXTERN);
  }
  EXPECT_EQ(text("SELECT/INSERT/PARM", 1, 23), "");
  // On the parameter page the shown row follows: SELECT's text goes to its VALUE row.
  setpage(42, 42);
  consolestate.parmoffset = 8;
  line->changetext("10,loud", SRC_EXTERN);
  EXPECT_EQ(text("SELECT/INSERT/PARM", 1, 10), "loud");
  EXPECT_EQ(text("SELECT/INSVIEW/INSPARM/VALUE", 2), "loud");
  // A channel that is not selected changes only itself.
  object("MIX/CHAN/INSERT/PARM", 0, 1, 0)->changetext("5,other", SRC_EXTERN);
  EXPECT_EQ(text("SELECT/INSERT/PARM", 1, 5), "");
}

TEST_F(PluginObjects, InsertRowAndGraphicConsolePages) {
  AOBJECT* row = object("SELECT/INSVIEW/INSROW");
  row->change(3, SRC_UI);
  EXPECT_EQ(consolestate.insertsel, 2);
  EXPECT_EQ(value("WORK/CHAN/CURINSERT", 0), 3);
  EXPECT_EQ(value("WORK/CHAN/CURINSERT", 1), 3);
  // Row + 1 = 5 with four inserts, or below 0: nothing changes.
  row->change(5, SRC_UI);
  EXPECT_EQ(consolestate.insertsel, 2);
  EXPECT_EQ(value("SELECT/INSVIEW/INSROW"), 3);
  row->change(0, SRC_UI);
  EXPECT_EQ(consolestate.insertsel, -1);
  pages.take();
  // A graphic console of a Zembo console opens the pages with bits 16 and 17.
  workingconfig.zembo = 1;
  row->change(0x30001, SRC_GRC);
  EXPECT_EQ(consolestate.fmode.load(), 43);
  EXPECT_EQ(pages.take(), (CALLS{view(24), drawn(DRAW_PLUGINLIST)}));
  row->change(1, SRC_GRC);  // bit 16 clear from the add list: reset, then parameter page
  EXPECT_EQ(consolestate.page.load(), 42);
  EXPECT_EQ(pages.take(), (CALLS{"reset", view(23), drawn(DRAW_PARAMPAGE)}));
  row->change(0x10001, SRC_GRC);  // the parameter page shown already: no new page view
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_PARAMPAGE)}));
  row->change(0x10001, SRC_UI);  // not from a graphic console: no page
  workingconfig.zembo = 0;
  row->change(0x10001, SRC_GRC);
  EXPECT_TRUE(pages.take().empty());
}

TEST_F(PluginObjects, ParameterOffsetIsLimitedByThePages) {
  addplugin(42, "Verb", 20);
  object("SELECT/INSERT/IDENT", 0)->storevalue(42);
  consolestate.insertsel = 0;
  AOBJECT* offset = object("SELECT/INSVIEW/INSPARMOFF");
  offset->change(40, SRC_UI);
  EXPECT_EQ(consolestate.parmoffset, 8);
  workingconfig.zembo = 1;
  offset->change(40, SRC_UI);
  EXPECT_EQ(consolestate.parmoffset, 16);
  offset->change(-5, SRC_UI);
  EXPECT_EQ(consolestate.parmoffset, 0);
  // The parameter page is drawn again only while shown, and only for a new offset.
  setpage(42, 42);
  pages.take();
  offset->change(8, SRC_UI);
  offset->change(8, SRC_UI);
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_PARAMPAGE)}));
  // No plug-in: one page, offset 0.
  object("SELECT/INSERT/IDENT", 0)->storevalue(0);
  offset->change(8, SRC_UI);
  EXPECT_EQ(consolestate.parmoffset, 0);
}

TEST_F(PluginObjects, SelectParameterShowsOnItsPageRow) {
  consolestate.insertsel = 1;
  consolestate.parmoffset = 8;
  object("SELECT/INSERT/PARM", 1, 9)->change(5, SRC_UI);
  object("SELECT/INSERT/PARM", 1, 9)->changeflag(2, SRC_UI);
  EXPECT_EQ(object("SELECT/INSVIEW/INSPARM/VALUE", 1)->flag, 2);
  object("SELECT/INSERT/PARM", 0, 9)->changeflag(3, SRC_UI);  // another insert
  EXPECT_EQ(object("SELECT/INSVIEW/INSPARM/VALUE", 1)->flag, 2);
  object("SELECT/INSERT/PARM", 1, 20)->changeflag(3, SRC_UI);  // not shown
  // The parameter rows shade by SELECT/INSERT/SHADE of the parameter they show.
  object("SELECT/INSERT/SHADE", 1, 9)->change(2, SRC_UI);
  EXPECT_EQ(object("SELECT/INSVIEW/INSPARM/PARM", 1)->shadingvalue(), 2);
  EXPECT_EQ(object("SELECT/INSVIEW/INSPARM/IDENT", 1)->shadingvalue(), 2);
  EXPECT_EQ(object("SELECT/INSVIEW/INSPARM/PARM", 0)->shadingvalue(), 0);
}

TEST_F(PluginObjects, AddListAndCommandObjects) {
  core.engine.store(&engine);
  // Without a selected channel and insert the commands do nothing.
  object("SELECT/INSVIEW/INSNAMESEL")->change(1, SRC_GRC);
  object("SELECT/INSVIEW/INSRESCAN")->change(1, SRC_GRC);
  EXPECT_TRUE(engine.take().empty());
  selectchannel(1);
  consolestate.insertsel = 2;
  object("SELECT/INSVIEW/INSNAMESX", 1)->storevalue(48);
  object("SELECT/INSVIEW/INSNAMESEL")->change(2, SRC_GRC);
  object("SELECT/INSVIEW/INSNAMESEL")->change(0, SRC_GRC);
  object("SELECT/INSVIEW/INSNAMESEL")->change(9, SRC_GRC);  // past the titles: nothing
  object("SELECT/INSVIEW/INSRESCAN")->change(1, SRC_GRC);
  EXPECT_EQ(engine.take(), (CALLS{"inst 0 1 2 48", "inst 0 1 2 0", "rescan"}));
  EXPECT_EQ(value("SELECT/INSVIEW/INSNAMESEL"), 0) << "stores nothing";
  // A title of the add list inserts its plug-in and returns to the insert page.
  object("SELECT/INSVIEW/INSNAMES", 0)->storevalue(0);
  object("SELECT/INSVIEW/INSNAMES", 0)->press(SRC_UI);
  EXPECT_TRUE(engine.take().empty());
  object("SELECT/INSVIEW/INSNAMES", 1)->storevalue(64);
  setpage(43, 43);
  object("SELECT/INSVIEW/INSNAMES", 1)->press(SRC_UI);
  EXPECT_EQ(engine.take(), (CALLS{"inst 0 1 2 64"}));
  EXPECT_EQ(consolestate.page.load(), 40);
  // The class mask filters the list only on it.
  pages.take();
  object("SELECT/INSVIEW/CLASS")->change(4, SRC_GRC);
  EXPECT_EQ(consolestate.pluginlist[PLUGINLIST_CLASS], -1);
  setpage(43, 43);
  object("SELECT/INSVIEW/CLASS")->change(4, SRC_GRC);
  EXPECT_EQ(consolestate.pluginlist[PLUGINLIST_CLASS], 4);
  EXPECT_EQ(pages.take(), (CALLS{drawn(DRAW_PLUGINLIST)}));
  object("SELECT/INSVIEW/INSSORT")->change(1, SRC_GRC);
  EXPECT_EQ(value("SELECT/INSVIEW/INSSORT"), 1);
  // A title or on key of SELECT makes its insert current.
  object("SELECT/INSERT/ON", 3)->press(SRC_UI);
  EXPECT_EQ(consolestate.insertsel, 3);
}

TEST_F(PluginObjects, EngineLinesThroughTheHostFillSelectAndTheParameterPage) {
  installsyspages(core);
  setpageops(nullptr);
  core.setready(true);
  selectchannel(0);
  consolestate.insertsel = 0;
  PLUGINDESCR d;
  d.settitle("Delay");
  d.setcount(3);
  const char* names[] = {"Bypass", "Time", "Feedback"};
  for (int k = 0; k < 3; k++) {
    auto* p = new PLUGINPARMDESCR_IDENT;
    p->name = new char[std::strlen(names[k]) + 1];
    std::strcpy(p->name, names[k]);
    p->steps = k == 0 ? 2 : 100;
    d.params[k] = p;
  }
  ENGDATA& host = core.enginehost;
  host.describeplugin(5, &d, false);
  char path[128];
  auto line = [&](const char* slashpath, int i1, int i2, int i3, const char* rest) {
    core.pathname(path, sizeof path, object(slashpath, i1, i2, i3));
    host.posttext((std::string(path) + rest).c_str(), 0);
  };
  line("MIX/CHAN/INSERT/IDENT", 0, 0, 0, "=5");
  EXPECT_EQ(text("SELECT/INSERT/IDENT", 0), "Delay");
  line("MIX/CHAN/INSERT/PARM", 0, 0, 0, "=1");
  line("MIX/CHAN/INSERT/PARM", 0, 0, 1, "=40");
  line("MIX/CHAN/INSERT/PARM", 0, 0, 0, "\"1,40 ms");
  EXPECT_EQ(value("SELECT/INSERT/PARM", 0, 1), 40);
  EXPECT_EQ(text("SELECT/INSERT/PARM", 0, 1), "40 ms");
  // The parameter page shows the rows.
  object("PLUGPAGE/OPEN")->change(1, SRC_UI);
  EXPECT_EQ(consolestate.page.load(), 42);
  EXPECT_EQ(text("SELECT/INSVIEW/INSPARM/NAME", 1), "Time");
  EXPECT_EQ(value("SELECT/INSVIEW/INSPARM/VALUE", 1), 40);
  EXPECT_EQ(text("SELECT/INSVIEW/INSPARM/VALUE", 1), "40 ms");
  EXPECT_EQ(value("SELECT/INSVIEW/PARMCNT"), 3);
}

}  // namespace
}  // namespace pluginstest
