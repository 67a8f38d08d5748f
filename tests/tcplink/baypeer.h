// The scripted extension bay (tests/peers/ext_bay.py) as a child process: a TCP server on a
// loopback address, commanded on its standard input, its JSON lines collected by a reader
// thread; killed by its pid.
#pragma once

#include <string>

#include "tests/support/scriptedpeer.h"

namespace baytest {

using paneltest::JSON;
using scriptedpeer::quoted;

class BAYPEER : public scriptedpeer::SCRIPTEDPEER {
 public:
  // Starts the peer on host and port (0: a free one); false (with a test failure) when it
  // does not report its port within 30 s.
  bool start(const char* host = "127.0.0.1", int fixedport = 0) {
    const std::string script = std::string(KVX_PEERS) + "/ext_bay.py";
    JSON j = launch({script, "--host", host, "--port", std::to_string(fixedport)}, "listening");
    port = uint16_t(j["port"].integer());
    EXPECT_NE(port, 0) << "the bay peer did not start";
    return port != 0;
  }
  // Waits for the n-th connection (counting from 1).
  bool connected(int n, int timeoutms = 10000) {
    return wait([n](const JSON& e) {
             return e["event"].text == "connected" && e["count"].integer() == n;
           }, timeoutms).kind != JSON::NONE;
  }

  uint16_t port = 0;
};

}  // namespace baytest
