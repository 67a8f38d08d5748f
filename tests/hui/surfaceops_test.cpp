// The surface operations of one HUI unit in fake time against a DAW in the same thread:
// what each sequence sends, how it paces itself and how it watches the DAW's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/hui/huitest.h"

namespace {

using namespace huitest;
using CALLS = std::vector<std::string>;

// A DAW answering unit 0 at once, on the sending thread: mute and solo lamps, the V-pot
// assignment with its lamps and assign display, pan and send rings, parameter pages and an
// insert list. Records every message the unit sends.
class INPROCESSDAW : public IHUICommsCallback {
 public:
  CKorvoHUI* unit = nullptr;
  std::vector<std::string> sent;
  int mute[8] = {}, solo[8] = {};
  int pan[8];        // -100 .. 100
  int send[8] = {};  // send units 0 .. 138
  std::string assign = "pan";
  int page = 0, pages = 3;
  std::vector<std::string> plugins = {"No Insert", "EQ3 1-Bd", "Comp", "DeEsser"};
  int listindex = 0;
  bool listshown = false;
  int stopafterturns = -1;  // a HUI stop after this many V-pot turns on the insert knob
  int knobturns = 0;

  INPROCESSDAW() {
    std::fill(std::begin(pan), std::end(pan), -100);
  }

  void feed(std::vector<uint8_t> b) { unit->ReceiveMidi(b.data(), static_cast<int>(b.size())); }
  void lamp(int key, bool on) {
    feed({0xB0, 0x0C, static_cast<uint8_t>(key >> 8), 0xB0, 0x2C,
          static_cast<uint8_t>((key & 0x0F) | (on ? 0x40 : 0))});
  }
  void text(int strip, const char* t) {
    std::vector<uint8_t> m = {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10, static_cast<uint8_t>(strip)};
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<uint8_t>(t[i]));
    m.push_back(0xF7);
    feed(m);
  }
  void display(const std::string& upper, const std::string& lower) {
    std::string u = (upper + std::string(40, ' ')).substr(0, 40), l = (lower + std::string(40, ' ')).substr(0, 40);
    std::vector<uint8_t> m = {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x12};
    for (int z = 0; z < 8; ++z) {
      m.push_back(static_cast<uint8_t>(z));
      const std::string& line = z < 4 ? u : l;
      for (int c = 0; c < 10; ++c) m.push_back(static_cast<uint8_t>(line[(z & 3) * 10 + c]));
    }
    m.push_back(0xF7);
    feed(m);
  }
  void showpage() {
    char upper[64];
    snprintf(upper, sizeof upper, "Page %d/ %d EQ3 1-Band        (Ins 1)", page + 1, pages);
    display(upper, "");
  }
  void showinserts() {
    std::string name = (plugins[static_cast<size_t>(listindex)] + "          ").substr(0, 10);
    display("Insert 1  Insert 2  Insert 3  Insert 4", name);
  }
  int ring(int strip) {
    if (assign == "pan") return 1 + (pan[strip] + 110) / 20;
    static const int cumul[] = {0, 4, 12, 28, 44, 60, 78, 94, 110, 126, 134, 138};
    int p = 0;
    while (p < 10 && cumul[p + 1] <= send[strip]) ++p;
    return 1 + p;
  }

  int SendMidi(int, const uint8_t* b, int n) override {
    sent.push_back(hextext(b, n));
    if (n == 6 && b[0] == 0xB0 && b[1] == 0x0F && b[4] == 0x2F) {
      int key = b[2] * 256 + (b[5] & 7);
      if (b[5] & 0x40) press(key);
    } else if (n == 3 && b[0] == 0xB0 && b[1] >= 0x40) {
      turn(b[1], b[2] >= 0x40 ? b[2] - 0x40 : -b[2]);
    }
    return n;
  }

  void press(int key) {
    int zone = key >> 8, port = key & 7;
    if (zone < 8 && port == 2) lamp(key, mute[zone] ^= 1);
    if (zone < 8 && port == 3) lamp(key, solo[zone] ^= 1);
    if (key == 0x0B02) {
      assign = "pan";
      lamp(0x0B02, true);
      text(8, "pan ");
    } else if (key >= 0x0B03 && key <= 0x0B07) {
      assign = "send";
      lamp(key, true);
    } else if (key == 0x1C01) {
      listshown = true;
      showinserts();
    }
  }

