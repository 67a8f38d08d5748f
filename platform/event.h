// Events: a signalled/unsignalled flag threads can wait on, built on a mutex and a condition
// variable. A manual-reset event stays set until reset; an auto-reset event releases one
// waiter and clears itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plat {

// Timeout meaning "wait for ever".
constexpr uint32_t INFINITE_WAIT = 0xFFFFFFFFu;

// Most events one waitany call can watch.
constexpr int MAXIMUM_WAIT_OBJECTS = 64;

struct WAITNODE;

class EVENT {
 public:
  explicit EVENT(bool manualreset = false, bool initialstate = false);
  ~EVENT();
  EVENT(const EVENT&) = delete;
  EVENT& operator=(const EVENT&) = delete;

  // Signals the event. Manual: stays set until reset (every waiter is released). Auto:
  // releases one waiter (a single-event wait or a waitany) and clears; stays set when no
  // one waits. Any thread.
  void set();
  // Clears the event. Any thread.
  void reset();
  // Waits up to timeoutms milliseconds (INFINITE_WAIT: for ever; 0: test only). True when
  // signalled (an auto-reset event is consumed), false on timeout. Any thread.
  bool wait(uint32_t timeoutms);
  // True when set; never consumes. Any thread.
  bool isset() const;
  bool manualreset() const { return manual; }

 private:
  friend int waitany(EVENT* const* events, int count, uint32_t timeoutms);
  friend struct WAITNODE;
  // true when set; consumes an auto-reset event. Caller holds mtx.
  bool takelocked();

  mutable std::mutex mtx;
  std::condition_variable cv;
  bool manual;
  bool state;
  // waitany callers currently parked on this event (guarded by mtx)
  WAITNODE* waiters = nullptr;
};

// Waits until any of count events is set; returns its index (lowest set index wins; an
// auto-reset one is consumed) or -1 on timeout. count is 1..MAXIMUM_WAIT_OBJECTS (else -1
// at once). timeoutms as in EVENT::wait. Any thread.
int waitany(EVENT* const* events, int count, uint32_t timeoutms);

}  // namespace plat
