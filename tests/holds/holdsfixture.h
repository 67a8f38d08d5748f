// A console for the strip holds, inject, spreads and fader touches: eight work strips with
// their HOLD, INJECT, FADERTOUCH, arrows and DEFER; sixteen ordinary channels and four
// buses; one recorder section on the ordinary channels with group indicators; the two
// channel windows and the MONORV scroll values; the lower monitor panel's KORVO, STORE,
// RECALL, five ERGO keys, group keys, automation keys, modifier and memory keys and the
// four BAME keys; ANCIL/LOWER's KORVO, LOOK, stem keys and transport lamps; XPORT's
// transport keys, lamps and states and the keypad lamps; the six stem names. Clocks of the
// keys, touches and timed changes are the fixture's (`advance`). Strip s shows channel s.
// Each test on a fresh global state; the trace is kept in `capture` (from the build on).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/faders.h"
#include "objects/groups.h"
#include "objects/keys.h"
#include "objects/timed.h"
#include "objects/workassign.h"
#include "tests/support/consoletree.h"
#include "tests/support/coreinit.h"
#include "tests/support/freshstate.h"
#include "tests/support/tracecapture.h"

inline std::string holdstree(int ergos = 5) {
  const std::string chan =
      "   OBJECT SEL ( range=2 )\n   OBJECT INUSE ( range=2 )\n   OBJECT CURRENT\n"
      "   OBJECT LOCKED\n   OBJECT MEMSTATE ( range=16 )\n   OBJECT ON ( range=2 )\n"
      "   OBJECT SOLO ( range=2 )\n   OBJECT SOLOSAFE ( range=2 )\n"
      "   OBJECT LEVEL ( range=1024 )\n   OBJECT AUTOMATE ( range=8 )\n";
  const std::string arm = "   OBJECT ARM ( range=2 )\n";
  const std::string work =
      "   OBJECT SELTYPE ( range=9 value=8 )\n   OBJECT SELNO ( range=241 )\n"
      "   OBJECT PICTURE\n   OBJECT ON ( range=2 )\n   OBJECT SOLO ( range=2 )\n"
      "   OBJECT LEVEL ( range=1024 )\n   OBJECT FADERTOUCH ( range=2 )\n"
      "   OBJECT UPDOWN ( count=2 range=2 )\n   OBJECT INJECT ( range=2 )\n"
      "   OBJECT DEFER ( range=2 )\n   OBJECT HOLD ( range=2 )\n"
      "   SECTION AUX ( count=1 ) {\n    OBJECT TOUCH ( range=2 )\n   }\n";
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=8 ) {\n" + work + "  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=16 ) {\n" + chan + arm + "  }\n"
         "  SECTION WINDOW ( count=2 ) {\n   OBJECT ORIGIN ( range=241 )\n"
         "   OBJECT WIDTH ( range=241 )\n  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=4 ) {\n" + chan + "  }\n }\n"
         " SECTION ORV ( count=1 ) {\n  OBJECT SELTYPE ( range=9 )\n"
         "  SECTION CHAN ( count=16 ) {\n"
         "   OBJECT SEL ( range=2 )\n   OBJECT ON ( range=2 )\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT GROUP ( range=2 )\n  }\n }\n"
         " SECTION MONORV {\n  OBJECT SCROLL ( count=3 range=100 )\n }\n"
         " SECTION SELECT {\n  SECTION LABELS {\n   OBJECT ATMSEL\n  }\n"
         "  OBJECT FADERTOUCH ( range=2 )\n  OBJECT ON ( range=2 )\n  OBJECT SOLO ( range=2 )\n"
         "  OBJECT LEVEL ( range=1024 )\n }\n"
         " SECTION ANCIL {\n  SECTION LOWER {\n   OBJECT KORVO ( range=2 )\n"
         "   OBJECT LOOK ( range=2 )\n   OBJECT STEM ( count=6 range=2 )\n"
         "   OBJECT STEMIND ( count=6 range=2 )\n"
         "   SECTION CTRL {\n    OBJECT LED ( count=8 range=2 )\n   }\n  }\n }\n"
         " SECTION XPORT {\n  SECTION CTRL {\n   OBJECT KEY ( count=8 range=2 )\n"
         "   OBJECT LED ( count=8 range=2 )\n   OBJECT TRSTATE ( count=8 range=2 )\n  }\n"
         "  SECTION KEYPAD {\n   OBJECT LED ( count=23 range=2 )\n  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT KORVO ( range=2 )\n  OBJECT STORE ( range=2 )\n"
         "  SECTION RECALL {\n   OBJECT TRANS ( range=2 )\n   OBJECT PERM ( range=2 )\n"
         "   OBJECT LED ( range=2 )\n  }\n"
         "  SECTION ERGO ( count=" + std::to_string(ergos) + " ) {\n"
         "   OBJECT SEL ( range=2 )\n   OBJECT LED ( range=256 )\n  }\n"
         "  SECTION GROUP {\n   OBJECT ON ( range=2 )\n   OBJECT ADD ( range=2 )\n"
         "   OBJECT SUB ( range=2 )\n   OBJECT SUBLED ( range=2 )\n"
         "   OBJECT LEDS ( count=3 range=2 )\n  }\n"
         "  SECTION ORV ( count=8 ) {\n   OBJECT KEY ( range=2 )\n   OBJECT KORVOKEY ( range=2 )\n"
         "   OBJECT LED ( range=256 )\n  }\n"
         "  SECTION MODIF ( count=4 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION MEMORY ( count=4 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  OBJECT BAME ( count=4 range=2 )\n"
         " }\n"
         " SECTION SYSPAGE {\n  OBJECT MIXNAMES ( count=6 )\n }\n"
         "}\n";
}

