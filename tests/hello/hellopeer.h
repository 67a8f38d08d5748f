// The scripted PC (tests/peers/hello_host.py) as a child process: bound to its source
// address and the test's port, it sends the records it is told to and reports what it hears.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/peerprocess.h"

namespace hellotest {

class HOSTPEER {
 public:
  bool start(const std::string& source, uint16_t port) {
    PEERPROCESS child;
    if (!startpython({std::string(KVX_PEERS) + "/hello_host.py", "--source", source, "--port",
                      std::to_string(port)},
                     child)) {
      ADD_FAILURE() << "python3 could not be started";
      return false;
    }
    pid = child.pid;
    input = fdopen(child.tochild, "w");
    outfd = child.fromchild;
    reader = std::thread([this] { readlines(); });
    const bool ready = waitline([](const std::string& l) { return l == "ready"; }, 10000);
    EXPECT_TRUE(ready) << "the host peer did not start";
    return ready;
  }
  ~HOSTPEER() { stop(); }
  void stop() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      pid = -1;
    }
    if (reader.joinable()) reader.join();
    if (input != nullptr) fclose(input);
    input = nullptr;
    if (outfd >= 0) ::close(outfd);
    outfd = -1;
  }
  // One JSON command line; then waits until the peer has carried it out.
  void command(const std::string& json) {
    fprintf(input, "%s\n", json.c_str());
    const std::string token = std::to_string(++syncs);
    fprintf(input, "{\"sync\":\"%s\"}\n", token.c_str());
    fflush(input);
    EXPECT_TRUE(waitline([&](const std::string& l) { return l == "{\"sync\":\"" + token + "\"}"; },
                         5000));
  }
  // The first line heard (a datagram) that holds every part; "" after timeoutms.
  std::string heard(const std::vector<std::string>& parts, int timeoutms = 5000) {
    std::string found;
    waitline(
        [&](const std::string& l) {
          if (l.compare(0, 8, "{\"size\":") != 0) return false;
          for (const std::string& p : parts)
            if (l.find(p) == std::string::npos) return false;
          found = l;
          return true;
        },
        timeoutms);
    return found;
  }

 private:
  template <class PRED>
  bool waitline(PRED pred, int timeoutms) {
    std::unique_lock<std::mutex> g(lock);
    return cv.wait_for(g, std::chrono::milliseconds(timeoutms), [&] {
      for (const std::string& l : lines)
        if (pred(l)) return true;
      return false;
    });
  }
  void readlines() {
    std::string partial;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(outfd, buffer, sizeof buffer);
      if (n <= 0) return;
      partial.append(buffer, size_t(n));
      size_t end;
      while ((end = partial.find('\n')) != std::string::npos) {
        {
          std::lock_guard<std::mutex> g(lock);
          lines.push_back(partial.substr(0, end));
        }
        cv.notify_all();
        partial.erase(0, end + 1);
      }
    }
  }

  pid_t pid = -1;
  FILE* input = nullptr;
  int outfd = -1;
  std::thread reader;
  std::mutex lock;
  std::condition_variable cv;
  std::vector<std::string> lines;
  int syncs = 0;
};

}  // namespace hellotest
