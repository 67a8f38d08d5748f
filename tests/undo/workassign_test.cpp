// Work-strip assignment, the undo ring, held strips, inject and the automatic placement
// of overloaded channels and masters.
#include <atomic>
#include <thread>

#include "foundation/sysutil.h"
#include "objects/channels.h"
#include "objects/lamps.h"
#include "objects/timed.h"
#include "undofixture.h"
#include "objects/casts.h"

namespace {

struct BLINK {
  AOBJECT* object;
  int kind;
  int value;
  double delay;
};
std::vector<BLINK> blinks;
void recordblink(AOBJECT* object, int kind, int value, double delay) {
  blinks.push_back({object, kind, value, delay});
}

}  // namespace

TEST_F(STRIPCONSOLE, AssignShowsChannelAndKeepsSelWhileAnyStripShowsIt) {
  ASSERT_TRUE(build(8, 12));
  object("MIX/CHAN/ON", 3)->storevalue(1);
  consolestate.assignstrip(0, 3, 2, 0, 0, 0);
  consolestate.assignstrip(0, 3, 7, 0, 0, 0);
  EXPECT_EQ(value("WORK/CHAN/SELTYPE", 2), 0);
  EXPECT_EQ(value("WORK/CHAN/SELNO", 2), 4);
  EXPECT_EQ(sel(3), 1);
  EXPECT_EQ(value("WORK/CHAN/ON", 2), 1);  // the channel's state is copied in
  EXPECT_EQ(value("WORK/CHAN/ON", 7), 1);
  EXPECT_EQ(consolestate.stripsdirty, 0);

  // Moving it from strip 2 to strip 5 while strip 7 still shows it keeps SEL at 1.
  consolestate.assignstrip(0, 6, 2, 0, 0, 0);
  consolestate.assignstrip(0, 3, 5, 0, 0, 0);
  EXPECT_EQ(sel(3), 1);
  EXPECT_EQ(sel(6), 1);
  // Taking it off both strips clears SEL.
  consolestate.assignstrip(8, 0, 5, 0, 0, 0);
  EXPECT_EQ(sel(3), 1);
  consolestate.assignstrip(0, 6, 7, 0, 0, 0);
  EXPECT_EQ(sel(3), 0);
  EXPECT_EQ(shown(5), -1);
  EXPECT_EQ(value("WORK/CHAN/SELNO", 5), 0);
  // A channel that does not exist empties the strip.
  consolestate.assignstrip(0, 99, 7, 0, 0, 0);
  EXPECT_EQ(shown(7), -1);
  EXPECT_EQ(sel(6), 1);  // still on strip 2
  consolestate.assignstrip(4, 0, 2, 0, 0, 0);
  EXPECT_EQ(shown(2), -1);
  EXPECT_EQ(sel(6), 0);
}

TEST_F(STRIPCONSOLE, HeldStripsAndStripsBeyondTheConsoleAreLeftAlone) {
  ASSERT_TRUE(build(4, 12));
  consolestate.assignstrip(0, 1, 1, 0, 0, 0);
  set("WORK/CHAN/HOLD", 1, 1);
  consolestate.assignstrip(0, 2, 1, 0, 0, 0);
  EXPECT_EQ(shown(1), 1);
  consolestate.assignstrip(0, 2, 4, 0, 0, 0);  // no strip 4: nothing anywhere
  for (int s = 0; s < 4; s++) EXPECT_EQ(shown(s), s == 1 ? 1 : -1) << s;
  consolestate.assignstrip(0, 2, 1, 0, 0, 1);  // ignorehold
  EXPECT_EQ(shown(1), 2);
}

TEST_F(STRIPCONSOLE, StripsFromTheCounterSkipHeldOnesAndStopAtTheEnd) {
  ASSERT_TRUE(build(4, 12));
  set("WORK/CHAN/HOLD", 1, 1);
  core.nextstrip = 0;
  const int head = consolestate.undohead;
  consolestate.assignstrip(0, 5, -1, 0, 0, 0);
  consolestate.assignstrip(0, 6, -1, 0, 0, 0);
  consolestate.assignstrip(0, 7, -1, 0, 0, 0);
  consolestate.assignstrip(0, 8, -1, 0, 0, 0);  // counter past the strips: nothing
  EXPECT_EQ(shown(0), 5);
  EXPECT_EQ(shown(1), -1);
  EXPECT_EQ(shown(2), 6);
  EXPECT_EQ(shown(3), 7);
  EXPECT_EQ(core.nextstrip, 5);
  EXPECT_EQ(consolestate.undohead, head + 3);
}

