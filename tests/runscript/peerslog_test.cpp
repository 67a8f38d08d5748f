// The demo's peers as scripts/run starts them (--quiet, their output into peers.log): what
// the scripted DAW receives on its link from the console comes out one line each, a fader's
// touch, move and release, a strip's key and a key of no strip, with unit and strip.
#include <gtest/gtest.h>

#include "scripttest.h"
#include "../support/testports.h"
#include "../support/peerchild.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace peerslog {

namespace fs = std::filesystem;

using scripttest::readfile;
struct RECEIVED {
  const char* what;
  std::vector<uint8_t> midi;  // one MIDI message of the console to the DAW
  int unit;
  const char* line;           // the line in peers.log
};

TEST(PeersLog, WhatTheDawReceivesIsOneLineEach) {
  const fs::path dir = fs::temp_directory_path() / ("kvx_peerslog_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path log = dir / "peers.log";
  const int offset = testports::claim();
  const pid_t peers = fork();
  if (peers == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, 0);
    dup2(out, 1);
    dup2(out, 2);
    const std::string script = std::string(KVX_SOURCE_DIR) + "/tests/peers/demo_peers.py";
    const std::string off = std::to_string(offset);
    const std::string test = std::to_string(getppid());  // they end with this test's process
    execlp("python3", "python3", script.c_str(), "--work", dir.c_str(), "--offset", off.c_str(),
           "--console-pid", test.c_str(), "--no-session", "--quiet", "--units", "1.0",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(peers, 0);
  ASSERT_TRUE(within(30000, [&] { return readfile(log).find("{\"ready\":true}\n") != std::string::npos; }))
      << readfile(log);
  // The console's end of the DAW link: frames FD, 80 + unit, the message, FF.
  const int link = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in daw{};
  daw.sin_family = AF_INET;
  daw.sin_port = htons(static_cast<uint16_t>(47585 + offset));
  inet_pton(AF_INET, "127.0.0.2", &daw.sin_addr);
  ASSERT_EQ(connect(link, reinterpret_cast<sockaddr*>(&daw), sizeof daw), 0);
  const RECEIVED cases[] = {
      {"strip 3's fader touched", {0xB0, 0x0F, 0x02, 0xB0, 0x2F, 0x40}, 1,
       R"({"daw":"touch","unit":1,"strip":2,"down":true})"},
      {"strip 3's fader moved", {0xB0, 0x02, 0x40, 0xB0, 0x22, 0x20}, 1,
       R"({"daw":"fader","unit":1,"strip":2,"value":257})"},
      {"strip 3's fader let go", {0xB0, 0x0F, 0x02, 0xB0, 0x2F, 0x00}, 1,
       R"({"daw":"touch","unit":1,"strip":2,"down":false})"},
      {"strip 8's mute pressed", {0xB0, 0x0F, 0x07, 0xB0, 0x2F, 0x42}, 0,
       R"({"daw":"key","unit":0,"key":"0x0702","down":true,"strip":7})"},
      {"play pressed", {0xB0, 0x0F, 0x0E, 0xB0, 0x2F, 0x44}, 3,
       R"({"daw":"key","unit":3,"key":"0x0E04","down":true})"},
  };
  for (const RECEIVED& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> frame{0xFD, static_cast<uint8_t>(0x80 + c.unit)};
    frame.insert(frame.end(), c.midi.begin(), c.midi.end());
    frame.push_back(0xFF);
    ASSERT_EQ(send(link, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    EXPECT_TRUE(within(10000, [&] { return readfile(log).find(std::string(c.line) + "\n") != std::string::npos; }))
        << readfile(log);
  }
  // Each once, and nothing of the DAW's raw reports.
  const std::string all = readfile(log);
  for (const RECEIVED& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(all.find(c.line), all.rfind(c.line));
  }
  EXPECT_EQ(all.find("\\\"event\\\": \\\"key\\\""), std::string::npos) << all;
  EXPECT_EQ(all.find("\\\"event\\\": \\\"fader\\\""), std::string::npos) << all;
  close(link);
  kill(peers, SIGTERM);
  waitpid(peers, nullptr, 0);
  fs::remove_all(dir);
}

}  // namespace peerslog

// A line to a peer that has ended (its input pipe's reader gone, as after the peers' "ended"
// when a test's end says "quit") fails that write only: the test program goes on.
namespace {
class ENDEDPEER : public PEERCHILD {
 public:
  // (its input closed before it says so: no line can reach it then)
  bool start() { return PEERCHILD::start({"-c", "import os; os.close(0); print('bye', flush=True)"}); }
  bool ended(int ms) { return waitline([](const std::string& l) { return l == "bye"; }, ms); }
};
}  // namespace

TEST(PeersLog, ALineToAPeerThatHasEndedEndsNoTest) {
  ENDEDPEER peer;
  ASSERT_TRUE(peer.start());
  ASSERT_TRUE(peer.ended(10000));
  for (int n = 0; n < 3; ++n) peer.writeline("quit");
  peer.stop();  // (its close writes nothing more either)
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}
