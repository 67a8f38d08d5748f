// The TCP message link against the scripted bay on loopback: sizes, framing of what arrives
// (several messages in one receive, messages split over segments, over-long rests), the
// keep-alive, the silence drop and the five-second rule on the injected clock, a peer that
// closes, and sends from two threads.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "baypeer.h"
#include "links/tcplink.h"
#include "tests/panel/panelfixture.h"

namespace {

using baytest::BAYPEER;
using baytest::JSON;
using paneltest::fakenow;
using paneltest::seconds;

// A client that records its messages and its connects.
class RECORDINGLINK : public ATCPCLIENT {
 public:
  ~RECORDINGLINK() override { halt(); }
  std::vector<std::string> messages() {
    std::lock_guard<std::mutex> g(lock);
    return received;
  }
  std::atomic<int> connects{0};

 protected:
  void onconnect() override { connects++; }
  void message(char* text) override {
    std::lock_guard<std::mutex> g(lock);
    received.emplace_back(text);
  }

 private:
  std::mutex lock;
  std::vector<std::string> received;
};

class LinkMT : public paneltest::PANELFIXTURE {
 protected:
  void TearDown() override {
    link.reset();
    peer.stop();
    PANELFIXTURE::TearDown();
  }
  // A link with short waits started to the peer (keep-alive 5 s, silence 15 s).
  RECORDINGLINK& startlink(uint16_t port, int messagesize = 8192, int buffersize = 100000) {
    link = std::make_unique<RECORDINGLINK>();
    link->waits = {5, 20, 20};
    EXPECT_TRUE(link->setsizes(messagesize, buffersize, 200000));
    EXPECT_TRUE(link->start(htonl(INADDR_LOOPBACK), port, true, 5, 15, "Test link"));
    return *link;
  }
  bool received(const std::vector<std::string>& want) {
    return eventually([&] { return link->messages() == want; });
  }