  void turn(int controller, int delta) {
    if (controller >= 0x40 && controller < 0x48) {
      int s = controller - 0x40;
      if (assign == "pan")
        pan[s] = std::clamp(pan[s] + delta, -100, 100);
      else
        send[s] = std::clamp(send[s] + delta, 0, 138);
      feed({0xB0, static_cast<uint8_t>(0x10 + s), static_cast<uint8_t>(ring(s))});
    } else if (controller == 0x4C) {
      int p = std::clamp(page + (delta > 0 ? 1 : -1), 0, pages - 1);
      if (p != page) {
        page = p;
        showpage();
      }
    } else if (controller == 0x48 && listshown) {
      if (++knobturns == stopafterturns) HuiStop();
      int i = std::clamp(listindex + (delta > 0 ? 1 : -1), 0, static_cast<int>(plugins.size()) - 1);
      if (i != listindex) {
        listindex = i;
        showinserts();
      }
    }
  }

  int count(const std::string& message) { return static_cast<int>(std::count(sent.begin(), sent.end(), message)); }
};

// Records what the plug-in operations report to the manager.
class PLUGINREC : public MANAGERREC {
 public:
  void PluginPageReached(int u, int v, int s, int p) override { add(f("PluginPageReached", {u, v, s, p})); }
  void PluginSyncProgress(int u, int i, const char* name, const char*, const ASTRING*, int last) override {
    add("PluginSyncProgress(" + std::to_string(u) + "," + std::to_string(i) + "," + q(name) + "," +
        std::to_string(last) + ")");
  }
};

class HuiSurfaceOps : public HUITEST {
 protected:
  CKorvoHUI unit;
  PLUGINREC mgr;
  INPROCESSDAW daw;

  void SetUp() override {
    HUITEST::SetUp();
    consoleoptions.huidelay = 100;
    daw.unit = &unit;
    unit.SetManager(&mgr, 0);
    unit.SetCommsCallback(&daw, 0);
    daw.feed({0x90, 0x10, 0x7F});  // online
    ASSERT_TRUE(unit.IsUnitOnline());
    daw.sent.clear();
    mgr.take();
  }
  void TearDown() override {
    HuiRestart();
    HUITEST::TearDown();
  }
  CALLS sent() {
    CALLS s;
    s.swap(daw.sent);
    return s;
  }
  static std::string key(int k, bool down) {
    return hextext(EncodeSwitch(k, down).bytes, 6);
  }
  static std::string turn(int controller, int delta) { return hextext(EncodeVpot(controller, delta).bytes, 3); }
};

TEST_F(HuiSurfaceOps, MuteAndSoloFollowTheirLampsArmAlwaysToggles) {
  unit.SetMute(2, 0);  // lamp dark already
  unit.SetSolo(2, 0);
  EXPECT_EQ(sent(), CALLS{});
  unit.SetMute(2, 1);
  EXPECT_EQ(sent(), (CALLS{key(0x0202, true), key(0x0202, false)}));
  EXPECT_EQ(unit.GetMuteLamp(2), 1);
  unit.SetMute(2, 1);
  EXPECT_EQ(sent(), CALLS{}) << "the lamp is lit now";
  for (int i = 0; i < 2; ++i) {
    unit.ToggleArm(5);
    EXPECT_EQ(sent(), (CALLS{key(0x0507, true), key(0x0507, false)}));
  }
}

TEST_F(HuiSurfaceOps, PanWithoutARingOnlySelectsPan) {
  daw.press(0x0B07);  // send A shown
  ASSERT_EQ(unit.GetVpotType(), 0);
  unit.SetPan(3, 8, 0);
  EXPECT_EQ(sent(), (CALLS{key(0x0B02, true), key(0x0B02, false)}));
  EXPECT_EQ(unit.GetVpotType(), VPOT_TYPE_PAN);
  unit.SetPan(3, 8, 0);
  EXPECT_EQ(sent(), CALLS{}) << "pan shown, no ring seen";
}

