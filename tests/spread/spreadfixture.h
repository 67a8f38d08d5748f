// A console for the channel-member spread, the channel fader and the keys: eight ordinary
// channels with the members the spread copies, two buses, two recorder sections of eight
// strips (section 0 on ordinary channels, section 1 on buses), four work strips, SELECT,
// the look lamp, the group, solo, memory, ERGO, auto-touch and modifier keys, the
// system-page option keys and the timometer; each test on a fresh global state with an
// injected clock for the timed changes, the touches and the keys.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/casts.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/faders.h"
#include "objects/groups.h"
#include "objects/keys.h"
#include "objects/timed.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "tests/support/hookscope.h"

inline std::string spreadtree() {
  const std::string v16 = " ( range=16 )";
  std::string chan;
  for (const char* m : {"SEL", "MEMSTATE", "INUSE", "RELIND", "CURRENT", "LOCKED"}) {
    chan += "   OBJECT " + std::string(m) + "\n";
  }
  for (const char* m : {"ON", "SOLO", "ARM", "PHASE", "AB", "AUTOMATE", "EQON", "EQGAIN",
                        "EQEXIST", "FLDEXIST", "FLDOK"}) {
    chan += "   OBJECT " + std::string(m) + v16 + "\n";
  }
  chan +=
      "   OBJECT LEVEL ( range=1024 table=DB )\n"
      "   OBJECT DYNEXIST ( count=2 range=16 )\n"
      "   OBJECT ROUTE ( count=2 range=16 )\n";
  std::string work =
      "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT LEVEL ( range=1024 )\n"
      "   OBJECT FADERTOUCH\n   OBJECT ATM ( count=4 )\n   OBJECT LOCKED\n   OBJECT INJECT\n"
      "   OBJECT HOLD\n   OBJECT PICTURE\n   OBJECT CURRENT\n"
      "   OBJECT DYNEXIST ( count=2 range=16 )\n   OBJECT ROUTE ( count=2 range=16 )\n"
      "   SECTION MIC {\n    OBJECT PHASE ( range=16 )\n   }\n"
      "   SECTION AUX {\n    OBJECT TOUCH\n   }\n";
  for (const char* m : {"ON", "SOLO", "ARM", "AUTOMATE", "EQON", "EQEXIST", "FLDEXIST", "FLDOK"}) {
    work += "   OBJECT " + std::string(m) + v16 + "\n";
  }
  std::string select =
      "  OBJECT CHNUM\n  OBJECT CHANLOCK\n  OBJECT LEVEL ( range=1024 )\n"
      "  OBJECT DYNEXIST ( count=2 range=16 )\n  OBJECT ROUTE ( count=1 range=16 )\n"
      "  SECTION MIC {\n   OBJECT PHASE ( range=16 )\n  }\n";
  for (const char* m : {"ON", "SOLO", "ARM", "AUTOMATE", "EQON", "EQGAIN", "EQEXIST",
                        "FLDEXIST", "FLDOK"}) {
    select += "  OBJECT " + std::string(m) + v16 + "\n";
  }
  std::string options;
  for (const char* m : {"MIXLABELS", "DBDISPLAY", "EQWINDOWS", "EQBANDCHG", "SHUTTLEWIND",
                        "FADERATMXCL", "VOLUMEKNOBDIS", "MIXPIX", "HILITESTRIP", "PLAYPLAYALT"}) {
    options += "  OBJECT " + std::string(m) + "\n";
  }
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=4 ) {\n" + work + "  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=8 ) {\n"
         "   OBJECT SEL" + v16 + "\n   OBJECT ON" + v16 + "\n   OBJECT SOLO" + v16 + "\n"
         "   OBJECT ARM" + v16 + "\n   OBJECT EQON" + v16 + "\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT FADEUP\n   OBJECT FADEDN\n   OBJECT GROUP\n   OBJECT UPO\n"
         "   OBJECT METERX ( range=16 )\n   OBJECT PEAKX\n   OBJECT OVERLOAD ( range=16 )\n"
         "  }\n  OBJECT CHROME\n  OBJECT SCROLL\n  OBJECT MODIFY ( count=3 )\n }\n"
         " SECTION SELECT {\n" + select + " }\n"
         " SECTION ANCIL {\n  SECTION LOWER {\n   OBJECT AB" + v16 + "\n   OBJECT SOLOLED\n"
         "   OBJECT SOLOCLR\n   OBJECT LOOK\n  }\n }\n"
         " SECTION XPORT {\n  SECTION CONTROLROOM ( count=4 ) {\n   OBJECT LED" + v16 + "\n  }\n"
         "  OBJECT MONO\n  OBJECT INPLACE\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=8 ) {\n" + chan + "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=2 ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT FLDEXIST" + v16 + "\n  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT SOLOLED\n  OBJECT SOLOCLR\n  OBJECT UNDO\n  OBJECT REDO\n  OBJECT UNDOLED\n"
         "  OBJECT SOLOMODE ( count=3 )\n"
         "  SECTION GROUP {\n   OBJECT ON\n   OBJECT ADD\n   OBJECT SUB\n   OBJECT SUBLED\n"
         "   OBJECT LEDS ( count=3 )\n  }\n"
         "  OBJECT ATWRMODE ( count=2 )\n  OBJECT ATWRMODEX ( count=4 )\n"
         "  SECTION ATOUCH {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION MEMORY ( count=4 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION ERGO ( count=12 ) {\n   OBJECT SEL\n   OBJECT LED\n  }\n"
         "  SECTION MODIF ( count=2 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         " }\n"
         " SECTION SYSPAGE {\n" + options + " }\n"
         " SECTION PANEL {\n  OBJECT TMTR ( range=100 )\n }\n"
         "}\n"
         "MAPPINGS {\n"
         // One step per 0.1 dB from -100 dB: index i is (i - 1000) / 10 dB.
         " TABLE DB ( count=1024 ) {\n  FUNCTOR I ( value=\"(I-1000)/10\" count=1024 )\n }\n"
         "}\n";
}

