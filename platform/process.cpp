// Program start and wait without a shell (platform/process.h).
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace plat {

pid_t spawnprocess(const std::vector<std::string>& argv, const std::string& folder, bool newgroup) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers go into the caller's strings, which outlive the call; posix_spawnp takes char*
  // but does not write through it.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // A new program inherits blocked and ignored signals, so it is given an empty mask and default
  // handling. Otherwise a caller that blocks SIGTERM would start children that do not react to the
  // SIGTERM of endprocessgroup.
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  if (newgroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    // 0 makes the child's own pid its group id, which is why endprocessgroup can reach the group
    // as -pid.
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Polls with WNOHANG and looks at the clock only after asking, so ms 0 still probes once and a
// child that ended during the last sleep is found. A return of 1 has reaped the child: its pid may
// be reused and must not be waited for or signalled again.
int waitprocess(pid_t pid, uint32_t ms, int* status) {
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::milliseconds(ms);
  uint32_t step = 1;
  for (;;) {
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) {
      if (status) *status = st;
      return 1;
    }
    if (r < 0 && errno != EINTR) return -1;
    const auto now = clock::now();
    if (now >= until) return 0;
    // Short steps first (most programs end at once), then at most 20 ms.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    // left is rounded down to whole milliseconds; the added 1 keeps the sleep from being 0 just
    // before the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(step, left + 1)));
    // Doubling stops once step is 20 or more, so the steps run 1, 2, 4, 8, 16, 32 and then stay at
    // 32 ms.
    if (step < 20) step *= 2;
  }
}

void endprocessgroup(pid_t pid, uint32_t gracems) {
  // kill with 0 would signal the caller's own group, so 0 and the -1 of a failed start end here.
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  int status = 0;
  // 0 means the leader is not reaped yet, so its pid cannot have been reused and still names this
  // group.
  if (waitprocess(pid, gracems, &status) == 0) {
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void reapprocess(pid_t pid, std::function<void(int status)> done) {
  // The thread owns pid and done because reapprocess returns at once; done therefore runs on that
  // thread, not on the caller's.
  std::thread([pid, done = std::move(done)] {
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (done) done(r == pid ? status : -1);
  }).detach();
}

int runforoutput(const std::vector<std::string>& argv, uint32_t ms, std::string& out,
                 size_t maxbytes) {
  out.clear();
  if (argv.empty() || argv[0].empty()) return -1;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The copy on descriptor 1 stays open across exec, while the pipe's own two ends close there
  // through O_CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end: while it is open, read never reports the end of the
  // output.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return -1;
  }
  using clock = std::chrono::steady_clock;
  const auto until = clock::now() + std::chrono::milliseconds(ms);
  bool killed = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count();
    if (left <= 0) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int n = poll(&p, 1, int(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;  // the time is up: the next round kills it
    char buffer[512];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // end of its output
    // Output beyond maxbytes is still read, then dropped, so the program does not block on a full
    // pipe. With maxbytes 4096 and 4000 bytes held, a read of 512 adds 96.
    const size_t room = maxbytes > out.size() ? maxbytes - out.size() : 0;
    out.append(buffer, std::min(room, size_t(got)));
  }
  close(fds[0]);
  int status = 0;
  // Its output ended: it ends too, or is ended once the time is up.
  if (!killed && waitprocess(pid, uint32_t(std::max<long long>(
                     0, std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count())),
                     &status) == 1)
    return exitcodeof(status);
  if (!killed) kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return -1;
}

// A program ended by SIGKILL (9) gives 137; runforoutput returns -1 instead for one it killed
// itself.
int exitcodeof(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace plat
