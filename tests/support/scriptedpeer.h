// A scripted peer of tests/peers as a child process, commanded by JSON lines on its standard
// input and answering JSON events on its standard output, which a reader thread collects;
// killed by its pid. The peers' own classes add their start and commands.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/panel/peer.h"
#include "tests/support/peerchild.h"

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

class SCRIPTEDPEER : public PEERCHILD {
 public:
  // A command, waited for until the peer acknowledged it.
  bool command(const std::string& json) {
    const int seq = ++commands;
    writeline(json);
    return waitline(
        [&](const std::string& l) {
          const JSON e = JSON::parse(l);
          return e["event"].text == "ack" && e["seq"].integer() == seq;
        },
        10000);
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
    waittaken(
        [&](const std::string& l) {
          JSON e = JSON::parse(l);
          if (!pred(e)) return false;
          found = e;
          return true;
        },
        timeoutms);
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
    std::vector<JSON> out;
    for (const std::string& l : lines) out.push_back(JSON::parse(l));
    return out;
  }

 protected:
  // Starts python3 on the peer's script (a file of tests/peers) with its arguments and waits
  // up to 30 s (a loaded machine starts python slowly) for its first event of that name: the
  // event, or a NONE value with a test failure.
  JSON launch(const std::vector<std::string>& args, const char* ready) {
    if (!PEERCHILD::start(args)) return JSON();
    JSON j = wait([ready](const JSON& e) { return e["event"].text == ready; }, 30000);
    EXPECT_NE(j.kind, JSON::NONE) << args.front() << " did not start";
    return j;
  }

 private:
  int commands = 0;
};

}  // namespace scriptedpeer
