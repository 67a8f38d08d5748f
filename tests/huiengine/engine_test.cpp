// The HUI engine against a recording host and a recording manager, no engine threads:
// registration, the key list, the engine's slots, the lines of the DAW's reports, the
// engine functions and the output names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/huiengine/huienginetest.h"

using namespace huienginetest;
namespace fs = std::filesystem;

namespace {

using ENGINE = ENGINETEST;

// Only a match at position 0 counts, so a line that holds the prefix further on is not taken for
// one of the group.
int countprefix(const std::vector<std::string>& v, const std::string& prefix) {
  int n = 0;
  for (const std::string& s : v)
    if (s.rfind(prefix, 0) == 0) ++n;
  return n;
}

// ---- registration ----

TEST_F(ENGINE, RegistrationMakesOneEngineWithSixThreadsInOrder) {
  // once() copies the host's lists straight after the first registration, so these checks give the
  // same result whichever tests ran before in the process.
  const ENGINEONCE& o = once();
  EXPECT_EQ(o.started, (std::vector<std::string>{"HUI Periodic Timer", "HUI plugin re-sync", "HUI Kvxd Receive",
                                                  "HUI Resync Tracks", "HUI Button Press", "HUI plugins re-sync"}));
  EXPECT_EQ(o.described, (std::vector<std::string>{"2047 Unknown Plugin", "2046 Loading Plugin",
                                                    "2044 Unloading Plugin", "2045 E: M->S plugin not found."}));
  // The "no send name" lines of every channel's five sends, fogged.
  EXPECT_EQ(o.initiallines, 288 * 5);
  EXPECT_EQ(HuiEngineManager(), static_cast<HUIManager*>(o.manager));
  // The engine keeps the host that attached it as its context. The fixture's SetHost moves the
  // callback's lines to the test's host and leaves this pointer alone.
  EXPECT_EQ(engine->context, o.host);
}

TEST_F(ENGINE, WrongVersionTracesAndMakesNothing) {
  // A host of its own starts with no engine and empty lists, so an attach or a thread start by the
  // refused registration would show at once.
  RECHOST other;
  RegisterHuiEngine(&other, 1002);
  EXPECT_TRUE(traceholds("HUI interface version conflict !!"));
  EXPECT_EQ(other.attached, nullptr);
  EXPECT_TRUE(other.started.empty());
}

TEST_F(ENGINE, SecondRegistrationSharesTheManagerAndStartsSixThreadsAgain) {
  RECHOST other;
  RegisterHuiEngine(&other, ENGINE_IFACEVERSION);
  ASSERT_NE(other.attached, nullptr);
  // The second host gets an engine object of its own, which its destructor deletes, while the
  // manager stays the one handed over before the first registration.
  EXPECT_NE(other.attached, static_cast<ENGINE_IFACE*>(engine));
  EXPECT_EQ(HuiEngineManager(), static_cast<HUIManager*>(manager));
  EXPECT_EQ(other.started.size(), 6u);
  EXPECT_TRUE(other.described.empty());
  EXPECT_EQ(HuiEngineState().initialLinesPending.load(), 0);
  EXPECT_TRUE(other.take().empty());
  // The local host dies at the end of this body, so the callback is put back on the fixture's host
  // whatever the registration left there.
  HuiCallback().SetHost(&host);
}

// ---- the engine's slots ----

TEST_F(ENGINE, KeyNamesFullAndReduced) {
  ASTRING name;
  int32_t code = 0;
  ASSERT_TRUE(engine->keyname(0, &name, &code));
  EXPECT_STREQ(name, "Transport | Play");
  // A key code holds the zone in its high byte and the port in its low byte: 0x0E04 is zone 0E,
  // port 4, the pair seen in the MIDI of the presskey test.
  EXPECT_EQ(code, 0x0E04);
  ASSERT_TRUE(engine->keyname(57, &name, &code));
  EXPECT_STREQ(name, "Numeric Key | .");
  EXPECT_EQ(code, 0x1305);
  ASSERT_TRUE(engine->keyname(7, &name, &code));  // Mode shares its code with Edit Mode
  EXPECT_EQ(code, 0x0802);
  ASSERT_TRUE(engine->keyname(98, &name, &code));
  EXPECT_STREQ(name, "Edit | Delete");
  // Marker values: a refused index must return false and leave both outputs as they were. The full
  // list runs from 0 to 98, so 99 and -1 are the first indexes outside it.
  name = "kept";
  code = 7;
  EXPECT_FALSE(engine->keyname(99, &name, &code));
  EXPECT_FALSE(engine->keyname(-1, &name, &code));
  EXPECT_STREQ(name, "kept");
  EXPECT_EQ(code, 7);

  // The reduced list has its own numbering and ends at 19, so an index means a different key once
  // the set is switched.
  manager->SetReducedKeySet(1);
  ASSERT_TRUE(engine->keyname(9, &name, &code));
  EXPECT_STREQ(name, "Transport | Cycle/Loop");
  ASSERT_TRUE(engine->keyname(19, &name, &code));
  EXPECT_EQ(code, 0x1B07);
  EXPECT_FALSE(engine->keyname(20, &name, &code));
  // setserver clears the reduced set
  engine->setserver(0);
  EXPECT_TRUE(manager->IsReducedKeySet());
}

TEST_F(ENGINE, PresskeyHoldAndDownMatrix) {
  struct CASE {
    bool hold;
    int down;
    std::vector<std::string> sent;
  };
  // Each key message selects the zone with 0F and then sends the port with 2F, adding 0x40 for a
  // press. For 0x0E04 that is 0E, then 44 for down and 04 for up.
  const std::string press = "0: B0 0F 0E B0 2F 44", release = "0: B0 0F 0E B0 2F 04";
  // With hold set, down 1 sends the press and the other values tried, 0 and 2, send the release.
  // Without hold, down 1 sends the whole click at once, so the later release has nothing left to
  // send.
  const CASE cases[] = {{true, 1, {press}},
                        {true, 0, {release}},
                        {true, 2, {release}},
                        {false, 1, {press, release}},
                        {false, 0, {}},
                        {false, 2, {}}};
  for (const CASE& c : cases) {
    engine->presskey(0x0E04, c.down, c.hold);
    EXPECT_EQ(manager->take(), c.sent) << "hold " << c.hold << " down " << c.down;
  }
}

TEST_F(ENGINE, TouchStoresTheChannelsFaderTouchOnlyInsideTheTable) {
  int32_t p[4] = {1, 0, 0, 0};
  engine->touch(3, p, 1);
  EXPECT_EQ(HuiEngineState().faderTouched[1].load(), 1);
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 0F 01 B0 2F 40"}));
  // The table's last channel is kept; channels beyond it and below 0 leave every entry as
  // it was.
  const auto table = [] {
    // The entries are atomics, so they are copied to plain ints to let the whole table be
    // compared. A write that landed on a neighbouring entry would show up too.
    std::vector<int> out;
    for (auto& t : HuiEngineState().faderTouched) out.push_back(t.load());
    return out;
  };
  std::vector<int> expect(HUIENGSTATE::CHANNELS, 0);
  expect[1] = 1;
  // CHANNELS is 288: 287 is the last valid index, 288 the first beyond it, and 300 and -1 lie
  // clearly outside. The entry set for 287 stays set in the rows that follow.
  for (int channel : {HUIENGSTATE::CHANNELS - 1, HUIENGSTATE::CHANNELS, 300, -1}) {
    p[0] = channel;
    engine->touch(3, p, 1);
    if (channel == HUIENGSTATE::CHANNELS - 1) expect[size_t(channel)] = 1;
    EXPECT_EQ(table(), expect) << "channel " << channel;
  }
  (void)manager->take();
  p[0] = 300;
  engine->touch(45, p, 1);
  EXPECT_TRUE(traceholds("Plugin touch"));
  p[0] = 1;
  engine->touch(3, p, 0);
  EXPECT_EQ(HuiEngineState().faderTouched[1].load(), 0);
}

TEST_F(ENGINE, SendNameProgressAndStatus) {
  // 1440 is also the index handed out when the name table is full, so it has to read as the
  // placeholder and not as an entry.
  EXPECT_STREQ(engine->sendname(2, 1440), "?????");
  EXPECT_STREQ(engine->sendname(2, -1), "?????");
  EXPECT_STREQ(engine->sendname(2, 5000), "?????");
  // The first name stored after a reset gets index 1. Index 0 stays the empty name, which is how a
  // send without a name is shown.
  HuiCallback().SendName(0, 0, "Rev ");
  EXPECT_STREQ(engine->sendname(2, 1), "Rev ");
  EXPECT_STREQ(engine->sendname(2, 0), "");

  HUIENGSTATE& s = HuiEngineState();
  // Progress 0 is status 0, 1 is status 1, 2 to 100 is status 2 and 101 is status 3. The rows
  // stand on both sides of the upper limit.
  const int statusof[][2] = {{0, 0}, {1, 1}, {2, 2}, {100, 2}, {101, 3}};
  for (auto [p, st] : statusof) {
    s.scanProgress = p;
    EXPECT_EQ(engine->status(), st) << p;
    EXPECT_EQ(engine->progress(), p);
  }
  s.scanProgress = 0;
  // A running plug-in list scan overrides the stored progress: it is still 0 here, yet the engine
  // answers status 3 and progress 100.
  s.pluginListScanning = 1;
  EXPECT_EQ(engine->status(), 3);
  EXPECT_EQ(engine->progress(), 100);
}

TEST_F(ENGINE, SetserverGivesTheManagerTheDottedAddress) {
  manager->SetReducedKeySet(1);
  // The lowest byte is the first part of the address: 0x0100007F is read as 7F, 00, 00, 01, which
  // gives 127.0.0.1.
  engine->setserver(0x0100007Fu);
  EXPECT_STREQ(manager->GetServerAddress(), "127.0.0.1");
  EXPECT_FALSE(manager->IsReducedKeySet());
  EXPECT_TRUE(traceholds("Server IP address = 0100007f"));
  // The manager is shared by the whole process and SetUp does not reset its address, so the test
  // has to clear it.
  manager->SetServerAddress("");
}

// ---- the lines of the DAW's reports ----

TEST_F(ENGINE, ReportLines) {
  HuiToTeskCallback& cb = HuiCallback();
  HUIENGSTATE& s = HuiEngineState();
  struct CASE {
    std::function<void()> report;
    std::vector<std::string> lines;
  };
  // The window covers channels 8 to 23, so the meter rows for 7 and 24 post nothing while 8 and 23
  // do.
  s.wantedOrigin = 8;
  s.windowWidth = 16;
  {
    SCOPEDLOCK hold(s.automationLock);
    // Two different stored modes make the same report, 7, come out differently: "@4" on channel 5
    // and "@1" on channel 6. The block ends the lock before the reports run.
    s.automationMode[5] = 3;
    s.automationMode[6] = 1;
  }
  // Bytes above 0x7F show the sign handling: 0xFF must print as -1, 0x80 as -128 and 0xFE as -2,
  // not as 255, 128 and 254.
  static const uint8_t timeflags[8] = {0, 1, 0xFF, 0x7F, 0x80, 2, 0, 0xFE};
  const CASE cases[] = {
      {[&] { cb.FaderPosition(2, 144); }, {"Mc2F#145"}},
      {[&] { cb.FaderPosition(2, 146); }, {"Mc2F#146"}},
      {[&] { cb.FaderPosition(2, 494); }, {"Mc2F#495"}},
      {[&] { cb.FaderPosition(2, 495); }, {"Mc2F#495"}},
      {[&] { cb.FaderPosition(2, 0); }, {"Mc2F#0"}},
      {[&] { cb.MeterLevel(8, 4); }, {"Mc8m=172"}},
      {[&] { cb.MeterLevel(23, 0); }, {"Mc23m=100"}},
      {[&] { cb.MeterLevel(23, 12); }, {"Mc23m=200"}},
      {[&] { cb.MeterLevel(7, 4); }, {}},
      {[&] { cb.MeterLevel(24, 4); }, {}},
      {[&] { cb.MeterLevel(9, 20); }, {}},
      {[&] { cb.AutomationMode(5, 7); }, {"Mc5T=@4"}},
      {[&] { cb.AutomationMode(6, 7); }, {"Mc6T=@1"}},
      {[&] { cb.AutomationMode(5, 4); }, {"Mc5T=6"}},
      {[&] { cb.AutomationMode(5, 2); }, {"Mc5T=0"}},
      {[&] { cb.MuteLed(3, 1); }, {"Mc3O=0"}},
      {[&] { cb.SoloLed(3, 5); }, {"Mc3x=1"}},
      {[&] { cb.TransportLed(0x0E04, 1); }, {"XcL3=1"}},
      {[&] { cb.TransportLed(0x0E06, 1); }, {}},
      {[&] { cb.Timecode("12345678", nullptr); }, {"XtL=12,34,56,78"}},
      {[&] { cb.Timecode("01.02.03.04", nullptr); }, {"XtL=1,2,3,4"}},
      {[&] { cb.Timecode("  5", nullptr); }, {"XtL=0,0,0,5"}},
      {[&] { cb.Timecode("", nullptr); }, {"XtL=0,0,0,0"}},
      // The eight flag bytes follow as signed numbers.
      {[&] { cb.Timecode("10.20.30.40", timeflags); }, {"XtL=10,20,30,40", "Xtp=0,1,-1,127,-128,2,0,-2"}},
      {[&] { cb.SurroundFlag(3); }, {"PsT=1", "ZQT=1"}},
      {[&] { cb.SendLevel(4, 1, 50); }, {}},  // no send name
      {[&] { cb.SetProgress(120); }, {}},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    // The reports are closures, so each runs here in table order on the state the earlier rows
    // left, and take() then empties the host for the next row.
    cases[i].report();
    EXPECT_EQ(host.take(), cases[i].lines) << "case " << i;
  }
  EXPECT_EQ(s.playLit.load(), 1);
  // The last row reported 120, which is stored as 99. The play lamp checked above was left lit by
  // the 0x0E04 row.
  EXPECT_EQ(s.scanProgress.load(), 99);
}

TEST_F(ENGINE, SendNamesIndexTheTable) {
  HuiToTeskCallback& cb = HuiCallback();
  HUIENGSTATE& s = HuiEngineState();
  cb.SendName(3, 1, " -  ");
  // The dash name means no send: the send is posted off and its index goes to 0, without using up
  // a table entry.
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc3a1O=0", "Mc3a1d=@0"}));
  EXPECT_EQ(s.sendNameIndex[3][1].load(), 0);
  cb.SendName(3, 1, "Rev ");
  cb.SendName(9, 2, "Dly ");
  cb.SendName(4, 0, "Rev ");
  // "Rev " takes index 1 and "Dly " index 2. The second "Rev ", on another channel, finds the
  // existing entry and gets 1 again.
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc3a1d=@1", "Mc9a2d=@2", "Mc4a0d=@1"}));
  cb.SendName(4, 5, "Xyz ");  // send 5 and above: ignored
  EXPECT_TRUE(host.take().empty());

  // A send with a name reports its level, on state and pre state.
  s.currentAux = 1;
  cb.SendLevel(3, 1, 40);
  cb.SendLevel(4, 0, 40);
  cb.SendOn(3, 1, 1);
  cb.SendPre(3, 1, 1);
  // With currentAux at 1, send 1 posts its level plain and send 0 posts it behind "@". Level 40
  // goes out as 39, and a send that is on is posted as 0.
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc3a1L=39", "Mc4a0L=@39", "Mc3a1O=0", "Mc3a1P=@1"}));

  // A full table: new names get 1440 ("?????"), traced once; known names keep theirs.
  char name[16];
  // Starts at the present count and fills the rest of the table. Four digits make each name new,
  // so each call adds one entry.
  for (int i = s.sendNameCount; i < HUIENGSTATE::SENDNAMES; ++i) {
    std::snprintf(name, sizeof name, "%04d", i);
    cb.SendName(0, 0, name);
  }
  host.take();
  cb.SendName(0, 1, "New1");
  cb.SendName(0, 2, "New2");
  cb.SendName(0, 3, "Dly ");
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc0a1d=@1440", "Mc0a2d=@1440", "Mc0a3d=@2"}));
  EXPECT_STREQ(engine->sendname(2, s.sendNameIndex[0][1].load()), "?????");
  const std::string t = tracetext();
  // Searching from both ends lands on the same position for a single trace; a second one would set
  // the two results apart.
  EXPECT_EQ(t.find("send name table full"), t.rfind("send name table full"));
}

TEST_F(ENGINE, OutputAssignRings) {
  HuiToTeskCallback& cb = HuiCallback();
  // An unknown position is not remembered as already shown: the second round must post the full
  // twelve lines again, P and y for six outputs.
  for (int round = 0; round < 2; ++round) {
    cb.OutputAssign(7, -1, 5);
    std::vector<std::string> l = host.take();
    EXPECT_EQ(l.size(), 12u);
    EXPECT_EQ(countprefix(l, "Mc7f"), 12);
    EXPECT_EQ(l[0], "Mc7f0P=10");
    EXPECT_EQ(l[1], "Mc7f0y=99");
  }
  cb.OutputAssign(7, 12, 5);  // ring positions above 10 do not exist
  EXPECT_TRUE(host.take().empty());
  EXPECT_TRUE(traceholds("outside 0-10 ignored"));
  cb.OutputAssign(7, 3, 5);
  std::vector<std::string> l = host.take();
  // One ring mark for the channel, then three lines for each of six outputs: P, an empty y and the
  // y value.
  ASSERT_EQ(l.size(), 1u + 18u);
  EXPECT_EQ(l[0], "Mc7Xp=@1");
  EXPECT_EQ(l[1], "Mc7f0P=6");
  EXPECT_EQ(l[2], "Mc7f0y=");
  EXPECT_EQ(l[3], "Mc7f0y=50");
  cb.OutputAssign(7, 3, 5);  // the same position: only the ring mark
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc7Xp=@1"}));
}

TEST_F(ENGINE, ClearAllAndTrackNames) {
  HuiToTeskCallback& cb = HuiCallback();
  // A non-zero index is planted first, so that the 0 after ClearAll can only come from the
  // clearing.
  HuiEngineState().sendNameIndex[5][2] = 3;
  cb.ClearAll();
  std::vector<std::string> l = host.take();
  // Thirty lines for each of 288 channels, 8640 in all.
  EXPECT_EQ(l.size(), 288u * (10 + 20));
  EXPECT_EQ(l[0], "Mc0q\"");
  EXPECT_EQ(HuiEngineState().sendNameIndex[5][2].load(), 0);

  manager->SetTrackNameForTest(0, "Kick");
  manager->SetTrackNameForTest(1, "Snare \"2\"");
  cb.TrackName();
  l = host.take();
  EXPECT_EQ(l[0], "Mc0q\"Kick");
  // Quotes inside a name are not escaped: everything after the first quote of the line is the
  // name.
  EXPECT_EQ(l[1], "Mc1q\"Snare \"2\"");
  // The 288 names fill indexes 0 to 287, so 288 is the first line that follows them.
  EXPECT_EQ(l[288], "MW0w=0");
  EXPECT_EQ(l[289], "MW1O=288");
  EXPECT_EQ(l[290], "Mc0I0i=1");
  EXPECT_EQ(HuiEngineState().currentAux.load(), 8);  // fogged for the output V-pot
  // Track names live in the shared manager and survive SetUp, so they are emptied here for the
  // tests that follow.
  manager->SetTrackNameForTest(0, "");
  manager->SetTrackNameForTest(1, "");
}

// ---- engine functions ----

TEST_F(ENGINE, MuteSoloArmAndFader) {
  set(0, {0}, 0.5);  // 0.5 truncates to 0: muted
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 0F 00 B0 2F 42", "0: B0 0F 00 B0 2F 02"}));
  set(0, {0}, 1.0);  // the mute lamp is dark: nothing to change
  EXPECT_TRUE(manager->take().empty());
  set(2, {1}, 1);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc1A=0"}));
  set(2, {1}, 0);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc1A=1"}));
  manager->take();
  set(3, {1}, 300);
  // The fader value is split into two seven-bit halves: 0x4B * 128 + 0 = 9600, which is 300 * 32.
  // The high half goes to controller 01 and the low half to 21.
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 01 4B B0 21 00"}));
  set(3, {288}, 300);
  set(3, {-1}, 300);
  EXPECT_TRUE(manager->take().empty());
}

TEST_F(ENGINE, ChannelOutsideTheTablesIsIgnored) {
  for (int function : {5, 6, 7, 16, 21, 24}) {
    set(function, {300, 0}, 1);
    set(function, {-1, 0}, 1);
  }
  EXPECT_TRUE(host.take().empty());
  EXPECT_TRUE(traceholds("engine function 5: channel 300 outside 0-287 ignored"));
  EXPECT_TRUE(traceholds("engine function 24: channel -1 outside 0-287 ignored"));
}

TEST_F(ENGINE, AutomationModesAreMappedAndPending) {
  HUIENGSTATE& s = HuiEngineState();
  const int modes[][2] = {{6, 4}, {3, 3}, {2, 5}, {5, 2}, {0, 0}};
  for (auto [v, stored] : modes) {
    set(21, {9}, v);
    // Taken after setvalue has returned and dropped at the end of each turn, so the next setvalue
    // never starts with the test holding this lock.
    SCOPEDLOCK hold(s.automationLock);
    EXPECT_EQ(s.automationMode[9], stored) << v;
    EXPECT_EQ(s.automationPending[9], 1);
  }
  // A wait of 0 only polls: the event must already have been set by the changes above.
  EXPECT_TRUE(s.automationEvent.wait(0));
  // The DAW's reports are ignored for 500 ms after a change.
  HuiCallback().AutomationMode(9, 4);
  EXPECT_TRUE(host.take().empty());
}

TEST_F(ENGINE, KeyChordPressesInOrderAndReleasesBackwards) {
  set(43, {0x0800, 0, 0x0F00, 0}, 1);
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 0F 08 B0 2F 40", "0: B0 0F 0F B0 2F 40",
                                                        "0: B0 0F 0F B0 2F 00", "0: B0 0F 08 B0 2F 00"}));
  set(43, {0x0800, 0, 0x0F00, 0}, 0);
  // The press had already sent the releases, so letting the key go must add nothing.
  EXPECT_TRUE(manager->take().empty());
  set(39, {7}, 1);  // automation key chord 7: three keys
  // Three keys, each with a press and a release.
  EXPECT_EQ(manager->take().size(), 6u);
}

