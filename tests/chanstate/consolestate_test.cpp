// The console state record after static construction, its destruction, and the channel
// and strip lookups over a small compiled tree.
#include <cstdlib>
#include <memory>
#include <string>

#include "chanfixture.h"
#include "objects/channel.h"
#include "objects/consolestate.h"

namespace {

// The start state of the surface as construction leaves it (a record of its own: the
// process's one record is shared with every other test): no channel selected or looked at,
// no active parameter, automation Off, the recorder sections on ordinary channels and
// masters, each stem slot on its own field, and the other start values the surface shows.
TEST(CONSOLESTATEINIT, FieldsHoldTheirStartValues) {
  const auto fresh = std::make_unique<CONSOLESTATE>();
  const CONSOLESTATE& s = *fresh;
  struct CASE {
    const char* field;
    long long value;
    long long expected;
  };
  const CASE cases[] = {
      {"undohead", s.undohead, 0},           {"undotail", s.undotail, 0},
      {"undoend", s.undoend, 1},             {"selchan.number", s.selchan.number, -1},
      {"selchan.type", s.selchan.type, 0},   {"lookchan.number", s.lookchan.number, -1},
      {"activeparm", s.activeparm, 95},      {"automodesel", s.automodesel, 6},
      {"stemfield[5]", s.stemfield[5], 5},   {"stemfield[1]", s.stemfield[1], 1},
      {"banks.type[0]", s.banks.type[0], CHANTYPE_CHANNEL},
      {"banks.type[1]", s.banks.type[1], CHANTYPE_MASTER},
      {"bankaux[1]", s.bankaux[1], -1},      {"metersub", s.metersub, -1},
      {"currentset", s.currentset, -1},      {"pageaux", s.pageaux, 3},
      {"engineslot", s.engineslot, -1},      {"stemset", s.stemset, -1},
      {"stemgroup[0]", s.stemgroup[0], -1},  {"stemgroup[5]", s.stemgroup[5], -1},
      {"groupcur", s.groupcur, -1},          {"groupmode", s.groupmode, 13},
      {"groupused", s.groupused, 0},         {"stripsdirty", s.stripsdirty, 1},
      {"locatesel", s.locatesel, -1},        {"tcmemories[9]", s.tcmemories[9], -1},
      {"locatememories[4]", s.locatememories[4], -1},
      {"keypadmode", s.keypadmode, 1},       {"postwindow", s.postwindow, -1},
      {"poststep", s.poststep, -1},          {"sceneaux", s.sceneaux, -1},
      {"scenelevel", s.scenelevel, 2},       {"scenedest", s.scenedest, -1},
      {"scenepagebytes[0]", s.scenepagebytes[0], 1},
      {"bankstep", s.bankstep, 8},           {"membit", s.membit, -1},
      {"keyslot", s.keyslot, -1},            {"orvmode", s.orvmode, 1},
      {"insertsel", s.insertsel, -1},        {"pluginlist[2]", s.pluginlist[2], -1},
      {"configpage[0]", s.configpage[0], -1}, {"configpage[1]", s.configpage[1], 1},
      {"dawcount", s.dawcount, 0},           {"scenecount", s.scenecount, 0},
      {"wakerequest", s.wakerequest, 0},     {"chanrecs[249].used", s.chanrecs[249].used, 0},
      {"latched", s.latched != nullptr, 0},  {"grouptext", s.grouptext != nullptr, 0},
  };
  for (const CASE& c : cases) EXPECT_EQ(c.value, c.expected) << c.field;

  // Texts are empty, the scene index is empty with room for 1000 entries.
  EXPECT_TRUE(s.dawtable[199].host.isempty());
  EXPECT_TRUE(s.dawchoice[1].isempty());
  EXPECT_EQ(s.sceneindex.getsize(), 0);
  EXPECT_GE(s.sceneindex.getallocsize(), 1000);
  for (int g = 0; g < 200; g++) ASSERT_EQ(s.groupheads[g], nullptr) << g;
}

TEST(CONSOLESTATEINIT, EveryTimedChangeNodeIsFreeInArrayOrder) {
  const TIMEDLIST& list = consolestate.timedlist;
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.count, 0);
  const TIMEDCHANGE* node = list.free;
  int n = 0;
  for (; node != nullptr && n <= TIMEDLIST_SIZE; node = node->next, n++) {
    ASSERT_EQ(node, &list.nodes[n]) << n;
  }
  EXPECT_EQ(n, TIMEDLIST_SIZE);
}

TEST(CONSOLESTATEINIT, DestructionFreesTheGroupTextOnceAllocatedOrNot) {
  // The sanitizer reports a leak or a double free; a second record stands in for the one
  // destroyed at exit.
  auto unused = std::make_unique<CONSOLESTATE>();
  unused.reset();
  auto grown = std::make_unique<CONSOLESTATE>();
  grown->grouptext = static_cast<char*>(std::malloc(64));
  grown->grouptextsize = 64;
  grown.reset();
  SUCCEED();
}

