// The KVXD link against a KVXD that took the connection and reads nothing more: a frame
// waits for room in the socket at most the send wait, then the link is shut down so that
// the receive thread sees it closed and the tick connects anew.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "hui/kvxdlink.h"
#include "tests/support/tracecapture.h"

namespace {

// A socket listening on 127.0.0.1 that never accepts: the connection waits in its backlog,
// and what it takes in is all it ever takes.
struct DEAFKVXD {
  int fd = -1;
  uint16_t port = 0;
  DEAFKVXD() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd, 2), 0);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  ~DEAFKVXD() { ::close(fd); }
};

TEST(KvxdLink, AFrameThatFindsNoRoomShutsTheLinkDownAfterTheSendWait) {
  EXPECT_EQ(KVXD_SENDWAITMS, 10000u);
  DEAFKVXD kvxd;
  KVXDLINK link;
  ASSERT_TRUE(link.Connect("127.0.0.1", kvxd.port, 2000));
  link.sendwaitms = 50;
  TRACECAPTURE capture;
  uint8_t frame[KVXD_BUFFERSIZE];
  frame[0] = KVXD_FRAMESTART;
  frame[1] = KVXD_UNITBASE;
  for (int i = 2; i < KVXD_BUFFERSIZE - 1; ++i) frame[i] = 0x40;
  frame[KVXD_BUFFERSIZE - 1] = KVXD_FRAMEEND;
  int frames = 0;
  while (link.Send(frame, KVXD_BUFFERSIZE) == KVXD_BUFFERSIZE && frames < 100000) frames++;
  EXPECT_EQ(capture.text(), "KVXD took no data within 50 ms; the link is shut down\n") << frames << " frames sent";
  // The receive sees the connection closed at once, which brings the link down for the
  // tick to connect anew.
  uint8_t buffer[64];
  uint64_t generation = 0;
  EXPECT_EQ(link.Receive(buffer, sizeof buffer, 1000, &generation), 0);
  EXPECT_EQ(link.Send(frame, 4), -1);
  link.Close();
  EXPECT_FALSE(link.IsOpen());
}

}  // namespace
