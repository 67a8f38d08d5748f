#include "platform/ticks.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Ticks, ClocksAdvanceAndAgree) {
  EXPECT_EQ(plat::performancefrequency(), 1'000'000'000);
  int64_t c0 = plat::performancecounter();
  uint32_t t0 = plat::tickcount();
  plat::sleepms(20);
  int64_t c1 = plat::performancecounter();
  uint32_t t1 = plat::tickcount();
  EXPECT_GE(c1 - c0, 20'000'000);
  EXPECT_GE(t1 - t0, 19u);
  // both read the same clock: the tick count is the counter in milliseconds, cut to 32 bits
  EXPECT_LE(t1 - static_cast<uint32_t>(c1 / 1'000'000), 50u);
}

TEST(TicksMT, ThreadIdsDifferPerThread) {
  uint32_t mine = plat::currentthreadid(), other = 0;
  EXPECT_EQ(mine, plat::currentthreadid());
  std::thread([&] { other = plat::currentthreadid(); }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(other, mine);
}
