// Shared pieces of the network and mailslot tests: a private runtime folder and registry
// root, loopback-only network settings, and a capture of the trace output.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/eventually.h"
#include "foundation/trace.h"
#include "tests/support/testports.h"
#include "tests/support/tracecapture.h"

namespace nettest {

// The trace capture of the running test: made by the fixtures' SetUp (NETFIXTURE, the panel
// fixture), ended by their TearDown.
inline std::optional<TRACECAPTURE> tracecapture;

inline std::string traced() { return tracecapture ? tracecapture->text() : std::string(); }

inline void cleartrace() {
  if (tracecapture) tracecapture->clear();
}


// A UDP socket on 127.0.0.1 bound to port (0: any); -1 when the port is taken.
inline int loopbackudp(uint16_t port) {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

inline uint16_t boundport(int s) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
  return ntohs(a.sin_port);
}

// Every test: its own runtime folder and registry root, sockets bound to 127.0.0.1 only, the
// hardware network on 127.10, a harmless power-off command, trace channel 0 on and captured.
class NETFIXTURE : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvxnet-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("KVX_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
    setenv("KVX_NET_BINDADDR", "127.0.0.1", 1);
    setenv("KVX_NET_BROADCAST", "127.255.255.255", 1);
    setenv("KVX_NET_PANELNET", "127.10", 1);
    setenv("KVX_SHUTDOWN_COMMAND", "true", 1);
    offset = testports::claim();
    setenv("KVX_NET_PORTOFFSET", std::to_string(offset).c_str(), 1);
    savedmask = tracemask;
    tracemask = 1;
    tracecapture.emplace();
  }
  void TearDown() override {
    tracecapture.reset();
    tracemask = savedmask;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  uint16_t port(int fixed) const { return uint16_t(fixed + offset); }

  std::string folder;
  int offset = 0;
  uint32_t savedmask = 0;
};

}  // namespace nettest