TEST_F(STRIPCONSOLE, TouchedFaderDefersWithoutUndoRecord) {
  ASSERT_TRUE(build(4, 12));
  consolestate.assignstrip(0, 1, 2, 0, 0, 0);
  set("WORK/CHAN/FADERTOUCH", 2, 1);
  const int head = consolestate.undohead;
  consolestate.assignstrip(0, 9, 2, 0, 0, 0);
  EXPECT_EQ(shown(2), 1);
  EXPECT_EQ(value("WORK/CHAN/DEFER", 2), 1);
  AOBJECT_WORKCHAN* strip = toworkchan(object("WORK/CHAN", 2));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->deferred, deferredcode(object("MIX/CHAN", 9)));
  EXPECT_EQ(strip->deferpending, 1);
  EXPECT_EQ(consolestate.undohead, head);
  // A missing channel is deferred as none; notouchwait assigns at once.
  consolestate.assignstrip(0, 99, 2, 0, 0, 0);
  EXPECT_EQ(strip->deferred, 0);
  consolestate.assignstrip(0, 9, 2, 0, 1, 0);
  EXPECT_EQ(shown(2), 9);
}

TEST_F(STRIPCONSOLE, UndoOfAnEmptyRingOnlySwitchesTheUndoLedOff) {
  ASSERT_TRUE(build(4, 12));
  object("MONLOWER/UNDOLED")->storevalue(1);
  object("MONLOWER/REDOLED")->storevalue(0);
  object("PANEL/TMTR")->storevalue(7);
  consolestate.undo();
  EXPECT_EQ(value("MONLOWER/UNDOLED"), 0);
  EXPECT_EQ(value("MONLOWER/REDOLED"), 0);
  EXPECT_EQ(value("PANEL/TMTR"), 0);
  EXPECT_EQ(consolestate.undohead, 0);
  EXPECT_EQ(consolestate.undotail, 0);
}

TEST_F(STRIPCONSOLE, UndoAndRedoMoveByWholeSteps) {
  ASSERT_TRUE(build(8, 12));
  consolestate.markundo();  // the timometer closes the (empty) step before the first one
  consolestate.assignstrip(0, 1, 0, 0, 0, 0);
  consolestate.assignstrip(0, 2, 1, 0, 0, 0);
  consolestate.markundo();
  const int before = consolestate.undohead;
  // One step: strip 0 reassigned twice, strip 1 emptied, strip 3 filled.
  consolestate.assignstrip(0, 5, 0, 0, 0, 0);
  consolestate.assignstrip(0, 6, 0, 0, 0, 0);
  consolestate.assignstrip(8, 0, 1, 0, 0, 0);
  consolestate.assignstrip(0, 7, 3, 0, 0, 0);
  consolestate.markundo();
  EXPECT_EQ(value("MONLOWER/UNDOLED"), 1);
  EXPECT_EQ(value("MONLOWER/REDOLED"), 0);

  consolestate.undo();
  EXPECT_EQ(shown(0), 1);
  EXPECT_EQ(shown(1), 2);
  EXPECT_EQ(shown(3), -1);
  EXPECT_EQ(sel(6), 0);
  EXPECT_EQ(sel(7), 0);
  EXPECT_EQ(consolestate.undohead, before);
  EXPECT_EQ(value("MONLOWER/REDOLED"), 1);
  EXPECT_EQ(value("MONLOWER/UNDOLED"), 1);

  consolestate.redo();
  EXPECT_EQ(shown(0), 6);
  EXPECT_EQ(shown(1), -1);
  EXPECT_EQ(shown(3), 7);
  EXPECT_EQ(value("MONLOWER/REDOLED"), 0);
  EXPECT_EQ(value("MONLOWER/UNDOLED"), 1);

  // Undo twice reaches the start: the first step goes too and the UNDO LED goes off.
  consolestate.undo();
  consolestate.undo();
  for (int s = 0; s < 4; s++) EXPECT_EQ(shown(s), -1) << s;
  EXPECT_EQ(value("MONLOWER/UNDOLED"), 0);
  // Undo is not written to the ring: a redo brings the first step back.
  consolestate.redo();
  EXPECT_EQ(shown(0), 1);
  EXPECT_EQ(shown(1), 2);
}

