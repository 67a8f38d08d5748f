// A console for the selected-channel section: eight ordinary channels with keys, routes,
// four EQ bands, two dynamics bands of four parameters, three fields (X pan of range 1024)
// and twelve sends with a MIC section; two buses with neither sends nor MIC; two recorder
// sections of eight strips (channels, buses); two work strips; SELECT with its keys, knobs,
// band and send selection keys, routes and panner; the field-type lamps, the pan lock and
// the modifier keys. Channel 6 is selected, shown on recorder strip 6 of section 0 and on
// both work strips, its ON key grouped with channel 2's. The live engine kind (14), which
// keeps no stems: the panner's column is the stem slot. Each test on a fresh global state.
//
// Sets are counted through the set trace (debug category 30), which shows every set with
// source GRC, GROUP or REMOTE.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/keys.h"
#include "objects/pots.h"
#include "objects/selected.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "tests/support/hookscope.h"

inline std::string seltree() {
  std::string chan =
      "   OBJECT SEL ( range=2 )\n   OBJECT MEMSTATE\n   OBJECT INUSE ( range=2 )\n"
      "   OBJECT RELIND\n   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON ( range=2 )\n"
      "   OBJECT SOLO ( range=2 )\n   OBJECT PHASE ( range=2 )\n   OBJECT AUTOMATE ( range=8 )\n"
      "   OBJECT ROUTE ( count=2 range=2 )\n"
      "   OBJECT LEVEL ( range=1024 )\n   OBJECT METER ( range=241 )\n"
      "   OBJECT EQON ( range=2 )\n   OBJECT EQGAIN ( range=64 )\n"
      "   OBJECT EQEXIST ( range=2 )\n   OBJECT DYNEXIST ( count=2 range=2 )\n"
      "   OBJECT FLDEXIST ( range=16 )\n   OBJECT FLDOK ( range=16 )\n"
      "   OBJECT AUXEXIST ( range=16 )\n   OBJECT CURAUX ( range=12 )\n"
      "   OBJECT CURAUXBANK ( range=3 )\n"
      "   SECTION EQBAND ( count=4 ) {\n    OBJECT ON ( range=2 )\n"
      "    OBJECT EQTYPE ( range=6 )\n    OBJECT GAIN ( range=100 )\n"
      "    OBJECT FREQUENCY ( range=100 )\n    OBJECT Q ( range=100 )\n   }\n"
      "   SECTION DYN ( count=2 ) {\n    OBJECT ON ( range=2 )\n"
      "    OBJECT PARM ( count=4 range=100 )\n   }\n"
      "   SECTION FIELD ( count=3 ) {\n    OBJECT ON ( range=2 )\n"
      "    OBJECT TYPE ( range=16 )\n    OBJECT XPAN ( range=1024 )\n"
      "    OBJECT YPAN ( range=1024 )\n    OBJECT DIVERGE ( range=100 )\n"
      "    OBJECT SUB ( range=100 )\n    OBJECT SPKRON ( count=3 range=2 )\n   }\n"
      "   SECTION AUXSEND ( count=12 ) {\n    OBJECT ON ( range=2 )\n"
      "    OBJECT PRE ( range=2 )\n    OBJECT DEST ( range=64 )\n"
      "    OBJECT LEVEL ( range=1024 )\n   }\n"
      "   SECTION MIC {\n    OBJECT ANALGAIN ( range=64 )\n    OBJECT PHANTOM ( range=2 )\n"
      "    OBJECT INAME\n    OBJECT TRIM ( range=64 )\n   }\n";
  std::string work =
      "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT PICTURE\n"
      "   OBJECT LEVEL ( range=1024 )\n   OBJECT FADERTOUCH\n   OBJECT ATM ( count=4 )\n"
      "   OBJECT INJECT\n   OBJECT HOLD\n   OBJECT ON ( range=16 )\n   OBJECT SOLO ( range=16 )\n"
      "   OBJECT EQON ( range=16 )\n   OBJECT ROUTE ( count=2 range=16 )\n"
      "   SECTION MIC {\n    OBJECT PHASE ( range=16 )\n   }\n"
      "   SECTION AUX {\n    OBJECT TOUCH\n   }\n";
  std::string select =
      "  OBJECT CHNUM\n  OBJECT ON ( range=16 )\n  OBJECT SOLO ( range=16 )\n"
      "  OBJECT AUTOMATE ( range=8 )\n  OBJECT ROUTE ( count=2 range=16 )\n"
      "  OBJECT ROUTESEL ( range=16 )\n  OBJECT EQGRAPH\n"
      "  OBJECT EQON ( range=16 )\n  OBJECT EQGAIN ( range=64 )\n"
      "  SECTION EQBAND ( count=4 ) {\n   OBJECT SEL ( range=2 )\n   OBJECT ON ( range=16 )\n"
      "   OBJECT GAIN ( range=100 )\n   OBJECT FREQUENCY ( range=100 )\n"
      "   OBJECT Q ( range=100 )\n   OBJECT EQTYPE ( range=16 )\n  }\n"
      "  SECTION DYN ( count=2 ) {\n   OBJECT SEL ( range=2 )\n   OBJECT ON ( range=16 )\n"
      "   OBJECT PARM ( count=4 range=100 )\n   OBJECT SHADE ( count=4 range=16 )\n  }\n"
      "  SECTION FIELD {\n   OBJECT ON ( range=16 )\n   OBJECT TYPE ( range=16 )\n"
      "   OBJECT XPAN ( range=1024 )\n   OBJECT YPAN ( range=1024 )\n"
      "   OBJECT DIVERGE ( range=100 )\n   OBJECT SUB ( range=100 )\n"
      "   OBJECT SPKRON ( count=3 range=16 )\n  }\n"
      "  SECTION AUXSEND ( count=6 ) {\n   OBJECT SEL ( range=2 )\n   OBJECT BANK ( range=3 )\n"
      "   OBJECT ON ( range=16 )\n   OBJECT PRE ( range=16 )\n   OBJECT DEST ( range=64 )\n"
      "   OBJECT LEVEL ( range=1024 )\n  }\n"
      "  SECTION MIC {\n   OBJECT ANALGAIN ( range=64 )\n   OBJECT PHANTOM ( range=16 )\n"
      "   OBJECT INAME\n   OBJECT TRIM ( range=64 )\n   OBJECT PHASE ( range=16 )\n  }\n";
  std::string orv =
      "   OBJECT SEL\n   OBJECT ON ( range=16 )\n   OBJECT SOLO ( range=16 )\n"
      "   OBJECT LEVEL ( range=1024 )\n   OBJECT EQON ( range=16 )\n   OBJECT GROUP\n"
      "   OBJECT NAME\n   OBJECT UPO\n";
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=2 ) {\n" + work + "  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=8 ) {\n" + orv + "  }\n }\n"
         " SECTION SELECT {\n" + select + " }\n"
         " SECTION PANEL {\n  OBJECT SFTYPE ( count=6 range=2 )\n }\n"
         " SECTION ANCIL {\n  SECTION LOWER {\n   OBJECT HLOCK ( range=2 )\n"
         "   OBJECT STEMIND ( count=6 )\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=8 ) {\n" + chan + "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=2 ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON ( range=2 )\n"
         "   OBJECT LEVEL ( range=1024 )\n  }\n }\n"
         " SECTION MONLOWER {\n  SECTION GROUP {\n   OBJECT SUB\n  }\n"
         "  SECTION MODIF ( count=3 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION ATOUCH {\n   OBJECT KEY\n   OBJECT LED ( range=2 )\n  }\n }\n"
         "}\n";
}

