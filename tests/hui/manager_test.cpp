// The HUI manager in fake time, without a socket: the link's frames into the units, the
// forwarding of unit events with its holds and master-only rule, online handling and the
// surround panner, the console-track range, and name matching.
#include <gtest/gtest.h>

#include "tests/hui/huimgrtest.h"

namespace {

using namespace huitest;
using CALLS = std::vector<std::string>;

class HuiManager : public HUITEST {
 protected:
  TESTMANAGER manager;
  CLIENTREC client;

  void SetUp() override {
    HUITEST::SetUp();
    manager.SetClient(&client);
  }
  void frames(const std::string& blocks) {
    for (const std::string& b : split(blocks, "|")) {
      std::vector<uint8_t> bytes = hex(b);
      manager.ReceiveBytes(bytes.data(), static_cast<int>(bytes.size()));
    }
  }
  // Unit u online by the DAW's ping (its answer goes nowhere: the link is down).
  void online(int u) {
    char f[32];
    snprintf(f, sizeof f, "FD %02X 90 00 00 FF", 0x80 + u);
    frames(f);
    ASSERT_TRUE(manager.IsUnitOnline(u));
  }
};

struct FRAMEROW {
  const char* name;
  const char* blocks;  // hex blocks separated by |
  int frames[4];       // frames each unit received
  const char* traced;  // a text the trace holds, or ""
};

TEST_F(HuiManager, FramesFromTheLink) {
  std::string overlong = "FD 80";
  for (int i = 0; i < 4998; ++i) overlong += " 10";
  overlong += " FF | FD 82 90 00 00 FF";
  const FRAMEROW rows[] = {
      {"split over two receives", "FD 80 90 | 00 00 FF", {1, 0, 0, 0}, ""},
      {"running status over frames", "FD 81 B0 0C 0E FF | FD 81 2C 43 FF", {0, 2, 0, 0}, ""},
      {"one MIDI byte is corrupt", "FD 81 90 FF", {0, 0, 0, 0}, "Received corrupted MIDI msg i=3 line #"},
      {"unit byte 85 is corrupt", "FD 85 90 00 00 FF", {0, 0, 0, 0}, "MsgLen = 5"},
      {"unit byte 84 is an illegal port", "FD 84 90 00 00 FF", {0, 0, 0, 0},
       "Illegal port number received from KVXD = 4"},
      {"FD mid-frame starts a new one", "FD 80 90 00 FD 80 90 00 00 FF", {1, 0, 0, 0},
       "Received corrupted MIDI msg i=4 line #"},
      {"bytes before FD are corrupt", "12 34 FF FD 83 90 00 00 FF", {0, 0, 0, 1}, "byte #0 = 12"},
      {"FF alone is ignored", "FF FF FD 80 90 00 00 FF", {1, 0, 0, 0}, ""},
      {"a 5000-byte frame, then a valid one", overlong.c_str(), {0, 0, 1, 0}, "longer than 4096 bytes dropped"},
  };
  for (const FRAMEROW& row : rows) {
    SCOPED_TRACE(row.name);
    TESTMANAGER fresh;
    uint32_t before[4];
    for (int u = 0; u < 4; ++u) before[u] = HUIManager::ReceivedFrames(u);
    cleartrace();
    for (const std::string& b : split(row.blocks, "|")) {
      std::vector<uint8_t> bytes = hex(b);
      fresh.ReceiveBytes(bytes.data(), static_cast<int>(bytes.size()));
    }
    for (int u = 0; u < 4; ++u) EXPECT_EQ(HUIManager::ReceivedFrames(u) - before[u], uint32_t(row.frames[u])) << u;
    if (*row.traced) {
      EXPECT_NE(tracetext().find(row.traced), std::string::npos) << tracetext();
    }
  }
}

TEST_F(HuiManager, RunningStatusFramesLightALamp) {
  PROTOCOLREC rec;
  manager.GetUnit(1)->SetCallback(&rec);
  online(1);
  rec.clear();
  frames("FD 81 B0 0C 0E FF | FD 81 2C 43 FF");
  EXPECT_EQ(rec.calls, CALLS{"SetLedState(3587,64,0)"});
}

TEST_F(HuiManager, MetersAreHeldAfterAFaderMoveAndWhileTheWindowMoves) {
  online(0);
  client.take();
  manager.SetLastFaderMove(clock.now);
  frames("FD 80 A0 02 05 FF");
  clock.Advance(399);
  frames("FD 80 A0 02 06 FF");
  EXPECT_EQ(client.take(), CALLS{});
  clock.Advance(1);
  frames("FD 80 A0 02 07 FF");
  EXPECT_EQ(client.take(), CALLS{"MeterLevel(2,7)"});
  manager.SetMovingWindow(1);
  frames("FD 80 A0 02 08 FF | FD 80 B0 12 46 FF");
  EXPECT_EQ(client.take(), CALLS{}) << "meters and V-pot values wait while the window moves";
  manager.SetMovingWindow(0);
  frames("FD 80 B0 12 46 FF");
  EXPECT_EQ(client.take(), CALLS{"OutputAssign(2,5,5)"});
}

TEST_F(HuiManager, GlobalSectionsComeFromTheMasterUnitOnly) {
  online(0);
  online(1);
  client.take();
  frames("FD 81 B0 0C 0E B0 2C 44 FF | FD 81 F0 00 00 66 05 00 11 01 02 03 04 05 06 07 08 F7 FF");
  frames("FD 81 B0 0C 1C B0 2C 46 FF");  // bypass lamp: unit 1 does not read the plug-in page
  EXPECT_EQ(client.take(), CALLS{});
  frames("FD 80 B0 0C 0E B0 2C 44 FF | FD 80 F0 00 00 66 05 00 11 01 02 03 04 05 06 07 08 F7 FF");
  EXPECT_EQ(client.take(), (CALLS{"TransportLed(3588,1)", "Timecode(\"08765432\")"}));
  frames("FD 81 B0 0C 03 B0 2C 42 FF");  // a strip lamp of unit 1 is a track's
  EXPECT_EQ(client.take(), CALLS{"MuteLed(11,1)"});
}

TEST_F(HuiManager, OnlineChangesRequestAReadAndUnitThreeIsThePannerWhileOffline) {
  EXPECT_EQ(manager.SurroundPanner(), manager.GetUnit(3));
  online(3);
  EXPECT_EQ(manager.SurroundPanner(), nullptr);
  EXPECT_EQ(manager.WindowNumber(3), 0);
  EXPECT_TRUE(client.has("SetProgress(0)"));
  EXPECT_NE(tracetext().find("SurroundPanner is now OFF"), std::string::npos);
  // The unit's state change is a plain trace; the panner's stays on the HUI channel.
  tracemask &= ~4u;
  clock.Advance(7000);  // no message for longer than the activity time-out
  manager.HuiPeriodicTick();
  EXPECT_EQ(manager.IsUnitOnline(3), 0);
  EXPECT_EQ(manager.WindowNumber(3), -1);
  EXPECT_EQ(manager.SurroundPanner(), manager.GetUnit(3));
  EXPECT_NE(tracetext().find("HUI #3 is off"), std::string::npos);
  EXPECT_EQ(tracetext().find("SurroundPanner is now ON"), std::string::npos);
}

TEST_F(HuiManager, TheTickStartsTheReadASecondAfterTheRequest) {
  online(0);
  manager.HuiPeriodicTick();
  clock.Advance(1000);
  manager.HuiPeriodicTick();
  EXPECT_EQ(tracetext().find("resync tracks 3"), std::string::npos);
  clock.Advance(1);
  frames("FD 80 90 00 00 FF");  // still online
  manager.HuiPeriodicTick();
  EXPECT_NE(tracetext().find("resync tracks 3"), std::string::npos);
}

TEST_F(HuiManager, NoTrackOutsideTheConsoleReachesTheClient) {
  online(1);
  client.take();
  manager.SetTrackOffset(1, 285);
  frames("FD 81 B0 0C 02 B0 2C 42 FF | FD 81 B0 0C 03 B0 2C 42 FF");
  EXPECT_EQ(client.take(), CALLS{"MuteLed(287,1)"}) << "strip 3 would be track 288";
  EXPECT_EQ(manager.TrackOf(1, 3), -1);
  int u = 9, s = 9;
  EXPECT_FALSE(manager.GetHUIChannelFromVirtual(-1, &u, &s));
  EXPECT_FALSE(manager.GetHUIChannelFromVirtual(288, &u, &s));
  EXPECT_TRUE(manager.GetHUIChannelFromVirtual(1, &u, &s)) << "with no track read only 0 and 1 map";
  EXPECT_FALSE(manager.GetHUIChannelFromVirtual(2, &u, &s));
  manager.SetTrackCountForTest(24);
  ASSERT_TRUE(manager.GetHUIChannelFromVirtual(17, &u, &s));
  EXPECT_EQ(u * 100 + s, 201);
  EXPECT_EQ(manager.GetTrackName(300).getlength(), 0);
}

// Unit 0 showing eight names, through its strip-name message.
void shownames(HUIManager& m, std::initializer_list<const char*> names) {
  std::vector<uint8_t> f = {0xFD, 0x80, 0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10};
  int s = 0;
  for (const char* n : names) {
    f.push_back(static_cast<uint8_t>(s++));
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(n[i]));
  }
  f.push_back(0xF7);
  f.push_back(0xFF);
  m.ReceiveBytes(f.data(), static_cast<int>(f.size()));
}