TEST_F(HuiSurfaceOps, PanFromLeftToRightTurnsFiftyTwicePerPass) {
  daw.turn(0x43, -1);  // the DAW shows strip 3's ring: full left, pan value 0
  ASSERT_EQ(unit.GetPanValue(3), 0);
  sent();
  uint64_t start = clock.now;
  unit.SetPan(3, 10, 0);
  std::string up50 = turn(0x43, 50);
  EXPECT_EQ(sent(), (CALLS{up50, up50, up50, up50}));
  EXPECT_EQ(unit.GetPanValue(3), 10);
  EXPECT_EQ(clock.now - start, 600u) << "two passes, 300 ms after each";
}

TEST_F(HuiSurfaceOps, SendLevelFromTwoToFiveTurnsOnceBy48) {
  daw.press(0x0B07);
  daw.send[1] = 12;  // send value 2
  daw.turn(0x41, 0);
  daw.feed({0xB0, 0x11, 3});
  ASSERT_EQ(unit.GetSendValue(1), 2);
  sent();
  unit.SetSendLevel(1, 0, 5);
  EXPECT_EQ(sent(), CALLS{turn(0x41, 48)});
  EXPECT_EQ(unit.GetSendValue(1), 5);
}

TEST_F(HuiSurfaceOps, OutputTypeIsNotSelectedByTheUnit) {
  unit.SetVpotType(VPOT_TYPE_OUTPUT);
  EXPECT_EQ(sent(), CALLS{});
  EXPECT_NE(tracetext().find("trying to set currentType to VPOT_TYPE_OUTPUT"), std::string::npos);
}

TEST_F(HuiSurfaceOps, AutomationHoldsTheStripAutoKeyAroundTheModeKey) {
  unit.SetAutomation(4, AUTO_LATCH);
  EXPECT_EQ(sent(), (CALLS{key(0x0404, true), key(0x1801, true), key(0x1801, false), key(0x0404, false)}));
  unit.SetAutomation(4, 9);
  EXPECT_EQ(sent(), CALLS{}) << "no such code";
}

// The plug-in page of insert 1, page 1 of 3, with parameter edit lit.
class HuiPluginOps : public HuiSurfaceOps {
 protected:
  void SetUp() override {
    HuiSurfaceOps::SetUp();
    daw.lamp(0x1C00, true);
    daw.showpage();
    ASSERT_EQ(unit.GetCurrentPage(), 0);
    ASSERT_EQ(huiPluginDisplay.currentinsert.load(), 0);
    mgr.plugchannel = 5;
    sent();
    mgr.take();
  }
};

TEST_F(HuiPluginOps, ParameterThirteenIsTheThirdKnobOfPageTwo) {
  unit.SetPluginParameter(5, 0, 13, 5);
  EXPECT_EQ(sent(), (CALLS{turn(0x4C, 18), turn(0x4A, 5)}));
  EXPECT_EQ(unit.GetCurrentPage(), 1);
  CALLS calls = mgr.take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "PluginPageReached(0,-1,0,1)"), calls.end());
}

TEST_F(HuiPluginOps, ParameterSwitchesAreTheEvenSlots) {
  daw.page = 1;
  daw.showpage();
  daw.lamp(0x1C03, true);
  daw.lamp(0x1C02, false);
  sent();
  EXPECT_EQ(unit.GetParameterSwitch(5, 0, 10), 1) << "slot 2 of page 2: key 0x1C03";
  EXPECT_EQ(unit.GetParameterSwitch(5, 0, 8), 0) << "key 0x1C02 is dark";
  EXPECT_EQ(unit.GetParameterSwitch(5, 0, 9), 0) << "a knob";
  EXPECT_EQ(sent(), CALLS{}) << "the page was shown already";
}

TEST_F(HuiPluginOps, AnAbsentPluginEndsAfterElevenTimeoutsScrolledBack) {
  daw.lamp(0x1C00, false);
  sent();
  EXPECT_EQ(unit.InstantiatePlugin(0, 0, "Reverb"), 0);
  std::string t = tracetext();
  size_t n = 0;
  for (size_t at = t.find("***** Plugin instantiate timed out."); at != std::string::npos;
       at = t.find("***** Plugin instantiate timed out.", at + 1))
    ++n;
  EXPECT_EQ(n, 11u);
  EXPECT_NE(t.find("Error plugin not found Reverb"), std::string::npos);
  EXPECT_EQ(daw.count(turn(0x48, -38)), 200);
  EXPECT_EQ(daw.count(turn(0x48, 18)), 3 + 11) << "three names, then eleven turns in vain";
  EXPECT_EQ(daw.listindex, 0) << "scrolled back to the top";
}

