// The mixer-window move (job 1) against a stand-in DAW that moves its window on the bank
// and channel keys as a DAW does: the taps it takes to reach an origin, and the current
// channel that follows the window.
#include <cstdio>
#include <string>

#include "tests/huiengine/huienginetest.h"

using namespace huienginetest;

namespace {

constexpr int KEY_CHANNELLEFT = 0x0A00, KEY_BANKLEFT = 0x0A01, KEY_CHANNELRIGHT = 0x0A02, KEY_BANKRIGHT = 0x0A03;

class WINDOWMOVE : public ENGINETEST {
 protected:
  TESTTHREAD thread;
  int dawoffset = 0;

  void SetUp() override {
    ENGINETEST::SetUp();
    consoleoptions.huidelay = 1;
    for (int u = 0; u < HUIManager::UNITS; ++u) manager->SetTrackOffset(u, 8 * u);
    manager->SetOnlineForTest(0, 1);
    manager->SetOnlineForTest(1, 1);
    manager->SetNamesInStepForTest(0, 1);
    // The DAW: banks of the 16 strips shown, channel steps of one, within 0-287.
    manager->onsend = [this](int unit, const uint8_t* b, int n) {
      if (unit != 0 || n != 6 || b[0] != 0xB0 || b[1] != 0x0F || b[2] != 0x0A || (b[5] & 0x40) == 0) return;
      const int key = 0x0A00 + (b[5] & 7);
      if (key == KEY_BANKRIGHT) dawoffset = std::min(dawoffset + 16, 272);
      if (key == KEY_BANKLEFT) dawoffset = std::max(dawoffset - 16, 0);
      if (key == KEY_CHANNELRIGHT) dawoffset = std::min(dawoffset + 1, 272);
      if (key == KEY_CHANNELLEFT) dawoffset = std::max(dawoffset - 1, 0);
      HuiCallback().SetTrackOffset(0, dawoffset);
    };
  }
  void TearDown() override {
    manager->onsend = nullptr;
    manager->SetOnlineForTest(0, 0);
    manager->SetOnlineForTest(1, 0);
    manager->SetNamesInStepForTest(0, 0);
    manager->SetMovingWindow(0);
    for (int u = 0; u < HUIManager::UNITS; ++u) manager->SetTrackOffset(u, 8 * u);
    ENGINETEST::TearDown();
  }
  void move(int from, int to) {
    manager->SetTrackOffset(0, from);
    manager->SetNamesInStepForTest(0, 1);  // the DAW's names of the last move came back
    dawoffset = from;
    HUIENGSTATE& s = HuiEngineState();
    s.wantedOrigin = to;
    s.windowOriginEvent.set();
    manager->take();
    SetWindowOriginJob(*manager, &thread);
  }
  int taps(int key) {
    char press[40];
    std::snprintf(press, sizeof press, "0: B0 0F 0A B0 2F %02X", 0x40 | (key & 7));
    int n = 0;
    for (const std::string& m : manager->take())
      if (m == press) ++n;
    return n;
  }
  std::vector<std::string> sent;
};

TEST_F(WINDOWMOVE, BankAndChannelTapsReachTheOrigin) {
  struct CASE {
    int from, to, bankright, bankleft, channelright, channelleft;
  } cases[] = {{0, 40, 3, 0, 0, 8}, {40, 0, 0, 3, 0, 0}, {5, 8, 0, 0, 3, 0}};
  for (const CASE& c : cases) {
    move(c.from, c.to);
    const std::vector<std::string> wire = manager->take();
    auto count = [&](int key) {
      char press[40];
      std::snprintf(press, sizeof press, "0: B0 0F 0A B0 2F %02X", 0x40 | (key & 7));
      return static_cast<int>(std::count(wire.begin(), wire.end(), std::string(press)));
    };
    EXPECT_EQ(count(KEY_BANKRIGHT), c.bankright) << c.from << " to " << c.to;
    EXPECT_EQ(count(KEY_BANKLEFT), c.bankleft) << c.from << " to " << c.to;
    EXPECT_EQ(count(KEY_CHANNELRIGHT), c.channelright) << c.from << " to " << c.to;
    EXPECT_EQ(count(KEY_CHANNELLEFT), c.channelleft) << c.from << " to " << c.to;
    EXPECT_EQ(manager->GetTrackOffset(0), c.to);
    EXPECT_EQ(manager->GetTrackOffset(1), c.to + 8);
    EXPECT_FALSE(HuiEngineState().windowOriginEvent.isset());
    EXPECT_EQ(manager->IsMovingWindow(), 0);
  }
}

TEST_F(WINDOWMOVE, AnEqualOriginOnlyTakesTheRequest) {
  move(24, 24);
  EXPECT_EQ(taps(KEY_BANKRIGHT) + taps(KEY_BANKLEFT), 0);
  EXPECT_FALSE(HuiEngineState().windowOriginEvent.isset());
  EXPECT_FALSE(traceholds("initiate move"));
}

TEST_F(WINDOWMOVE, TheCurrentChannelFollowsTheWindow) {
  HUIENGSTATE& s = HuiEngineState();
  // The console's select runs under mixCurrentLock: no other thread can take the request
  // between the select and its record.
  std::vector<bool> heldbyselect;
  host.onselect = [&] {
    bool other = false;
    std::thread([&] {
      other = s.mixCurrentLock.trylock();
      if (other) s.mixCurrentLock.unlock();
    }).join();
    heldbyselect.push_back(!other);
  };
  s.consoleChannel = 0;
  move(0, 40);
  EXPECT_EQ(heldbyselect, (std::vector<bool>{true}));
  host.onselect = nullptr;
  EXPECT_EQ(host.selected, (std::vector<std::string>{"Mc40"}));
  {
    SCOPEDLOCK hold(s.mixCurrentLock);
    EXPECT_EQ(s.requestedChannel, 40);
    EXPECT_EQ(s.dawSelected, 1);
  }
  host.selected.clear();
  s.consoleChannel = 100;
  move(40, 0);
  EXPECT_EQ(host.selected, (std::vector<std::string>{"Mc7"}));
  EXPECT_TRUE(traceholds("MCCse5"));
  // Inside the window: no change asked.
  host.selected.clear();
  s.consoleChannel = 3;
  move(5, 0);
  EXPECT_TRUE(host.selected.empty());
}

TEST_F(WINDOWMOVE, ADawThatNeverMovesEndsInAResync) {
  manager->onsend = nullptr;  // the DAW ignores the keys
  HUIENGSTATE& s = HuiEngineState();
  manager->SetTrackOffset(0, 0);
  s.wantedOrigin = 1;  // one channel step per round: short rounds
  s.windowOriginEvent.set();
  SetWindowOriginJob(*manager, &thread);
  EXPECT_TRUE(traceholds("Stuck Timeout"));
  EXPECT_TRUE(s.windowOriginEvent.isset());  // the request stays
  EXPECT_EQ(manager->IsMovingWindow(), 0);
}

}  // namespace
