// The active encoder parameter: the active labels, the view states of the parameter's
// display objects, ACTIVEITEM and ACTIVEVAL, plug-in rows and EQ band selection, on a small
// console compiled from a description.
#include <gtest/gtest.h>

#include <cstring>

#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/records.h"
#include "core/aobject.h"
#include "objects/channel.h"
#include "objects/consolestate.h"
#include "objects/encoder.h"
#include "tests/support/coreinit.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"
#include "tests/support/tracecapture.h"

namespace {

// A button view on an object of the tree, to see its view state.
const char* BUTTON = "WIDGET ( class=BUTTON x=0 y=0 )";

std::string channels() {
  std::string text = " SECTION MIX {\n  SECTION CHAN ( count=2 ) {\n";
  for (const char* m : {"SEL", "MEMSTATE", "INUSE", "RELIND", "CURRENT", "LOCKED", "ON", "LEVEL"}) {
    text += "   OBJECT " + std::string(m) + "\n";
  }
  text +=
      "   OBJECT CUREQ ( range=8 )\n"
      "   SECTION EQBAND ( count=4 ) {\n    OBJECT GAIN\n   }\n"
      "   SECTION DYN ( count=3 ) {\n    OBJECT ON\n    OBJECT PARM ( count=2 )\n   }\n"
      "   SECTION MIC {\n    OBJECT TRIM\n   }\n"
      "  }\n }\n";
  return text;
}

// Two work strips, two channels, the selected-channel section with four EQ bands, three
// dynamics elements, four aux sends, the field, the mic/pre settings, two insert slots of
// eight parameters and four plug-in rows, the encoder objects and six stem indicators;
// views with the active labels (option A) and a button on every display object.
std::string console() {
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=2 ) {\n"
         "   OBJECT SELTYPE\n   OBJECT SELNO\n   OBJECT EQBANDSEL ( range=16 )\n   OBJECT PICTURE\n"
         "  }\n }\n" +
         channels() +
         " SECTION SELECT {\n"
         "  SECTION LABELS {\n   OBJECT ACTIVE ( count=3 )\n  }\n"
         "  OBJECT EQON\n  OBJECT EQBANDSEL ( range=16 )\n"
         "  SECTION EQBAND ( count=4 ) {\n   OBJECT ON ( range=2 )\n   OBJECT GAIN ( range=101 )\n"
         "   OBJECT FREQUENCY ( range=101 )\n   OBJECT Q ( range=101 )\n   OBJECT EQTYPE\n  }\n"
         "  SECTION DYN ( count=3 ) {\n   OBJECT ON ( range=2 )\n   OBJECT PARM ( count=4 )\n  }\n"
         "  SECTION AUXSEND ( count=4 ) {\n   OBJECT SEL\n   OBJECT ON\n   OBJECT PRE ( range=2 )\n"
         "   OBJECT DEST\n   OBJECT LEVEL ( range=101 )\n  }\n"
         "  SECTION FIELD {\n   OBJECT FIELDSEL\n   OBJECT ON ( range=2 )\n   OBJECT TYPE\n"
         "   OBJECT XPAN ( range=101 )\n   OBJECT YPAN\n   OBJECT DIVERGE\n"
         "   OBJECT SUB ( range=101 )\n  }\n"
         "  SECTION MIC {\n   OBJECT IPAD ( range=2 )\n   OBJECT PHANTOM ( range=2 )\n"
         "   OBJECT ANALGAIN ( range=61 )\n   OBJECT TRIM ( range=41 )\n   OBJECT DELAY\n"
         "   OBJECT IPHASE ( range=2 )\n   OBJECT PHASE\n   OBJECT PHLEVEL\n  }\n"
         "  SECTION INSERT ( count=2 ) {\n   OBJECT IDENT\n   OBJECT PARM ( count=8 )\n  }\n"
         "  SECTION INSVIEW {\n   OBJECT INSROW\n   OBJECT INSPARMOFF\n"
         "   SECTION INSPARM ( count=4 ) {\n    OBJECT IDENT\n    OBJECT PARM\n   }\n  }\n"
         " }\n"
         " SECTION ANCIL {\n  SECTION UPPER {\n   OBJECT ACTIVEITEM ( range=2 )\n"
         "   OBJECT ACTIVEVAL ( range=128 )\n  }\n"
         "  SECTION LOWER {\n   OBJECT STEMIND ( count=6 )\n  }\n }\n"
         "}\n"
         "VIEW ( name=sel id=1 class=CHILDW x=0 y=0 w=100 h=100 ) {\n"
         " SECTION SELECT {\n"
         "  SECTION LABELS {\n   OBJECT ACTIVE {\n"
         "    WIDGET ( class=LABEL x=0 y=0 id=\"?\" font=\"C:40\" option=A )\n   }\n  }\n"
         "  OBJECT EQON {\n   " + BUTTON + "\n  }\n"
         "  SECTION EQBAND {\n"
         "   OBJECT ON {\n    " + BUTTON + "\n   }\n   OBJECT GAIN {\n    " + BUTTON + "\n   }\n"
         "   OBJECT FREQUENCY {\n    " + BUTTON + "\n   }\n   OBJECT Q {\n    " + BUTTON + "\n   }\n"
         "   OBJECT EQTYPE {\n    " + BUTTON + "\n   }\n  }\n"
         "  SECTION DYN {\n   OBJECT ON {\n    " + BUTTON + "\n   }\n"
         "   OBJECT PARM {\n    " + BUTTON + "\n   }\n  }\n"
         "  SECTION AUXSEND {\n   OBJECT ON {\n    " + BUTTON + "\n   }\n"
         "   OBJECT PRE {\n    " + BUTTON + "\n   }\n   OBJECT LEVEL {\n    " + BUTTON + "\n   }\n  }\n"
         "  SECTION MIC {\n   OBJECT TRIM {\n    WIDGET ( class=LABEL x=0 y=0 id=t )\n   }\n"
         "   OBJECT PHANTOM {\n    " + BUTTON + "\n   }\n  }\n"
         "  SECTION INSVIEW {\n   SECTION INSPARM {\n    OBJECT IDENT {\n     " + BUTTON + "\n    }\n"
         "    OBJECT PARM {\n     " + BUTTON + "\n    }\n   }\n  }\n"
         " }\n"
         "}\n";
}

class ENCODER : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    capture.emplace();
    thecore = &core;
    initcore(core);
    CONSOLESTATE& c = consolestate;
    LINESOURCE source(console());
    try {
      core.parse(source);
      core.start();
    } catch (PROTOCOMPERR code) {
      FAIL() << "compile error " << code << " line " << core.errorline;
    }
    ASSERT_NE(core.rootobject, nullptr);
    core.rootobject->resolve();
    // A fresh state: no parameter, the first channel selected and shown on work strip 0.
    c.activeparm = PARM_NONE;
    c.activeindex = c.activesub = c.eqbandsel = c.auxsel = c.dynsel = c.insparmsel = 0;
    c.insertsel = -1;
    c.parmoffset = c.page = c.fmode = 0;
    c.activerelease = 0;
    c.selchan = {0, CHANTYPE_CHANNEL};
    workingconfig.zembo = 0;
    object("WORK/CHAN/SELTYPE", 0)->storevalue(CHANTYPE_CHANNEL);
    object("WORK/CHAN/SELNO", 0)->storevalue(1);
    object("WORK/CHAN/SELTYPE", 1)->storevalue(CHANTYPE_NONE);
    capture->clear();
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    AOBJECT* o = type >= 0 ? core.getobject(type, i1, i2) : nullptr;
    EXPECT_NE(o, nullptr) << path << " " << i1 << " " << i2;
    return o;
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    return o != nullptr ? o->getvalue() : -999;
  }
  // The view state of the object's first view binding, -1 without one.
  int viewstate(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next) {
      if (SUBOBJECT_VIEW* v = dynamic_cast<SUBOBJECT_VIEW*>(b)) return v->viewstate;
    }
    return -1;
  }
  // The three active labels joined with '|'.
  std::string labels() {
    std::string text;
    for (int k = 0; k < 3; k++) {
      AOBJECT* o = object("SELECT/LABELS/ACTIVE", k);
      auto* l = o != nullptr ? dynamic_cast<SUBOBJECT_VIEW_LABEL*>(o->subobjects) : nullptr;
      text += (k > 0 ? "|" : "") + std::string(l != nullptr && l->label != nullptr ? l->label : "-");
    }
    return text;
  }
  bool tracedline(const std::string& line) const {
    for (const std::string& t : capture->writes()) {
      if (t.find(line) != std::string::npos) return true;
    }
    return false;
  }

  std::optional<TRACECAPTURE> capture;  // made before the core's init
  VORTHANE core;
  CONSOLESTATE& state = consolestate;

};

