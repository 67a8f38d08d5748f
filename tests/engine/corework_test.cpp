// The core's share of the timers, on the facade with a test clock (milliseconds) and a test
// disk: the periodic housekeeping, the tick with the timometer, the meter decay and the
// engine's meter blocks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/kvxconnect.h"
#include "core/aobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/casts.h"
#include "objects/consolestate.h"
#include "objects/pages.h"
#include "objects/channels.h"
#include "platform/registry.h"
#include "tests/engine/enginefakes.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

namespace {

namespace fs = std::filesystem;

const char* TREE = R"(
MAPPINGS {
  TABLE ONES ( count=256 ) {
    FUNCTOR I ( value="1" count=256 )
  }
  TABLE SELTAB ( count=3 ) {
    DATA "9, 10, 11"
  }
}
HIERARCHY {
  SECTION MIX {
    SECTION CHAN ( count=4 ) {
      OBJECT SEL ( range=2 )
      OBJECT INUSE ( range=2 value=1 )
      OBJECT METER ( range=256 )
    }
  }
  SECTION WORK {
    SECTION CHAN ( count=8 ) {
      OBJECT SELTYPE ( range=9 value=8 )
      OBJECT SELNO ( range=240 )
      OBJECT HOLD ( range=256 )
      OBJECT FADERTOUCH ( range=2 )
      OBJECT METER ( range=256 )
    }
  }
  SECTION FADERPANEL {
    OBJECT ACTIVE ( count=2 )
  }
  SECTION POSTPANEL {
    SECTION GROUP0 ( count=4 ) {
      OBJECT SELNO ( range=16 table=SELTAB )
    }
  }
  SECTION XPORT {
    SECTION METER ( count=8 ) {
      OBJECT LEVEL ( range=256 )
    }
    SECTION FIELD ( count=1 ) {
      OBJECT LEVEL ( count=16 range=256 table=ONES )
    }
  }
  SECTION PANEL {
    OBJECT TMTR ( range=100 )
  }
  SECTION ANCIL {
    SECTION UPPER {
      OBJECT DECAYTIME ( range=50 )
    }
  }
  SECTION DIALOGPAGE {
    OBJECT PROGRESS ( count=1 range=101 )
  }
  SECTION SELECT {
    OBJECT CHNUM
  }
}
HARDWARE {
  SECTION ANCIL {
    SECTION UPPER {
      OBJECT DECAYTIME {
        OUT ( class=INT ip="1.2" addr=3 )
        OUT ( class=INT ip="1.3" addr=17 )
      }
    }
  }
}
)";

int64_t testnow = 0;
int64_t testclock() { return testnow; }
uint64_t freebytes = 0;
bool testdisk(uint64_t* bytes) {
  *bytes = freebytes;
  return true;
}

class CoreWork : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    enginetest::capturetrace();
    owner.reset(createkvxconnect(1001));
    facade = static_cast<KVXCONNECT_IMPL*>(owner.get());
    core = facade->core;
    core->mediasense = false;
    core->init();
    ASSERT_TRUE(buildconsole(*core, TREE));
    facade->clock = testclock;
    facade->frequency = 1000;
    facade->freespace = testdisk;
    testnow = 100000;
    freebytes = uint64_t{5000} * 1000000;
    core->autosavetime = 0;
  }
  void TearDown() override {
    EXPECT_TRUE(facade->shutdown());
    FRESHSTATE::TearDown();
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    return fixtureobject(*core, path, i1, i2, 0);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    return o != nullptr ? o->getvalue() : -999;
  }
  AOBJECT_ACTIVE* panel(int i) { return toactive(object("FADERPANEL/ACTIVE", i)); }
  int32_t hold(int strip) { return value("WORK/CHAN/HOLD", strip); }

  std::unique_ptr<KVXCONNECT> owner;
  KVXCONNECT_IMPL* facade = nullptr;
  VORTHANE* core = nullptr;
};

TEST_F(CoreWork, NothingAtAllBeforeTheNetworkIsUp) {
  consoleoptions.autosave = 1;
  consoleoptions.diskwarn = 1000000;
  core->networkready = 0;
  facade->periodic();
  EXPECT_EQ(enginetest::tracecount("Auto-saving"), 0);
  EXPECT_EQ(core->lowdisk, -1);
  EXPECT_EQ(consolestate.page, 0) << "no connection page either";
}

