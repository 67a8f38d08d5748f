// Named events on the HUI clock, the fader taper and the name compare.
#include "hui/namedevent.h"

#include <gtest/gtest.h>

#include "tests/hui/huitest.h"

namespace {

using namespace huitest;

class HuiNamedEvent : public HUITEST {};

TEST_F(HuiNamedEvent, WaitTracesATimeOutButNotATest) {
  const uint32_t mask = tracemask;
  tracemask = 1u << 2;  // -PHE
  // The second argument makes the event manual-reset, the third its initial state: this one starts
  // unsignalled, so both waits below must run out.
  NAMEDEVENT ev(nullptr, true, false, "panValue");
  EXPECT_EQ(ev.Wait(0), NAMEDEVENT::TIMEOUT);
  EXPECT_EQ(tracetext(), "");
  uint64_t t0 = clock.NowMs();
  EXPECT_EQ(ev.Wait(50), NAMEDEVENT::TIMEOUT);
  EXPECT_EQ(clock.NowMs() - t0, 50u) << "waited on the HUI clock";
  EXPECT_EQ(tracetext(), "Event timeout (panValue) 50 ms\n");

  NAMEDEVENT unnamed(nullptr, true, false, "");
  // An empty name is traced as "unknown", and this form of the line carries no duration.
  unnamed.Wait(20);
  EXPECT_NE(tracetext().find("Event timeout (unknown)\n"), std::string::npos);
  tracemask = mask;
}

// The time-out is a trace of the HUI engine's channel: a start without -PHE shows none.
TEST_F(HuiNamedEvent, TheTimeOutIsTracedOnTheHuiEngineChannelOnly) {
  const uint32_t mask = tracemask;
  tracemask = 0;
  NAMEDEVENT ev(nullptr, true, false, "faderTouch");
  // The mask decides only whether the line is traced; the wait returns TIMEOUT either way.
  EXPECT_EQ(ev.Wait(30), NAMEDEVENT::TIMEOUT);
  EXPECT_EQ(tracetext(), "");
  tracemask = 1u << 2;
  EXPECT_EQ(ev.Wait(30), NAMEDEVENT::TIMEOUT);
  EXPECT_EQ(tracetext(), "Event timeout (faderTouch) 30 ms\n");
  tracemask = mask;
}

TEST_F(HuiNamedEvent, SetCarriesItsValueUntilReset) {
  NAMEDEVENT manual(nullptr, true, false, "insertText");
  manual.Set(7);
  EXPECT_EQ(manual.Wait(1000), NAMEDEVENT::SIGNALLED);
  EXPECT_EQ(manual.Wait(1000), NAMEDEVENT::SIGNALLED) << "a manual event stays set";
  EXPECT_EQ(manual.Value(), 7);
  // Reset clears the carried value along with the signal, so a stale 7 can't be read later.
  manual.Reset();
  EXPECT_EQ(manual.Value(), 0);
  EXPECT_EQ(manual.Wait(0), NAMEDEVENT::TIMEOUT);

  NAMEDEVENT automatic(nullptr, false, true, "panMode");
  EXPECT_EQ(automatic.Wait(0), NAMEDEVENT::SIGNALLED) << "created signalled";
  EXPECT_EQ(automatic.Wait(0), NAMEDEVENT::TIMEOUT) << "an auto-reset event is consumed";
  EXPECT_EQ(tracetext(), "");
}

TEST(HuiTaper, DbToPositionAndBack) {
  // Input beyond the ends is clamped: 12.5 dB gives 511 like 12 dB, and -150 dB gives 0 like -144
  // dB.
  struct {
    float db;
    int pos;
  } const topos[] = {{0.0f, 386}, {-10.0f, 260}, {6.0f, 451}, {12.0f, 511}, {12.5f, 511},
                     {-150.0f, 0}, {-144.0f, 0}, {-108.0f, 5}, {-20.0f, 143}, {-0.5f, 378}};
  for (const auto& c : topos) EXPECT_EQ(FaderDbToPos(c.db), c.pos) << c.db << " dB";
  // The way back is no exact inverse: 0 dB goes to 386, yet 386 reads 0.092 dB and 385 reads 0 dB.
  // Positions past 511 read 6 dB, not the 12.1 dB of 511.
  struct {
    int pos;
    float db;
  } const todb[] = {{260, -10.0f}, {386, 0.092f}, {511, 12.1f}, {600, 6.0f}, {512, 6.0f},
                    {385, 0.0f},   {450, 6.0f},   {0, -144.0f}, {5, -108.0f}};
  for (const auto& c : todb) EXPECT_NEAR(FaderPosToDb(c.pos), c.db, 1e-4) << "position " << c.pos;
}

TEST(HuiTaper, EqualsNoCaseInAscii) {
  EXPECT_TRUE(EqualsNoCase("No Insert", "NO INSERT"));
  // A null pointer compares as an empty string.
  EXPECT_TRUE(EqualsNoCase("", nullptr));
  EXPECT_FALSE(EqualsNoCase("No Insert", "No Insert "));
  EXPECT_FALSE(EqualsNoCase("asgn", "asg"));
  // These two bytes differ only in bit 0x20, as ASCII case pairs do, so a fold that flips that bit
  // without checking for a letter would match them.
  EXPECT_FALSE(EqualsNoCase("\xC4", "\xE4")) << "only ASCII letters fold";
}

}  // namespace
