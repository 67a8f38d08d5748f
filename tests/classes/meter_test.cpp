// Meter decay: the fall of level meters and the rise of gain-reduction meters after 120 ms
// without a rise, by their value tables, and the release of the two held peaks.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/lamps.h"
#include "tests/support/freshstate.h"

namespace {

// Counter ticks per second in these tests: one tick is a millisecond.
constexpr int64_t F = 1000;

// A meter class with its setter calls recorded.
template <class T>
class METERPROBE : public T {
 public:
  std::vector<std::string> log;
  bool setvalue(int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override {
    log.push_back("set " + std::to_string(v) + " hop" + std::to_string(origin.hopcount) + " " +
                  changesourcename(source));
    return T::setvalue(v, origin, source);
  }
};
using LOG = std::vector<std::string>;

class MeterDecay : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    consoleoptions.peak1hold = 0;
    consoleoptions.peak2hold = 20;
  }

  // A table of count entries, all of the same step.
  static VALUETABLE* steps(int count, double step) {
    auto* t = new VALUETABLE("steps", count);
    for (int i = 0; i < count; i++) t->values[i] = step;
    return t;
  }

  // A meter at value v of range 128 that last rose at tick 1000.
  template <class T>
  void setup(METERPROBE<T>& m, int32_t v, VALUETABLE* t) {
    m.range = 128;
    m.table = t;
    m.storevalue(v);
    m.risetime = 1000;
    m.peak2time = 1000;
    m.peak1time = 1000;
  }
};

TEST_F(MeterDecay, LevelMeterFallsByItsTableOnce120msHavePassed) {
  std::unique_ptr<VALUETABLE> threes(steps(128, 3));
  METERPROBE<AOBJECT_CHNMETER> m;
  setup(m, 50, threes.get());
  m.meterfall(1119, 2, F);
  EXPECT_EQ(m.value, 50);
  EXPECT_TRUE(m.log.empty());
  m.meterfall(1120, 2, F);
  EXPECT_EQ(m.value, 44);
  EXPECT_EQ(m.log, (LOG{"set 44 hop2 DROP"}));
}

TEST_F(MeterDecay, TableStepsAreTruncatedAndTheFallStopsAtZero) {
  std::unique_ptr<VALUETABLE> steps27(steps(128, 2.7));
  METERPROBE<AOBJECT_FLDMETER> m;
  setup(m, 10, steps27.get());
  m.meterfall(5000, 3, F);
  EXPECT_EQ(m.value, 4);
  m.meterfall(5000, 10, F);
  EXPECT_EQ(m.value, 0);
  m.log.clear();
  m.meterfall(9000, 10, F);  // at 0 nothing happens
  EXPECT_TRUE(m.log.empty());
}

TEST_F(MeterDecay, TransportLevelFallsByOneAndStopsAtZero) {
  constexpr int level = typeofpath("XPORT/METER/LEVEL");
  std::unique_ptr<VALUETABLE> threes(steps(128, 3));
  METERPROBE<AOBJECT_MONMETER> m;
  setup(m, 5, threes.get());
  m.type = level;
  m.meterfall(2000, 4, F);
  EXPECT_EQ(m.value, 4);  // the table is not used
  m.storevalue(1);
  m.meterfall(2000, 4, F);
  EXPECT_EQ(m.value, 0);
  m.log.clear();
  m.meterfall(3000, 4, F);
  EXPECT_EQ(m.value, 0);
  EXPECT_TRUE(m.log.empty());
}

TEST_F(MeterDecay, WithoutATableTheValueStaysButPeaksAreReleased) {
  METERPROBE<AOBJECT_METER> m;
  setup(m, 30, nullptr);
  m.peak2 = 60;
  m.meterfall(2999, 2, F);
  EXPECT_EQ(m.value, 30);
  EXPECT_EQ(m.peak2, 60);
  m.meterfall(3000, 2, F);  // 2 s of peak 2 hold
  EXPECT_EQ(m.value, 30);
  EXPECT_EQ(m.peak2, 30);
  EXPECT_EQ(m.peak2time, 3000);
}

TEST_F(MeterDecay, PeakOneIsHeldForeverWithHoldTimeZero) {
  METERPROBE<AOBJECT_METER> m;
  setup(m, 30, nullptr);
  m.peak1 = 70;
  m.meterfall(int64_t(1) << 60, 1, F);
  EXPECT_EQ(m.peak1, 70);

  consoleoptions.peak1hold = 3;
  m.meterfall(3999, 1, F);
  EXPECT_EQ(m.peak1, 70);
  m.meterfall(4000, 1, F);
  EXPECT_EQ(m.peak1, 30);
  EXPECT_EQ(m.peak1time, 4000);
}

TEST_F(MeterDecay, PeaksAtZeroAreNotTaken) {
  METERPROBE<AOBJECT_METER> m;
  setup(m, 0, nullptr);
  consoleoptions.peak1hold = 1;
  m.meterfall(100000, 1, F);
  EXPECT_TRUE(m.log.empty());
  EXPECT_EQ(m.peak2time, 1000);
  EXPECT_EQ(m.peak1time, 1000);
}