TEST_F(ENGINE, JogStepsInTenthsWhileScrubbing) {
  set(44, {0}, 25);  // not scrubbing: nothing
  EXPECT_TRUE(manager->take().empty());
  manager->Feed(0, {0x90, 0x00, 0x00});                    // the DAW's ping: the unit is on line
  manager->Feed(0, {0xB0, 0x0C, 0x0D, 0xB0, 0x2C, 0x45});  // the Scrub lamp lit
  ASSERT_NE(manager->ScrubMode(), 0);
  // Drops what the manager sent in answer to the ping and the lamp, leaving only jog messages for
  // the checks below.
  manager->take();
  set(44, {0}, 25);
  std::vector<std::string> sent = manager->take();
  EXPECT_EQ(sent.size(), 3u);
  for (const std::string& m : sent) EXPECT_EQ(m, "0: B0 0D 41");
  set(44, {0}, -14);  // 11: n 1, one step back
  // The direction is in the 0x40 bit: 41 is one step forward, 01 one step back.
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 0D 01"}));
  // Puts the Scrub lamp out again, because the manager outlives this test.
  manager->Feed(0, {0xB0, 0x0C, 0x0D, 0xB0, 0x2C, 0x05});
}

TEST_F(ENGINE, OutputPanWithoutAKnownPosition) {
  HUIENGSTATE& s = HuiEngineState();
  s.currentAux = 8;
  // currentAux 8 means the V-pots show the outputs and -1 is an unknown pan. With no position to
  // step from, the engine redraws the six outputs as unknown and sends no MIDI.
  s.outputPan[4] = -1;
  set(16, {4}, 7);
  std::vector<std::string> l = host.take();
  ASSERT_EQ(l.size(), 12u);
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(l[2 * f], "Mc4f" + std::to_string(f) + "P=10");
    EXPECT_EQ(l[2 * f + 1], "Mc4f" + std::to_string(f) + "y=99");
  }
  EXPECT_TRUE(manager->take().empty());
}

