// The scripted PC (tests/peers/hello_host.py) as a child process: bound to its source
// address and the test's port, it sends the records it is told to and reports what it hears.
#pragma once

#include <string>
#include <vector>

#include "tests/support/peerchild.h"

namespace hellotest {

class HOSTPEER : public PEERCHILD {
 public:
  bool start(const std::string& source, uint16_t port) {
    if (!PEERCHILD::start({std::string(KVX_PEERS) + "/hello_host.py", "--source", source,
                           "--port", std::to_string(port)}))
      return false;
    const bool ready = waitline([](const std::string& l) { return l == "ready"; }, 30000);
    EXPECT_TRUE(ready) << "the host peer did not start";
    return ready;
  }
  // One JSON command line; then waits until the peer has carried it out.
  void command(const std::string& json) {
    writeline(json);
    const std::string token = std::to_string(++syncs);
    writeline("{\"sync\":\"" + token + "\"}");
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
  int syncs = 0;
};

}  // namespace hellotest