TEST_F(HuiPluginOps, APresentPluginIsPutOnTheInsert) {
  daw.lamp(0x1C00, false);
  sent();
  EXPECT_EQ(unit.InstantiatePlugin(0, 0, "COMP     "), 1) << "the name as the insert display shows it";
  EXPECT_EQ(daw.listindex, 2);
  CALLS s = sent();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[s.size() - 2], key(0x1C01, true)) << "the assign key last";
  EXPECT_EQ(daw.count(turn(0x48, -38)), 0);
}

TEST_F(HuiPluginOps, TheListWalkReportsEachNameAndStopsAtTheEnd) {
  daw.lamp(0x1C00, false);
  std::atomic<int> stop{0};
  unit.FindPluginNames(0, 0, &stop);
  EXPECT_EQ(stop.load(), -1) << "the end of the list";
  CALLS calls = mgr.take();
  CALLS names;
  for (const std::string& c : calls)
    if (c.rfind("PluginSyncProgress", 0) == 0) names.push_back(c);
  EXPECT_EQ(names, (CALLS{"PluginSyncProgress(0,0,\"EQ3 1-Bd \",0)", "PluginSyncProgress(0,1,\"Comp     \",0)",
                          "PluginSyncProgress(0,2,\"DeEsser  \",0)"}));
  EXPECT_EQ(daw.listindex, 0) << "scrolled back to the top";
}

TEST_F(HuiPluginOps, AStopMidWalkReturnsWithinAWait) {
  daw.lamp(0x1C00, false);
  daw.plugins.resize(200, "Plugin");
  for (size_t i = 4; i < daw.plugins.size(); ++i) daw.plugins[i] = "Plug" + std::to_string(i);
  daw.stopafterturns = 3;
  std::atomic<int> stop{0};
  unit.FindPluginNames(0, 0, &stop);
  EXPECT_EQ(daw.knobturns, 3) << "no turn after the stop";
  EXPECT_EQ(stop.load(), 0);
  EXPECT_EQ(huiPluginDisplay.walkedinsert.load(), -1);
}

// ---- Send mute and pre, send names, and the plug-in selections ----

// The DAW of the tests above, answering more: the assign mute key (0x0C04) switches its mute
// mode at each press and shows it on its lamp; a strip's V-sel key switches that strip's
// send on and off in mute mode (all on at first) and its send pre otherwise, each shown on
// the V-sel lamp; an assign
// key held shows the send names of its type on the first `named` strips; a strip's insert
// key lights that strip's insert lamp alone; the parameter edit key (0x1C00) switches
// between the insert names and the page of the insert chosen; a parameter switch pressed
// while the insert names show chooses that insert and shows its first page; the bypass key
// switches the bypass lamp.
class ANSWERINGDAW : public INPROCESSDAW {
 public:
  bool mutemode = false;
  int sendon[8] = {1, 1, 1, 1, 1, 1, 1, 1}, sendpre[8] = {};
  int insertlit = -1;
  bool paramedit = true;
  int insert = 0;
  bool bypass = false;
  int named = 8;

