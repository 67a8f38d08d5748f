#include "foundation/trace.h"
#include "links/network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <string>

#include "core/corethreads.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "core/aobject.h"
#include "links/linkroles.h"
#include "links/panel.h"
#include "nettestutil.h"
#include "platform/namedmutex.h"
#include "platform/netif.h"
#include "platform/ticks.h"
#include "tests/support/terminalcapture.h"

using nettest::traced;

namespace {

constexpr int KIND_LGC = 0, KIND_PMX = 3, KIND_HUI = 8, KIND_NUE = 9, KIND_THU = 14;

uint32_t addr(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

TEST(NetworkPorts, DiscoveryPortsPerEngineKind) {
  struct CASE {
    int kind;
    uint16_t bind, send;
  } cases[] = {
      {KIND_LGC, 47525, 47525}, {KIND_HUI, 47525, 47525}, {KIND_THU, 47525, 47525},
      {KIND_NUE, 47527, 47528}, {KIND_PMX, 0, 47525},     {19, 0, 47525},
  };
  for (const CASE& c : cases) {
    DISCOVERYPORTS p = discoveryports(c.kind);
    EXPECT_EQ(p.bindport, c.bind) << c.kind;
    EXPECT_EQ(p.sendport, c.send) << c.kind;
  }
}

class Network : public nettest::NETFIXTURE {
 protected:
  void SetUp() override {
    NETFIXTURE::SetUp();
    tracemask |= 1u;  // the network channel: the error list's lines
    savedkind = workingconfig.enginefilekind;
  }
  void TearDown() override {
    core.reset();
    setinstancemutex(nullptr);
    workingconfig.enginefilekind = savedkind;
    NETFIXTURE::TearDown();
  }
  // A core with the links' network start and bodies installed, as the program makes it.
  VORTHANE& makecore() {
    core = std::make_unique<VORTHANE>();
    installlinks(core->corethreads.roles);
    return *core;
  }
  // A core of that engine kind after its network start; active: holds the instance mutex.
  VORTHANE& startcore(int kind, bool active) {
    workingconfig.enginefilekind = kind;
    if (active) {
      EXPECT_TRUE(mutex.take("tesk-instance"));
      setinstancemutex(&mutex);
    }
    EXPECT_TRUE(makecore().startnetwork());
    return *core;
  }
  std::unique_ptr<VORTHANE> core;
  plat::NAMEDMUTEX mutex;
  int savedkind = 0;
};
class NetworkMT : public Network {};

TEST_F(Network, HostAddressPrefersTheSecondBesideTheHardwareNetwork) {
  unsetenv("KVX_NET_PANELNET");  // the system's own 10.10 network
  struct CASE {
    std::vector<const char*> addresses;
    const char* chosen;
    const char* text;
  } cases[] = {
      {{"10.10.1.5"}, "10.10.1.5", "10.10.1.5"},
      {{"10.10.1.5", "192.168.0.7"}, "192.168.0.7", "10.10.1.5 and 192.168.0.7"},
      {{"192.168.0.7", "10.10.1.5"}, "192.168.0.7", "192.168.0.7 and 10.10.1.5"},
      {{"10.11.1.5", "192.168.0.7", "10.10.0.1"}, "10.11.1.5", "10.11.1.5 and 192.168.0.7"},
  };
  for (const CASE& c : cases) {
    std::vector<uint32_t> list;
    for (const char* a : c.addresses) list.push_back(addr(a));
    uint32_t chosen = 0;
    char text[512];
    ASSERT_TRUE(pickhostaddress(list.data(), int(list.size()), chosen, text, sizeof text));
    EXPECT_EQ(chosen, addr(c.chosen)) << c.text;
    EXPECT_STREQ(text, c.text);
  }
  uint32_t chosen = 7;
  char text[16] = "keep";
  EXPECT_FALSE(pickhostaddress(nullptr, 0, chosen, text, sizeof text));
  EXPECT_EQ(chosen, 7u);

  // The same rule on the loopback stand-in network.
  setenv("KVX_NET_PANELNET", "127.10", 1);
  uint32_t two[] = {addr("127.10.3.4"), addr("127.0.0.9")};
  ASSERT_TRUE(pickhostaddress(two, 2, chosen, text, sizeof text));
  EXPECT_EQ(chosen, addr("127.0.0.9"));
}

TEST_F(Network, SettingsParseOrKeepTheirDefaults) {
  struct CASE {
    const char* panelnet;
    const char* offset;
    uint32_t net, mask;
    int portoffset;
  } cases[] = {
      {"127.10", "5", 0x7F0A0000, 0xFFFF0000, 5},
      {"10", "-3", 0x0A000000, 0xFF000000, -3},
      {"10.10.10.10", "x", 0x0A0A0000, 0xFFFF0000, 0},    // four octets are an address
      {"300.1", "70000", 0x0A0A0000, 0xFFFF0000, 0},
      {"1..2", "", 0x0A0A0000, 0xFFFF0000, 0},
  };
  for (const CASE& c : cases) {
    setenv("KVX_NET_PANELNET", c.panelnet, 1);
    setenv("KVX_NET_PORTOFFSET", c.offset, 1);
    plat::NETSETTINGS s = plat::netsettings();
    EXPECT_EQ(s.panelnet, c.net) << c.panelnet;
    EXPECT_EQ(s.panelmask, c.mask) << c.panelnet;
    EXPECT_EQ(s.portoffset, c.portoffset) << c.offset;
  }
  setenv("KVX_NET_PORTOFFSET", "-47525", 1);
  EXPECT_EQ(plat::netport(47525), 0);  // no port 0: refused
}

// A sender leaves from the bind address or not at all: with the address any it is left as it
// is, with one of this machine's it is bound there, with one the machine does not have it
// may not send, and its mark makes that said once (UDP or TCP in the line).
TEST_F(Network, ASenderLeavesFromTheBindAddressOrSendsNothing) {
  struct CASE {
    const char* bindaddress;
    int type;
    bool sends;
    uint32_t boundto;  // host order; what getsockname gives after the call
    const char* said;
  } cases[] = {
      {"0.0.0.0", SOCK_DGRAM, true, 0, ""},
      {"127.0.0.1", SOCK_DGRAM, true, 0x7F000001u, ""},
      {"127.0.0.1", SOCK_STREAM, true, 0x7F000001u, ""},
      // 192.0.2.1 (a documentation network): on no machine; only its bind is tried.
      {"192.0.2.1", SOCK_DGRAM, false, 0,
       "Can't bind UDP sender on 192.0.2.1 for Test sender: Cannot assign requested address; it sends nothing\n"},
      {"192.0.2.1", SOCK_STREAM, false, 0,
       "Can't bind TCP sender on 192.0.2.1 for Test sender: Cannot assign requested address; it sends nothing\n"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.bindaddress) + (c.type == SOCK_DGRAM ? " UDP" : " TCP"));
    setenv("KVX_NET_BINDADDR", c.bindaddress, 1);
    std::atomic<bool> said{false};
    TERMINALCAPTURE terminal;
    for (int round = 0; round < 2; ++round) {
      const int s = ::socket(AF_INET, c.type | SOCK_CLOEXEC, 0);
      ASSERT_GE(s, 0);
      EXPECT_EQ(plat::sendfrombindaddress(s, "Test sender", c.type == SOCK_DGRAM, said), c.sends);
      sockaddr_in local{};
      socklen_t length = sizeof local;
      ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&local), &length), 0);
      EXPECT_EQ(ntohl(local.sin_addr.s_addr), c.boundto);
      ::close(s);
    }
    terminal.release();
    EXPECT_EQ(terminal.text(), c.said) << "said once for two sockets of one sender";
    EXPECT_EQ(said.load(), !c.sends);
  }
}

