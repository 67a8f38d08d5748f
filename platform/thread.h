// Thread priority and name. Threads themselves are std::thread; this adds what the system
// sets on them.
#pragma once

#include <cstdint>

namespace plat {

// Priority levels, in the system's own numbering.
enum THREADPRIORITY : int {
  THREAD_PRIORITY_IDLE = -15,
  THREAD_PRIORITY_LOWEST = -2,
  THREAD_PRIORITY_BELOW_NORMAL = -1,
  THREAD_PRIORITY_NORMAL = 0,
  THREAD_PRIORITY_ABOVE_NORMAL = 1,
  THREAD_PRIORITY_HIGHEST = 2,
  THREAD_PRIORITY_TIME_CRITICAL = 15,
};

// Sets the priority of the thread with kernel id threadid (currentthreadid()) to one of the
// levels above, as the thread's nice value. Best effort: raising a thread above normal (or
// back up after lowering it) needs a privilege most users lack; then nothing changes and the
// result is false. True when the thread now runs at that level. Any thread.
bool setthreadpriority(uint32_t threadid, int priority);

// The level of the thread with kernel id threadid (the nearest level to its nice value);
// THREAD_PRIORITY_NORMAL when it cannot be read. Any thread.
int getthreadpriority(uint32_t threadid);

// Names the calling thread for debuggers and ps (cut to 15 characters). Any thread.
void setthreadname(const char* name);

}  // namespace plat