  int SendMidi(int unit, const uint8_t* b, int n) override {
    const int result = INPROCESSDAW::SendMidi(unit, b, n);
    if (n != 6 || b[0] != 0xB0 || b[1] != 0x0F || b[4] != 0x2F || (b[5] & 0x40) == 0) return result;
    const int key = b[2] * 256 + (b[5] & 7), zone = key >> 8, port = key & 7;
    if (key == 0x0C04) {
      mutemode = !mutemode;
      lamp(key, mutemode);
    } else if (zone < 8 && port == 5) {
      int& state = mutemode ? sendon[zone] : sendpre[zone];
      state ^= 1;
      lamp(key, state != 0);
    } else if (key >= 0x0B02 && key <= 0x0B07) {
      const int type = 0x0B07 - key;  // 0-4 send A-E, 5 pan
      for (int s = 0; s < named; ++s) {
        const std::string name = std::string(1, type < 5 ? static_cast<char>('A' + type) : 'P') + std::to_string(s) + "  ";
        text(s, name.c_str());
      }
    } else if (zone < 8 && port == 6) {
      if (insertlit >= 0 && insertlit != zone) lamp(insertlit * 256 + 6, false);
      insertlit = zone;
      lamp(key, true);
    } else if (key == 0x1C00) {
      paramedit = !paramedit;
      lamp(0x1C00, paramedit);
      if (paramedit) {
        showinsertpage();
      } else {
        showinserts();
      }
    } else if (key >= 0x1C02 && key <= 0x1C05 && !paramedit) {
      insert = key - 0x1C02;
      page = 0;
      paramedit = true;
      lamp(0x1C00, true);
      showinsertpage();
    } else if (key == 0x1C06) {
      bypass = !bypass;
      lamp(0x1C06, bypass);
    }
    return result;
  }
  // The DAW answers a key pressed on its own panel, as it answers the unit's.
  void pushkey(int k) {
    const HUIMSG m = EncodeSwitch(k, true);
    SendMidi(0, m.bytes, 6);
  }
  void showinsertpage() {
    char upper[64];
    snprintf(upper, sizeof upper, "Page %d/ %d EQ3 1-Band        (Ins %d)", page + 1, pages, insert + 1);
    display(upper, "");
  }
};

// What the unit reports, with the send names.
class SENDREC : public PLUGINREC {
 public:
  void SendName(int u, int s, int t, const char* name) override {
    add("SendName(" + std::to_string(u) + "," + std::to_string(s) + "," + std::to_string(t) + "," + q(name) + ")");
  }
  std::vector<std::string> only(const std::string& call) {
    std::vector<std::string> out;
    for (const std::string& c : take())
      if (c.rfind(call + "(", 0) == 0) out.push_back(c);
    return out;
  }
};

class HuiAnsweredOps : public HUITEST {
 protected:
  CKorvoHUI unit;
  SENDREC mgr;
  ANSWERINGDAW daw;

