// A console for the knobs: the monitor knobs and pots with two reference memories, sixteen
// function knobs and two active knobs, a selected channel with four EQ bands, three
// dynamics bands of eight parameters, two fields, four sends and a mic pre-amp (a bus
// without one), the plug-in insert rows, the machine page with two machines, the scene
// times, the direct engine knobs, the graphic console's knob panel, and the post panel's
// jog wheel with its keys and ZEMBO buttons. Each test on a fresh global state with a
// clock of its own.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/aobject.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "foundation/sysutil.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/keys.h"
#include "objects/knobs.h"
#include "objects/pots.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/coreinit.h"
#include "tests/support/freshstate.h"
#include "tests/support/hookscope.h"

// Supplies the console that the knob and jog tests run on. knobtree() returns its description as
// one string, KNOBTREE::SetUp hands that to buildconsole, and the helpers then reach the objects
// by slash path to store values and to read back values or pending steps. RECORDINGENGINE takes
// the engine's place once a test stores it in the core, and knobtestnow is the time that the
// installed knob clock returns. A path used by a test has to exist in this text.
inline std::string knobtree() {
  // The literals join into one string, so the braces have to balance across all of them. A count
  // gives indexes from 0: SELECT/DYN/PARM takes a section index 0 to 2 and a parameter index 0 to
  // 7. Tests also rely on what is absent, such as wheel keys for ZEMBO buttons 2 and 3. The one
  // engine binding is on MIX/CHAN/EQBAND/GAIN: CHAN 1 with EQBAND 2 gives 1 * 16 + 200 + 2 = 218,
  // and four bands in a stride of 16 keep the channels' addresses apart.
  return "HIERARCHY {\n"
         " SECTION XPORT {\n"
         "  OBJECT VOLUME ( range=2000 )\n  OBJECT VOLUMEDB\n"
         "  OBJECT DIM ( range=100000 value=50000 )\n  OBJECT GRCDIM ( range=128 value=64 )\n"
         "  OBJECT DIMON ( range=2 )\n  OBJECT GRCVOL ( range=2000 )\n"
         "  OBJECT VOLSUM ( range=2000 )\n"
         "  SECTION REF {\n   OBJECT KEY ( range=2 )\n   OBJECT REFVAL ( count=2 range=2000 )\n"
         "  }\n"
         "  SECTION FIELD ( count=2 ) {\n   OBJECT TYPE ( range=16 table=FMT )\n  }\n"
         "  SECTION AUX ( count=2 ) {\n   OBJECT TYPE ( range=16 table=FMT )\n  }\n"
         " }\n"
         " SECTION MONLOWER {\n  OBJECT SNAP ( range=100 )\n  OBJECT KORVO ( range=2 )\n"
         "  OBJECT VFDBRITE ( range=101 )\n }\n"
         " SECTION ANCIL {\n"
         "  SECTION UPPER {\n   OBJECT UKNOBS ( count=16 range=128 )\n"
         "   OBJECT ACTIVEPARM ( count=2 range=128 )\n   OBJECT ACTIVEPARMSW ( range=2 )\n"
         "   OBJECT DECAYTIME ( range=100 )\n  }\n"
         "  SECTION LOWER {\n   OBJECT KORVO ( range=2 )\n  }\n"
         " }\n"
         " SECTION SELECT {\n"
         "  OBJECT CHNUM\n  OBJECT CHANLOCK ( range=2 )\n"
         "  SECTION LABELS {\n   OBJECT ACTIVE ( count=3 )\n  }\n"
         "  SECTION EQBAND ( count=4 ) {\n   OBJECT SEL ( range=2 )\n   OBJECT ON ( range=2 )\n"
         "   OBJECT GAIN ( range=100 )\n   OBJECT FREQUENCY ( range=100 )\n"
         "   OBJECT Q ( range=100 )\n   OBJECT EQTYPE ( range=8 )\n  }\n"
         "  OBJECT EQGAIN ( range=64 )\n"
         "  SECTION DYN ( count=3 ) {\n   OBJECT PARM ( count=8 range=100 )\n  }\n"
         "  SECTION FIELD {\n   OBJECT DIVERGE ( range=100 )\n   OBJECT SUB ( range=100 )\n  }\n"
         "  SECTION AUXSEND ( count=4 ) {\n   OBJECT ON ( range=2 )\n"
         "   OBJECT LEVEL ( range=1024 )\n  }\n"
         "  SECTION MIC {\n   OBJECT ANALGAIN ( range=64 )\n   OBJECT TRIM ( range=64 )\n"
         "   OBJECT DELAY ( range=64 )\n   OBJECT PHLEVEL ( range=4 )\n  }\n"
         "  SECTION INSERT ( count=4 ) {\n   OBJECT IDENT ( range=1000 )\n"
         "   OBJECT PARM ( count=8 range=100 )\n  }\n"
         "  SECTION INSVIEW {\n   OBJECT INSPARM ( count=8 )\n  }\n"
         "  SECTION SCENE {\n   OBJECT FADETIME ( range=100 )\n   OBJECT PANTIME ( range=100 )\n"
         "   OBJECT FTIMESEL ( count=2 )\n  }\n"
         "  SECTION DIRECT {\n   OBJECT KNOB ( count=17 range=100 )\n  }\n"
         " }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=2 ) {\n"
         "   OBJECT SEL ( range=2 )\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT ON ( range=2 )\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT LOCKED ( range=4 )\n   OBJECT CUREQ ( range=4 )\n"
         "   SECTION EQBAND ( count=4 ) {\n    OBJECT ON ( range=2 )\n"
         "    OBJECT EQTYPE ( range=8 )\n    OBJECT GAIN ( range=100 )\n"
         "    OBJECT FREQUENCY ( range=100 )\n    OBJECT Q ( range=100 )\n   }\n"
         "   SECTION DYN ( count=3 ) {\n    OBJECT PARM ( count=8 range=100 )\n   }\n"
         "   SECTION FIELD ( count=2 ) {\n    OBJECT XPAN ( range=201 )\n   }\n"
         "   SECTION AUXSEND ( count=4 ) {\n    OBJECT LEVEL ( range=1024 )\n   }\n"
         "   SECTION MIC {\n    OBJECT ANALGAIN ( range=64 )\n   }\n"
         "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=1 ) {\n   OBJECT SEL ( range=2 )\n   OBJECT MEMSTATE\n"
         "   OBJECT INUSE\n   OBJECT RELIND\n   OBJECT CURRENT\n   OBJECT ON ( range=2 )\n"
         "   OBJECT LOCKED ( range=4 )\n"
         "   OBJECT LEVEL ( range=1024 )\n  }\n }\n"
         " SECTION WORK {\n  SECTION CHAN ( count=2 ) {\n"
         "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT XPAN ( range=201 value=100 )\n"
         "   SECTION MIC {\n    OBJECT ANALGAIN ( range=64 )\n   }\n"
         "   SECTION AUX {\n    OBJECT AUXSEL ( range=4 )\n    OBJECT AUXLEVEL ( range=1024 )\n"
         "    OBJECT ON ( count=4 range=2 )\n    OBJECT LEVELS ( count=4 range=1024 )\n   }\n"
         "  }\n }\n"
         " SECTION MACHINEPAGE {\n"
         "  SECTION MACHINES ( count=2 ) {\n   OBJECT TIMECODES ( count=3 range=2147483647 )\n"
         "   OBJECT TIMECODE ( range=2147483647 )\n   OBJECT TCTYPE ( range=3 )\n"
         "   OBJECT ARM ( count=12 range=2 )\n  }\n"
         "  OBJECT TCBUTTONS ( count=2 range=2147483647 )\n"
         " }\n"
         " SECTION SCENEPAGE {\n  OBJECT STORE\n }\n"
         " SECTION HKILPANEL {\n"
         "  SECTION CTRL ( count=16 ) {\n   OBJECT KNOB ( range=128 )\n   OBJECT BUTTON\n"
         "   OBJECT TOUCH\n  }\n"
         "  SECTION WORKCTRL ( count=2 ) {\n   OBJECT KNOB ( range=128 )\n   OBJECT BUTTON\n"
         "   OBJECT TOUCH\n  }\n"
         " }\n"
         " SECTION DOVRASTATE {\n  OBJECT SYSTEM ( range=2 )\n }\n"
         " SECTION POSTPANEL {\n"
         "  SECTION JOG {\n   OBJECT WHEEL ( range=256 value=128 )\n   OBJECT POSN ( range=0 )\n"
         "  }\n"
         "  SECTION GROUP0 ( count=8 ) {\n   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO ( range=256 )\n"
         "  }\n"
         "  SECTION GROUP1 {\n   OBJECT KEY ( count=6 range=2 )\n  }\n"
         "  SECTION GROUP2 ( count=6 ) {\n   OBJECT KEY ( range=2 )\n  }\n"
         "  SECTION GROUP4 {\n   OBJECT KEY ( count=2 range=2 )\n  }\n"
         "  SECTION GROUPF {\n   OBJECT KEY ( count=2 range=2 )\n  }\n"
         "  SECTION ZEMBO {\n   OBJECT PAGENO ( range=16 )\n   OBJECT BUTTON ( count=4 range=200 )\n"
         "   OBJECT LWHEEL ( count=2 range=200 )\n   OBJECT RWHEEL ( count=2 range=200 )\n"
         "   OBJECT XBUTTON ( count=2 range=200 )\n   OBJECT XLWHEEL ( range=200 )\n"
         "   OBJECT XRWHEEL ( range=200 )\n  }\n"
         " }\n"
         "}\n"
         "CONNECTION {\n SECTION MIX {\n  SECTION CHAN {\n   SECTION EQBAND {\n    OBJECT GAIN {\n"
         "     ENGINE ( class=DIRECT addr=CHAN*16+200+EQBAND )\n    }\n   }\n  }\n }\n}\n"
         "MAPPINGS {\n"
         " TABLE FMT ( count=4 ) {\n  DATA \"0, 2, 5, 8\"\n }\n"
         "}\n";
}

