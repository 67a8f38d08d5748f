/*
 * Routes the HUI layer's time and waits through one atomically swapped clock pointer and ties the
 * interruptible waits to a single process-wide stop event. HuiSleep waits on the stop event
 * itself; HuiWait and HuiWaitAny append it behind the caller's events, so a caller's event wins
 * when both are signalled. Once set, the stop event keeps ending these waits until HuiRestart
 * resets it.
 */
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

plat::EVENT& stopevent() {
  static plat::EVENT event(true, false);
  return event;
}

}  // namespace

HUICLOCK& HuiRealClock() { return realclock; }

HUICLOCK* SetHuiClock(HUICLOCK* clock) {
  return installed.exchange(clock ? clock : &realclock, std::memory_order_acq_rel);
}

HUICLOCK& HuiClock() { return *installed.load(std::memory_order_acquire); }

plat::EVENT& HuiStopEvent() { return stopevent(); }
void HuiStop() { stopevent().set(); }
void HuiRestart() { stopevent().reset(); }
bool HuiStopping() { return stopevent().isset(); }

bool HuiSleep(uint32_t ms) {
  if (HuiStopping()) return true;
  return HuiClock().WaitEvent(stopevent(), ms);
}

bool HuiWait(plat::EVENT& event, uint32_t ms) {
  plat::EVENT* both[2] = {&event, &stopevent()};
  return HuiClock().WaitAny(both, 2, ms) == 0;
}

int HuiWaitAny(plat::EVENT* const* events, int count, uint32_t ms) {
  // One place in the array is kept for the stop event, so count may reach MAXIMUM_WAIT_OBJECTS - 1
  // at most.
  if (count < 1 || count >= plat::MAXIMUM_WAIT_OBJECTS) return -1;
  plat::EVENT* all[plat::MAXIMUM_WAIT_OBJECTS];
  for (int i = 0; i < count; ++i) all[i] = events[i];
  all[count] = &stopevent();
  int i = HuiClock().WaitAny(all, count + 1, ms);
  return i == count ? -1 : i;
}
