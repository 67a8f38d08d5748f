// The parameter page: the rows a console kind sees within a section, the moves of UP and
// DOWN over them, a row's texts and labels, and the check of address rows against the
// console's own address.
#include <string>
#include <vector>

#include "configfixture.h"
#include "objects/knobs.h"

namespace configtest {
namespace {

class ConfigPage : public CONFIGTREE {
 protected:
  void open(int section) {
    consolestate.configpage[0] = section;
    consolestate.configpage[1] = 0;
    core.showconfigpage(1);
  }
  int row() const { return consolestate.configpage[1]; }
  void setrow(int r, double value) { setparm(r, value, 0); }
};

TEST_F(ConfigPage, MovesSkipRowsTheConsoleKindDoesNotShow) {
  // Hardware rows 1..4: 1 only without the Zembo flag, 2 on both, 3 only with it, 4 never.
  struct KIND {
    int zembo;
    std::vector<int> rows;
  };
  for (const KIND& k : {KIND{0, {1, 2}}, KIND{1, {2, 3}}}) {
    SCOPED_TRACE(k.zembo);
    workingconfig.zembo = uint8_t(k.zembo);
    open(0);
    std::vector<int> seen{row()};
    for (int i = 0; i < 3; i++) {
      core.showconfigpage(1);
      if (row() != seen.back()) seen.push_back(row());
    }
    EXPECT_EQ(seen, k.rows) << "DOWN stops at the last row shown";
    EXPECT_EQ(viewstate("SYSPAGE/UP"), 1);
    EXPECT_EQ(viewstate("SYSPAGE/DOWN"), 0);
    core.showconfigpage(-1);
    core.showconfigpage(-1);
    EXPECT_EQ(row(), k.rows.front()) << "UP stops at the first row shown, never at row 0";
    EXPECT_EQ(viewstate("SYSPAGE/UP"), 0);
    EXPECT_EQ(viewstate("SYSPAGE/DOWN"), 1);
  }
  // The Engine section starts after its heading.
  open(2);
  EXPECT_EQ(row(), 6);
  EXPECT_EQ(label("SELECT/LABELS/OTHER", 0, 'C'), "System - Configure - Engine");
}

TEST_F(ConfigPage, ARowsTextsDescriptionAndLabels) {
  open(0);
  EXPECT_EQ(label("CONFIGPAGE/TYPE"), "Choice");
  EXPECT_EQ(label("CONFIGPAGE/VALUE", 0, 'V'), "1");
  EXPECT_EQ(label("CONFIGPAGE/DESCR", 0), "Model Number~");
  EXPECT_EQ(label("CONFIGPAGE/DESCR", 1), "");
  EXPECT_EQ(label("SELECT/LABELS/ACTIVE", 0), "--");
  EXPECT_EQ(label("SELECT/LABELS/ACTIVE", 1), "Parameter");
  EXPECT_EQ(label("SELECT/LABELS/ACTIVE", 2), "Parameter");
  EXPECT_EQ(shown("CONFIGPAGE/TITLE"), 0) << "no address row";
  EXPECT_EQ(shown("CONFIGPAGE/RESET"), 0);
  EXPECT_EQ(label("SELECT/LABELS/OTHER", 0, 'C'), "System - Configure - Hardware");

  // The description at its line feeds, over the rows there are; rows left over emptied.
  workingconfig.zembo = 1;
  core.showconfigpage(1);
  core.showconfigpage(1);
  ASSERT_EQ(row(), 3);
  EXPECT_EQ(label("CONFIGPAGE/DESCR", 0), "Autosave time ");
  EXPECT_EQ(label("CONFIGPAGE/DESCR", 1), "(minutes, if non-zero)");
  EXPECT_EQ(label("CONFIGPAGE/DESCR", 2), "");
  open(6);
  EXPECT_EQ(label("CONFIGPAGE/DESCR", 0), "One");
  EXPECT_EQ(label("CONFIGPAGE/DESCR", 2), "Three") << "lines past the last row are not shown";
  EXPECT_EQ(label("SELECT/LABELS/OTHER", 0, 'C'), "System - Configure - Debug");
  // A section without a row for this console shows none (row 0 is never shown).
  open(1);
  EXPECT_EQ(row(), 0);
  EXPECT_EQ(label("CONFIGPAGE/TYPE"), "");
  EXPECT_EQ(label("CONFIGPAGE/DESCR", 0), "");
}

TEST_F(ConfigPage, AddressRowsAreCheckedAgainstTheConsolesAddress) {
  struct CASE {
    int row;
    const char* value;
    const char* message;
    int back;
  };
  // The console's adapter is eth1 (eth0 is on the panel network, lo a loopback).
  const CASE cases[] = {
      {8, "192.168.1.0", "Invalid IP address", 0},
      {8, "192.168.1.10", "", 1},
      {8, "0.1.2.3", "Invalid IP address", 0},
      {8, "10.10.4.5", "Invalid IP address", 0},
      {8, "255.255.255.255", "Invalid IP address", 0},
      {8, "192.168.1.77", "Error: Engine IP = Console IP", 0},
      {7, "192.168.1.77", "Error: Engine IP = Console IP", 0},
      {7, "0.0.0.0", "", 1},  // the aliased return address unset
      // The fixed engine address is shown as it stands.
      {6, "192.168.1.77", "", 1},
      {6, "0.0.0.0", "", 1},
  };
  open(2);
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + c.value);
    setrow(c.row, double(ip(c.value)));
    consolestate.configpage[1] = c.row;
    core.showconfigpage(0);
    EXPECT_EQ(label("CONFIGPAGE/VALUE", 0, 'V'), c.value);
    EXPECT_EQ(label("CONFIGPAGE/VALUE", 0, 'W'), c.message);
    EXPECT_EQ(viewstate("SYSPAGE/BACK"), c.back);
    EXPECT_EQ(shown("CONFIGPAGE/TITLE"), 1);
    EXPECT_EQ(shown("CONFIGPAGE/RESET"), c.row == 7 ? 1 : 0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(label("SELECT/LABELS/ACTIVE", i), "--");
  }
  // The panel network is a setting: with it on 127.10, 10.10 addresses are allowed.
  panelnet.net.store(0x7F0A0000);
  setadapters({adapter("eth0", "127.10.0.2", "255.255.0.0"), adapter("eth1", "10.10.3.3")});
  setrow(8, double(ip("10.10.4.5")));
  consolestate.configpage[1] = 8;
  core.showconfigpage(0);
  EXPECT_EQ(label("CONFIGPAGE/VALUE", 0, 'W'), "");
  setrow(8, double(ip("127.10.9.9")));
  core.showconfigpage(0);
  EXPECT_EQ(label("CONFIGPAGE/VALUE", 0, 'W'), "Invalid IP address");
  setrow(8, double(ip("10.10.3.3")));
  core.showconfigpage(0);
  EXPECT_EQ(label("CONFIGPAGE/VALUE", 0, 'W'), "Error: Engine IP = Console IP");
  EXPECT_EQ(dhcpasks.load(), 0) << "the check asks only for addresses";
}

// BACK's display state comes from the address check alone: the fixed engine address (not
// checked) and the rows that are no address leave it as the last check set it.
TEST_F(ConfigPage, RowsWithoutTheCheckLeaveBack) {
  struct STEP {
    int section;
    int row;
    const char* value;  // the address of an address row; null for a row of another type
    const char* message;
    int back;
  };
  const STEP steps[] = {
      {2, 8, "192.168.1.0", "Invalid IP address", 0},  // checked
      {2, 6, "192.168.1.10", "", 0},  // the fixed engine address: shown as it stands
      {0, 1, nullptr, "", 0},         // a choice row
      {2, 8, "192.168.1.10", "", 1},  // checked
      {2, 6, "0.0.0.0", "", 1},
      {0, 1, nullptr, "", 1},
  };
  for (const STEP& st : steps) {
    SCOPED_TRACE(std::to_string(st.section) + " " + std::to_string(st.row));
    if (st.value != nullptr) setrow(st.row, double(ip(st.value)));
    consolestate.configpage[0] = st.section;
    consolestate.configpage[1] = st.row;
    core.showconfigpage(0);
    ASSERT_EQ(row(), st.row);
    EXPECT_EQ(label("CONFIGPAGE/VALUE", 0, 'W'), st.message);
    EXPECT_EQ(viewstate("SYSPAGE/BACK"), st.back);
  }
}

TEST_F(ConfigPage, TheKnobsRedrawReachesThePage) {
  open(2);
  setrow(6, double(ip("192.168.5.6")));
  ASSERT_NE(knobpages()->showconfigpage, nullptr);
  knobpages()->showconfigpage(0);
  EXPECT_EQ(label("CONFIGPAGE/VALUE", 0, 'V'), "192.168.5.6");
}

}  // namespace
}  // namespace configtest
