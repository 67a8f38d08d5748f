/*
 * Checks how sendretry and sendtoretry behave when a socket cannot take the data, using real Unix
 * socket pairs instead of fakes. FULLPAIR supplies the jam: its first end refuses further sends
 * until drain empties the second. The fixture shortens the retry wait, and the tests judge a call
 * by its result, the unsent count and the retry lines in the captured trace. One test at the end
 * checks the blocking-mode switch.
 */
#include "foundation/netsend.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>

#include "foundation/shellhooks.h"
#include "nettestutil.h"
#include "platform/ticks.h"
#include "tests/support/hookscope.h"

using nettest::traced;

namespace {

constexpr uint32_t RETRYMS = 20;

int count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping matches count too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A non-blocking socket pair of the type whose first end's send buffer is full.
struct FULLPAIR {
  int s[2] = {-1, -1};
  explicit FULLPAIR(int type) {
    socketpair(AF_UNIX, type | SOCK_NONBLOCK, 0, s);
    int small = 4096;
    // Shrinking the buffer before the fill keeps the number of blocks needed small.
    setsockopt(s[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    char block[100] = {};
    // The pair is non-blocking, so a full buffer makes send return -1 and ends the loop instead of
    // hanging it.
    while (::send(s[0], block, sizeof block, MSG_NOSIGNAL) > 0) {
    }
  }
  ~FULLPAIR() {
    ::close(s[0]);
    if (s[1] >= 0) ::close(s[1]);
  }
  // Reads everything waiting at the second end.
  void drain() {
    char buffer[65536];
    while (::recv(s[1], buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
  }
};

class NetSend : public nettest::NETFIXTURE {
 protected:
  void SetUp() override {
    NETFIXTURE::SetUp();
    // The returned value goes back in TearDown, so the short wait does not leak into later tests.
    saved = setsendretrywait(RETRYMS);
  }
  void TearDown() override {
    setsendretrywait(saved);
    NETFIXTURE::TearDown();
  }
  uint32_t saved = 0;
};
class NetSendMT : public NetSend {};

// A full buffer is waited out, one try per retry wait with a channel-0 line each; the result
// is the byte count of the send that finished.
TEST_F(NetSendMT, FullBufferIsRetriedUntilTheReaderDrains) {
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    nettest::cleartrace();
    FULLPAIR pair(type);
    std::thread reader([&] {
      // Three retry waits, 60 ms, leave the sender time to meet the full buffer before space
      // appears.
      plat::sleepms(3 * RETRYMS);
      pair.drain();
    });
    char data[100] = {'x'};
    int unsent = -1;
    int result = type == SOCK_DGRAM ? sendtoretry(pair.s[0], data, 100, 0, nullptr, 0)
                                    : sendretry(pair.s[0], data, 100, 0, 0, &unsent);
    reader.join();
    EXPECT_EQ(result, 100);
    if (type == SOCK_STREAM) {
      EXPECT_EQ(unsent, 0);
    }
    const char* line = type == SOCK_DGRAM ? "sendto retry 100/100\n" : "send retry 100/100\n";
    // Scheduling decides how many tries fit before the drain, so just a minimum is checked.
    EXPECT_GE(count(traced(), line), 1) << traced();
  }
}

TEST_F(NetSend, HardErrorReturnsAtOnceWithoutRetry) {
  int s[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, s), 0);
  ::close(s[1]);
  char data[10] = {};
  // A stream whose peer is gone: an error, never a SIGPIPE.
  EXPECT_EQ(sendretry(s[0], data, 10, 0, 0), -1);
  EXPECT_EQ(sendtoretry(s[0], data, 10, 0, nullptr, 0), -1);
  ::close(s[0]);
  EXPECT_EQ(sendtoretry(-1, data, 10, 0, nullptr, 0), -1);
  EXPECT_EQ(traced().find("retry"), std::string::npos);
}

TEST_F(NetSend, LimitEndsTheRetriesBeforeTheSecondWait) {
  FULLPAIR pair(SOCK_STREAM);
  char data[100] = {};
  // The limit is one retry wait in performance counter ticks: at 1,000,000 ticks a second, 20 *
  // 1,000,000 / 1000 = 20,000. The first wait uses it up, hence the single retry line below.
  int64_t limit = int64_t(RETRYMS) * plat::performancefrequency() / 1000;
  int unsent = -1;
  EXPECT_EQ(sendretry(pair.s[0], data, 100, 0, limit, &unsent), -1);
  EXPECT_EQ(unsent, 100) << "nothing went out";
  EXPECT_EQ(count(traced(), "send retry 100/100\n"), 1) << traced();
}

bool closing() { return true; }

TEST_F(NetSend, ClosingCoreEndsTheLoopAfterItsNextSend) {
  SHELLHOOKS hooks;
  hooks.corecloses = closing;
  {
    SHELLHOOKSCOPE scope(hooks);
    FULLPAIR pair(SOCK_DGRAM);
    char data[100] = {};
    // Nothing drains this pair, so the hook, not a successful send, has to end the loop.
    EXPECT_EQ(sendtoretry(pair.s[0], data, 100, 0, nullptr, 0), -1);
  }
  EXPECT_EQ(count(traced(), "sendto retry 100/100\n"), 1) << traced();
}

TEST_F(NetSend, BlockingModeSwitches) {
  int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  setsocketblocking(s, false);
  EXPECT_TRUE(fcntl(s, F_GETFL) & O_NONBLOCK);
  setsocketblocking(s, true);
  EXPECT_FALSE(fcntl(s, F_GETFL) & O_NONBLOCK);
  ::close(s);
}

}  // namespace
