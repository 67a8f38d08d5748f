/*
 * Checks the name tables for change sources and automation modes, and the CHANGE_ORIGIN value that
 * travels with a change. Each derivation returns a new origin with one hop less, carries over the
 * fields it does not replace and adds flags to those already set. The predicates then read these
 * flags and pointers to decide whether a change may go on. The origin tests share a fixture whose
 * trace capture starts after the fresh state is set up.
 */
#include "core/change.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/aobject.h"
#include "tests/support/freshstate.h"
#include "tests/support/tracecapture.h"

TEST(ChangeNames, ChangeSources) {
  // The position is the code. RECALL stands at both 8 and 13, so a name does not lead back to a
  // single code.
  const char* expected[] = {"INTERN", "CONFIG", "UI",      "COPY",    "GROUP",   "TIMED",
                            "DROP",   "EXTERN", "RECALL",  "REMOTE",  "GRC",     "UNDO",
                            "Invalid", "RECALL", "ISOLATE", "ACRONYM", "ERGO",   "SETTING"};
  // A code added without a name here stops the build instead of leaving the loop to read past the
  // table.
  static_assert(std::size(expected) == CHANGESOURCENAME_COUNT);
  for (int code = 0; code < CHANGESOURCENAME_COUNT; code++) {
    EXPECT_STREQ(changesourcename(code), expected[code]) << code;
  }
  EXPECT_EQ(SRC_UNDO, 11);
  EXPECT_STREQ(changesourcename(SRC_INVALID), "Invalid");
  EXPECT_STREQ(changesourcename(-1), "Invalid");
  // The table has 18 entries, 0 to 17, so 18 is the first code past its end.
  EXPECT_STREQ(changesourcename(18), "Invalid");
}

TEST(ChangeNames, AutomationModes) {
  const char* expected[] = {"Write", "Read",  "Trim",     "Touch",           "Isolate",
                            "Latch", "Off",   "Mixed",    "Invalid!",        "Write & Release",
                            "Write & Hold",   "Update & Release",            "Update & Hold"};
  static_assert(std::size(expected) == AUTOMODENAME_COUNT);
  for (int code = 0; code < AUTOMODENAME_COUNT; code++) {
    EXPECT_STREQ(automodename(code), expected[code]) << code;
  }
  EXPECT_STREQ(automodename(AUTOMODE_OFF), "Off");
  EXPECT_STREQ(automodename(-1), "Invalid!");
  EXPECT_STREQ(automodename(13), "Invalid!");
}

namespace {

struct ChangeOrigin : FRESHSTATE {
  void SetUp() override {
    FRESHSTATE::SetUp();
    // The capture is optional so that it can be built here, after the base set-up, and not
    // together with the fixture.
    capture.emplace();
  }
  AOBJECT channel, strip, other;
  std::optional<TRACECAPTURE> capture;
};

}  // namespace

TEST_F(ChangeOrigin, DerivationTable) {
  // Flags and both pointers are filled beforehand, so each row shows what a derivation replaces
  // and what it carries over. With usemx(), for instance, channel changes while workstrip stays
  // &other.
  CHANGE_ORIGIN start(3);
  start.flags = ORIGIN_MICPRE;
  start.channel = &other;
  start.workstrip = &other;
  struct CASE {
    const char* name;
    CHANGE_ORIGIN result;
    uint32_t flags;
    AOBJECT* channel;
    AOBJECT* workstrip;
  } cases[] = {
      {"derive", start.derive(), ORIGIN_MICPRE, &other, &other},
      {"viamicpre", start.viamicpre(), ORIGIN_MICPRE, &other, &other},
      {"usemx", start.usemx(&channel), ORIGIN_MICPRE | ORIGIN_CHANNEL, &channel, &other},
      {"usework", start.usework(&strip), ORIGIN_MICPRE | ORIGIN_WORKSTRIP, &other, &strip},
      {"nopropagate", start.nopropagate(), ORIGIN_MICPRE | ORIGIN_SELECT, &other, &other},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    // One step from the start count: 3 - 1 = 2, the same for all five derivations.
    EXPECT_EQ(c.result.hopcount, 2);
    EXPECT_EQ(c.result.flags, c.flags);
    EXPECT_EQ(c.result.channel, c.channel);
    EXPECT_EQ(c.result.workstrip, c.workstrip);
  }
  // The given origin is left as it was.
  EXPECT_EQ(start.hopcount, 3);
  EXPECT_EQ(start.flags, ORIGIN_MICPRE);
  EXPECT_EQ(start.channel, &other);
  // viamicpre on a fresh origin adds its flag.
  EXPECT_EQ(CHANGE_ORIGIN(1).viamicpre().flags, ORIGIN_MICPRE);
}