  void SetUp() override {
    HUITEST::SetUp();
    consoleoptions.huidelay = 100;
    daw.unit = &unit;
    unit.SetManager(&mgr, 0);
    unit.SetCommsCallback(&daw, 0);
    daw.feed({0x90, 0x10, 0x7F});  // online
    ASSERT_TRUE(unit.IsUnitOnline());
    daw.press(0x0B06);  // send B shown on the V-pots
    ASSERT_EQ(unit.GetVpotType(), 1);
    daw.sent.clear();
    mgr.take();
  }
  void TearDown() override {
    HuiRestart();
    HUITEST::TearDown();
  }
  CALLS sent() {
    CALLS s;
    s.swap(daw.sent);
    return s;
  }
  static std::string key(int k, bool down) { return hextext(EncodeSwitch(k, down).bytes, 6); }
  static CALLS tap(int k) { return {key(k, true), key(k, false)}; }
  static std::string turn(int controller, int delta) { return hextext(EncodeVpot(controller, delta).bytes, 3); }
  static bool traces(const std::string& text) { return tracetext().find(text) != std::string::npos; }
  static CALLS join(std::initializer_list<CALLS> parts) {
    CALLS all;
    for (const CALLS& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

// A send's mute (its on switch): the assign mute key held puts the DAW in mute mode, the
// strip's V-sel key switches the send, and a tap of the mute key leaves the mode again, each
// answered at once. The unit keeps the switch the DAW shows (a send is on until the DAW says
// otherwise) and reports it.
TEST_F(HuiAnsweredOps, SendMuteHoldsTheMuteModeAroundTheVselKey) {
  ASSERT_EQ(unit.GetSendMute(1, 2), 1);
  const uint64_t start = clock.now;
  unit.SetSendMute(2, 1, 0);
  EXPECT_EQ(sent(), join({{key(0x0C04, true)}, tap(0x0205), tap(0x0C04)}));
  EXPECT_EQ(clock.now - start, 50u + 10u) << "50 ms after the V-sel key, the tap's 10 ms";
  EXPECT_EQ(unit.GetSendMute(1, 2), 0);
  EXPECT_EQ(unit.GetSendPre(1, 2), 0);
  EXPECT_EQ(mgr.only("SendOn"), (CALLS{"SendOn(0,2,1,0)"}));
  EXPECT_TRUE(traces("entering master mute mode"));
  EXPECT_TRUE(traces("exiting master mute mode"));
  EXPECT_FALSE(daw.mutemode);
  // Off already, or another send type than the V-pots show: nothing is sent.
  unit.SetSendMute(2, 1, 0);
  unit.SetSendMute(2, 0, 1);
  EXPECT_EQ(sent(), CALLS{});
  // With the DAW in mute mode already the mute key is not held first, only tapped at the end.
  daw.pushkey(0x0C04);
  ASSERT_TRUE(daw.mutemode);
  sent();
  unit.SetSendMute(2, 1, 1);
  EXPECT_EQ(sent(), join({tap(0x0205), tap(0x0C04)}));
  EXPECT_EQ(unit.GetSendMute(1, 2), 1);
}

// A send's pre: the strip's V-sel key outside mute mode; in mute mode a tap of the mute key
// leaves it first.
TEST_F(HuiAnsweredOps, SendPreIsTheVselKeyOutsideTheMuteMode) {
  unit.SetSendPre(3, 1, 1);
  EXPECT_EQ(sent(), tap(0x0305));
  EXPECT_EQ(unit.GetSendPre(1, 3), 1);
  EXPECT_EQ(mgr.only("SendPre"), (CALLS{"SendPre(0,3,1,1)"}));
  unit.SetSendPre(3, 1, 1);
  unit.SetSendPre(3, 4, 0);
  EXPECT_EQ(sent(), CALLS{}) << "pre already, and send E is not shown";
  daw.pushkey(0x0C04);
  sent();
  unit.SetSendPre(4, 1, 1);
  EXPECT_EQ(sent(), join({tap(0x0C04), tap(0x0405)}));
  EXPECT_EQ(unit.GetSendPre(1, 4), 1);
  EXPECT_EQ(unit.GetSendMute(1, 4), 1) << "the send stays on";
}

// Send names: the assign key of the type is held while the DAW shows the names on the strips;
// each strip's name is reported; a type of -1 reads all five sends and the pan assignment.
TEST_F(HuiAnsweredOps, SendNamesAreReadWithTheAssignKeyHeld) {
  const uint64_t start = clock.now;
  unit.ReadSendNames(2);
  EXPECT_EQ(sent(), (CALLS{key(0x0B05, true), key(0x0B05, false)}));
  EXPECT_EQ(clock.now - start, 300u);
  CALLS expected;
  for (int s = 0; s < 8; ++s) expected.push_back("SendName(0," + std::to_string(s) + ",2,\"C" + std::to_string(s) + "  \")");
  EXPECT_EQ(mgr.only("SendName"), expected);

  unit.ReadSendNames(-1);
  CALLS keys;
  for (int k : {0x0B07, 0x0B06, 0x0B05, 0x0B04, 0x0B03, 0x0B02}) {
    keys.push_back(key(k, true));
    keys.push_back(key(k, false));
  }
  EXPECT_EQ(sent(), keys);
  const CALLS all = mgr.only("SendName");
  ASSERT_EQ(all.size(), 48u);
  EXPECT_EQ(all[0], "SendName(0,0,0,\"A0  \")");
  EXPECT_EQ(all[47], "SendName(0,7,5,\"P7  \")");

  // Five strips named: the sixth wait runs out after 1 s and the reading ends.
  daw.named = 5;
  const uint64_t before = clock.now;
  unit.ReadSendNames(0);
  EXPECT_EQ(mgr.only("SendName").size(), 5u);
  EXPECT_EQ(clock.now - before, 300u + 1000u);
  EXPECT_TRUE(traces("some send names not reported for hui 0"));
  EXPECT_EQ(sent(), (CALLS{key(0x0B07, true), key(0x0B07, false)}));
  unit.ReadSendNames(6);
  EXPECT_EQ(sent(), CALLS{}) << "no such type";
}

// The plug-in display on another channel and insert: the channel's strip is selected, the
// parameter page left for the insert names, the strip's insert key pressed (its lamp lights
// at once), then the insert's parameter switch chooses the insert, whose first page the DAW
// shows with parameter edit lit again.
TEST_F(HuiAnsweredOps, SelectingAnInsertSelectsTheStripAndChoosesTheInsert) {
  daw.lamp(0x1C00, true);
  daw.showinsertpage();
  ASSERT_EQ(huiPluginDisplay.currentinsert.load(), 0);
  clock.Advance(1000);  // the DAW's last insert change lies a second back
  sent();
  mgr.take();
  const uint64_t start = clock.now;
  unit.SelectInsert(5, 1);
  EXPECT_EQ(sent(), join({tap(0x0501), tap(0x1C00), tap(0x0506), tap(0x1C03)}));
  // Select (50 ms, then the delay 100), the edit key's tap (10), the insert key (50, 50),
  // 200 ms, then 5 delays before the insert's key (50, 50) and 3 after it.
  EXPECT_EQ(clock.now - start, 150u + 10u + 100u + 200u + 500u + 100u + 300u);
  EXPECT_EQ(huiPluginDisplay.currentinsert.load(), 1);
  EXPECT_EQ(unit.GetCurrentPage(), 0);
  const CALLS calls = mgr.take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "InsertLed(0,5)"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "CurrentChannel(-1,1)"), calls.end());
  EXPECT_EQ(huiPluginDisplay.PendingChange(), -1) << "the lamp ended the pending change";
  // The same strip again: it is selected already; the parameter page is left for the insert
  // names and the strip's insert key pressed, its lamp lit already.
  clock.Advance(1000);
  unit.SelectPluginChannel(5);
  EXPECT_EQ(sent(), join({tap(0x1C00), tap(0x0506)}));
}

// Pages: the page V-pot is turned by 18 towards the page wanted until the DAW shows it; a
// page outside the insert's pages is not looked for.
TEST_F(HuiAnsweredOps, APageIsReachedByTurnsOfThePageVpot) {
  daw.lamp(0x1C00, true);
  daw.showinsertpage();
  sent();
  mgr.take();
  unit.GoToPage(-1, -1, 2);
  EXPECT_EQ(sent(), (CALLS{turn(0x4C, 18), turn(0x4C, 18)}));
  EXPECT_EQ(unit.GetCurrentPage(), 2);
  const CALLS calls = mgr.take();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "PluginPageReached(0,-1,0,2)"), calls.end());
  unit.GoToPage(-1, -1, 0);
  EXPECT_EQ(sent(), (CALLS{turn(0x4C, -18), turn(0x4C, -18)}));
  unit.GoToPage(-1, -1, 3);
  unit.StepPage(-1, -1);
  unit.StepPage(-1, 5);
  EXPECT_EQ(sent(), CALLS{}) << "a fourth page of three, a step back from the first, five on";
}

