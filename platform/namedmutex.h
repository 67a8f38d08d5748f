// Named mutexes between processes: a lock file in the runtime folder held with an exclusive
// flock. The kernel drops the lock when the holding process dies, so a crashed program never
// leaves the name taken.
#pragma once

#include <string>

namespace plat {

// True when a process holds the mutex of that name, found from the kernel's lock table
// (/proc/locks), or when it lists none from the open descriptors of the file (their fdinfo),
// without taking the lock: a brief take would make a program starting at that
// moment find its mutex held and give up. A name that is not valid is never held; an
// unusable runtime folder or lock table counts as held (a program may be running). Any
// thread.
bool namedmutexheld(const char* name);

// The name a system mutex name takes as a lock file: every character other than letters,
// digits, '.', '-' and '_' becomes '_' ("Korvo A/V Tesk Unique Instance" is
// "Korvo_A_V_Tesk_Unique_Instance"). Every program maps its names through this one rule.
std::string mutexfilename(const char* name);

class NAMEDMUTEX {
 public:
  NAMEDMUTEX() = default;
  ~NAMEDMUTEX() { release(); }
  NAMEDMUTEX(const NAMEDMUTEX&) = delete;
  NAMEDMUTEX& operator=(const NAMEDMUTEX&) = delete;

  // Tries once to take the mutex of that name (letters, digits, '.', '-', '_'; the file is
  // "<name>.lock" in the runtime folder). True when this object now holds it; false when
  // another holder has it or the name or folder is not usable. Never waits.
  bool take(const char* name);
  // Lets the mutex go; nothing when not held.
  void release();
  bool held() const { return fd >= 0; }

 private:
  int fd = -1;
};

}  // namespace plat
