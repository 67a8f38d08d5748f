// The engine connection page, the DAW chooser rows and the engine select page drawn from
// the discovered-DAW table, the build profiles and the Coexistence key; the console
// program's Run entry; the table rewritten by the discovery while the chooser is drawn.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "core/aobject.h"
#include "core/engineiface.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/outside.h"
#include "objects/pages.h"
#include "platform/debugout.h"
#include "platform/registry.h"
#include "scenes/syspages.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

namespace {

namespace fs = std::filesystem;

// Gives one SLOT element its own widget through the condition: slotview(1, "tesk_hui.exe") draws
// only where SLOT is 1. The widget's id carries the program file that the engine page matches
// against the chosen build.
std::string slotview(int i, const char* file) {
  return "    OBJECT SLOT {\n      WIDGET ( class=LABEL x=0 y=0 id=\"" + std::string(file) +
         "\" font=\"C:20\" cond=SLOT==" + std::to_string(i) + " )\n    }\n";
}

// The first raw string ends inside the ENGINEPAGE section and the second one goes on there, so the
// braces balance only when both parts and the four slots between them are joined.
std::string console() {
  std::string text = R"(
HIERARCHY {
  SECTION SYSPAGE {
    OBJECT ESCAPE ( range=2 )
  }
  SECTION DIALOGPAGE {
    OBJECT TITLE
    OBJECT CONNECTSTAGE ( count=10 )
    OBJECT PROGRESS ( count=3 range=101 )
    OBJECT ESCAPE ( range=2 )
  }
  SECTION ENGINEPAGE {
    OBJECT SLOT ( count=4 )
    OBJECT ASG ( count=4 )
    OBJECT RESTART ( range=2 )
    OBJECT CHOOSER ( count=3 range=2 )
    OBJECT DAWS ( count=3 )
    OBJECT DAWS2 ( count=3 )
  }
  SECTION SELECT {
    SECTION LABELS {
      OBJECT OTHER
    }
  }
}
VIEW ( name=pages id=1 class=CHILDW format=F addr=19 x=0 y=0 w=10 h=10 ) {
  SECTION SYSPAGE {
    OBJECT ESCAPE {
      WIDGET ( class=LABEL x=0 y=0 id="x" font="C:40" )
    }
  }
  SECTION DIALOGPAGE {
    OBJECT TITLE {
      WIDGET ( class=LABEL x=0 y=0 id="" font="C:80" )
    }
    OBJECT CONNECTSTAGE {
      WIDGET ( class=LABEL x=0 y=0 id="" font="C:120" )
    }
    OBJECT PROGRESS {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
    OBJECT ESCAPE {
      WIDGET ( class=LABEL x=0 y=0 id="" font="C:40" )
    }
  }
  SECTION ENGINEPAGE {
)";
  // The position here is the slot number the tests use: 0 THU, 1 HUI, 2 PMX, 3 LGC. The names mix
  // upper and lower case, with and without .exe, while the tests name builds as "tesk_pmx" or
  // "TESK_PMX", so the matching has to ignore both differences.
  const char* files[] = {"tesk_thu.exe", "tesk_hui.exe", "TESK_PMX.exe", "tesk_lgc"};
  for (int i = 0; i < 4; i++) text += slotview(i, files[i]);
  text += R"(
    OBJECT ASG {
      WIDGET ( class=LABEL x=0 y=0 id="" font="C:4" )
    }
    OBJECT RESTART {
      WIDGET ( class=LABEL x=0 y=0 id="" font="C:40" )
    }
    OBJECT CHOOSER {
      WIDGET ( class=LABEL x=0 y=0 id="" font="C:300" option=A )
    }
    OBJECT DAWS {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
    OBJECT DAWS2 {
      WIDGET ( class=BUTTON x=0 y=0 )
    }
  }
  SECTION SELECT {
    SECTION LABELS {
      OBJECT OTHER {
        WIDGET ( class=LABEL x=0 y=0 id="" font="C:80" option=U )
      }
    }
  }
}
)";
  return text;
}

// An engine reporting a connection stage.
class STAGEENGINE : public ENGINE_IFACE {
 public:
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double) override {}
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int) override {}
  void setserver(uint32_t) override {}
  int progress() override { return 50; }
  int status() override { return stage.load(); }
  // The test sets this and status() hands it to the connection page; the other overrides do
  // nothing, and progress stays at 50.
  std::atomic<int> stage{0};
};

