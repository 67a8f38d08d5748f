// The scene list under threads: a panel's input thread rebuilds the scene index (a keypad
// Store and the scene-mode switch both start with the rebuild) while the list's keys and knob
// step its cursor from other threads and a screen draws the list and the manage page.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/pages/scenepagesfixture.h"

namespace sceneentrytest {
namespace {

class SceneListMT : public ENTRYTEST {
 protected:
  // Cues 1:s:c of set 1, named "Cue <n>", n = 0..count-1 in key order.
  void cues(int count) {
    for (int n = 0; n < count; n++) cue(scenekey(1, n / 10, n % 10), "Cue " + std::to_string(n));
    cs.buildsceneindex(0);
  }
  // What the rebuild of a Store or of the scene-mode switch does to the list, over and over
  // until stop: the index read again from the disk and the list scrolled to the cursor. A
  // short rest after each, as between two presses, lets the other threads have the index's
  // lock (taken back at once, the lock would keep them waiting for whole seconds).
  std::thread rebuilder(std::atomic<bool>& started, std::atomic<bool>& stop) {
    return std::thread([&] {
      while (!stop.load()) {
        cs.buildsceneindex(0);
        cs.scrolllist();
        started.store(true);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  std::vector<std::string> rows(const char* path) {
    std::vector<std::string> out;
    for (int row = 0; row < 6; row++) out.push_back(text(path, row));
    return out;
  }
  std::vector<int32_t> values(const char* path) {
    std::vector<int32_t> out;
    for (int row = 0; row < 6; row++) out.push_back(value(path, row));
    return out;
  }
};

// Two threads step the cursor there and back (the list's knob on the panel, PREV and NEXT on a
// screen) while the index is rebuilt: no step is lost and none is made on a half-built index
// (which snaps the cursor to its start); every count taken meanwhile sees the whole index.
TEST_F(SceneListMT, TheCursorKeepsEveryStepWhileTheIndexIsRebuilt) {
  cues(12);
  ASSERT_EQ(cs.scenecount, 12);
  cs.scenelevel = 2;
  cs.scenecursor = 6;
  // The range of a selective copy over the whole act: every cue but the cursor's.
  cs.scenedest = static_cast<int32_t>(scenekey(1, 0, 0));
  cs.scenedestkey[0] = 1, cs.scenedestkey[1] = 99, cs.scenedestkey[2] = 99;
  core.showcuelist();  // the list is open: each step draws it again
  constexpr int PAIRS = 60;
  std::atomic<bool> started{false};
  std::atomic<bool> stop{false};
  std::thread panel = rebuilder(started, stop);
  while (!started.load()) std::this_thread::yield();
  struct SEEN {
    int wrong = 0;
    std::string first;
  };
  auto stepper = [&](bool forward, SEEN& seen) {
    for (int i = 0; i < PAIRS; i++) {
      for (int half = 0; half < 2; half++) {
        if (forward == (half == 0))
          cs.nextscene();
        else
          cs.prevscene();
        const int group = cs.countgroup();
        const int range = cs.countrange();
        if (group != 1 || range != 11) {
          if (seen.wrong++ == 0)
            seen.first = "step " + std::to_string(i) + ": group " + std::to_string(group) + ", range " +
                         std::to_string(range);
        }
      }
    }
  };
  SEEN knob, keys;
  std::thread screen([&] { stepper(false, keys); });
  stepper(true, knob);
  screen.join();
  stop.store(true);
  panel.join();
  EXPECT_EQ(knob.wrong, 0) << knob.first;
  EXPECT_EQ(keys.wrong, 0) << keys.first;
  EXPECT_EQ(cs.scenecount, 12);
  EXPECT_EQ(cs.scenecursor, 6);
}

// A screen draws the scene list and the manage page while the index is rebuilt: each drawing
// is of the whole index (never of an emptied one, never of names a rebuild has freed), the
// same as drawn with no rebuild running.
TEST_F(SceneListMT, TheListAndTheManagePageDrawTheWholeIndexWhileItIsRebuilt) {
  cues(12);
  cs.scenelevel = 2;
  cs.scenecursor = 5;
  cs.scrolllist();
  cs.page = 7;
  cs.scenedestkey[0] = 1, cs.scenedestkey[1] = 0, cs.scenedestkey[2] = 3;
  cs.setdestwindow();
  core.showcuelist();
  const std::vector<std::string> listnames = rows("SCENEPAGE/SCENELIST/NAME");
  const std::vector<int32_t> listcursor = values("SCENEPAGE/SCENELIST/CURSOR");
  ASSERT_EQ(listnames, (std::vector<std::string>{"Cue 1", "Cue 2", "Cue 3", "Cue 4", "Cue 5", "Cue 6"}));
  ASSERT_EQ(listcursor, (std::vector<int32_t>{0, 0, 0, 0, 1, 0}));
  ASSERT_STREQ(cs.scenename, "Cue 5");
  core.showmanagepage();
  const std::vector<std::string> managenames = rows("SCENEPAGE/SCENELIST/NAME");
  ASSERT_EQ(managenames,
            (std::vector<std::string>{"<empty>", "Cue 0", "Cue 1", "Cue 2", "Cue 3", "Cue 4"}));
  constexpr int DRAWINGS = 100;
  std::atomic<bool> started{false};
  std::atomic<bool> stop{false};
  std::thread panel = rebuilder(started, stop);
  while (!started.load()) std::this_thread::yield();
  int wrong = 0;
  std::string first;
  for (int i = 0; i < DRAWINGS; i++) {
    core.showcuelist();
    const std::vector<std::string> names = rows("SCENEPAGE/SCENELIST/NAME");
    const std::vector<int32_t> cursor = values("SCENEPAGE/SCENELIST/CURSOR");
    const std::string name = cs.scenename;
    core.showmanagepage();
    const std::vector<std::string> manage = rows("SCENEPAGE/SCENELIST/NAME");
    if (names != listnames || cursor != listcursor || name != "Cue 5" || manage != managenames) {
      if (wrong++ == 0)
        first = "drawing " + std::to_string(i) + ": list \"" + names[0] + "\"..\"" + names[5] +
                "\", name \"" + name + "\", manage \"" + manage[0] + "\"..\"" + manage[5] + "\"";
    }
  }
  stop.store(true);
  panel.join();
  EXPECT_EQ(wrong, 0) << first;
}

}  // namespace
}  // namespace sceneentrytest
