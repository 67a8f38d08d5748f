// The channel keys and controls beyond the ON keys: each reaches the strips and SELECT that
// show its channel, under the names they hold it by, and the strips' and SELECT's keys
// reach the channel.
#include <string>

#include "foundation/records.h"
#include "mirrorfixture.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/mirror.h"

namespace {

std::string keytree() {
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=2 ) {\n"
         "   OBJECT SELTYPE\n   OBJECT SELNO\n   OBJECT INJECT\n   OBJECT ON\n   OBJECT SOLO\n"
         "   OBJECT ARM\n   OBJECT LEVEL ( range=1024 )\n   OBJECT ATM ( count=4 )\n"
         "   OBJECT EQON\n   SECTION MIC {\n    OBJECT PHASE\n    OBJECT ANALGAIN\n   }\n"
         "   SECTION DYNK ( count=2 ) {\n    OBJECT ON\n   }\n"
         "   SECTION AUX {\n    OBJECT AUXSEL\n    OBJECT LEVELS ( count=3 )\n   }\n"
         "   OBJECT EQLOSHELF\n   OBJECT EQHISHELF\n"
         "   SECTION EQBAND ( count=3 ) {\n    OBJECT ON\n    OBJECT GAIN\n   }\n"
         "   OBJECT XPAN\n   OBJECT SFTYPE\n   OBJECT FLDNO\n   OBJECT FLDON\n"
         "  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=4 ) {\n   OBJECT ON\n"
         "   OBJECT SOLO\n   OBJECT ARM\n   OBJECT LEVEL\n   OBJECT EQON\n  }\n }\n"
         " SECTION SELECT {\n  OBJECT ON\n  OBJECT SOLO\n  OBJECT ARM\n  OBJECT LEVEL\n"
         "  OBJECT EQON\n  SECTION MIC {\n   OBJECT PHASE\n   OBJECT ANALGAIN\n  }\n"
         "  SECTION DYN ( count=2 ) {\n   OBJECT ON\n  }\n"
         "  SECTION AUXSEND ( count=3 ) {\n   OBJECT LEVEL\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=4 ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT SOLO\n   OBJECT ARM\n   OBJECT PHASE\n   OBJECT EQON\n"
         "   SECTION MIC {\n    OBJECT ANALGAIN\n   }\n"
         "   SECTION DYN ( count=2 ) {\n    OBJECT ON\n   }\n"
         "   OBJECT CURAUX\n   SECTION AUXSEND ( count=3 ) {\n    OBJECT ON\n    OBJECT LEVEL\n"
         "   }\n   OBJECT EQEXIST\n"
         "   SECTION EQBAND ( count=8 ) {\n    OBJECT ON\n    OBJECT EQTYPE ( range=6 )\n"
         "    OBJECT GAIN ( range=100 )\n   }\n"
         "   SECTION FIELD ( count=2 ) {\n    OBJECT ON\n    OBJECT TYPE\n"
         "    OBJECT XPAN ( range=201 )\n   }\n"
         "  }\n }\n"
         " SECTION MONLOWER {\n  SECTION GROUP {\n   OBJECT SUB\n  }\n }\n"
         "}\n";
}

// Channel 2 is selected and shown on work strip 1 and recorder strip 2 of section 0; work
// strip 0 shows channel 1.
class MIRRORKEYS : public MIRRORTREE {
 protected:
  void SetUp() override {
    MIRRORTREE::SetUp();
    workingconfig.enginekind = 0;
    ASSERT_TRUE(build(keytree()));
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    consolestate.selchan = {2, CHANTYPE_CHANNEL};
    consolestate.fieldsel = 0;
    for (AOBJECT*& head : consolestate.groupheads) head = nullptr;
    show(0, 1);
    show(1, 2);
  }
  void show(int strip, int number) {
    object("WORK/CHAN/SELTYPE", strip)->storevalue(CHANTYPE_CHANNEL);
    object("WORK/CHAN/SELNO", strip)->storevalue(number + 1);
    object("MIX/CHAN/SEL", number)->storevalue(1);
  }
  AOBJECT_CHAN* mix(int n) { return dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", n)); }
};

TEST_F(MIRRORKEYS, ChannelMembersReachTheStripsAndSelectUnderTheirNames) {
  struct CASE {
    const char* channel;  // member of channel 2 (element j of its numbered group)
    int j;
    const char* work;     // the same on work strip 1, or null
    const char* select;   // on SELECT, or null
    const char* recorder; // on recorder strip 2, or null
  };
  const CASE cases[] = {
      {"MIX/CHAN/SOLO", 0, "WORK/CHAN/SOLO", "SELECT/SOLO", "ORV/CHAN/SOLO"},
      {"MIX/CHAN/ARM", 0, "WORK/CHAN/ARM", "SELECT/ARM", "ORV/CHAN/ARM"},
      {"MIX/CHAN/LEVEL", 0, "WORK/CHAN/LEVEL", "SELECT/LEVEL", "ORV/CHAN/LEVEL"},
      {"MIX/CHAN/EQON", 0, "WORK/CHAN/EQON", "SELECT/EQON", "ORV/CHAN/EQON"},
      {"MIX/CHAN/PHASE", 0, "WORK/CHAN/MIC/PHASE", "SELECT/MIC/PHASE", nullptr},
      {"MIX/CHAN/MIC/ANALGAIN", 0, "WORK/CHAN/MIC/ANALGAIN", "SELECT/MIC/ANALGAIN", nullptr},
      {"MIX/CHAN/DYN/ON", 1, "WORK/CHAN/DYNK/ON", "SELECT/DYN/ON", nullptr},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.channel);
    for (const char* p : {c.work, c.select}) {
      if (p != nullptr) object(p, p == c.work ? 1 : c.j, c.j)->storevalue(0);
    }
    if (c.recorder != nullptr) object(c.recorder, 0, 2)->storevalue(0);
    object(c.channel, 2, c.j)->setvalue(5, CHANGE_ORIGIN(3), SRC_INTERN);
    EXPECT_EQ(value(c.channel, 2, c.j), 5);
    if (c.work != nullptr) {
      EXPECT_EQ(value(c.work, 1, c.j), 5);
      EXPECT_EQ(value(c.work, 0, c.j), 0);  // work strip 0 shows another channel
    }
    if (c.select != nullptr) {
      EXPECT_EQ(value(c.select, c.j), 5);
    }
    if (c.recorder != nullptr) {
      EXPECT_EQ(value(c.recorder, 0, 2), 5);
    }
  }
}

TEST_F(MIRRORKEYS, StripAndSelectKeysReachTheChannel) {
  struct CASE {
    const char* from;  // member on work strip 1 or SELECT
    bool onwork;
    int j;
    const char* channel;
  };
  const CASE cases[] = {
      {"WORK/CHAN/SOLO", true, 0, "MIX/CHAN/SOLO"},
      {"WORK/CHAN/LEVEL", true, 0, "MIX/CHAN/LEVEL"},
      {"WORK/CHAN/MIC/PHASE", true, 0, "MIX/CHAN/PHASE"},
      {"WORK/CHAN/ON", true, 0, "MIX/CHAN/ON"},
      {"SELECT/MIC/PHASE", false, 0, "MIX/CHAN/PHASE"},
      {"SELECT/EQON", false, 0, "MIX/CHAN/EQON"},
      {"SELECT/DYN/ON", false, 1, "MIX/CHAN/DYN/ON"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.from);
    object(c.channel, 2, c.j)->storevalue(0);
    AOBJECT* from = c.onwork ? object(c.from, 1, c.j) : object(c.from, c.j);
    EXPECT_TRUE(from->change(1, SRC_UI));
    EXPECT_EQ(value(c.channel, 2, c.j), 1);
  }
  // The strip's dynamics key only shows the channel's band: it stays on the strip.
  object("MIX/CHAN/DYN/ON", 2, 1)->storevalue(0);
  object("WORK/CHAN/DYNK/ON", 1, 1)->storevalue(0);
  object("WORK/CHAN/DYNK/ON", 1, 1)->change(1, SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/DYNK/ON", 1, 1), 1);
  EXPECT_EQ(value("MIX/CHAN/DYN/ON", 2, 1), 0);
  // A change from SELECT reaches the work strip through the channel.
  object("WORK/CHAN/MIC/PHASE", 1)->storevalue(0);
  object("MIX/CHAN/PHASE", 2)->storevalue(0);
  EXPECT_TRUE(object("SELECT/MIC/PHASE")->change(1, SRC_UI));
  EXPECT_EQ(value("WORK/CHAN/MIC/PHASE", 1), 1);
}

TEST_F(MIRRORKEYS, SendsAuxChoiceEqAndFieldsReachWorkStripsThroughTheirCopyParts) {
  object("MIX/CHAN/CURAUX", 2)->storevalue(1);
  object("MIX/CHAN/AUXSEND/LEVEL", 2, 1)->setvalue(40, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(value("WORK/CHAN/AUX/LEVELS", 1, 1), 40);
  EXPECT_EQ(value("SELECT/AUXSEND/LEVEL", 1), 40);  // through the selection's aux copy
  object("MIX/CHAN/CURAUX", 2)->setvalue(2, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(value("WORK/CHAN/AUX/AUXSEL", 1), 2);

  // LGC: strip position 1 shows band 3.
  object("MIX/CHAN/EQBAND/GAIN", 2, 3)->setvalue(77, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/GAIN", 1, 1), 77);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/GAIN", 0, 1), 0);

  // A field with a pan (type 0 has none: the strip would not store its X pan).
  object("MIX/CHAN/FIELD/TYPE", 2, 0)->storevalue(1);
  object("MIX/CHAN/FIELD/XPAN", 2, 0)->setvalue(150, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(value("WORK/CHAN/XPAN", 1), 150);
}

TEST_F(MIRRORKEYS, FaderAutomationModeLightsTheWorkStripLamps) {
  AOBJECT* fader = object("MIX/CHAN/LEVEL", 2);
  object("MIX/CHAN/ON", 2)->automode = AUTOMODE_TOUCH;
  fader->setautomode(AUTOMODE_TOUCH, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(fader->automode, AUTOMODE_TOUCH);
  EXPECT_EQ(object("SELECT/LEVEL")->automode, AUTOMODE_TOUCH);
  // The recorder strips take no automation mode.
  EXPECT_EQ(object("ORV/CHAN/LEVEL", 0, 2)->automode, AUTOMODE_OFF);
  EXPECT_EQ(value("WORK/CHAN/ATM", 1, 0), 1);
  EXPECT_EQ(value("WORK/CHAN/ATM", 1, 1), 1);
  EXPECT_EQ(value("WORK/CHAN/ATM", 0, 0), 0);
}

TEST_F(MIRRORKEYS, FlagsTravelOnlyWhereTheClassSpreadsThem) {
  // The phase key's flag reaches the strips and SELECT under their MIC/PHASE.
  object("MIX/CHAN/PHASE", 2)->setflag(0, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(object("WORK/CHAN/MIC/PHASE", 1)->flag, 0);
  EXPECT_EQ(object("SELECT/MIC/PHASE")->flag, 0);
  EXPECT_EQ(object("WORK/CHAN/MIC/PHASE", 0)->flag, 1);
  // The solo key keeps its flag to itself.
  object("MIX/CHAN/SOLO", 2)->setflag(0, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(object("MIX/CHAN/SOLO", 2)->flag, 0);
  EXPECT_EQ(object("WORK/CHAN/SOLO", 1)->flag, 1);
  EXPECT_EQ(object("ORV/CHAN/SOLO", 0, 2)->flag, 1);
}

}  // namespace
