// A started console with recorder strips, work strips, channels and the lower monitor
// panel, keypad, time-code, locate and post-panel key objects the lamp refresh reaches, on a
// fresh global state (every console-state field at its start value) for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/comperr.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "core/aobject.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"

// One recorder section of 4 strips, 2 work strips, 6 ordinary channels, the lamps and keys.
inline std::string ledconsole() {
  std::string members;
  for (const char* m : {"SEL", "MEMSTATE", "INUSE", "RELIND", "CURRENT", "LOCKED", "ON", "LEVEL",
                        "ARM", "PHASE", "SOLOSAFE", "AUTOMATE", "EQON", "EQEXIST", "AUXEXIST"}) {
    members += std::string("   OBJECT ") + m + "\n";
  }
  // An EQ band, one dynamics unit, aux send and field column, so that the automation walk reaches the
  // fader and mute groups.
  members += "   OBJECT EQSHADE\n   OBJECT EQGAIN\n   OBJECT CUREQ\n   SECTION EQBAND {\n"
             "    OBJECT ON\n    OBJECT EQTYPE\n    OBJECT GAIN\n    OBJECT FREQUENCY\n"
             "    OBJECT Q\n   }\n";
  members += "   SECTION SCENE {\n    OBJECT RECALL ( count=2 )\n    OBJECT ISOLATE ( count=2 )\n"
             "    OBJECT FADING\n    OBJECT PANNING\n    OBJECT FADETIME\n    OBJECT PANTIME\n   }\n";
  members += "   SECTION DYN {\n    OBJECT ON\n   }\n   SECTION AUXSEND {\n    OBJECT ON\n"
             "    OBJECT DEST\n   }\n   SECTION FIELD {\n    OBJECT ON\n    OBJECT TYPE\n   }\n";
  return "HIERARCHY {\n"
         " SECTION ORV ( count=1 ) {\n  OBJECT CHROME\n"
         "  SECTION CHAN ( count=4 ) {\n   OBJECT UPO\n   OBJECT GROUP\n   OBJECT ARM\n"
         "   OBJECT SUBATM ( count=8 )\n  }\n }\n"
         " SECTION WORK {\n  SECTION CHAN ( count=2 ) {\n   OBJECT SELTYPE ( value=8 )\n"
         "   OBJECT SELNO\n   OBJECT PICTURE\n   OBJECT EQON\n   OBJECT EQONLED\n"
         "   SECTION AUX {\n    OBJECT AUXON\n    OBJECT AUXONH\n   }\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=6 ) {\n" + members + "  }\n }\n"
         " SECTION MONLOWER {\n"
         "  SECTION RECALL {\n   OBJECT TRANS\n   OBJECT PERM\n   OBJECT LED\n  }\n"
         "  OBJECT STORE\n  OBJECT KORVO\n"
         "  SECTION ATOUCH {\n   OBJECT LED\n  }\n"
         "  SECTION GROUP {\n   OBJECT ON\n  }\n"
         "  SECTION MEMORY ( count=4 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION ORV ( count=10 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION MODIF ( count=4 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION ERGO ( count=10 ) {\n   OBJECT LED\n  }\n"
         " }\n"
         " SECTION XPORT {\n"
         "  SECTION KEYPAD {\n   OBJECT LED ( count=23 )\n   OBJECT KEY ( count=23 )\n  }\n"
         "  SECTION TIMECODE {\n   OBJECT LED ( count=4 )\n  }\n"
         " }\n"
         " SECTION ANCIL {\n  SECTION LOWER {\n   SECTION LOCATE {\n    OBJECT LED ( count=5 )\n"
         "   }\n  }\n }\n"
         " SECTION HKILPANEL {\n"
         "  SECTION POST4 ( count=4 ) {\n   OBJECT BUTTON\n  }\n"
         "  SECTION POST8 ( count=8 ) {\n   OBJECT BUTTON\n  }\n"
         "  SECTION POSTC ( count=4 ) {\n   OBJECT BUTTON\n  }\n"
         "  SECTION CUSTOM {\n   OBJECT BUTTON\n  }\n"
         "  SECTION EXTEND ( count=16 ) {\n   OBJECT BUTTON\n  }\n"
         "  SECTION CTRL {\n   OBJECT BUTTON\n  }\n"
         " }\n"
         " SECTION SELECT {\n  SECTION SCENE {\n   OBJECT RECALL ( count=2 )\n"
         "   OBJECT ISOLATE ( count=2 )\n   OBJECT FADING\n   OBJECT PANNING\n"
         "   OBJECT FTIMESEL ( count=2 )\n   OBJECT FADETIME\n   OBJECT PANTIME\n  }\n"
         "  SECTION MIC {\n   OBJECT PHASE\n  }\n }\n"
         " SECTION SCENEPAGE {\n  OBJECT ORVORCHAN ( count=2 )\n }\n"
         " SECTION PMXEDITTRACKS ( count=4 ) {\n  OBJECT MUTE\n }\n"
         " SECTION POSTPANEL {\n  SECTION GROUP3 ( count=2 ) {\n   OBJECT KEY ( count=6 )\n"
         "   OBJECT LED\n  }\n }\n"
         "}\n";
}

class LEDCONSOLE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
    LINESOURCE source(ledconsole());
    try {
      core.parse(source);
      core.start();
    } catch (PROTOCOMPERR code) {
      FAIL() << "compile error " << code;
    }
    ASSERT_NE(core.rootobject, nullptr);
    core.rootobject->resolve();
  }

  // The object of a slash path with one index per numbered level; fails when absent.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    const int type = findtypepath(path);
    AOBJECT* o = type >= 0 ? core.getobject(type, i1, i2, i3) : nullptr;
    EXPECT_NE(o, nullptr) << path << " " << i1 << " " << i2 << " " << i3;
    return o;
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    return o != nullptr ? o->getvalue() : -999;
  }
  // Stores a value without any of the setters' side effects.
  void put(const char* path, int i1, int32_t v) {
    if (AOBJECT* o = object(path, i1)) o->storevalue(v);
  }
  // Every UPO LED of the recorder section, strip by strip.
  std::vector<int32_t> upos() {
    std::vector<int32_t> leds;
    for (int i = 0; i < 4; i++) leds.push_back(value("ORV/CHAN/UPO", 0, i));
    return leds;
  }

  VORTHANE core;
};
