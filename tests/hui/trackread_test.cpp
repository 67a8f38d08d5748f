// The DAW's track list read over the link from the peer's session, with one unit and a
// delay factor of 50 ms: banking over the session, names, automation codes, output names,
// the end of the list, a session closed during the read, and name matching afterwards.
#include <gtest/gtest.h>

#include "tests/hui/huimgrtest.h"

namespace {

using namespace huitest;

class HuiTrackReadMT : public PEERTEST {
 protected:
  void SetUp() override {
    PEERTEST::SetUp();
    consoleoptions.huidelay = 50;
    peer.command(R"({"cmd":"units","n":1})");
    peer.command(R"({"cmd":"keys","on":true})");
  }
  // A session of n tracks "T00".. with automation modes read, off, write, ... and outputs
  // "A 1 ", "A 2 ", ...
  void session(int n) {
    static const char* modes[] = {"read", "off", "write", "touch", "latch", "trim"};
    static const char* outputs[] = {"A 1 ", "A 2 ", "A 3 ", "A 4 ", "B 1 ", "B 2 ", "Bus1", "Bus2"};
    std::string json = R"({"cmd":"session","tracks":[)";
    for (int t = 0; t < n; ++t) {
      char one[96];
      snprintf(one, sizeof one, R"(%s{"name":"T%02d","auto":"%s","output":"%s"})", t ? "," : "", t, modes[t % 6],
               outputs[(t * 3) % 8]);
      json += one;
    }
    peer.command(json + "]}");
  }
  int downs(int key, size_t from = 0) {
    int n = 0;
    for (const std::string& e : peer.events("key", from))
      if (jsonint(e, "key") == key && jsonint(e, "down") == 1) ++n;
    return n;
  }
  bool finished(int ms) {
    return eventually([] { return traceholds("FINISHED Reading"); }, ms);
  }
};

TEST_F(HuiTrackReadMT, TwentyTracksReadInThreeBanks) {
  session(20);
  run(true);
  ASSERT_TRUE(finished(40000)) << tracetext();
  // the read's end: the window origin told again after the states are reissued
  EXPECT_TRUE(eventually([&] { return client.count("WindowOrigin(0,0)") == 2; }));
  EXPECT_TRUE(client.has("TrackName()"));
  EXPECT_EQ(manager.GetTrackCount(), 24);
  EXPECT_EQ(downs(0x0A02), 1) << "one channel-right tap";
  // the bank-left taps before the first bank right
  int left = 0;
  for (const std::string& e : peer.events("key")) {
    if (jsonint(e, "down") != 1) continue;
    if (jsonint(e, "key") == 0x0A03) break;
    if (jsonint(e, "key") == 0x0A01) ++left;
  }
  EXPECT_EQ(left, 36);
  static const int codes[] = {AUTO_READ, AUTO_OFF, AUTO_WRITE, AUTO_TOUCH, AUTO_LATCH, AUTO_TRIM};
  static const char* outputs[] = {"A 1 ", "A 2 ", "A 3 ", "A 4 ", "B 1 ", "B 2 ", "Bus1", "Bus2"};
  for (int t = 0; t < 24; ++t) {
    SCOPED_TRACE(t);
    char name[8];
    snprintf(name, sizeof name, "T%02d", t);
    if (t < 20) {
      EXPECT_STREQ(manager.GetTrackName(t), (std::string(name) + " ").c_str());
      EXPECT_EQ(manager.GetAutomationCode(t), codes[t % 6]);
      EXPECT_STREQ(manager.GetOutputName(t), outputs[(t * 3) % 8]);
    } else {
      EXPECT_EQ(manager.GetTrackName(t).getlength(), 0);
    }
  }
  EXPECT_TRUE(client.has("AutomationMode(2,0)"));
  EXPECT_EQ(manager.IsReadingNames(), 0);
  EXPECT_EQ(manager.IsMovingWindow(), 0);
  EXPECT_EQ(jsonint(peer.stats(), "violations"), 0);

  // A strip's output stepped by one: assign, Output, the V-pot, assign. The outputs are
  // shown first (latched in assign mode), so the unit's V-pot is the output one before the
  // sequence and its turn does not hang on the 10 ms the sequence leaves the DAW.
  for (int key : {0x0C00, 0x0B00, 0x0C00}) {
    manager.PressKey(key, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(eventually([&] { return manager.GetUnit(0)->GetVpotType() == VPOT_TYPE_OUTPUT; }));
  size_t from = peer.size();
  manager.StepOutputAssign(2, 1);
  std::string changed = peer.wait([](const std::string& l) { return jsonfield(l, "event") == "output"; }, 5000, &from);
  EXPECT_EQ(jsonint(changed, "track"), 2);
  EXPECT_EQ(jsonfield(changed, "output"), outputs[(2 * 3 + 1) % 8]);
  EXPECT_TRUE(eventually([&] { return manager.ReadOutputName(2) == outputs[(2 * 3 + 1) % 8]; }));

  // Back to pan (the strips show names again) and past the hold of the V-pot turn; then
  // banking in the DAW to tracks 16-23: name matching follows.
  manager.PressKey(0x0B02, 2);
  EXPECT_TRUE(eventually([] { return huiPluginDisplay.hold.load() == 0; }));
  manager.PressKey(0x0A03, 2);
  manager.PressKey(0x0A03, 2);
  EXPECT_TRUE(eventually([&] { return client.has("SetTrackOffset(0,16)"); }, 5000));
  EXPECT_EQ(manager.GetTrackOffset(0), 16);
}

TEST_F(HuiTrackReadMT, EightTracksEndWhenTheNextBankShowsTheSameNames) {
  session(8);
  run(true);
  ASSERT_TRUE(finished(40000)) << tracetext();
  EXPECT_EQ(manager.GetTrackCount(), 8);
  EXPECT_TRUE(traceholds("no tracks are different, so at the end"));
  EXPECT_STREQ(manager.GetTrackName(7), "T07 ");
  EXPECT_EQ(manager.GetTrackName(8).getlength(), 0);
}

TEST_F(HuiTrackReadMT, ASessionClosedDuringTheReadEndsItWithItsAbortText) {
  session(40);
  run(true);
  ASSERT_TRUE(eventually([] { return traceholds("Left Done"); }, 20000));
  peer.command(R"({"cmd":"display","upper":"Session closing, please wait","lower":""})");
  EXPECT_TRUE(eventually([] { return traceholds("==============RESET TRACK CALLBACK ABORT "); }, 10000));
  EXPECT_FALSE(traceholds("FINISHED Reading"));
  EXPECT_TRUE(client.has("ClearAll()"));
  EXPECT_TRUE(eventually([&] { return manager.IsReadingNames() == 0 && manager.IsMovingWindow() == 0; }))
      << "a read that ended early leaves the units reporting again";
  EXPECT_EQ(manager.IsSessionOpen(), 0);
}

}  // namespace
