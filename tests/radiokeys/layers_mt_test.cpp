// The recorder layer keys under threads: a panel's layer key (on "Hardware In") and a soft
// recorder display's (its In thread) are pressed at once while a display's Out thread reads
// the bank table to tell the displays their layer.
#include <atomic>
#include <string>
#include <thread>

#include "radiofixture.h"

namespace {

class LayersMT : public RADIOTREE {
 protected:
  void SetUp() override { build(48); }
};

// Every look at the table (under the console lock, as the Out thread reads it) finds each
// section's offset that of the layer it names: layer l shows bank l (section 0) and l + 1
// (section 1) of three banks of 48. So does the table the presses leave.
TEST_F(LayersMT, TheLayerAndTheOffsetsItSetsAreSeenTogether) {
  workingconfig.recorderlayers = 3;
  press("ORV/LAYER", 0, 0);
  ASSERT_EQ(consolestate.banks.offset[1], 48);
  constexpr int PRESSES = 30;
  auto consistent = [](const BANKSTATE& b, std::string* why) {
    for (int s = 0; s < 2; s++) {
      if (b.offset[s] != (b.layer[s] + s) % 3 * 48) {
        *why = "section " + std::to_string(s) + ": layer " + std::to_string(b.layer[s]) + ", offset " +
               std::to_string(b.offset[s]);
        return false;
      }
    }
    return true;
  };
  std::atomic<bool> go{false};
  std::atomic<int> done{0};
  auto presser = [&](int a, int b) {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < PRESSES; i++) object("ORV/LAYER", 0, i % 2 == 0 ? a : b)->press(SRC_INTERN);
    done++;
  };
  std::thread panel(presser, 1, 2);
  std::thread display(presser, 0, 2);
  int looks = 0;
  int wrong = 0;
  std::string first;
  go = true;
  while (done.load() < 2) {
    BANKSTATE seen;
    {
      COREHOLD hold;
      seen = consolestate.banks;
    }
    looks++;
    std::string why;
    if (!consistent(seen, &why) && wrong++ == 0) first = "look " + std::to_string(looks) + ": " + why;
  }
  panel.join();
  display.join();
  EXPECT_EQ(wrong, 0) << first << " (of " << looks << " looks)";
  // Both keys' last press is layer 2's.
  EXPECT_EQ(consolestate.banks.layer[0], 2);
  EXPECT_EQ(consolestate.banks.layer[1], 2);
  EXPECT_EQ(consolestate.banks.offset[0], 96);
  EXPECT_EQ(consolestate.banks.offset[1], 0);
}

}  // namespace