TEST_F(ENCODER, LabelsNameTheParameter) {
  struct CASE {
    int code, index, sub, fieldtype, zembo;
    const char* labels;
  } cases[] = {
      {PARM_EQGAIN, 3, 0, 0, 0, "Gain Band 4|On Band 4|Gain Band 4"},
      {PARM_EQFREQ, 0, 0, 0, 0, "Freq Band 1|On Band 1|Freq Band 1"},
      {PARM_EQQ, 1, 0, 0, 0, "Q Band 2|On Band 2|Q Band 2"},
      {PARM_AUXLEVEL, 2, 0, 0, 0, "Level Aux 3|Pre/Post Aux 3|Level Aux 3"},
      {PARM_DYN, 0, 1, 0, 0, "Ratio|Dyn On|Ratio"},
      {PARM_DYN, 0, 7, 0, 0, "Knee|Dyn On|Knee"},
      {PARM_DYN, 1, 0, 0, 0, "|Dyn On|"},
      {PARM_FIELDPAN, 0, 0, 1, 0, "L/R Pan|Stem On|L/R Pan"},
      {PARM_FIELDPAN, 0, 0, 0, 0, "Divergence|Stem On|Sub Level"},
      {PARM_DIVERGE, 1, 0, 0, 1, "L/R Pan|Stem On|L/R Pan"},
      // Mic/pre: the table's name only for a setting shown on a label.
      {PARM_MICPRE, 8, 0, 0, 0, "Trim| |Trim"},
      {PARM_MICPRE, 1, 0, 0, 0, "| |"},
  };
  for (const CASE& c : cases) {
    state.activeparm = PARM_NONE;
    object("SELECT/FIELD/TYPE")->storevalue(c.fieldtype);
    workingconfig.zembo = static_cast<uint8_t>(c.zembo);
    state.nameactiveparm(SRC_UI, c.code, c.index, c.sub);
    EXPECT_EQ(labels(), c.labels) << c.code << " " << c.index << " " << c.sub;
    EXPECT_EQ(state.activeparm, c.code);
    EXPECT_EQ(state.activeindex, c.index);
  }
}

