// A started console with work strips, channels, channel windows and the undo LEDs, compiled
// from a description generated for the number of strips and channels a test needs, on a
// fresh global state (the console state's strip and undo fields at their start values) for
// each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "core/aobject.h"
#include "objects/consolestate.h"
#include "objects/workassign.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

// A console of `strips` work strips, `channels` ordinary channels (MIX/CHAN), 4 masters,
// two channel windows, 8 post-panel strips, two recorder sections of 4 strips, the UNDO
// and REDO LEDs and the timometer.
inline std::string stripconsole(int strips, int channels) {
  std::string members;
  for (const char* m : {"SEL", "MEMSTATE", "INUSE", "RELIND", "CURRENT", "LOCKED", "ON", "LEVEL",
                        "METER"}) {
    members += std::string("   OBJECT ") + m + "\n";
  }
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=" + std::to_string(strips) + " ) {\n"
         "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT HOLD\n   OBJECT FADERTOUCH\n"
         "   OBJECT DEFER\n   OBJECT INJECT\n   OBJECT PICTURE\n   OBJECT ON\n"
         "   SECTION AUX {\n    OBJECT TOUCH\n   }\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=4 )\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=" + std::to_string(channels) + " ) {\n" +
         members + "  }\n  SECTION WINDOW ( count=2 ) {\n   OBJECT ORIGIN\n  }\n }\n"
         " SECTION MASTER {\n  SECTION CHAN ( count=4 ) {\n" + members + "  }\n }\n"
         " SECTION POSTPANEL {\n  SECTION GROUP0 ( count=8 ) {\n   OBJECT SELTYPE\n   OBJECT SELNO\n  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT UNDOLED\n  OBJECT REDOLED\n }\n"
         " SECTION PANEL {\n  OBJECT TMTR ( range=100 )\n }\n"
         "}\n";
}

class STRIPCONSOLE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
  }

  // Compiles, starts and resolves the console; false (with a failure) on a compile error.
  bool build(int strips, int channels) {
    return buildconsole(core, stripconsole(strips, channels));
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    if (type < 0) return nullptr;
    return core.getobject(type, i1, i2);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    EXPECT_NE(o, nullptr) << path;
    return o != nullptr ? o->getvalue() : -999;
  }
  void set(const char* path, int i1, int32_t v) { object(path, i1)->storevalue(v); }

  // The channel number a strip shows, -1 when empty; (type, number) as SELNO form.
  int shown(int strip) {
    return value("WORK/CHAN/SELTYPE", strip) == 8 ? -1 : value("WORK/CHAN/SELNO", strip) - 1;
  }
  int sel(int channel) { return value("MIX/CHAN/SEL", channel); }

  VORTHANE core;
};
