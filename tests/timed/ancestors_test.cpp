// Ancestor walks: the owning channel of a member and the index of numbered ancestors.
#include <gtest/gtest.h>

#include "core/objtype.h"
#include "core/aobject.h"
#include "objects/meterlists.h"

namespace {

// Links a few objects by hand through their parent pointers and checks two upward walks: one stops
// at the first object whose ischannel() is true, the other counts the levels whose type is
// numbered. No tree is resolved, so each test sets the links, types and indexes itself. The
// override makes an object count as a channel without any channel data.
class STRIPOBJECT : public AOBJECT {
 public:
  bool ischannel() override { return true; }
};

TEST(ANCESTORS, OwnerChannelIsTheNearestChannelOnTheWalk) {
  AOBJECT top, member, submember;
  STRIPOBJECT strip, outer;
  outer.parent = &top;
  strip.parent = &outer;
  member.parent = &strip;
  submember.parent = &member;
  // outer is a channel too, so a walk that kept the topmost match would fail here.
  EXPECT_EQ(ownerchannel(&submember), &strip);
  EXPECT_EQ(ownerchannel(&member), &strip);
  // The walk begins with the object itself, so a channel is its own owner.
  EXPECT_EQ(ownerchannel(&strip), &strip);
  EXPECT_EQ(ownerchannel(&top), nullptr);
  EXPECT_EQ(ownerchannel(nullptr), nullptr);
}

TEST(ANCESTORS, NumberedIndexCountsNumberedLevelsUpwards) {
  // MIX/CHAN[5]/AUXSEND[2]/LEVEL: the numbered levels are AUXSEND (2), then CHAN (5).
  AOBJECT mix, chan, send, level;
  mix.type = typeofpath("MIX");
  chan.type = typeofpath("MIX/CHAN");
  send.type = typeofpath("MIX/CHAN/AUXSEND");
  level.type = typeofpath("MIX/CHAN/AUXSEND/LEVEL");
  ASSERT_GE(level.type, 0);
  ASSERT_NE(objtype(chan.type).flags & OBJFLAG_NUMBERED, 0u);
  ASSERT_NE(objtype(send.type).flags & OBJFLAG_NUMBERED, 0u);
  ASSERT_EQ(objtype(level.type).flags & OBJFLAG_NUMBERED, 0u);
  chan.parent = &mix;
  send.parent = &chan;
  level.parent = &send;
  chan.index = 5;
  send.index = 2;
  level.index = 0;
  struct CASE {
    AOBJECT* object;
    int n;
    int expected;
  };
  // level is not numbered and is skipped, while a numbered start counts as n = 0: send gives 2,
  // then 5.
  const CASE cases[] = {
      {&level, 0, 2}, {&level, 1, 5}, {&level, 2, 0},  // walks off the top
      {&send, 0, 2},  {&send, 1, 5},  {&chan, 0, 5},   {&mix, 0, 0}, {nullptr, 0, 0},
  };
  for (const CASE& c : cases) EXPECT_EQ(numberedindex(c.object, c.n), c.expected) << c.n;
}

}  // namespace
