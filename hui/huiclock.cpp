#include "hui/huiclock.h"

#include <atomic>

#include "platform/ticks.h"

namespace {

class REALCLOCK final : public HUICLOCK {
 public:
  uint64_t NowMs() override { return static_cast<uint64_t>(plat::performancecounter() / 1'000'000); }
  void SleepMs(uint32_t ms) override { plat::sleepms(ms); }
  bool WaitEvent(plat::EVENT& event, uint32_t ms) override { return event.wait(ms); }
  int WaitAny(plat::EVENT* const* events, int count, uint32_t ms) override {
    return plat::waitany(events, count, ms);
  }
};

REALCLOCK realclock;
std::atomic<HUICLOCK*> installed{&realclock};

}  // namespace

HUICLOCK& HuiRealClock() { return realclock; }

HUICLOCK* SetHuiClock(HUICLOCK* clock) {
  return installed.exchange(clock ? clock : &realclock, std::memory_order_acq_rel);
}

HUICLOCK& HuiClock() { return *installed.load(std::memory_order_acquire); }