TEST_F(CoreWork, AutoSaveOncePerPeriod) {
  core->networkready = 1;
  consoleoptions.autosave = 1;
  testnow = 60000;
  facade->periodic();
  EXPECT_EQ(enginetest::tracecount("Auto-saving"), 0);
  testnow = 60001;
  facade->periodic();
  EXPECT_EQ(enginetest::tracecount("Auto-saving"), 1);
  EXPECT_EQ(core->autosavetime, 60001);
  testnow = 62000;
  facade->periodic();
  EXPECT_EQ(enginetest::tracecount("Auto-saving"), 1);
}

// The error list's entries as "code:text", and a list clock that counts the reports.
static std::vector<std::string> errorrows(const VORTHANE& core) {
  LISTROW rows[ENTRYLIST::SIZE];
  const int n = core.errorlist.copyrows(0, ENTRYLIST::SIZE, rows, nullptr);
  std::vector<std::string> out;
  for (int i = 0; i < n; i++) out.push_back(std::to_string(rows[i].code) + ":" + rows[i].text);
  return out;
}
static int reports = 0;
static int64_t countreports() { return ++reports; }

TEST_F(CoreWork, LowDiskSpaceIsReportedOnceAndClearedOnce) {
  core->networkready = 1;
  consoleoptions.diskwarn = 1000;
  freebytes = uint64_t{999} * 1000000 + 999999;
  reports = 0;
  core->listclock.store(countreports);
  facade->periodic();
  facade->periodic();
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(errorrows(*core), std::vector<std::string>{"16:999 Mbytes left"});
  EXPECT_EQ(core->lowdisk, 1);
  freebytes = uint64_t{1000} * 1000000;
  facade->periodic();
  facade->periodic();
  EXPECT_EQ(core->errorlist.size(), 0);
  EXPECT_EQ(core->lowdisk, 0);

  consoleoptions.diskwarn = 0;
  freebytes = 0;
  facade->periodic();
  EXPECT_EQ(core->lowdisk, 0) << "a threshold of 0 never reports low space";
}

TEST_F(CoreWork, DeadFaderPanelsHoldTheirStrips) {
  core->networkready = 1;
  core->groupunit[4] = 1;  // the console is seen
  const int64_t stale = testnow - 16000;
  panel(0)->lastseen = panel(0)->alivetime = stale;
  panel(1)->lastseen = stale;
  panel(1)->alivetime = testnow - 1000;  // one recent time: alive
  object("WORK/CHAN/FADERTOUCH", 1)->storevalue(1);
  object("WORK/CHAN/HOLD", 5)->storevalue(7);

  facade->periodic();  // the first pass that sees the console does nothing
  EXPECT_EQ(hold(0), 0);
  EXPECT_EQ(hold(5), 7);

  facade->periodic();
  for (int j = 0; j < 4; j++) EXPECT_EQ(hold(j), 1) << j;
  EXPECT_EQ(value("WORK/CHAN/FADERTOUCH", 1), 0);
  EXPECT_EQ(hold(5), 0) << "the second pass releases the live panels' strips once";

  object("WORK/CHAN/HOLD", 0)->storevalue(0);
  object("WORK/CHAN/HOLD", 5)->storevalue(7);
  facade->periodic();
  EXPECT_EQ(hold(0), 1) << "held again every period";
  EXPECT_EQ(hold(5), 7);
}

TEST_F(CoreWork, NoDeadPanelsOnTheFirstZemboPanelsOrWithTheConsoleMissing) {
  struct CASE {
    uint8_t zembo;
    uint8_t missing;
  };
  for (const CASE c : {CASE{1, 0}, CASE{0, 1}}) {
    SCOPED_TRACE(c.zembo);
    workingconfig.zembo = c.zembo;
    workingconfig.faderstrips = 16;  // fader panels 0 to 3 are the Zembo console's own
    consoleoptions.consolemissing = c.missing;
    core->networkready = 1;
    panel(0)->lastseen = panel(0)->alivetime = testnow - 16000;
    panel(1)->lastseen = panel(1)->alivetime = testnow - 16000;
    for (int j = 0; j < 8; j++) object("WORK/CHAN/HOLD", j)->storevalue(0);
    for (int pass = 0; pass < 3; pass++) facade->periodic();
    for (int j = 0; j < 8; j++) EXPECT_EQ(hold(j), 0) << j;
  }
}

TEST_F(CoreWork, PostPanelWindowFromTheUnitAliveInGroupNine) {
  core->networkready = 1;
  core->groupunit[9] = 10;
  facade->periodic();
  EXPECT_EQ(consolestate.postwindow, 4);
  core->groupunit[9] = 12;
  facade->periodic();
  EXPECT_EQ(consolestate.postwindow, -1);
}

