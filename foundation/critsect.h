// CRITSECT: the system's re-entrant lock; SCOPEDLOCK holds one for the life of a block.
// A failed enter is never fatal: it writes "Exception Handled in EnterCriticalSection()\n"
// to the debugger output, sets lockfault and returns false; the caller's block still runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <pthread.h>

// Set to 1 by any failed enter (any thread); read and cleared by the main window's timer.
extern std::atomic<uint8_t> lockfault;

class CRITSECT {
 public:
  // Constant-initialised, so process-wide static locks exist before any code runs.
  constexpr CRITSECT() noexcept : section(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP) {}
  ~CRITSECT();
  CRITSECT(const CRITSECT&) = delete;
  CRITSECT& operator=(const CRITSECT&) = delete;

  // Enters the section (re-entrant); true when entered, false after a failed enter. A
  // section held by another thread is tried again for a moment before the caller sleeps.
  bool lock() noexcept;
  // Enters the section only when that needs no wait (free, or held by the caller already);
  // false, nothing entered, when another thread holds it. Never blocks.
  bool trylock() noexcept;
  // Leaves the section once; only after a successful lock() or trylock().
  void unlock() noexcept;
  // Frees the section's resources at most once however often it is called (the static
  // locks are destroyed through this at exit). The section must not be in use.
  void destroy() noexcept;
  // Test support: the calling thread's next lock() of any section fails as an enter that
  // raised would.
  static void injectfailure() noexcept;

 private:
  pthread_mutex_t section;
  std::atomic_flag destroyed = ATOMIC_FLAG_INIT;
};

class SCOPEDLOCK {
 public:
  explicit SCOPEDLOCK(CRITSECT& cs) noexcept : held(&cs), entered(cs.lock()) {}
  ~SCOPEDLOCK() {
    if (entered) held->unlock();
  }
  SCOPEDLOCK(const SCOPEDLOCK&) = delete;
  SCOPEDLOCK& operator=(const SCOPEDLOCK&) = delete;

  bool locked() const noexcept { return entered; }

 private:
  CRITSECT* held;
  bool entered;
};

// Process-wide locks. stringlock and tracelock are leaves: nothing else is taken under them.
extern CRITSECT stringlock;
extern CRITSECT tracelock;
