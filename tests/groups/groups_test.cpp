// Groups: the group key, leaving and joining, protection, fader offsets, the group mode and
// the group text written and read back.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "groupfixture.h"
#include "objects/channel.h"

namespace {

class GroupsTest : public GROUPTREE {
 protected:
  // The group key in add mode on each object in turn.
  void addall(std::initializer_list<AOBJECT*> objects) {
    consolestate.groupadd = GROUPADD_ADD;
    for (AOBJECT* o : objects) consolestate.groupobjects(o);
  }
  AOBJECT* grpindic(int strip) { return object("ORV/CHAN/GRPINDIC", 0, strip); }
};

TEST_F(GroupsTest, TwoFaderGroupRoundTripKeepsOffsets) {
  fader(0)->storevalue(2);  // table -5
  fader(1)->storevalue(1);  // table -20
  addall({fader(0), fader(1)});
  ASSERT_EQ(members(0), (std::vector<AOBJECT*>{fader(1), fader(0)}));
  EXPECT_EQ(offset(0), -5.0);
  EXPECT_EQ(offset(1), -20.0);

  // The first fader of the list writes 0, the other its offset relative to it.
  const std::string text = printed(false);
  EXPECT_EQ(text, path(fader(1)) + ":0;" + path(fader(0)) + ":15;");

  ASSERT_TRUE(consolestate.parsegroups(("[BASE]\n" + text + "\n").c_str()));
  // Joined in text order, so the list is reversed, with exactly the printed offsets.
  ASSERT_EQ(members(0), (std::vector<AOBJECT*>{fader(0), fader(1)}));
  EXPECT_EQ(offset(1), 0.0);
  EXPECT_EQ(offset(0), 15.0);
  EXPECT_EQ(fader(0)->group, 0);
  EXPECT_EQ(fader(1)->group, 0);
  // Printing again keeps the difference; the new first fader writes 0.
  EXPECT_EQ(printed(false), path(fader(0)) + ":0;" + path(fader(1)) + ":-15;");
  // The recorder strips showing the channels show the group.
  EXPECT_EQ(grpindic(0)->getvalue(), 1);
  EXPECT_EQ(grpindic(1)->getvalue(), 1);
}

TEST_F(GroupsTest, PrintedOffsetsAreClampedAndSeparatedByOneLineFeed) {
  addall({fader(0), fader(1)});
  consolestate.groupcur = -1;
  addall({fader(2), fader(3)});
  offset(0) = 50000.7;
  offset(1) = 0.0;
  offset(2) = -3.9;
  offset(3) = 0.0;
  // Group 0 lists fader 1 first, group 1 fader 3.
  EXPECT_EQ(printed(false), path(fader(1)) + ":0;" + path(fader(0)) + ":10000;\n" +
                                path(fader(3)) + ":0;" + path(fader(2)) + ":-3;");
  EXPECT_EQ(printed(true), "");
}

TEST_F(GroupsTest, GroupDissolvesWhenOneMemberIsLeft) {
  addall({onkey(0), onkey(1), onkey(2)});
  ASSERT_EQ(members(0).size(), 3u);
  EXPECT_TRUE(consolestate.ungroup(onkey(1), 0));
  EXPECT_EQ(onkey(1)->group, -1);
  EXPECT_EQ(members(0).size(), 2u);
  EXPECT_TRUE(consolestate.ungroup(onkey(0), 0));
  EXPECT_EQ(consolestate.groupheads[0], nullptr);
  EXPECT_EQ(onkey(0)->group, -1);
  EXPECT_EQ(onkey(2)->group, -1);
  EXPECT_EQ(onkey(2)->nextingroup, nullptr);
  // An object in no group is "removed" at once.
  EXPECT_TRUE(consolestate.ungroup(onkey(3), 0));
}

TEST_F(GroupsTest, LeavingClearsTheGroupIndicator) {
  addall({fader(0), fader(1), fader(2)});
  EXPECT_EQ(grpindic(2)->getvalue(), 1);
  EXPECT_TRUE(consolestate.ungroup(fader(2), 0));
  EXPECT_EQ(grpindic(2)->getvalue(), 0);
  EXPECT_EQ(grpindic(0)->getvalue(), 1);
}

TEST_F(GroupsTest, ProtectionByFlagsAndGroupKind) {
  struct CASE {
    int32_t groupflags;
    int flags;
    bool removed;
  };
  const CASE cases[] = {
      {0, 0, true},
      {GROUPFLAG_MONITOR, 0, false},
      {GROUPFLAG_MONITOR, UNGROUP_FORCE, true},
      {GROUPFLAG_MONITOR, UNGROUP_MONITOR, true},
      {GROUPFLAG_EXTERNAL, 0, false},
      {GROUPFLAG_EXTERNAL, UNGROUP_FORCE, true},
      {GROUPFLAG_EXTERNAL, UNGROUP_MONITOR, false},
      {GROUPFLAG_EXTERNAL, UNGROUP_MONITOR | UNGROUP_FORCE, false},
  };
  for (const CASE& c : cases) {
    for (int g = 0; g < GROUP_COUNT; g++) consolestate.groupheads[g] = nullptr;
    for (int n = 0; n < 3; n++) {
      onkey(n)->group = -1;
      onkey(n)->nextingroup = nullptr;
    }
    consolestate.groupcur = -1;
    addall({onkey(0), onkey(1), onkey(2)});
    consolestate.groupflags[0] = c.groupflags;
    EXPECT_EQ(consolestate.ungroup(onkey(0), c.flags), c.removed)
        << c.groupflags << " " << c.flags;
    EXPECT_EQ(onkey(0)->group, c.removed ? -1 : 0);
    EXPECT_EQ(members(0).size(), c.removed ? 2u : 3u);
  }
}

TEST_F(GroupsTest, GroupKeyModes) {
  // Select mode without a current group: a new group is started and ADD pressed.
  consolestate.groupadd = GROUPADD_SELECT;
  consolestate.groupobjects(onkey(0));
  EXPECT_EQ(consolestate.groupcur, 0);
  EXPECT_EQ(onkey(0)->group, -1);
  EXPECT_EQ(consolestate.groupused, 1);

  // Toggle joins, and toggles out again.
  consolestate.groupadd = GROUPADD_TOGGLE;
  consolestate.groupobjects(onkey(0));
  consolestate.groupobjects(onkey(1));
  consolestate.groupobjects(onkey(2));
  EXPECT_EQ(members(0).size(), 3u);
  consolestate.groupobjects(onkey(2));
  EXPECT_EQ(onkey(2)->group, -1);
  EXPECT_EQ(members(0).size(), 2u);

  // Remove mode (any other value) only removes.
  consolestate.groupadd = 2;
  consolestate.groupobjects(onkey(3));
  EXPECT_EQ(onkey(3)->group, -1);
  consolestate.groupobjects(onkey(1));
  EXPECT_EQ(onkey(1)->group, -1);
  EXPECT_EQ(onkey(0)->group, -1);  // the last member does not stay alone

  // Select mode on a grouped object makes its group current.
  consolestate.groupcur = -1;
  addall({onkey(0), onkey(1)});
  consolestate.groupcur = 5;
  consolestate.groupadd = GROUPADD_SELECT;
  consolestate.groupobjects(onkey(1));
  EXPECT_EQ(consolestate.groupcur, onkey(1)->group);
}

TEST_F(GroupsTest, SuspendedGroupsTheKeyRemovesFromTheGroup) {
  addall({onkey(0), onkey(1), onkey(2)});
  hold("MONLOWER/GROUP/SUB");
  consolestate.groupadd = GROUPADD_SELECT;
  consolestate.groupobjects(onkey(1));
  EXPECT_EQ(onkey(1)->group, -1);
  EXPECT_EQ(members(0).size(), 2u);
}

TEST_F(GroupsTest, JoiningTakesTheFirstMembersValueAndEqBands) {
  onkey(0)->storevalue(1);
  addall({onkey(0), onkey(1)});
  EXPECT_EQ(onkey(1)->getvalue(), 1);

  // EQ on of channel 2 joins a group headed by channel 3's EQ on: the bands follow.
  AOBJECT* band3gain = object("MIX/CHAN/EQBAND/GAIN", 3, 1);
  AOBJECT* band3q = object("MIX/CHAN/EQBAND/Q", 3, 0);
  band3gain->storevalue(7);
  band3q->storevalue(4);
  object("MIX/CHAN/EQON", 3)->storevalue(1);
  consolestate.groupcur = -1;
  addall({object("MIX/CHAN/EQON", 3), object("MIX/CHAN/EQON", 2)});
  EXPECT_EQ(object("MIX/CHAN/EQON", 2)->getvalue(), 1);
  EXPECT_EQ(object("MIX/CHAN/EQBAND/GAIN", 2, 1)->getvalue(), 7);
  EXPECT_EQ(object("MIX/CHAN/EQBAND/Q", 2, 0)->getvalue(), 4);
  // An ordinary key joining copies no bands.
  EXPECT_EQ(object("MIX/CHAN/EQBAND/GAIN", 0, 1)->getvalue(), 0);
}

TEST_F(GroupsTest, RegroupFadersShiftsOffsetsByTheHighestMovingFader) {
  addall({fader(0), fader(1), fader(2)});
  // Fader 0 at the top, 1 in the middle with a stale offset, 2 at 0.
  fader(0)->storevalue(3);
  fader(1)->storevalue(2);  // table -5
  fader(2)->storevalue(0);
  offset(0) = 1.0;
  offset(1) = -8.0;
  offset(2) = 4.0;
  consolestate.regroupfaders(0);
  EXPECT_EQ(offset(0), 4.0);     // + (-5 - -8)
  EXPECT_EQ(offset(1), -5.0);
  EXPECT_EQ(offset(2), -100.0);  // table value at 0

  // No fader in the middle: the top fader with the smallest offset sets the shift.
  fader(1)->storevalue(3);
  offset(0) = 6.0;
  offset(1) = 2.0;
  consolestate.regroupfaders(0);
  EXPECT_EQ(offset(1), 10.0);  // + (10 - 2)
  EXPECT_EQ(offset(0), 14.0);
}

TEST_F(GroupsTest, AllGroupsInUse) {
  for (int g = 0; g < GROUP_COUNT; g++) consolestate.groupheads[g] = onkey(3);
  consolestate.groupcur = -1;
  EXPECT_EQ(consolestate.allocgroup(), -1);
  EXPECT_EQ(consolestate.groupcur, -1);
  // The group key has no group to put the object in: nothing changes.
  consolestate.groupadd = GROUPADD_ADD;
  consolestate.groupobjects(onkey(0));
  EXPECT_EQ(onkey(0)->group, -1);
  EXPECT_EQ(consolestate.groupcur, -1);
  // External groups fill every place: a group text read now has nowhere to go.
  for (int g = 0; g < GROUP_COUNT; g++) consolestate.groupflags[g] = GROUPFLAG_EXTERNAL;
  const std::string text = "[BASE]\n" + path(onkey(0)) + ";" + path(onkey(1)) + ";";
  EXPECT_TRUE(consolestate.parsegroups(text.c_str()));
  EXPECT_EQ(onkey(0)->group, -1);
  EXPECT_EQ(onkey(1)->group, -1);
  for (int g = 0; g < GROUP_COUNT; g++) consolestate.groupheads[g] = nullptr;
}

TEST_F(GroupsTest, GroupApplies) {
  addall({onkey(0), onkey(1)});
  consolestate.groupcur = -1;
  addall({onkey(2), onkey(3)});
  consolestate.groupflags[1] = GROUPFLAG_EXTERNAL;
  struct CASE {
    int group;
    CHANGE_SOURCE source;
    bool applies;
  };
  const CASE cases[] = {
      {0, SRC_INTERN, true},  {0, SRC_UI, true},       {0, SRC_GRC, true},
      {0, SRC_COPY, false},   {1, SRC_COPY, false},    {0, SRC_RECALL, false},
      {1, SRC_RECALL, true},  {0, SRC_EXTERN, false},  {1, SRC_EXTERN, true},
      {1, SRC_GROUP, false},  {-1, SRC_UI, false},     {1, SRC_TIMED, false},
  };
  for (const CASE& c : cases) {
    EXPECT_EQ(consolestate.groupapplies(c.group, c.source), c.applies)
        << c.group << " " << c.source;
  }
  // The key's value is not what suspends the groups: holding it down is.
  object("MONLOWER/GROUP/SUB")->storevalue(1);
  EXPECT_TRUE(consolestate.groupsenabled());
  hold("MONLOWER/GROUP/SUB");
  EXPECT_FALSE(consolestate.groupsenabled());
  EXPECT_FALSE(consolestate.groupapplies(0, SRC_UI));
  EXPECT_FALSE(consolestate.groupapplies(1, SRC_RECALL));
}

TEST_F(GroupsTest, GroupModeSwitch) {
  AOBJECT* add = object("MONLOWER/GROUP/ADD");
  AOBJECT* sub = object("MONLOWER/GROUP/SUB");
  AOBJECT* led0 = object("MONLOWER/GROUP/LEDS", 0);
  AOBJECT* led1 = object("MONLOWER/GROUP/LEDS", 1);
  AOBJECT* led2 = object("MONLOWER/GROUP/LEDS", 2);
  led0->storevalue(1);
  add->storevalue(1);
  sub->storevalue(1);
  // A current group of one member is given up with the mode.
  consolestate.groupadd = GROUPADD_ADD;
  consolestate.groupobjects(onkey(0));
  ASSERT_EQ(onkey(0)->group, 0);
  consolestate.setgroupmode(ROLE_ON);
  EXPECT_EQ(onkey(0)->group, -1);
  EXPECT_EQ(led0->getvalue(), 0);
  EXPECT_EQ(led1->getvalue(), 1);
  EXPECT_EQ(add->getvalue(), 0);
  EXPECT_EQ(sub->getvalue(), 0);
  EXPECT_EQ(consolestate.groupmode, ROLE_ON);
  EXPECT_EQ(consolestate.groupcur, -1);
  EXPECT_EQ(consolestate.groupadd, GROUPADD_SELECT);

  // The same mode again changes nothing.
  consolestate.groupadd = GROUPADD_ADD;
  consolestate.setgroupmode(ROLE_ON);
  EXPECT_EQ(consolestate.groupadd, GROUPADD_ADD);

  consolestate.setgroupmode(ROLE_SOLO);
  EXPECT_EQ(led1->getvalue(), 0);
  EXPECT_EQ(led2->getvalue(), 1);
  EXPECT_EQ(groupmodeled(ROLE_SEL), 0);
  EXPECT_EQ(groupmodeled(ROLE_LEVEL), 0);
  EXPECT_EQ(groupmodeled(ROLE_CURDYN), 2);
  EXPECT_EQ(groupmodeled(CHANROLE_COUNT), -1);
}

TEST_F(GroupsTest, BaseAndMonitorSectionsAndStemSlots) {
  const std::string text = "[BASE]\n" + path(fader(0)) + ":3;" + path(fader(1)) + ":-2;\n" +
                           path(onkey(0)) + ";\n[MONITOR]\n" + path(onkey(1)) + ":2;" +
                           path(onkey(2)) + ":2;\n";
  ASSERT_TRUE(consolestate.parsegroups(text.c_str()));
  EXPECT_EQ(members(0), (std::vector<AOBJECT*>{fader(1), fader(0)}));
  EXPECT_EQ(offset(0), 3.0);
  EXPECT_EQ(offset(1), -2.0);
  // A line of one member makes a group of one.
  EXPECT_EQ(members(1), (std::vector<AOBJECT*>{onkey(0)}));
  EXPECT_EQ(consolestate.groupflags[1], 0);
  EXPECT_EQ(members(2), (std::vector<AOBJECT*>{onkey(2), onkey(1)}));
  EXPECT_EQ(consolestate.groupflags[2], GROUPFLAG_MONITOR);
  EXPECT_EQ(consolestate.stemgroup[2], 2);
  EXPECT_EQ(consolestate.stemgroup[0], -1);
  // The monitor section writes the stem slot of its members.
  EXPECT_EQ(printed(true), path(onkey(2)) + ":2;" + path(onkey(1)) + ":2;");
  EXPECT_EQ(printed(false), path(fader(1)) + ":0;" + path(fader(0)) + ":5;\n" +
                                path(onkey(0)) + ";");
}

TEST_F(GroupsTest, ExternalGroupSurvivesTheParseAndIsNeverPrinted) {
  addall({onkey(0), onkey(1)});
  consolestate.groupflags[0] = GROUPFLAG_EXTERNAL;
  consolestate.groupcur = -1;
  addall({onkey(2), onkey(3)});
  ASSERT_EQ(printed(false), path(onkey(3)) + ";" + path(onkey(2)) + ";");

  // The text names a member of the external group: it stays where it is.
  const std::string text = "[BASE]\n" + path(onkey(0)) + ";" + path(fader(0)) + ";" +
                           path(fader(1)) + ";";
  ASSERT_TRUE(consolestate.parsegroups(text.c_str()));
  EXPECT_EQ(members(0), (std::vector<AOBJECT*>{onkey(1), onkey(0)}));
  EXPECT_EQ(consolestate.groupflags[0], GROUPFLAG_EXTERNAL);
  EXPECT_EQ(onkey(2)->group, -1);
  EXPECT_EQ(onkey(3)->group, -1);
  EXPECT_EQ(fader(0)->group, 1);
  EXPECT_EQ(printed(false), path(fader(1)) + ":0;" + path(fader(0)) + ":0;");
  EXPECT_EQ(printed(true), "");

  // A null text only dissolves the console's own groups.
  ASSERT_TRUE(consolestate.parsegroups(nullptr));
  EXPECT_EQ(fader(0)->group, -1);
  EXPECT_EQ(members(0).size(), 2u);
}

TEST_F(GroupsTest, LongPathsDoNotLoseTheLaterGroups) {
  // A member path as long as any the writer puts out (here one this console does not
  // know) is skipped, and the groups after it are read.
  const std::string longpath(GROUPPATH_MAX, 'Q');
  const std::string text = "[BASE]\n" + longpath + ":4;" + path(fader(0)) + ";\n" +
                           path(onkey(0)) + ";" + path(onkey(1)) + ";";
  ASSERT_TRUE(consolestate.parsegroups(text.c_str()));
  EXPECT_EQ(members(0), (std::vector<AOBJECT*>{fader(0)}));
  EXPECT_EQ(members(1), (std::vector<AOBJECT*>{onkey(1), onkey(0)}));

  // A longer path than the writer ever puts out ends the parse; what was read stays.
  const std::string toolong = "[BASE]\n" + path(onkey(2)) + ";" + path(onkey(3)) + ";\n" +
                              std::string(GROUPPATH_MAX + 1, 'Q') + ";\n" + path(onkey(0)) +
                              ";" + path(onkey(1)) + ";";
  EXPECT_FALSE(consolestate.parsegroups(toolong.c_str()));
  EXPECT_EQ(members(0), (std::vector<AOBJECT*>{onkey(3), onkey(2)}));
  EXPECT_EQ(onkey(0)->group, -1);
}

TEST_F(GroupsTest, ParseSkipsUnknownItemsAndOddHeadings) {
  const std::string text = "  [OTHER]\n" + path(onkey(0)) + ";nosuchpath:9;" +
                           path(onkey(1)) + "'" + path(onkey(2)) + ";\n\n\n" +
                           path(onkey(3)) + ";[MONITOR";
  ASSERT_TRUE(consolestate.parsegroups(text.c_str()));
  EXPECT_EQ(members(0), (std::vector<AOBJECT*>{onkey(2), onkey(1), onkey(0)}));
  // An unterminated heading ends the text; the group before it stays.
  EXPECT_EQ(members(1), (std::vector<AOBJECT*>{onkey(3)}));
}

TEST_F(GroupsTest, GrowText) {
  char* buffer = nullptr;
  int32_t capacity = 0;
  ASSERT_TRUE(CONSOLESTATE::growtext(&buffer, &capacity));
  EXPECT_EQ(capacity, GROUPTEXT_STEP);
  EXPECT_STREQ(buffer, "");
  std::memset(buffer, 'x', 10);
  buffer[10] = '\0';
  ASSERT_TRUE(CONSOLESTATE::growtext(&buffer, &capacity));
  EXPECT_EQ(capacity, 2 * GROUPTEXT_STEP);
  EXPECT_STREQ(buffer, "xxxxxxxxxx");
  std::free(buffer);
}

TEST_F(GroupsTest, LargeGroupReadsBackWhole) {
  // One group of every EQ band gain and frequency: more text than one step of the buffer.
  std::string text = "[BASE]\n";
  std::string expected;
  for (int c = 0; c < GROUPTREE_CHANNELS; c++) {
    for (int b = 0; b < 2; b++) {
      for (const char* knob : {"MIX/CHAN/EQBAND/GAIN", "MIX/CHAN/EQBAND/FREQUENCY"}) {
        const std::string item = path(object(knob, c, b)) + ";";
        text += item;
        expected = item + expected;  // joined in text order: the list is reversed
      }
    }
  }
  ASSERT_GT(expected.size(), size_t(GROUPTEXT_STEP));
  ASSERT_TRUE(consolestate.parsegroups(text.c_str()));
  EXPECT_EQ(members(0).size(), size_t(4 * GROUPTREE_CHANNELS));
  EXPECT_EQ(printed(false), expected);
  EXPECT_EQ(consolestate.grouptextsize % GROUPTEXT_STEP, 0);
}

}  // namespace