TEST_F(ChangeOrigin, FreshOriginAndHopCountsBelowZero) {
  CHANGE_ORIGIN fresh(1);
  EXPECT_EQ(fresh.flags, 0u);
  EXPECT_EQ(fresh.channel, nullptr);
  EXPECT_EQ(fresh.workstrip, nullptr);
  CHANGE_ORIGIN o = fresh.usemx(&channel);
  EXPECT_EQ(o.hopcount, 0);
  o = o.usework(&strip);
  // The count is not held at zero: 1 becomes 0 after usemx() and -1 after usework().
  EXPECT_EQ(o.hopcount, -1);
  EXPECT_EQ(o.flags, ORIGIN_CHANNEL | ORIGIN_WORKSTRIP);
  EXPECT_EQ(o.channel, &channel);
  EXPECT_EQ(o.workstrip, &strip);
  EXPECT_FALSE(o.isfinal());
  EXPECT_FALSE(o.derive().derive().derive().isfinal());
}

TEST_F(ChangeOrigin, Predicates) {
  CHANGE_ORIGIN fresh(1);
  EXPECT_TRUE(fresh.propagates());
  EXPECT_TRUE(fresh.notviachannel());
  EXPECT_FALSE(fresh.nopropagate().propagates());
  EXPECT_TRUE(fresh.nopropagate().notviachannel());
  EXPECT_FALSE(fresh.usemx(&channel).notviachannel());
  EXPECT_TRUE(fresh.usemx(&channel).propagates());
  // A change from the selected channel reaches the strips but never comes back.
  CHANGE_ORIGIN fromselect = fresh.nopropagate().usemx(&channel);
  // The flag set by nopropagate() survives the later usemx(), because derivations add flags and do
  // not clear them.
  EXPECT_FALSE(fromselect.propagates());

  CHANGE_ORIGIN viastrip = fresh.usework(&strip);
  EXPECT_FALSE(viastrip.notfrom(&strip));
  EXPECT_TRUE(viastrip.notfrom(&other));
  EXPECT_TRUE(viastrip.notfrom(nullptr));
  // A fresh origin has a null workstrip, so a null argument matches it and the answer is false;
  // with &strip stored, null differs and the answer is true.
  EXPECT_FALSE(fresh.notfrom(nullptr));
  EXPECT_TRUE(fresh.notfrom(&strip));
}

TEST_F(ChangeOrigin, AnObjectOfAnotherClassIsTracedAndStillTaken) {
  AOBJECT_ROOT root;
  channel.parent = &root;
  channel.type = 1;  // WORK
  channel.classcode = 36;
  CHANGE_ORIGIN o = CHANGE_ORIGIN(1).usemx(&channel);
  EXPECT_EQ(o.channel, &channel);
  EXPECT_NE(capture->text().find("usemx() invalid channel  WORK"), std::string::npos) << capture->text();
  // Both calls are expected to trace the same text, so without clearing, the second search would
  // find the first message.
  capture->clear();
  o = CHANGE_ORIGIN(1).usework(&channel);
  EXPECT_EQ(o.workstrip, &channel);
  EXPECT_NE(capture->text().find("usemx() invalid channel  WORK"), std::string::npos) << capture->text();
}
