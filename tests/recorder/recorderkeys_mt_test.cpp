// Recorder-strip presses from two threads at once (panel input and screen): the slide's
// drag value, the last key and the strip assignments stay whole.
#include <thread>

#include "recorderfixture.h"

namespace {

class RecorderKeysMT : public RECORDERCONSOLE {};

TEST_F(RecorderKeysMT, StripPressesOnTwoThreadsLeaveWholeAssignments) {
  constexpr int ROUNDS = 40;
  auto presses = [this](int first, CHANGE_SOURCE source) {
    for (int r = 0; r < ROUNDS; r++) {
      AOBJECT* key = object("ORV/CHAN/SEL", 0, first + r % 8);
      key->press(source);
      key->release(source);
    }
  };
  std::thread panel(presses, 0, SRC_INTERN);
  std::thread screen(presses, 16, SRC_UI);
  panel.join();
  screen.join();
  // Every work strip shows one of the pressed channels, with SELTYPE and SELNO of a pair.
  for (int s = 0; s < WORKSTRIPS; s++) {
    const int c = shown(s);
    EXPECT_TRUE((c >= 0 && c < 8) || (c >= 16 && c < 24) || c == -1) << s << " shows " << c;
  }
  AOBJECT* last = consolestate.orvlastkey.load();
  EXPECT_TRUE(last == object("ORV/CHAN/SEL", 0, 7) || last == object("ORV/CHAN/SEL", 0, 23));
}

TEST_F(RecorderKeysMT, ASlideDecidedOnTwoThreadsAppliesOneValue) {
  object("ORV/CHROME")->storevalue(1);
  consolestate.orvmodify = object("ORV/MODIFY", 0, 1);
  consolestate.orvdrag = -1;
  auto slide = [this](int first) {
    for (int i = first; i < first + 8; i++) {
      AOBJECT* key = object("ORV/CHAN/SEL", 0, i);
      key->press(SRC_INTERN);
      key->release(SRC_INTERN);
    }
  };
  std::thread a(slide, 0);
  std::thread b(slide, 16);
  a.join();
  b.join();
  const int32_t v = value("ORV/CHAN/ON", 0, 0);
  for (int i : {0, 5, 16, 23}) EXPECT_EQ(value("ORV/CHAN/ON", 0, i), v) << i;
}

}  // namespace
