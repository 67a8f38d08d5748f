// A scripted peer of tests/peers as a child process whose output lines a reader thread keeps.
#pragma once

#include <gtest/gtest.h>

#include <pthread.h>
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

// A scripted peer started as a child process with its output kept line by line: start runs
// python3 on args and a reader thread that keeps every line the child prints (without its
// '\n') and wakes the waiters; stop kills the child by its pid, reaps it, joins the reader
// and closes the pipes (also on destruction). The peers' own classes add their start
// arguments, commands and records.
class PEERCHILD {
 public:
  PEERCHILD() = default;
  PEERCHILD(const PEERCHILD&) = delete;
  PEERCHILD& operator=(const PEERCHILD&) = delete;
  ~PEERCHILD() { stop(); }

  void stop() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      int status = 0;
      ::waitpid(pid, &status, 0);
      pid = -1;
    }
    if (reader.joinable()) reader.join();
    if (input != nullptr) nobrokenpipe([&] { fclose(input); });
    input = nullptr;
    if (outfd >= 0) ::close(outfd);
    outfd = -1;
  }

  // One line to the child's standard input; a child that has ended takes nothing.
  void writeline(const std::string& line) {
    nobrokenpipe([&] {
      fprintf(input, "%s\n", line.c_str());
      fflush(input);
    });
  }

  // Runs the write so that a pipe whose reader has ended fails it (EPIPE) instead of ending
  // the test program: SIGPIPE is blocked on this thread meanwhile, and the one the write
  // raised is taken before it is let through again.
  template <class WRITE>
  static void nobrokenpipe(WRITE write) {
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    write();
    const timespec now{0, 0};
    while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

 protected:
  // Starts the child; false (with a test failure) when python3 cannot be started.
  bool start(const std::vector<std::string>& args) {
    PEERPROCESS child;
    if (!startpython(args, child)) {
      ADD_FAILURE() << "python3 could not be started";
      return false;
    }
    pid = child.pid;
    input = fdopen(child.tochild, "w");
    outfd = child.fromchild;
    reader = std::thread([this] { readlines(); });
    return true;
  }
  // Waits up to timeoutms until some line so far satisfies pred.
  template <class PRED>
  bool waitline(PRED pred, int timeoutms) {
    std::unique_lock<std::mutex> g(lock);
    return cv.wait_for(g, std::chrono::milliseconds(timeoutms), [&] {
      for (const std::string& l : lines)
        if (pred(l)) return true;
      return false;
    });
  }
  // Waits up to timeoutms until a line not yet taken satisfies pred; it and the lines before
  // it are taken. False after the time.
  template <class PRED>
  bool waittaken(PRED pred, int timeoutms) {
    std::unique_lock<std::mutex> g(lock);
    return cv.wait_for(g, std::chrono::milliseconds(timeoutms), [&] {
      for (size_t i = taken; i < lines.size(); i++) {
        if (pred(lines[i])) {
          taken = i + 1;
          return true;
        }
      }
      return false;
    });
  }

  std::mutex lock;
  std::condition_variable cv;
  std::vector<std::string> lines;  // under lock
  size_t taken = 0;                // under lock

 private:
  void readlines() {
    std::string partial;
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const ssize_t n = ::read(outfd, buffer.data(), buffer.size());
      if (n <= 0) return;
      partial.append(buffer.data(), size_t(n));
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
};