TEST_F(CoreWork, ConnectionPageWhileTheEngineIsNotConnected) {
  core->networkready = 1;
  facade->periodic();  // no engine counts as progress 0
  EXPECT_EQ(consolestate.page, 47);
  EXPECT_EQ(consolestate.fmode, 47);
  enginetest::ENGINELOG log;
  core->enginehost.attachengine(new enginetest::RECORDINGENGINE(log));
  core->grcoutevent.reset();
  facade->periodic();
  EXPECT_EQ(value("DIALOGPAGE/PROGRESS"), 100);
  EXPECT_EQ(consolestate.page, 0);
  EXPECT_TRUE(core->grcoutevent.isset()) << "the close wakes the core";
  core->grcoutevent.reset();
  facade->periodic();
  EXPECT_FALSE(core->grcoutevent.isset()) << "no page to close: no wake";
  delete core->engine.exchange(nullptr);
}

// Opened again (the tracks read anew after a connection that was complete), the page's bar
// shows the engine's progress at once, not the full bar the last connection left; the next
// call draws the progress as it then stands and, at 100 %, closes the page.
TEST_F(CoreWork, TheConnectionPageOpensWithTheEnginesProgressOnItsBar) {
  core->networkready = 1;
  enginetest::ENGINELOG log;
  core->enginehost.attachengine(new enginetest::RECORDINGENGINE(log));
  object("DIALOGPAGE/PROGRESS")->change(100, SRC_UI);
  log.progress = 30;
  facade->periodic();
  EXPECT_EQ(consolestate.page, 47);
  EXPECT_EQ(value("DIALOGPAGE/PROGRESS"), 30);
  log.progress = 60;
  testnow += 2500;
  facade->periodic();
  EXPECT_EQ(value("DIALOGPAGE/PROGRESS"), 60);
  EXPECT_EQ(consolestate.page, 47);
  log.progress = 100;
  testnow += 2500;
  facade->periodic();
  EXPECT_EQ(value("DIALOGPAGE/PROGRESS"), 100);
  EXPECT_EQ(consolestate.page, 0);
  delete core->engine.exchange(nullptr);
}

// Dismissed with ESCAPE (time and flag as the key stores them), the page stays away for
// 300 s while the engine stays below 100 %, then comes back.
TEST_F(CoreWork, DismissedConnectionPageStaysAwayFiveMinutes) {
  core->networkready = 1;
  enginetest::ENGINELOG log;
  log.progress = 40;
  core->enginehost.attachengine(new enginetest::RECORDINGENGINE(log));
  core->connectdismisstime = testnow;
  core->connectdismissed = 1;
  for (const int64_t at : {2500, 150000, 300000}) {
    testnow = core->connectdismisstime + at;
    facade->periodic();
    EXPECT_EQ(consolestate.page, 0) << at << " ms after the dismissal";
  }
  EXPECT_EQ(core->connectdismissed, 1);
  testnow += 2500;
  facade->periodic();
  EXPECT_EQ(consolestate.page, 47);
  EXPECT_EQ(core->connectdismissed, 0) << "the dismissal is forgotten";
  delete core->engine.exchange(nullptr);
}

// ---- The meter decay ----

TEST_F(CoreWork, MeterStepsAreCountedFromTheClockAtMostTenACall) {
  consoleoptions.meterdrop = 20;
  AOBJECT* level = object("XPORT/FIELD/LEVEL", 0, 3);
  level->storevalue(200);
  struct STEP {
    int64_t at;
    int32_t value;  // the level after the call: one per step
  };
  const STEP steps[] = {
      {1000, 190},  // the first call: a stall, 10 steps
      {1300, 180},  // 300 ms: 10 steps, not 15, counted anew from here
      {1345, 178},  // 45 ms: 2 steps, 5 ms carried over
      {1360, 177},  // 15 ms and the 5 carried: 1 step
      {1370, 177},
  };
  for (const STEP& s : steps) {
    testnow = s.at;
    facade->decaymeters();
    EXPECT_EQ(level->getvalue(), s.value) << s.at;
  }
}

TEST_F(CoreWork, MeterDropTimeZeroCountsAsEightMilliseconds) {
  consoleoptions.meterdrop = 0;
  AOBJECT* level = object("XPORT/FIELD/LEVEL", 0, 0);
  level->storevalue(100);
  testnow = 1000;
  facade->decaymeters();
  EXPECT_EQ(level->getvalue(), 90);
  testnow = 1016;
  facade->decaymeters();
  EXPECT_EQ(level->getvalue(), 88);
}

