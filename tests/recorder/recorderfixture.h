// A console for the recorder-strip keys, the work strips' aux sends and the channel windows:
// 32 ordinary channels with twelve aux sends each, two channel windows (0: origin 0, width
// 32; 1: origin 32, width 0), eight work strips with their aux sections, one recorder
// section of 32 strips on the ordinary channels, the recorder-monitor display's keys, the
// STORE, RECALL, CHAIR, BAME, modifier, memory and group keys, ORV/CHROME and ORV/MODIFY.
// Each test on a fresh global state.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/keys.h"
#include "objects/monitor.h"
#include "objects/workassign.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

// Builds a small console in memory for the recorder tests and gives them short ways to drive it.
// The set-up parses a hierarchy text into the core, then puts the global console state at a known
// start: both windows placed, aux sends present. Tests then press keys or change values on objects
// found by path and index, and read the effects back from other objects or from consolestate. The
// objects and that global state are shared by the helpers, so nothing here works before SetUp has
// run.
constexpr int CHANNELS = 32;
constexpr int WORKSTRIPS = 8;
// Two banks of six: with the 18-sends option, key 1 in bank 1 is send 1 + 6 x 1 = 7. LEVELS and
// DESTS in the tree spell out 12 and do not follow this constant.
constexpr int SENDS = 12;

// Counted sections and objects supply the indices for object(), outermost first:
// MIX/CHAN/AUXSEND/ON takes the channel, then the send. ORV strips take a leading 0 for their
// single section.
inline std::string recordertree() {
  const std::string n = std::to_string(CHANNELS);
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=" + std::to_string(WORKSTRIPS) + " ) {\n"
         "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT HOLD\n   OBJECT FADERTOUCH\n"
         "   OBJECT DEFER\n   OBJECT INJECT\n   OBJECT PICTURE\n   OBJECT ON\n"
         "   SECTION AUX {\n    OBJECT TOUCH\n    OBJECT AUXLEVEL ( range=1024 )\n"
         "    OBJECT AUXON\n    OBJECT AUXONH ( range=256 )\n    OBJECT AUXINPL\n    OBJECT AUXINPLH\n"
         "    OBJECT AUXPRE\n    OBJECT AUXPREH\n    OBJECT AUXSEL\n    OBJECT AUXBANK\n"
         "    OBJECT SEL ( count=9 )\n    OBJECT SELH ( count=9 )\n    OBJECT ON ( count=6 )\n"
         "    OBJECT ONH ( count=6 )\n    OBJECT LEVELS ( count=12 range=1024 )\n"
         "    OBJECT DESTS ( count=12 )\n   }\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=" + n + " ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT CURRENT\n   OBJECT LOCKED\n"
         "   OBJECT ON ( range=2 )\n   OBJECT SOLO ( range=2 )\n   OBJECT SOLOSAFE ( range=2 )\n"
         "   OBJECT ARM ( range=2 )\n   OBJECT LEVEL ( range=1024 )\n   OBJECT AUTOMATE ( range=8 )\n"
         "   OBJECT AUXEXIST ( range=2 )\n   OBJECT CURAUX\n   OBJECT CURAUXBANK\n"
         "   SECTION AUXSEND ( count=" + std::to_string(SENDS) + " ) {\n"
         "    OBJECT ON ( range=2 )\n    OBJECT INPL ( range=2 )\n    OBJECT PRE ( range=2 )\n"
         "    OBJECT DEST ( range=64 )\n    OBJECT LEVEL ( range=1024 )\n   }\n  }\n"
         "  SECTION WINDOW ( count=2 ) {\n   OBJECT ORIGIN ( range=256 )\n   OBJECT WIDTH ( range=256 )\n  }\n }\n"
         " SECTION ORV ( count=1 ) {\n  OBJECT CHROME\n  OBJECT MODIFY ( count=3 )\n"
         "  OBJECT GROUPMODE\n  OBJECT SCROLL ( count=2 )\n"
         "  SECTION CHAN ( count=" + n + " ) {\n"
         "   OBJECT SEL\n   OBJECT TOUCHED\n   OBJECT SELXLED\n   OBJECT UPO ( range=256 )\n"
         "   OBJECT ON ( range=2 )\n   OBJECT SOLO ( range=2 )\n   OBJECT ARM ( range=2 )\n  }\n }\n"
         " SECTION MONORV ( count=1 ) {\n  SECTION CHAN ( count=" + n + " ) {\n   OBJECT SEL\n  }\n"
         "  OBJECT SCROLL ( count=3 )\n }\n"
         " SECTION ANCIL {\n  SECTION UPPER {\n   OBJECT ACTIVEITEM\n  }\n"
         "  SECTION LOWER {\n   OBJECT LOOK\n  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT UNDOLED\n  OBJECT REDOLED\n  OBJECT STORE\n"
         "  SECTION RECALL {\n   OBJECT TRANS\n   OBJECT PERM\n  }\n"
         "  OBJECT CHAIR\n  OBJECT BAME ( count=4 )\n"
         "  SECTION GROUP {\n   OBJECT ON\n  }\n"
         "  SECTION MODIF ( count=3 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION MEMORY ( count=4 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n }\n"
         " SECTION PANEL {\n  OBJECT TMTR ( range=100 )\n }\n"
         " SECTION XPORT {\n  SECTION CONTROLROOM ( count=4 ) {\n   OBJECT LED ( range=2 )\n  }\n }\n"
         "}\n";
}

