// The scripted companion program (tests/peers/companion.py) as a child process: a TCP client
// from a loopback address, commanded on its standard input, its JSON lines collected by a
// reader thread; killed by its pid.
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

namespace companiontest {

using paneltest::JSON;

// Text as a JSON string literal (the peer's texts are plain ASCII).
inline std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class COMPANIONPEER {
 public:
  // Starts the peer; false (with a test failure) when it does not report within 30 s.
  bool start() {
    const std::string script = std::string(KVX_PEERS) + "/companion.py";
    PEERPROCESS child;
    if (!startpython({script}, child)) {
      ADD_FAILURE() << "python3 could not be started";
      return false;
    }
    pid = child.pid;
    input = fdopen(child.tochild, "w");
    outfd = child.fromchild;
    reader = std::thread([this] { readlines(); });
    JSON j = wait([](const JSON& e) { return e["event"].text == "ready"; }, 30000);
    EXPECT_NE(j.kind, JSON::NONE) << "the companion peer did not start";
    return j.kind != JSON::NONE;
  }
  // Connects to the console's port from the source address; waits for the connection.
  bool connect(int port, const std::string& source = "127.0.0.1") {
    return command("{\"cmd\": \"connect\", \"port\": " + std::to_string(port) +
                   ", \"source\": " + quoted(source) + "}") &&
           wait([](const JSON& e) { return e["event"].text == "connected"; }).kind != JSON::NONE;
  }
  bool close() { return command("{\"cmd\": \"close\"}"); }
  bool closed(int timeoutms = 10000) {
    return wait([](const JSON& e) { return e["event"].text == "closed"; }, timeoutms).kind !=
           JSON::NONE;
  }

  ~COMPANIONPEER() { stop(); }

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

}  // namespace companiontest
