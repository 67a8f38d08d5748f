// A started console with work strips, channels of four kinds with EQ and dynamics slots,
// post-panel strips and the ERGO and memory keys' LEDs, on a fresh global state (a new
// console state for each test), and a debug window that keeps the lines of one category.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/shellhooks.h"
#include "core/aobject.h"
#include "objects/consolestate.h"
#include "objects/workassign.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"
#include "tests/support/hookscope.h"

// `strips` work strips, 8 ordinary channels, 2 mix buses, 2 aux sends (both with EQ and two
// dynamics slots), 4 masters (an EQ slot only), `posts` post-panel strips, 10 ERGO keys and
// 4 memory keys with their LEDs.
inline std::string ergoconsole(int strips, int posts) {
  std::string members;
  for (const char* m : {"SEL", "MEMSTATE", "INUSE", "RELIND", "CURRENT", "LOCKED", "ON", "LEVEL"}) {
    members += std::string("   OBJECT ") + m + "\n";
  }
  const std::string slots = "   OBJECT EQSLOT\n   OBJECT DYNSLOT ( count=2 )\n";
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=" + std::to_string(strips) + " ) {\n"
         "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT HOLD\n   OBJECT FADERTOUCH\n"
         "   OBJECT DEFER\n   OBJECT INJECT\n   OBJECT PICTURE\n   OBJECT ON\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=4 )\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=8 ) {\n" + members + slots +
         "  }\n  SECTION WINDOW ( count=2 ) {\n   OBJECT ORIGIN\n  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=2 ) {\n" + members + "  }\n }\n"
         " SECTION AUX {\n  SECTION CHAN ( count=2 ) {\n" + members + slots + "  }\n }\n"
         " SECTION MASTER {\n  SECTION CHAN ( count=4 ) {\n" + members +
         "   OBJECT EQSLOT\n  }\n }\n"
         " SECTION POSTPANEL {\n  SECTION GROUP0 ( count=" + std::to_string(posts) + " ) {\n"
         "   OBJECT SELTYPE\n   OBJECT SELNO\n  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT UNDOLED\n  OBJECT REDOLED\n"
         "  SECTION ERGO ( count=10 ) {\n   OBJECT LED\n  }\n"
         "  SECTION MEMORY ( count=4 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n }\n"
         " SECTION PANEL {\n  OBJECT TMTR\n }\n"
         "}\n";
}

class ERGOCONSOLE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
    debuglines.clear();
    debugcategory = 0;
    hooks.readdebugwindow = [](DEBUGVIEW* out) {
      out->shown = true;
      out->enabled = true;
      out->category = debugcategory;
      return true;
    };
    hooks.debugaddline = [](int, const char* text) { debuglines.emplace_back(text); };
    shellscope.install(hooks);
  }

  // Compiles, starts and resolves the console; false (with a failure) on a compile error.
  bool build(int strips = 6, int posts = 4) {
    return buildconsole(core, ergoconsole(strips, posts));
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
  void set(const char* path, int i1, int32_t v, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    ASSERT_NE(o, nullptr) << path;
    o->storevalue(v);
  }
  // The channel number a work strip shows, -1 when it shows none.
  int shown(int strip) {
    return value("WORK/CHAN/SELTYPE", strip) == 8 ? -1 : value("WORK/CHAN/SELNO", strip) - 1;
  }

  // The debug window shows this category; its lines collect in debuglines.
  static inline int debugcategory = 0;
  static inline std::vector<std::string> debuglines;

  SHELLHOOKSCOPE shellscope;  // before the core: in place until it has stopped
  VORTHANE core;

 private:
  SHELLHOOKS hooks;
};