TEST_F(STRIPCONSOLE, NewStepDiscardsTheRedoPath) {
  ASSERT_TRUE(build(4, 12));
  consolestate.markundo();
  consolestate.assignstrip(0, 1, 0, 0, 0, 0);
  consolestate.markundo();
  consolestate.undo();
  EXPECT_EQ(shown(0), -1);
  consolestate.assignstrip(0, 4, 2, 0, 0, 0);
  consolestate.markundo();
  consolestate.redo();
  EXPECT_EQ(shown(0), -1);
  EXPECT_EQ(shown(2), 4);
}

TEST_F(STRIPCONSOLE, InjectStripIsNotChangedByUndo) {
  ASSERT_TRUE(build(4, 12));
  consolestate.markundo();
  consolestate.assignstrip(0, 1, 0, 0, 0, 0);
  consolestate.assignstrip(0, 2, 1, 0, 0, 0);
  consolestate.markundo();
  set("WORK/CHAN/INJECT", 1, 1);
  consolestate.undo();
  EXPECT_EQ(shown(0), -1);
  EXPECT_EQ(shown(1), 2);
}

// A step may assign more strips than a small fixed table would hold: every strip of a
// 40-strip console is assigned in one step, and undo and redo move all of them.
TEST_F(STRIPCONSOLE, StepOverMoreThanThirtyTwoStripsUndoesAndRedoesWhole) {
  constexpr int STRIPS = 40;
  ASSERT_TRUE(build(STRIPS, 48));
  ASSERT_NE(object("WORK/CHAN", STRIPS - 1), nullptr);
  consolestate.markundo();
  for (int s = 0; s < STRIPS; s++) consolestate.assignstrip(0, s % 3, s, 0, 0, 0);
  consolestate.markundo();
  for (int s = 0; s < STRIPS; s++) consolestate.assignstrip(0, STRIPS - 1 - s, s, 0, 0, 0);
  consolestate.markundo();

  consolestate.undo();
  for (int s = 0; s < STRIPS; s++) EXPECT_EQ(shown(s), s % 3) << s;
  for (int c = 3; c < STRIPS; c++) EXPECT_EQ(sel(c), 0) << c;
  consolestate.redo();
  for (int s = 0; s < STRIPS; s++) EXPECT_EQ(shown(s), STRIPS - 1 - s) << s;
  consolestate.undo();
  consolestate.undo();
  for (int s = 0; s < STRIPS; s++) EXPECT_EQ(shown(s), -1) << s;
  EXPECT_EQ(value("MONLOWER/UNDOLED"), 0);
}

TEST_F(STRIPCONSOLE, RingWrapsAroundItsEnd) {
  ASSERT_TRUE(build(4, 12));
  consolestate.undohead = consolestate.undotail = UNDORING_SIZE - 2;
  consolestate.undoend = UNDORING_SIZE - 1;
  consolestate.markundo();
  for (int step = 0; step < 4; step++) {
    consolestate.assignstrip(0, step + 1, step, 0, 0, 0);
    consolestate.markundo();
  }
  EXPECT_EQ(consolestate.undohead, 2);
  EXPECT_EQ(consolestate.undoend, 3);
  for (int step = 3; step >= 0; step--) {
    consolestate.undo();
    EXPECT_EQ(shown(step), -1) << step;
  }
  EXPECT_EQ(consolestate.undohead, UNDORING_SIZE - 2);
  EXPECT_EQ(value("MONLOWER/UNDOLED"), 0);
  for (int step = 0; step < 4; step++) consolestate.redo();
  for (int s = 0; s < 4; s++) EXPECT_EQ(shown(s), s + 1) << s;
}

