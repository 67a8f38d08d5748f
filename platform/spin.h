// Short busy waits. Waking a thread that sleeps on a lock or an event costs tens of
// microseconds (far more on a loaded or virtual machine, where the sleeping processor must
// be woken first); a thread that expects the lock to come free, or more work to arrive,
// within a few microseconds does better to look again for that long before it sleeps.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace plat {

// Tells the processor the caller is spinning (x86 pause, ARM yield): the sibling hardware
// thread runs on, and the memory order is not speculated past. Any thread.
inline void cpurelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
  asm volatile("yield" ::: "memory");
#endif
}

// Spins for about nanos nanoseconds without giving up the processor: a pause of a few
// microseconds that a sleep could not make (a sleep's wake-up costs more). Any thread.
inline void pausefor(uint32_t nanos) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(nanos);
  do {
    for (int i = 0; i < 8; i++) cpurelax();
  } while (std::chrono::steady_clock::now() < end);
}

// Looks at ready() again and again, up to micros microseconds, and returns true as soon as
// it is true; false when the time ran out. Between rounds of looks the processor is offered
// to any thread waiting for it here (the one that would make ready() true, perhaps). ready
// must be cheap and must not block (an atomic read). Any thread.
template <class READY>
bool spinfor(uint32_t micros, READY&& ready) {
  if (ready()) return true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
  for (;;) {
    for (int i = 0; i < 32; i++) {
      cpurelax();
      if (ready()) return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::yield();
  }
}

}  // namespace plat