TEST_F(CoreWork, IdleWorkStripMetersAreClearedEveryTenthCall) {
  AOBJECT* meter = object("WORK/CHAN/METER", 2);
  meter->storevalue(50);
  for (int i = 0; i < 9; i++) facade->decaymeters();
  EXPECT_EQ(meter->getvalue(), 50);
  facade->decaymeters();
  EXPECT_EQ(meter->getvalue(), 0) << "the strip shows no channel";
}

// ---- The engine's meter blocks ----

TEST_F(CoreWork, ChannelValuesGoToTheChannelMetersAndTheFieldLevels) {
  ENGINEMETER items[16];
  for (int i = 0; i < 16; i++) items[i].reading = 100 + i;
  facade->setchannelvalues(0, 0x10, items, 0, 4);
  facade->setchannelvalues(0, 0x20, items, 0, 4);
  for (int c = 0; c < 4; c++) EXPECT_EQ(value("MIX/CHAN/METER", c), 0) << c;

  facade->setchannelvalues(0, 0, items, 1, 8);  // channels 1 to 3 exist
  EXPECT_EQ(value("MIX/CHAN/METER", 0), 0);
  for (int c = 1; c < 4; c++) EXPECT_EQ(value("MIX/CHAN/METER", c), 100 + c - 1) << c;

  facade->setchannelvalues(1, 0, items, 0, 16);  // 8 transport meters
  for (int i = 0; i < 8; i++) EXPECT_EQ(value("XPORT/FIELD/LEVEL", 0, i), 100 + i) << i;
  for (int i = 8; i < 16; i++) EXPECT_EQ(value("XPORT/FIELD/LEVEL", 0, i), 0) << i;
  facade->setchannelvalues(2, 0, items, 0, 16);
}

// ---- The tick and the timometer ----

TEST_F(CoreWork, TimometerCountsDownByTheElapsedTime) {
  AOBJECT* tmtr = object("PANEL/TMTR");
  consolestate.undohead = 0;
  struct CASE {
    double seconds;
    int32_t value;
    uint8_t closed;
  };
  const CASE cases[] = {
      {0.095, 0, 0},  // 10 - 9.5: 0, the step stays open
      {0.12, 0, 1},   // 10 - 12: 0 and the step is closed
      {0.05, 5, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.seconds);
    tmtr->storevalue(10);
    consolestate.undoring[0].mark = 0;
    core->tmtrdecay(c.seconds);
    EXPECT_EQ(tmtr->getvalue(), c.value);
    EXPECT_EQ(consolestate.undoring[0].mark, c.closed);
  }
  tmtr->storevalue(0);
  core->tmtrdecay(10);
  EXPECT_EQ(tmtr->getvalue(), 0);
  EXPECT_EQ(consolestate.undoring[0].mark, 0) << "nothing at 0";

  // A Zembo console takes the options' period (4 s).
  workingconfig.zembo = 1;
  tmtr->storevalue(10);
  core->tmtrdecay(0.2);
  EXPECT_EQ(tmtr->getvalue(), 5);
}

TEST_F(CoreWork, TheFirstTickOnlyTakesTheTime) {
  AOBJECT* tmtr = object("PANEL/TMTR");
  tmtr->storevalue(50);
  testnow = 1000;
  facade->tick();
  EXPECT_EQ(tmtr->getvalue(), 50);
  testnow = 1100;
  facade->tick();
  EXPECT_EQ(tmtr->getvalue(), 40);
}

// ---- The periodic call's hardware requests, strip image and GUI flavour ----

