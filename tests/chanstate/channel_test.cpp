// The channel model: role tables filled at resolve for each kind of channel, the
// configuration checks and their reports, the knob lookups and the guarded accessors.
#include <string>
#include <vector>

#include "chanfixture.h"
#include "objects/channel.h"
#include "objects/channels.h"

namespace {

// A description with one channel per section, each with the required members; the mix
// channel adds an EQ band group and the aux channel a plug-in group.
std::string channels() {
  const std::string req = requiredmembers("   ");
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=2 ) {\n   OBJECT SELTYPE\n   OBJECT SELNO\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=2 )\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=2 ) {\n" + req +
         "   OBJECT EQEXIST\n   OBJECT EQSHADE\n   OBJECT EQON\n   OBJECT EQGAIN\n   OBJECT CUREQ\n"
         "   SECTION EQBAND ( count=4 ) {\n    OBJECT ON\n    OBJECT EQTYPE\n    OBJECT GAIN\n"
         "    OBJECT FREQUENCY\n    OBJECT Q\n   }\n  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=2 ) {\n" + req + "  }\n }\n"
         " SECTION AUX {\n  SECTION CHAN {\n" + req +
         "   OBJECT CURINSPARMORG\n   OBJECT EQSLOT\n   OBJECT DYNSLOT\n"
         "   SECTION INSERT ( count=2 ) {\n    OBJECT IDENT\n    OBJECT WINSHOW\n    OBJECT PARM\n   }\n"
         "  }\n }\n"
         " SECTION MASTER {\n  SECTION CHAN {\n" + req + "  }\n }\n"
         "}\n";
}

AOBJECT_CHAN* aschan(AOBJECT* object) { return dynamic_cast<AOBJECT_CHAN*>(object); }

using CHANNELTEST = CHANTREE;

TEST_F(CHANNELTEST, ABusHasNoOrdinaryOnlyOrPluginRolesAndTakesItsSlotsFromTheBusSection) {
  ASSERT_TRUE(build(channels()));
  AOBJECT_CHAN* bus = aschan(object("BUS/CHAN", 1));
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->chantype(), CHANTYPE_MIXBUS);

  std::vector<int> absent = {ROLE_ARM, ROLE_FIELD_STEM, ROLE_EQWINDOW, ROLE_CURAUX, ROLE_CURAUXBANK};
  for (int r = ROLE_AUXEXIST; r <= ROLE_AUXSEND_DEST; r++) absent.push_back(r);
  for (int r = ROLE_CURINSERT; r <= ROLE_DYNSLOT + 9; r++) absent.push_back(r);  // with reserved
  // The bus section's dictionary has a MIC group, but the mic pre-amp roles are the
  // ordinary channels' alone.
  for (int r = ROLE_MIC; r <= ROLE_MIC_SRCIND; r++) absent.push_back(r);
  for (int r : absent) EXPECT_EQ(bus->roles[r], -1) << "role " << r;

  // Present roles are the bus section's member slots, configured or not.
  EXPECT_EQ(bus->roles[ROLE_LEVEL], slotof("BUS/CHAN/LEVEL"));
  EXPECT_EQ(bus->roles[ROLE_SOLO], slotof("BUS/CHAN/SOLO"));
  EXPECT_EQ(bus->roles[ROLE_AB], slotof("BUS/CHAN/AB"));
  EXPECT_EQ(bus->roles[ROLE_SCENE_ISOLATE], slotof("BUS/CHAN/SCENE/ISOLATE"));
  EXPECT_EQ(bus->roles[ROLE_EQBAND_GAIN], slotof("BUS/CHAN/EQBAND/GAIN"));
  EXPECT_NE(slotof("BUS/CHAN/LEVEL"), slotof("MIX/CHAN/LEVEL"));
}

TEST_F(CHANNELTEST, AuxAndMasterHavePluginRolesButNoSendsOrMicPreamp) {
  ASSERT_TRUE(build(channels()));
  struct CASE {
    const char* path;
    int type;
  };
  for (CASE c : {CASE{"AUX/CHAN", CHANTYPE_AUX}, CASE{"MASTER/CHAN", CHANTYPE_MASTER}}) {
    AOBJECT_CHAN* chan = aschan(object(c.path));
    ASSERT_NE(chan, nullptr) << c.path;
    EXPECT_EQ(chan->chantype(), c.type);
    EXPECT_EQ(chan->roles[ROLE_INSERT_IDENT], slotof((std::string(c.path) + "/INSERT/IDENT").c_str()))
        << c.path;
    EXPECT_EQ(chan->roles[ROLE_DYNSLOT], slotof((std::string(c.path) + "/DYNSLOT").c_str())) << c.path;
    EXPECT_EQ(chan->roles[ROLE_AUXSEND], -1) << c.path;
    EXPECT_EQ(chan->roles[ROLE_AUXSEND_LEVEL], -1) << c.path;
    EXPECT_EQ(chan->roles[ROLE_MIC_TRIM], -1) << c.path;
  }
}

