// A small console with 64 channels (fader with a gain table, EQ on and two EQ bands),
// two recorder sections with group indicators and the group keys, compiled into a started
// tree; the console state's group fields start empty and are restored after each test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "config/comperr.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/faders.h"
#include "objects/consolestate.h"
#include "objects/groups.h"
#include "platform/debugout.h"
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

// The console state's group fields, saved and restored around a test.
struct GROUPSTATE {
  int32_t cur, mode, add, used;
  uint8_t touched;
  uint8_t bytes[GROUP_COUNT];
  int32_t flags[GROUP_COUNT];
  AOBJECT* heads[GROUP_COUNT];
  int32_t stems[6];
  BANKSTATE banks;

  void save(const CONSOLESTATE& cs) {
    cur = cs.groupcur;
    mode = cs.groupmode;
    add = cs.groupadd;
    used = cs.groupused;
    touched = cs.grouptouched;
    std::copy_n(cs.groupbytes, GROUP_COUNT, bytes);
    std::copy_n(cs.groupflags, GROUP_COUNT, flags);
    std::copy_n(cs.groupheads, GROUP_COUNT, heads);
    std::copy_n(cs.stemgroup, 6, stems);
    banks = cs.banks;
  }
  void restore(CONSOLESTATE& cs) const {
    cs.groupcur = cur;
    cs.groupmode = mode;
    cs.groupadd = add;
    cs.groupused = used;
    cs.grouptouched = touched;
    std::copy_n(bytes, GROUP_COUNT, cs.groupbytes);
    std::copy_n(flags, GROUP_COUNT, cs.groupflags);
    std::copy_n(heads, GROUP_COUNT, cs.groupheads);
    std::copy_n(stems, 6, cs.stemgroup);
    cs.banks = banks;
  }
};

class GROUPTREE : public ::testing::Test {
 protected:
  void SetUp() override {
    saved.save(consolestate);
    thecore = &core;
    core.init();
    oldsink = plat::setdebugsink([](const char*) {});
    consolestate.groupcur = -1;
    consolestate.groupmode = GROUPMODE_START;
    consolestate.groupadd = GROUPADD_SELECT;
    consolestate.groupused = 0;
    std::fill_n(consolestate.groupflags, GROUP_COUNT, 0);
    std::fill_n(consolestate.groupheads, GROUP_COUNT, nullptr);
    std::fill_n(consolestate.stemgroup, 6, -1);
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
  void TearDown() override {
    // No group may point into the tree that goes with the core.
    saved.restore(consolestate);
    plat::setdebugsink(oldsink);
    thecore = nullptr;
  }

  // The object of a slash path with one index per numbered level; fails when absent.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    AOBJECT* o = type >= 0 ? core.getobject(type, i1, i2) : nullptr;
    EXPECT_NE(o, nullptr) << path << " " << i1 << " " << i2;
    return o;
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

 private:
  GROUPSTATE saved{};
  plat::DEBUGSINK oldsink = nullptr;
};
