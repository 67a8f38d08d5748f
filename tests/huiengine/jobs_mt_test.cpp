// The job worker on a thread of its own: a job whose event stays set does not starve the
// others, the flip job gives up, and a stop ends the worker.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/huiengine/huienginetest.h"

using namespace huienginetest;

namespace {

class JOBSMT : public ENGINETEST {
 protected:
  TESTTHREAD worker;
  void start() {
    worker.handle = std::thread([this] { HuiJobWorkerProc(&host, &worker, nullptr); });
  }
  long stop() {
    auto t0 = std::chrono::steady_clock::now();
    worker.stop.set();
    if (worker.handle.joinable()) worker.handle.join();
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
  }
  void TearDown() override {
    stop();
    ENGINETEST::TearDown();
  }
};

TEST_F(JOBSMT, OtherJobsRunWhileTheWindowJobStaysPending) {
  HUIENGSTATE& s = HuiEngineState();
  // No unit shows window 0: the window-origin job leaves its event set.
  ASSERT_EQ(manager->VisibleTrackCount(), 0);
  s.windowOriginEvent.set();
  start();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  s.outputScanState = 0;
  s.outputScanEvent.set();
  EXPECT_TRUE(eventually([&] { return !s.outputScanEvent.isset(); }, 2000));
  {
    SCOPEDLOCK hold(s.automationLock);
    s.automationMode[0] = 4;
    s.automationPending[0] = 1;
  }
  s.automationEvent.set();
  EXPECT_TRUE(eventually(
      [&] {
        SCOPEDLOCK hold(s.automationLock);
        return s.automationPending[0] == 0;
      },
      2000));
  EXPECT_TRUE(s.windowOriginEvent.isset());
  EXPECT_LT(stop(), 1000);
}

TEST_F(JOBSMT, FlipJobGivesUpWhenTheDawNeverFlips) {
  HUIENGSTATE& s = HuiEngineState();
  manager->SetOnlineForTest(0, 1);
  tracemask &= ~4u;
  start();
  HuiCallback().SetEngineFlag(1);
  // Five rounds of a 2 s wait each, then the request is dropped (the waits are 10 ms polls,
  // which a loaded machine stretches).
  EXPECT_TRUE(eventually([&] { return !s.flipEvent.Event().isset(); }, 60000));
  int presses = 0;
  for (const std::string& m : manager->take())
    if (m == "0: B0 0F 0C B0 2F 43") ++presses;
  EXPECT_EQ(presses, 5);
  // The flip traces go to the HUI channel only (the engine peer test sees them with it on).
  EXPECT_FALSE(traceholds("SETTING Hui#0 to Flip"));
  manager->SetOnlineForTest(0, 0);
}

TEST_F(JOBSMT, CurrentChannelJobRunsWhileTheWindowJobStaysPending) {
  HUIENGSTATE& s = HuiEngineState();
  ASSERT_EQ(manager->VisibleTrackCount(), 0);
  s.windowOriginEvent.set();
  start();
  HuiCallback().MixCurrentChange();
  EXPECT_TRUE(eventually([&] { return host.has("Sir=1"); }, 2000));
  EXPECT_TRUE(s.windowOriginEvent.isset());
  EXPECT_LT(stop(), 1000);
}

TEST_F(JOBSMT, FlipJobFlipsEveryUnit) {
  HUIENGSTATE& s = HuiEngineState();
  manager->SetOnlineForTest(0, 1);
  manager->SetOnlineForTest(1, 1);
  // The DAW flips a unit on its flip key (set before the worker starts).
  manager->onsend = [this](int unit, const uint8_t* b, int n) {
    if (n == 6 && b[1] == 0x0F && b[2] == 0x0C && b[5] == 0x43) manager->FlipChanged(unit, !manager->IsUnitFlipped(unit));
  };
  start();
  HuiCallback().SetEngineFlag(1);
  EXPECT_TRUE(eventually([&] { return !s.flipEvent.Event().isset(); }, 5000));
  EXPECT_EQ(manager->AllFlipped(), 1);
  EXPECT_LT(stop(), 1000);
  manager->onsend = nullptr;
  manager->FlipChanged(0, 0);
  manager->FlipChanged(1, 0);
  manager->SetOnlineForTest(0, 0);
  manager->SetOnlineForTest(1, 0);
}

TEST_F(JOBSMT, StopEndsAWindowMove) {
  HUIENGSTATE& s = HuiEngineState();
  consoleoptions.huidelay = 1;
  manager->SetOnlineForTest(0, 1);
  manager->SetNamesInStepForTest(0, 1);
  manager->SetTrackOffset(0, 0);
  s.wantedOrigin = 200;  // a DAW that never moves: the job waits round after round
  s.windowOriginEvent.set();
  start();
  EXPECT_TRUE(eventually([&] { return traceholds("wait for move"); }, 5000));
  EXPECT_LT(stop(), 1000);
  manager->SetMovingWindow(0);
  manager->SetNamesInStepForTest(0, 0);
  manager->SetOnlineForTest(0, 0);
}

TEST_F(JOBSMT, StopEndsAPluginWait) {
  HUIENGSTATE& s = HuiEngineState();
  s.resyncIdleEvent.reset();  // a list resync that never ends
  std::thread caller([&] {
    int32_t p[4] = {0, 0, 0, 0};
    engine->setvalue(49, p, 3);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto t0 = std::chrono::steady_clock::now();
  HuiStop();
  caller.join();
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count(), 1000);
  EXPECT_TRUE(s.resyncRequestEvent.isset());
}

TEST_F(JOBSMT, StopEndsALongJob) {
  HUIENGSTATE& s = HuiEngineState();
  s.outputScanState = 1;  // a full scan against a DAW that never answers
  s.outputScanEvent.set();
  start();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(stop(), 1000);
}

}  // namespace