TEST_F(STRIPCONSOLE, FullRingDropsTheOldestStep) {
  ASSERT_TRUE(build(4, 12));
  consolestate.markundo();
  for (int step = 0; step < UNDORING_SIZE + 5; step++) {
    consolestate.pushundo(1, 0, step);
    consolestate.closeundo(step + 1);
    consolestate.markundo();
  }
  EXPECT_EQ(consolestate.undohead, (UNDORING_SIZE + 5) % UNDORING_SIZE);
  EXPECT_EQ(consolestate.undotail, (consolestate.undohead + 2) % UNDORING_SIZE);
  int undone = 0;
  while (value("MONLOWER/UNDOLED") != 0 && undone < UNDORING_SIZE + 10) {
    consolestate.undo();
    undone++;
  }
  // The tail record is the boundary: all records but it and the head's successor remain.
  EXPECT_EQ(undone, UNDORING_SIZE - 2);
  EXPECT_EQ(value("MIX/WINDOW/ORIGIN", 0), 7);
}

TEST_F(STRIPCONSOLE, WindowSteps) {
  ASSERT_TRUE(build(4, 48));
  consolestate.markundo();
  consolestate.pushundo(1, 1, 24);
  object("MIX/WINDOW/ORIGIN", 1)->storevalue(8);
  consolestate.closeundo(8);
  consolestate.markundo();
  EXPECT_EQ(consolestate.undoring[consolestate.undohead].oldtype, 8);
  EXPECT_EQ(value("MONLOWER/UNDOLED"), 1);
  consolestate.undo();
  EXPECT_EQ(value("MIX/WINDOW/ORIGIN", 1), 24);
  consolestate.redo();
  EXPECT_EQ(value("MIX/WINDOW/ORIGIN", 1), 8);
}

TEST_F(STRIPCONSOLE, UndoThatHidesAHeldChannelIsRefusedAndFlashes) {
  ASSERT_TRUE(build(4, 48));
  workassignhooks.addblink = recordblink;
  blinks.clear();
  consolestate.windoworigin[0] = 0;
  consolestate.windowwidth[0] = 24;
  consolestate.windoworigin[1] = 24;
  consolestate.windowwidth[1] = 24;
  object("MIX/WINDOW/ORIGIN", 1)->storevalue(24);
  consolestate.assignstrip(0, 40, 2, 1, 0, 0);
  consolestate.assignstrip(0, 5, 3, 1, 0, 0);
  set("WORK/CHAN/HOLD", 2, 1);
  set("WORK/CHAN/HOLD", 3, 1);
  consolestate.markundo();
  consolestate.pushundo(1, 1, 8);  // window 1 came from [8, 32)
  consolestate.closeundo(24);
  consolestate.assignstrip(0, 1, 0, 0, 0, 0);
  consolestate.markundo();
  const int head = consolestate.undohead;

  consolestate.undo();
  EXPECT_EQ(consolestate.undohead, head);
  EXPECT_EQ(value("MIX/WINDOW/ORIGIN", 1), 24);
  EXPECT_EQ(shown(0), 1);
  EXPECT_EQ(value("WORK/CHAN/HOLD", 2), 129);
  EXPECT_EQ(value("WORK/CHAN/HOLD", 3), 1);  // channel 5 stays inside window 0
  ASSERT_EQ(blinks.size(), 1u);
  EXPECT_EQ(blinks[0].object, object("WORK/CHAN/HOLD", 2));
  EXPECT_EQ(blinks[0].kind, 0);
  EXPECT_EQ(blinks[0].value, 1);
  EXPECT_DOUBLE_EQ(blinks[0].delay, 5.0);

  // flashholds on its own: masters and unheld strips never count.
  blinks.clear();
  set("WORK/CHAN/HOLD", 2, 1);
  EXPECT_TRUE(consolestate.flashholds(0, 8, 40, 1));
  EXPECT_FALSE(consolestate.flashholds(0, 5, 30, 10));
  EXPECT_EQ(value("WORK/CHAN/HOLD", 3), 129);
}

