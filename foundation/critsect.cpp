#include "foundation/critsect.h"

#include "platform/debugout.h"
#include "platform/spin.h"

std::atomic<uint8_t> lockfault{0};

// Built by constant initialisation before any code runs; destroyed at exit, at most once.
constinit CRITSECT stringlock;
constinit CRITSECT tracelock;

CRITSECT::~CRITSECT() { destroy(); }

namespace {
thread_local bool failnext = false;
constexpr int SPINTRIES = 200;  // tries of a held section before the thread sleeps on it
}

void CRITSECT::injectfailure() noexcept { failnext = true; }

bool CRITSECT::lock() noexcept {
  if (!failnext) {
    // A section is held for a few microseconds at a time: the holder is usually gone before
    // a sleeping thread could be woken, so a few tries come before the sleep.
    for (int i = 0; i < SPINTRIES; i++) {
      if (pthread_mutex_trylock(&section) == 0) return true;
      plat::cpurelax();
    }
    if (pthread_mutex_lock(&section) == 0) return true;
  }
  failnext = false;
  plat::debugoutput("Exception Handled in EnterCriticalSection()\n");
  lockfault.store(1, std::memory_order_release);
  return false;
}

bool CRITSECT::trylock() noexcept { return pthread_mutex_trylock(&section) == 0; }

void CRITSECT::unlock() noexcept { pthread_mutex_unlock(&section); }

void CRITSECT::destroy() noexcept {
  if (destroyed.test_and_set(std::memory_order_acq_rel)) return;
  pthread_mutex_destroy(&section);
}