// Time in ticks of perffrequency. It stands still during a test, so an age of 31 seconds is
// exactly 31 however slowly the test runs.
int64_t clocknow = 0;
int64_t testclock() { return clocknow; }

// inet_addr gives the address in network byte order; table entries, the address in use and the
// expected row addresses all go through it and compare directly.
uint32_t ip(const char* text) { return inet_addr(text); }

// Bits of a table entry's types mask, one for each kind of program the DAW has. An entry may carry
// both, and is then listed for either build.
constexpr uint32_t BIT_THU = 0x800;
constexpr uint32_t BIT_HUI = 0x100;
constexpr const char* COEX = "Software\\Korvo AV Tesk\\Coexistence";

class EnginePages : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kvxengpages-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tmp = pattern;
    // Registry and autostart entries go to the temporary folder. Both variables must be set before
    // the first key is created below, or the tests would work on the user's own settings.
    setenv("KVX_REGISTRY_ROOT", (tmp / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    {
      plat::REGKEY software;
      ASSERT_TRUE(software.create("Software"));
      // Only these three builds get a SETUP key; tests that open one instead of creating it depend
      // on this.
      for (const char* build : {"tesk_thu", "tesk_hui", "tesk_pmx"}) {
        plat::REGKEY k;
        ASSERT_TRUE(k.create(std::string("Software\\Korvo AV Tesk\\") + build + "\\SETUP"));
      }
    }
    plat::setdebugsink([](const char*) {});
    thecore = &core;
    core.init();
    installsyspages(core);
    ASSERT_TRUE(buildconsole(core, console()));
    buildname = "tesk_thu";
    consolestate.enginebuild = "tesk_thu";
    // Starts at 1000 seconds so that taking off an entry's age, at most 31 seconds here, still
    // leaves a positive time.
    clocknow = 1000 * perffrequency;
    actionsettings.clock = testclock;
  }
  void TearDown() override {
    // The engine a test stores is a local of its body and is gone by now, so the pointer is
    // dropped before anything else is taken down.
    core.engine.store(nullptr);
    FRESHSTATE::TearDown();
    unsetenv("KVX_REGISTRY_ROOT");
    unsetenv("XDG_CONFIG_HOME");
    // With an error code remove_all reports a failure instead of throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }

  AOBJECT* object(const char* path, int i1 = 0) { return fixtureobject(core, path, i1, 0, 0); }
  // Takes the state of the first view below the object. It gives -1 when the object or its view is
  // missing, which no expected state equals.
  int viewstate(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      if (auto* v = dynamic_cast<SUBOBJECT_VIEW*>(b)) return v->viewstate;
    }
    return -1;
  }
  std::string label(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      if (auto* l = dynamic_cast<SUBOBJECT_VIEW_LABEL*>(b)) return l->label != nullptr ? l->label : "";
    }
    return "<none>";
  }
  std::string text(const char* path, int i1 = 0) {
    AOBJECT* o = object(path, i1);
    return o != nullptr ? std::string(static_cast<const char*>(o->gettext())) : "<none>";
  }
  std::string stage(int row) { return label("DIALOGPAGE/CONNECTSTAGE", row); }
  int stagestate(int row) { return viewstate("DIALOGPAGE/CONNECTSTAGE", row); }

  // A table entry heard `age` seconds ago.
  void daw(int i, const char* address, uint8_t macbyte, uint32_t types, double age, const char* host,
           const char* engine, const char* description = "", bool samesubnet = true) {
    // The table is written under the console lock, the same way the discovery thread of the last
    // test does it.
    COREHOLD hold;
    DAWENTRY& e = consolestate.dawtable[i];
    e.address = ip(address);
    // The physical address is 10 11 12 13 14 in hex followed by macbyte, so 0x23 appears in the
    // list as 101112131423.
    for (int k = 0; k < 6; k++) e.physical[k] = uint8_t(k == 5 ? macbyte : 0x10 + k);
    e.types = types;
    // An age of 31 at second 1000 stores second 969, in ticks.
    e.lastseen = clocknow - int64_t(age * double(perffrequency));
    e.samesubnet = samesubnet ? 1 : 0;
    e.host = host;
    e.label = engine;
    e.connection = description;
    // The count only grows: writing entry 1 again changes that DAW and keeps the number of
    // entries.
    if (consolestate.dawcount <= i) consolestate.dawcount = i + 1;
  }
  void setup(const char* build, const char* name, const char* value) {
    ASSERT_TRUE(putsetting(build, "SETUP", name, value));
  }
  void coexistence(const std::map<std::string, std::string>& values) {
    // The key is deleted first, since values left from an earlier case, such as a KEY2, would
    // otherwise still give letters.
    plat::regdeletekey(COEX);
    plat::REGKEY k;
    ASSERT_TRUE(k.create(COEX));
    for (const auto& [name, value] : values) k.setstring(name, value);
  }

  VORTHANE core;
  fs::path tmp;
};

