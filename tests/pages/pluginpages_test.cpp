// The plug-in insert, parameter and add-list pages: pages, offsets and rows; the bus-format
// page.
#include <cstring>
#include <string>

#include "core/engineiface.h"
#include "objects/channels.h"
#include "pagesfixture.h"

namespace pagestest {
namespace {

class PluginPagesTest : public PAGESTREE {
 protected:
  // Plug-in `number` with `parms` parameters named "p<k>" of k + 2 steps, in `classes`.
  void addplugin(int number, const char* title, int parms, int32_t classes = 1) {
    // Builds the whole descriptor first and enters it in the table last. The fixture keeps no
    // pointer to it, so a test reaches it by its number.
    auto* d = new PLUGINDESCR;
    d->settitle(title);
    d->classes = classes;
    // The count comes before the loop, which writes into the params slots it provides.
    d->setcount(parms);
    for (int k = 0; k < parms; k++) {
      auto* p = new PLUGINPARMDESCR_IDENT;
      const std::string name = "p" + std::to_string(k);
      // One byte more than the name, for the closing zero that memcpy copies too.
      p->name = new char[name.size() + 1];
      std::memcpy(p->name, name.c_str(), name.size() + 1);
      p->steps = k + 2;
      d->params[k] = p;
    }
    // The table is shared with the core, so it is changed under the console lock.
    COREHOLD hold;
    core.plugins[number] = d;
  }
  // The plug-in in insert slot 0, selected.
  void openslot(int number) {
    // The slot's IDENT value is the plug-in's number, 0 for an empty slot. The parameter offset is
    // left alone; a test sets it after this call.
    object("SELECT/INSERT/IDENT", 0)->storevalue(number);
    consolestate.insertsel = 0;
  }
  std::string text(const char* path, int i1 = 0) {
    // Reads the object's own text, not a label view: the INSPARM names have no widget in the
    // fixture's views, so label() would find nothing.
    AOBJECT* o = object(path, i1);
    return o != nullptr ? std::string(static_cast<const char*>(o->gettext())) : "<none>";
  }
};

TEST_F(PluginPagesTest, ParameterPagesAndTheirOffset) {
  struct CASE {
    uint8_t zembo;
    int parms;
    int offset;
    int expectedoffset;
    const char* pageno;
    const char* of;
    int up;
    int down;
  };
  // A page is 8 parameters and two pages show at once. 17 parameters need 3 pages, and a Zembo
  // console counts 4; 8 need 1, or 2 there. The last offset is (pages - 2) * 8, not below 0: 16
  // for 4 pages, 8 for 3. UP is lit above offset 0 and DOWN below the last offset.
  const CASE cases[] = {
      // 17 parameters on a Zembo console: 4 pages, the offset stops at 16.
      {1, 17, 40, 16, " 3 & 4 ", "  of 4 ", 1, 0},
      {1, 17, 8, 8, " 2 & 3 ", "  of 4 ", 1, 1},
      {0, 17, 40, 8, " 2 & 3 ", "  of 3 ", 1, 0},
      // 8 parameters: one page.
      {0, 8, 8, 0, "  1 ", "  of 1 ", 0, 0},
      {1, 8, 0, 0, " 1 & 2 ", "  of 2 ", 0, 0},
  };
  addplugin(42, "Verb", 17);
  addplugin(43, "Comp", 8);
  for (const CASE& c : cases) {
    workingconfig.zembo = c.zembo;
    openslot(c.parms == 17 ? 42 : 43);
    consolestate.parmoffset = c.offset;
    core.showparampage();
    // The corrected offset is written back to the console state, so 40 does not survive the call.
    EXPECT_EQ(consolestate.parmoffset, c.expectedoffset) << c.parms << " " << c.offset;
    EXPECT_EQ(value("SELECT/INSVIEW/INSPARMOFF"), c.expectedoffset);
    EXPECT_EQ(label("PLUGPAGE/PAGENO", 0, 'A'), c.pageno);
    EXPECT_EQ(label("PLUGPAGE/PAGENO", 0, 'B'), c.of);
    EXPECT_EQ(value("SELECT/INSVIEW/PARMCNT"), c.parms);
    EXPECT_EQ(viewstate("SYSPAGE/UP"), c.up);
    EXPECT_EQ(viewstate("SYSPAGE/DOWN"), c.down);
  }
}

TEST_F(PluginPagesTest, ParameterRows) {
  addplugin(42, "Verb", 17);
  openslot(42);
  consolestate.selchan = {2, CHANTYPE_CHANNEL};
  object("SELECT/INSERT/PARM", 0, 9)->storevalue(77);
  consolestate.parmoffset = 8;
  core.showparampage();
  // Row r shows parameter offset + r. With offset 8, row 0 is p8 with 8 + 2 = 10 steps, row 1 is
  // parameter 9 with the stored 77, and row 7 is p15.
  EXPECT_EQ(text("SELECT/INSVIEW/INSPARM/NAME", 0), "p8");
  EXPECT_EQ(value("SELECT/INSVIEW/INSPARM/RANGE", 0), 10);
  EXPECT_EQ(value("SELECT/INSVIEW/INSPARM/VALUE", 1), 77);
  EXPECT_EQ(text("SELECT/INSVIEW/INSPARM/NAME", 7), "p15");
  EXPECT_EQ(value("MIX/CHAN/CURINSPARMORG", 2), 8);
  // Parameter 16 lies past the slot's 16 parameter elements: absent.
  workingconfig.zembo = 1;  // four pages: the offset may be 16
  consolestate.parmoffset = 16;
  core.showparampage();
  EXPECT_EQ(text("SELECT/INSVIEW/INSPARM/NAME", 0), "");
  EXPECT_EQ(value("SELECT/INSVIEW/INSPARM/RANGE", 0), 0);
  // No descriptor: one page, every row empty, no parameter count.
  openslot(99);
  // The offset still holds 16 from the step before, so this also shows that a slot without a
  // descriptor brings it back to 0.
  core.showparampage();
  EXPECT_EQ(value("SELECT/INSVIEW/PARMCNT"), 0);
  EXPECT_EQ(consolestate.parmoffset, 0);
  EXPECT_EQ(text("SELECT/INSVIEW/INSPARM/NAME", 0), "");
}

TEST_F(PluginPagesTest, InsertPage) {
  addplugin(42, "Verb", 3);
  addplugin(44, "Meter", 0);
  openslot(42);
  core.showinsertpage();
  // State 0 is a key that can be used; 2 marks one that cannot, as for the plug-in without
  // parameters below.
  EXPECT_EQ(viewstate("PLUGPAGE/OPEN"), 0);
  EXPECT_EQ(label("PLUGPAGE/ADD"), "Change");
  openslot(44);  // no parameters: cannot open
  core.showinsertpage();
  EXPECT_EQ(viewstate("PLUGPAGE/OPEN"), 2);
  openslot(0);
  core.showinsertpage();
  EXPECT_EQ(label("PLUGPAGE/ADD"), "  Add ");
}

TEST_F(PluginPagesTest, AddListPages) {
  struct CASE {
    int plugins;
    int offset;
    int expectedoffset;
    const char* of;
    int down;
  };
  // The list shows 16 names a page, so the 17th plug-in starts a second page. An offset of 32 is
  // past the end and comes back to 16, the start of the last page.
  for (const CASE& c : {CASE{16, 0, 0, " of 1 ", 0}, CASE{17, 0, 0, " of 2 ", 1},
                        CASE{17, 32, 16, " of 2 ", 0}}) {
    {
      // The cases share one core, so the former case's plug-ins must go first. The inner block
      // frees the lock before addplugin takes it.
      COREHOLD hold;
      core.plugins.removeall();
    }
    for (int i = 1; i <= c.plugins; i++) addplugin(i, ("plug" + std::to_string(i)).c_str(), 1);
    // Neither of these two may be counted: 0 is the number of an empty slot, and class 4 has no
    // bit in common with the filter 3 set below, while the default class 1 has.
    addplugin(0, "never listed", 1);
    addplugin(500, "other class", 1, 4);
    consolestate.addlisttop = c.offset;
    consolestate.pluginlist[2] = 3;
    core.showpluginlist();
    EXPECT_EQ(consolestate.addlisttop, c.expectedoffset) << c.plugins << " " << c.offset;
    EXPECT_EQ(value("SELECT/INSVIEW/INSADDCNT"), c.plugins);
    EXPECT_EQ(label("PLUGPAGE/PAGENO", 0, 'B'), c.of);
    EXPECT_EQ(viewstate("SYSPAGE/DOWN"), c.down);
    // Numbers start at 1, so offset 0 begins with plug-in 1 and offset 16 with plug-in 17.
    EXPECT_EQ(value("SELECT/INSVIEW/INSNAMES", 0), c.expectedoffset + 1);
  }
}

TEST_F(PluginPagesTest, AddListSortsByTitleWithoutCase) {
  addplugin(1, "delta", 1);
  addplugin(2, "Alpha", 1);
  addplugin(3, "charlie", 1);
  addplugin(4, "Bravo", 1);
  // All bits set, so the filter leaves out no class.
  consolestate.pluginlist[2] = -1;
  object("SELECT/INSVIEW/INSSORT")->storevalue(1);
  core.showpluginlist();
  EXPECT_EQ(label("SELECT/INSVIEW/INSNAMESX", 0), "Alpha");
  EXPECT_EQ(label("SELECT/INSVIEW/INSNAMESX", 1), "Bravo");
  // By title the order is Alpha (2), Bravo (4), charlie (3), delta (1), so row 2 holds number 3.
  // Row 4 is past the four plug-ins and must be cleared to 0 with an empty label.
  EXPECT_EQ(value("SELECT/INSVIEW/INSNAMESX", 2), 3);
  EXPECT_EQ(value("SELECT/INSVIEW/INSNAMESX", 4), 0);
  EXPECT_EQ(label("SELECT/INSVIEW/INSNAMESX", 4), "");
}

}  // namespace
}  // namespace pagestest
