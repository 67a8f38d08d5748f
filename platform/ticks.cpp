/*
 * Reads the monotonic clock as nanoseconds or wrapping milliseconds, and wraps the kernel's thread
 * id, yield and sleep calls.
 */
#include "platform/ticks.h"

#include <cerrno>
#include <ctime>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

int64_t performancecounter() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t performancefrequency() { return 1'000'000'000; }

uint32_t tickcount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000u;
  // Keeps the low 32 bits: 4294967297 ms reads as 1.
  return static_cast<uint32_t>(ms);
}

uint32_t currentthreadid() {
  // not cached: a forked child's thread has a new id
  return static_cast<uint32_t>(::syscall(SYS_gettid));
}

void sleepms(uint32_t ms) {
  if (ms == 0) {
    sched_yield();
    return;
  }
  timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000L};
  // A signal cuts nanosleep short and leaves the unslept time in rem, from which the loop goes on.
  timespec rem;
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

}  // namespace plat