TEST_F(EnginePages, ConnectionStagesWithoutAnAddressAndWithARecentDaw) {
  core.showconnectpage();
  EXPECT_EQ(label("DIALOGPAGE/TITLE"), "Connecting to Engine");
  EXPECT_EQ(stagestate(0), 2) << "no DAW address in use";
  EXPECT_EQ(stage(1), "");
  EXPECT_EQ(stage(2), "No DAW discovered");
  EXPECT_EQ(stagestate(2), 2);
  const char* fixed[] = {"Network connected", "Net Korvo detected", "Subnet compatible", "DAW Application installed"};
  for (int row = 3; row <= 6; row++) {
    EXPECT_EQ(stage(row), fixed[row - 3]);
    EXPECT_EQ(stagestate(row), 2) << row;
  }
  EXPECT_EQ(stage(7), "") << "no engine: the engine's rows are left";
  EXPECT_EQ(label("DIALOGPAGE/ESCAPE"), "Ignore");

  // The DAW in use announced itself 10 s ago, in the subnet, with this build's program.
  daw(0, "192.168.1.7", 7, BIT_HUI, 1, "other", "HUI");
  daw(1, "192.168.1.20", 20, BIT_THU | BIT_HUI, 10, "studio-a", "THU");
  core.dawip = ip("192.168.1.20");
  // Row 1 shows the host from the table, row 2 the name set here; the ".local" tells the two
  // apart.
  core.setenginehostname("studio-a.local");
  core.networkusable = 1;
  core.showconnectpage();
  EXPECT_EQ(stagestate(0), 0);
  EXPECT_EQ(stage(1), "studio-a (192.168.1.20)");
  EXPECT_EQ(stage(2), "studio-a.local discovered");
  for (int row = 2; row <= 6; row++) EXPECT_EQ(stagestate(row), 0) << row;

  // Not in the subnet, without this build's program: those two stages stay open.
  daw(1, "192.168.1.20", 20, BIT_HUI, 10, "studio-a", "HUI", "", false);
  core.showconnectpage();
  // The DAW was still heard 10 seconds ago, so its detection holds while the subnet and program
  // stages fail on their own.
  EXPECT_EQ(stagestate(4), 0);
  EXPECT_EQ(stagestate(5), 2);
  EXPECT_EQ(stagestate(6), 2);

  // Heard 31 s ago: no longer counts.
  daw(1, "192.168.1.20", 20, BIT_THU, 31, "studio-a", "THU");
  core.showconnectpage();
  // The address in use is still known, but no entry recent enough supplies a host, so question
  // marks take its place.
  EXPECT_EQ(stage(1), "??? (192.168.1.20)");
  for (int row = 4; row <= 6; row++) EXPECT_EQ(stagestate(row), 2) << row;
}