  BAYPEER peer;
  std::unique_ptr<RECORDINGLINK> link;
};

TEST_F(LinkMT, SizesAreRaisedToTheirMinimumsAndFixedOnceStarted) {
  RECORDINGLINK l;
  ASSERT_TRUE(l.setsizes(10, 10, 10));
  EXPECT_EQ(l.messagesize(), 64);
  EXPECT_EQ(l.buffersize(), 128);
  EXPECT_EQ(l.socketbuffer(), 128);
  EXPECT_FALSE(l.isconnected());
  // A port nobody listens on: the link runs, unconnected.
  l.waits = {5, 20, 20};
  ASSERT_TRUE(l.start(htonl(INADDR_LOOPBACK), 1, true, 5, 15, "Sizes"));
  EXPECT_FALSE(l.start(htonl(INADDR_LOOPBACK), 1, true, 5, 15, "Sizes"));
  EXPECT_FALSE(l.setsizes(1000, 5000, 9000));
  EXPECT_EQ(l.messagesize(), 64);
  EXPECT_EQ(l.buffersize(), 128);
  EXPECT_FALSE(l.isconnected());
  EXPECT_FALSE(l.send("A;")) << "no socket";
}

TEST_F(LinkMT, MessagesOfOneReceiveAndMessagesSplitAnywhere) {
  ASSERT_TRUE(peer.start());
  startlink(peer.port);
  ASSERT_TRUE(peer.connected(1));
  ASSERT_TRUE(peer.send("A=1;B=2;"));
  ASSERT_TRUE(received({"A=1", "B=2"}));
  // A message cut across segments arrives whole, at every cut.
  std::vector<std::string> want = {"A=1", "B=2"};
  for (std::vector<int> cuts : {std::vector<int>{1}, {5}, {8}, {2, 9}, {4, 6, 12}}) {
    ASSERT_TRUE(peer.send("ACRO:X=12;ACRO:Y=3;", cuts));
    want.push_back("ACRO:X=12");
    want.push_back("ACRO:Y=3");
    ASSERT_TRUE(received(want)) << cuts.size();
  }
  EXPECT_EQ(nettest::traced().find("wrongly terminated"), std::string::npos);
}

TEST_F(LinkMT, AnUnterminatedRestLongerThanAMessageIsTracedAndDropped) {
  ASSERT_TRUE(peer.start());
  startlink(peer.port, 64, 128);
  ASSERT_TRUE(peer.connected(1));
  // 60 bytes without the terminator: kept, completed by the next segment.
  const std::string sixty(60, 'k');
  ASSERT_TRUE(peer.send(sixty + ";", {60}));
  ASSERT_TRUE(received({sixty}));
  // 100 bytes of garbage without the terminator: more than a message, dropped and traced.
  ASSERT_TRUE(peer.command("{\"cmd\": \"garbage\", \"n\": 100}"));
  ASSERT_TRUE(eventually(
      [] { return nettest::traced().find("Test link TCP message wrongly terminated: ") !=
                  std::string::npos; }));
  // The link goes on with the next message.
  ASSERT_TRUE(peer.send("OK;"));
  ASSERT_TRUE(received({sixty, "OK"}));
}

TEST_F(LinkMT, FirstKeepAliveAtOnceThenEveryIntervalOnTheClock) {
  ASSERT_TRUE(peer.start());
  startlink(peer.port);
  ASSERT_TRUE(peer.connected(1));
  ASSERT_TRUE(peer.item("ALIVE:")) << "the first keep-alive goes without the clock moving";
  fakenow += seconds(5.5);
  link->wakeevent()->set();
  ASSERT_TRUE(peer.item("ALIVE:"));
}

// The connect does not wake the Out thread: the first keep-alive waits for its next pass
// (here one woken by the test), after what the link sent in the meantime.
TEST_F(LinkMT, TheFirstKeepAliveGoesInTheOutThreadsNextPass) {
  ASSERT_TRUE(peer.start());
  link = std::make_unique<RECORDINGLINK>();
  link->waits = {5, 20, 60000};
  ASSERT_TRUE(link->start(htonl(INADDR_LOOPBACK), peer.port, true, 5, 15, "Test link"));
  ASSERT_TRUE(peer.connected(1));
  ASSERT_TRUE(eventually([&] { return link->connects.load() == 1; }));
  ASSERT_TRUE(link->send("MARK;"));
  ASSERT_TRUE(peer.item("MARK"));
  link->wakeevent()->set();
  ASSERT_TRUE(peer.item("ALIVE:"));
  std::vector<std::string> items;
  for (const JSON& e : peer.all())
    if (e["event"].text == "item") items.push_back(e["text"].text);
  EXPECT_EQ(items, (std::vector<std::string>{"MARK", "ALIVE:"}));
}

TEST_F(LinkMT, ASilentPeerIsDroppedAfterTheSilenceTimeAndReconnectedAtOnce) {
  ASSERT_TRUE(peer.start());
  startlink(peer.port);
  ASSERT_TRUE(peer.connected(1));
  // The peer sees the connection before the link has taken its start time (the In thread
  // does after its connect returns): the clock moves only once the link counts itself
  // connected.
  ASSERT_TRUE(eventually([&] { return link->isconnected(); }));
  fakenow += seconds(14);
  link->wakeevent()->set();
  ASSERT_TRUE(peer.item("ALIVE:"));
  EXPECT_TRUE(link->isconnected()) << "14 s of silence are not enough";
  fakenow += seconds(2);  // 16 s since the connect
  link->wakeevent()->set();
  // No failed attempt before: the reconnect follows at once.
  ASSERT_TRUE(peer.connected(2));
  EXPECT_TRUE(eventually([&] { return link->connects.load() == 2; }));
}

TEST_F(LinkMT, AFailedConnectWaitsFiveSecondsOnTheClock) {
  // A bound socket that does not listen yet refuses the connect.
  int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t n = sizeof a;
  ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &n);
  startlink(ntohs(a.sin_port));
  ASSERT_TRUE(eventually([&] { return link->attempts() >= 1; }));
  // The attempt has failed once the In thread calls again: only then may the server listen
  // (listening sooner would let the first attempt connect).
  const int during = link->connectcalls();
  ASSERT_TRUE(eventually([&] { return link->connectcalls() > during; }));
  ASSERT_EQ(::listen(server, 4), 0);
  // Many passes of the In thread within the five seconds: no second attempt.
  const int passes = link->connectcalls();
  ASSERT_TRUE(eventually([&] { return link->connectcalls() >= passes + 5; }));
  EXPECT_EQ(link->attempts(), 1);
  EXPECT_FALSE(link->isconnected());
  fakenow += seconds(5.1);
  ASSERT_TRUE(eventually([&] { return link->isconnected(); }));
  EXPECT_EQ(link->attempts(), 2);
  ::close(server);
}

TEST_F(LinkMT, APeerThatClosesIsNoticedAtOnceAndReconnected) {
  ASSERT_TRUE(peer.start());
  startlink(peer.port);
  ASSERT_TRUE(peer.connected(1));
  ASSERT_TRUE(peer.command("{\"cmd\": \"close\"}"));
  // Without the clock moving: the closed connection is seen by the receive itself.
  ASSERT_TRUE(peer.connected(2));
  ASSERT_TRUE(peer.send("AGAIN;"));
  ASSERT_TRUE(received({"AGAIN"}));
}

TEST_F(LinkMT, SendsOfTwoThreadsNeverInterleave) {
  ASSERT_TRUE(peer.start());
  startlink(peer.port);
  ASSERT_TRUE(peer.connected(1));
  constexpr int EACH = 100;
  auto sender = [&](char c) {
    const std::string text = std::string(3000, c) + ";";
    for (int i = 0; i < EACH; i++) link->send(text.c_str());
  };
  std::thread one(sender, 'a');
  std::thread two(sender, 'b');
  one.join();
  two.join();
  int whole = 0;
  ASSERT_TRUE(eventually([&] {
    whole = 0;
    for (const JSON& e : peer.all()) {
      if (e["event"].text != "item" || e["text"].text.size() != 3000) continue;
      whole++;
    }
    return whole == 2 * EACH;
  })) << whole;
  for (const JSON& e : peer.all()) {
    if (e["event"].text != "item" || e["text"].text == "ALIVE:") continue;
    const std::string& t = e["text"].text;
    ASSERT_EQ(t.size(), 3000u);
    EXPECT_EQ(t.find_first_not_of(t[0]), std::string::npos) << "pieces of two messages";
  }
}

}  // namespace
