#include "platform/thread.h"
#include "platform/ticks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <pthread.h>
#include <thread>

// Runs in a thread of its own so the test process keeps its priority.
TEST(ThreadMT, LoweringWorksRaisingIsBestEffort) {
  std::thread([] {
    uint32_t me = plat::currentthreadid();
    EXPECT_EQ(plat::getthreadpriority(me), plat::THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(plat::setthreadpriority(me, plat::THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(plat::getthreadpriority(me), plat::THREAD_PRIORITY_BELOW_NORMAL);
    // without the privilege this fails and leaves the level as it was
    if (!plat::setthreadpriority(me, plat::THREAD_PRIORITY_HIGHEST))
      EXPECT_EQ(plat::getthreadpriority(me), plat::THREAD_PRIORITY_BELOW_NORMAL);
    else
      EXPECT_EQ(plat::getthreadpriority(me), plat::THREAD_PRIORITY_HIGHEST);
    EXPECT_FALSE(plat::setthreadpriority(me, 7));  // not a level
  }).join();
  // the main thread is untouched
  EXPECT_EQ(plat::getthreadpriority(plat::currentthreadid()), plat::THREAD_PRIORITY_NORMAL);
}

TEST(ThreadMT, NameIsCutToWhatTheKernelKeeps) {
  std::thread([] {
    plat::setthreadname("Remote Orv Chan Select 2");
    char got[32] = {};
    pthread_getname_np(pthread_self(), got, sizeof got);
    EXPECT_STREQ(got, "Remote Orv Chan");
  }).join();
}