// Bypass: on the insert shown only the bypass key, when its lamp differs; on another
// channel the insert is chosen first (as above) and the bypass follows a delay later.
TEST_F(HuiAnsweredOps, BypassIsTheBypassKeyOnTheInsertShown) {
  daw.lamp(0x1C00, true);
  daw.showinsertpage();
  mgr.plugchannel = 5;
  sent();
  unit.SetPluginBypass(5, 0, 1);
  EXPECT_EQ(sent(), tap(0x1C06));
  EXPECT_TRUE(traces("-- KORVO HUI is turning plugin to Bypass"));
  unit.SetPluginBypass(5, 0, 1);
  EXPECT_EQ(sent(), CALLS{});
  EXPECT_TRUE(traces("==== Bypass is already in correct state"));
  unit.SetPluginBypass(5, 0, 0);
  EXPECT_EQ(sent(), tap(0x1C06));
  EXPECT_FALSE(daw.bypass);

  clock.Advance(1000);
  const uint64_t start = clock.now;
  unit.SetPluginBypass(3, 1, 1);
  EXPECT_EQ(sent(), join({tap(0x0301), tap(0x1C00), tap(0x0306), tap(0x1C03), tap(0x1C06)}));
  EXPECT_EQ(clock.now - start, 1360u + 100u + 10u) << "the choice, a delay, the key's tap";
  EXPECT_TRUE(daw.bypass);
  EXPECT_EQ(huiPluginDisplay.currentinsert.load(), 1);
}

}  // namespace
