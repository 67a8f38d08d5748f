// A console for the channel's EQ, dynamics, fields, sends, mic pre-amp, meters and texts:
// four ordinary channels with four EQ bands, four dynamics bands whose parameters link to
// bands 1 and 2, two fields with three speakers, twelve sends and a MIC section; channel 1
// on recorder strip 1 of section 0, on work strips 0 and 1 (strip 2 shows channel 2),
// selected, patched like channel 2 to input 3, its EQ key, current dynamics band and fader
// grouped with channels 2 and 3 (the fader group follows the engine). The live engine kind
// (14). Each test on a fresh global state.
//
// The table runner sets every watched place to a sentinel, makes one change and checks
// that exactly the expected places changed, to the expected value; with a traced source
// (GRC, REMOTE) it also counts each place's sets, and group copies (GROUP) are counted
// whatever the source, so a place reached twice shows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/groups.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "tests/support/consoletree.h"
#include "tests/support/coreinit.h"
#include "tests/support/freshstate.h"
#include "tests/support/hookscope.h"
#include "tests/support/tracecapture.h"

inline std::string channeltree() {
  std::string chan =
      "   OBJECT SEL ( range=2 )\n   OBJECT MEMSTATE\n   OBJECT INUSE ( range=2 )\n"
      "   OBJECT RELIND\n   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON ( range=2 )\n"
      "   OBJECT LEVEL ( range=1024 )\n   OBJECT METER ( range=241 )\n"
      "   OBJECT EQON ( range=2 )\n   OBJECT EQGAIN ( range=64 )\n   OBJECT CURDYN ( range=4 )\n"
      "   OBJECT EQEXIST ( range=2 )\n   OBJECT DYNEXIST ( count=4 range=2 )\n"
      "   OBJECT EQSHADE ( count=4 range=16 )\n   OBJECT FLDEXIST ( range=16 )\n"
      "   OBJECT FLDOK ( range=16 )\n   OBJECT AUXEXIST ( range=16 )\n"
      "   OBJECT CURAUX ( range=12 )\n   OBJECT CURAUXBANK ( range=3 )\n"
      "   SECTION EQBAND ( count=4 ) {\n    OBJECT ON ( range=2 )\n"
      "    OBJECT EQTYPE ( range=6 )\n    OBJECT GAIN ( range=100 )\n"
      "    OBJECT FREQUENCY ( range=100 )\n    OBJECT Q ( range=100 )\n   }\n"
      "   SECTION DYN ( count=4 ) {\n    OBJECT ON ( range=2 )\n"
      "    OBJECT PARM ( count=4 range=100 version=6 )\n    OBJECT METER ( range=100 )\n"
      "   }\n"
      "   SECTION FIELD ( count=2 ) {\n    OBJECT ON ( range=2 )\n"
      "    OBJECT STEM ( count=2 range=2 )\n    OBJECT TYPE ( range=16 )\n"
      "    OBJECT XPAN ( range=201 )\n    OBJECT YPAN ( range=201 )\n"
      "    OBJECT DIVERGE ( range=100 )\n    OBJECT SUB ( range=100 )\n"
      "    OBJECT SPKRON ( count=3 range=2 )\n   }\n"
      "   SECTION AUXSEND ( count=12 ) {\n    OBJECT ON ( range=2 )\n"
      "    OBJECT INPL ( range=2 )\n    OBJECT PRE ( range=2 )\n    OBJECT DEST ( range=64 )\n"
      "    OBJECT LEVEL ( range=1024 )\n   }\n"
      "   SECTION MIC {\n    OBJECT ANALGAIN ( range=64 )\n    OBJECT IPHASE ( range=2 )\n"
      "    OBJECT IPAD ( range=2 )\n    OBJECT PHANTOM ( range=2 )\n    OBJECT INAME\n"
      "    OBJECT SRCIND ( range=8 )\n    OBJECT TRIM ( range=64 )\n"
      "    OBJECT DELAY ( range=64 )\n   }\n";
  std::string work =
      "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT PICTURE\n"
      "   OBJECT INUSE ( range=16 )\n   OBJECT LEVEL ( range=1024 )\n   OBJECT FADERTOUCH\n"
      "   OBJECT ATM ( count=4 )\n   OBJECT INJECT\n   OBJECT HOLD\n"
      "   OBJECT METER ( range=16 table=LED )\n   OBJECT PEAK ( range=16 )\n"
      "   OBJECT PEAKDB ( range=256 )\n   OBJECT OVERLOAD ( range=16 )\n"
      "   OBJECT XPAN ( range=201 )\n   OBJECT YPAN ( range=201 )\n   OBJECT DIV ( range=100 )\n"
      "   OBJECT SUB ( range=100 )\n   OBJECT SFTYPE ( range=16 )\n   OBJECT FLDON ( range=16 )\n"
      "   OBJECT FLDNO ( range=16 )\n   OBJECT EQON ( range=16 )\n   OBJECT EQLOSHELF\n"
      "   OBJECT EQHISHELF\n   OBJECT EQMORE\n   OBJECT EQLOCUT\n   OBJECT EQHICUT\n"
      "   SECTION EQBAND ( count=3 ) {\n    OBJECT ON ( range=16 )\n"
      "    OBJECT GAIN ( range=100 )\n   }\n"
      "   SECTION EQBANDK ( count=4 ) {\n    OBJECT ON ( range=16 )\n"
      "    OBJECT GAIN ( range=100 )\n    OBJECT FREQ ( range=100 )\n    OBJECT Q ( range=100 )\n"
      "    OBJECT TYPE ( range=16 )\n   }\n"
      "   SECTION DYNK ( count=4 ) {\n    OBJECT ON ( range=16 )\n"
      "    OBJECT PARM ( count=4 range=100 )\n   }\n"
      "   OBJECT EQSHADE ( count=3 range=16 )\n   OBJECT EQEXIST ( range=16 )\n"
      "   OBJECT DYNEXIST ( count=4 range=16 )\n   OBJECT AUXEXIST ( range=16 )\n"
      "   OBJECT FLDEXIST ( range=16 )\n   OBJECT FLDOK ( range=16 )\n"
      "   SECTION MIC {\n    OBJECT ANALGAIN ( range=64 )\n    OBJECT IPHASE ( range=16 )\n"
      "    OBJECT IPAD ( range=16 )\n    OBJECT PHANTOM ( range=16 )\n"
      "    OBJECT SRCIND ( range=16 )\n    OBJECT TRIM ( range=64 )\n"
      "    OBJECT PHASE ( range=16 )\n   }\n"
      "   SECTION AUX {\n    OBJECT TOUCH\n    OBJECT AUXSEL ( range=16 )\n"
      "    OBJECT AUXBANK ( range=16 )\n    OBJECT AUXLEVEL ( range=1024 )\n"
      "    OBJECT AUXON ( range=16 )\n    OBJECT AUXPRE ( range=16 )\n"
      "    OBJECT AUXINPL ( range=16 )\n    OBJECT SEL ( count=9 range=16 )\n"
      "    OBJECT ON ( count=6 range=16 )\n    OBJECT ONH ( count=12 range=16 )\n"
      "    OBJECT LEVELS ( count=12 range=1024 )\n    OBJECT DESTS ( count=12 range=64 )\n"
      "    OBJECT PRES ( count=12 range=16 )\n   }\n";
  std::string select =
      "  OBJECT CHNUM\n  OBJECT LEVEL ( range=1024 )\n  OBJECT CURRENT\n"
      "  OBJECT INUSE ( range=16 )\n  OBJECT EQON ( range=16 )\n  OBJECT EQGAIN ( range=64 )\n"
      "  OBJECT EQEXIST ( range=16 )\n  OBJECT EQSHADE ( count=4 range=16 )\n"
      "  OBJECT DYNEXIST ( count=4 range=16 )\n  OBJECT FLDEXIST ( range=16 )\n"
      "  OBJECT FLDOK ( range=16 )\n  OBJECT AUXEXIST ( range=16 )\n"
      "  SECTION EQBAND ( count=4 ) {\n   OBJECT ON ( range=16 )\n   OBJECT GAIN ( range=100 )\n"
      "   OBJECT FREQUENCY ( range=100 )\n   OBJECT Q ( range=100 )\n"
      "   OBJECT EQTYPE ( range=16 )\n  }\n"
      "  SECTION DYN ( count=4 ) {\n   OBJECT ON ( range=16 )\n"
      "   OBJECT PARM ( count=4 range=100 )\n   OBJECT METER ( range=100 )\n"
      "   OBJECT METERX ( range=16 table=LED )\n  }\n"
      "  OBJECT CURFLD\n  OBJECT CURFLDATM\n"
      "  SECTION FIELD {\n   OBJECT FIELDSEL\n   OBJECT ON ( range=16 )\n"
      "   OBJECT TYPE ( range=16 )\n   OBJECT XPAN ( range=201 )\n   OBJECT YPAN ( range=201 )\n"
      "   OBJECT DIVERGE ( range=100 )\n   OBJECT SUB ( range=100 )\n"
      "   OBJECT SPKRON ( count=3 range=16 )\n  }\n"
      "  OBJECT CURAUX\n"
      "  SECTION AUXSEND ( count=12 ) {\n   OBJECT BANK ( range=16 )\n   OBJECT ON ( range=16 )\n"
      "   OBJECT PRE ( range=16 )\n   OBJECT DEST ( range=64 )\n"
      "   OBJECT LEVEL ( range=1024 )\n  }\n"
      "  SECTION MIC {\n   OBJECT ANALGAIN ( range=64 )\n   OBJECT IPHASE ( range=16 )\n"
      "   OBJECT IPAD ( range=16 )\n   OBJECT PHANTOM ( range=16 )\n"
      "   OBJECT SRCIND ( range=16 )\n   OBJECT TRIM ( range=64 )\n"
      "   OBJECT DELAY ( range=64 )\n   OBJECT PHASE ( range=16 )\n  }\n"
      "  OBJECT METER ( range=241 )\n  OBJECT METERX ( range=16 table=LED )\n"
      "  OBJECT MLEV ( range=16 table=LED )\n  OBJECT PEAK ( range=16 )\n"
      "  OBJECT PEAKDB ( range=256 )\n  OBJECT OVER ( range=16 )\n";
  std::string orv =
      "   OBJECT SEL\n   OBJECT SELXLED ( range=4 )\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n"
      "   OBJECT GROUP\n   OBJECT SUBATM ( count=7 )\n   OBJECT METER ( range=16 table=LED )\n"
      "   OBJECT OVERLOAD ( range=16 )\n   OBJECT METERX ( range=16 )\n"
      "   OBJECT PEAKX ( range=16 )\n   OBJECT NAME\n   OBJECT DYNMTR ( count=4 range=100 )\n"
      "   OBJECT EQON\n   OBJECT DYNON ( range=65536 )\n   OBJECT AUXON ( range=65536 )\n";
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=3 ) {\n" + work + "  }\n }\n"
         " SECTION ORV ( count=3 ) {\n  OBJECT SELTYPE ( range=4 )\n"
         "  SECTION CHAN ( count=4 ) {\n" + orv + "  }\n }\n"
         " SECTION SELECT {\n" + select + " }\n"
         " SECTION ANCIL {\n  SECTION LOWER {\n   OBJECT PANLINK ( count=5 range=2 )\n"
         "   OBJECT STEMIND ( count=6 )\n  }\n }\n"
         " SECTION XPORT {\n  OBJECT VOLUME ( range=5 table=VOL )\n  OBJECT DIM ( range=8 )\n"
         "  OBJECT GRCVOL ( range=1000 )\n  OBJECT DIMON ( range=2 )\n"
         "  OBJECT VOLSUM ( range=1000 )\n"
         "  SECTION METER ( count=2 ) {\n   OBJECT LEVEL ( range=16 table=LED )\n"
         "   OBJECT PEAK ( range=16 )\n   OBJECT OVERLOAD ( range=32 )\n  }\n"
         "  SECTION FIELD ( count=3 ) {\n   OBJECT LEVEL ( count=2 range=241 )\n"
         "   OBJECT TYPE ( range=16 )\n  }\n"
         "  SECTION REF {\n   OBJECT KEY ( range=2 )\n   OBJECT REFVAL ( count=2 range=5 )\n  }\n"
         " }\n"
         " SECTION POSTPANEL {\n  SECTION GROUP0 ( count=2 ) {\n   OBJECT SELTYPE ( value=8 )\n"
         "   OBJECT SELNO\n   OBJECT VFD\n  }\n }\n"
         " SECTION MIX {\n  OBJECT SRCLIST\n  SECTION CHAN ( count=4 ) {\n" + chan + "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=2 ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT FLDEXIST ( range=16 )\n   SECTION MIC {\n    OBJECT PHANTOM ( range=2 )\n"
         "   }\n  }\n }\n"
         " SECTION INPUT {\n  SECTION CHAN ( count=8 ) {\n   OBJECT ANALGAIN ( range=64 )\n"
         "   OBJECT IPHASE ( range=2 )\n   OBJECT IPAD ( range=2 )\n"
         "   OBJECT PHANTOM ( range=2 )\n   OBJECT INAME\n  }\n }\n"
         " SECTION MONLOWER {\n  SECTION GROUP {\n   OBJECT SUB\n  }\n"
         "  SECTION ATOUCH {\n   OBJECT KEY\n   OBJECT LED\n  }\n }\n"
         " SECTION SYSPAGE {\n  OBJECT ENGVERSION\n }\n"
         "}\n"
         "MAPPINGS {\n"
         // Display thresholds in dB relative to 0 dB: index i shows a reading of at least
         // the i-th threshold.
         " TABLE LED ( count=8 ) {\n  DATA \"-80, -40, -20, -10, -6, 0, 6, 10\"\n }\n"
         " TABLE VOL ( count=5 ) {\n  DATA \"0, 100, 200, 300, 400\"\n }\n"
         "}\n";
}