TEST_F(HuiManager, NameMatchingFollowsTheDawsBanking) {
  online(0);
  manager.SetTrackCountForTest(24);
  for (int t = 0; t < 24; ++t) {
    char n[8];
    snprintf(n, sizeof n, "T%03d", t);
    manager.SetTrackNameForTest(t, n);
  }
  client.take();
  shownames(manager, {"T016", "T017", "T018", "T019", "T020", "T021", "T022", "T023"});
  for (int i = 0; i < 4; ++i) {
    clock.Advance(40);
    manager.HuiPeriodicTick();
  }
  EXPECT_TRUE(client.has("SetTrackOffset(0,16)"));
  EXPECT_EQ(manager.NamesOutOfStep(0), 0);
}

TEST_F(HuiManager, UnknownNamesArePatchedInWithinTheConsole) {
  online(0);
  manager.SetTrackCountForTest(8);
  manager.SetTrackOffset(0, 284);
  client.take();
  shownames(manager, {"Kick", "Snr ", "HiHt", "Bass", "Gtr ", "Keys", "Vox ", "Pad "});
  manager.OnTrackNamesUpdated(0);
  EXPECT_TRUE(client.has("NamePatchUpdate()"));
  EXPECT_STREQ(manager.GetTrackName(284), "Kick");
  EXPECT_STREQ(manager.GetTrackName(287), "Bass");
  EXPECT_EQ(manager.GetTrackName(288).getlength(), 0);
}

}  // namespace

