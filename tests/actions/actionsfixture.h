// A console for the action keys: the system page's keys and list rows, the dialog page,
// the library keys with their lamps, the active labels, the transport's talkback, speaker
// sets and keys, the lower panel's stems and transport keys, the ALL and nudge keys over
// recorder strips and work strips, groups, and panels with their ACTIVE items; a page
// layer that records what the keys ask of it; an injected clock. Each test on a fresh
// global state.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/actions.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/keys.h"
#include "objects/pages.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/coreinit.h"
#include "tests/support/freshstate.h"

// `strips` recorder strips in each of two sections, `channels` ordinary channels.
inline std::string actiontree(int strips, int channels) {
  // Each name becomes one OBJECT line of SYSPAGE in the tree below. A key that a test presses by
  // path has to be listed here, since press() uses the object it finds without a null check.
  std::string syspage;
  for (const char* k : {"BACK", "ESCAPE", "ERRORS", "VERSIONS", "FIRMWARE", "EDITPANEL", "OPSYS",
                        "TOUCHSCREEN", "IPCONFIG", "MONITORS", "FILEPAGE", "INFOS", "CONFIG",
                        "SHUTDOWN", "MIXES", "MIXAUX", "ENGINES", "CONFIRM", "UP", "DOWN",
                        "PLUGIN", "EQPAGE", "MICPRE", "PLUGSYNC", "MIXPIX"}) {
    syspage += "  OBJECT " + std::string(k) + "\n";
  }
  // `strips` counts per ORV section, so actiontree(8, 16) gives 2 x 8 recorder strips but 16 MIX
  // channels in all. The scroll test relies on the 10 ERRMSG and 8 INFOMSG rows: they decide where
  // DOWN stops.
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=4 ) {\n   OBJECT SELTYPE ( range=9 value=8 )\n"
         "   OBJECT SELNO ( range=256 )\n   OBJECT INJECT\n   OBJECT HOLD\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=" + std::to_string(channels) + " ) {\n"
         "   OBJECT SEL\n   OBJECT INUSE\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT CURRENT\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=" + std::to_string(strips) + " ) {\n"
         "   OBJECT SEL\n   OBJECT OVERLOAD ( range=16 )\n  }\n }\n"
         " SECTION SELECT {\n  SECTION LABELS {\n   OBJECT ACTIVE ( count=3 )\n  }\n"
         "  SECTION FIELD {\n   OBJECT ON\n   OBJECT XPAN ( range=100 )\n  }\n"
         "  SECTION INSERT ( count=4 ) {\n   OBJECT IDENT ( range=10000 )\n  }\n"
         "  SECTION INSVIEW {\n   OBJECT INSROW ( range=100 )\n   OBJECT INSPARMOFF ( range=1000 )\n"
         "   SECTION INSPARM ( count=4 ) {\n    OBJECT IDENT\n    OBJECT PARM\n   }\n  }\n }\n"
         " SECTION ANCIL {\n  SECTION UPPER {\n   SECTION LIBRARY ( count=16 ) {\n    OBJECT KEY\n"
         "    OBJECT LED\n   }\n   SECTION MACRO ( count=2 ) {\n    OBJECT KEY\n   }\n  }\n"
         "  SECTION LOWER {\n   SECTION ACTIVE {\n    OBJECT STATE ( range=2 )\n"
         "    OBJECT VERSION ( count=6 range=65536 )\n   }\n   OBJECT STEM ( count=4 )\n"
         "   OBJECT SETSTEM ( count=4 )\n   OBJECT STEMIND ( count=4 )\n"
         "   SECTION CTRL {\n    OBJECT KEY ( count=8 )\n   }\n  }\n }\n"
         " SECTION XPORT {\n  SECTION CONTROLROOM ( count=2 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  OBJECT VOLUMEDB ( range=100 )\n"
         "  SECTION REF {\n   OBJECT SPEAKERS ( count=3 )\n   OBJECT SPEAKEROK ( count=3 )\n"
         "   OBJECT SPKLED ( count=3 )\n  }\n"
         "  SECTION CTRL {\n   OBJECT LED ( count=8 )\n   OBJECT KEY ( count=8 )\n  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT ALL\n  OBJECT NUDGE ( count=2 )\n  OBJECT SNAPS\n"
         "  SECTION GROUP {\n   OBJECT ON\n   OBJECT SUB\n  }\n }\n"
         " SECTION FADERPANEL {\n  SECTION ACTIVE ( count=4 ) {\n   OBJECT STATE ( range=2 )\n"
         "   OBJECT VERSION ( count=6 range=65536 )\n  }\n }\n"
         " SECTION HKILPANEL {\n  SECTION ACTIVE {\n   OBJECT STATE ( range=2 )\n"
         "   OBJECT VERSION ( count=5 range=65536 )\n  }\n }\n"
         " SECTION DOVRASTATE {\n  OBJECT SYSTEMOVER\n  OBJECT SCENEMODE\n }\n"
         " SECTION SYSPAGE {\n" + syspage +
         "  OBJECT SELECT ( count=2 )\n  OBJECT ERRMSG ( count=10 )\n  OBJECT INFOMSG ( count=8 )\n }\n"
         " SECTION DIALOGPAGE {\n  OBJECT CONFIRM\n  OBJECT CONFIRMALT ( count=2 )\n  OBJECT ESCAPE\n }\n"
         " SECTION ENGINEPAGE {\n  OBJECT ASG ( count=2 )\n }\n"
         " SECTION PLUMBPAGE {\n  OBJECT SOLOSAFE\n }\n"
         "}\n";
}