TEST_F(ENGINE, PlayKeyStopsAZemboConsoleThatPlays) {
  HUIENGSTATE& s = HuiEngineState();
  s.playLit = 1;
  set(34, {3}, 1);
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 0F 0E B0 2F 44"}));
  workingconfig.zembo = 1;
  set(34, {3}, 1);
  // Port 3 of zone 0E is pressed in place of port 4. It takes both the zembo setting and a lit
  // play lamp.
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 0F 0E B0 2F 43"}));
  s.playLit = 0;
  set(34, {3}, 0);
  EXPECT_EQ(manager->take(), (std::vector<std::string>{"0: B0 0F 0E B0 2F 04"}));
  set(34, {9}, 1);  // no such transport key
  EXPECT_TRUE(manager->take().empty());
}

TEST_F(ENGINE, SendOnWithoutANameIsPostedOff) {
  set(5, {2, 1}, 1);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc2a1O=0"}));
  set(6, {2, 1}, 1);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc2a1P=0"}));
  set(5, {2, 5}, 1);  // send 5: nothing
  EXPECT_TRUE(host.take().empty());
  // Pre is refused while the DAW plays: the stored state goes back.
  HuiEngineState().playLit = 1;
  // The stored 1 differs from the requested 0, so the line posted below shows that the old state
  // came back.
  HuiEngineState().sendPre[2][1] = 1;
  set(6, {2, 1}, 0);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc2a1P=1"}));
}

