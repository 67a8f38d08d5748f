/*
 * Checks the growable array CARRAY mainly through its size and allocated size, which show when
 * storage is made, kept or freed. The tests cover the growth step, reserving, writing past the end
 * and elements that own something, using ASTRING's holder count to show that moved elements keep
 * their references. Indexes outside the elements must end in an assertion.
 */
#include "foundation/carray.h"

#include <gtest/gtest.h>

#include <string>

TEST(Carray, GrowthFollowsTheGrowByStep) {
  struct CASE {
    int growby;
    int first;   // size set first
    int second;  // size set next
    int allocfirst;
    int allocsecond;
  };
  // When the allocation is too small, the new one is the larger of the request and the old
  // allocation plus the step. For {3, 10, 11} that is 10 + 3 = 13; for {0, 10, 30} the step of 4
  // reaches only 14, so 30 wins.
  const CASE cases[] = {
      {0, 1, 5, 4, 8},              // step size/8 clamped up to 4
      {0, 40, 41, 40, 45},          // step 40/8 = 5
      {0, 10000, 10001, 10000, 11024},  // step clamped down to 1024
      {0, 10, 30, 10, 30},          // the request is larger than allocation + step
      {3, 10, 11, 10, 13},          // fixed step
      {1000, 1000, 1001, 1000, 2000},
  };
  for (const CASE& c : cases) {
    CARRAY<int> a;
    a.setsize(c.first, c.growby);
    EXPECT_EQ(a.getallocsize(), c.allocfirst) << c.growby << " " << c.first;
    // No step is passed, so the one from the first call must still apply.
    a.setsize(c.second);
    EXPECT_EQ(a.getallocsize(), c.allocsecond) << c.growby << " " << c.first;
    EXPECT_EQ(a.getsize(), c.second);
  }
}

TEST(Carray, ShrinkingKeepsStorageAndRemoveallFreesIt) {
  CARRAY<int> index;
  index.setsize(1000, 1000);
  index.setsize(0);
  EXPECT_EQ(index.getsize(), 0);
  EXPECT_EQ(index.getallocsize(), 1000);
  // These adds fill the kept storage exactly, so the next one has to grow it by the step of 1000.
  for (int i = 0; i < 1000; ++i) index.add(i);
  EXPECT_EQ(index.getallocsize(), 1000);
  index.add(1000);
  EXPECT_EQ(index.getallocsize(), 2000);
  index.removeall();
  EXPECT_EQ(index.getsize(), 0);
  EXPECT_EQ(index.getallocsize(), 0);
  EXPECT_EQ(index.getdata(), nullptr);
}

// Reserving gives the same storage as growing and shrinking again, and constructs nothing.
TEST(Carray, ReserveMakesStorageWithoutElements) {
  static int built = 0;
  struct COUNTED {
    COUNTED() { ++built; }
  };
  CARRAY<COUNTED> index;
  index.reserve(1000, 1000);
  EXPECT_EQ(built, 0);
  EXPECT_EQ(index.getsize(), 0);
  EXPECT_EQ(index.getallocsize(), 1000);
  // A smaller request changes neither the storage nor the step: going to 1001 below still adds
  // 1000.
  index.reserve(10);
  EXPECT_EQ(index.getallocsize(), 1000);
  index.setsize(1000);
  EXPECT_EQ(index.getallocsize(), 1000);
  index.setsize(1001);
  EXPECT_EQ(index.getallocsize(), 2000);
}

TEST(Carray, SettingBeyondTheEndGrowsToIndexPlusOne) {
  CARRAY<int> a;
  a.setatgrow(4, 7);
  EXPECT_EQ(a.getsize(), 5);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], 0);  // new elements are zero
  EXPECT_EQ(a[4], 7);
  a.setatgrow(2, 9);
  EXPECT_EQ(a.getsize(), 5);
  EXPECT_EQ(a.getat(2), 9);
  EXPECT_EQ(a.add(11), 5);
  EXPECT_EQ(a[5], 11);
}

namespace {
int textrefs(const ASTRING& s) {
  return (reinterpret_cast<const ASTRINGDATA*>(static_cast<const char*>(s)) - 1)->refs;
}
}  // namespace

TEST(Carray, ElementsAreCopiedAsObjects) {
  CARRAY<ASTRING> names;
  ASTRING held("held");
  names.add(held);
  for (int i = 0; i < 100; ++i) names.add(ASTRING(std::to_string(i).c_str()));
  EXPECT_STREQ(names[0], "held");
  EXPECT_STREQ(names[100], "99");
  // "held" took index 0, so names[1] is "0". It must be copied before the old storage goes, or the
  // new element would be built from a destroyed one.
  names.setatgrow(300, names[1]);  // the value lives in the storage that moves
  EXPECT_STREQ(names[300], "0");
  EXPECT_STREQ(names[200], "");
  // One reference is held's own and one belongs to names[0].
  EXPECT_EQ(textrefs(held), 2);  // the element shares the text, across every reallocation
  names.removeall();
  EXPECT_EQ(textrefs(held), 1);
}

TEST(CarrayDeathTest, AccessOutsideTheElementsIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CARRAY<int> a;
  a.setsize(3);
  // With three elements the valid indexes are 0 to 2, so 3 is the first one outside.
  EXPECT_DEATH(a[3], "Assertion failed in carray");
  EXPECT_DEATH(a[-1], "Assertion failed in carray");
  EXPECT_DEATH(a.setatgrow(-1, 0), "Assertion failed in carray");
  CARRAY<int> none;
  EXPECT_DEATH(none.getat(0), "Assertion failed in carray");
}
