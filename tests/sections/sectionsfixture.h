// A core with a small console compiled into a started, resolved object tree for the section
// utilities, on a fresh global state (console state, options) for each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/comperr.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "core/aobject.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "tests/support/consoletree.h"
#include "tests/support/coreinit.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"

// Eight ordinary channels with six fields each (five stems and six speakers per field) and
// two aux sends, one bus, two work strips, one recorder section of two strips, SELECT with
// its field, the lower panels, the system page's mix names and the transport section.
inline std::string sectionstree() {
  std::string chan;
  for (const char* m : {"SEL", "MEMSTATE", "INUSE", "RELIND", "CURRENT", "LOCKED", "ON"}) {
    chan += std::string("   OBJECT ") + m + "\n";
  }
  chan += "   OBJECT LEVEL ( range=1024 )\n   OBJECT SOLO\n   OBJECT METER\n";
  std::string mix = chan +
                    "   SECTION FIELD ( count=6 ) {\n    OBJECT ON\n    OBJECT TYPE\n"
                    "    OBJECT STEM ( count=5 )\n    OBJECT SPKRON ( count=6 )\n   }\n"
                    "   SECTION AUXSEND ( count=2 ) {\n    OBJECT LEVEL ( range=128 )\n   }\n";
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=2 ) {\n"
         "   OBJECT SELTYPE\n   OBJECT SELNO\n   OBJECT METERRED\n   OBJECT METERYEL\n"
         "   OBJECT PEAKWARN\n   OBJECT OVERLOAD\n   OBJECT FADERTOUCH\n  }\n }\n"
         " SECTION ORV ( count=1 ) {\n  SECTION CHAN ( count=2 ) {\n"
         "   OBJECT SEL\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n   OBJECT METER\n"
         "   OBJECT METERRED\n   OBJECT METERYEL\n   OBJECT PEAK\n   OBJECT OVERLOAD\n"
         "   OBJECT METERX ( range=256 )\n   OBJECT PEAKX\n  }\n }\n"
         " SECTION SELECT {\n  OBJECT PEAKWARN\n"
         "  SECTION FIELD {\n   OBJECT FIELDSEL\n   OBJECT ON\n   OBJECT TYPE\n"
         "   OBJECT XPAN ( range=200 )\n   OBJECT YPAN ( range=200 )\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=8 ) {\n" + mix + "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=1 ) {\n" + chan + "  }\n }\n"
         " SECTION ANCIL {\n  SECTION LOWER {\n   OBJECT SOLOLED\n"
         "   OBJECT STEMIND ( count=6 )\n  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT SOLOLED\n"
         "  SECTION RECALL {\n   OBJECT LED\n   OBJECT PERM\n   OBJECT TRANS\n  }\n }\n"
         " SECTION SYSPAGE {\n  OBJECT MIXNAMES ( count=6 )\n  OBJECT MIXNAMESX ( count=6 )\n"
         "  OBJECT ROUTESZ ( count=6 )\n  OBJECT VOLUMEKNOBDIS\n }\n"
         " SECTION XPORT {\n  OBJECT VOLUME ( range=1000 )\n  OBJECT DIM ( range=10 )\n"
         "  OBJECT DIMON\n  OBJECT GRCVOL\n  OBJECT VOLSUM\n"
         "  SECTION METER ( count=2 ) {\n   OBJECT LEVEL\n   OBJECT PEAK\n   OBJECT OVERLOAD\n"
         "   OBJECT METERRED\n   OBJECT METERYEL\n  }\n"
         "  SECTION FIELD ( count=2 ) {\n   OBJECT LEVEL ( count=2 )\n  }\n"
         "  SECTION REF {\n   OBJECT KEY\n   OBJECT REFVAL ( count=3 )\n  }\n }\n"
         "}\n";
}

class SECTIONS : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    initcore(core);
    // The resolve reports and the stem log lines are not what these tests look at.
    plat::setdebugsink([](const char*) {});
    ASSERT_TRUE(build(sectionstree()));
    CONSOLESTATE& s = consolestate;
    s.selchan = {-1, 0};
    s.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    for (int k = 0; k < 6; k++) s.routecount[k] = 0;
    s.stemsel = 0;
    s.metermode = 0;
    s.metersub = -1;
    s.fieldmask = 0;
    s.membit = -1;
    s.lastvolume = 0;
    s.refindex = -1;
    s.soloflag = 0;
  }

  bool build(const std::string& text) { return buildconsole(core, text); }

  // The object of a slash path with one index per numbered level; fails the test when absent.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    AOBJECT* o = object(path, i1, i2, i3);
    return o != nullptr ? o->getvalue() : -999;
  }
  void store(const char* path, int32_t v, int i1 = 0, int i2 = 0, int i3 = 0) {
    if (AOBJECT* o = object(path, i1, i2, i3); o != nullptr) o->storevalue(v);
  }
  // Routes stem s of field f of ordinary channel 0 through a bound plug-in host binding.
  void route(int f, int s) {
    AOBJECT* stem = object("MIX/CHAN/FIELD/STEM", 0, f, s);
    if (stem == nullptr) return;
    auto* q = static_cast<SUBOBJECT_QUARN*>(newsubobject(SUBOBJ_QUARN));
    q->boundindex = s;
    stem->addsubobject(q);
  }

  VORTHANE core;
};
