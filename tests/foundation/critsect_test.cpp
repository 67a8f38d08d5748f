#include "foundation/critsect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/tracecapture.h"

TEST(CritsectMT, ReentrantLockIsFreeAfterMatchingUnlocks) {
  CRITSECT cs;
  ASSERT_TRUE(cs.lock());
  ASSERT_TRUE(cs.lock());
  cs.unlock();
  cs.unlock();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    SCOPEDLOCK l(cs);
    entered = l.locked();
  });
  other.join();
  EXPECT_TRUE(entered);
}

TEST(CritsectMT, HeldSectionExcludesOtherThreads) {
  CRITSECT cs;
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      SCOPEDLOCK l(cs);
      SCOPEDLOCK again(cs);  // re-entrant
      ++counter;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 40000);
}

TEST(Critsect, FailedEnterIsReportedAndLeavesSectionUntouched) {
  CRITSECT cs;
  lockfault = 0;
  std::string captured;
  {
    TRACECAPTURE capture;
    {
      CRITSECT::injectfailure();
      SCOPEDLOCK l(cs);
      EXPECT_FALSE(l.locked());
    }
    captured = capture.text();
  }
  EXPECT_EQ(lockfault.load(), 1);
  EXPECT_EQ(captured, "Exception Handled in EnterCriticalSection()\n");
  // the failed SCOPEDLOCK did not unlock: the section is free and balanced
  std::atomic<bool> entered{false};
  std::thread other([&] {
    entered = cs.lock();
    if (entered) cs.unlock();
  });
  other.join();
  EXPECT_TRUE(entered);
  lockfault = 0;
}

// The first destroy frees the section; every later call (the destructor's too) finds it
// freed and frees nothing.
TEST(Critsect, DestroyTwiceDestroysOnce) {
  CRITSECT cs;
  EXPECT_TRUE(cs.destroy());
  EXPECT_FALSE(cs.destroy());
  EXPECT_FALSE(cs.destroy());
  // A section that was held and left is freed the same way, once.
  CRITSECT used;
  ASSERT_TRUE(used.lock());
  used.unlock();
  EXPECT_TRUE(used.destroy());
  EXPECT_FALSE(used.destroy());
}
