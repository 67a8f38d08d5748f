// The scene threads: the cross fade's ramp on the injected scene clock, the immediate
// changes, and recalls, ticks and keys on three threads.
#include <atomic>
#include <thread>

#include "platform/ticks.h"
#include "tests/support/eventually.h"
#include "tests/scenes/scenefixture.h"

namespace {

std::atomic<int64_t> clocknow{0};
int64_t testclock() { return clocknow.load(); }

class SCENETHREADS : public SCENETEST {
 protected:
  void SetUp() override {
    clocknow = 0;
    SCENETEST::SetUp();
    setsceneclock(testclock);
    cs.currentset = 0;
    level = object("MIX/CHAN/LEVEL", 0);
    char path[256];
    core->pathname(path, sizeof path, level);
    levelpath = path;
    // The cue's recall enables of channels 0 and 1 let their controls be recalled.
    for (int c = 0; c < 2; c++) {
      core->pathname(path, sizeof path, object("MIX/CHAN/SCENE/RECALL", c));
      enables += std::string(path) + "=1\n";
    }
  }
  // A cue file that recalls channel 0's fader to the value, read at clock time `at`.
  void recall(int32_t target, int64_t at) {
    clocknow = at;
    const fs::path file = folders->setscenes(1) / "act00" / "scene00" / "cue01.ccf";
    writetext(file, "[RECALL]\n" + enables + "[ACRONYM]\n" + levelpath + "=" +
                        std::to_string(target) + "\n");
    cs.currentkey = scenekey(0, 0, 1);
    ASSERT_TRUE(cs.loadcue());
  }
  // The channel's fade on, with a fade time of `seconds`.
  void fade(double seconds) {
    object("MIX/CHAN/SCENE/FADING", 0)->change(1, SRC_UI);
    AOBJECT* time = object("MIX/CHAN/SCENE/FADETIME", 0);
    // The value whose seconds are closest to the wanted ones.
    int32_t best = 0;
    for (int32_t v = 0; v < time->range; v++) {
      if (std::abs(time->fadeseconds(v) - seconds) < std::abs(time->fadeseconds(best) - seconds))
        best = v;
    }
    ASSERT_DOUBLE_EQ(time->fadeseconds(best), seconds);
    time->change(best, SRC_UI);
  }
  int64_t ticks(double seconds) {
    return static_cast<int64_t>(seconds * static_cast<double>(plat::performancefrequency()));
  }

  AOBJECT* level = nullptr;
  std::string levelpath;
  std::string enables;
};

TEST_F(SCENETHREADS, ATwoSecondFadeIsLinearAndEndsExactly) {
  fade(2.0);
  level->change(0, SRC_UI);
  recall(1000, ticks(10));
  EXPECT_EQ(core->queues.scenequeue.head, nullptr);
  ASSERT_NE(core->queues.fadequeue.head, nullptr);
  core->crossfadetick(ticks(10.5));
  EXPECT_EQ(value(level), 250);
  EXPECT_NE(core->queues.fadequeue.head, nullptr);  // queued again
  core->crossfadetick(ticks(11.999));
  EXPECT_LT(value(level), 1000);
  core->crossfadetick(ticks(12));
  EXPECT_EQ(value(level), 1000);
  EXPECT_EQ(core->queues.fadequeue.head, nullptr);
}

TEST_F(SCENETHREADS, NoFadeTimeLandsAtTheFirstTickAndAnEqualValueIsNotQueued) {
  fade(0.0);
  level->change(300, SRC_UI);
  recall(300, ticks(1));
  EXPECT_EQ(core->queues.fadequeue.head, nullptr);
  EXPECT_EQ(core->queues.scenequeue.head, nullptr);
  recall(600, ticks(1));
  EXPECT_EQ(core->crossfadetick(ticks(1)), 1);
  EXPECT_EQ(value(level), 600);
  EXPECT_EQ(core->queues.fadequeue.head, nullptr);
}

TEST_F(SCENETHREADS, ARecallMidFadeGoesOnFromItsNewStart) {
  fade(2.0);
  level->change(0, SRC_UI);
  recall(1000, ticks(0));
  core->crossfadetick(ticks(1));
  ASSERT_EQ(value(level), 500);
  recall(0, ticks(1));  // back down from 500 over 2 s
  core->crossfadetick(ticks(1.5));
  EXPECT_EQ(value(level), 375);
  core->crossfadetick(ticks(3));
  EXPECT_EQ(value(level), 0);
  EXPECT_EQ(core->queues.fadequeue.head, nullptr);
  // A tick whose clock reading came before the recall's start holds the start value.
  recall(1000, ticks(5));
  core->crossfadetick(ticks(4));
  EXPECT_EQ(value(level), 0);
}

// The scene threads run; recalls, the clock's ticks and operator moves come from three
// threads at once.
class SCENETHREADSMT : public SCENETHREADS {
 protected:
  void prepare(VORTHANE& c) override { installscenethreads(c.corethreads.roles); }
};

TEST_F(SCENETHREADSMT, RecallsTicksAndKeysOnThreeThreads) {
  fade(2.0);
  AOBJECT* other = object("MIX/CHAN/LEVEL", 1);
  char otherpath[256];
  core->pathname(otherpath, sizeof otherpath, other);
  const fs::path file = folders->setscenes(1) / "act00" / "scene00" / "cue01.ccf";
  cs.currentkey = scenekey(0, 0, 1);
  std::atomic<bool> done{false};
  std::thread clock([&] {
    while (!done) {
      clocknow += ticks(0.05);
      core->corethreads.crossfadeevent.set();
      std::this_thread::yield();
    }
  });
  std::thread keys([&] {
    for (int i = 0; !done; i++) {
      level->change(i % 1000, SRC_UI);
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 40; i++) {
    writetext(file, "[RECALL]\n" + enables + "[ACRONYM]\n" + levelpath + "=" +
                        std::to_string(i % 2 ? 900 : 100) + "\n" +
                        otherpath + "=" + std::to_string(200 + i) + "\n");
    ASSERT_TRUE(cs.loadcue());
  }
  done = true;
  clock.join();
  keys.join();
  // The last recall reaches both faders once the clock has passed its fade.
  writetext(file, "[RECALL]\n" + enables + "[ACRONYM]\n" + levelpath + "=777\n" + otherpath +
                      "=555\n");
  ASSERT_TRUE(cs.loadcue());
  clocknow += ticks(3);
  core->corethreads.crossfadeevent.set();
  EXPECT_TRUE(eventually([&] { return value(level) == 777 && value(other) == 555; }));
}

}  // namespace
