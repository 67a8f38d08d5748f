// Processes found and ended by their program's file name, as a program is killed by the name
// of its ".exe": this user's processes whose name (the kernel's comm, else the file name of
// argv[0]) is the name given, with or without ".exe". The end is asked for with SIGTERM
// through a pidfd (so a pid reused after the process ended is never hit); a process still
// alive after the grace gets SIGKILL from tick(), which a timer of the caller drives, so no
// caller ever waits for a process to end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// True when a process's comm or argv[0] names the program file: the name compared with the
// file name without regard to ASCII case, a trailing ".exe" of either side ignored; argv[0]
// is cut after its last '/'. comm is the kernel's name cut at 15 characters, so it matches
// a longer file name when it is the first 15 characters of it. Any thread.
bool processnamematches(std::string_view comm, std::string_view argv0, std::string_view file);

// This user's processes (not this one) whose name matches file, in /proc's order. Any thread.
std::vector<pid_t> findprocesses(std::string_view file);

// Kills by name with a grace. Not thread-safe: one owner thread (the monitor's GUI thread)
// calls killbyname and tick.
class PROCKILLER {
 public:
  // gracems: how long a process may take to end after SIGTERM. now: milliseconds of a
  // monotonic clock (steady clock when empty).
  explicit PROCKILLER(uint32_t gracems = 10000, std::function<int64_t()> now = {});
  ~PROCKILLER();
  PROCKILLER(const PROCKILLER&) = delete;
  PROCKILLER& operator=(const PROCKILLER&) = delete;

  // Sends SIGTERM to every process findprocesses(file) lists and keeps each for tick. The
  // number signalled. Never waits.
  int killbyname(std::string_view file);
  // Sends SIGKILL to the kept processes whose grace has passed and that still run; forgets
  // the ended ones. Never waits.
  void tick();
  // Processes signalled and not yet seen ended.
  size_t pending() const { return kept.size(); }
  uint32_t grace() const { return gracems; }

 private:
  struct KEPT {
    int pidfd;
    int64_t deadline;
  };
  int64_t nowms() const;

  uint32_t gracems;
  std::function<int64_t()> clock;
  std::vector<KEPT> kept;
};

}  // namespace plat