TEST_F(ENCODER, SwitchingBandsMovesTheHighlightAndTheBandSelection) {
  state.nameactiveparm(SRC_UI, PARM_EQGAIN, 2, 0);
  for (const char* m : {"SELECT/EQBAND/GAIN", "SELECT/EQBAND/FREQUENCY", "SELECT/EQBAND/Q",
                        "SELECT/EQBAND/EQTYPE", "SELECT/EQBAND/ON"}) {
    EXPECT_EQ(viewstate(m, 2), 2) << m;
  }
  EXPECT_EQ(viewstate("SELECT/EQON"), 2);

  state.nameactiveparm(SRC_UI, PARM_EQGAIN, 3, 0);
  for (const char* m : {"SELECT/EQBAND/GAIN", "SELECT/EQBAND/FREQUENCY", "SELECT/EQBAND/Q",
                        "SELECT/EQBAND/EQTYPE", "SELECT/EQBAND/ON"}) {
    EXPECT_EQ(viewstate(m, 2), 0) << m;
    EXPECT_EQ(viewstate(m, 3), 2) << m;
  }
  EXPECT_EQ(labels(), "Gain Band 4|On Band 4|Gain Band 4");
  EXPECT_EQ(state.eqbandsel, 3);
  EXPECT_EQ(core.selectedeqband, 3);
  EXPECT_EQ(value("SELECT/EQBANDSEL"), 4);
  EXPECT_EQ(value("WORK/CHAN/EQBANDSEL", 0), 4);
  EXPECT_EQ(value("WORK/CHAN/EQBANDSEL", 1), 4);

  // Another kind of parameter: the band keeps its resting state 1, the selection is gone.
  state.nameactiveparm(SRC_UI, PARM_AUXLEVEL, 1, 0);
  EXPECT_EQ(viewstate("SELECT/EQBAND/GAIN", 3), 1);
  EXPECT_EQ(viewstate("SELECT/EQBAND/ON", 3), 0);
  EXPECT_EQ(viewstate("SELECT/AUXSEND/LEVEL", 1), 2);
  EXPECT_EQ(core.selectedeqband, -1);
  EXPECT_EQ(value("SELECT/EQBANDSEL"), 0);
  EXPECT_EQ(value("WORK/CHAN/EQBANDSEL", 1), 0);
}