TEST_F(ENGINE, FogVpotTypeMarksEverySendAndOutput) {
  FogVpotType(2);
  std::vector<std::string> l = host.take();
  EXPECT_EQ(l.size(), 288u * 27 + 288u * 36);
  EXPECT_EQ(l[6], "Mc0Xa=");
  EXPECT_EQ(l[0], "Mc0f0P=@");
  // The chosen send is posted plain and the others behind "@". Counting over the whole list keeps
  // the check free of the order of the lines.
  EXPECT_EQ(std::count(l.begin(), l.end(), "Mc0a2L="), 1);
  EXPECT_EQ(std::count(l.begin(), l.end(), "Mc0a1L=@"), 1);
  EXPECT_EQ(HuiEngineState().currentAux.load(), 2);
  FogVpotType(2);  // already shown: nothing
  EXPECT_TRUE(host.take().empty());
  FogVpotType(8);
  l = host.take();
  EXPECT_EQ(l[0], "Mc0f0P=");
  // output pan type 5: mode mark 0
  EXPECT_EQ(std::count(l.begin(), l.end(), "Mc0f0o0=1"), 1);
  EXPECT_EQ(std::count(l.begin(), l.end(), "Mc0f0o2=0"), 1);
}

// ---- output names ----

TEST_F(ENGINE, ShortOutputNames) {
  EXPECT_STREQ(IdxToOutputName(16), "G10");
  EXPECT_STREQ(IdxToOutputName(0), " - ");
  EXPECT_STREQ(IdxToOutputName(3), "MC");
  EXPECT_STREQ(IdxToOutputName(30), "G24");
  EXPECT_STREQ(IdxToOutputName(31), "G24");  // outside: the buffer stays
  // G names start at index 7, so G24 is 7 + 23 = 30. The same 30 comes back for the names below
  // that match no output, so the index alone cannot tell the two cases apart.
  EXPECT_EQ(OutputNameToIdx("G24"), 30);
  EXPECT_EQ(OutputNameToIdx("G01"), 7);
  EXPECT_EQ(OutputNameToIdx("G00"), 30);
  EXPECT_EQ(OutputNameToIdx("MF"), 6);
  EXPECT_EQ(OutputNameToIdx("MG"), 30);
  EXPECT_EQ(OutputNameToIdx("A 1 "), 30);
  EXPECT_TRUE(CompareOutputNames("MA1", "MA2"));
  EXPECT_FALSE(CompareOutputNames("G01", "G02"));
  EXPECT_TRUE(CompareOutputNames(" - ", " -  "));
  EXPECT_FALSE(CompareOutputNames("", ""));
}