// A client whose output positions never become known; at its third question it closes the
// session or stops the HUI layer, as the receive thread or the engine's end would.
class STUCKSCAN : public CLIENTREC {
 public:
  std::function<void()> third;
  int asked = 0;
  bool OutputScanChannel() override {
    if (++asked == 3 && third) third();
    return false;
  }
};

TEST_F(HuiManager, TheWaitForTheOutputScanEndsOnASessionCloseAndOnAStop) {
  for (bool close : {true, false}) {
    SCOPED_TRACE(close ? "session close" : "stop");
    cleartrace();
    TESTMANAGER m;
    STUCKSCAN stuck;
    m.SetClient(&stuck);
    stuck.third = [&] {
      if (close)
        m.SessionClosed();
      else
        HuiStop();
    };
    tracemask &= ~4u;  // the abort is a plain trace
    m.ResetTracks();  // no DAW: the second bank shows the same (blank) names, eight tracks
    EXPECT_GE(m.GetTrackCount(), 8);
    EXPECT_EQ(stuck.asked, 3);
    EXPECT_EQ(tracetext().find("==============RESET TRACK CALLBACK ABORT 8") != std::string::npos, close);
    EXPECT_FALSE(stuck.has("RepublishOutputNames()"));
    EXPECT_EQ(m.IsReadingNames(), 0);
    tracemask |= 4u;
    HuiRestart();
  }
}

// An output scan that never ends (a DAW that stopped answering mid-scan) keeps the track
// names from the console for two minutes at most: they then go out without the outputs.
TEST_F(HuiManager, TheWaitForTheOutputScanEndsAfterTwoMinutesAndTheNamesGoOut) {
  TESTMANAGER m;
  STUCKSCAN stuck;
  m.SetClient(&stuck);
  tracemask &= ~4u;  // the give-up is a plain trace
  const uint64_t start = HuiNow();
  m.ResetTracks();
  tracemask |= 4u;
  EXPECT_GE(HuiNow() - start, 120000u);
  EXPECT_LT(HuiNow() - start, 130000u);
  EXPECT_NE(tracetext().find("Track read: the output names were not known after 120 s; the track names go out "
                             "without them"),
            std::string::npos);
  EXPECT_TRUE(stuck.has("RepublishOutputNames()"));
  EXPECT_TRUE(stuck.has("TrackName()"));
  EXPECT_EQ(m.IsReadingNames(), 0);
}

