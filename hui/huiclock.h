// The one time source of the HUI layer: a steady millisecond clock, sleeps and event waits.
// Every time stamp, pause and timed wait of the HUI units, their named events and their
// timers goes through the installed clock, so a test can install a clock of its own and
// run the HUI code in fake time. Times are 64-bit milliseconds that never wrap; compare two
// readings by plain subtraction.
#pragma once

#include <cstdint>

#include "platform/event.h"

class HUICLOCK {
 public:
  virtual ~HUICLOCK() = default;
  // Milliseconds of a steady clock (never goes back). Any thread.
  virtual uint64_t NowMs() = 0;
  // Sleeps the calling thread for ms milliseconds (0 yields). Any thread.
  virtual void SleepMs(uint32_t ms) = 0;
  // Waits up to ms milliseconds for the event (plat::INFINITE_WAIT: for ever; 0: test only);
  // true when it was signalled (an auto-reset event is consumed). Any thread.
  virtual bool WaitEvent(plat::EVENT& event, uint32_t ms) = 0;
  // Waits up to ms for any of count events; the index of the signalled one (lowest wins) or
  // -1 on time-out, as plat::waitany. Any thread.
  virtual int WaitAny(plat::EVENT* const* events, int count, uint32_t ms) = 0;
};

// The clock on the platform's steady clock, real sleeps and waits; installed at start.
HUICLOCK& HuiRealClock();

// Installs clock (nullptr: the real clock) and returns the one installed before. Only while
// no HUI thread runs (start-up, tests).
HUICLOCK* SetHuiClock(HUICLOCK* clock);
// The installed clock. Any thread.
HUICLOCK& HuiClock();

// Shorthands for the installed clock's operations. Any thread.
inline uint64_t HuiNow() { return HuiClock().NowMs(); }
inline void HuiSleep(uint32_t ms) { HuiClock().SleepMs(ms); }
inline bool HuiWait(plat::EVENT& event, uint32_t ms) { return HuiClock().WaitEvent(event, ms); }