// An engine that records its jog calls and the steps of its direct bindings.
class RECORDINGENGINE : public ENGINE_IFACE {
 public:
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double) override {}
  // Keeps the function and the step but drops the address, so a test can't tell two bindings of
  // one function apart here. The cast truncates towards zero: 2.7 is recorded as 2 and -0.4 as 0.
  void setvalue2(int function, const int32_t*, double delta) override {
    steps.push_back({function, static_cast<int>(delta)});
  }
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int) override {}
  void setserver(uint32_t) override {}
  // Each entry is page, code, control in that order, as the tests compare it. No lock guards the
  // two vectors, so calls and reads belong on one thread.
  void jog(int page, int code, int control) override { jogs.push_back({page, code, control}); }
  std::vector<std::array<int, 3>> jogs;
  std::vector<std::array<int, 2>> steps;
};

// The test clock of the knob lock and the popups, in counter ticks.
inline int64_t knobtestnow = 0;
// Time stands still until a test changes knobtestnow, so a wait is tested by adding ticks and not
// by sleeping.
inline int64_t knobtestclock() { return knobtestnow; }
// Multiplies before it divides, so a frequency that is no multiple of 1000 loses less than one
// tick in total. At 10,000,000 ticks a second, ms(5) is 50,000. The frequency is read at the call,
// so it has to be set by then.
inline int64_t ms(int64_t m) { return perffrequency * m / 1000; }