// A client that closes the session when the read reaches one of its calls, as the receive
// thread does when the DAW shows its session closing.
class CLOSINGCLIENT : public CLIENTREC {
 public:
  HUIManager* target = nullptr;
  std::string at;  // the call that closes the session
  bool closed = false;
  void add(const std::string& call) {
    CLIENTREC::add(call);
    if (!closed && call == at) {
      closed = true;
      target->SessionClosed();
    }
  }
  int SetProgress(int p) override {
    add(f("SetProgress", {p}));
    return p;
  }
  void AutomationMode(int t, int code) override { add(f("AutomationMode", {t, code})); }
};

TEST_F(HuiManager, ASessionCloseEndsTheTrackReadAtItsNextCheck) {
  struct ROW {
    const char* at;
    const char* abort;
  } rows[] = {
      {"SetProgress(29)", "==============RESET TRACK CALLBACK ABORT 2"},
      {"SetProgress(49)", "==============RESET TRACK CALLBACK ABORT 3"},
      {"SetProgress(54)", "==============RESET TRACK CALLBACK ABORT 4"},
      {"AutomationMode(0,0)", "==============RESET TRACK CALLBACK ABORT 5"},
  };
  tracemask &= ~4u;  // the aborts are plain traces
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.at);
    cleartrace();
    TESTMANAGER m;
    CLOSINGCLIENT c;
    c.target = &m;
    c.at = row.at;
    m.SetClient(&c);
    m.ResetTracks();
    std::string text = tracetext();
    size_t at = text.find("==============RESET TRACK CALLBACK ABORT ");
    ASSERT_NE(at, std::string::npos) << text << testing::PrintToString(c.copy());
    EXPECT_EQ(text.substr(at, text.find_first_of("\r\n", at) - at), row.abort);
    EXPECT_EQ(text.find("FINISHED Reading"), std::string::npos);
    EXPECT_EQ(m.GetTrackCount(), 0);
    EXPECT_EQ(m.IsReadingNames(), 0);
  }
  tracemask |= 4u;
}

namespace {

std::mutex reportedmutex;
std::vector<std::string> reported;

void recordreport(int code, const char* text, int replace) {
  std::lock_guard<std::mutex> g(reportedmutex);
  reported.push_back(std::to_string(code) + " " + text + " " + std::to_string(replace));
}

}  // namespace

// The tick's three timers fire on the first tick after their time, not at it.
TEST_F(HuiManager, TheRevertHoldAndNameTimersFireAfterTheirTime) {
  const HUIERRORREPORT saved = SetHuiErrorReport(recordreport);
  struct ROW {
    const char* name;
    std::function<void()> arm;
    uint64_t ms;
    std::function<bool()> fired;
  } rows[] = {
      {"revert", [&] { manager.SetRevertChannelTimer(5); }, 500,
       [&] { return client.has("CurrentChannel(5,-1)"); }},
      {"hold",
       [&] {
         manager.SetHold(1);
         manager.StartHoldTimer();
       },
       1500, [] { return huiPluginDisplay.hold.load() == 0; }},
      {"names", [&] { manager.TrackNamesPending(2); }, 100,
       [] { return tracetext().find("huiWindowNum[instance] == -1 :2") != std::string::npos; }},
  };
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.name);
    client.take();
    cleartrace();
    row.arm();
    clock.Advance(row.ms);
    manager.HuiPeriodicTick();
    EXPECT_FALSE(row.fired());
    clock.Advance(1);
    manager.HuiPeriodicTick();
    EXPECT_TRUE(row.fired());
  }
  // The revert timer keeps the channel of its first arming and reports error 26 once.
  client.take();
  manager.SetRevertChannelTimer(7);
  manager.SetRevertChannelTimer(9);
  clock.Advance(501);
  manager.HuiPeriodicTick();
  manager.HuiPeriodicTick();
  EXPECT_EQ(client.take(), CALLS{"CurrentChannel(7,-1)"});
  {
    std::lock_guard<std::mutex> g(reportedmutex);
    EXPECT_EQ(reported, (std::vector<std::string>{"26 Selection ignored (use ProTools GUI) 0",
                                                  "26 Selection ignored (use ProTools GUI) 0"}));
    reported.clear();
  }
  EXPECT_NE(tracetext().find("Reverting to channel 7"), std::string::npos);
  SetHuiErrorReport(saved);
}