// The injected clock of the timed changes, touches and keys, in ticks of perffrequency.
inline int64_t spreadnow = 0;
inline int64_t spreadclock() { return spreadnow; }

class SPREADTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
    ASSERT_TRUE(buildconsole(core, spreadtree()));
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    spreadnow = 1000 * perffrequency;
    settimedclock(spreadclock);
    settouchclock(spreadclock);
    setkeyclock(spreadclock);
  }

  // The object of a slash path with one index per numbered level; fails when absent.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    return fixtureobject(core, path, i1, i2, 0);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    return o != nullptr ? o->getvalue() : -999;
  }
  AOBJECT_SWITCH* key(const char* path, int i1 = 0, int i2 = 0) {
    return toswitch(object(path, i1, i2));
  }
  AOBJECT_CHNFADER* fader(int n) { return tochnfader(object("MIX/CHAN/LEVEL", n)); }
  // Work strip s shows ordinary channel n (SEL of the channel set), or nothing for n < 0.
  void show(int s, int n) {
    object("WORK/CHAN/SELTYPE", s)->storevalue(n < 0 ? CHANTYPE_NONE : CHANTYPE_CHANNEL);
    object("WORK/CHAN/SELNO", s)->storevalue(n + 1);
    if (n >= 0) object("MIX/CHAN/SEL", n)->storevalue(1);
  }
  // The members join group g in order (the first becomes the head).
  void group(int g, std::initializer_list<AOBJECT*> members) {
    AOBJECT* previous = nullptr;
    for (AOBJECT* m : members) {
      m->group = static_cast<int16_t>(g);
      m->nextingroup = nullptr;
      if (previous == nullptr) {
        consolestate.groupheads[g] = m;
      } else {
        previous->nextingroup = m;
      }
      previous = m;
    }
    if (consolestate.groupused < g + 1) consolestate.groupused = g + 1;
  }
  void advance(double seconds) {
    spreadnow += static_cast<int64_t>(seconds * static_cast<double>(perffrequency));
  }
  // The table index of a level in dB.
  int32_t db(double level) { return fader(0)->table->nearest(level); }

  // Before the core: the records tests install stay in place until it has stopped.
  SHELLHOOKSCOPE shellscope;
  VORTHANE core;
};