// The channel the tests change, its group partners and the other channel.
constexpr int THECHANNEL = 1;
constexpr int PARTNER1 = 2;
constexpr int PARTNER2 = 3;
constexpr int OTHERCHANNEL = 0;
constexpr int SHAREDINPUT = 3;
// The debug category of the set trace.
constexpr int SETTRACE = 30;
constexpr int32_t SENTINEL = 9;

// The set trace of the tests, one line per traced set.
inline std::vector<std::string> setlines;
inline const SHELLHOOKS settracehooks = [] {
  SHELLHOOKS h;
  h.readdebugwindow = [](DEBUGVIEW* view) {
    view->shown = true;
    view->enabled = true;
    view->category = SETTRACE;
    return true;
  };
  h.debugaddline = [](int, const char* text) { setlines.emplace_back(text); };
  return h;
}();

class CHANNELTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    initcore(core);
    capture.emplace();
    ASSERT_TRUE(buildconsole(core, channeltree()));
    workingconfig.enginekind = 14;
    workingconfig.enginefilekind = 14;
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    show(0, THECHANNEL);
    show(1, THECHANNEL);
    show(2, PARTNER1);
    consolestate.selchan = {THECHANNEL, CHANTYPE_CHANNEL};
    consolestate.fieldsel = 0;
    for (int c : {THECHANNEL, PARTNER1}) object("MIX/CHAN/MIC/SRCIND", c)->storevalue(SHAREDINPUT);
    object("MIX/CHAN/MIC/SRCIND", OTHERCHANNEL)->storevalue(5);
    object("MIX/CHAN/MIC/SRCIND", PARTNER2)->storevalue(6);
    group(0, "MIX/CHAN/EQON");
    group(1, "MIX/CHAN/CURDYN");
    group(2, "MIX/CHAN/LEVEL");
    consolestate.groupflags[2] = GROUPFLAG_EXTERNAL;
    setlines.clear();
  }

  // The object of a slash path with one index per numbered level; fails when absent.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  // The same, null (no failure) when the console lacks it.
  AOBJECT* find(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    const int type = findtypepath(path);
    return type > 0 ? core.getobject(type, i1, i2, i3) : nullptr;
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    return o != nullptr ? o->getvalue() : -999;
  }
  std::string text(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    return o != nullptr ? std::string(static_cast<const char*>(o->gettext())) : "<none>";
  }
  AOBJECT_CHAN* channel(int n) { return dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", n)); }
  // Work strip s shows ordinary channel n (SEL of the channel set), or nothing for n < 0.
  void show(int s, int n) {
    object("WORK/CHAN/SELTYPE", s)->storevalue(n < 0 ? CHANTYPE_NONE : CHANTYPE_CHANNEL);
    object("WORK/CHAN/SELNO", s)->storevalue(n + 1);
    if (n >= 0) object("MIX/CHAN/SEL", n)->storevalue(1);
  }
  // Group g: the member of that path of channels 1, 2 and 3, channel 1 first.
  void group(int g, const char* path) {
    AOBJECT* previous = nullptr;
    for (int c : {THECHANNEL, PARTNER1, PARTNER2}) {
      AOBJECT* m = object(path, c);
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
  // Traced sets of the object since the last clear of setlines.
  int traced(AOBJECT* o) {
    char name[512];
    const std::string needle = std::string(" ") + o->longname(name, sizeof name) + " = ";
    int n = 0;
    for (const std::string& line : setlines) {
      if (line.find(needle) != std::string::npos) n++;
    }
    return n;
  }
  bool traceshows(const std::string& text) {
    for (const std::string& line : capture->writes()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Before the core: the records tests install stay in place until it has stopped.
  SHELLHOOKSCOPE shellscope;
  KNOBPAGESCOPE knobscope;
  VORTHANE core;
  std::optional<TRACECAPTURE> capture;  // the debugger output, from the build on
};

// ---- The table runner ----

// A place: an object by path and indices, its value before the change (the sentinel
// unless given) and, when it is expected to change, after it.
struct PLACE {
  const char* path;
  int i1 = 0, i2 = 0, i3 = 0;
  int32_t after = SENTINEL;
  int32_t before = SENTINEL;
};

// The origin of the change: a fresh one, one that came through work strip 0, one made in
// SELECT (no copy back), one that came through a mic/pre input.
enum ORIGINKIND { FRESH, FROMSTRIP0, FROMSELECT, FROMINPUT };

struct SPREADCASE {
  const char* name;
  PLACE member;  // the member changed, its before value set first
  int32_t requested;
  CHANGE_SOURCE source;
  ORIGINKIND origin;
  std::vector<PLACE> watch;  // places that must keep their before value
  std::vector<PLACE> set;    // places that must take their after value, once
  std::function<void()> prep = nullptr;
  std::function<void()> undo = nullptr;
};

class SPREADRUN : public CHANNELTREE {
 protected:
  void run(const SPREADCASE& c) {
    SCOPED_TRACE(c.name);
    shellscope.install(settracehooks);
    std::vector<std::pair<AOBJECT*, const PLACE*>> places;
    for (const std::vector<PLACE>* list : {&c.watch, &c.set}) {
      for (const PLACE& p : *list) {
        AOBJECT* o = find(p.path, p.i1, p.i2, p.i3);
        ASSERT_NE(o, nullptr) << p.path << " " << p.i1 << " " << p.i2 << " " << p.i3;
        o->storevalue(p.before);
        places.emplace_back(o, list == &c.set ? &p : nullptr);
      }
    }
    AOBJECT* member = object(c.member.path, c.member.i1, c.member.i2, c.member.i3);
    ASSERT_NE(member, nullptr);
    member->storevalue(c.member.before);
    if (c.prep) c.prep();
    CHANGE_ORIGIN origin(3);
    if (c.origin == FROMSTRIP0) origin = origin.usework(object("WORK/CHAN", 0));
    if (c.origin == FROMSELECT) origin = origin.nopropagate();
    if (c.origin == FROMINPUT) origin = origin.viamicpre();
    setlines.clear();

    EXPECT_TRUE(member->setvalue(c.requested, origin, c.source));

    if (c.undo) c.undo();
    shellscope.restore();
    const bool counted = c.source == SRC_GRC || c.source == SRC_REMOTE;
    for (const auto& [o, expected] : places) {
      char name[512];
      o->longname(name, sizeof name);
      if (expected != nullptr) {
        EXPECT_EQ(o->getvalue(), expected->after) << name;
        if (counted) {
          EXPECT_EQ(traced(o), 1) << name << " sets";
        } else {
          EXPECT_LE(traced(o), 1) << name << " sets";
        }
      } else {
        const PLACE* self = nullptr;
        for (const PLACE& p : c.watch) {
          if (find(p.path, p.i1, p.i2, p.i3) == o) self = &p;
        }
        EXPECT_EQ(o->getvalue(), self != nullptr ? self->before : SENTINEL) << name << " was set";
        EXPECT_EQ(traced(o), 0) << name << " sets";
      }
    }
  }
};