TEST(CONSOLESTATEINIT, RequestWakeSetsTheWakeRequest) {
  const uint8_t before = consolestate.wakerequest;
  consolestate.requestwake();
  EXPECT_EQ(consolestate.wakerequest, 1);
  consolestate.wakerequest = before;
}

// ---- Lookups ----

// Eight work strips, two recorder sections of four strips, and channels of every section.
std::string lookuptree() {
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=8 ) {\n   OBJECT SELTYPE\n   OBJECT SELNO\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=4 )\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=6 ) {\n" + requiredmembers("   ") + "  }\n }\n"
         " SECTION BUS {\n  SECTION CHAN ( count=2 ) {\n" + requiredmembers("   ") + "  }\n }\n"
         " SECTION AUX {\n  SECTION CHAN ( count=1 ) {\n" + requiredmembers("   ") + "  }\n }\n"
         " SECTION MASTER {\n  SECTION CHAN ( count=3 ) {\n" + requiredmembers("   ") + "  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT STORE\n }\n"
         "}\n";
}

class LOOKUPTEST : public CHANTREE {
 protected:
  void SetUp() override {
    CHANTREE::SetUp();
    ASSERT_TRUE(build(lookuptree()));
    for (int i = 0; i < 8; i++) showonstrip(i, CHANTYPE_NONE, -1);
  }
  // Work strip i shows (type, number): SELTYPE and SELNO (number + 1) as the strip keeps them.
  void showonstrip(int i, int type, int number) {
    object("WORK/CHAN/SELTYPE", i)->storevalue(type);
    object("WORK/CHAN/SELNO", i)->storevalue(number + 1);
  }
};

TEST_F(LOOKUPTEST, ChannelTurnsTypeAndNumberIntoTheSpecificChannel) {
  struct CASE {
    int type, number;
    const char* path;  // null: no channel
  };
  const CASE cases[] = {
      {0, 0, "MIX/CHAN"},    {0, 5, "MIX/CHAN"},    {1, 1, "BUS/CHAN"}, {2, 0, "AUX/CHAN"},
      {3, 2, "MASTER/CHAN"}, {0, 6, nullptr},       {3, 3, nullptr},    {0, -1, nullptr},
      {4, 0, nullptr},       {8, 0, nullptr},       {-1, 0, nullptr},
  };
  for (const CASE& c : cases) {
    AOBJECT* expected = c.path != nullptr ? object(c.path, c.number) : nullptr;
    if (c.path != nullptr) {
      ASSERT_NE(expected, nullptr);
    }
    EXPECT_EQ(consolestate.channel(c.type, c.number), expected) << c.type << "," << c.number;
  }
  struct COUNT {
    int type, count;
  };
  for (COUNT c : {COUNT{0, 6}, COUNT{1, 2}, COUNT{2, 1}, COUNT{3, 3}, COUNT{4, 0}, COUNT{8, 0}}) {
    EXPECT_EQ(consolestate.channelcount(c.type), c.count) << c.type;
  }
}

TEST_F(LOOKUPTEST, SelectedAndLookChannel) {
  consolestate.selchan = {-1, 0};
  consolestate.lookchan = {-1, 1};
  EXPECT_EQ(consolestate.selectedchannel(), nullptr);
  EXPECT_EQ(consolestate.lookchannel(), nullptr);
  consolestate.selchan = {1, 1};
  consolestate.lookchan = {2, 3};
  EXPECT_EQ(consolestate.selectedchannel(), object("BUS/CHAN", 1));
  EXPECT_EQ(consolestate.lookchannel(), object("MASTER/CHAN", 2));
}

TEST_F(LOOKUPTEST, WorkChannelIsTheChannelTheStripShows) {
  showonstrip(0, CHANTYPE_MIXBUS, 1);
  showonstrip(1, CHANTYPE_CHANNEL, 4);
  // A strip whose SELNO is 0 shows nothing, whatever its SELTYPE says.
  object("WORK/CHAN/SELTYPE", 2)->storevalue(CHANTYPE_CHANNEL);
  object("WORK/CHAN/SELNO", 2)->storevalue(0);
  EXPECT_EQ(consolestate.workchannel(object("WORK/CHAN", 0)), object("BUS/CHAN", 1));
  EXPECT_EQ(consolestate.workchannel(object("WORK/CHAN", 1)), object("MIX/CHAN", 4));
  EXPECT_EQ(consolestate.workchannel(object("WORK/CHAN", 2)), nullptr);
  EXPECT_EQ(consolestate.workchannel(object("WORK/CHAN", 3)), nullptr);  // type 8
  EXPECT_EQ(consolestate.workchannel(nullptr), nullptr);
}

