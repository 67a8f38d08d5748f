// Reads and writes that would run past a table are skipped and traced once: field links
// past the five boundaries, a field or send past the bits of a mask word, a recorder
// section past the bank table, a display meter without a value table, a send past the 18
// modes SELECT/CURAUX keeps. Each on a console built for it; the sanitizers watch the
// rest.
#include <cstring>
#include <string>

#include "channelfixture.h"
#include "objects/selected.h"
#include "objects/spread.h"

namespace {

std::string boundstree() {
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=1 ) {\n   OBJECT SELTYPE ( value=8 )\n"
         "   OBJECT SELNO\n   OBJECT METER ( range=16 )\n   OBJECT XPAN ( range=201 )\n"
         "   SECTION AUX {\n    OBJECT AUXSEL\n    OBJECT ON ( count=6 )\n   }\n  }\n }\n"
         " SECTION ORV ( count=3 ) {\n  OBJECT SELTYPE ( range=4 )\n"
         "  SECTION CHAN ( count=2 ) {\n   OBJECT SEL\n   OBJECT AUXON ( range=2147483647 )\n"
         "  }\n }\n"
         " SECTION SELECT {\n  OBJECT CURAUX\n"
         "  SECTION AUXSEND ( count=32 ) {\n   OBJECT ON\n   OBJECT DEST\n  }\n }\n"
         " SECTION XPORT {\n  SECTION METER ( count=1 ) {\n   OBJECT LEVEL ( range=16 )\n  }\n"
         "  SECTION FIELD ( count=33 ) {\n   OBJECT LEVEL ( count=1 range=241 )\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=2 ) {\n"
         "   OBJECT SEL ( range=2 )\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT METER ( range=241 )\n"
         "   SECTION FIELD ( count=8 ) {\n    OBJECT ON\n    OBJECT XPAN ( range=201 )\n   }\n"
         "   SECTION AUXSEND ( count=32 ) {\n    OBJECT ON ( range=2 )\n   }\n"
         "  }\n }\n"
         "}\n";
}

class BOUNDS : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
    ASSERT_TRUE(buildconsole(core, boundstree()));
    workingconfig.enginekind = 14;
    workingconfig.enginefilekind = 14;
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    consolestate.selchan = {0, CHANTYPE_CHANNEL};
    object("WORK/CHAN/SELTYPE")->storevalue(CHANTYPE_CHANNEL);
    object("WORK/CHAN/SELNO")->storevalue(1);
    object("MIX/CHAN/SEL")->storevalue(1);
  }
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0) { return object(path, i1, i2)->getvalue(); }

  VORTHANE core;
};

TEST_F(BOUNDS, FieldLinksReachNoFurtherThanFieldFive) {
  for (uint8_t& link : consolestate.fieldlinks) link = 1;
  // Field 7 lies past the last boundary a link can join: it moves alone.
  object("MIX/CHAN/FIELD/XPAN", 0, 7)->change(150, SRC_UI);
  EXPECT_EQ(value("MIX/CHAN/FIELD/XPAN", 0, 7), 150);
  EXPECT_EQ(value("MIX/CHAN/FIELD/XPAN", 0, 6), 0);
  EXPECT_TRUE(spreadboundtraced(BOUND_FIELDLINK));
  // Field 5 is linked down to field 0, and no further up.
  object("MIX/CHAN/FIELD/XPAN", 0, 5)->change(120, SRC_UI);
  for (int f = 0; f <= 5; f++) EXPECT_EQ(value("MIX/CHAN/FIELD/XPAN", 0, f), 120) << f;
  EXPECT_EQ(value("MIX/CHAN/FIELD/XPAN", 0, 6), 0);
  EXPECT_EQ(value("MIX/CHAN/FIELD/XPAN", 0, 7), 150);
}

TEST_F(BOUNDS, AFieldPastTheMaskWordFeedsNoMonitorMeter) {
  consolestate.fieldmask = -1;
  object("XPORT/FIELD/LEVEL", 32, 0)->setvalue(200, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(value("XPORT/FIELD/LEVEL", 32, 0), 200);
  EXPECT_EQ(value("XPORT/METER/LEVEL"), 0);
  EXPECT_TRUE(spreadboundtraced(BOUND_MASKBIT));
  // Field 31 is in the word (the monitor meter has no table: it shows 0, traced).
  object("XPORT/FIELD/LEVEL", 31, 0)->setvalue(200, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(value("XPORT/METER/LEVEL"), 0);
  EXPECT_TRUE(spreadboundtraced(BOUND_METERTABLE));
}

TEST_F(BOUNDS, ASendPastTheRecorderStripsMaskWordLightsNoBit) {
  object("ORV/CHAN/AUXON", 0, 0)->storevalue(5);
  object("MIX/CHAN/AUXSEND/ON", 0, 31)->change(1, SRC_UI);
  EXPECT_EQ(value("MIX/CHAN/AUXSEND/ON", 0, 31), 1);
  EXPECT_EQ(value("ORV/CHAN/AUXON", 0, 0), 5);
  EXPECT_TRUE(spreadboundtraced(BOUND_MASKBIT));
  object("MIX/CHAN/AUXSEND/ON", 0, 30)->change(1, SRC_UI);
  EXPECT_EQ(value("ORV/CHAN/AUXON", 0, 0), 5 + (1 << 30));
}

TEST_F(BOUNDS, ASectionPastTheBankTableOnlyStoresItsType) {
  const BANKSTATE before = consolestate.banks;
  object("ORV/SELTYPE", 2)->change(CHANTYPE_AUX, SRC_UI);
  EXPECT_EQ(value("ORV/SELTYPE", 2), CHANTYPE_AUX);
  EXPECT_EQ(std::memcmp(&before, &consolestate.banks, sizeof before), 0);
  EXPECT_TRUE(spreadboundtraced(BOUND_BANKTABLE));
}

TEST_F(BOUNDS, ADisplayMeterWithoutATableShowsZero) {
  object("WORK/CHAN/METER")->storevalue(7);
  object("MIX/CHAN/METER")->setvalue(220, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(value("MIX/CHAN/METER"), 220);
  EXPECT_EQ(value("WORK/CHAN/METER"), 0);
  EXPECT_TRUE(spreadboundtraced(BOUND_METERTABLE));
}

TEST_F(BOUNDS, SelectKeepsTheModesOfEighteenSends) {
  auto* curaux = dynamic_cast<AOBJECT_SELCURAUX*>(object("SELECT/CURAUX"));
  ASSERT_NE(curaux, nullptr);
  for (int s = 0; s < 32; s++) object("SELECT/AUXSEND/DEST", s)->changetext("Bus", SRC_UI);
  object("MIX/CHAN/AUXSEND/ON", 0, 25)->setautomode(AUTOMODE_READ, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("SELECT/AUXSEND/ON", 25)->automode, AUTOMODE_READ);
  EXPECT_EQ(curaux->automode, AUTOMODE_OFF);  // send 25 has no mode kept
  EXPECT_TRUE(spreadboundtraced(BOUND_CURAUXSEND));
  object("MIX/CHAN/AUXSEND/ON", 0, 17)->setautomode(AUTOMODE_TOUCH, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(curaux->sendmode[17], AUTOMODE_TOUCH);
  EXPECT_EQ(curaux->automode, AUTOMODE_TOUCH);
}

}  // namespace
