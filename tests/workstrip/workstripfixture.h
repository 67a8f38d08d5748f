// A console for the work strips' own behaviour: eight ordinary channels with seven EQ bands,
// two dynamics bands, two fields and a MIC section, two buses with the same EQ, one recorder
// section on the ordinary channels, four work strips with their keys, fader, EQ knob bands,
// EQ-K and dynamics controls and pans, SELECT with its EQ bands, the group, modifier, KORVO
// and memory keys. The live engine kind (14); channel 4 on strips 0 and 1 and selected.
// Each test on a fresh global state.
//
// Sets are counted through the set trace of the debug window (sources GRC and REMOTE are
// traced), so a place reached twice shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "foundation/sysutil.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/keys.h"
#include "objects/workeq.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "tests/support/hookscope.h"

inline std::string workstriptree() {
  const std::string eqband =
      "    OBJECT ON ( range=2 )\n    OBJECT EQTYPE ( range=6 )\n    OBJECT GAIN ( range=100 )\n"
      "    OBJECT FREQUENCY ( range=100 )\n    OBJECT Q ( range=100 )\n";
  const std::string chan =
      "   OBJECT SEL ( range=2 )\n   OBJECT INUSE ( range=2 )\n   OBJECT CURRENT\n"
      "   OBJECT LOCKED\n   OBJECT ON ( range=2 )\n   OBJECT SOLO ( range=2 )\n"
      "   OBJECT PHASE ( range=2 )\n   OBJECT LEVEL ( range=1024 )\n   OBJECT AUTOMATE ( range=8 )\n"
      "   OBJECT EQON ( range=2 )\n   OBJECT EQGAIN ( range=128 )\n   OBJECT EQEXIST ( range=2 )\n"
      "   OBJECT CUREQ ( range=8 )\n   OBJECT FLDEXIST ( range=2 )\n"
      "   SECTION EQBAND ( count=7 ) {\n" + eqband + "   }\n";
  const std::string mixextra =
      "   SECTION DYN ( count=2 ) {\n    OBJECT ON ( range=2 )\n"
      "    OBJECT PARM ( count=3 range=100 )\n   }\n"
      "   SECTION FIELD ( count=2 ) {\n    OBJECT ON ( range=2 )\n    OBJECT TYPE ( range=16 )\n"
      "    OBJECT XPAN ( range=201 )\n    OBJECT YPAN ( range=201 )\n"
      "    OBJECT DIVERGE ( range=100 )\n    OBJECT SUB ( range=100 )\n   }\n"
      "   SECTION MIC {\n    OBJECT ANALGAIN ( range=64 )\n    OBJECT TRIM ( range=64 )\n   }\n";
  const std::string work =
      "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT PICTURE\n"
      "   OBJECT ON ( range=2 )\n   OBJECT SOLO ( range=2 )\n   OBJECT LEVEL ( range=1024 )\n"
      "   OBJECT FADERTOUCH ( range=2 )\n   OBJECT UPDOWN ( count=2 range=2 )\n"
      "   OBJECT INJECT ( range=2 )\n   OBJECT HOLD\n   OBJECT ATM ( count=4 )\n"
      "   OBJECT EQON ( range=2 )\n   OBJECT EQONLED ( range=256 )\n   OBJECT EQEXIST ( range=2 )\n"
      "   OBJECT EQLOSHELF ( range=2 )\n   OBJECT EQHISHELF ( range=2 )\n"
      "   OBJECT EQSHADE ( count=3 range=2 )\n"
      "   SECTION EQBAND ( count=3 ) {\n    OBJECT ON ( range=2 )\n    OBJECT ONH ( range=2 )\n"
      "    OBJECT GAIN ( range=100 )\n    OBJECT GAINH ( range=100 )\n"
      "    OBJECT FREQUENCY ( range=100 )\n    OBJECT Q ( range=100 )\n   }\n"
      "   SECTION EQBANDK ( count=7 ) {\n    OBJECT ON ( range=2 )\n    OBJECT GAIN ( range=100 )\n"
      "    OBJECT FREQ ( range=100 )\n    OBJECT Q ( range=100 )\n    OBJECT TYPE ( range=6 )\n   }\n"
      "   SECTION DYNK ( count=2 ) {\n    OBJECT ON ( range=2 )\n"
      "    OBJECT PARM ( count=3 range=100 )\n   }\n"
      "   OBJECT XPAN ( range=201 )\n   OBJECT XPANH ( range=256 )\n   OBJECT YPAN ( range=201 )\n"
      "   OBJECT DIV ( range=100 )\n   OBJECT SUB ( range=100 )\n   OBJECT FLDON ( range=2 )\n"
      "   OBJECT FLDEXIST ( range=2 )\n"
      "   SECTION MIC {\n    OBJECT ANALGAIN ( range=64 )\n    OBJECT TRIM ( range=64 )\n"
      "    OBJECT PHASE ( range=2 )\n   }\n";
  const std::string select =
      "  SECTION LABELS {\n   OBJECT ATMSEL\n  }\n"
      "  OBJECT ON ( range=2 )\n  OBJECT SOLO ( range=2 )\n  OBJECT LEVEL ( range=1024 )\n"
      "  OBJECT EQON ( range=2 )\n  OBJECT EQEXIST ( range=2 )\n"
      "  SECTION EQBAND ( count=7 ) {\n" + eqband + "  }\n";
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=4 ) {\n" + work + "  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=8 ) {\n" + chan + mixextra + "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=8 ) {\n" + chan + "  }\n }\n"
         " SECTION ORV ( count=1 ) {\n  SECTION CHAN ( count=8 ) {\n"
         "   OBJECT SEL ( range=2 )\n   OBJECT ON ( range=2 )\n   OBJECT SOLO ( range=2 )\n"
         "   OBJECT LEVEL ( range=1024 )\n   OBJECT EQON ( range=2 )\n  }\n }\n"
         " SECTION SELECT {\n" + select + " }\n"
         " SECTION ANCIL {\n  SECTION LOWER {\n   OBJECT KORVO ( range=2 )\n  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT KORVO ( range=2 )\n"
         "  SECTION GROUP {\n   OBJECT ON ( range=2 )\n   OBJECT ADD\n   OBJECT SUB\n"
         "   OBJECT SUBLED\n   OBJECT LEDS ( count=3 )\n  }\n"
         "  SECTION MODIF ( count=3 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         "  SECTION MEMORY ( count=4 ) {\n   OBJECT KEY\n   OBJECT LED\n  }\n"
         " }\n"
         "}\n"
         "MAPPINGS {\n"
         " TABLE EQMGAINZERO_TABLE ( count=1 ) {\n  DATA \"64\"\n }\n"
         "}\n";
}