// Gives each test a working directory of its own, since the names file is opened by its bare name.
// The process id in the folder name keeps test processes running side by side apart.
class OUTPUTFILE : public ENGINETEST {
 protected:
  fs::path folder;
  fs::path saved;
  void SetUp() override {
    ENGINETEST::SetUp();
    saved = fs::current_path();
    folder = fs::temp_directory_path() / ("huiengine_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
  }
  void TearDown() override {
    // Leaves the folder before deleting it, so the process is not left in a directory that is
    // gone.
    fs::current_path(saved);
    fs::remove_all(folder);
    ENGINETEST::TearDown();
  }
  static void write(const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on file before the
    // engine reads it.
    std::ofstream(OUTPUT_NAMES_LIST_FILE) << text;
  }
  static std::string read() {
    std::ifstream in(OUTPUT_NAMES_LIST_FILE);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(OUTPUTFILE, FileIsReadAndPublished) {
  // The file holds pairs of output index less one and position, then the count alone. "6, 2" puts
  // output 7 (G01) at position 2, and the final 10 is the count.
  write("0\n0\n1\n1\n6\n2\n7\n3\n10\n");
  HuiCallback().ReadOutputNames();
  HUIENGSTATE& s = HuiEngineState();
  EXPECT_EQ(s.outputPosition[1].load(), 0);
  EXPECT_EQ(s.outputPosition[2].load(), 1);
  EXPECT_EQ(s.outputPosition[7].load(), 2);
  EXPECT_EQ(s.outputPosition[8].load(), 3);
  EXPECT_EQ(s.outputPosition[3].load(), -1);
  EXPECT_EQ(s.outputCount.load(), 10);
  EXPECT_TRUE(HuiCallback().OutputScanChannel());
  EXPECT_TRUE(host.has("XR0N\"G01"));
  EXPECT_TRUE(host.has("XR2N\""));
  EXPECT_TRUE(host.has("XR22N\"Other"));
  EXPECT_TRUE(host.has("PsNx1\"MB"));
  EXPECT_TRUE(host.has("PsNx2\""));
  EXPECT_TRUE(host.has("Mc0R22=1"));  // no output name known: "other"
}

TEST_F(OUTPUTFILE, CorruptPairsAreSkipped) {
  // A bad pair is dropped as a whole, so the reader stays in step: after "x, 7" and "2, -1" the
  // pair "5, 2" still sets output 6 to position 2.
  write("0\n3\n99\n4\n-5\n6\nx\n7\n2\n-1\n5\n2\n");
  HuiCallback().ReadOutputNames();
  HUIENGSTATE& s = HuiEngineState();
  EXPECT_EQ(s.outputPosition[1].load(), 3);
  EXPECT_EQ(s.outputPosition[3].load(), -1);
  EXPECT_EQ(s.outputPosition[6].load(), 2);
  for (auto& p : s.outputPosition) EXPECT_GE(p.load(), -1);
  EXPECT_TRUE(traceholds("skipped"));
}

TEST_F(OUTPUTFILE, MissingFileAsksForAFullScan) {
  HuiCallback().ReadOutputNames();
  EXPECT_EQ(HuiEngineState().outputScanState.load(), 1);
  EXPECT_TRUE(HuiEngineState().outputScanEvent.isset());
  EXPECT_FALSE(HuiCallback().OutputScanChannel());
}

TEST_F(OUTPUTFILE, StoppedScanKeepsTheOldFile) {
  write("0\n0\n1\n");
  HuiEngineState().outputScanState = 1;
  TESTTHREAD thread;
  // The scan runs on the test's own thread, so a second thread has to set the stop event while it
  // is under way.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    thread.stop.set();
  });
  ScanOutputNames(&thread);
  stopper.join();
  EXPECT_EQ(read(), "0\n0\n1\n");
  // The old file must be the only one in the folder: a stopped scan leaves no partial file beside
  // it.
  for (const auto& e : fs::directory_iterator(folder)) EXPECT_EQ(e.path().filename(), OUTPUT_NAMES_LIST_FILE);
}

// A DAW whose output V-pot shows a new name at every step up (never an output the console
// knows, never one four characters long twice) and " - " at its bottom.
class ENDLESSVPOT final : public OUTPUTVPOT {
 public:
  int position = 0;
  int ups = 0;
  ASTRING Shown() override { return name(); }
  ASTRING Step(int direction) override {
    position = direction > 0 ? position + 1 : std::max(position - 1, 0);
    if (direction > 0) ++ups;
    return name();
  }

