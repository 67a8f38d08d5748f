// The scripted TCP services of one panel unit (tests/peers/panel_services.py) as a child
// process bound to 127.10.<group>.<unit>: commanded on its standard input, its JSON lines
// collected by a reader thread; killed by its pid.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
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
#include "tests/support/peerchild.h"

namespace striptest {

using paneltest::JSON;

class SERVICES : public PEERCHILD {
 public:
  bool start(int group, int unit, int offset, const std::string& dump = "") {
    std::vector<std::string> args = {std::string(KVX_PEERS) + "/panel_services.py",
                                      "--group", std::to_string(group), "--unit",
                                      std::to_string(unit), "--offset", std::to_string(offset)};
    if (!dump.empty()) {
      args.push_back("--dump");
      args.push_back(dump);
    }
    if (!PEERCHILD::start(args)) return false;
    const bool ready = waitline([](const std::string& l) { return l == "ready"; }, 30000);
    EXPECT_TRUE(ready) << "the services peer did not start";
    return ready;
  }
  void command(const std::string& line) { writeline(line); }
  // Sends "sync" and waits for its answer: every command before it has been carried out.
  bool sync() {
    const std::string token = std::to_string(++syncs);
    command("sync " + token);
    return waitline([&](const std::string& l) { return l == "{\"sync\":\"" + token + "\"}"; },
                    10000);
  }
  // Waits until a record with the key, not yet taken, satisfies pred; it and the records
  // before it are taken. A NONE value after timeoutms.
  template <class PRED>
  JSON waitrecord(const std::string& key, PRED pred, int timeoutms = 10000) {
    JSON found;
    waittaken(
        [&](const std::string& l) {
          JSON j = JSON::parse(l);
          if (!j.has(key) || !pred(j)) return false;
          found = j;
          return true;
        },
        timeoutms);
    return found;
  }
  JSON waitrecord(const std::string& key, int timeoutms = 10000) {
    return waitrecord(key, [](const JSON&) { return true; }, timeoutms);
  }
  // Every record with the key so far, taken or not.
  std::vector<JSON> all(const std::string& key) {
    std::lock_guard<std::mutex> g(lock);
    std::vector<JSON> out;
    for (const std::string& l : lines) {
      JSON j = JSON::parse(l);
      if (j.has(key)) out.push_back(j);
    }
    return out;
  }

 private:
  int syncs = 0;
};

}  // namespace striptest
