// The work strips' exchange with the channel they show, their keys and their fader: a change
// made on a strip reaches the channel and every other place that shows it once and never
// comes back; group editing, the touch-select capture, the EQ reset, the inject solo memory,
// the automation mode chosen on the console, the null lamps, the fader touch and captures.
#include <cmath>
#include <cstdint>
#include <string>

#include "objects/faders.h"
#include "objects/spread.h"
#include "objects/workstrips.h"
#include "workstripfixture.h"

namespace {

class EXCHANGE : public WORKSTRIPTREE {};

TEST_F(EXCHANGE, AChangeOnAStripReachesEveryPlaceOnceAndNeverComesBack) {
  struct CASE {
    const char* strip;    // the strip member changed (strip 0)
    const char* channel;  // the channel member it stands for
    const char* orv;      // the recorder strip's member, null: none
    const char* select;   // SELECT's member, null: none
    int band;             // band index of EQ-K members, -1 none
    int32_t value;
  };
  const CASE cases[] = {
      {"WORK/CHAN/ON", "MIX/CHAN/ON", "ORV/CHAN/ON", "SELECT/ON", -1, 1},
      {"WORK/CHAN/SOLO", "MIX/CHAN/SOLO", "ORV/CHAN/SOLO", "SELECT/SOLO", -1, 1},
      {"WORK/CHAN/LEVEL", "MIX/CHAN/LEVEL", "ORV/CHAN/LEVEL", "SELECT/LEVEL", -1, 700},
      {"WORK/CHAN/EQON", "MIX/CHAN/EQON", "ORV/CHAN/EQON", "SELECT/EQON", -1, 1},
      {"WORK/CHAN/EQBANDK/GAIN", "MIX/CHAN/EQBAND/GAIN", nullptr, "SELECT/EQBAND/GAIN", 3, 42},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.strip);
    const int i = c.band < 0 ? 0 : c.band;
    AOBJECT* strip0 = c.band < 0 ? object(c.strip, 0) : object(c.strip, 0, i);
    AOBJECT* strip1 = c.band < 0 ? object(c.strip, 1) : object(c.strip, 1, i);
    AOBJECT* chan = c.band < 0 ? object(c.channel, SHOWN) : object(c.channel, SHOWN, i);
    AOBJECT* sel = c.band < 0 ? object(c.select) : object(c.select, i);
    AOBJECT* orv = c.orv != nullptr ? object(c.orv, 0, SHOWN) : nullptr;
    tracesets();
    EXPECT_TRUE(strip0->setvalue(c.value, CHANGE_ORIGIN(3), SRC_GRC));
    shellscope.restore();
    for (AOBJECT* o : {strip0, chan, sel, strip1, orv}) {
      if (o == nullptr) continue;
      EXPECT_EQ(o->getvalue(), c.value) << o->tracename();
      EXPECT_EQ(sets(o), 1) << o->tracename();
    }
  }
}

TEST_F(EXCHANGE, CopiesStayOnTheStripWhereTheClassSaysSo) {
  struct CASE {
    const char* strip;
    const char* channel;
    bool reaches;  // a COPY set reaches the channel
  };
  const CASE cases[] = {
      {"WORK/CHAN/ON", "MIX/CHAN/ON", true},       {"WORK/CHAN/LEVEL", "MIX/CHAN/LEVEL", true},
      {"WORK/CHAN/EQON", "MIX/CHAN/EQON", false},  {"WORK/CHAN/MIC/TRIM", "MIX/CHAN/MIC/TRIM", false},
      {"WORK/CHAN/MIC/PHASE", "MIX/CHAN/PHASE", false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.strip);
    object(c.strip, 0)->setvalue(1, CHANGE_ORIGIN(1), SRC_COPY);
    EXPECT_EQ(value(c.strip, 0), 1);
    EXPECT_EQ(value(c.channel, SHOWN), c.reaches ? 1 : 0);
    // The strip assignment's own copies carry the channel origin: nothing runs back.
    object(c.strip, 0)->setvalue(0, CHANGE_ORIGIN(1).usemx(channel(SHOWN)), SRC_COPY);
    EXPECT_EQ(value(c.channel, SHOWN), c.reaches ? 1 : 0);
  }
  // The mic members reach the channel's member of the same name, PHASE the channel's own.
  object("WORK/CHAN/MIC/TRIM", 0)->change(9, SRC_UI);
  object("WORK/CHAN/MIC/PHASE", 0)->change(1, SRC_UI);
  EXPECT_EQ(value("MIX/CHAN/MIC/TRIM", SHOWN), 9);
  EXPECT_EQ(value("MIX/CHAN/PHASE", SHOWN), 1);
}