TEST_F(EnginePages, ConnectionStagesFollowTheEngine) {
  STAGEENGINE engine;
  core.engine.store(&engine);
  struct CASE {
    int stage;
    const char* row7;
    int state7;
    const char* row8;
    int state8;
  };
  // The order matters: stage 7 has no rows of its own and is expected to show what stage 3 left,
  // so it must come straight after it.
  const CASE cases[] = {
      {0, "Connection initiated", 2, "Synchronising", 2},
      {1, "Connection initiated", 0, "Synchronising..", 2},
      {2, "Connection complete", 0, "Synchronising...", 0},
      {3, "Connection complete", 0, "Synchronised", 0},
      {7, "Connection complete", 0, "Synchronised", 0},  // another stage leaves the rows
  };
  for (const CASE& c : cases) {
    engine.stage = c.stage;
    core.showconnectpage();
    EXPECT_EQ(stage(7), c.row7) << c.stage;
    EXPECT_EQ(stagestate(7), c.state7) << c.stage;
    EXPECT_EQ(stage(8), c.row8) << c.stage;
    EXPECT_EQ(stagestate(8), c.state8) << c.stage;
  }
  // Must come before engine leaves scope at the end of the body.
  core.engine.store(nullptr);
}

TEST_F(EnginePages, DawListRowsByChoice) {
  // Of these four, entry 1 lacks the THU bit and entry 2 was last heard 31 seconds ago. The rest
  // close up, so table entry 3 lands in row 1.
  daw(0, "192.168.1.20", 0x20, BIT_THU, 5, "studio-a", "THU", "Ethernet 2");
  daw(1, "192.168.1.21", 0x21, BIT_HUI, 5, "hui-only", "HUI");
  daw(2, "192.168.1.22", 0x22, BIT_THU, 31, "gone", "THU");
  daw(3, "192.168.1.23", 0x23, BIT_THU | BIT_HUI, 0, "studio-b", "THU+HUI");
  setup("tesk_thu", "DAWIP", "192.168.1.23");

  core.showdawlist();
  EXPECT_EQ(text("ENGINEPAGE/DAWS", 0), "studio-a");
  // The connection text follows the engine label after " : "; an entry without one, like studio-b,
  // shows the label alone.
  EXPECT_EQ(text("ENGINEPAGE/DAWS2", 0), "THU : Ethernet 2");
  EXPECT_EQ(text("ENGINEPAGE/DAWS", 1), "studio-b") << "another program's and a silent DAW are skipped";
  EXPECT_EQ(text("ENGINEPAGE/DAWS2", 1), "THU+HUI");
  EXPECT_EQ(text("ENGINEPAGE/DAWS", 2), "");
  // The row objects keep the address and physical address of the DAW they show, so a row can be
  // traced back to its entry although row and table numbers differ. An empty row has address 0.
  auto* row = dynamic_cast<AOBJECT_DAW*>(object("ENGINEPAGE/DAWS2", 1));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->address.load(), ip("192.168.1.23"));
  EXPECT_EQ(row->mac[5], 0x23);
  EXPECT_EQ(dynamic_cast<AOBJECT_DAW*>(object("ENGINEPAGE/DAWS", 2))->address.load(), 0u);
  EXPECT_EQ(label("SELECT/LABELS/OTHER"), "Tolmar + Pro Tools (HUI)");

  struct CASE {
    const char* choice;
    int rows[3];
    int chooser[3];
  };
  const CASE cases[] = {
      {nullptr, {1, 3, 1}, {2, 0, 0}},  // automatic: the stored DAW marked; no DAW stored marks no empty row
      {"1", {0, 2, 0}, {0, 2, 0}},
      {"7", {0, 0, 0}, {0, 0, 2}},      // clamped to fixed
  };
  for (const CASE& c : cases) {
    // The first case leaves DAWCHOICE missing, which reads as 0. It has to run first, because the
    // later cases store a value that stays.
    if (c.choice != nullptr) setup("tesk_thu", "DAWCHOICE", c.choice);
    core.showdawlist();
    for (int j = 0; j < 3; j++) {
      EXPECT_EQ(viewstate("ENGINEPAGE/DAWS", j), c.rows[j]) << (c.choice ? c.choice : "-") << " row " << j;
      EXPECT_EQ(viewstate("ENGINEPAGE/DAWS2", j), c.rows[j]) << (c.choice ? c.choice : "-") << " row " << j;
      EXPECT_EQ(viewstate("ENGINEPAGE/CHOOSER", j), c.chooser[j]) << (c.choice ? c.choice : "-");
    }
  }
  EXPECT_EQ(text("ENGINEPAGE/DAWS", 0), "") << "fixed: no DAW listed";

  // Another build's list, with the addresses shown for debugging.
  consolestate.enginebuild = "TESK_HUI";
  consoleoptions.showdawips = 1;
  core.showdawlist();
  // The HUI build has no DAWCHOICE stored, so the list is back. Entry 1 now qualifies and entry 0
  // does not; studio-b carries both bits and keeps row 1.
  EXPECT_EQ(text("ENGINEPAGE/DAWS", 0), "hui-only");
  EXPECT_EQ(text("ENGINEPAGE/DAWS2", 1), "THU+HUI 192.168.1.23 101112131423");
  EXPECT_EQ(viewstate("ENGINEPAGE/DAWS", 1), 1) << "another build's stored DAW is not marked";
  EXPECT_EQ(label("SELECT/LABELS/OTHER"), "Pro Tools (HUI)");
  consolestate.enginebuild = "tesk_unknown";
  core.showdawlist();
  EXPECT_EQ(label("SELECT/LABELS/OTHER"), "");
}

