// The post panel's jog wheel: the free wheel, clicks with a post key or a ZEMBO button held,
// and the bank slide of the post strips.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/engineiface.h"
#include "core/subobject.h"
#include "tests/knobs/knobsfixture.h"

namespace {

// Feeds signed movement into the jog wheel and reads back the jog position, key values, strip
// numbers and engine calls that follow. What a turn does depends on consolestate.postkey and
// consolestate.postbutton, which tests set to stand for a held key or button. With neither set the
// position moves at once; with one held, movement can collect around the centre 128 until 80 units
// make a click.
class JOG : public KNOBTREE {
 protected:
  void SetUp() override {
    KNOBTREE::SetUp();
    wheel = as<AOBJECT_JOGKNOB>("POSTPANEL/JOG/WHEEL");
    wheel->position = 128;
    core.engine.store(&engine);
  }
  // The engine belongs to this class and is destroyed before the base's core, so the core's
  // pointer to it has to be cleared first.
  void TearDown() override {
    core.engine.store(nullptr);  // the test owns its engine
    KNOBTREE::TearDown();
  }
  // raw() gives a negative step its 16-bit form: -5 goes in as 65531.
  void turn(int d) { wheel->input(raw(d), 1.0, 0.0); }

  AOBJECT_JOGKNOB* wheel = nullptr;
  RECORDINGENGINE engine;
};

TEST_F(JOG, TheFreeWheelMovesThePositionDownByTheMovement) {
  store("POSTPANEL/JOG/POSN", 1000);
  turn(3);
  EXPECT_EQ(value("POSTPANEL/JOG/POSN"), 997);
  EXPECT_EQ(wheel->getvalue(), 128);
  turn(-5);
  EXPECT_EQ(value("POSTPANEL/JOG/POSN"), 1002);
  EXPECT_TRUE(engine.jogs.empty());
}

TEST_F(JOG, AHeldPostKeyCollectsEightyUnitsPerClick) {
  AOBJECT* key = object("POSTPANEL/GROUP1/KEY", 0);
  consolestate.postkey = key;
  turn(30);
  turn(30);
  EXPECT_EQ(value("POSTPANEL/GROUP1/KEY", 0, 4), 0);
  EXPECT_EQ(wheel->getvalue(), 188);
  // The total is now 90: key 4 is pressed and the wheel re-centres, so the 10 units past the click
  // are dropped.
  turn(30);
  EXPECT_EQ(value("POSTPANEL/GROUP1/KEY", 0, 4), 1);
  EXPECT_EQ(value("POSTPANEL/GROUP1/KEY", 0, 3), 0);
  EXPECT_EQ(wheel->getvalue(), 128);
  turn(-80);
  EXPECT_EQ(value("POSTPANEL/GROUP1/KEY", 0, 3), 1);
}

TEST_F(JOG, AMovementShortOfAClickIsFreeMovementAfterTheRelease) {
  store("POSTPANEL/JOG/POSN", 1000);
  consolestate.postkey = object("POSTPANEL/GROUP1/KEY", 0);
  turn(75);
  consolestate.postkey = nullptr;
  EXPECT_EQ(value("POSTPANEL/GROUP1/KEY", 0, 4), 0);
  turn(3);  // measured from the old position: 78 units
  EXPECT_EQ(value("POSTPANEL/JOG/POSN"), 922);
  EXPECT_EQ(wheel->getvalue(), 128);
}

TEST_F(JOG, AGroupFKeyCountsAsNoPostKey) {
  store("POSTPANEL/JOG/POSN", 0);
  consolestate.postkey = object("POSTPANEL/GROUPF/KEY", 0);
  turn(90);
  EXPECT_EQ(value("POSTPANEL/JOG/POSN"), -90);
}

// The tree text binds no engine to the GROUP1 keys, so with this engine kind the held key is
// passed over and all 90 units move the position.
TEST_F(JOG, OnThePlugInHostEnginesAPostKeyNeedsABoundStepKey) {
  workingconfig.enginefilekind = 3;
  store("POSTPANEL/JOG/POSN", 0);
  consolestate.postkey = object("POSTPANEL/GROUP1/KEY", 0);
  turn(90);
  EXPECT_EQ(value("POSTPANEL/GROUP1/KEY", 0, 4), 0);
  EXPECT_EQ(value("POSTPANEL/JOG/POSN"), -90);
}

// A backward click raises the offset and strip i shows channel offset + i, so at offset 1 strip 7
// shows 8. At 232 the eight strips end at channel 239 and the offset stops.
TEST_F(JOG, TheBankSlideKeepsThePostStripsInsideTheChannels) {
  consolestate.postkey = object("POSTPANEL/GROUP4/KEY", 0);
  store("POSTPANEL/GROUP2/KEY", 1, 4);  // the follow key on
  consolestate.postoffset = 0;
  // The strips are rewritten even though the offset stays: SELTYPE leaves its start value 8 for 0.
  turn(80);  // forwards at 0 stays 0
  EXPECT_EQ(consolestate.postoffset, 0);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 5), 5);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELTYPE", 5), 0);
  turn(-80);
  EXPECT_EQ(consolestate.postoffset, 1);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 7), 8);
  consolestate.postoffset = 232;
  turn(-100);
  EXPECT_EQ(consolestate.postoffset, 232);
  EXPECT_EQ(wheel->getvalue(), 128);
  // The follow key off: the wheel only collects.
  store("POSTPANEL/GROUP2/KEY", 0, 4);
  // More than a click, yet nothing re-centres: 128 - 100 = 28.
  turn(-100);
  EXPECT_EQ(consolestate.postoffset, 232);
  EXPECT_EQ(wheel->getvalue(), 28);
}

