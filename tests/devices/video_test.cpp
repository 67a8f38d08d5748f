// The video player driver against tests/peers/video_player.py: packets, key commands, the
// command list, a player that closes or resets, one that is not there, and the "Video Player
// Out" thread of a started console.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/corethreads.h"
#include "core/vorthane.h"
#include "foundation/netsend.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "links/devicelinks.h"
#include "platform/debugout.h"
#include "tests/devices/devicepeer.h"
#include "tests/net/nettestutil.h"
#include "tests/support/consoletree.h"

namespace {

using nettest::traced;

constexpr uint32_t VIDEOLOOPBACK = 0x7F000001;

class VideoPlayer : public nettest::NETFIXTURE {
 protected:
  void SetUp() override {
    NETFIXTURE::SetUp();
    ASSERT_TRUE(peer.start({"python3", peerscript("video_player.py")}));
    std::string line;
    ASSERT_TRUE(peer.readline(line));
    port = uint16_t(std::stoi(line.substr(line.find(':') + 1)));
  }
  // The commands of the packets received since the last look, in order; checks the framing.
  std::vector<int> sent() {
    peer.send("sync s");
    std::vector<int> commands;
    std::string line;
    while (peer.readline(line)) {
      if (line.find("\"sync\"") != std::string::npos) break;
      const size_t at = line.find("\"command\": ");
      if (at == std::string::npos) continue;
      EXPECT_NE(line.find("\"faults\": []"), std::string::npos) << line;
      commands.push_back(std::stoi(line.substr(at + 11)));
    }
    return commands;
  }