constexpr int SELCHAN = 6;
constexpr int PARTNER = 2;
constexpr int SETTRACE = 30;

// The set trace of the tests, one line per traced set.
inline std::vector<std::string> sellines;
inline const SHELLHOOKS seltracehooks = [] {
  SHELLHOOKS h;
  h.readdebugwindow = [](DEBUGVIEW* view) {
    view->shown = true;
    view->enabled = true;
    view->category = SETTRACE;
    return true;
  };
  h.debugaddline = [](int, const char* text) { sellines.emplace_back(text); };
  return h;
}();

class SELTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
    ASSERT_TRUE(buildconsole(core, seltree()));
    workingconfig.enginekind = 14;
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    for (int s = 0; s < 2; s++) {
      object("WORK/CHAN/SELTYPE", s)->storevalue(CHANTYPE_CHANNEL);
      object("WORK/CHAN/SELNO", s)->storevalue(SELCHAN + 1);
    }
    object("MIX/CHAN/SEL", SELCHAN)->storevalue(1);
    consolestate.selchan = {SELCHAN, CHANTYPE_CHANNEL};
    AOBJECT* a = object("MIX/CHAN/ON", SELCHAN);
    AOBJECT* b = object("MIX/CHAN/ON", PARTNER);
    a->group = b->group = 0;
    a->nextingroup = b;
    b->nextingroup = nullptr;
    consolestate.groupheads[0] = a;
    consolestate.groupused = 1;
    sellines.clear();
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    return o != nullptr ? o->getvalue() : -999;
  }
  // The selected channel (as an origin's channel).
  AOBJECT* channelof() { return object("MIX/CHAN", SELCHAN); }
  AOBJECT_SELPAN* pan(const char* path, int i = 0) { return toselpan(object(path, i)); }
  AOBJECT_SWITCH* key(const char* path, int i1 = 0, int i2 = 0) {
    return toswitch(object(path, i1, i2));
  }

  // Traced sets of the object since the last clear of sellines.
  int traced(AOBJECT* o) {
    char name[512];
    const std::string needle = std::string(" ") + o->longname(name, sizeof name) + " = ";
    int n = 0;
    for (const std::string& line : sellines) {
      if (line.find(needle) != std::string::npos) n++;
    }
    return n;
  }

  // Before the core: the records tests install stay in place until it has stopped.
  SHELLHOOKSCOPE shellscope;
  VORTHANE core;
};
