// The scripted companion program (tests/peers/companion.py) as a child process: a TCP client
// from a loopback address, commanded on its standard input, its JSON lines collected by a
// reader thread; killed by its pid.
#pragma once

#include <string>

#include "tests/support/scriptedpeer.h"

namespace companiontest {

using paneltest::JSON;
using scriptedpeer::quoted;

class COMPANIONPEER : public scriptedpeer::SCRIPTEDPEER {
 public:
  // Starts the peer; false (with a test failure) when it does not report within 30 s.
  bool start() {
    const std::string script = std::string(KVX_PEERS) + "/companion.py";
    return launch({script}, "ready").kind != JSON::NONE;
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
};

}  // namespace companiontest