// The fixture's clock (performance-counter ticks) for the keys, the touches and the timed
// changes.
inline int64_t holdsclock = 0;
inline int64_t holdsnow() { return holdsclock; }

class HOLDSTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    build(holdstree());
  }
  // Builds the tree on the core in use (cur).
  void build(const std::string& tree) {
    VORTHANE& core = *cur;
    thecore = &core;
    initcore(core);
    capture.emplace();
    ASSERT_TRUE(buildconsole(core, tree));
    holdsclock = 1000 * perffrequency;
    setkeyclock(holdsnow);
    settouchclock(holdsnow);
    settimedclock(holdsnow);
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    consolestate.membit = -1;
    for (int s = 0; s < 8; s++) show(s, s);
    for (int w = 0; w < 2; w++) {
      object("MIX/WINDOW/ORIGIN", w)->storevalue(0);
      object("MIX/WINDOW/WIDTH", w)->storevalue(w == 0 ? 16 : 0);
      consolestate.windoworigin[w] = 0;
      consolestate.windowwidth[w] = w == 0 ? 16 : 0;
    }
    capture->clear();
  }

  // Milliseconds on the fixture's clock.
  void advance(int64_t ms) { holdsclock += perffrequency * ms / 1000; }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(*cur, path, i1, i2, i3);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    return o != nullptr ? o->getvalue() : -999;
  }
  AOBJECT_CHAN* channel(int n) { return dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", n)); }
  AOBJECT_CHNFADER* fader(int n) { return tochnfader(object("MIX/CHAN/LEVEL", n)); }
  // Work strip s shows ordinary channel n (SEL of the channel set); nothing for n < 0.
  void show(int s, int n) {
    object("WORK/CHAN/SELTYPE", s)->storevalue(n < 0 ? CHANTYPE_NONE : CHANTYPE_CHANNEL);
    object("WORK/CHAN/SELNO", s)->storevalue(n + 1);
    if (n >= 0) object("MIX/CHAN/SEL", n)->storevalue(1);
  }
  // The ordinary channel strip s shows, -1 for none.
  int shown(int s) {
    if (value("WORK/CHAN/SELTYPE", s) != CHANTYPE_CHANNEL) return -1;
    return value("WORK/CHAN/SELNO", s) - 1;
  }
  std::vector<int> shownall() {
    std::vector<int> v;
    for (int s = 0; s < 8; s++) v.push_back(shown(s));
    return v;
  }
  AOBJECT_SWITCH* key(const char* path, int i1 = 0) { return toswitch(object(path, i1)); }
  void press(const char* path, int i1 = 0) { key(path, i1)->press(SRC_UI); }
  void release(const char* path, int i1 = 0) { key(path, i1)->release(SRC_UI); }
  void touch(int s, int v) { object("WORK/CHAN/FADERTOUCH", s)->change(v, SRC_INTERN); }
  bool traceshows(const std::string& text) {
    for (const std::string& line : capture->writes()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Puts the faders of the channels into one new group; returns its number.
  int group(std::initializer_list<int> channels) {
    consolestate.latched = object("MONLOWER/GROUP/ON");
    consolestate.groupadd = GROUPADD_ADD;
    const int g = consolestate.allocgroup();
    for (int c : channels) consolestate.groupobjects(fader(c));
    consolestate.latched = nullptr;
    consolestate.groupadd = GROUPADD_SELECT;
    consolestate.groupcur = -1;
    return g;
  }
  // Seconds until the pending timed change of the object falls due; -1 without one.
  double dueseconds(AOBJECT* o) {
    for (TIMEDCHANGE* c = consolestate.timedlist.head; c != nullptr; c = c->next) {
      if (c->object == o) return double(c->due - holdsclock) / double(perffrequency);
    }
    return -1;
  }

  VORTHANE core;
  VORTHANE second;          // a fresh console for a test that starts over
  VORTHANE* cur = &core;    // the console in use
  std::optional<TRACECAPTURE> capture;  // made anew by each build
};
