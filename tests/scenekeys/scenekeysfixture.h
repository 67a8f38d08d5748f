// A console for the scene keys, the scene members, the machine page and the time code:
// eight ordinary channels with their scene section, SELECT's scene buttons, the scene page's
// keys, the machine page with three machines, the transport's time-code display and keypad
// and six locate keys; each test on a fresh global state with an injected key clock and
// the page layer's calls recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/coreinit.h"
#include "tests/support/freshstate.h"

// Builds a small console from hierarchy text and lets tests work it through paths. SetUp feeds the
// text to buildconsole on a new core, then installs the hand-driven clock and the recorder for
// page calls. A test then presses objects, reads their values or the global consolestate, and
// takes the recorded calls to compare them. The clock value is global too, so SetUp sets it again
// for each test.
inline std::string scenekeystree() {
  // Inserted once inside SECTION CHAN ( count=8 ), so each of the eight channels gets its own copy
  // of these members.
  const std::string scene =
      "   SECTION SCENE {\n    OBJECT FADING\n    OBJECT PANNING\n    OBJECT FADETIME ( range=100 )\n"
      "    OBJECT PANTIME ( range=100 )\n    OBJECT RECALL ( count=4 )\n    OBJECT ISOLATE ( count=4 )\n"
      "   }\n";
  // The section stays open here; the loop below appends its plain keys before the closing brace is
  // added.
  std::string page = " SECTION SCENEPAGE {\n  OBJECT SCENECODE ( count=2 )\n  OBJECT SCENENAME ( range=101 )\n"
                     "  OBJECT ORVORCHAN ( count=2 )\n  OBJECT KEYPAD ( count=40 )\n  OBJECT DOVRANAME\n";
  // These objects take no count or range. A scene page key that a test wants to press has to be
  // declared here or in the text above.
  for (const char* k : {"ISOLATE", "ENABLE", "MANAGE", "ALL", "ERGOENAB", "PASTEERGO", "PASTEFADING",
                        "PASTEFADETIME", "ERGOISOL", "REVERT", "CUT", "COPY", "DELETE", "PASTE",
                        "TRANSFER", "FROM", "INSERT", "STORE", "RECALL", "NAME", "CAPS", "BKSP",
                        "SPACE", "DOVRAPAD", "LABEL", "EXTERNAL", "PREV", "NEXT"}) {
    page += "  OBJECT " + std::string(k) + "\n";
  }
  page += " }\n";
  return "HIERARCHY {\n"
         " SECTION SELECT {\n  SECTION SCENE {\n   OBJECT FADING\n   OBJECT PANNING\n"
         "   OBJECT FADETIME ( range=100 )\n   OBJECT PANTIME ( range=100 )\n   OBJECT FTIMESEL ( count=2 )\n"
         "   OBJECT RECALL ( count=4 )\n   OBJECT ISOLATE ( count=4 )\n   OBJECT PASTEFILTER ( count=4 )\n"
         "  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=8 ) {\n   OBJECT SEL\n" + scene + "  }\n }\n" + page +
         " SECTION MACHINEPAGE {\n  OBJECT XPTLEDS ( count=5 )\n  OBJECT BUTTONS ( count=24 )\n"
         "  OBJECT TCBUTTONS ( count=2 )\n  OBJECT CHASEBTN\n  OBJECT LOOPTC ( count=2 )\n"
         "  OBJECT LOOPGOTO ( count=2 )\n"
         "  SECTION MACHINES ( count=3 ) {\n   OBJECT IDENT\n   OBJECT TIMECODE\n"
         "   OBJECT TIMECODES ( count=3 )\n   OBJECT TCTYPE ( range=3 )\n   OBJECT ACTIVE\n"
         "   OBJECT CHASING ( count=8 )\n   OBJECT CHASE\n   OBJECT XPORT ( range=256 )\n"
         "   OBJECT ARM ( count=16 )\n  }\n }\n"
         " SECTION XPORT {\n  SECTION TIMECODE {\n   OBJECT LED ( count=4 range=256 )\n"
         "   OBJECT POINT ( count=8 range=4 )\n  }\n"
         "  SECTION KEYPAD {\n   OBJECT LED ( count=23 range=256 )\n   OBJECT KEY ( count=23 )\n  }\n"
         "  SECTION CTRL {\n   OBJECT KEY ( count=8 )\n   OBJECT LED ( count=8 )\n  }\n }\n"
         " SECTION ANCIL {\n  SECTION UPPER {\n   SECTION LIBRARY ( count=16 ) {\n    OBJECT KEY\n"
         "    OBJECT LED\n   }\n  }\n  SECTION LOWER {\n   SECTION LOCATE {\n    OBJECT LED ( count=5 )\n"
         "    OBJECT KEY ( count=6 )\n   }\n  }\n }\n"
         " SECTION FILEPAGE {\n  OBJECT SLOT ( count=8 )\n  OBJECT DELETE\n  OBJECT CLONE\n  OBJECT RENAME\n }\n"
         " SECTION SYSPAGE {\n  OBJECT CONFIRM\n  OBJECT BACK\n  OBJECT ESCAPE\n }\n"
         "}\n";
}

