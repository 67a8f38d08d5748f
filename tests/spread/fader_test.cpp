// The channel fader: the touch guard against engine and recall positions, the direction
// lamps of the recorder strips, relative and absolute group following with the offsets,
// the offset after outside moves, SELECT's requested value and the automation mode.
#include "objects/spread.h"
#include "spreadfixture.h"

namespace {

// A binding that writes its name into a shared list each time its owner notifies it.
class ORDERLOG : public SUBOBJECT {
 public:
  ORDERLOG(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {
    kind = 0;
  }
  void copyto(SUBOBJECT*) const override {}
  void valueout(CHANGE_SOURCE) override { log.push_back(name); }
  std::vector<std::string>& log;
  std::string name;
};

class FADER : public SPREADTREE {
 protected:
  void SetUp() override {
    SPREADTREE::SetUp();
    consolestate.selchan = {0, CHANTYPE_CHANNEL};
  }
  void touch(int strip, int32_t on) { object("WORK/CHAN/FADERTOUCH", strip)->storevalue(on); }
};

TEST_F(FADER, TouchGuardDropsOutsidePositionsWhileAStripFaderIsHeld) {
  struct CASE {
    const char* name;
    CHANGE_SOURCE source;
    bool grouped;     // faders 0 and 1 in group 0
    bool subheld;     // MONLOWER/GROUP/SUB held down
    int touched;      // the work strip whose fader is held (strip 0 shows channel 0, strip 1
                      // channel 1), -1 none
    bool fromtouched; // the change came through the touched strip
    bool dropped;
  };
  const CASE cases[] = {
      {"engine, own strip held", SRC_EXTERN, false, false, 0, false, true},
      {"recall, own strip held", SRC_RECALL, false, false, 0, false, true},
      {"panel, own strip held", SRC_INTERN, false, false, 0, false, false},
      {"engine through the held strip itself", SRC_EXTERN, false, false, 0, true, false},
      {"engine, nothing held", SRC_EXTERN, false, false, -1, false, false},
      {"engine, a grouped partner's strip held", SRC_EXTERN, true, false, 1, false, true},
      {"engine, partner held but the groups suspended", SRC_EXTERN, true, true, 1, false, false},
      {"engine, an ungrouped channel's strip held", SRC_EXTERN, false, false, 1, false, false},
  };
  show(0, 0);
  show(1, 1);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n : {0, 1}) {
      fader(n)->group = -1;
      fader(n)->nextingroup = nullptr;
      fader(n)->storevalue(500);
      fader(n)->force = 0;
    }
    consolestate.groupheads[0] = nullptr;
    if (c.grouped) group(0, {fader(0), fader(1)});
    key("MONLOWER/GROUP/SUB")->pressed = c.subheld ? 1 : 0;
    touch(0, c.touched == 0);
    touch(1, c.touched == 1);
    object("ORV/CHAN/LEVEL", 0, 0)->storevalue(500);
    CHANGE_ORIGIN origin(2);
    if (c.fromtouched) origin = origin.usework(object("WORK/CHAN", c.touched));

    EXPECT_TRUE(fader(0)->setvalue(600, origin, c.source));

    EXPECT_EQ(fader(0)->getvalue(), c.dropped ? 500 : 600);
    EXPECT_EQ(value("ORV/CHAN/LEVEL", 0, 0), c.dropped ? 500 : 600);
    EXPECT_EQ(fader(0)->force, c.dropped ? 1 : 0);
  }
  // After the release the next position is stored and told, even when it equals the old.
  touch(0, 0);
  touch(1, 0);
  fader(0)->storevalue(500);
  fader(0)->force = 1;
  EXPECT_TRUE(fader(0)->setvalue(500, CHANGE_ORIGIN(2), SRC_EXTERN));
  EXPECT_EQ(fader(0)->force, 0);
}

// The hold comes from the operator's hand on the work strip's fader (its input sets the
// strip's FADERTOUCH), and its release lets the next engine position through to every
// binding even when it equals the stored one.
TEST_F(FADER, EnginePositionWaitsForTheHandOnTheStripFader) {
  show(0, 3);
  AOBJECT* strip = object("WORK/CHAN/LEVEL", 0);
  std::vector<std::string> log;
  fader(3)->addsubobject(new ORDERLOG(log, "channel"));

  strip->input(400, 1.0, 0.0);
  ASSERT_EQ(value("WORK/CHAN/FADERTOUCH", 0), 1);
  ASSERT_EQ(fader(3)->getvalue(), 400);
  log.clear();

  EXPECT_TRUE(fader(3)->setvalue(600, CHANGE_ORIGIN(2), SRC_EXTERN));
  EXPECT_EQ(fader(3)->getvalue(), 400);
  EXPECT_EQ(strip->getvalue(), 400);
  EXPECT_EQ(value("ORV/CHAN/LEVEL", 0, 3), 400);
  EXPECT_EQ(fader(3)->force, 1);
  EXPECT_EQ(log, std::vector<std::string>{});

  strip->input(65535, 1.0, 0.0);
  EXPECT_EQ(value("WORK/CHAN/FADERTOUCH", 0), 0);
  EXPECT_TRUE(fader(3)->setvalue(400, CHANGE_ORIGIN(2), SRC_EXTERN));
  EXPECT_EQ(log, std::vector<std::string>{"channel"});
  EXPECT_EQ(fader(3)->force, 0);
}

