// The channel windows: the channels in use follow both windows, strips whose channel leaves
// them take new channels, and window changes are undone and redone with the strips.
#include "recorderfixture.h"

namespace {

class WINDOWS : public RECORDERCONSOLE {
 protected:
  void SetUp() override {
    RECORDERCONSOLE::SetUp();
    object("MIX/WINDOW/WIDTH", 0)->change(16, SRC_UNDO);
    const int channels[] = {10, 3, 12, 15};
    for (int s = 0; s < 4; s++) show(s, channels[s]);
    consolestate.markundo();
  }
};

TEST_F(WINDOWS, NarrowingReassignsTheStripsThatLeftInStripOrderAndReleasesTheirHold) {
  object("WORK/CHAN/HOLD", 2)->storevalue(1);
  object("MIX/WINDOW/WIDTH", 0)->change(10, SRC_UI);
  EXPECT_EQ(consolestate.windowwidth[0], 10);
  EXPECT_EQ(value("MIX/CHAN/INUSE", 9), 1);
  EXPECT_EQ(value("MIX/CHAN/INUSE", 10), 0);
  EXPECT_EQ(shown(0), 0);
  EXPECT_EQ(shown(1), 3) << "a channel still in use stays";
  EXPECT_EQ(shown(2), 1);
  EXPECT_EQ(shown(3), 2);
  EXPECT_EQ(value("WORK/CHAN/HOLD", 2), 0);
}

TEST_F(WINDOWS, AnUndoSourceMarksTheChannelsButRecordsAndReassignsNothing) {
  const int head = consolestate.undohead;
  object("MIX/WINDOW/WIDTH", 0)->change(10, SRC_UNDO);
  EXPECT_EQ(consolestate.windowwidth[0], 10);
  EXPECT_EQ(value("MIX/CHAN/INUSE", 12), 0);
  EXPECT_EQ(consolestate.undohead, head);
  EXPECT_EQ(shown(0), 10);
}

TEST_F(WINDOWS, AWidthChangeIsUndoneAndRedoneWithItsStrips) {
  object("MIX/WINDOW/WIDTH", 0)->change(10, SRC_UI);
  consolestate.undo();
  EXPECT_EQ(consolestate.windowwidth[0], 16);
  EXPECT_EQ(value("MIX/WINDOW/WIDTH", 0), 16);
  EXPECT_EQ(value("MIX/CHAN/INUSE", 12), 1);
  EXPECT_EQ(shown(0), 10);
  EXPECT_EQ(shown(2), 12);
  consolestate.redo();
  EXPECT_EQ(consolestate.windowwidth[0], 10);
  EXPECT_EQ(shown(0), 0);
  EXPECT_EQ(shown(3), 2);
}

TEST_F(WINDOWS, ABankStepMovesWindowZeroThroughItsSetter) {
  // Eight free strips stepping to channel 12 leave window 0 (0..15): it follows to 12..27,
  // with an undo record and the channels in use marked.
  for (int c = 0; c < CHANNELS; c++) object("MIX/CHAN/CURRENT", c)->changetext("x", SRC_UI);
  const int head = consolestate.undohead;
  consolestate.stepbank(0, 12);
  EXPECT_GT(consolestate.windoworigin[0], 0);
  EXPECT_EQ(value("MIX/WINDOW/ORIGIN", 0), consolestate.windoworigin[0]);
  EXPECT_EQ(value("MIX/CHAN/INUSE", consolestate.windoworigin[0] + 15), 1);
  EXPECT_EQ(value("MIX/CHAN/INUSE", consolestate.windoworigin[0] - 1), 0);
  EXPECT_NE(consolestate.undohead, head);
}

}  // namespace
