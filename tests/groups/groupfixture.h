// A small console with 64 channels (fader with a gain table, EQ on and two EQ bands),
// two recorder sections with group indicators and the group keys, compiled into a started
// tree, on a fresh global state (the console state's group fields empty) for each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "config/comperr.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/casts.h"
#include "objects/faders.h"
#include "objects/keys.h"
#include "objects/consolestate.h"
#include "objects/groups.h"
#include "platform/debugout.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"

// Channels of the mix section.
constexpr int GROUPTREE_CHANNELS = 64;

inline std::string grouptree() {
  std::string channel;
  for (const char* m : {"SEL", "MEMSTATE", "INUSE", "RELIND", "CURRENT", "LOCKED", "ON"}) {
    channel += "   OBJECT " + std::string(m) + "\n";
  }
  channel +=
      "   OBJECT LEVEL ( range=4 table=GAIN )\n"
      "   OBJECT EQON\n"
      "   SECTION EQBAND ( count=2 ) {\n"
      "    OBJECT ON\n    OBJECT EQTYPE\n    OBJECT GAIN\n    OBJECT FREQUENCY\n    OBJECT Q\n"
      "   }\n";
  return "HIERARCHY {\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=4 ) {\n"
         "   OBJECT LEVEL\n   OBJECT GRPINDIC\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=" + std::to_string(GROUPTREE_CHANNELS) + " ) {\n" + channel + "  }\n }\n"
         " SECTION MONLOWER {\n  SECTION GROUP {\n"
         "   OBJECT ADD\n   OBJECT SUB\n   OBJECT LEDS ( count=3 )\n  }\n }\n"
         "}\n"
         "MAPPINGS {\n TABLE GAIN ( count=4 ) {\n  DATA -100,-20,-5,10\n }\n}\n";
}

class GROUPTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
    // Recorder section 0 shows channels 0..3, section 1 mix buses.
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    LINESOURCE source(grouptree());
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
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    AOBJECT* o = type >= 0 ? core.getobject(type, i1, i2) : nullptr;
    EXPECT_NE(o, nullptr) << path << " " << i1 << " " << i2;
    return o;
  }
  // Marks the key as held down (its pressed byte), as its press does.
  void hold(const char* path) {
    if (AOBJECT_SWITCH* key = toswitch(object(path))) key->pressed = 1;
  }
  AOBJECT* fader(int n) { return object("MIX/CHAN/LEVEL", n); }
  AOBJECT* onkey(int n) { return object("MIX/CHAN/ON", n); }
  double& offset(int n) { return dynamic_cast<AOBJECT_CHNFADER*>(fader(n))->followlevel; }
  std::string path(AOBJECT* o) {
    char buffer[GROUPPATH_MAX + 1];
    core.pathname(buffer, sizeof buffer, o);
    return buffer;
  }
  // The members of group g from its head.
  std::vector<AOBJECT*> members(int g) {
    std::vector<AOBJECT*> list;
    for (AOBJECT* o = consolestate.groupheads[g]; o != nullptr && list.size() < 10000;
         o = o->nextingroup) {
      list.push_back(o);
    }
    return list;
  }
  std::string printed(bool monitor) {
    EXPECT_TRUE(consolestate.printgroups(monitor));
    return consolestate.grouptext != nullptr ? consolestate.grouptext : "";
  }

  VORTHANE core;
};
