#include "objects/aobject.h"

#include <gtest/gtest.h>

TEST(Aobject, Defaults) {
  AOBJECT o;
  EXPECT_EQ(o.classcode, 223);
  EXPECT_EQ(o.index, -1);
  EXPECT_EQ(o.automode, AUTOMODE_OFF);
  EXPECT_EQ(o.flag, 1);
  EXPECT_EQ(o.group, -1);
  EXPECT_EQ(o.range, 1);
}
