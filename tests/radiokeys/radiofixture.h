// A console for the radio, post-panel, active and special keys: four ordinary channels with
// EQ bands, dynamics, sends and a field, two recorder sections (strips and layer keys sized
// by the test), SELECT with its band, send and dynamics keys, the transport's sources, tapes
// and speaker sets, the lower monitor panel's memory, solo-mode, BAME and group keys, the
// post panel with editor tracks bound to the engine, the post-panel buttons and the ZEMBO
// controls, the active key and fader, the DOVRA state, the machine page and four fader
// panels; a recording engine; each test on a fresh global state with an injected key clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/casts.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/keys.h"
#include "objects/pages.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "tests/support/hookscope.h"

// The description: `strips` recorder strips per section (0: the sections have none).
inline std::string radiotree(int strips) {
  // Spliced into the recorder strips' OVERLOAD below. The peak reset test stores 5 there, which a
  // plain on/off object would not suggest.
  const std::string r16 = " ( range=16 )";
  // Body of one MIX/CHAN entry, which the description repeats four times. The nested counts add an
  // index to the path: MIX/CHAN/EQBAND/EQTYPE with indexes 0 and 1 is band 1 of channel 0.
  std::string chan =
      "   OBJECT SEL\n   OBJECT INUSE\n   OBJECT EQON\n   OBJECT CUREQ ( range=8 )\n"
      "   OBJECT CURDYN ( range=8 )\n   OBJECT CURAUX ( range=8 )\n"
      "   SECTION EQBAND ( count=3 ) {\n    OBJECT EQTYPE ( range=8 )\n    OBJECT ON\n"
      "    OBJECT GAIN ( range=100 )\n    OBJECT FREQUENCY ( range=100 )\n    OBJECT Q ( range=100 )\n   }\n"
      "   SECTION DYN ( count=2 ) {\n    OBJECT ON\n   }\n"
      "   SECTION AUXSEND ( count=2 ) {\n    OBJECT ON\n    OBJECT LEVEL ( range=100 )\n   }\n"
      "   SECTION FIELD ( count=2 ) {\n    OBJECT ON\n    OBJECT TYPE ( range=8 )\n"
      "    OBJECT XPAN ( range=100 )\n    OBJECT SPKRON ( count=3 )\n   }\n";
  // SELECT exists once, so the first index of a path here is already the band, dynamics or send
  // number: SELECT/EQBAND/SEL with index 2 is band 2. Its band, dynamics and send counts match
  // those of a MIX channel, so a SEL key's index also names a valid entry of the selected channel.
  std::string select =
      "  OBJECT CHNUM\n  OBJECT CHANLOCK\n  OBJECT CHANLOCKREM\n  OBJECT EQGRAPH\n"
      "  SECTION EQBAND ( count=3 ) {\n   OBJECT SEL\n   OBJECT ON\n   OBJECT GAIN ( range=100 )\n"
      "   OBJECT FREQUENCY ( range=100 )\n   OBJECT Q ( range=100 )\n  }\n"
      "  SECTION DYN ( count=2 ) {\n   OBJECT SEL\n   OBJECT ON\n  }\n"
      "  SECTION AUXSEND ( count=2 ) {\n   OBJECT SEL\n   OBJECT PRE\n   OBJECT LEVEL ( range=100 )\n  }\n"
      "  SECTION FIELD {\n   OBJECT ON\n   OBJECT TYPE ( range=8 )\n   OBJECT XPAN ( range=100 )\n"
      "   OBJECT YPAN ( range=100 )\n  }\n"
      "  SECTION INSERT ( count=2 ) {\n   OBJECT IDENT ( range=1000 )\n   OBJECT PARM ( count=4 range=100 )\n  }\n";
  // GROUP3, GROUP6 and GROUPE have a count on the section and another on KEY, so their keys take
  // two indexes, the section entry first. GROUP0, GROUP1, GROUP2 and GROUP4 have a single KEY per
  // entry and take one. SELNO needs its wide range because the bank steps go up to track 232 + 7 =
  // 239.
  std::string post =
      "  SECTION GROUP0 ( count=8 ) {\n   OBJECT KEY\n   OBJECT LED\n   OBJECT SELTYPE\n"
      "   OBJECT SELNO ( range=256 )\n  }\n"
      "  SECTION GROUP1 ( count=8 ) {\n   OBJECT KEY\n  }\n"
      "  SECTION GROUP2 ( count=6 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
      "  SECTION GROUP3 ( count=2 ) {\n   OBJECT KEY ( count=6 )\n   OBJECT LED\n  }\n"
      "  SECTION GROUP4 ( count=3 ) {\n   OBJECT KEY\n  }\n"
      "  SECTION GROUP6 ( count=2 ) {\n   OBJECT KEY ( count=6 )\n   OBJECT LED\n  }\n"
      "  SECTION GROUPE ( count=8 ) {\n   OBJECT KEY ( count=6 )\n  }\n"
      "  SECTION ZEMBO {\n   OBJECT BUTTON ( range=256 )\n   OBJECT LWHEEL ( range=256 )\n"
      "   OBJECT RWHEEL ( range=256 )\n   OBJECT XBUTTON\n   OBJECT PAGENO ( range=16 )\n"
      "   OBJECT QUARN ( range=16 )\n  }\n";
  std::string hkil;
  // The five button groups differ in name alone. Sixteen entries cover the highest index the tests
  // press, EXTEND 11.
  for (const char* g : {"POST4", "POST8", "POSTC", "CUSTOM", "EXTEND"}) {
    hkil += "  SECTION " + std::string(g) + " ( count=16 ) {\n   OBJECT BUTTON\n  }\n";
  }
  const std::string n = std::to_string(strips);
  // The bracketed choice must yield std::string in both arms, so the literals around it can be
  // joined with +. Some counts deliberately exceed what the keys accept: SOURCE and STEM have
  // eight entries and MEMORY six, so tests can press source 6, stem 6 or memory 4 and see nothing
  // happen. In CONNECTION, QUARN has two ENGINE entries, which is why one event must put two items
  // in the engine ring. SELECT's address expression is MUTE's plus 1, keeping a track's two
  // bindings apart.
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=12 ) {\n   OBJECT SELTYPE ( value=8 )\n"
         "   OBJECT SELNO ( range=256 )\n   OBJECT PICTURE\n   SECTION AUX {\n    OBJECT TOUCH\n   }\n"
         "  }\n }\n"
         " SECTION ORV ( count=2 ) {\n" +
         (strips > 0 ? "  SECTION CHAN ( count=" + n + " ) {\n   OBJECT PEAKX\n   OBJECT OVERLOAD" +
                           r16 + "\n  }\n"
                     : std::string()) +
         "  OBJECT LAYER ( count=3 )\n  OBJECT SELTYPE ( range=8 )\n  OBJECT METERMODE ( count=3 )\n"
         "  OBJECT MODIFY ( count=3 )\n }\n"
         " SECTION SELECT {\n" + select + " }\n"
         " SECTION ANCIL {\n  SECTION UPPER {\n   OBJECT ACTIVEITEM\n   OBJECT ACTIVEVAL ( range=128 )\n  }\n"
         "  SECTION LOWER {\n   OBJECT STEM ( count=8 )\n   OBJECT PANLINK ( count=5 )\n  }\n }\n"
         " SECTION XPORT {\n  OBJECT SOURCE ( count=8 )\n  OBJECT TAPE ( count=3 )\n  OBJECT INPLACE\n"
         "  SECTION REF {\n   OBJECT SPEAKERS ( count=3 )\n   OBJECT SPEAKEROK ( count=3 )\n"
         "   OBJECT SPKLED ( count=3 )\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=4 ) {\n" + chan + "  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT SOLOMODE ( count=3 )\n  OBJECT RELSMODE ( count=2 )\n"
         "  OBJECT BAME ( count=4 )\n  OBJECT SETBAME ( range=8 )\n  OBJECT VFDBRITE ( range=256 )\n"
         "  SECTION GROUP {\n   OBJECT ON\n   OBJECT ADD\n  }\n"
         "  SECTION MEMORY ( count=6 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION MODIF ( count=2 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION ORV ( count=5 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n }\n"
         " SECTION POSTPANEL {\n" + post + " }\n"
         " SECTION HKILPANEL {\n" + hkil + " }\n"
         " SECTION PMXEDITTRACKS ( count=32 ) {\n  OBJECT MUTE\n  OBJECT SELECT\n }\n"
         " SECTION FADERPANEL {\n  SECTION ACTIVE ( count=4 ) {\n  }\n }\n"
         " SECTION DOVRASTATE {\n  OBJECT SELROW ( range=10000000 )\n  OBJECT AWAKE\n }\n"
         " SECTION MACHINEPAGE {\n  SECTION MACHINES ( count=2 ) {\n   OBJECT ACTIVE\n"
         "   OBJECT SHUTTLE ( range=64 )\n  }\n }\n"
         "}\n"
         "CONNECTION {\n"
         " SECTION POSTPANEL {\n  SECTION GROUP2 {\n   OBJECT KEY {\n"
         "    ENGINE ( class=POSTKEY addr=1 p1=1 )\n   }\n  }\n"
         "  SECTION GROUP6 {\n   OBJECT KEY {\n    ENGINE ( class=POSTKEY addr=1 p1=1 )\n   }\n  }\n"
         "  SECTION ZEMBO {\n   OBJECT QUARN {\n    ENGINE ( class=INT addr=7 )\n"
         "    ENGINE ( class=INT addr=8 )\n   }\n  }\n }\n"
         " SECTION PMXEDITTRACKS {\n  OBJECT MUTE {\n   ENGINE ( class=INT addr=PMXEDITTRACKS*4 )\n  }\n"
         "  OBJECT SELECT {\n   ENGINE ( class=INT addr=PMXEDITTRACKS*4+1 )\n  }\n }\n"
         "}\n";
}