TEST_F(EnginePages, EnginePageSlotRestartAndCurrentDaw) {
  daw(0, "192.168.1.20", 0x20, BIT_THU, 5, "studio-a", "THU");
  setup("tesk_thu", "DAWIP", "192.168.1.20");
  core.showenginepage(SRC_UI);
  EXPECT_EQ(consolestate.engineslot, 0) << "the slot of the program chosen";
  EXPECT_EQ(viewstate("ENGINEPAGE/SLOT", 0), 2);
  EXPECT_EQ(viewstate("ENGINEPAGE/SLOT", 1), 0);
  EXPECT_EQ(label("ENGINEPAGE/RESTART"), "Restart");
  EXPECT_EQ(viewstate("ENGINEPAGE/RESTART"), 1);
  EXPECT_EQ(consolestate.dawmask, int32_t(BIT_THU));
  EXPECT_STREQ(static_cast<const char*>(consolestate.dawchoice[0]), "Tolmar + Pro Tools (HUI)");
  // The skin decides the wording: parentheses here, "Currently set to" with skin 2.
  EXPECT_EQ(label("ENGINEPAGE/CHOOSER", 0), "(studio-a)");
  workingconfig.skin = 2;
  core.showenginepage(SRC_UI);
  EXPECT_EQ(label("ENGINEPAGE/CHOOSER", 0), "Currently set to studio-a");

  struct CASE {
    const char* build;
    const char* choice;
    int skin;
    const char* current;
  };
  // No table entry has this address, so the page can only show it as numbers. It counts only for
  // the running build; a fixed choice of another build reads FIXED.
  core.dawip = ip("10.0.0.9");
  const CASE cases[] = {
      {"tesk_thu", "2", 2, "Currently set to 10.0.0.9"},  // this build, fixed: the address in use
      {"tesk_thu", "0", 0, "(studio-a)"},
      {"tesk_pmx", "2", 2, "Currently FIXED"},
      {"tesk_pmx", "2", 0, "(FIXED)"},
      {"tesk_pmx", "1", 0, "(0.0.0.0)"},  // nothing stored, nothing heard there
      {"tesk_hui", "0", 2, "Currently set to 192.168.1.20"},  // studio-a has no HUI program
  };
  setup("tesk_hui", "DAWIP", "192.168.1.20");
  // DAWCHOICE stays in the registry between cases, so each case writes the value for its own build
  // before drawing.
  for (const CASE& c : cases) {
    consolestate.enginebuild = c.build;
    setup(c.build, "DAWCHOICE", c.choice);
    workingconfig.skin = c.skin;
    core.showenginepage(SRC_UI);
    EXPECT_EQ(label("ENGINEPAGE/CHOOSER", 0), c.current) << c.build << " " << c.choice;
  }
  // The running program is still tesk_thu. Choosing another build turns the restart key into a
  // switch, and its view state goes from 1 to 2.
  consolestate.enginebuild = "TESK_PMX";
  consolestate.engineslot = 2;
  core.showenginepage(SRC_UI);
  EXPECT_EQ(label("ENGINEPAGE/RESTART"), "Switch to this Engine");
  EXPECT_EQ(viewstate("ENGINEPAGE/RESTART"), 2);
  EXPECT_EQ(viewstate("ENGINEPAGE/SLOT", 2), 2);
  EXPECT_EQ(viewstate("ENGINEPAGE/SLOT", 0), 0);
  EXPECT_EQ(consolestate.dawmask, 8);
  EXPECT_STREQ(static_cast<const char*>(consolestate.dawchoice[0]), "Pyramix Version 4");
  EXPECT_EQ(label("SYSPAGE/ESCAPE"), "");
}