TEST_F(CHANNELTEST, AGroupWithNoInstancesIsAbsentWithItsCompanionRolesAndUnreported) {
  // The master channel is given no EQ band and no dynamics band: their groups and the
  // EQEXIST/CUREQ and DYNEXIST/CURDYN roles go to -1, with no report.
  ASSERT_TRUE(build(channels()));
  AOBJECT_CHAN* master = aschan(object("MASTER/CHAN"));
  ASSERT_NE(master, nullptr);
  ASSERT_GE(slotof("MASTER/CHAN/EQBAND"), 0);
  master->resolve();
  EXPECT_EQ(reports(), 0);
  for (int r : {ROLE_EQBAND, ROLE_EQEXIST, ROLE_CUREQ, ROLE_DYN, ROLE_DYNEXIST, ROLE_CURDYN,
                ROLE_FIELD, ROLE_INSERT, ROLE_SCENE}) {
    EXPECT_EQ(master->roles[r], -1) << "role " << r;
  }
  // Roles of the absent group's members and the unchecked channel roles keep their slots.
  EXPECT_EQ(master->roles[ROLE_EQBAND_GAIN], slotof("MASTER/CHAN/EQBAND/GAIN"));
  EXPECT_EQ(master->roles[ROLE_EQSHADE], slotof("MASTER/CHAN/EQSHADE"));
  EXPECT_EQ(changroupcount(master, ROLE_EQBAND), 0);
  EXPECT_EQ(channested(master, ROLE_EQBAND_GAIN, 0), nullptr);

  // With EQ bands the same roles stay: the mix channel has four bands.
  AOBJECT_CHAN* mix = aschan(object("MIX/CHAN", 1));
  ASSERT_NE(mix, nullptr);
  EXPECT_EQ(mix->roles[ROLE_EQBAND], slotof("MIX/CHAN/EQBAND"));
  EXPECT_EQ(mix->roles[ROLE_CUREQ], slotof("MIX/CHAN/CUREQ"));
  EXPECT_EQ(changroupcount(mix, ROLE_EQBAND), 4);
  AOBJECT* gain = channested(mix, ROLE_EQBAND_GAIN, 3);
  ASSERT_NE(gain, nullptr);
  EXPECT_EQ(gain->type, typeofpath("MIX/CHAN/EQBAND/GAIN"));
  EXPECT_EQ(gain->parent, object("MIX/CHAN/EQBAND", 1, 3));
  EXPECT_EQ(channested(mix, ROLE_EQBAND_GAIN, 4), nullptr);
}

TEST_F(CHANNELTEST, StripsAreChannelsWithAnAllAbsentTable) {
  ASSERT_TRUE(build(channels()));
  for (AOBJECT* strip : {object("WORK/CHAN", 1), object("ORV/CHAN", 1, 1)}) {
    AOBJECT_CHAN* chan = aschan(strip);
    ASSERT_NE(chan, nullptr);
    EXPECT_TRUE(chan->ischannel());
    EXPECT_EQ(chan->chantype(), CHANTYPE_NONE);
    for (int r = 0; r < CHANROLE_COUNT; r++) EXPECT_EQ(chan->roles[r], -1) << "role " << r;
  }
}

TEST_F(CHANNELTEST, MissingRequiredMembersAreReportedOnceEachAndTheChecksGoOn) {
  // The mix channel lacks LEVEL, the on-channel EQSHADE and the bands' Q; the bus lacks
  // nothing.
  const std::string text =
      "HIERARCHY {\n SECTION MIX {\n  SECTION CHAN ( count=3 ) {\n"
      "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n   OBJECT CURRENT\n"
      "   OBJECT LOCKED\n   OBJECT ON\n"
      "   OBJECT EQEXIST\n   OBJECT EQON\n   OBJECT EQGAIN\n   OBJECT CUREQ\n"
      "   SECTION EQBAND ( count=2 ) {\n    OBJECT ON\n    OBJECT EQTYPE\n    OBJECT GAIN\n"
      "    OBJECT FREQUENCY\n   }\n  }\n }\n"
      " SECTION BUS {\n  SECTION CHAN {\n" + requiredmembers("   ") + "  }\n }\n}\n";
  ASSERT_TRUE(build(text));
  AOBJECT_CHAN* mix = aschan(object("MIX/CHAN", 2));
  ASSERT_NE(mix, nullptr);
  mix->resolve();
  EXPECT_EQ(reports(), 3);
  // A missing member keeps its entry; the accessor still gives nothing for it.
  EXPECT_EQ(mix->roles[ROLE_LEVEL], slotof("MIX/CHAN/LEVEL"));
  EXPECT_EQ(chanmember(mix, ROLE_LEVEL), nullptr);
  EXPECT_EQ(channested(mix, ROLE_EQBAND_Q, 1), nullptr);
  EXPECT_EQ(chanmember(mix, ROLE_ON), object("MIX/CHAN/ON", 2));

  clearreports();
  AOBJECT_CHAN* bus = aschan(object("BUS/CHAN"));
  ASSERT_NE(bus, nullptr);
  bus->resolve();
  EXPECT_EQ(reports(), 0);
}