// An engine that records the jog calls.
class JOGENGINE : public ENGINE_IFACE {
 public:
  // The defaulted comparison lets a test check a whole sequence at once against a list such as {2,
  // 104, 0}, {2, 127, 0}; field order matters, as both the lists and jog() fill it by position.
  struct JOG {
    int page, code, control;
    bool operator==(const JOG&) const = default;
  };
  // These calls are accepted and dropped, so traffic other than jogs leaves no trace in a test.
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double) override {}
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int) override {}
  void setserver(uint32_t) override {}
  void jog(int page, int code, int control) override { jogs.push_back({page, code, control}); }
  // Kept in call order and not cleared by the fixture; googletest makes a new fixture object per
  // test, so each starts empty.
  std::vector<JOG> jogs;
};

// Time in perffrequency ticks. It stands still unless a test moves it, so ages are exact: radionow
// - 14 * perffrequency is 14 s ago. Being inline, it is one variable even if several test sources
// include this header.
inline int64_t radionow = 0;
inline int64_t radioclock() { return radionow; }

// Base of the test fixtures: it owns the core and the recording engine, builds the console before
// each test and offers short access by path. The engine stays detached until a test calls
// attach().
class RADIOTREE : public FRESHSTATE {
 protected:
  // A fixture needing another strip count overrides this and calls build() itself, as with 48 or 0
  // strips; calling this version as well would build the console twice.
  void SetUp() override { build(8); }
  // Must return void because ASSERT_TRUE leaves the function on failure. The banks and clocks are
  // then not set, and googletest skips the test body.
  void build(int strips) {
    // Called here rather than in SetUp(), so derived fixtures that replace SetUp() still get the
    // base preparation.
    FRESHSTATE::SetUp();
    // The global points at a member of this fixture object, so it is valid no longer than the
    // test.
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
    ASSERT_TRUE(buildconsole(core, radiotree(strips)));
    // One pair per field, one element per recorder section. Both sections start on ordinary
    // channels with offset and layer 0, the baseline for tests that expect a layer key to change
    // nothing.
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_CHANNEL}, {0, 0}, {0, 0}};
    // Starting at 1000 s leaves room to subtract: a panel last heard 16 s ago still has a positive
    // time.
    radionow = 1000 * perffrequency;
    // Key and touch timing read the same radionow, so one assignment moves both.
    setkeyclock(radioclock);
    settouchclock(radioclock);
  }
  // The engine must be detached first: it is declared after the core and therefore destroyed
  // before it, and the core would otherwise keep a pointer to a dead object.
  void TearDown() override {
    core.engine.store(nullptr);
    FRESHSTATE::TearDown();
  }

  // Indexes run from the outermost counted level inwards, with unused ones left at 0:
  // ORV/CHAN/PEAKX with 1, 3 is strip 3 of section 1.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  // A path that finds nothing gives -999, which no test expects, so a misspelt path fails its
  // comparison instead of crashing.
  int32_t value(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    return o != nullptr ? o->getvalue() : -999;
  }
  // Unlike value(), this does not check for null, so the path must exist in the description.
  void press(const char* path, int i1 = 0, int i2 = 0) { object(path, i1, i2)->press(SRC_UI); }
  void release(const char* path, int i1 = 0, int i2 = 0) { object(path, i1, i2)->release(SRC_UI); }
  // The clock does not advance between the two calls, so the key is held for zero time.
  void tap(const char* path, int i1 = 0, int i2 = 0) {
    press(path, i1, i2);
    release(path, i1, i2);
  }
  // Selects ordinary channel n (no copy into SELECT).
  void select(int n) { consolestate.selchan = {n, CHANTYPE_CHANNEL}; }
  void attach() { core.engine.store(&engine); }

  // Before the core: the records tests install stay in place until it has stopped.
  SHELLHOOKSCOPE shellscope;
  KNOBPAGESCOPE knobscope;
  // Members are destroyed in reverse order: engine, core, then the two scopes. Moving the core
  // above the scopes would break that.
  VORTHANE core;
  JOGENGINE engine;
};