TEST_F(ENCODER, NamingTheActiveParameterAgainDoesNothing) {
  state.nameactiveparm(SRC_UI, PARM_AUXLEVEL, 2, 0);
  object("SELECT/AUXSEND/LEVEL", 2)->setviewstate(SRC_UI, 0);
  object("SELECT/EQBANDSEL")->storevalue(9);
  state.nameactiveparm(SRC_UI, PARM_AUXLEVEL, 2, 0);
  EXPECT_EQ(viewstate("SELECT/AUXSEND/LEVEL", 2), 0);
  EXPECT_EQ(value("SELECT/EQBANDSEL"), 9);
  // Another sub of the same parameter is another parameter.
  state.nameactiveparm(SRC_UI, PARM_AUXLEVEL, 2, 1);
  EXPECT_EQ(viewstate("SELECT/AUXSEND/LEVEL", 2), 2);
}

TEST_F(ENCODER, RefusedAndUnknownCodes) {
  state.nameactiveparm(SRC_UI, PARM_EQGAIN, 0, 0);
  // A dynamics element beyond the third is ignored.
  state.nameactiveparm(SRC_UI, PARM_DYN, 3, 0);
  EXPECT_EQ(state.activeparm, PARM_EQGAIN);
  EXPECT_EQ(labels(), "Gain Band 1|On Band 1|Gain Band 1");
  // The mic/pre function mode admits only mic/pre settings.
  state.fmode = 15;
  state.nameactiveparm(SRC_UI, PARM_AUXLEVEL, 1, 0);
  EXPECT_EQ(state.activeparm, PARM_EQGAIN);
  state.nameactiveparm(SRC_UI, PARM_MICPRE, 8, 0);
  EXPECT_EQ(state.activeparm, PARM_MICPRE);
  state.fmode = 0;
  // An unknown code is logged, sets no labels and still becomes active.
  state.nameactiveparm(SRC_UI, 77, 1, 2);
  EXPECT_TRUE(tracedline("SA bad:77 1 2"));
  EXPECT_EQ(labels(), "Trim| |Trim");
  EXPECT_EQ(state.activeparm, 77);
}

TEST_F(ENCODER, MicPreTableBothWays) {
  struct CASE {
    int code;
    const char* path;
    int mask;
    bool found;
  } cases[] = {
      {0, "SELECT/MIC/IPAD", 1, true},         {0, "SELECT/MIC/IPAD", 4, false},
      {1, "SELECT/MIC/PHANTOM", 1, true},      {2, "SELECT/MIC/ANALGAIN", 4, true},
      {2, "SELECT/MIC/ANALGAIN", 1, false},    {8, "SELECT/MIC/TRIM", 2, true},
      {9, "SELECT/MIC/DELAY", 4, true},        {10, "SELECT/MIC/IPHASE", 1, true},
      {15, "SELECT/MIC/PHLEVEL", 7, false},    {17, "SELECT/MIC/PHASE", 1, true},
  };
  for (const CASE& c : cases) {
    AOBJECT* o = object(c.path);
    EXPECT_EQ(state.micpreobject(c.code, c.mask), c.found ? o : nullptr) << c.code << " " << c.mask;
    EXPECT_EQ(state.micprecode(o), c.code == 17 ? -1 : c.code) << c.path;
  }
  EXPECT_EQ(state.micpreobject(3, 7), nullptr);
  EXPECT_EQ(state.micprecode(object("SELECT/EQON")), -1);
  EXPECT_EQ(state.micprecode(nullptr), -1);
}

