#include "foundation/critsect.h"

#include "platform/debugout.h"
#include "platform/spin.h"

std::atomic<uint8_t> lockfault{0};

// Built by constant initialisation before any code runs; destroyed at exit, at most once.
constinit CRITSECT stringlock;
constinit CRITSECT tracelock;

CRITSECT::~CRITSECT() { destroy(); }

void CRITSECT::injectfailure() noexcept { failnext = true; }

namespace {
constexpr int SPINTRIES = 200;  // tries of a held section before the thread sleeps on it
}

bool CRITSECT::firstlock() noexcept {
  if (!failnext) {
    // A section is held for a few microseconds at a time: the holder is usually gone before
    // a sleeping thread could be woken, so a few tries come before the sleep.
    bool entered = false;
    for (int i = 0; i < SPINTRIES && !entered; i++) {
      entered = pthread_mutex_trylock(&section) == 0;
      if (!entered) plat::cpurelax();
    }
    if (entered || pthread_mutex_lock(&section) == 0) {
      owner.store(threadtag(), std::memory_order_relaxed);
      depth = 1;
      return true;
    }
  }
  failnext = false;
  plat::debugoutput("Exception Handled in EnterCriticalSection()\n");
  lockfault.store(1, std::memory_order_release);
  return false;
}

bool CRITSECT::trylock() noexcept {
  if (owner.load(std::memory_order_relaxed) == threadtag()) {
    ++depth;
    return true;
  }
  if (pthread_mutex_trylock(&section) != 0) return false;
  owner.store(threadtag(), std::memory_order_relaxed);
  depth = 1;
  return true;
}

void CRITSECT::unlockmutex() noexcept { pthread_mutex_unlock(&section); }

bool CRITSECT::destroy() noexcept {
  if (destroyed.test_and_set(std::memory_order_acq_rel)) return false;
  pthread_mutex_destroy(&section);
  return true;
}