TEST_F(STRIPCONSOLE, StripPictureShowsTheChannelCodeWhenOn) {
  ASSERT_TRUE(build(10, 12));
  consoleoptions.mixpix = 0;
  consolestate.assignstrip(0, 4, 1, 0, 0, 0);
  EXPECT_EQ(value("WORK/CHAN/PICTURE", 1), 0);  // option off
  consoleoptions.mixpix = 1;
  consolestate.refreshworkstrips();
  EXPECT_EQ(value("WORK/CHAN/PICTURE", 1), 5);
  consolestate.assignstrip(3, 2, 0, 0, 0, 0);
  EXPECT_EQ(value("WORK/CHAN/PICTURE", 0), 3 + 240 * 3);
  consolestate.loadingimages = 1;
  consolestate.refreshstrippicture(1);
  EXPECT_EQ(value("WORK/CHAN/PICTURE", 1), 0);
  consolestate.loadingimages = 0;
  // Inside the post window the post-panel strip names the channel (its number as is).
  consolestate.postwindow = 1;
  object("POSTPANEL/GROUP0/SELTYPE", 1)->storevalue(0);
  object("POSTPANEL/GROUP0/SELNO", 1)->storevalue(7);
  consolestate.refreshstrippicture(2);
  EXPECT_EQ(value("WORK/CHAN/PICTURE", 2), 8);
  consolestate.refreshstrippicture(9);  // outside [1, 9): the strip's own (none)
  EXPECT_EQ(value("WORK/CHAN/PICTURE", 9), 0);
}

TEST_F(STRIPCONSOLE, InjectRemembersAndRestoresTheStripsChannel) {
  ASSERT_TRUE(build(4, 12));
  workassignhooks.injectstrip = 2;
  consolestate.assignstrip(0, 6, 2, 0, 0, 0);
  object("WORK/CHAN/AUX/TOUCH", 2)->storevalue(1);
  consolestate.injectstrip(1);
  EXPECT_EQ(value("WORK/CHAN/INJECT", 2), 1);
  EXPECT_EQ(value("WORK/CHAN/AUX/TOUCH", 2), 0);
  EXPECT_GT(object("WORK/CHAN/AUX/TOUCH", 2)->touchtime, 0);
  EXPECT_EQ(consolestate.injectchan, object("MIX/CHAN", 6));
  EXPECT_EQ(consolestate.injectcopy, consolestate.injectchan);
  consolestate.assignstrip(0, 9, 2, 0, 0, 0);
  set("WORK/CHAN/FADERTOUCH", 2, 1);  // inject off does not wait for the fader
  consolestate.injectstrip(0);
  EXPECT_EQ(value("WORK/CHAN/INJECT", 2), 0);
  EXPECT_EQ(shown(2), 6);
  EXPECT_EQ(consolestate.injectchan, nullptr);
  // No such strip: nothing happens.
  workassignhooks.injectstrip = 8;
  consolestate.injectstrip(1);
  EXPECT_EQ(consolestate.injectchan, nullptr);
}

TEST_F(STRIPCONSOLE, OverloadedChannelsAndMastersGoOnFreeStrips) {
  ASSERT_TRUE(build(4, 12));
  for (int c : {3, 5, 6, 7}) {  // overloaded: the meter's first held peak is set
    AOBJECT_METER* meter = dynamic_cast<AOBJECT_METER*>(object("MIX/CHAN/METER", c));
    ASSERT_NE(meter, nullptr);
    meter->peak1 = 1;
  }
  consolestate.banks.offset[0] = 2;  // recorder section 0 shows channels 2..5
  set("WORK/CHAN/HOLD", 0, 1);
  consolestate.refreshholds(0);
  EXPECT_EQ(shown(0), -1);
  EXPECT_EQ(shown(1), 3);
  EXPECT_EQ(shown(2), 5);
  EXPECT_EQ(shown(3), -1);
  consolestate.banks.offset[0] = 4;  // channels 4..7: 5, 6 and 7 overloaded, one strip left
  consolestate.refreshholds(0);
  EXPECT_EQ(shown(1), 5);
  EXPECT_EQ(shown(2), 6);
  EXPECT_EQ(shown(3), 7);

  // Masters: nothing without an engine or when the engine has no range.
  consolestate.holdmasters(1);
  EXPECT_EQ(shown(1), 5);
  core.engine = reinterpret_cast<ENGINE_IFACE*>(&core);  // any non-null engine
  consolestate.holdmasters(1);
  EXPECT_EQ(shown(1), 5);
  workassignhooks.lookupindex = [](ENGINE_IFACE*, int kind, int key, int* count) {
    *count = 5;  // runs past the last master
    return kind == 3 && key == 1 ? 2 : -1;
  };
  consolestate.holdmasters(1);
  core.engine = nullptr;
  EXPECT_EQ(value("WORK/CHAN/SELTYPE", 1), 3);
  EXPECT_EQ(value("WORK/CHAN/SELNO", 1), 3);
  EXPECT_EQ(value("WORK/CHAN/SELTYPE", 2), 3);
  EXPECT_EQ(value("WORK/CHAN/SELNO", 2), 4);
  EXPECT_EQ(shown(3), 7);
}

