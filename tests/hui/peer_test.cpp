// The manager on loopback against the relay-and-DAW peer (tests/peers/hui_daw.py): units
// found by pings, whole frames from several threads, a closed link made again, frames the
// peer sends wrong, the MIDI vectors through the link, and the keypad locate.
#include <gtest/gtest.h>

#include "tests/hui/huimgrtest.h"

namespace {

using namespace huitest;
using CALLS = std::vector<std::string>;

class HuiPeerMT : public PEERTEST {
 protected:
  // The keys pressed on unit, from the peer's key events after cursor.
  std::vector<int> presses(int unit, size_t from) {
    std::vector<int> keys;
    for (const std::string& e : peer.events("key", from))
      if (jsonint(e, "unit") == unit && jsonint(e, "down") == 1) keys.push_back(jsonint(e, "key"));
    return keys;
  }
};

TEST_F(HuiPeerMT, FourUnitsAnswerThePingsAndSendNothingWrong) {
  run();
  EXPECT_TRUE(eventually([&] { return manager.OnlineUnitCount() == 4; }, 10000));
  EXPECT_TRUE(eventually([&] { return jsonints(peer.stats(), "present") == std::vector<int>{1, 1, 1, 1}; }, 5000));
  std::string stats = peer.stats();
  EXPECT_EQ(jsonint(stats, "violations"), 0) << stats;
  EXPECT_EQ(manager.IsLinkDown(), 0);
  EXPECT_NE(tracetext().find("Connecting HUI to IP address 127.0.0.1"), std::string::npos);
}

TEST_F(HuiPeerMT, KeysAndFadersFromFourThreadsArriveAsWholeFrames) {
  peer.command(R"({"cmd":"daw","on":false})");
  run();
  ASSERT_TRUE(eventually([&] { return manager.IsLinkDown() == 0; }));
  constexpr int ROUNDS = 300;
  std::vector<std::thread> senders;
  for (int u = 0; u < 4; ++u)
    senders.emplace_back([this, u] {
      CKorvoHUI* unit = manager.GetUnit(u);
      for (int i = 0; i < ROUNDS; ++i) {
        manager.PressKeyOnUnit(u, 0x0E03, 1);
        unit->SetFaderPosition(i % 8, (i * 37) % 512);
        manager.PressKeyOnUnit(u, 0x0E03, 0);
      }
    });
  for (std::thread& t : senders) t.join();
  std::string stats;
  EXPECT_TRUE(eventually(
      [&] {
        stats = peer.stats();
        return jsonints(stats, "frames") == std::vector<int>(4, 3 * ROUNDS);
      },
      10000))
      << stats;
  EXPECT_EQ(jsonint(stats, "violations"), 0) << stats;
}

TEST_F(HuiPeerMT, APeerCloseIsTracedAndTheLinkIsMadeAgain) {
  peer.command(R"({"cmd":"daw","on":false})");
  tracemask &= ~4u;  // a plain trace: shown without the HUI channel (set before the threads read it)
  run();
  size_t cursor = 0;
  ASSERT_FALSE(peer.wait([](const std::string& l) { return jsonint(l, "count") == 1; }, 5000, &cursor).empty());
  peer.command(R"({"cmd":"close"})");
  EXPECT_TRUE(eventually([] { return traceholds("KVXD Connection Closed."); }));
  EXPECT_FALSE(peer.wait([](const std::string& l) { return jsonint(l, "count") == 2; }, 5000, &cursor).empty())
      << "connected again";
  EXPECT_TRUE(eventually([&] { return manager.IsLinkDown() == 0; }));
  manager.PressKey(0x0E03, 2);
  EXPECT_TRUE(eventually([&] { return jsonints(peer.stats(), "frames")[0] == 2; }));
}

TEST_F(HuiPeerMT, GarbageAndOverlongFramesFromThePeerAreDroppedAndTheLinkResyncs) {
  peer.command(R"({"cmd":"daw","on":false})");
  run();
  ASSERT_TRUE(eventually([&] { return manager.IsLinkDown() == 0; }));
  // The console's connect is done once the kernel has the connection; the peer sends only
  // once it has accepted it.
  ASSERT_FALSE(peer.wait([](const std::string& l) { return jsonint(l, "count") == 1; }, 5000).empty());
  std::string raw = "01 02 FF FD 80";
  for (int i = 0; i < 5000; ++i) raw += " 10";
  raw += " FF FD 80 90 10 7F FF";  // then a ping: unit 0 comes online
  uint32_t before = HUIManager::ReceivedFrames(0);
  peer.command(R"({"cmd":"raw","hex":")" + raw + R"("})");
  EXPECT_TRUE(eventually([&] { return manager.GetUnit(0)->IsUnitOnline() != 0; }));
  EXPECT_EQ(HUIManager::ReceivedFrames(0) - before, 1u);
  EXPECT_TRUE(traceholds("longer than 4096 bytes dropped"));
  EXPECT_TRUE(traceholds("Received corrupted MIDI msg byte #0 = 1"));
  // running status over frames: B0 0C 0E, then 2C 43
  LOCKEDREC rec;
  manager.GetUnit(0)->SetCallback(&rec);
  peer.command(R"({"cmd":"send","unit":0,"hex":"B0 0C 0E"})");
  peer.command(R"({"cmd":"send","unit":0,"hex":"2C 43"})");
  EXPECT_TRUE(eventually([&] { return rec.calls() == CALLS{"SetLedState(3587,64,0)"}; })) << rec.calls().size();
  manager.GetUnit(0)->SetCallback(nullptr);
}

TEST_F(HuiPeerMT, LocateTypesTheTimeOnTheKeypad) {
  peer.command(R"({"cmd":"daw","on":false})");
  peer.command(R"({"cmd":"keys","on":true})");
  run();
  ASSERT_TRUE(eventually([&] { return manager.IsLinkDown() == 0; }));
  size_t from = peer.size();
  manager.LocateTimecode(0x04030201);
  std::vector<int> want = {0x1505, 0x1301, 0x1300, 0x1303, 0x0D03, 0x1300,
                           0x1306, 0x0D03, 0x1300, 0x1302, 0x1300, 0x1400};
  EXPECT_TRUE(eventually([&] { return presses(0, from).size() >= want.size(); }));
  EXPECT_EQ(presses(0, from), want);

  // time code on demand reaches the client from the master unit
  peer.command(R"({"cmd":"send","unit":0,"hex":"90 10 7F"})");
  ASSERT_TRUE(eventually([&] { return manager.IsUnitOnline(0) != 0; }));
  peer.command(R"({"cmd":"timecode","hex":"01 02 03 04 05 06 07 08"})");
  EXPECT_TRUE(eventually([&] { return client.has("Timecode(\"08765432\")"); }));
}

// Every received-MIDI vector of tests/hui/data/huivectors.txt through the link to a fresh
// manager's unit 0: the decoded calls at the unit, and what the unit sends back at the peer.
TEST_F(HuiPeerMT, TheMidiVectorsThroughTheLink) {
  peer.command(R"({"cmd":"daw","on":false})");
  peer.command(R"({"cmd":"frames","on":true})");
  std::ifstream in(KVX_TEST_DATA "/huivectors.txt");
  ASSERT_TRUE(in.good());
  std::string text;
  int connections = 0, replayed = 0;
  while (std::getline(in, text)) {
    if (trim(text).empty() || trim(text)[0] == '#') continue;
    std::vector<std::string> f = split(text, " | ");
    if (f[0] != "rx") continue;
    SCOPED_TRACE(f[1]);
    CALLS decoded, replies;
    for (const std::string& c : calllist(f[4])) {
      if (c.rfind("SendMidi(", 0) == 0)
        replies.push_back(c.substr(9, c.size() - 10));
      else
        decoded.push_back(c);
    }
    TESTMANAGER fresh;
    LOCKEDREC rec;
    fresh.GetUnit(0)->SetCallback(&rec);
    fresh.GetUnit(0)->SetExtensionCallback(&rec);
    fresh.SetServerAddress("127.0.0.1");
    fresh.ConnectKvxd();
    ASSERT_EQ(fresh.IsLinkDown(), 0);
    ++connections;
    ASSERT_FALSE(peer.wait([&](const std::string& l) { return jsonint(l, "count") == connections; }, 5000).empty());
    plat::EVENT done(true, false);
    std::thread receiver([&] { fresh.KvxdReceiveLoop(done); });
    if (f[2] == "online") {
      peer.command(R"({"cmd":"send","unit":0,"hex":"90 10 7F"})");
      EXPECT_TRUE(eventually([&] { return fresh.GetUnit(0)->IsUnitOnline() != 0; }));
    }
    size_t from = peer.size();
    rec.clear();
    peer.command(R"({"cmd":"replay","unit":0,"name":")" + f[1] + R"("})");
    peer.command(R"({"cmd":"send","unit":0,"hex":"90 10 7F"})");  // a marker: Heartbeat() last
    size_t beats = std::count(decoded.begin(), decoded.end(), "Heartbeat()") + 1;
    CALLS got;
    EXPECT_TRUE(eventually([&] {
      got = rec.calls();
      return static_cast<size_t>(std::count(got.begin(), got.end(), "Heartbeat()")) == beats;
    }));
    if (!got.empty()) got.pop_back();
    // a unit hands its listeners the time-code text it builds, not the digit bytes
    for (CALLS* calls : {&got, &decoded})
      for (std::string& c : *calls)
        if (c.rfind("TimecodeText(", 0) == 0) c = "TimecodeText";
    EXPECT_EQ(got, decoded);
    CALLS back;
    EXPECT_TRUE(eventually([&] {
      back.clear();
      for (const std::string& e : peer.events("frame", from)) back.push_back(jsonfield(e, "hex"));
      return back.size() >= replies.size();
    }));
    EXPECT_EQ(back, replies);
    done.set();
    fresh.ShutdownLink();
    receiver.join();
    ++replayed;
  }
  EXPECT_GT(replayed, 30);
  EXPECT_EQ(jsonint(peer.stats(), "violations"), 0);
}

}  // namespace
