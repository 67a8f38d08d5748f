// The release of held peaks: a meter whose value stays while a held peak is let go still
// tells its bindings, so the peak mark they show goes.
#include <gtest/gtest.h>

#include "foundation/records.h"
#include "objects/lamps.h"

namespace {

// A meter that counts the notifications its bindings would get.
template <class T>
class HEARD : public T {
 public:
  int heard = 0;
  void notifyvalue(CHANGE_SOURCE) override { heard++; }
};

TEST(PeakRelease, AReleasedPeakReachesTheBindingsAlthoughTheValueStays) {
  const CONSOLEOPTIONS saved = consoleoptions;
  consoleoptions.peak2hold = 20;  // 2 s
  consoleoptions.peak1hold = 3;   // 3 s
  constexpr int64_t F = 1000;     // one tick a millisecond

  // A level meter resting at 0 with both peaks held.
  HEARD<AOBJECT_CHNMETER> fall;
  fall.range = 128;
  fall.peak2 = 40;
  fall.peak1 = 60;
  fall.peak2time = 1000;
  fall.peak1time = 1000;
  fall.meterfall(1000 + 2 * F - 1, 1, F);
  EXPECT_EQ(fall.heard, 0);  // still held
  fall.meterfall(1000 + 2 * F, 1, F);
  EXPECT_EQ(fall.peak2, 0);
  EXPECT_EQ(fall.peak1, 60);
  EXPECT_EQ(fall.heard, 1);
  fall.meterfall(1000 + 3 * F, 1, F);
  EXPECT_EQ(fall.peak1, 0);
  EXPECT_EQ(fall.heard, 2);
  EXPECT_EQ(fall.force, 0);

  // A gain-reduction meter resting at its top.
  HEARD<AOBJECT_CHNGAINMTR> rise;
  rise.range = 128;
  rise.storevalue(127);
  rise.peak2 = 90;
  rise.peak1 = 127;
  rise.meterrise(2 * F, 1, F);
  EXPECT_EQ(rise.peak2, 127);
  EXPECT_EQ(rise.heard, 1);

  // Nothing held, nothing heard.
  fall.meterfall(10 * F, 1, F);
  EXPECT_EQ(fall.heard, 2);
  consoleoptions = saved;
}

}  // namespace
