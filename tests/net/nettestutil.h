// Shared pieces of the network and mailslot tests: a private runtime folder and registry
// root, loopback-only network settings, and a capture of the trace output.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/file.h>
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

// True when a TCP socket can listen on 127.0.0.1 at the port.
inline bool tcpportfree(int port) {
  if (port < 1 || port > 65535) return false;
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(s, 1) == 0;
  ::close(s);
  return free;
}

// A port offset under which the four fixed ports 47525..47528 are free on loopback, and so
// are the fixed TCP ports a test listens on (moved by the same offset): the tests run in
// parallel, and a fixed port moved into the ephemeral range can be any connection's.
// Each offset found is this process's alone for as long as it runs: the four ports start at
// a multiple of 4, and a lock file of that block, held until the process ends, keeps the
// other test programs off it (two of them checking at once could otherwise both find the
// same ports free, or blocks that overlap).
inline bool claimportblock(int base) {
  const std::string folder = "/tmp/kvx-testports-" + std::to_string(::getuid());
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const int fd = ::open((folder + "/" + std::to_string(base) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  return true;  // the descriptor stays open: the block is held until the process ends
}
inline int freeportoffset(const std::vector<int>& tcpports = {}) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    int probe = loopbackudp(0);
    int base = boundport(probe) & ~3;
    ::close(probe);
    if (base < 1024 || base + 3 > 65535) continue;
    if (!claimportblock(base)) continue;
    bool free = true;
    for (int i = 0; i < 4 && free; ++i) {
      int s = loopbackudp(uint16_t(base + i));
      free = s >= 0;
      if (s >= 0) ::close(s);
    }
    const int offset = base - 47525;
    for (int p : tcpports)
      if (free) free = tcpportfree(p + offset);
    if (free) return offset;
  }
  return 0;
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
    offset = freeportoffset();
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