// The wheel key with the button's index takes the button's value. The engine gets page, value and
// direction, 1 forwards and 2 backwards.
TEST_F(JOG, ZemboButtonsPressTheirWheelKeysAndJogTheEngine) {
  store("POSTPANEL/ZEMBO/PAGENO", 6);
  AOBJECT* button = object("POSTPANEL/ZEMBO/BUTTON", 1);
  button->storevalue(104);
  consolestate.postbutton = button;
  turn(80);
  EXPECT_EQ(value("POSTPANEL/ZEMBO/LWHEEL", 1), 104);
  turn(-80);
  EXPECT_EQ(value("POSTPANEL/ZEMBO/RWHEEL", 1), 104);
  ASSERT_EQ(engine.jogs.size(), 2u);
  EXPECT_EQ(engine.jogs[0], (std::array<int, 3>{6, 104, 1}));
  EXPECT_EQ(engine.jogs[1], (std::array<int, 3>{6, 104, 2}));
}

TEST_F(JOG, AnXButtonSendsNoJogAndAMissingWheelKeyDoesNothing) {
  AOBJECT* xbutton = object("POSTPANEL/ZEMBO/XBUTTON", 0);
  xbutton->storevalue(114);
  consolestate.postbutton = xbutton;
  turn(80);
  EXPECT_EQ(value("POSTPANEL/ZEMBO/LWHEEL", 0), 114);
  EXPECT_TRUE(engine.jogs.empty());
  // LWHEEL has two entries, so index 3 finds none; the click is still used up.
  consolestate.postbutton = object("POSTPANEL/ZEMBO/BUTTON", 3);  // no wheel key 3
  turn(80);
  EXPECT_TRUE(engine.jogs.empty());
  EXPECT_EQ(wheel->getvalue(), 128);
}

TEST_F(JOG, AnyOtherButtonSendsItsCodeThroughTheXWheelKeys) {
  consolestate.postbutton = object("POSTPANEL/ZEMBO/PAGENO");  // no post button code: 0
  turn(-90);
  EXPECT_EQ(value("POSTPANEL/ZEMBO/XRWHEEL"), 1);
  ASSERT_EQ(engine.jogs.size(), 1u);
  EXPECT_EQ(engine.jogs[0], (std::array<int, 3>{0, 1, 2}));
}

TEST_F(JOG, WithoutAnEngineAClickStillPressesTheKey) {
  core.engine.store(nullptr);
  consolestate.postbutton = object("POSTPANEL/ZEMBO/BUTTON", 0);
  object("POSTPANEL/ZEMBO/BUTTON", 0)->storevalue(7);
  turn(80);
  EXPECT_EQ(value("POSTPANEL/ZEMBO/LWHEEL", 0), 7);
}

}  // namespace
