// The hierarchy-ready flag: whether the object tree may be looked up. Other threads see the
// tree only once the start has resolved it and set the flag; the start's own thread sees it
// while it resolves (the bindings look objects up by path and type as they bind), so no
// other thread ever reaches a half-bound tree.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class READYFLAG {
 public:
  // 1 when set, or when the calling thread is the one that opened the tree for itself;
  // else 0. Any thread; acquire, so the resolved tree is visible once 1 is read.
  operator uint8_t() const {
    if (flag.load(std::memory_order_acquire) != 0) return 1;
    return opener.load(std::memory_order_acquire) == std::this_thread::get_id() ? 1 : 0;
  }
  // Sets (non-zero) or clears the flag for every thread (release). Any thread.
  READYFLAG& operator=(uint8_t value) {
    flag.store(value != 0 ? 1 : 0, std::memory_order_release);
    return *this;
  }
  // The calling thread alone sees the flag set (open) or no longer (close). The start's thread.
  void openforthisthread() { opener.store(std::this_thread::get_id(), std::memory_order_release); }
  void closeforthisthread() { opener.store(std::thread::id(), std::memory_order_release); }

 private:
  std::atomic<uint8_t> flag{0};
  std::atomic<std::thread::id> opener{};
};