TEST_F(LOOKUPTEST, RecorderStripsFollowTheirSectionsBank) {
  consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MASTER}, {0, 0}, {2, 5}};
  // Ordinary channels scroll by the bank offset; masters ignore it.
  EXPECT_EQ(consolestate.stripchannel(object("ORV/CHAN", 0, 1)), object("MIX/CHAN", 3));
  EXPECT_EQ(consolestate.stripchannel(object("ORV/CHAN", 0, 3)), object("MIX/CHAN", 5));
  EXPECT_EQ(consolestate.stripchannel(object("ORV/CHAN", 1, 2)), object("MASTER/CHAN", 2));
  EXPECT_EQ(consolestate.stripchannel(object("ORV/CHAN", 1, 3)), nullptr);  // no master 3
  EXPECT_EQ(consolestate.stripchannel(nullptr), nullptr);

  AOBJECT* mix3 = object("MIX/CHAN", 3);
  EXPECT_EQ(consolestate.channelstrip(mix3, 0), object("ORV/CHAN", 0, 1));
  EXPECT_EQ(consolestate.channelstrip(mix3, 1), nullptr);                        // shows masters
  EXPECT_EQ(consolestate.channelstrip(object("MIX/CHAN", 1), 0), nullptr);       // scrolled out
  EXPECT_EQ(consolestate.channelstrip(object("MASTER/CHAN", 2), 1), object("ORV/CHAN", 1, 2));
  EXPECT_EQ(consolestate.channelstrip(object("BUS/CHAN", 0), 0), nullptr);
  EXPECT_EQ(consolestate.channelstrip(nullptr, 0), nullptr);
  EXPECT_EQ(consolestate.channelstrip(mix3, 2), nullptr);  // beyond the bank table
  EXPECT_EQ(consolestate.channelstrip(mix3, -1), nullptr);
  consolestate.banks.offset[0] = 0;
  EXPECT_EQ(consolestate.channelstrip(object("MIX/CHAN", 5), 0), nullptr);  // strip 5 of 4
}

TEST_F(LOOKUPTEST, FindWorkStripVisitsEveryStripShowingTheChannel) {
  showonstrip(2, CHANTYPE_CHANNEL, 4);
  showonstrip(5, CHANTYPE_CHANNEL, 4);
  showonstrip(6, CHANTYPE_MIXBUS, 4);  // same number, other type
  int position = 0;
  EXPECT_EQ(consolestate.findworkstrip(CHANTYPE_CHANNEL, 4, &position), object("WORK/CHAN", 2));
  EXPECT_EQ(position, 3);
  EXPECT_EQ(consolestate.findworkstrip(CHANTYPE_CHANNEL, 4, &position), object("WORK/CHAN", 5));
  EXPECT_EQ(position, 6);
  EXPECT_EQ(consolestate.findworkstrip(CHANTYPE_CHANNEL, 4, &position), nullptr);
  EXPECT_EQ(position, 8);
  position = 0;
  EXPECT_EQ(consolestate.findworkstrip(CHANTYPE_AUX, 0, &position), nullptr);
  EXPECT_EQ(position, 8);
}

// Channels and strips are looked up in a table taken from the tree: a tree built again
// (here with more strips, where the old one's storage may come back) is searched as it
// stands, and an assignment stored straight into a strip's members is seen at once.
TEST_F(LOOKUPTEST, FindWorkStripFollowsTheTreeAsItStands) {
  showonstrip(3, CHANTYPE_CHANNEL, 2);
  int position = 0;
  EXPECT_EQ(consolestate.findworkstrip(CHANTYPE_CHANNEL, 2, &position), object("WORK/CHAN", 3));
  std::string more = lookuptree();
  more.replace(more.find("count=8"), 7, "count=12");
  ASSERT_TRUE(build(more));
  EXPECT_EQ(consolestate.channel(CHANTYPE_CHANNEL, 5), object("MIX/CHAN", 5));
  for (int i = 0; i < 12; i++) showonstrip(i, CHANTYPE_NONE, -1);
  position = 0;
  EXPECT_EQ(consolestate.findworkstrip(CHANTYPE_CHANNEL, 2, &position), nullptr);
  EXPECT_EQ(position, 12);
  showonstrip(10, CHANTYPE_CHANNEL, 2);
  position = 0;
  EXPECT_EQ(consolestate.findworkstrip(CHANTYPE_CHANNEL, 2, &position), object("WORK/CHAN", 10));
  EXPECT_EQ(position, 11);
  showonstrip(10, CHANTYPE_MIXBUS, 2);
  position = 0;
  EXPECT_EQ(consolestate.findworkstrip(CHANTYPE_CHANNEL, 2, &position), nullptr);
}

TEST_F(LOOKUPTEST, LatchedTypeIsTheLatchedObjectsType) {
  consolestate.latched = nullptr;
  EXPECT_EQ(consolestate.latchedtype(), 0);
  consolestate.latched = object("MONLOWER/STORE");
  ASSERT_NE(consolestate.latched, nullptr);
  EXPECT_EQ(consolestate.latchedtype(), typeofpath("MONLOWER/STORE"));
}

}  // namespace