// The channel the strips show and the debug category of the set trace.
constexpr int SHOWN = 4;
constexpr int SETTRACECATEGORY = 30;

inline std::vector<std::string> worksetlines;
inline const SHELLHOOKS worksettrace = [] {
  SHELLHOOKS h;
  h.readdebugwindow = [](DEBUGVIEW* view) {
    view->shown = true;
    view->enabled = true;
    view->category = SETTRACECATEGORY;
    return true;
  };
  h.debugaddline = [](int, const char* text) { worksetlines.emplace_back(text); };
  return h;
}();

class WORKSTRIPTREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
    ASSERT_TRUE(buildconsole(core, workstriptree()));
    workingconfig.enginekind = 14;
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    consolestate.membit = -1;
    show(0, SHOWN);
    show(1, SHOWN);
    for (int c = 0; c < 8; c++) object("MIX/CHAN/EQEXIST", c)->storevalue(1);
    channel(SHOWN)->select(SRC_UI);
    worksetlines.clear();
  }
  void TearDown() override {
    shellscope.restore();
    eqgainzero = 0;
    FRESHSTATE::TearDown();
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    return o != nullptr ? o->getvalue() : -999;
  }
  AOBJECT_CHAN* channel(int n) { return dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", n)); }
  AOBJECT_CHAN* bus(int n) { return dynamic_cast<AOBJECT_CHAN*>(object("BUS/CHAN", n)); }
  // Work strip s shows channel n of the type (SEL of the channel set), nothing for n < 0.
  void show(int s, int n, int type = CHANTYPE_CHANNEL) {
    object("WORK/CHAN/SELTYPE", s)->storevalue(n < 0 ? CHANTYPE_NONE : type);
    object("WORK/CHAN/SELNO", s)->storevalue(n + 1);
    if (n >= 0) object(type == CHANTYPE_CHANNEL ? "MIX/CHAN/SEL" : "BUS/CHAN/SEL", n)->storevalue(1);
  }
  // Start counting sets (sources GRC and REMOTE, and GROUP copies).
  void tracesets() {
    worksetlines.clear();
    shellscope.install(worksettrace);
  }
  // Sets of the object since tracesets.
  int sets(AOBJECT* o) {
    char name[512];
    const std::string needle = std::string(" ") + o->longname(name, sizeof name) + " = ";
    int n = 0;
    for (const std::string& line : worksetlines) {
      if (line.find(needle) != std::string::npos) n++;
    }
    return n;
  }
  AOBJECT_SWITCH* key(const char* path, int i1 = 0) { return toswitch(object(path, i1)); }
  // Holds MONLOWER/MODIF element k's key (-1: none).
  void modifier(int k) { consolestate.modifierkey = k < 0 ? nullptr : object("MONLOWER/MODIF/KEY", k); }
  // Latches MONLOWER/GROUP/ON.
  void grouplatch() { consolestate.latched = object("MONLOWER/GROUP/ON"); }

  // Before the core: the records tests install stay in place until it has stopped.
  SHELLHOOKSCOPE shellscope;
  KNOBPAGESCOPE knobscope;
  VORTHANE core;
};
