// Test support for the device links: a peer program as a child process (socat, liblo's
// OSC tools, a python3 peer of tests/peers) with its standard input and output on pipes,
// its output read line by line with a time limit; a socat pair of pseudo-terminals; free
// loopback ports.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

// A peer script of tests/peers.
inline std::string peerscript(const char* name) {
  std::string folder = KVX_TEST_DATA;  // tests/devices/data
  folder = folder.substr(0, folder.rfind('/'));
  return folder + "/../peers/" + name;
}

class CHILD {
 public:
  CHILD() = default;
  ~CHILD() { stop(); }
  CHILD(const CHILD&) = delete;
  CHILD& operator=(const CHILD&) = delete;

  // Starts the program (found on the PATH) with args; false when it cannot be started.
  bool start(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // The system's python3 (scripts/setup installs it) before any other on the PATH.
    static char systempython[] = "/usr/bin/python3";
    if (args[0] == "python3" && ::access(systempython, X_OK) == 0) argv[0] = systempython;
    argv.push_back(nullptr);
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
      pid = -1;
      ::close(in[1]);
      ::close(out[0]);
      return false;
    }
    tochild = in[1];
    fromchild = out[0];
    return true;
  }

  // Ends the child (SIGTERM, then waits for it) and closes the pipes.
  void stop() {
    if (tochild >= 0) ::close(tochild);
    tochild = -1;
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
      pid = -1;
    }
    if (fromchild >= 0) ::close(fromchild);
    fromchild = -1;
  }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(tochild, text.data(), text.size()) < 0) {
    }
  }

  // The next line of the child's output without its newline; false when none came within
  // ms milliseconds or the output ended.
  bool readline(std::string& line, int ms = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const size_t nl = buffer.find('\n');
      if (nl != std::string::npos) {
        line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            until - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd p{fromchild, POLLIN, 0};
      if (::poll(&p, 1, int(left)) <= 0) return false;
      char chunk[4096];
      const ssize_t n = ::read(fromchild, chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer.append(chunk, size_t(n));
    }
  }

  // Reads lines until one contains the text; that line, or "" when none came in time.
  std::string waitfor(const std::string& text, int ms = 5000) {
    std::string line;
    while (readline(line, ms))
      if (line.find(text) != std::string::npos) return line;
    return {};
  }

  pid_t pid = -1;

 private:
  int tochild = -1;
  int fromchild = -1;
  std::string buffer;
};

// A pair of pseudo-terminals joined by socat, linked as <folder>/a and <folder>/b.
struct PTYPAIR {
  CHILD socat;
  std::string a, b;

  bool start(const std::string& folder) {
    a = folder + "/a";
    b = folder + "/b";
    if (!socat.start({"socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b}))
      return false;
    for (int i = 0; i < 500; i++) {
      struct stat sa, sb;
      if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) return true;
      usleep(10000);
    }
    return false;
  }
};

// A port of 127.0.0.1 free for UDP (or TCP) now.
inline uint16_t freeport(int type = SOCK_DGRAM) {
  const int s = ::socket(AF_INET, type, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t length = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  ::close(s);
  return ntohs(a.sin_port);
}
