// Bank and layer stepping: the free work strips scroll through the first recorder section
// within the channel windows, held strips stay in view, inject steps one strip, a post
// group steps alone.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/records.h"
#include "objects/consolestate.h"
#include "objects/striptext.h"
#include "objects/workassign.h"
#include "stripfixture.h"

namespace {

// Eight work strips, recorder sections of 32 strips, 48 named ordinary channels, two
// channel windows, the bank lamps and eight post-panel strips.
std::string banktree() {
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=8 ) {\n   OBJECT SELTYPE ( value=8 )\n"
         "   OBJECT SELNO\n   OBJECT HOLD\n   OBJECT INJECT\n   OBJECT FADERTOUCH\n"
         "   OBJECT PICTURE\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=32 )\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=48 ) {\n   OBJECT SEL\n   OBJECT MEMSTATE\n"
         "   OBJECT INUSE\n   OBJECT RELIND\n   OBJECT CURRENT\n   OBJECT LOCKED\n"
         "   OBJECT ON\n   OBJECT LEVEL\n  }\n"
         "  SECTION WINDOW ( count=2 ) {\n   OBJECT ORIGIN ( range=48 )\n  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT BAME ( count=4 )\n  OBJECT UNDOLED\n  OBJECT REDOLED\n }\n"
         " SECTION POSTPANEL {\n  SECTION GROUP0 ( count=8 ) {\n   OBJECT SELTYPE ( value=8 )\n"
         "   OBJECT SELNO\n  }\n }\n"
         "}\n";
}

class STEPBANK : public STRIPTREE {
 protected:
  void SetUp() override {
    STRIPTREE::SetUp();
    ASSERT_TRUE(build(banktree()));
    for (int c = 0; c < 48; c++) {
      object("MIX/CHAN/CURRENT", c)->changetext(("Ch " + std::to_string(c + 1)).c_str(), SRC_UI);
    }
    for (int& offset : consolestate.layeroffsets) offset = 0;
    consolestate.bankstep = 8;
    consolestate.poststep = -1;
    consolestate.banks = {{0, 3}, {0, 0}, {0, 0}};
    window(0, 0, 24);
    window(1, 32, 16);
    workassignhooks = WORKASSIGNHOOKS{};
    workassignhooks.addblink = [](AOBJECT*, int, int, double) {};
  }
  void window(int w, int origin, int width) {
    consolestate.windoworigin[w] = origin;
    consolestate.windowwidth[w] = width;
    object("MIX/WINDOW/ORIGIN", w)->storevalue(origin);
  }
  int value(const char* path, int i1 = 0) { return object(path, i1)->getvalue(); }
  // The ordinary channel a work strip shows, -1 when it shows none.
  int shown(int strip) {
    return value("WORK/CHAN/SELTYPE", strip) == 8 ? -1 : value("WORK/CHAN/SELNO", strip) - 1;
  }
  // The channels of strips from..to-1 start at first and follow in order.
  void expectrun(int from, int to, int first) {
    for (int s = from; s < to; s++) EXPECT_EQ(shown(s), first + s - from) << "strip " << s;
  }
};

TEST_F(STEPBANK, StepsByEightWithinTheSectionAndStopsAtItsEnd) {
  struct CASE {
    int step;
    int first;   // first channel shown afterwards
    int origin;  // window 0's origin afterwards
  };
  const CASE cases[] = {
      {8, 8, 8}, {100, 16, 16},  // a step is at most the number of free strips
      {8, 24, 24}, {8, 24, 24},  // the section has 32 strips: the last eight stay
      {-8, 16, 16},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.step);
    consolestate.stepbank(8, c.step);
    expectrun(0, 8, c.first);
    EXPECT_EQ(consolestate.layeroffsets[0], c.first);
    EXPECT_EQ(value("MIX/WINDOW/ORIGIN"), c.origin);
    EXPECT_EQ(consolestate.windoworigin[0], c.origin);
  }
  EXPECT_EQ(consolestate.bankstep, 0);  // "keep the layer" with none chosen yet takes 0
}

TEST_F(STEPBANK, LayersKeepTheirOwnOffsets) {
  consolestate.stepbank(2, 8);
  expectrun(0, 8, 8);
  EXPECT_EQ(consolestate.layeroffsets[2], 8);
  EXPECT_EQ(consolestate.layeroffsets[0], 0);
  consolestate.stepbank(0, 0);
  expectrun(0, 8, 0);
}

TEST_F(STEPBANK, HeldStripKeepsItsChannelInViewAndFlashesWhenItLimitsTheStep) {
  consolestate.assignstrip(0, 20, 7, 1, 0, 0);
  object("WORK/CHAN/HOLD", 7)->storevalue(1);
  window(0, 8, 24);
  consolestate.layeroffsets[0] = 8;
  // Seven free strips stepping back to channel 1 would leave held channel 20 out of view.
  consolestate.stepbank(0, -7);
  expectrun(0, 7, 14);
  EXPECT_EQ(shown(7), 20);
  EXPECT_EQ(value("WORK/CHAN/HOLD", 7), 129);
  EXPECT_EQ(value("MIX/WINDOW/ORIGIN"), 14);
}

TEST_F(STEPBANK, NothingStepsWithTwoInjectedStripsOrTheBankLampOn) {
  consolestate.stepbank(0, 0);
  object("MONLOWER/BAME", 2)->storevalue(1);
  consolestate.stepbank(0, 8);
  expectrun(0, 8, 0);
  EXPECT_EQ(consolestate.layeroffsets[0], 0);
  object("MONLOWER/BAME", 2)->storevalue(0);

  object("WORK/CHAN/INJECT", 1)->storevalue(1);
  object("WORK/CHAN/INJECT", 4)->storevalue(1);
  consolestate.stepbank(0, 8);
  expectrun(0, 8, 0);
  EXPECT_EQ(consolestate.layeroffsets[0], 0);
}

TEST_F(STEPBANK, InjectedStripStepsAloneAndSelectsItsChannel) {
  consolestate.stepbank(0, 0);
  object("WORK/CHAN/INJECT", 3)->storevalue(1);
  consolestate.stepbank(0, 1);
  EXPECT_EQ(shown(3), 4);
  EXPECT_EQ(shown(2), 2);
  EXPECT_EQ(shown(4), 4);
  EXPECT_EQ(consolestate.layeroffsets[0], 0);
  EXPECT_EQ(consolestate.selchan.number, 4);
  EXPECT_EQ(consolestate.selchan.type, CHANTYPE_CHANNEL);
}

TEST_F(STEPBANK, PostGroupStepsItsOwnStrip) {
  object("MONLOWER/BAME", 2)->storevalue(1);  // no window rules
  consolestate.poststep = 2;
  object("POSTPANEL/GROUP0/SELNO", 2)->storevalue(5);
  consolestate.stepbank(0, 3);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 2), 8);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELTYPE", 2), 0);
  consolestate.stepbank(0, 100);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 2), 31);
  consolestate.stepbank(0, -100);
  EXPECT_EQ(value("POSTPANEL/GROUP0/SELNO", 2), 0);
  EXPECT_EQ(shown(0), -1);  // the work strips are not stepped
}

}  // namespace
