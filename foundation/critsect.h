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

  // Enters the section (re-entrant); true when entered, false after a failed enter.
  // Entering again a section the thread holds only counts; a section held by another
  // thread is tried again for a moment before the caller sleeps.
  bool lock() noexcept {
    if (!failnext && owner.load(std::memory_order_relaxed) == threadtag()) {
      ++depth;
      return true;
    }
    return firstlock();
  }
  // Enters the section only when that needs no wait (free, or held by the caller already);
  // false, nothing entered, when another thread holds it. Never blocks.
  bool trylock() noexcept;
  // Leaves the section once; only after a successful lock() or trylock().
  void unlock() noexcept {
    if (--depth > 0) return;
    owner.store(nullptr, std::memory_order_relaxed);
    unlockmutex();
  }
  // Frees the section's resources at most once however often it is called (the static
  // locks are destroyed through this at exit, the destructor calls it again): true from the
  // call that freed them, false from every later one. The section must not be in use.
  bool destroy() noexcept;
  // Test support: the calling thread's next lock() of any section fails as an enter that
  // raised would.
  static void injectfailure() noexcept;

 private:
  // An address of the calling thread's own.
  static const void* threadtag() noexcept { return &tag; }
  // The enter of a section the thread does not hold yet (or an injected failure).
  bool firstlock() noexcept;
  void unlockmutex() noexcept;

  static inline thread_local char tag = 0;
  static inline thread_local bool failnext = false;

  pthread_mutex_t section;
  // The holding thread's tag (null while free) and how often it entered: written by the
  // holder only, so a thread that reads its own tag here holds the section.
  std::atomic<const void*> owner{nullptr};
  int depth = 0;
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