TEST_F(FADER, RelativeGroupKeepsTheDbDistanceAndAHeldPartnerTakesANewOffset) {
  group(0, {fader(0), fader(1)});
  fader(0)->storevalue(db(-10));
  fader(1)->storevalue(db(-16));
  fader(0)->followlevel = 0;
  fader(1)->followlevel = -6;

  fader(0)->change(db(-4), SRC_INTERN);
  EXPECT_EQ(fader(1)->getvalue(), db(-10));

  // Channel 1's strip fader is held: nobody moves, its offset keeps the relation.
  show(1, 1);
  touch(1, 1);
  fader(1)->storevalue(db(-16));
  fader(0)->change(db(-4) + 1, SRC_INTERN);
  fader(0)->change(db(-4), SRC_INTERN);
  EXPECT_EQ(fader(1)->getvalue(), db(-16));
  EXPECT_DOUBLE_EQ(fader(1)->followlevel, -12);

  // A partner's position is clamped to its range.
  touch(1, 0);
  fader(1)->followlevel = 100;
  fader(0)->change(1000, SRC_INTERN);
  EXPECT_EQ(fader(1)->getvalue(), 1023);
}

TEST_F(FADER, AbsoluteGroupTakesTheIndexAndEngineMovesFollowOnlyWithTheGroupFlag) {
  group(0, {fader(0), fader(1), fader(2)});
  consolestate.groupflags[0] = GROUPFLAG_ABSOLUTE;
  fader(1)->followlevel = -6;
  fader(0)->change(700, SRC_UI);
  EXPECT_EQ(fader(1)->getvalue(), 700);
  EXPECT_EQ(fader(2)->getvalue(), 700);

  // An engine move without flag bit 0 moves the fader alone; its offset moves by the dB.
  fader(0)->followlevel = 0;
  fader(0)->setvalue(760, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(fader(0)->getvalue(), 760);
  EXPECT_EQ(fader(1)->getvalue(), 700);
  EXPECT_DOUBLE_EQ(fader(0)->followlevel, 6.0);

  // With bit 0 the engine move follows the group.
  consolestate.groupflags[0] = GROUPFLAG_ABSOLUTE | GROUPFLAG_EXTERNAL;
  fader(0)->setvalue(800, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(fader(2)->getvalue(), 800);

  // In absolute mode only partners up to the moved channel's number count as held:
  // channel 2's held strip does not stop channel 1's move, channel 0's stops channel 2's.
  show(2, 2);
  touch(2, 1);
  fader(1)->change(300, SRC_UI);
  EXPECT_EQ(fader(0)->getvalue(), 300);
  EXPECT_EQ(fader(2)->getvalue(), 300);
  touch(2, 0);
  show(0, 0);
  touch(0, 1);
  fader(2)->change(200, SRC_UI);
  EXPECT_EQ(fader(1)->getvalue(), 300);
  EXPECT_EQ(fader(0)->getvalue(), 300);
}

TEST_F(FADER, UngroupedEngineMoveShiftsTheOffsetAndSuspensionStopsIt) {
  fader(3)->storevalue(db(-10));
  fader(3)->followlevel = 2;
  fader(3)->setvalue(db(-4), CHANGE_ORIGIN(2), SRC_RECALL);
  EXPECT_DOUBLE_EQ(fader(3)->followlevel, 8);
  fader(3)->setvalue(db(-10), CHANGE_ORIGIN(2), SRC_INTERN);
  EXPECT_DOUBLE_EQ(fader(3)->followlevel, 8);
  key("MONLOWER/GROUP/SUB")->pressed = 1;
  fader(3)->setvalue(db(-4), CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_DOUBLE_EQ(fader(3)->followlevel, 8);
}

TEST_F(FADER, DirectionLampsLightForHalfASecondAfterTheLastMove) {
  AOBJECT* up = object("ORV/CHAN/FADEUP", 0, 2);
  AOBJECT* down = object("ORV/CHAN/FADEDN", 0, 2);
  fader(2)->storevalue(500);
  fader(2)->change(510, SRC_INTERN);
  EXPECT_EQ(up->getvalue(), 1);
  EXPECT_EQ(down->getvalue(), 0);
  advance(0.3);
  consolestate.runtimedchanges();
  fader(2)->change(520, SRC_INTERN);
  advance(0.3);
  consolestate.runtimedchanges();
  EXPECT_EQ(up->getvalue(), 1);  // kept lit by the second move
  advance(0.3);
  consolestate.runtimedchanges();
  EXPECT_EQ(up->getvalue(), 0);

  // Down lights FADEDN and puts FADEUP out at once; the same value lights nothing.
  fader(2)->change(530, SRC_INTERN);
  fader(2)->change(400, SRC_INTERN);
  EXPECT_EQ(up->getvalue(), 0);
  EXPECT_EQ(down->getvalue(), 1);
  advance(1);
  consolestate.runtimedchanges();
  fader(2)->change(400, SRC_INTERN);
  EXPECT_EQ(down->getvalue(), 0);
  EXPECT_EQ(up->getvalue(), 0);
  // A channel no recorder section shows has no lamps: buses on section 1 are strips 0, 1.
  EXPECT_EQ(value("ORV/CHAN/FADEUP", 1, 0), 0);
}

TEST_F(FADER, SelectTakesTheRequestedValueAndStripsTheStoredOne) {
  show(0, 0);
  consolestate.addblink(fader(0), 0, 100, 10.0);  // a timed change holds the fader
  fader(0)->storevalue(100);
  fader(0)->change(600, SRC_INTERN);
  EXPECT_EQ(fader(0)->getvalue(), 100);
  EXPECT_EQ(value("SELECT/LEVEL"), 600);
  EXPECT_EQ(value("WORK/CHAN/LEVEL", 0), 100);
  EXPECT_EQ(value("ORV/CHAN/LEVEL", 0, 0), 100);
  consolestate.removetimedchange(fader(0));

  // In meter mode 2 the recorder strip's meter shows the fader.
  consolestate.metermode = 2;
  fader(0)->change(1023, SRC_INTERN);
  // 15 steps of the 16-step meter for the top of 1024 fader positions: 15 * 1023 / 1024 + 1.
  EXPECT_EQ(value("ORV/CHAN/OVERLOAD", 0, 0), 15);
}

// In meter mode 2 every recorder section's strip meter is refreshed before any recorder
// strip's fader is set.
TEST_F(FADER, StripMetersAreRefreshedBeforeTheStripFaders) {
  consolestate.banks.type[1] = CHANTYPE_CHANNEL;  // both sections show channels 0..7
  consolestate.banks.offset[1] = 0;
  consolestate.metermode = 2;
  std::vector<std::string> log;
  for (int s : {0, 1}) {
    object("ORV/CHAN/OVERLOAD", s, 0)->addsubobject(new ORDERLOG(log, "meter " + std::to_string(s)));
    object("ORV/CHAN/LEVEL", s, 0)->addsubobject(new ORDERLOG(log, "fader " + std::to_string(s)));
  }
  fader(0)->change(700, SRC_INTERN);
  EXPECT_EQ(log, (std::vector<std::string>{"meter 0", "meter 1", "fader 0", "fader 1"}));
}

TEST_F(FADER, AutomationModeShowsMixedOnlyForOrdinaryChannels) {
  object("MIX/CHAN/ON", 0)->automode = AUTOMODE_READ;
  fader(0)->setautomode(AUTOMODE_TOUCH, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("SELECT/LEVEL")->automode, AUTOMODE_MIXED);

  consolestate.selchan = {1, CHANTYPE_MIXBUS};
  object("BUS/CHAN/ON", 1)->automode = AUTOMODE_READ;
  object("BUS/CHAN/LEVEL", 1)->setautomode(AUTOMODE_TOUCH, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(object("SELECT/LEVEL")->automode, AUTOMODE_TOUCH);

  // The status bits light the strip's automation lamps 2 and 3.
  show(0, 0);
  fader(0)->setstatus(3, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/ATM", 0, 2), 1);
  EXPECT_EQ(value("WORK/CHAN/ATM", 0, 3), 1);
}

TEST_F(FADER, RecallTouchesAndMoves) {
  fader(4)->recall(object("MIX/CHAN", 4), 321);
  EXPECT_EQ(fader(4)->getvalue(), 321);
  EXPECT_EQ(fader(4)->touched, 1);
}

}  // namespace