// The page layer's calls as text: "draw <PAGEDRAW> <arg>", "view <n>", "reset", "command
// <n>", "hold <type> <show>", "reload".
class RECORDINGPAGES : public PAGEOPS {
 public:
  void showpage(int view) override { calls.push_back("view " + std::to_string(view)); }
  // The draw is noted by its enum number, and the change source is dropped. Expected texts have to
  // be built in the same form, number first and then the argument.
  void draw(PAGEDRAW which, int arg, CHANGE_SOURCE) override {
    calls.push_back("draw " + std::to_string(int(which)) + " " + std::to_string(arg));
  }
  // The reset is noted before the base class runs it, so whatever the base asks of this object
  // comes after "reset" in the list. The base call stays because tests check the console state
  // after a reset too.
  void resetpage() override {
    calls.push_back("reset");
    PAGEOPS::resetpage();
  }
  // Noted and not passed on: while this recorder is installed, a command does not reach the engine
  // through it.
  void enginecommand(int n) override { calls.push_back("command " + std::to_string(n)); }
  bool isparmdlgopen() override { return dialogopen; }
  void reloadparms() override { calls.push_back("reload"); }
  void holdpageview(int type, bool show) override {
    calls.push_back("hold " + std::to_string(type) + " " + std::to_string(int(show)));
  }
  // The swap leaves `calls` empty, so each take() returns what was asked since the one before. A
  // test drops unwanted calls by ignoring the result.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  std::vector<std::string> calls;
  // The answer isparmdlgopen() gives; a test sets it to act as if the parameter dialog were on
  // screen.
  bool dialogopen = false;
};

// Test time in units of perffrequency. It stands still until a test changes it, so a recorded time
// can be compared for equality.
inline int64_t actionnow = 0;
inline int64_t actiontestclock() { return actionnow; }

// An engine with a progress figure that counts the commands it is given.
class PROGRESSENGINE : public ENGINE_IFACE {
 public:
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double) override {}
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int code) override { commands.push_back(code); }
  void setserver(uint32_t) override {}
  int progress() override { return percent; }
  int percent = 100;
  std::vector<int> commands;
};

// The core, the page recorder and the engine are members, so they live as long as one test. The
// core gets plain pointers to the other two, and the engine is connected by the tests that need
// it.
class ACTIONTREE : public FRESHSTATE {
 protected:
  void SetUp() override { build(8, 16); }
  // Starts with the base SetUp itself, so a fixture that needs other sizes can call build() with
  // its own counts instead of ACTIONTREE::SetUp().
  void build(int strips, int channels) {
    FRESHSTATE::SetUp();
    thecore = &core;
    initcore(core);
    plat::setdebugsink([](const char*) {});
    // A failed ASSERT returns from build() alone: the banks, the clock and the page recorder are
    // then not set, though the caller goes on.
    ASSERT_TRUE(buildconsole(core, actiontree(strips, channels)));
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_CHANNEL}, {0, 0}, {0, 0}};
    // The clock is a global, so each build puts it back to the same nonzero start and no test
    // inherits the time of another.
    actionnow = 1000 * perffrequency;
    actionsettings.clock = actiontestclock;
    setpageops(&pages);
  }
  void TearDown() override {
    // The engine belongs to the fixture, not to the core. The pointer is cleared first, so the
    // base teardown finds no engine.
    core.engine.store(nullptr);
    FRESHSTATE::TearDown();
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  // A missing object reads as -999, which turns a wrong path into a failed comparison instead of a
  // crash.
  int32_t value(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    return o != nullptr ? o->getvalue() : -999;
  }
  void press(const char* path, int i1 = 0, int i2 = 0) { object(path, i1, i2)->press(SRC_UI); }
  void release(const char* path, int i1 = 0, int i2 = 0) { object(path, i1, i2)->release(SRC_UI); }
  // Writes the state directly, without gotostate(), so preparing a test records no draw or view.
  void setpage(int page, int fmode) {
    consolestate.page = page;
    consolestate.fmode = fmode;
  }

  // Members are destroyed in reverse order, so the core outlives the recorder and the engine
  // declared after it.
  VORTHANE core;
  RECORDINGPAGES pages;
  PROGRESSENGINE engine;
};
