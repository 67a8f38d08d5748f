// Running the console program (or its tools) as a child process for tests and benchmarks:
// standard error read through a pipe, the environment of a home folder of the caller's own,
// and what the kernel tells about the sockets a process holds.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace programrun {

namespace fs = std::filesystem;

// A running program with its standard error read through a pipe.
struct CHILD {
  pid_t pid = -1;
  int errfd = -1;
  std::string err;

  // Reads standard error until the text appears, the program ends or the time is up.
  bool waitfor(const std::string& text, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (err.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || errfd < 0) return false;
      pollfd p{errfd, POLLIN, 0};
      if (::poll(&p, 1, int(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(errfd, buf, sizeof buf);
      if (n <= 0) return err.find(text) != std::string::npos;
      err.append(buf, size_t(n));
    }
    return true;
  }
  // Waits for the end; the exit code, -1 when it did not end in time (then killed).
  int wait(int seconds) {
    if (pid < 0) return -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      waitfor("\x01never", 0);
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
      }
      ::usleep(20000);
    }
    char buf[4096];
    ssize_t n;
    while ((n = ::read(errfd, buf, sizeof buf)) > 0) err.append(buf, size_t(n));
    ::close(errfd);
    errfd = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// Starts program in cwd with the folders of home (runtime, configuration, registry) and the
// extra environment; pid -1 when it could not be started.
inline CHILD spawn(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& cwd, const fs::path& home,
                   const std::vector<std::string>& extra = {}) {
  CHILD child;
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return child;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + (home / "run").string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "KVX_REGISTRY_ROOT=" + (home / "registry").string(),
                                  "HOME=" + home.string(), "ASAN_OPTIONS=detect_leaks=1",
                                  // broadcasts stay on the host
                                  "KVX_NET_BROADCAST=127.255.255.255"};
  env.insert(env.end(), extra.begin(), extra.end());
  std::error_code ec;
  fs::create_directories(home / "run", ec);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> all = {program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
    child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[1]);
  if (child.pid < 0) {
    ::close(pipefd[0]);
  } else {
    child.errfd = pipefd[0];
  }
  return child;
}

// The inodes of the UDP sockets bound to the port (from /proc/net/udp).
inline std::vector<std::string> udpinodes(uint16_t port) {
  std::ifstream table("/proc/net/udp");
  std::vector<std::string> inodes;
  std::string line;
  std::getline(table, line);
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0)
      inodes.push_back(inode);
  }
  return inodes;
}

// Whether the process holds a socket of one of the inodes.
inline bool holdssocket(pid_t pid, const std::vector<std::string>& inodes) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string target = fs::read_symlink(fd.path(), ec).string();
    for (const std::string& inode : inodes)
      if (target == "socket:[" + inode + "]") return true;
  }
  return false;
}

// A bash script started as a child of its own, its standard output and error into the file
// (appended to, or written afresh), the named variables taken out of its environment and the
// others set, then `inchild` run in the child (for what depends on the child's own process
// id); the child's process id (-1 when it could not be made).
// The child of the parent running the program (its file, as /proc/<pid>/exe names it); 0
// while none runs. Read without a stream: a process that ends meanwhile fails the read,
// which a stream throws.
inline pid_t childrunning(pid_t parent, const fs::path& program) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    // The parent is the fourth field of stat, after the name in parentheses.
    std::string stat;
    const int fd = ::open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n > 0) stat.assign(buffer, size_t(n));
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    pid_t from = 0;
    fields >> state >> from;
    if (from != parent) continue;
    std::error_code linked;
    if (fs::read_symlink(entry.path() / "exe", linked) == program && !linked) return pid_t(std::stoi(name));
  }
  return 0;
}

inline pid_t spawnscript(const std::string& script, const std::vector<std::string>& args,
                         const std::string& logfile, bool append, const std::vector<std::string>& unset,
                         const std::vector<std::pair<std::string, std::string>>& set,
                         const std::function<void()>& inchild = {}) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The script gets the signals a terminal would send it, as its own start from a terminal
  // does, though this test was started with them ignored (in the background of a shell).
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  const int fd = ::open(logfile.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
  if (fd >= 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
  }
  for (const std::string& v : unset) ::unsetenv(v.c_str());
  for (const auto& [name, value] : set) ::setenv(name.c_str(), value.c_str(), 1);
  if (inchild) inchild();
  std::vector<std::string> argv{"/bin/bash", script};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  ::execv(cargv[0], cargv.data());
  ::_exit(127);
}

}  // namespace programrun