 private:
  ASTRING name() const {
    char text[16];  // "X" and any int
    std::snprintf(text, sizeof text, "X%03d", position);
    return ASTRING(position == 0 ? " - " : text);
  }
};

// An instant clock for the scan's 50 ms pauses.
class INSTANTCLOCK final : public HUICLOCK {
 public:
  uint64_t now = 0;
  uint64_t NowMs() override { return now; }
  void SleepMs(uint32_t ms) override { now += ms; }
  bool WaitEvent(plat::EVENT& event, uint32_t ms) override {
    // The full timeout is charged even when the event is already set, so the scan's time limits
    // pass without real waiting.
    now += ms;
    return event.wait(0);
  }
  int WaitAny(plat::EVENT* const* events, int count, uint32_t ms) override {
    now += ms;
    return plat::waitany(events, count, 0);
  }
};

// A scan under way that never ends (the DAW stopped answering) holds a new scan back two
// minutes at most.
TEST_F(OUTPUTFILE, AMissingFileWaitsTwoMinutesAtMostForAScanUnderWay) {
  INSTANTCLOCK clock;
  SetHuiClock(&clock);
  HuiEngineState().outputScanState = 3;  // a seek that never ends
  HuiCallback().ReadOutputNames();
  // The clock is a local object, so the engine must let go of it before the test ends.
  SetHuiClock(nullptr);
  EXPECT_GE(clock.now, 120000u);
  EXPECT_LT(clock.now, 121000u);
  EXPECT_EQ(HuiEngineState().outputScanState.load(), 1);
  EXPECT_TRUE(traceholds("Output names: the scan under way did not end within 120 s; a new scan starts\n"));
}

TEST_F(OUTPUTFILE, TheListingMakesAtMost129Steps) {
  INSTANTCLOCK clock;
  SetHuiClock(&clock);
  ENDLESSVPOT vpot;
  vpot.position = 5;
  ASSERT_TRUE(ScanOutputList(vpot, nullptr));
  SetHuiClock(nullptr);
  EXPECT_EQ(vpot.ups, 129);
  EXPECT_EQ(HuiEngineState().outputCount.load(), 129);
  // None of the names shown is a known output, so no pair is written and the file holds just the
  // count.
  EXPECT_EQ(read(), "129\n");
  EXPECT_TRUE(traceholds("=======TOTAL EXISTANCE======= NUM_OUTS: 129\n"));
  // The way back from step 129 to X005 goes downwards, which is why it does not add to the ups
  // counted above.
  EXPECT_EQ(vpot.position, 5) << "back to the name shown at the start";
  // The file is read back with its count.
  HuiEngineState().outputCount = 0;
  HuiCallback().ReadOutputNames();
  EXPECT_EQ(HuiEngineState().outputCount.load(), 129);
}

TEST_F(OUTPUTFILE, ResyncBusDeletesTheFileAndRescans) {
  write("0\n0\n1\n");
  HuiEngineState().outputNamesKnown = 1;
  set(24, {0, 23}, 0);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc0R23=1"}));
  // Value 0 only posts the lamp line. It takes value 1 to delete the file and ask for a scan.
  EXPECT_TRUE(fs::exists(OUTPUT_NAMES_LIST_FILE));
  set(24, {0, 23}, 1);
  EXPECT_FALSE(fs::exists(OUTPUT_NAMES_LIST_FILE));
  EXPECT_EQ(HuiEngineState().outputScanState.load(), 1);
  EXPECT_FALSE(HuiCallback().OutputScanChannel());
}

TEST_F(ENGINE, MainOutputAssignStates) {
  HUIENGSTATE& s = HuiEngineState();
  set(25, {3, 1}, 1);  // position unknown
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc3f1O=0"}));
  set(25, {3, 1}, 0);
  EXPECT_EQ(s.outputScanState.load(), 5);
  s.outputScanState = 0;
  s.playLit = 1;
  set(25, {3, 2}, 1);
  EXPECT_EQ(host.take(), (std::vector<std::string>{"Mc3f2O=0"}));
  s.playLit = 0;
  // The second parameter counts from 0 and the output table from 1, so {3, 1} means output 2,
  // "MB", whose position is made known here.
  s.outputPosition[2] = 4;
  set(25, {3, 1}, 1);  // the channel shows no known output: seek down, then up
  EXPECT_EQ(s.outputScanState.load(), 4);
  EXPECT_STREQ(s.targetOutputName, "MB");
  set(25, {3, 6}, 1);
  set(25, {300, 1}, 1);
  EXPECT_TRUE(host.take().empty());
}

TEST_F(ENGINE, AutomationReportsWaitFiveHundredMillisecondsAfterAChange) {
  INSTANTCLOCK clock;
  clock.now = 10000;
  SetHuiClock(&clock);
  set(21, {9}, 3);
  host.take();
  struct ROW {
    uint64_t after;
    std::vector<std::string> lines;
  } rows[] = {{0, {}}, {499, {}}, {500, {"Mc9T=6"}}, {501, {"Mc9T=6"}}};
  // The limit is exact: a report 499 ms after the change is dropped and one at 500 ms is posted.
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.after);
    clock.now = 10000 + row.after;
    HuiCallback().AutomationMode(9, 4);
    EXPECT_EQ(host.take(), row.lines);
  }
  SetHuiClock(nullptr);
}