// The page layer's calls as text: "draw <PAGEDRAW> <arg>", "view <n>".
class SCENEPAGEOPS : public PAGEOPS {
 public:
  void showpage(int view) override { calls.push_back("view " + std::to_string(view)); }
  // The enum is written as its number, so an expected string needs int(DRAW_CUELIST) and the like.
  // The change source is dropped and cannot be checked from the record.
  void draw(PAGEDRAW which, int arg, CHANGE_SOURCE) override {
    calls.push_back("draw " + std::to_string(int(which)) + " " + std::to_string(arg));
  }
  // Hands over the calls in order and leaves the record empty. Calling it just before a press
  // discards earlier calls, so the next take holds only what came after.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  std::vector<std::string> calls;
};

// Counts in ticks, perffrequency to the second. Being inline, it is one variable for all the
// sources that include this header. For example, advance(250) adds a quarter of perffrequency.
inline int64_t scenekeysnow = 0;
inline int64_t scenekeysclock() { return scenekeysnow; }

class SCENEKEYSTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    initcore(core);
    plat::setdebugsink([](const char*) {});
    // A failure here leaves this SetUp at once, before the clock and page recorder are installed,
    // and the test body is not run. A derived SetUp that called this one still continues.
    ASSERT_TRUE(buildconsole(core, scenekeystree()));
    // Starts at 1000 seconds rather than zero, whatever an earlier test left in the variable.
    scenekeysnow = 1000 * perffrequency;
    actionsettings.clock = scenekeysclock;
    // Passes the address of a member, so the recorder is usable only as long as this fixture
    // lives.
    setpageops(&pages);
  }

  // Indices go from the outer section inwards: MIX/CHAN/SCENE/RECALL with 5, 2 is element 2 of
  // channel 5, while SELECT/SCENE/RECALL with 2 is simply element 2.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    return fixtureobject(core, path, i1, i2, 0);
  }
  // A null object reads as -999, so a wrong path shows up as a failed comparison with expected
  // values such as 0 or 42.
  int32_t value(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    return o != nullptr ? o->getvalue() : -999;
  }
  // The path must name an object in the tree, as the pointer is used without the null test that
  // value makes.
  void press(const char* path, int i1 = 0, int i2 = 0) { object(path, i1, i2)->press(SRC_UI); }
  // Writes the state directly, so no view or draw call is recorded. The two are separate because
  // they can differ, as when the paste confirmation page keeps PAGE_MOVEDEST as its fmode.
  void setpage(int page, int fmode) {
    consolestate.page = page;
    consolestate.fmode = fmode;
  }
  // Milliseconds on the injected clock.
  void advance(int64_t ms) { scenekeysnow += ms * perffrequency / 1000; }

  VORTHANE core;
  SCENEPAGEOPS pages;
};
