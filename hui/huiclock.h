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

// The HUI layer's stop event (manual reset): once set, every HUI sleep and wait below ends at
// once, so a key sequence, a track read or a plug-in walk returns within one wait and no
// HUI thread ever needs to be killed. Set by HuiStop (the engine's end, a test's end); reset
// by HuiRestart only while no HUI thread runs. Any thread.
plat::EVENT& HuiStopEvent();
void HuiStop();
void HuiRestart();
bool HuiStopping();

// Shorthands for the installed clock's operations. Any thread.
inline uint64_t HuiNow() { return HuiClock().NowMs(); }
// Sleeps ms milliseconds or until the HUI stop event; true when the stop ended it.
bool HuiSleep(uint32_t ms);
// Waits up to ms for the event or the HUI stop event; true only when the event was
// signalled (an auto-reset event is consumed). After a false, HuiStopping tells a stop from
// a time-out.
bool HuiWait(plat::EVENT& event, uint32_t ms);
// Waits up to ms for any of count events (at most plat::MAXIMUM_WAIT_OBJECTS - 1) or the
// HUI stop event; the index of the signalled one (lowest wins), or -1 on a time-out or a
// stop.
int HuiWaitAny(plat::EVENT* const* events, int count, uint32_t ms);