// The requests the panel link was asked to send, as "address control count size".
std::vector<std::string> requests;
void recordrequest(VORTHANE&, uint32_t address, uint16_t control, int count, int sizecode) {
  char dotted[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  inet_ntop(AF_INET, &a, dotted, sizeof dotted);
  requests.push_back(std::string(dotted) + " " + std::to_string(control) + " " +
                     std::to_string(count) + " " + std::to_string(sizecode));
}

// Every panel output of a request object asks its unit for the value once a period, once the
// network is up.
TEST_F(CoreWork, RequestObjectsAskTheirUnitsEveryPeriod) {
  requests.clear();
  core->corethreads.roles.hwrequest = recordrequest;
  core->networkready = 0;
  facade->periodic();
  EXPECT_TRUE(requests.empty());
  core->networkready = 1;
  facade->periodic();
  facade->periodic();
  EXPECT_EQ(requests, (std::vector<std::string>{"10.10.1.2 3 1 1", "10.10.1.3 17 1 1",
                                                "10.10.1.2 3 1 1", "10.10.1.3 17 1 1"}));
}

// The working folder, drive C and the registry in a temporary folder for the test.
class CoreWorkFolders : public CoreWork {
 protected:
  void SetUp() override {
    CoreWork::SetUp();
    std::string pattern = (fs::temp_directory_path() / "kvxcoreworkXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "work" / "temp");
    fs::create_directories(root / "c");
    previous = fs::current_path();
    fs::current_path(root / "work");
    setenv("KVX_DRIVE_C", (root / "c").c_str(), 1);
    setenv("KVX_REGISTRY_ROOT", (root / "registry").c_str(), 1);
    core->networkready = 1;
  }
  void TearDown() override {
    fs::current_path(previous);
    unsetenv("KVX_DRIVE_C");
    unsetenv("KVX_REGISTRY_ROOT");
    CoreWork::TearDown();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root, previous;
};

// The strip image the Lumevard program leaves in its folder is copied to temp\vfd.bmp for the
// strip displays (the channel picture reloads it); a failed copy is said and tried again next
// period. Either way the image sender is woken; without the program's folder nothing happens.
TEST_F(CoreWorkFolders, TheStripImageIsCopiedForTheStripDisplays) {
  struct CASE {
    const char* what;
    bool program;   // the Lumevard program's folder is known
    bool image;     // it holds the strip image
    bool newimage;  // a new strip image was announced
    const char* trace;
    bool copied;
    bool woken;
  };
  const CASE cases[] = {
      {"no new image", true, true, false, nullptr, false, false},
      {"no program folder", false, true, true, nullptr, false, false},
      {"no image there", true, false, true, "Copy fail 2 C:\\Lumevard\\images.bmp temp\\vfd.bmp",
       false, true},
      {"copied", true, true, true, "Copied strip image", true, true},
  };
  auto* picture = castchanpic(object("SELECT/CHNUM"));
  ASSERT_NE(picture, nullptr);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "registry");
    fs::remove_all(root / "c");
    fs::remove(root / "work" / "temp" / "vfd.bmp");
    if (c.program) {
      plat::REGKEY key;
      ASSERT_TRUE(key.create("Software\\Korvo AV Lumevard\\lumevard\\EXECPATH"));
      ASSERT_TRUE(key.setstring("", "C:\\Lumevard\\Release\\lumevard.exe"));
    }
    if (c.image) {
      fs::create_directories(root / "c" / "Lumevard");
      std::ofstream(root / "c" / "Lumevard" / "images.bmp") << "strip picture";
    }
    enginetest::capturetrace();
    consolestate.newstripimage = c.newimage ? 1 : 0;
    picture->reload = 0;
    core->corethreads.imagepending.store(0);
    core->corethreads.imageevent.reset();
    facade->periodic();
    if (c.trace != nullptr) {
      EXPECT_EQ(enginetest::tracecount(c.trace), 1) << enginetest::traced();
    }
    EXPECT_EQ(enginetest::tracecount("Cop"), c.trace != nullptr ? 1 : 0);
    EXPECT_EQ(fs::exists(root / "work" / "temp" / "vfd.bmp"), c.copied);
    EXPECT_EQ(consolestate.newstripimage, c.newimage && !c.copied ? 1 : 0);
    EXPECT_EQ(picture->reload, c.copied ? 1 : 0);
    EXPECT_EQ(core->corethreads.imagepending.load(), c.woken ? 1 : 0);
    EXPECT_EQ(core->corethreads.imageevent.isset(), c.woken);
  }
  EXPECT_EQ(enginetest::tracecount("Copied strip image"), 1);
}

// The GUI flavour the graphic consoles are told: the registry's text, "STD" when there is none.
TEST_F(CoreWorkFolders, TheGuiFlavourComesFromTheRegistry) {
  struct CASE {
    const char* value;  // null: no value
    const char* flavour;
  };
  for (const CASE& c : {CASE{nullptr, "STD"}, CASE{"PRO", "PRO"}, CASE{"", "STD"}}) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "none");
    fs::remove_all(root / "registry");
    if (c.value != nullptr) {
      plat::REGKEY key;
      ASSERT_TRUE(key.create("Software\\KorvoAV Zembo"));
      ASSERT_TRUE(key.setstring("GUIFLAVOUR", c.value));
    }
    consolestate.guiflavour = "OLD";
    facade->periodic();
    EXPECT_STREQ(static_cast<const char*>(consolestate.guiflavour), c.flavour);
  }
}

}  // namespace
