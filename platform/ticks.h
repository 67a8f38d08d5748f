// Clocks, thread identity and sleeping.
#pragma once

#include <cstdint>

namespace plat {

// The high-resolution counter: a steady clock in nanoseconds (never goes back).
int64_t performancecounter();
// Counts of performancecounter per second: always 1'000'000'000.
int64_t performancefrequency();
// Milliseconds since the system started (monotonic clock), wrapping like a 32-bit counter
// (every 49.7 days); compare two readings by unsigned subtraction.
uint32_t tickcount();
// The kernel's id of the calling thread (what ps -L shows); unique among live threads.
uint32_t currentthreadid();
// Sleeps the calling thread for at least ms milliseconds (0 yields the processor).
void sleepms(uint32_t ms);

}  // namespace plat
