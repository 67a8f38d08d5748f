#include "platform/event.h"

#include <chrono>
#include <optional>

namespace plat {

namespace {
using CLOCK = std::chrono::steady_clock;

std::optional<CLOCK::time_point> deadlinefor(uint32_t timeoutms) {
  if (timeoutms == INFINITE_WAIT) return std::nullopt;
  return CLOCK::now() + std::chrono::milliseconds(timeoutms);
}
}  // namespace

// One waitany caller: woken by any event it is parked on.
struct WAITANY_WAITER {
  std::mutex mtx;
  std::condition_variable cv;
  bool signalled = false;  // guarded by mtx
};

// The waitany caller's place in one event's list (one per watched slot, so an event listed
// twice is parked on twice).
struct WAITNODE {
  WAITANY_WAITER* owner = nullptr;
  WAITNODE* next = nullptr;
};

EVENT::EVENT(bool manualreset, bool initialstate) : manual(manualreset), state(initialstate) {}

EVENT::~EVENT() = default;

void EVENT::set() {
  std::lock_guard<std::mutex> g(mtx);
  state = true;
  if (manual)
    cv.notify_all();
  else
    cv.notify_one();
  // waitany callers rescan and take the event themselves (an auto-reset one goes to the
  // first that takes it; the others wait on)
  for (WAITNODE* n = waiters; n; n = n->next) {
    std::lock_guard<std::mutex> wg(n->owner->mtx);
    n->owner->signalled = true;
    n->owner->cv.notify_one();
  }
}

void EVENT::reset() {
  std::lock_guard<std::mutex> g(mtx);
  state = false;
}

bool EVENT::takelocked() {
  if (!state) return false;
  if (!manual) state = false;
  return true;
}

bool EVENT::wait(uint32_t timeoutms) {
  std::unique_lock<std::mutex> g(mtx);
  if (takelocked()) return true;
  if (timeoutms == 0) return false;
  auto deadline = deadlinefor(timeoutms);
  if (!deadline) {
    cv.wait(g, [this] { return state; });
    return takelocked();
  }
  if (!cv.wait_until(g, *deadline, [this] { return state; })) return false;
  return takelocked();
}

bool EVENT::isset() const {
  std::lock_guard<std::mutex> g(mtx);
  return state;
}

int waitany(EVENT* const* events, int count, uint32_t timeoutms) {
  if (!events || count < 1 || count > MAXIMUM_WAIT_OBJECTS) return -1;
  for (int i = 0; i < count; ++i)
    if (!events[i]) return -1;

  if (timeoutms == 0) {
    for (int i = 0; i < count; ++i) {
      std::lock_guard<std::mutex> g(events[i]->mtx);
      if (events[i]->takelocked()) return i;
    }
    return -1;
  }

  auto deadline = deadlinefor(timeoutms);
  WAITANY_WAITER self;
  WAITNODE nodes[MAXIMUM_WAIT_OBJECTS];
  int parked = 0;  // events[0..parked) carry our node

  auto unpark = [&] {
    for (int i = 0; i < parked; ++i) {
      EVENT* e = events[i];
      std::lock_guard<std::mutex> g(e->mtx);
      for (WAITNODE** p = &e->waiters; *p; p = &(*p)->next)
        if (*p == &nodes[i]) {
          *p = nodes[i].next;
          break;
        }
    }
    parked = 0;
  };

  for (;;) {
    // scan in order, parking on each event not set, so a set after its check still wakes us
    for (int i = 0; i < count; ++i) {
      EVENT* e = events[i];
      std::unique_lock<std::mutex> g(e->mtx);
      if (e->takelocked()) {
        // drop the lock before unparking: the same event may be listed twice
        g.unlock();
        unpark();
        return i;
      }
      nodes[i].owner = &self;
      nodes[i].next = e->waiters;
      e->waiters = &nodes[i];
      parked = i + 1;
    }
    bool woke;
    {
      std::unique_lock<std::mutex> g(self.mtx);
      if (deadline)
        woke = self.cv.wait_until(g, *deadline, [&] { return self.signalled; });
      else {
        self.cv.wait(g, [&] { return self.signalled; });
        woke = true;
      }
    }
    unpark();
    {
      std::lock_guard<std::mutex> g(self.mtx);
      self.signalled = false;
    }
    if (!woke) {
      // one last look: an event set right at the deadline still counts
      for (int i = 0; i < count; ++i) {
        std::lock_guard<std::mutex> g(events[i]->mtx);
        if (events[i]->takelocked()) return i;
      }
      return -1;
    }
  }
}

}  // namespace plat