  CHILD peer;
  uint16_t port = 0;
};

TEST_F(VideoPlayer, PacketsAndKeyCommands) {
  uint8_t packet[36];
  pyxispacket(1, packet);
  EXPECT_EQ(std::memcmp(packet, "ML64P01\0", 8), 0);
  EXPECT_EQ(std::memcmp(packet + 8, "\x24\0\0\0\x01\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0", 20), 0);
  EXPECT_EQ(std::memcmp(packet + 28, "ML64P01\0", 8), 0);

  PYXIS_VIDPLAYER player(port);
  ASSERT_TRUE(player.connect(htonl(VIDEOLOOPBACK)));
  EXPECT_FALSE(player.connect(htonl(VIDEOLOOPBACK))) << "connected already";
  player.sendcommand(1, 1.0);
  EXPECT_EQ(sent(), std::vector<int>{1});
  player.sendcommand(1, 0.0);
  EXPECT_EQ(sent(), std::vector<int>{}) << "a value of 0 sends nothing";

  struct KEY {
    uint32_t key;
    int32_t value;
    int command;
  };
  for (const KEY& k : {KEY{0x40000024, 1, 36}, KEY{0x40000024, 0, -1}, KEY{0x4000002D, 1, -1},
                       KEY{0x40000003, 1, 3}, KEY{0x3FFFFFFF, 1, -1}}) {
    SCOPED_TRACE(k.key);
    player.setvalue(k.key, k.value, false);
    player.sendqueued();
    EXPECT_EQ(sent(), k.command < 0 ? std::vector<int>{} : std::vector<int>{k.command});
  }
  // Queued keys go in order.
  for (uint32_t k : {0x40000001u, 0x40000009u, 0x40000000u}) player.setvalue(k, 1, true);
  player.sendqueued();
  EXPECT_EQ(sent(), (std::vector<int>{1, 9, 0}));

  char text[64] = "unchanged";
  uint32_t key = 7;
  ASSERT_TRUE(player.commandname(0, text, sizeof text, &key));
  EXPECT_STREQ(text, "Pyxis - Transport | Stop");
  EXPECT_EQ(key, 0x40000000u);
  ASSERT_TRUE(player.commandname(17, text, sizeof text, &key));
  EXPECT_STREQ(text, "Pyxis - ADR | Review Take");
  std::strcpy(text, "unchanged");
  EXPECT_FALSE(player.commandname(18, text, sizeof text, &key));
  EXPECT_FALSE(player.commandname(-1, text, sizeof text, &key));
  EXPECT_STREQ(text, "unchanged");
  EXPECT_EQ(key, 0x4000002Cu);
}

// A key sent to the player and a command name read for the graphic consoles are traced as
// plain traces: they show whatever trace channels are on (channel 0 is for socket errors
// and send retries).
TEST(VideoTraces, KeysAndCommandNamesAreTracedWithNoChannelOn) {
  static std::string seen;
  const uint32_t savedmask = tracemask;
  tracemask = 0;
  const plat::DEBUGSINK saved = plat::setdebugsink([](const char* t) { seen += t; });
  PYXIS_VIDPLAYER player(0);
  struct CASE {
    uint32_t key;
    int32_t value;
    const char* traced;
  };
  for (const CASE& c : {CASE{0x40000003, 1, "Pyxis SetValue 3 1\n"}, CASE{0x40000003, 0, ""},
                        CASE{0x4000002C, 5, "Pyxis SetValue 44 5\n"}, CASE{0x4000002D, 1, ""}}) {
    SCOPED_TRACE(c.key);
    seen.clear();
    player.setvalue(c.key, c.value, false);
    EXPECT_EQ(seen, c.traced);
  }
  seen.clear();
  char text[64] = {};
  uint32_t key = 0;
  ASSERT_TRUE(player.commandname(0, text, sizeof text, &key));
  EXPECT_EQ(seen, "KEYCMD pyxisc_cmd_names: Pyxis - Transport | Stop, id: 1073741824\n");
  plat::setdebugsink(saved);
  tracemask = savedmask;
}

TEST_F(VideoPlayer, APlayerThatClosesOrResetsIsReconnected) {
  PYXIS_VIDPLAYER player(port);
  ASSERT_TRUE(player.connect(htonl(VIDEOLOOPBACK)));
  ASSERT_NE(peer.waitfor("\"connection\": 1"), "");
  for (const char* how : {"close", "reset"}) {
    SCOPED_TRACE(how);
    peer.send(how);
    ASSERT_NE(peer.waitfor("\"closed\": true"), "");
    player.sendcommand(5, 1.0);
    EXPECT_EQ(sent(), std::vector<int>{5}) << "sent again on a new connection " << traced();
  }
  EXPECT_TRUE(player.isconnected());
  EXPECT_EQ(traced().find("Pyxis send error"), std::string::npos) << traced();
}

// A player that takes the connection and then reads nothing more: once its socket is full a
// command waits at most the send wait; the command is lost, the connection dropped, and
// the next command connects anew.
class VideoPlayerDeaf : public nettest::NETFIXTURE {};

TEST_F(VideoPlayerDeaf, AFullConnectionLosesTheCommandAfterTheSendWait) {
  const int deaf = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int small = 4096;
  ::setsockopt(deaf, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(VIDEOLOOPBACK);
  ASSERT_EQ(::bind(deaf, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(deaf, 4), 0);  // never accepted: the connections wait in its backlog
  const uint32_t savedretry = setsendretrywait(5);
  PYXIS_VIDPLAYER player(nettest::boundport(deaf));
  player.sendms = 40;
  ASSERT_TRUE(player.connect(htonl(VIDEOLOOPBACK)));
  const std::string line = "Pyxis player took no command within 40 ms; connection closed\n";
  int commands = 0;
  while (traced().find(line) == std::string::npos && commands < 100000) {
    player.sendcommand(7, 1.0);
    commands++;
  }
  EXPECT_NE(traced().find(line), std::string::npos) << commands << " commands sent";
  EXPECT_FALSE(player.isconnected());
  player.sendcommand(7, 1.0);
  EXPECT_TRUE(player.isconnected()) << "the next command connects anew";
  setsendretrywait(savedretry);
  ::close(deaf);
}

TEST_F(VideoPlayer, AMissingPlayerCostsTheKeysCallerNothing) {
  PYXIS_VIDPLAYER player(freeport(SOCK_STREAM));
  EXPECT_FALSE(player.connect(htonl(VIDEOLOOPBACK)));
  EXPECT_NE(traced().find("Pyxis connect error 111"), std::string::npos) << traced();
  // The keys only queue: no connect and no send on the caller's thread.
  nettest::cleartrace();
  for (int i = 0; i < 100; i++) player.setvalue(0x40000001, 1, false);
  EXPECT_EQ(traced().find("Pyxis connect error"), std::string::npos);
  player.sendqueued();
  EXPECT_NE(traced().find("Pyxis connect error 111"), std::string::npos) << "each command lost";
  EXPECT_FALSE(player.isconnected());
}

// A started console with the player configured: a bound object going to 1 sends its
// command through "Video Player Out", a key of "Local Engine Out" its key command.
class VideoOutMT : public VideoPlayer {
 protected:
  void SetUp() override {
    VideoPlayer::SetUp();
    setenv("KVX_NET_PORTOFFSET", std::to_string(int(port) - 36880).c_str(), 1);
    saved = workingconfig;
    workingconfig.videokind = 1;
    workingconfig.videoaddr = VIDEOLOOPBACK;
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    installdevices(*core);
    core->init();
    ASSERT_TRUE(buildconsole(*core,
                             "HIERARCHY {\n SECTION MASTER {\n  SECTION CHAN {\n   OBJECT ON ( range=2 )\n  }\n }\n}\n"
                             "CONNECTION {\n SECTION MASTER {\n  SECTION CHAN {\n   OBJECT ON {\n"
                             "    VIDEO ( p1=1 )\n   }\n  }\n }\n}\n"));
  }
  void TearDown() override {
    if (core) core->stopthreads();
    core.reset();
    thecore = nullptr;
    workingconfig = saved;
    VideoPlayer::TearDown();
  }
  CONFIGVALUES saved;
  std::unique_ptr<VORTHANE> core;
};

TEST_F(VideoOutMT, BoundObjectsAndKeysReachThePlayer) {
  ASSERT_NE(core->devices.video.get(), nullptr);
  ASSERT_NE(peer.waitfor("\"connection\": 1"), "") << "the thread connects at its start";
  AOBJECT* play = fixtureobject(*core, "MASTER/CHAN/ON", 0, 0, 0);
  ASSERT_NE(play, nullptr);
  play->change(1, SRC_UI);
  std::string line = peer.waitfor("\"command\"");
  EXPECT_NE(line.find("\"command\": 1,"), std::string::npos) << line;
  play->change(0, SRC_UI);
  // Through "Local Engine Out"'s key path: queued, then sent by "Video Player Out".
  core->devices.video->setvalue(0x40000024, 1, false);
  core->videoevent.set();
  line = peer.waitfor("\"command\"");
  EXPECT_NE(line.find("\"command\": 36,"), std::string::npos) << line << " (0 sends nothing)";
}

// A player whose address takes no connection (its queue of connections is full, so the
// network drops the console's requests): "Video Player Out" waits in its connect as long as
// the network does, far past three seconds, and a stop of the threads ends the wait at once:
// the forced stop of the blocking thread, whose socket it shuts down.
class VideoOutSilentMT : public nettest::NETFIXTURE {
 protected:
  void SetUp() override {
    NETFIXTURE::SetUp();
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(VIDEOLOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t length = sizeof a;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const int port = ntohs(a.sin_port);
    // Connections nobody accepts fill the queue.
    for (int& f : fillers) {
      f = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ASSERT_GE(f, 0);
      ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    setenv("KVX_NET_PORTOFFSET", std::to_string(port - 36880).c_str(), 1);
    saved = workingconfig;
    workingconfig.videokind = 1;
    workingconfig.videoaddr = VIDEOLOOPBACK;
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    installdevices(*core);
    core->init();
    ASSERT_TRUE(buildconsole(*core, "HIERARCHY {\n SECTION MASTER {\n  SECTION CHAN {\n   OBJECT ON ( range=2 )\n"
                                    "  }\n }\n}\n"));
  }
  void TearDown() override {
    if (core) core->stopthreads();
    core.reset();
    thecore = nullptr;
    workingconfig = saved;
    for (int f : fillers)
      if (f >= 0) ::close(f);
    if (listener >= 0) ::close(listener);
    NETFIXTURE::TearDown();
  }
  int listener = -1;
  int fillers[3] = {-1, -1, -1};
  CONFIGVALUES saved;
  std::unique_ptr<VORTHANE> core;
};

TEST_F(VideoOutSilentMT, TheConnectWaitsForTheNetworkAndAStopEndsItAtOnce) {
  ASSERT_NE(core->devices.video.get(), nullptr);
  ROLETHREAD& thread = core->corethreads.thread(ROLE_VIDEOOUT);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  EXPECT_FALSE(thread.wait()) << "still connecting after 4 s";
  EXPECT_EQ(traced().find("Pyxis connect error"), std::string::npos) << traced();
  const auto stopped = std::chrono::steady_clock::now();
  EXPECT_TRUE(core->stopthreads());
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(2));
  const std::string t = traced();
  EXPECT_NE(t.find("Pyxis connect error 104\n"), std::string::npos) << "reset by the stop's shutdown: " << t;
  // The stop's line of the thread: the forced one.
  std::vector<std::string> stops;
  std::istringstream lines(t);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("--> <Video Player Out> time=") == std::string::npos) continue;
    stops.push_back(line.substr(0, line.find(" 0x")) + line.substr(line.find(" --> ") - 1, 26));
  }
  EXPECT_EQ(stops, (std::vector<std::string>{"Forced stop thread  --> <Video Player Out> t"})) << t;
}

}  // namespace