TEST_F(EXCHANGE, AStripShowingNoChannelKeepsItsValuesToItself) {
  show(2, -1);
  object("WORK/CHAN/ON", 2)->change(1, SRC_UI);
  object("WORK/CHAN/LEVEL", 2)->operate(500, SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/ON", 2), 1);
  EXPECT_EQ(value("WORK/CHAN/LEVEL", 2), 500);
  for (int c = 0; c < 8; c++) {
    EXPECT_EQ(value("MIX/CHAN/ON", c), 0);
    EXPECT_EQ(value("MIX/CHAN/LEVEL", c), 0);
  }
  // With an automation mode chosen the fader does not move at all.
  consolestate.automodesel = AUTOMODE_WRITE;
  object("WORK/CHAN/LEVEL", 2)->operate(300, SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/LEVEL", 2), 500);
  EXPECT_EQ(value("MIX/CHAN/AUTOMATE", SHOWN), 0);
}

TEST_F(EXCHANGE, KeyPressesByGroupLatchTouchSelectAndPlainFlip) {
  // GROUP/ON latched: the channel's ON joins the group (mode 4); the key does not flip.
  grouplatch();
  key("WORK/CHAN/ON", 0)->press(SRC_UI);
  EXPECT_EQ(consolestate.groupmode, ROLE_ON);
  EXPECT_GE(object("MIX/CHAN/ON", SHOWN)->group, 0);
  EXPECT_EQ(value("WORK/CHAN/ON", 0), 0);
  EXPECT_EQ(value("MIX/CHAN/ON", SHOWN), 0);
  key("WORK/CHAN/SOLO", 0)->press(SRC_UI);
  EXPECT_EQ(consolestate.groupmode, ROLE_SOLO);
  EXPECT_EQ(value("MIX/CHAN/SOLO", SHOWN), 1);  // the solo key flips in every case
  consolestate.latched = nullptr;

  // Touch-select: a touch release and a touch, the captured byte, no flip, no choice.
  channel(2)->select(SRC_UI);
  consolestate.capturing = 1;
  key("WORK/CHAN/ON", 0)->press(SRC_UI);
  EXPECT_EQ(consolestate.capturekey, 1);
  EXPECT_EQ(value("WORK/CHAN/ON", 0), 0);
  EXPECT_EQ(object("MIX/CHAN/ON", SHOWN)->touched, 1);
  EXPECT_EQ(consolestate.selchan.number, 2);
  consolestate.capturing = 0;

  // The plain press flips, touches and chooses the strip's channel.
  key("WORK/CHAN/ON", 0)->press(SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/ON", 0), 1);
  EXPECT_EQ(value("MIX/CHAN/ON", SHOWN), 1);
  EXPECT_EQ(value("WORK/CHAN/ON", 1), 1);
  EXPECT_EQ(consolestate.selchan.number, SHOWN);
}

TEST_F(EXCHANGE, EqKeyDoesNothingWithoutEqAndResetsTheEqWithTheModifier) {
  object("MIX/CHAN/EQEXIST", SHOWN)->storevalue(0);
  key("WORK/CHAN/EQON", 0)->press(SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/EQON", 0), 0);
  EXPECT_EQ(value("MIX/CHAN/EQON", SHOWN), 0);
  object("MIX/CHAN/EQEXIST", SHOWN)->storevalue(1);

  // Engine file kind 14 decides by band type: types 0 and 4 are cut bands (an engine type
  // whose own number would decide by position does not).
  workingconfig.enginekind = 0;
  const int32_t types[7] = {1, 0, 2, 1, 2, 4, 3};
  for (int b = 0; b < 7; b++) {
    object("MIX/CHAN/EQBAND/EQTYPE", SHOWN, b)->storevalue(types[b]);
    object("MIX/CHAN/EQBAND/ON", SHOWN, b)->storevalue(1);
    object("MIX/CHAN/EQBAND/GAIN", SHOWN, b)->storevalue(10);
  }
  ASSERT_EQ(eqgainzero, 64);  // taken from EQMGAINZERO_TABLE when the tree resolved
  modifier(2);
  key("WORK/CHAN/EQON", 0)->press(SRC_UI);
  for (int b = 0; b < 7; b++) {
    SCOPED_TRACE(b);
    const bool cut = types[b] == 0 || types[b] == 4;
    EXPECT_EQ(value("MIX/CHAN/EQBAND/ON", SHOWN, b), cut ? 0 : 1);
    EXPECT_EQ(value("MIX/CHAN/EQBAND/GAIN", SHOWN, b), cut ? 10 : 50);
  }
  EXPECT_EQ(value("MIX/CHAN/EQGAIN", SHOWN), 64);
  EXPECT_EQ(value("WORK/CHAN/EQON", 0), 0);
  modifier(-1);

  // The plain press flips the channel's EQ and puts the current band on the encoder.
  key("WORK/CHAN/EQON", 0)->press(SRC_UI);
  EXPECT_EQ(value("MIX/CHAN/EQON", SHOWN), 1);
  EXPECT_EQ(consolestate.activeparm, 35);
}

TEST_F(EXCHANGE, InjectSoloMemoryKeepsTheFirstSoloStateUntilReleased) {
  auto* solo = dynamic_cast<AOBJECT_CHNSOLOBTN*>(object("MIX/CHAN/SOLO", SHOWN));
  ASSERT_NE(solo, nullptr);
  object("WORK/CHAN/INJECT", 0)->storevalue(1);
  AOBJECT* key = object("WORK/CHAN/SOLO", 0);
  EXPECT_EQ(solo->injectsolo, -1);
  key->setvalue(1, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(solo->injectsolo, 0);
  key->setvalue(1, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(solo->injectsolo, 0);
  key->setvalue(0, CHANGE_ORIGIN(3), SRC_INTERN);
  EXPECT_EQ(solo->injectsolo, -1);
  // Only panel sets of an injecting strip keep it.
  key->setvalue(1, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(solo->injectsolo, -1);
}

TEST_F(EXCHANGE, ChosenAutomationModeGoesToTheChannelsInsteadOfTheFader) {
  object("MIX/CHAN/AUTOMATE", SHOWN)->storevalue(AUTOMODE_OFF);
  object("WORK/CHAN/LEVEL", 0)->storevalue(400);
  consolestate.automodesel = AUTOMODE_WRITE;
  object("WORK/CHAN/LEVEL", 0)->operate(300, SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/LEVEL", 0), 400);
  EXPECT_EQ(value("MIX/CHAN/LEVEL", SHOWN), 0);
  EXPECT_EQ(value("MIX/CHAN/AUTOMATE", SHOWN), AUTOMODE_WRITE);

  // With "Inject sets channel automation mode" the strip channel's LEVEL and ON take the
  // mode, Isolate as Off.
  consoleoptions.injectatm = 1;
  for (int32_t chosen : {AUTOMODE_READ, AUTOMODE_ISOLATE}) {
    consolestate.automodesel = chosen;
    object("WORK/CHAN/LEVEL", 0)->operate(300, SRC_UI);
    const int32_t m = chosen == AUTOMODE_ISOLATE ? AUTOMODE_OFF : chosen;
    EXPECT_EQ(object("MIX/CHAN/LEVEL", SHOWN)->automode, m);
    EXPECT_EQ(object("MIX/CHAN/ON", SHOWN)->automode, m);
    EXPECT_EQ(consolestate.autoparm, 13);
  }
  EXPECT_EQ(value("WORK/CHAN/LEVEL", 0), 400);
}

TEST_F(EXCHANGE, NullLampsAroundTheMiddleWhileTouched) {
  struct CASE {
    int32_t touched;
    int32_t level;
    int32_t down;
    int32_t up;
  };
  for (CASE c : {CASE{1, 765, 1, 0}, CASE{1, 766, 0, 0}, CASE{1, 767, 0, 1}, CASE{0, 100, 0, 0},
                 CASE{0, 900, 0, 0}}) {
    SCOPED_TRACE(c.level);
    object("WORK/CHAN/FADERTOUCH", 0)->storevalue(c.touched);
    object("WORK/CHAN/LEVEL", 0)->operate(c.level, SRC_UI);
    EXPECT_EQ(value("WORK/CHAN/UPDOWN", 0, 0), c.down);
    EXPECT_EQ(value("WORK/CHAN/UPDOWN", 0, 1), c.up);
    EXPECT_EQ(value("MIX/CHAN/LEVEL", SHOWN), c.level);
  }
}

TEST_F(EXCHANGE, AFaderInputPastTheRangeIsHeldAtItsEndsAndNotANumberIsZero) {
  AOBJECT* fader = object("WORK/CHAN/LEVEL", 0);
  const int32_t top = object("MIX/CHAN/LEVEL", SHOWN)->range - 1;
  ASSERT_GT(top, 300);
  struct ROW {
    int32_t raw;
    double factor, offset;
    int32_t level;
  };
  const ROW rows[] = {
      {100, 1e308, 0.0, top}, {100, -INFINITY, 0.0, 0}, {100, NAN, 0.0, 0},
      {1, 1.0, 1e12, top},    {1, 1.0, NAN, 0},         {301, 1.0, -0.5, 300},
  };
  for (const ROW& r : rows) {
    fader->input(500, 1.0, 0.0);
    fader->input(r.raw, r.factor, r.offset);
    EXPECT_EQ(value("MIX/CHAN/LEVEL", SHOWN), r.level) << r.raw << " " << r.factor << " " << r.offset;
    EXPECT_EQ(fader->getvalue(), r.level);
  }
}

TEST_F(EXCHANGE, FaderInputTouchesReleasesAndYieldsToAnEarlierStripOfTheChannel) {
  AOBJECT* fader0 = object("WORK/CHAN/LEVEL", 0);
  AOBJECT* fader1 = object("WORK/CHAN/LEVEL", 1);
  fader0->input(500, 1.0, 0.0);
  EXPECT_EQ(value("WORK/CHAN/FADERTOUCH", 0), 1);
  EXPECT_EQ(value("MIX/CHAN/LEVEL", SHOWN), 500);
  EXPECT_EQ(fader1->getvalue(), 500);
  EXPECT_EQ(consolestate.wakerequest.load(), 1);
  // Strip 0 holds the channel: strip 1's input is ignored.
  fader1->input(300, 1.0, 0.0);
  EXPECT_EQ(value("WORK/CHAN/FADERTOUCH", 1), 0);
  EXPECT_EQ(value("MIX/CHAN/LEVEL", SHOWN), 500);
  // The release changes only the touch.
  fader0->input(65535, 1.0, 0.0);
  EXPECT_EQ(value("WORK/CHAN/FADERTOUCH", 0), 0);
  EXPECT_EQ(fader0->getvalue(), 500);
  EXPECT_EQ(value("MIX/CHAN/LEVEL", SHOWN), 500);
  // Now strip 1 is taken, scaled.
  fader1->input(150, 2.0, 1.0);
  EXPECT_EQ(value("MIX/CHAN/LEVEL", SHOWN), 301);
  EXPECT_EQ(fader0->getvalue(), 301);
  // The fader's recall touches and moves the given channel's fader.
  fader0->recall(channel(2), 222);
  EXPECT_EQ(value("MIX/CHAN/LEVEL", 2), 222);
  EXPECT_EQ(object("MIX/CHAN/LEVEL", 2)->touched, 1);
}

TEST_F(EXCHANGE, CapturesRecordTheChannelMemberAndRefuseOtherMicMembers) {
  consolestate.membit = 1;
  HASHTAB<int32_t>& memory = consolestate.modememories[0][1];
  memory.removeall();
  object("MIX/CHAN/MIC/TRIM", SHOWN)->storevalue(17);
  EXPECT_TRUE(object("WORK/CHAN/MIC/TRIM", 0)->capturemode(0, false, nullptr));
  EXPECT_FALSE(object("WORK/CHAN/MIC/ANALGAIN", 0)->capturemode(0, false, nullptr));
  EXPECT_EQ(memory.getcount(), 1);
  // A fader move while a memory is current records the channel's LEVEL and moves nothing.
  object("WORK/CHAN/LEVEL", 0)->operate(600, SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/LEVEL", 0), 0);
  EXPECT_EQ(memory.getcount(), 2);
  // Taken also when the strip shows no channel; refused with no memory current.
  show(2, -1);
  EXPECT_TRUE(object("WORK/CHAN/LEVEL", 2)->capturemode(0, false, nullptr));
  consolestate.membit = -1;
  EXPECT_FALSE(object("WORK/CHAN/MIC/TRIM", 0)->capturemode(0, false, nullptr));
}

TEST_F(EXCHANGE, StripNumberTakesNoRemoteValue) {
  AOBJECT* selno = object("WORK/CHAN/SELNO", 0);
  selno->change(7, SRC_REMOTE);
  EXPECT_EQ(selno->getvalue(), SHOWN + 1);
  selno->change(7, SRC_UI);
  EXPECT_EQ(selno->getvalue(), 7);
}

}  // namespace
