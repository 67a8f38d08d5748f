// A scripted peer of tests/peers as a child process, commanded by JSON lines on its standard
// input and answering JSON events on its standard output, which a reader thread collects;
// killed by its pid. The peers' own classes add their start and commands.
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

#include "tests/panel/peer.h"
#include "tests/support/peerprocess.h"

namespace scriptedpeer {

using paneltest::JSON;

// Text as a JSON string literal (the peers' texts are plain ASCII).
inline std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class SCRIPTEDPEER {
 public:
  SCRIPTEDPEER() = default;
  SCRIPTEDPEER(const SCRIPTEDPEER&) = delete;
  SCRIPTEDPEER& operator=(const SCRIPTEDPEER&) = delete;
  ~SCRIPTEDPEER() { stop(); }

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

  // A command, waited for until the peer acknowledged it.
  bool command(const std::string& json) {
    const int seq = ++commands;
    fprintf(input, "%s\n", json.c_str());
    fflush(input);
    std::unique_lock<std::mutex> g(lock);
    return cv.wait_for(g, std::chrono::milliseconds(10000), [&] {
      for (const JSON& e : events)
        if (e["event"].text == "ack" && e["seq"].integer() == seq) return true;
      return false;
    });
  }
  bool send(const std::string& text, const std::vector<int>& splits = {}) {
    std::string cuts;
    for (int s : splits) cuts += (cuts.empty() ? "" : ",") + std::to_string(s);
    return command("{\"cmd\": \"send\", \"text\": " + quoted(text) + ", \"splits\": [" + cuts +
                   "]}");
  }

  // Waits until an event not yet taken satisfies pred; it and the events before it are
  // taken. The event, or a NONE value after timeoutms.
  template <class PRED>
  JSON wait(PRED pred, int timeoutms = 10000) {
    JSON found;
    std::unique_lock<std::mutex> g(lock);
    auto scan = [&] {
      for (size_t i = taken; i < events.size(); i++) {
        if (pred(events[i])) {
          taken = i + 1;
          found = events[i];
          return true;
        }
      }
      return false;
    };
    cv.wait_for(g, std::chrono::milliseconds(timeoutms), scan);
    return found;
  }
  // The next item (from the console) with this text, or with this beginning.
  bool item(const std::string& text, int timeoutms = 10000) {
    return wait([&](const JSON& e) { return e["event"].text == "item" && e["text"].text == text; },
                timeoutms)
               .kind != JSON::NONE;
  }
  JSON itemstarting(const std::string& head, int timeoutms = 10000) {
    return wait(
        [&](const JSON& e) {
          return e["event"].text == "item" && e["text"].text.compare(0, head.size(), head) == 0;
        },
        timeoutms);
  }
  // Every event so far, taken or not.
  std::vector<JSON> all() {
    std::lock_guard<std::mutex> g(lock);
    return events;
  }

 protected:
  // Starts python3 on the peer's script (a file of tests/peers) with its arguments and waits
  // up to 30 s (a loaded machine starts python slowly) for its first event of that name: the
  // event, or a NONE value with a test failure.
  JSON launch(const std::vector<std::string>& args, const char* ready) {
    PEERPROCESS child;
    if (!startpython(args, child)) {
      ADD_FAILURE() << "python3 could not be started";
      return JSON();
    }
    pid = child.pid;
    input = fdopen(child.tochild, "w");
    outfd = child.fromchild;
    reader = std::thread([this] { readlines(); });
    JSON j = wait([ready](const JSON& e) { return e["event"].text == ready; }, 30000);
    EXPECT_NE(j.kind, JSON::NONE) << args.front() << " did not start";
    return j;
  }

 private:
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
          events.push_back(JSON::parse(partial.substr(0, end)));
        }
        cv.notify_all();
        partial.erase(0, end + 1);
      }
    }
  }

  pid_t pid = -1;
  FILE* input = nullptr;
  int outfd = -1;
  int commands = 0;
  std::thread reader;
  std::mutex lock;
  std::condition_variable cv;
  std::vector<JSON> events;
  size_t taken = 0;
};

}  // namespace scriptedpeer