namespace {

std::atomic<int64_t> timednow{0};
int64_t timedclock() { return timednow.load(); }

}  // namespace

// Without a blink service of its own the strip flash goes through the console state's
// timed changes: 129 now, 1 again five seconds later.
TEST_F(STRIPCONSOLE, FlashedHoldReturnsThroughTheTimedChanges) {
  ASSERT_TRUE(build(4, 48));
  settimedclock(timedclock);
  timednow = 1000 * perffrequency;
  consolestate.assignstrip(0, 40, 1, 1, 0, 0);
  set("WORK/CHAN/HOLD", 1, 1);
  AOBJECT* hold = object("WORK/CHAN/HOLD", 1);

  EXPECT_FALSE(consolestate.flashholds(0, 24, 24, 8));
  EXPECT_EQ(hold->getvalue(), 129);
  timednow += 4 * perffrequency;
  consolestate.runtimedchanges();
  EXPECT_EQ(hold->getvalue(), 129);
  timednow += 2 * perffrequency;
  consolestate.runtimedchanges();
  EXPECT_EQ(hold->getvalue(), 1);
}

// The timometer's restart closes the step and starts the strips in turn from the first
// again only when the countdown had run out; it always starts a full countdown.
TEST_F(STRIPCONSOLE, TimometerRestartClosesARunOutStep) {
  ASSERT_TRUE(build(4, 12));
  struct CASE {
    int32_t tmtr;
    bool closes;
  };
  for (CASE c : {CASE{0, true}, CASE{50, false}}) {
    SCOPED_TRACE(c.tmtr);
    consolestate.assignstrip(0, 1, 0, 0, 0, 0);
    consolestate.undoring[consolestate.undohead].mark = 0;
    set("PANEL/TMTR", 0, c.tmtr);
    core.tmtrflag = 1;
    core.nextstrip = 3;
    core.tmtrrestart();
    EXPECT_EQ(value("PANEL/TMTR"), 99);
    EXPECT_EQ(consolestate.undoring[consolestate.undohead].mark, c.closes ? 1 : 0);
    EXPECT_EQ(core.tmtrflag, c.closes ? 0 : 1);
    EXPECT_EQ(core.nextstrip, c.closes ? 0 : 3);
  }
}

// Strip assignments, undo and redo on three threads at once: each operation holds the
// console lock for its whole run, so the ring stays whole and every channel's SEL matches
// the strips that show it.
class STRIPCONSOLEMT : public STRIPCONSOLE {};

TEST_F(STRIPCONSOLEMT, AssignmentsUndoAndRedoOnSeveralThreadsKeepTheRingWhole) {
  ASSERT_TRUE(build(8, 48));
  constexpr int ROUNDS = 150;
  auto assigner = [](int firststrip, int firstchannel) {
    for (int i = 0; i < ROUNDS; i++) {
      consolestate.assignstrip(0, firstchannel + i % 20, firststrip + i % 4, 0, 1, 0);
      if (i % 3 == 2) consolestate.markundo();
    }
  };
  std::thread a(assigner, 0, 0);
  std::thread b(assigner, 4, 24);
  std::thread c([] {
    for (int i = 0; i < ROUNDS / 3; i++) {
      if (i % 2 == 0) {
        consolestate.undo();
      } else {
        consolestate.redo();
      }
    }
  });
  a.join();
  b.join();
  c.join();

  EXPECT_EQ(consolestate.undoend, (consolestate.undohead + 1) % UNDORING_SIZE);
  for (int s = 0; s < 8; s++) {
    const int n = shown(s);
    if (n >= 0) {
      EXPECT_EQ(sel(n), 1) << "strip " << s;
    }
  }
  for (int n = 0; n < 48; n++) {
    bool onstrip = false;
    for (int s = 0; s < 8; s++) onstrip = onstrip || shown(s) == n;
    EXPECT_EQ(sel(n), onstrip ? 1 : 0) << "channel " << n;
  }
}
