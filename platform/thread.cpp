/*
 * Maps priority levels to nice values through one table: setting needs an exact match, reading
 * back takes the nearest row.
 */
#include "platform/thread.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/resource.h>

namespace plat {

namespace {
struct LEVEL {
  int priority;
  int nice;
};
// ordered from the highest level down
constexpr LEVEL LEVELS[] = {
    {THREAD_PRIORITY_TIME_CRITICAL, -20}, {THREAD_PRIORITY_HIGHEST, -10},
    {THREAD_PRIORITY_ABOVE_NORMAL, -5},   {THREAD_PRIORITY_NORMAL, 0},
    {THREAD_PRIORITY_BELOW_NORMAL, 5},    {THREAD_PRIORITY_LOWEST, 10},
    {THREAD_PRIORITY_IDLE, 19},
};

const LEVEL* levelof(int priority) {
  for (const LEVEL& l : LEVELS)
    if (l.priority == priority) return &l;
  return nullptr;
}
}  // namespace

bool setthreadpriority(uint32_t threadid, int priority) {
  const LEVEL* l = levelof(priority);
  // The system call would take id 0 as the caller, so 0 is refused.
  if (!l || threadid == 0) return false;
  // on Linux the nice value of a thread id belongs to that thread alone
  return ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadid), l->nice) == 0;
}

int getthreadpriority(uint32_t threadid) {
  if (threadid == 0) return THREAD_PRIORITY_NORMAL;
  // -1 is also a valid nice value, so only errno, cleared here, marks a failure.
  errno = 0;
  int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadid));
  if (nice == -1 && errno != 0) return THREAD_PRIORITY_NORMAL;
  const LEVEL* best = &LEVELS[0];
  // A tie keeps the earlier, higher level: nice -15 lies 5 from both -20 and -10 and gives
  // THREAD_PRIORITY_TIME_CRITICAL.
  for (const LEVEL& l : LEVELS)
    if (std::abs(l.nice - nice) < std::abs(best->nice - nice)) best = &l;
  return best->priority;
}

void setthreadname(const char* name) {
  if (!name) return;
  char cut[16];
  // strncpy adds no terminator when name has 15 or more characters, hence the explicit one.
  std::strncpy(cut, name, sizeof cut - 1);
  cut[sizeof cut - 1] = '\0';
  ::pthread_setname_np(::pthread_self(), cut);
}

}  // namespace plat