// With a bind address the machine does not have, the start says so once for each socket: the
// two senders (the panels' output and active sense, the engine discovery request) are closed
// and send nothing, and no line of theirs follows; the receivers are refused as ever.
TEST_F(NetworkMT, ABindAddressNotOnThisMachineLeavesTheSendersSilent) {
  // The panels' broadcast and the discovery request would reach these from any other address.
  const int panels = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = addr("127.10.255.255");
  at.sin_port = htons(port(PORT_CONSOLEIN));
  ASSERT_EQ(::bind(panels, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  const int engine = nettest::loopbackudp(port(47525));
  ASSERT_GE(engine, 0);
  setenv("KVX_NET_BINDADDR", "192.0.2.1", 1);
  TERMINALCAPTURE terminal;
  VORTHANE& v = startcore(KIND_HUI, true);
  EXPECT_EQ(v.networkready, 1);
  EXPECT_EQ(v.sockets[CORESOCK_HARDWARESEND], -1);
  EXPECT_EQ(v.sockets[CORESOCK_DISCOVERYSEND], -1);
  // The active sense request, a lamp's datagram to a unit and the discovery request: dropped.
  hwrequest(v, addr("127.10.255.255"), 0, 1, 1);
  const uint8_t lamp[8] = {0, 1, 3, 0, 2, 0, 1, 0};
  EXPECT_TRUE(hwsend(v, addr("127.10.255.255"), lamp, sizeof lamp));
  senddiscovery(v, addr("127.0.0.1"), "ENGINE");
  for (int s : {panels, engine}) {
    pollfd p{s, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 300), 0) << "nothing reached the peer";
  }
  EXPECT_TRUE(v.stopthreads());
  terminal.release();
  const std::string missing = ": Cannot assign requested address";
  EXPECT_EQ(terminal.text(),
            "Can't bind UDP sender on 192.0.2.1 for Hardware Out and Active Sense" + missing + "; it sends nothing\n"
            "Can't bind UDP sender on 192.0.2.1 for Engine discovery" + missing + "; it sends nothing\n"
            "Can't bind UDP port " + std::to_string(port(47525)) + " on 192.0.2.1 for Engine discovery" + missing + "\n"
            "Can't bind UDP port " + std::to_string(port(PORT_CONSOLEIN)) + " on 192.0.2.1 for Console input" +
                missing + "\n");
  EXPECT_EQ(traced().find("hw send error"), std::string::npos) << traced();
  ::close(panels);
  ::close(engine);
}

// The sockets and their bindings for each engine kind, and the threads the start adds.
TEST_F(NetworkMT, StartBindsPerEngineKindAndStopEndsTheThreads) {
  struct CASE {
    int kind;
    bool active;
    int discoveryport;  // 0: socket 1 unbound
  } cases[] = {
      {KIND_HUI, true, 47525},
      {KIND_NUE, true, 47527},
      {KIND_PMX, false, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.kind);
    nettest::cleartrace();
    VORTHANE& v = startcore(c.kind, c.active);
    EXPECT_EQ(v.networkready, 1);
    for (int s : v.sockets) EXPECT_GE(s, 0);
    EXPECT_EQ(nettest::boundport(v.sockets[CORESOCK_DISCOVERYRECV]),
              c.discoveryport ? port(c.discoveryport) : 0);
    EXPECT_EQ(nettest::boundport(v.sockets[CORESOCK_CONSOLEIN]),
              c.active ? port(PORT_CONSOLEIN) : 0);
    int on = 0;
    socklen_t n = sizeof on;
    getsockopt(v.sockets[CORESOCK_HARDWARESEND], SOL_SOCKET, SO_BROADCAST, &on, &n);
    EXPECT_EQ(on, 1);
    // Every socket that is bound sits on the configured address (the fixture's loopback
    // address), the sending ones too: none is left on every address.
    for (int i : {CORESOCK_DISCOVERYSEND, CORESOCK_HARDWARESEND}) {
      sockaddr_in local{};
      socklen_t length = sizeof local;
      ASSERT_EQ(getsockname(v.sockets[i], reinterpret_cast<sockaddr*>(&local), &length), 0);
      EXPECT_EQ(ntohl(local.sin_addr.s_addr), 0x7F000001u) << "socket " << i;
    }
    EXPECT_EQ(traced().find("Console error"), std::string::npos) << traced();
    for (const char* name : {"Hardware In", "Hardware Active Sense", "All Button",
                             "Engine IP Setting"})
      EXPECT_NE(traced().find(std::string("Started <") + name + "> thread"), std::string::npos);
    EXPECT_NE(traced().find("Status 0: 1.0.0.0\n"), std::string::npos);
    EXPECT_NE(traced().find("Status 7: "), std::string::npos);
    EXPECT_EQ(threadlist.count(), 4);

    // "Hardware In" sits in recv on socket 4; the stop wakes it through its socket.
    ASSERT_TRUE(eventually([&] { return v.corethreads.thread(ROLE_HARDWAREIN).thread() != nullptr; }));
    plat::sleepms(5);
    EXPECT_TRUE(v.stopthreads());
    EXPECT_EQ(v.corethreads.thread(ROLE_HARDWAREIN).thread(), nullptr);
    EXPECT_EQ(v.corethreads.thread(ROLE_ALLBUTTON).thread(), nullptr);
    EXPECT_EQ(traced().find("did not exit"), std::string::npos) << traced();
    core.reset();
    mutex.release();
    EXPECT_EQ(threadlist.count(), 0);
  }
}

TEST_F(NetworkMT, TakenConsoleInputPortIsReportedAndTheStartGoesOn) {
  int squatter = nettest::loopbackudp(port(PORT_CONSOLEIN));
  ASSERT_GE(squatter, 0);
  TERMINALCAPTURE terminal;
  VORTHANE& v = startcore(KIND_HUI, true);
  terminal.release();
  EXPECT_NE(traced().find("bind error 98"), std::string::npos) << traced();
  EXPECT_NE(traced().find("Console error 5: Console input, code 98"), std::string::npos);
  // The terminal says which port and who holds it (here this very process).
  EXPECT_EQ(terminal.text(), "Can't bind UDP port " + std::to_string(port(PORT_CONSOLEIN)) +
                                 " on 127.0.0.1 for Console input: Address already in use, held by process " +
                                 std::to_string(::getpid()) + " (test_net)\n");
  EXPECT_EQ(v.networkready, 1);
  EXPECT_TRUE(v.stopthreads());
  ::close(squatter);
}

TEST_F(NetworkMT, DiscoveryRequestOnLoopback) {
  for (int kind : {KIND_HUI, KIND_NUE}) {
    SCOPED_TRACE(kind);
    int receiver = nettest::loopbackudp(port(kind == KIND_NUE ? 47528 : 47525));
    ASSERT_GE(receiver, 0);
    workingconfig.enginefilekind = kind;
    makecore();
    senddiscovery(*core, addr("127.0.0.1"), "ENGINE");  // no network yet: nothing
    if (kind == KIND_NUE) {
      ASSERT_TRUE(core->startnetwork());
    } else {
      // HUI binds 47525 itself; this receiver holds it, so the bind fails and is reported.
      ASSERT_TRUE(core->startnetwork());
      EXPECT_NE(traced().find("Engine discovery, code 98"), std::string::npos);
    }
    std::string host = plat::hostname(1024);
    for (int seq = 0; seq < 2; ++seq) {
      senddiscovery(*core, addr("127.0.0.1"), "ENGINE");
      pollfd p{receiver, POLLIN, 0};
      ASSERT_EQ(poll(&p, 1, 5000), 1);
      char buffer[2048];
      ssize_t n = recv(receiver, buffer, sizeof buffer, 0);
      ASSERT_GT(n, 0);
      EXPECT_EQ(std::string(buffer, size_t(n)), "KVX:ENGINE " + host + " " + std::to_string(seq));
    }
    pollfd p{receiver, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);  // the request before the start sent nothing
    EXPECT_TRUE(core->stopthreads());
    core.reset();
    ::close(receiver);
  }
}

TEST_F(Network, NoSocketNoNetwork) {
  workingconfig.enginefilekind = KIND_HUI;
  makecore();
  // No descriptor left for a socket: the lowest free number becomes the limit.
  int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = rlim_t(lowest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  bool started = core->startnetwork();
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_FALSE(started);
  EXPECT_EQ(core->networkready, 0);
  EXPECT_NE(traced().find("socket error 24\n"), std::string::npos) << traced();
  EXPECT_EQ(traced().find("Started <"), std::string::npos);
  for (int s : core->sockets) EXPECT_EQ(s, -1);
}

// ---- The stop of all threads on a list of the test's own ----

struct OWNER {
  int udp = -1;
  std::atomic<bool> release{false};
  plat::EVENT gate{true, false};

  unsigned waitsforstop(WORKTHRD* t) {
    t->stopevent()->wait(plat::INFINITE_WAIT);
    return 0;
  }
  // In recv without telling anyone it blocks: only the forced stop reaches it.
  unsigned deafinrecv(WORKTHRD* t) {
    static_cast<WORKTHREADBASE*>(t)->watchsocket(udp);
    char b[16];
    while (::recv(udp, b, sizeof b, 0) > 0) {
    }
    static_cast<WORKTHREADBASE*>(t)->unwatchsocket(udp);
    return 0;
  }
  // Ignores every stop until the test opens its gate.
  unsigned ignoresstop(WORKTHRD*) {
    gate.wait(plat::INFINITE_WAIT);
    return 0;
  }
};

class StopMT : public nettest::NETFIXTURE {
 protected:
  void TearDown() override {
    owner.gate.set();
    for (auto* t : {&a, &b}) {
      while (!t->deletethread()) plat::sleepms(1);
      list.remove(t);
    }
    if (owner.udp >= 0) ::close(owner.udp);
    NETFIXTURE::TearDown();
  }
  THREADLIST list;
  OWNER owner;
  WORKTHREAD<OWNER> a, b;
  STOPTIMING quick{3, 30};
};

TEST_F(StopMT, ThreadsThatEndAreDeletedQuietly) {
  ASSERT_TRUE(a.start(&owner, &OWNER::waitsforstop, list, "A"));
  ASSERT_TRUE(b.start(&owner, &OWNER::waitsforstop, list, "B"));
  EXPECT_TRUE(stopallthreads(list, quick));
  EXPECT_EQ(a.thread(), nullptr);
  EXPECT_EQ(b.thread(), nullptr);
  EXPECT_EQ(list.stopping.load(), 1);
  EXPECT_EQ(traced().find("Thread(s)"), std::string::npos) << traced();
}

TEST_F(StopMT, ThreadDeafToItsStopEventIsWokenThroughItsSocket) {
  owner.udp = nettest::loopbackudp(0);
  ASSERT_TRUE(a.start(&owner, &OWNER::waitsforstop, list, "A"));
  ASSERT_TRUE(b.start(&owner, &OWNER::deafinrecv, list, "B"));
  plat::sleepms(10);
  EXPECT_TRUE(stopallthreads(list, quick));
  EXPECT_NE(traced().find("Thread(s) did not exit !!"), std::string::npos);
  EXPECT_NE(traced().find("Forced stop thread"), std::string::npos);
  EXPECT_EQ(traced().find("could not be killed"), std::string::npos);
  EXPECT_TRUE(b.wait());
}

TEST_F(StopMT, ThreadThatNeverEndsIsReportedAndKept) {
  ASSERT_TRUE(a.start(&owner, &OWNER::ignoresstop, list, "A"));
  EXPECT_FALSE(stopallthreads(list, quick));
  EXPECT_NE(traced().find("Thread(s) did not exit !!"), std::string::npos);
  // Each thread left is named with both waits: 2 x 3 rounds of 30 ms.
  EXPECT_NE(traced().find("Thread(s) could not be killed !!\nThread <A> did not end within 180 ms; left running\n"),
            std::string::npos)
      << traced();
  EXPECT_NE(a.thread(), nullptr);  // still running: its object stays
}

}  // namespace