// A DAW whose output list is " - ", MA, MB, G01 and whose V-pot stays on G01 at its top.
class SHORTLISTVPOT final : public OUTPUTVPOT {
 public:
  int position = 2;
  ASTRING Shown() override { return name(); }
  ASTRING Step(int direction) override {
    // Steps past the top stay on G01, so the scan sees a repeated name and not an end mark.
    position = direction > 0 ? std::min(position + 1, 3) : std::max(position - 1, 0);
    return name();
  }

 private:
  ASTRING name() const {
    static const char* names[] = {" - ", "MA", "MB", "G01"};
    return ASTRING(names[position]);
  }
};

TEST_F(OUTPUTFILE, ANameShownAgainAtTheTopKeepsItsLastStep) {
  INSTANTCLOCK clock;
  SetHuiClock(&clock);
  SHORTLISTVPOT vpot;
  ASSERT_TRUE(ScanOutputList(vpot, nullptr));
  SetHuiClock(nullptr);
  HUIENGSTATE& s = HuiEngineState();
  EXPECT_EQ(s.outputPosition[1].load(), 0);
  EXPECT_EQ(s.outputPosition[2].load(), 1);
  EXPECT_EQ(s.outputPosition[7].load(), 8) << "G01 shown at steps 2 to 8, the sixth repeat ends the listing";
  EXPECT_EQ(s.outputCount.load(), 9);
  // G01 is written once for each step from 2 to 8. On reading, the later pair replaces the earlier
  // one, which gives 8 again.
  EXPECT_EQ(read(), "0\n0\n1\n1\n6\n2\n6\n3\n6\n4\n6\n5\n6\n6\n6\n7\n6\n8\n9\n");
  EXPECT_EQ(vpot.position, 2) << "back to MB, the name shown at the start";
  // read back, the file gives the same positions
  s.outputPosition[7] = -1;
  // The position was set to -1 just before, so the 8 below has to come from the file.
  HuiCallback().ReadOutputNames();
  EXPECT_EQ(s.outputPosition[7].load(), 8);
  EXPECT_EQ(s.outputCount.load(), 9);
}

}  // namespace