// Derived fixtures call this SetUp first, then assign strips or narrow a window on top of it.
class RECORDERCONSOLE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
    // A tree that fails to build ends SetUp here, and gtest then skips the test body.
    ASSERT_TRUE(buildconsole(core, recordertree()));
    // With offset 0, recorder strip 5 stands for channel 5. A test that sets offset 20 makes strip
    // 12 mean channel 32, one past the last.
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    // No memory is held, so a key press acts instead of being captured.
    consolestate.membit = -1;
    // The aux on and pre keys do nothing on a channel whose AUXEXIST is 0.
    for (int c = 0; c < CHANNELS; c++) object("MIX/CHAN/AUXEXIST", c)->storevalue(1);
    // SRC_UNDO marks the channels in use but adds no undo record and reassigns no strips, so tests
    // start with a clean history.
    object("MIX/WINDOW/WIDTH", 0)->change(CHANNELS, SRC_UNDO);
    object("MIX/WINDOW/ORIGIN", 1)->change(CHANNELS, SRC_UNDO);
    object("MIX/WINDOW/WIDTH", 1)->change(0, SRC_UNDO);
    consolestate.orvmodify = object("ORV/MODIFY", 0);
  }

  // Both failures are non-fatal: the test goes on with a null pointer, which most callers use
  // unchecked.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    const int type = findtypepath(path);
    if (type < 0) {
      ADD_FAILURE() << "no type " << path;
      return nullptr;
    }
    AOBJECT* o = core.getobject(type, i1, i2, i3);
    EXPECT_NE(o, nullptr) << path << " " << i1 << " " << i2;
    return o;
  }
  // A missing object reads as -999, so the comparison fails as well instead of crashing.
  int32_t value(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    return o != nullptr ? o->getvalue() : -999;
  }
  AOBJECT_CHAN* channel(int n) { return dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", n)); }
  // Work strip s shows ordinary channel n (nothing for n < 0) through the assignment.
  void show(int s, int n) {
    consolestate.assignstrip(n < 0 ? CHANTYPE_NONE : CHANTYPE_CHANNEL, n < 0 ? 0 : n, s, 1, 1, 1);
  }
  // The ordinary channel work strip s shows, -1 none.
  int shown(int s) {
    // SELNO counts from 1: SELNO 5 is channel 4.
    return value("WORK/CHAN/SELTYPE", s) == CHANTYPE_NONE ? -1 : value("WORK/CHAN/SELNO", s) - 1;
  }
  // Send n's member of channel c.
  AOBJECT* send(int c, int n, const char* member) {
    const std::string path = std::string("MIX/CHAN/AUXSEND/") + member;
    return object(path.c_str(), c, n);
  }
  AOBJECT* aux(int s, const char* member, int i = 0) {
    const std::string path = std::string("WORK/CHAN/AUX/") + member;
    return object(path.c_str(), s, i);
  }
  // Press and release of recorder strip i's select key.
  void tap(int i) {
    // The 0 is the ORV section, i the strip.
    AOBJECT* key = object("ORV/CHAN/SEL", 0, i);
    key->press(SRC_INTERN);
    key->release(SRC_INTERN);
  }

  VORTHANE core;
};