TEST_F(ENCODER, DynamicsNames) {
  EXPECT_STREQ(CONSOLESTATE::dynparmname(0, 0), "Threshold");
  EXPECT_STREQ(CONSOLESTATE::dynparmname(0, 4), "Release");
  EXPECT_STREQ(CONSOLESTATE::dynparmname(0, 3), "");
  EXPECT_EQ(CONSOLESTATE::dynparmname(0, 8), nullptr);
  EXPECT_STREQ(CONSOLESTATE::dynparmname(1, 2), "");
  EXPECT_EQ(CONSOLESTATE::dynparmname(1, 9), nullptr);
  EXPECT_STREQ(CONSOLESTATE::dynparmname(2, 0), "");
  EXPECT_STREQ(CONSOLESTATE::dynparmname(0, 10), "");
  EXPECT_STREQ(CONSOLESTATE::dynparmname(-1, 0), "");
}

TEST_F(ENCODER, ActiveItemAndValueFollowTheParameter) {
  object("SELECT/EQBAND/ON", 1)->storevalue(1);
  object("SELECT/EQBAND/GAIN", 1)->storevalue(50);
  state.nameactiveparm(SRC_UI, PARM_EQGAIN, 1, 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEITEM"), 1);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 63);  // 50 x 127 / 100

  // Without a selected channel there is no parameter object; the value stays.
  state.selchan = {-1, 0};
  EXPECT_EQ(state.activeparmobject(), nullptr);
  object("SELECT/EQBAND/GAIN", 1)->storevalue(100);
  state.setactivevalue(SRC_UI, PARM_EQGAIN, 1, 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 63);
  state.selchan = {0, CHANTYPE_CHANNEL};
  state.setactivevalue(SRC_UI, PARM_EQGAIN, 1, 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 127);
  // Another parameter than the active one changes nothing.
  state.setactivevalue(SRC_UI, PARM_EQGAIN, 2, 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 127);

  // The aux send's PRE is its on state; the field pan follows TYPE.
  object("SELECT/AUXSEND/PRE", 2)->storevalue(1);
  object("SELECT/AUXSEND/LEVEL", 2)->storevalue(100);
  object("ANCIL/UPPER/ACTIVEITEM")->storevalue(0);
  state.nameactiveparm(SRC_UI, PARM_AUXLEVEL, 2, 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEITEM"), 1);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 127);
  object("SELECT/FIELD/TYPE")->storevalue(0);
  object("SELECT/FIELD/SUB")->storevalue(25);
  state.nameactiveparm(SRC_UI, PARM_FIELDPAN, 0, 0);
  EXPECT_EQ(state.activeparmobject(), object("SELECT/FIELD/SUB"));
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 31);  // 25 x 127 / 100
  // The dynamics parameter is the selected channel's dynamics element.
  state.nameactiveparm(SRC_UI, PARM_DYN, 1, 0);
  EXPECT_EQ(state.activeparmobject(), object("MIX/CHAN/DYN", 0, 1));
  state.fmode = 42;
  EXPECT_EQ(state.activeparmobject(), nullptr);
}

TEST_F(ENCODER, AParameterWithoutARangeScalesAsTwoSteps) {
  // The field's Y pan has no range of its own (range 1): its value must not be divided by
  // range - 1 = 0.
  object("SELECT/FIELD/YPAN")->storevalue(0);
  object("ANCIL/UPPER/ACTIVEVAL")->storevalue(77);
  state.nameactiveparm(SRC_UI, PARM_FIELDYPAN, 0, 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 0);
  object("SELECT/FIELD/YPAN")->storevalue(1);
  state.setactivevalue(SRC_UI, PARM_FIELDYPAN, 0, 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 127);
}

TEST_F(ENCODER, FunctionModesScaleTheirOwnPositions) {
  AOBJECT* val = object("ANCIL/UPPER/ACTIVEVAL");
  // Scene list: no scaling while there are no scenes (the value stays), then cursor / count.
  state.fmode = 6;
  state.scenecount = 0;
  state.scenecursor = 0;
  val->storevalue(40);
  state.setactivevalue(SRC_UI, 0, 0, 0);
  EXPECT_EQ(val->getvalue(), 40);
  state.scenecount = 4;
  state.scenecursor = 2;
  state.setactivevalue(SRC_UI, 0, 0, 0);
  EXPECT_EQ(val->getvalue(), 63);  // 127 x 2 / 4

  // Scene number entry: the destination key's pair for the keypad mode, at most the level.
  struct ENTRY {
    int keypadmode, level, expected;
  } entries[] = {{1, 2, 12}, {2, 2, 127}, {3, 2, 62}, {3, 1, 127}, {2, 0, 12}};
  state.fmode = 7;
  state.scenedestkey[0] = 10;  // 10 / 99 x 127 = 12.8
  state.scenedestkey[1] = 99;
  state.scenedestkey[2] = 49;  // 49 / 99 x 127 = 62.9
  for (const ENTRY& e : entries) {
    state.keypadmode = static_cast<uint8_t>(e.keypadmode);
    state.scenelevel = e.level;
    state.setactivevalue(SRC_UI, 0, 0, 0);
    EXPECT_EQ(val->getvalue(), e.expected) << e.keypadmode << " " << e.level;
  }

  // Versions list: a list shorter than two counts as one.
  state.fmode = 19;
  core.archives.list.clear();
  core.archives.cursor = 0;
  state.setactivevalue(SRC_UI, 0, 0, 0);
  EXPECT_EQ(val->getvalue(), 0);
  core.archives.list.resize(4);
  core.archives.cursor = 1;
  state.setactivevalue(SRC_UI, 0, 0, 0);
  EXPECT_EQ(val->getvalue(), 31);
}

// The settings page reads the parameter table's selected row.
PARMROWINFO settingsrow;
bool answerrow(int row, PARMROWINFO* info) {
  if (row != 5) return false;
  *info = settingsrow;
  return true;
}

TEST_F(ENCODER, SettingsPageShowsTheSelectedRow) {
  setparmrowquery(answerrow);
  state.page = 33;
  state.configpage[1] = 5;
  settingsrow = {1, 0, 1, 4, &consoleoptions.vfdeq};  // a switch that is on
  state.setactiveitem(SRC_UI, 0, 0);
  state.setactivevalue(SRC_UI, 0, 0, 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEITEM"), 1);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 127);  // 127 x 1 / 1 + 0.5
  settingsrow = {50, 0, 100, 1, nullptr};
  state.setactiveitem(SRC_UI, 0, 0);
  state.setactivevalue(SRC_UI, 0, 0, 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEITEM"), 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 64);  // 63.5 + 0.5
  settingsrow = {50, 0, 100, 5, nullptr};  // a kind the encoder does not show
  state.setactivevalue(SRC_UI, 0, 0, 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 0);
}

TEST_F(ENCODER, SettingsOfTheStripDisplaysRebuildTheWorkStripTexts) {
  // The first line of work strip 0's display, holding a text no rebuild would write.
  SUBOBJECT* line = newsubobject(SUBOBJ_HWOUT_TEXT);
  auto* text = static_cast<SUBOBJECT_HWOUT_TEXT*>(line);
  text->textsize = 32;
  text->text = newtextbuffer(32);
  std::snprintf(text->text, 32, "stale");
  object("WORK/CHAN/PICTURE", 0)->addsubobject(line);
  setparmrowquery(answerrow);
  state.page = 33;
  state.configpage[1] = 5;

  settingsrow = {1, 0, 1, 4, nullptr};  // a row of no strip display option
  state.setactivevalue(SRC_UI, 0, 0, 0);
  EXPECT_STREQ(text->text, "stale");
  settingsrow = {1, 0, 1, 4, &consoleoptions.vfdeq};
  state.setactivevalue(SRC_UI, 0, 0, 0);
  EXPECT_STRNE(text->text, "stale");
}

// A parameter descriptor with its name and step count.
PLUGINPARMDESCR* plugparm(const char* name, int steps) {
  auto* p = new PLUGINPARMDESCR_IDENT;
  p->name = new char[std::strlen(name) + 1];
  std::strcpy(p->name, name);
  p->steps = steps;
  return p;
}

TEST_F(ENCODER, PluginRows) {
  auto* d = new PLUGINDESCR;
  d->setcount(2);
  d->params[0] = plugparm("Drive", 100);
  d->params[1] = plugparm("Bypass", 2);
  core.plugins[7] = d;
  object("SELECT/INSERT/IDENT", 1)->storevalue(7);
  object("SELECT/INSERT/PARM", 1, 0)->storevalue(50);
  object("SELECT/INSERT/PARM", 1, 1)->storevalue(1);
  state.insertsel = 1;
  state.insparmsel = 0;

  state.selectinsparm(SRC_UI, 1, false);
  EXPECT_EQ(state.activeparm, PARM_INSROW);
  EXPECT_EQ(state.insparmsel, 1);
  EXPECT_EQ(labels(), "|Bypass|");
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEITEM"), 1);
  EXPECT_EQ(viewstate("SELECT/INSVIEW/INSPARM/IDENT", 1), 1);
  EXPECT_EQ(viewstate("SELECT/INSVIEW/INSPARM/PARM", 1), 1);

  state.page = 42;
  state.selectinsparm(SRC_UI, 0, false);
  EXPECT_EQ(labels(), "Drive||");
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEITEM"), 0);
  EXPECT_EQ(value("ANCIL/UPPER/ACTIVEVAL"), 64);  // 50 x 128 / 100
  EXPECT_EQ(viewstate("SELECT/INSVIEW/INSPARM/PARM", 1), 0);
  EXPECT_EQ(viewstate("SELECT/INSVIEW/INSPARM/IDENT", 0), 1);

  // Beyond the descriptor's parameters both labels are empty; beyond the rows nothing.
  state.parmoffset = 3;
  state.selectinsparm(SRC_UI, 0, true);
  EXPECT_EQ(labels(), "||");
  state.selectinsparm(SRC_UI, 4, false);
  EXPECT_EQ(state.insparmsel, 0);

  // The plug-in page's on state: the on-sense bit (2) of the flag word takes the first
  // parameter as it is; without it (the no-page bit 1 alone included) its logical not.
  state.page = 40;
  object("SELECT/INSERT/PARM", 1, 0)->storevalue(0);
  struct ONSENSE {
    int32_t flags;
    int32_t expected;
  };
  for (const ONSENSE& c : {ONSENSE{0, 1}, ONSENSE{1, 1}, ONSENSE{2, 0}, ONSENSE{3, 0}}) {
    SCOPED_TRACE(c.flags);
    d->flags = c.flags;
    state.setactiveitem(SRC_UI, PARM_PLUGIN, 0);
    EXPECT_EQ(value("ANCIL/UPPER/ACTIVEITEM"), c.expected);
  }
  // The active button on that page reads the same bit: pressed (1), the first parameter
  // takes 1 with the on-sense bit and 0 without it; let go (0), the other way round.
  struct PRESS {
    int32_t flags;
    int32_t pressed;
    int32_t released;
  };
  for (const PRESS& c : {PRESS{0, 0, 1}, PRESS{1, 0, 1}, PRESS{2, 1, 0}, PRESS{3, 1, 0}}) {
    SCOPED_TRACE(c.flags);
    d->flags = c.flags;
    object("ANCIL/UPPER/ACTIVEITEM")->change(1, SRC_UI);
    EXPECT_EQ(object("SELECT/INSERT/PARM", 1, 0)->getvalue(), c.pressed);
    object("ANCIL/UPPER/ACTIVEITEM")->change(0, SRC_UI);
    EXPECT_EQ(object("SELECT/INSERT/PARM", 1, 0)->getvalue(), c.released);
  }

  // The row object takes row + 1 (and makes that insert the selected one).
  state.setinsrow(0);
  state.setinsparmoffset(5);
  EXPECT_EQ(value("SELECT/INSVIEW/INSROW"), 1);
  EXPECT_EQ(state.insertsel, 0);
  EXPECT_EQ(value("SELECT/INSVIEW/INSPARMOFF"), 5);
}

TEST_F(ENCODER, SelectingAnEqBandOfAWorkStrip) {
  AOBJECT* strip = object("WORK/CHAN", 0);
  AOBJECT* cureq = object("MIX/CHAN/CUREQ", 0);
  // No band position given and no EQ parameter active: the middle band of four.
  state.selecteqband(strip, -1, PARM_EQFREQ);
  EXPECT_EQ(cureq->getvalue(), 2);
  EXPECT_EQ(state.activeparm, PARM_EQFREQ);
  EXPECT_EQ(state.activeindex, 2);
  EXPECT_EQ(labels(), "Freq Band 3|On Band 3|Freq Band 3");
  // The active EQ band again under another code: the channel's band is left alone.
  cureq->storevalue(6);
  state.selecteqband(strip, -1, PARM_EQQ);
  EXPECT_EQ(cureq->getvalue(), 6);
  EXPECT_EQ(state.activeparm, PARM_EQQ);
  // A strip that shows no channel selects nothing.
  state.selecteqband(object("WORK/CHAN", 1), -1, PARM_EQGAIN);
  EXPECT_EQ(state.activeparm, PARM_EQQ);
}

// The SELECT knob keeps no touch of its own: the release reaches the selected channel's gain.
TEST_F(ENCODER, ReleasingTheOldParameterTouch) {
  AOBJECT* gain = object("MIX/CHAN/EQBAND/GAIN", 0, 0);
  state.nameactiveparm(SRC_UI, PARM_EQGAIN, 0, 0);
  gain->touched = 1;
  state.activerelease = 1;
  state.nameactiveparm(SRC_UI, PARM_EQGAIN, 1, 0);
  EXPECT_NE(gain->touched, 1);
}

class ENCODERMT : public ENCODER {};

// Surface and engine threads name parameters at once: whoever holds the console lock sees
// the active parameter and its labels belong together.
TEST_F(ENCODERMT, NamingFromTwoThreadsNeverMixesLabelsAndParameter) {
  constexpr int ROUNDS = 300;
  std::atomic<bool> done{false};
  std::thread eq([&] {
    for (int i = 0; i < ROUNDS; i++) state.nameactiveparm(SRC_INTERN, PARM_EQGAIN, i % 4, 0);
  });
  std::thread aux([&] {
    for (int i = 0; i < ROUNDS; i++) state.nameactiveparm(SRC_EXTERN, PARM_AUXLEVEL, i % 4, 0);
  });
  AOBJECT* label0 = object("SELECT/LABELS/ACTIVE", 0);
  auto* label = dynamic_cast<SUBOBJECT_VIEW_LABEL*>(label0->subobjects);
  ASSERT_NE(label, nullptr);
  int mixed = 0;
  std::thread reader([&] {
    while (!done.load()) {
      SCOPEDLOCK hold(core.consolelock);
      const std::string shown = label->label;
      const int code = state.activeparm;
      char expected[32];
      std::snprintf(expected, sizeof expected, code == PARM_EQGAIN ? "Gain Band %d" : "Level Aux %d",
                    state.activeindex + 1);
      if ((code == PARM_EQGAIN || code == PARM_AUXLEVEL) && shown != expected) mixed++;
    }
  });
  eq.join();
  aux.join();
  done = true;
  reader.join();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