TEST_F(MeterDecay, GainReductionMeterRisesToItsTop) {
  std::unique_ptr<VALUETABLE> fives(steps(32, 5));
  METERPROBE<AOBJECT_CHNGAINMTR> m;
  setup(m, 20, fives.get());
  m.range = 32;
  m.meterrise(1119, 3, F);
  EXPECT_EQ(m.value, 20);
  m.meterrise(1120, 1, F);
  EXPECT_EQ(m.value, 25);
  m.meterrise(1120, 3, F);
  EXPECT_EQ(m.value, 31);
  EXPECT_EQ(m.log, (LOG{"set 25 hop2 DROP", "set 31 hop2 DROP"}));
}

TEST_F(MeterDecay, GainReductionMeterAtItsTopDoesNotMove) {
  std::unique_ptr<VALUETABLE> fives(steps(32, 5));
  METERPROBE<AOBJECT_SELGAINMTR> m;
  setup(m, 31, fives.get());
  m.range = 32;
  m.peak2 = 31;
  consoleoptions.peak1hold = 1;
  m.peak1 = 31;
  m.meterrise(100000, 3, F);
  EXPECT_EQ(m.value, 31);
  EXPECT_TRUE(m.log.empty());
}

TEST_F(MeterDecay, GainReductionPeaksAreTakenBelowTheTop) {
  METERPROBE<AOBJECT_SELGAINMTR> m;
  setup(m, 31, nullptr);
  m.range = 32;
  m.peak2 = 12;
  m.meterrise(2999, 1, F);
  EXPECT_EQ(m.peak2, 12);
  m.meterrise(3000, 1, F);
  EXPECT_EQ(m.peak2, 31);
}

// A meter as its maker leaves it has never risen and holds its peaks at 0: its first pass
// 120 ms into the counter's time moves it at once. A level meter releases no peak then; a
// gain-reduction meter, whose peaks lie below its top, takes the second peak as soon as its
// hold time has passed.
TEST_F(MeterDecay, AFreshMeterFallsAtOnceAndReleasesNoPeak) {
  std::unique_ptr<VALUETABLE> threes(steps(128, 3));
  consoleoptions.peak1hold = 1;
  consoleoptions.peak2hold = 1;
  METERPROBE<AOBJECT_CHNMETER> level;
  level.range = 128;
  level.table = threes.get();
  level.storevalue(50);
  level.meterfall(119, 1, F);
  EXPECT_TRUE(level.log.empty());
  level.meterfall(120, 1, F);
  level.meterfall(100000, 1, F);
  EXPECT_EQ(level.log, (LOG{"set 47 hop2 DROP", "set 44 hop2 DROP"}));

  METERPROBE<AOBJECT_CHNGAINMTR> gain;
  gain.range = 32;
  gain.table = threes.get();
  gain.storevalue(20);
  gain.meterrise(99, 1, F);
  EXPECT_TRUE(gain.log.empty());
  gain.meterrise(120, 1, F);  // 100 ms of peak 2 hold have passed, 1 s of peak 1 not
  EXPECT_EQ(gain.log, (LOG{"set 23 hop2 DROP", "set 23 hop2 DROP"}));
  EXPECT_EQ(gain.peak2, 23);
  EXPECT_EQ(gain.peak1, 0);
}

TEST_F(MeterDecay, TheDefaultClockRateIsThePerformanceCounters) {
  std::unique_ptr<VALUETABLE> ones(steps(128, 1));
  METERPROBE<AOBJECT_WORKMETER> m;
  setup(m, 9, ones.get());
  m.risetime = 0;
  const int64_t quiet = perffrequency * 120 / 1000;
  m.meterfall(quiet - 1, 1);
  EXPECT_EQ(m.value, 9);
  m.meterfall(quiet, 1);
  EXPECT_EQ(m.value, 8);
}

}  // namespace

// ---- Threads ----

namespace {

// A meter pass on the timer thread while an input thread keeps setting the meter: the pass
// reads the value under the console lock, so neither sees the other's half-done work.
TEST(MeterDecayMT, PassesAndInputSettersShareTheConsoleLock) {
  initobjtypes();
  auto core = std::make_unique<VORTHANE>();
  thecore = core.get();
  {
    std::unique_ptr<VALUETABLE> ones(new VALUETABLE("ones", 128));
    for (int i = 0; i < 128; i++) ones->values[i] = 1;
    AOBJECT_CHNMETER meter;
    meter.range = 128;
    meter.table = ones.get();
    std::atomic<bool> done{false};
    std::thread input([&] {
      for (int i = 0; i < 2000; i++) meter.setvalue(100, CHANGE_ORIGIN(1), SRC_INTERN);
      done.store(true, std::memory_order_release);
    });
    int64_t now = 0;
    while (!done.load(std::memory_order_acquire)) meter.meterfall(now += 1000, 1, F);
    input.join();
    EXPECT_LE(meter.getvalue(), 100);
  }
  thecore = nullptr;
}

}  // namespace
