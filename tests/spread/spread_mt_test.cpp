// The spread across threads: keys and grouped faders moved on one thread while the engine
// sets values on another; whenever the console lock is free every mirror shows what its
// channel holds, and the solo count matches the soloed keys. The solo clear empties a mode
// memory while another thread captures into it.
#include <atomic>
#include <thread>

#include "objects/channel.h"
#include "objects/modememory.h"
#include "spreadfixture.h"

namespace {

class SpreadMT : public SPREADTREE {
 protected:
  void SetUp() override {
    SPREADTREE::SetUp();
    for (int n = 0; n < 4; n++) show(n, n);
    consolestate.selchan = {0, CHANTYPE_CHANNEL};
    group(0, {fader(0), fader(1), fader(2)});
    group(1, {object("MIX/CHAN/ON", 0), object("MIX/CHAN/ON", 1), object("MIX/CHAN/ON", 2)});
    // Set through the spread, so that every mirror starts equal to its channel.
    for (int n = 0; n < 4; n++) fader(n)->setvalue(500, CHANGE_ORIGIN(2), SRC_RECALL);
  }

  // Every recorder strip and work strip shows its channel's ON, SOLO and LEVEL, SELECT the
  // selected channel's ON and SOLO (a solo set on a work strip chooses its channel). Console
  // lock held by the caller.
  bool mirrorsagree() {
    for (int n = 0; n < 4; n++) {
      for (const char* m : {"ON", "SOLO", "LEVEL"}) {
        const std::string k = m;
        const int32_t own = value(("MIX/CHAN/" + k).c_str(), n);
        if (value(("ORV/CHAN/" + k).c_str(), 0, n) != own) return false;
        if (value(("WORK/CHAN/" + k).c_str(), n) != own) return false;
      }
    }
    const int selected = consolestate.selchan.number;
    return value("SELECT/ON") == value("MIX/CHAN/ON", selected) &&
           value("SELECT/SOLO") == value("MIX/CHAN/SOLO", selected);
  }
};

TEST_F(SpreadMT, MirrorsEqualTheirChannelWheneverTheLockIsFree) {
  constexpr int ROUNDS = 400;
  std::atomic<bool> done{false};
  std::atomic<int> disagreements{0};
  std::thread surface([&] {
    AOBJECT* on = object("MIX/CHAN/ON", 0);
    AOBJECT* solo = object("MIX/CHAN/SOLO", 1);
    for (int i = 0; i < ROUNDS; i++) {
      on->input(1, 1.0, 0.0);
      on->input(0, 1.0, 0.0);
      solo->input(1, 1.0, 0.0);
      solo->input(0, 1.0, 0.0);
      fader(0)->change(300 + i % 400, SRC_INTERN);
      fader(3)->change(200 + i % 100, SRC_UI);
    }
  });
  std::thread engine([&] {
    for (int i = 0; i < ROUNDS; i++) {
      fader(1)->setvalue(400 + i % 300, CHANGE_ORIGIN(2), SRC_EXTERN);
      object("MIX/CHAN/ON", 2)->setvalue(i & 1, CHANGE_ORIGIN(3), SRC_EXTERN);
      object("MIX/CHAN/SOLO", 3)->setvalue(i & 1, CHANGE_ORIGIN(3), SRC_EXTERN);
      fader(2)->setvalue(600 - i % 200, CHANGE_ORIGIN(2), SRC_RECALL);
    }
  });
  std::thread checker([&] {
    while (!done.load(std::memory_order_acquire)) {
      COREHOLD hold;
      if (!mirrorsagree()) disagreements.fetch_add(1);
    }
  });
  surface.join();
  engine.join();
  done.store(true, std::memory_order_release);
  checker.join();
  EXPECT_EQ(disagreements.load(), 0);
  COREHOLD hold;
  EXPECT_TRUE(mirrorsagree());
  int soloed = 0;
  for (int n = 0; n < 8; n++) soloed += value("MIX/CHAN/SOLO", n) != 0 ? 1 : 0;
  EXPECT_EQ(consolestate.soloflag, soloed);
}

TEST_F(SpreadMT, SoloClearEmptiesAMemoryWhileAnotherThreadCapturesIntoIt) {
  consolestate.membit = 1;
  std::atomic<bool> done{false};
  std::thread capture([&] {
    AOBJECT* level = fader(5);
    int i = 0;
    while (!done.load(std::memory_order_acquire)) {
      level->storevalue(i++ % 1000);
      capturemodememory(level, i & 1, true, nullptr);
    }
  });
  AOBJECT* clear = object("MONLOWER/SOLOCLR");
  for (int i = 0; i < 200; i++) {
    clear->input(1, 1.0, 0.0);
    clear->input(0, 1.0, 0.0);
  }
  done.store(true, std::memory_order_release);
  capture.join();
  SCOPEDLOCK hold(consolestate.memlock);
  EXPECT_LE(consolestate.modememories[0][1].getcount(), 1);
  EXPECT_LE(consolestate.modememories[1][1].getcount(), 1);
}

}  // namespace