TEST_F(CHANNELTEST, AccessorsNeverReadAnEmptyMemberSlot) {
  // SOLO, METER and ROUTE are in the dictionary (entry >= 0) but not configured: their
  // slots hold no instance. The accessors give null instead of reading the slot.
  ASSERT_TRUE(build(channels()));
  AOBJECT_CHAN* mix = aschan(object("MIX/CHAN"));
  ASSERT_NE(mix, nullptr);
  for (int r : {ROLE_SOLO, ROLE_METER, ROLE_ROUTE, ROLE_AUTOMATE}) {
    ASSERT_GE(mix->roles[r], 0) << "role " << r;
    EXPECT_EQ(mix->membercount[mix->roles[r]], 0) << "role " << r;
    EXPECT_EQ(chanmember(mix, r), nullptr) << "role " << r;
  }
  // Nested roles, out-of-range roles and indices, a null channel: null or 0.
  EXPECT_EQ(chanmember(mix, ROLE_EQBAND_GAIN), nullptr);
  EXPECT_EQ(chanmember(mix, -1), nullptr);
  EXPECT_EQ(chanmember(mix, CHANROLE_COUNT), nullptr);
  EXPECT_EQ(channested(mix, ROLE_LEVEL, 0), nullptr);
  EXPECT_EQ(channested(mix, ROLE_EQBAND_GAIN, -1), nullptr);
  EXPECT_EQ(changroupcount(nullptr, ROLE_EQBAND), 0);
  EXPECT_EQ(chanmember(nullptr, ROLE_LEVEL), nullptr);
  EXPECT_EQ(chanmember(mix, ROLE_LEVEL), object("MIX/CHAN/LEVEL"));
}

TEST_F(CHANNELTEST, KnobAndFieldTypesMapToTheChannelsEntries) {
  ASSERT_TRUE(build(channels()));
  AOBJECT_CHAN* mix = aschan(object("MIX/CHAN"));
  ASSERT_NE(mix, nullptr);
  struct CASE {
    const char* path;
    int role;  // -1: maps to nothing
  };
  const CASE eq[] = {
      {"WORK/CHAN/EQBANDK/GAIN", ROLE_EQBAND_GAIN},    {"SELECT/EQBAND/GAIN", ROLE_EQBAND_GAIN},
      {"WORK/CHAN/EQBANDK/FREQ", ROLE_EQBAND_FREQUENCY}, {"SELECT/EQBAND/Q", ROLE_EQBAND_Q},
      {"WORK/CHAN/EQBANDK/TYPE", ROLE_EQBAND_EQTYPE},  {"SELECT/EQBAND/EQTYPE", ROLE_EQBAND_EQTYPE},
      {"SELECT/EQBAND/ON", -1},                        {"MIX/CHAN/EQBAND/GAIN", -1},
  };
  for (const CASE& c : eq) {
    ASSERT_GE(findtypepath(c.path), 0) << c.path;
    EXPECT_EQ(mix->memberindex(findtypepath(c.path)), c.role < 0 ? -1 : mix->roles[c.role]) << c.path;
  }
  EXPECT_EQ(mix->memberindex(-1), -1);
  const CASE field[] = {
      {"SELECT/FIELD/ON", ROLE_FIELD_ON},         {"SELECT/FIELD/XPAN", ROLE_FIELD_XPAN},
      {"SELECT/FIELD/SPKRON", ROLE_FIELD_SPKRON}, {"SELECT/FIELD/FIELDSEL", -1},
      {"SELECT/EQBAND/GAIN", -1},
  };
  for (const CASE& c : field) {
    ASSERT_GE(findtypepath(c.path), 0) << c.path;
    EXPECT_EQ(mix->fieldmemberindex(findtypepath(c.path)), c.role < 0 ? -1 : mix->roles[c.role])
        << c.path;
  }
  // Entries, not role numbers: the mix channel has an EQ band gain slot.
  EXPECT_EQ(mix->memberindex(typeofpath("SELECT/EQBAND/GAIN")), slotof("MIX/CHAN/EQBAND/GAIN"));
  // A work strip's table is all -1, so every type gives -1 there.
  AOBJECT_CHAN* strip = aschan(object("WORK/CHAN"));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->memberindex(typeofpath("SELECT/EQBAND/GAIN")), -1);
}

}  // namespace
