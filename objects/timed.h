// Timed and blinking value changes: the operations are CONSOLESTATE methods (declared in
// objects/consolestate.h); this header gives the clock they read.
#pragma once

#include <cstdint>

// The clock of the timed changes, in performance-counter ticks (perfcounter unless a test
// installed another; perffrequency ticks per second). settimedclock installs one (null:
// perfcounter) and returns the one installed before. Test support; any thread.
using TIMEDCLOCK = int64_t (*)();
TIMEDCLOCK settimedclock(TIMEDCLOCK clock);

// Most changes one runtimedchanges pass applies.
constexpr int TIMED_PASSMAX = 50;
// Blink period of addblink, in seconds.
constexpr double TIMED_BLINKPERIOD = 0.5;