TEST_F(EnginePages, CoexistenceLetters) {
  struct CASE {
    const char* why;
    std::map<std::string, std::string> values;
    const char* letters[4];
  };
  // KEY0 to KEY3 stand for the letters A to D, placed at the slot whose program the key names. In
  // the first case KEY1 names tesk_thu, so slot 0 gets B, and KEY2 lies past the limit of 2 and
  // gives nothing. A limit of 9 is cut to 4, and the missing KEY0 and KEY1 do not stop KEY2 and
  // KEY3 from counting.
  const CASE cases[] = {
      {"MaxEngines missing: 2", {{"KEY0", "TESK_HUI"}, {"KEY1", "tesk_thu"}, {"KEY2", "tesk_pmx"}}, {"B", "A", " ", " "}},
      {"MaxEngines 1: none", {{"MaxEngines", "1"}, {"KEY0", "tesk_thu"}}, {" ", " ", " ", " "}},
      {"MaxEngines 9: four", {{"MaxEngines", "9"}, {"KEY3", "tesk_pmx"}, {"KEY2", "tesk_lgc"}}, {" ", " ", "D", "C"}},
      {"the first key naming it", {{"MaxEngines", "3"}, {"KEY1", "tesk_hui"}, {"KEY2", "tesk_hui"}}, {" ", "B", " ", " "}},
  };
  for (const CASE& c : cases) {
    coexistence(c.values);
    core.showenginepage(SRC_UI);
    for (int i = 0; i < 4; i++) EXPECT_EQ(label("ENGINEPAGE/ASG", i), c.letters[i]) << c.why << " slot " << i;
  }
  // The key gone: the letters stay as they are.
  plat::regdeletekey(COEX);
  core.showenginepage(SRC_UI);
  // The B comes from the last case above, where KEY1 was the first to name tesk_hui.
  EXPECT_EQ(label("ENGINEPAGE/ASG", 1), "B");
}

TEST_F(EnginePages, DawChoiceOfABuild) {
  struct CASE {
    const char* text;
    int choice;
  };
  // Values are cut to the range 0 to 2, so "5" gives 2 and "-3" gives 0; text that is no number
  // counts as 0.
  const CASE cases[] = {{"", 0}, {"1", 1}, {"2", 2}, {"5", 2}, {"-3", 0}, {"x", 0}};
  for (const CASE& c : cases) {
    setup("tesk_hui", "DAWCHOICE", c.text);
    EXPECT_EQ(dawchoiceof("tesk_hui"), c.choice) << c.text;
  }
  EXPECT_EQ(dawchoiceof("tesk_pmx"), 0) << "missing";
  plat::REGKEY k;
  ASSERT_TRUE(k.open("Software\\Korvo AV Tesk\\tesk_pmx\\SETUP"));
  // The setting may also be stored as a number instead of text, and the same upper limit applies.
  k.setdword("DAWCHOICE", 1);
  EXPECT_EQ(dawchoiceof("tesk_pmx"), 1) << "a number";
  k.setdword("DAWCHOICE", 9);
  EXPECT_EQ(dawchoiceof("tesk_pmx"), 2);
}

