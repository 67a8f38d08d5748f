// The panel senders called directly, with no "Hardware Out" thread: the packing of the unit
// buffers, a message too long for a buffer, the send rules, and FIONREAD of a waiting
// datagram. A loopback socket stands for unit 1.3.
#include <poll.h>
#include <sys/socket.h>

#include <vector>

#include "foundation/workthread.h"
#include "links/hwmsg.h"
#include "links/panel.h"
#include "tests/panel/panelfixture.h"

namespace {

using namespace paneltest;

class PanelOut : public PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    build(panelconsole(2), false);
    // The network as the start leaves it, without its threads: the send socket, ready,
    // this instance active, a unit alive just now.
    send = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    core->sockets[CORESOCK_HARDWARESEND] = send;
    ASSERT_TRUE(mutex.take("tesk-instance"));
    setinstancemutex(&mutex);
    core->lastalive.store(fakenow.load());
    unit = udp("127.10.1.3", port(PORT_CONSOLEIN));
    ASSERT_GE(unit, 0);
  }
  void TearDown() override {
    if (unit >= 0) ::close(unit);
    PANELFIXTURE::TearDown();  // the core closes the send socket
  }
  static int udp(const char* dotted, uint16_t p) {
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address(dotted);
    a.sin_port = htons(p);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(s);
      return -1;
    }
    return s;
  }
  // The sizes of the datagrams waiting at the unit.
  std::vector<int> received() {
    std::vector<int> sizes;
    uint8_t b[8192];
    pollfd p{unit, POLLIN, 0};
    while (::poll(&p, 1, 100) > 0) sizes.push_back(int(::recv(unit, b, sizeof b, 0)));
    return sizes;
  }
  void ready() { std::atomic_ref<uint8_t>(core->networkready).store(1); }

  int send = -1;
  int unit = -1;
};

TEST_F(PanelOut, BuffersPackPerUnitAndLongMessagesLeaveAlone) {
  const uint32_t to = address("127.10.1.3");
  const uint16_t word = 7;
  EXPECT_FALSE(hwvalue(*core, to, 1, 1, 1, &word));  // no network yet
  ready();
  for (int i = 0; i < 40; i++) ASSERT_TRUE(hwvalue(*core, to, uint16_t(i), 1, 1, &word));
  hwflush(*core);
  EXPECT_EQ(received(), (std::vector<int>{128, 128, 64}));

  // An empty buffer is not sent ahead of a message too long for it (that send would fail).
  std::vector<uint8_t> text(300, 'x');
  EXPECT_TRUE(hwvalue(*core, to, 9, 300, 0, text.data()));
  // Behind buffered messages: the buffer first, then the long one.
  ASSERT_TRUE(hwvalue(*core, to, 10, 1, 1, &word));
  EXPECT_TRUE(hwvalue(*core, to, 11, 300, 0, text.data()));
  hwflush(*core);
  EXPECT_EQ(received(), (std::vector<int>{306, 8, 306}));
  // Too long for any message: refused, nothing sent.
  std::vector<uint8_t> huge(5000);
  EXPECT_FALSE(hwvalue(*core, to, 12, 4091, 0, huge.data()));
  hwflush(*core);
  EXPECT_TRUE(received().empty());
}

TEST_F(PanelOut, SendRules) {
  const uint32_t to = address("127.10.1.3");
  const uint8_t data[8] = {0, 1, 5, 0, 2, 0, 1, 0};
  EXPECT_FALSE(hwsend(*core, to, data, 8));  // not ready
  ready();
  EXPECT_FALSE(hwsend(*core, to, data, 0));
  EXPECT_TRUE(hwsend(*core, to, data, 8));
  fakenow += seconds(10);
  EXPECT_TRUE(hwsend(*core, to, data, 8));  // 10 s: still within
  fakenow += seconds(1);
  EXPECT_FALSE(hwsend(*core, to, data, 8));  // 11 s of silence
  core->firmwarejob.store(1);
  EXPECT_TRUE(hwsend(*core, to, data, 8));  // dropped as if sent
  core->firmwarejob.store(0);
  setinstancemutex(nullptr);
  EXPECT_TRUE(hwsend(*core, to, data, 8));
  EXPECT_EQ(received(), (std::vector<int>{8, 8}));
  core->lastalive.store(0);
  setinstancemutex(&mutex);
  EXPECT_FALSE(hwsend(*core, to, data, 8));  // no unit ever alive
}

TEST_F(PanelOut, FionreadGivesTheWaitingDatagram) {
  WORKTHREADBASE thread;
  EXPECT_EQ(fionread(thread, unit), 0);
  const uint8_t five[5] = {0, 1, 2, 3, 4};
  ready();
  ASSERT_TRUE(hwsend(*core, address("127.10.1.3"), five, 5));
  pollfd p{unit, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  EXPECT_EQ(fionread(thread, unit), 5);
  EXPECT_EQ(fionread(thread, -1), 0);
}

}  // namespace
