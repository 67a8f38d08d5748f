// Processes by name and their end through a pidfd (platform/procname.h).
#include "platform/procname.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>

namespace plat {

namespace {

// Both sides of a comparison pass through here, so "Mixer.EXE" and "mixer" match. The view
// returned points into the caller's characters. A bare ".exe" becomes empty, which
// processnamematches refuses.
std::string_view withoutexe(std::string_view name) {
  if (name.size() >= 4) {
    std::string_view tail = name.substr(name.size() - 4);
    if (tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'e' &&
        std::tolower(static_cast<unsigned char>(tail[2])) == 'x' &&
        std::tolower(static_cast<unsigned char>(tail[3])) == 'e')
      return name.substr(0, name.size() - 4);
  }
  return name;
}

bool sameletters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The whole of a small /proc file; empty when it cannot be read.
std::string readsmall(const std::string& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[4096];
  // One read of at most 4096 bytes; of a longer cmdline only the start is needed, as findprocesses
  // uses just argv[0].
  ssize_t got = ::read(fd, buf, sizeof buf);
  if (got > 0) out.assign(buf, size_t(got));
  ::close(fd);
  return out;
}

int pidfdopen(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

int pidfdsignal(int pidfd, int sig) { return int(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0)); }

// A pidfd becomes readable when its process has ended.
bool pidfdended(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  // A timeout of 0 only looks and returns, which keeps tick from waiting.
  return ::poll(&p, 1, 0) > 0;
}

}  // namespace

bool processnamematches(std::string_view comm, std::string_view argv0, std::string_view file) {
  const std::string_view want = withoutexe(file);
  if (want.empty()) return false;
  if (!comm.empty()) {
    if (sameletters(withoutexe(comm), want)) return true;
    // the kernel keeps 15 characters of the name
    if (comm.size() == 15 && file.size() > 15 && sameletters(comm, file.substr(0, 15))) return true;
  }
  const size_t slash = argv0.rfind('/');
  if (slash != std::string_view::npos) argv0 = argv0.substr(slash + 1);
  return !argv0.empty() && sameletters(withoutexe(argv0), want);
}

std::vector<pid_t> findprocesses(std::string_view file) {
  std::vector<pid_t> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  const uid_t me = ::getuid();
  const pid_t self = ::getpid();
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Entries that are not wholly a number, such as "self", fail here.
    if (pid <= 0 || *end != 0 || pid == self) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    struct stat st {};
    if (::stat(base.c_str(), &st) != 0 || st.st_uid != me) continue;
    std::string comm = readsmall(base + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    std::string cmdline = readsmall(base + "/cmdline");
    // Arguments in cmdline are separated by zero bytes. An empty cmdline gives an empty argv0,
    // leaving comm alone to decide.
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    if (processnamematches(comm, argv0, file)) out.push_back(pid_t(pid));
  }
  ::closedir(d);
  return out;
}

PROCKILLER::PROCKILLER(uint32_t grace, std::function<int64_t()> now)
    : gracems(grace), clock(std::move(now)) {}

PROCKILLER::~PROCKILLER() {
  // Closing a pidfd does not end its process: one still within its grace gets no SIGKILL once this
  // object is gone.
  for (const KEPT& k : kept) ::close(k.pidfd);
}

int64_t PROCKILLER::nowms() const {
  if (clock) return clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int PROCKILLER::killbyname(std::string_view file) {
  int signalled = 0;
  // All processes of one call share a deadline: at clock 5000 with a grace of 10000, tick kills
  // from 15000 on.
  const int64_t deadline = nowms() + gracems;
  for (pid_t pid : findprocesses(file)) {
    const int fd = pidfdopen(pid);
    if (fd < 0) continue;  // ended meanwhile, or not ours to signal
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (pidfdsignal(fd, SIGTERM) != 0) {
      ::close(fd);
      continue;
    }
    ++signalled;
    // kept now owns the descriptor, and tick or the destructor closes it. A second call while the
    // process still runs signals it again and adds another entry, so pending counts it twice.
    kept.push_back({fd, deadline});
  }
  return signalled;
}

void PROCKILLER::tick() {
  const int64_t now = nowms();
  // Survivors are moved down in place: out never passes i, so no unread entry is overwritten. If
  // the second of three has ended, the third moves to index 1 and the list is cut to 2.
  size_t out = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    KEPT k = kept[i];
    if (pidfdended(k.pidfd)) {
      ::close(k.pidfd);
      continue;
    }
    if (now >= k.deadline) {
      pidfdsignal(k.pidfd, SIGKILL);
      ::close(k.pidfd);  // SIGKILL cannot be refused: nothing more to do for it
      continue;
    }
    kept[out++] = k;
  }
  kept.resize(out);
}

}  // namespace plat