// The console program's Run entry is the autostart file "Tesk"; only it is rewritten.
TEST_F(EnginePages, RunEntryNamesTheProgram) {
  // Lies below the XDG_CONFIG_HOME set in SetUp; the Run key is read from the .desktop files of
  // this folder.
  const fs::path folder = tmp / "config" / "autostart";
  // Opening the stream truncates the file, so each case starts from its own Exec line and not from
  // the last result.
  auto entry = [&](const char* name, const std::string& exec) {
    fs::create_directories(folder);
    std::ofstream(folder / (std::string(name) + ".desktop")) << "[Desktop Entry]\nType=Application\nName=" << name
                                                            << "\nExec=" << exec << "\n";
  };
  // Reads back through the registry layer, the way the program sees the entry, and not from the
  // file.
  auto exec = [](const char* name) {
    plat::REGKEY run;
    std::string text;
    if (!run.open(plat::RUNKEYPATH) || !run.getstring(name, text)) return std::string("<missing>");
    return text;
  };
  // Another program installed below a folder of the console's name keeps its entry.
  entry("Ardweil", "/opt/tesk/Ardweil/ardweil");
  struct CASE {
    const char* before;
    const char* program;
    const char* after;
  };
  // Only the last part of the path is replaced: the folder and any quotes stay, while arguments
  // and .exe are dropped. So "/opt/tesk/tesk_thu -x" with tesk_hui.exe becomes
  // "/opt/tesk/tesk_hui".
  const CASE cases[] = {
      {"/opt/tesk/tesk_thu -x", "tesk_hui.exe", "/opt/tesk/tesk_hui"},
      {"/opt/tesk/tesk_thu.exe", "tesk_pmx", "/opt/tesk/tesk_pmx"},
      {"\"/opt/my tesk/tesk_thu\" -x", "tesk_hui.exe", "\"/opt/my tesk/tesk_hui\""},
      {"tesk_thu", "tesk_hui.exe", "tesk_thu"},                  // no folder: unchanged
      {"/opt/tesk/tesk_thu", "../bin/evil", "/opt/tesk/tesk_thu"},  // not a program name
  };
  for (const CASE& c : cases) {
    entry("Tesk", c.before);
    setautorun(c.program);
    EXPECT_EQ(exec("Tesk"), c.after) << c.before << " / " << c.program;
    EXPECT_EQ(exec("Ardweil"), "/opt/tesk/Ardweil/ardweil");
  }
  fs::remove(folder / "Tesk.desktop");
  setautorun("tesk_hui.exe");
  EXPECT_EQ(exec("Tesk"), "<missing>") << "a missing entry is not created";
}

// The discovery pass rewrites the table's texts and times under the console lock while the
// key thread draws the chooser.
class EnginePagesMT : public EnginePages {};

TEST_F(EnginePagesMT, DiscoveryRewritesTheTableWhileTheChooserIsDrawn) {
  // All three are THU entries one second old and the clock stands still, so every draw lists them
  // and table entry 0 stays in row 0.
  for (int i = 0; i < 3; i++) daw(i, ("192.168.1." + std::to_string(20 + i)).c_str(), uint8_t(i), BIT_THU, 1, "host", "THU");
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread discovery([&] {
    // Runs until told to stop but for at least 50 passes, so the count checked below is reached
    // even when the 200 draws finish early.
    for (int n = 0; !stop.load() || n < 50; n++) {
      {
        // The inner block frees the lock before the pass is counted, which gives the drawing
        // thread a chance to take it between passes.
        COREHOLD hold;
        for (int i = 0; i < 3; i++) {
          DAWENTRY& e = consolestate.dawtable[i];
          // The length changes by up to 39 characters from pass to pass, so the text's storage is
          // likely to change while a draw wants to read it.
          e.host = ("host-" + std::to_string(n) + std::string(size_t(n % 40), 'x')).c_str();
          e.label = (n % 2 == 0) ? "THU" : "THU engine text";
          e.connection = (n % 3 == 0) ? "" : "Ethernet";
        }
      }
      passes.fetch_add(1);
    }
  });
  // The test holds no lock here: showdawlist has to guard its own reading of the table.
  for (int k = 0; k < 200; k++) core.showdawlist();
  stop = true;
  discovery.join();
  EXPECT_GE(passes.load(), 50);
  // Drawn once more after the join, when nothing writes the table any longer; only then must row 0
  // equal the last host written.
  core.showdawlist();
  std::string last;
  {
    COREHOLD hold;
    last = static_cast<const char*>(consolestate.dawtable[0].host);
  }
  EXPECT_EQ(text("ENGINEPAGE/DAWS", 0), last);
}

}  // namespace