// Base of the knob fixtures. A derived SetUp calls this one before it looks up objects, because
// the tree doesn't exist earlier.
class KNOBTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    // Set ahead of the next two calls, so the global pointer already names this test's core while
    // they run.
    thecore = &core;
    initcore(core);
    // A failed build ends SetUp here, with the clock and the selected channel not set, and the
    // test body doesn't run.
    ASSERT_TRUE(buildconsole(core, knobtree()));
    // The variable is shared by all tests of the program, so each one starts it again. Ten seconds
    // rather than 0 means that a time stamp still at 0 lies well in the past.
    knobtestnow = ms(10000);
    setknobclock(knobtestclock);
    // Channel 0 of the ordinary channels is the selected one unless a test chooses another; it has
    // to follow the reset of the global state.
    consolestate.selchan = {0, CHANTYPE_CHANNEL};
  }

  // The object of a slash path with one index per numbered level; fails when absent.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  // Gives the object as its concrete class, for fields such as target, scale or position that the
  // tests set directly. An absent object and one of another class both fail the test and return
  // null, so the result needs a check where that can happen. It passes on two indexes at most.
  template <class T>
  T* as(const char* path, int i1 = 0, int i2 = 0) {
    auto* o = dynamic_cast<T*>(object(path, i1, i2));
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    // -999 marks an absent object, so that the comparison fails as well instead of the test
    // crashing on null.
    return o != nullptr ? o->getvalue() : -999;
  }
  void store(const char* path, int32_t v, int i1 = 0, int i2 = 0, int i3 = 0) {
    // storevalue puts the value in place without the side effects of a press or a turn, so this
    // prepares a state and doesn't operate a key.
    if (AOBJECT* o = object(path, i1, i2, i3)) o->storevalue(v);
  }
  // The steps the object's engine-direct bindings would send.
  int32_t delta(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    // Reads the pending steps without clearing them, so they add up over several turns: 2 and then
    // 15 more read as 17. A test that wants a fresh count stores 0 in delta first.
    AOBJECT* o = object(path, i1, i2, i3);
    return o != nullptr ? o->delta.load() : -999;
  }
  // A raw encoder value of a signed step.
  static int32_t raw(int step) { return step < 0 ? 65536 + step : step; }

  // Before the core: the records tests install stay in place until it has stopped.
  SHELLHOOKSCOPE shellscope;
  KNOBPAGESCOPE knobscope;
  // Members are destroyed in reverse order, so the core goes before the two scopes, and anything
  // new that it uses while stopping belongs above it. Members of a derived fixture are gone even
  // earlier; whatever they lend to the core has to be taken back in TearDown.
  VORTHANE core;
};
