// The work strips' EQ, dynamics and pan controls and the channel choice: band mapping by the
// shelf keys, steps only to the selected channel, the touch-select, KORVO's Q, shading, the
// pan ring and pan display, recalls, captures, and the selected-channel lock.
#include <algorithm>
#include <string>
#include <vector>

#include "objects/modememory.h"
#include "objects/pots.h"
#include "objects/striptext.h"
#include "objects/workstrips.h"
#include "workstripfixture.h"

namespace {

class EQPAN : public WORKSTRIPTREE {
 protected:
  int32_t delta(const char* path, int c, int b = 0) {
    return object(path, c, b)->delta.load();
  }
  void turn(const char* knob, int strip, int band, int32_t to) {
    object(knob, strip, band)->operate(to, SRC_UI);
  }
};

TEST_F(EQPAN, ShelfKeysChooseTheBandsTheKnobsReachAndEveryStripIsTold) {
  for (int b = 0; b < 7; b++) object("MIX/CHAN/EQBAND/GAIN", SHOWN, b)->storevalue(10 + b);
  // Low-shelf key off: strip band 0 stands for channel band 2.
  turn("WORK/CHAN/EQBAND/GAIN", 0, 0, 5);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", SHOWN, 2), 5);
  for (int s : {0, 1}) object("WORK/CHAN/EQBAND/GAIN", s, 0)->storevalue(99);
  key("WORK/CHAN/EQLOSHELF", 0)->press(SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/EQLOSHELF", 0), 1);
  // Kind 14: the key changes no band type, only the mapping; every strip showing the
  // channel gets its EQ again (strip 1 by its own shelf keys).
  for (int b = 0; b < 7; b++) EXPECT_EQ(value("MIX/CHAN/EQBAND/EQTYPE", SHOWN, b), 0);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/GAIN", 0, 0), 11);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/GAIN", 1, 0), 12);
  object("WORK/CHAN/EQBAND/GAIN", 0, 0)->storevalue(0);
  turn("WORK/CHAN/EQBAND/GAIN", 0, 0, 3);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", SHOWN, 1), 3);
  // The high-shelf key moves strip band 2 from channel band 4 to 5.
  object("WORK/CHAN/EQBAND/GAIN", 0, 2)->storevalue(0);
  turn("WORK/CHAN/EQBAND/GAIN", 0, 2, 2);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", SHOWN, 4), 2);
  key("WORK/CHAN/EQHISHELF", 0)->press(SRC_UI);
  object("WORK/CHAN/EQBAND/GAIN", 0, 2)->storevalue(0);
  turn("WORK/CHAN/EQBAND/GAIN", 0, 2, 4);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", SHOWN, 5), 4);
  EXPECT_EQ(consolestate.activeindex, 5);
}

TEST_F(EQPAN, ShelfKeyBandTypesByEngineKind) {
  struct CASE {
    int kind;
    bool high;
    bool on;
    bool option;
    int band;  // -1: no band type set
    int type;
  };
  const CASE cases[] = {
      {3, false, true, false, 1, 1},  {3, true, false, false, 3, 2},  {3, false, true, true, -1, 0},
      {6, false, true, true, 0, 2},   {6, true, true, false, 2, 0},   {6, true, false, false, 2, 1},
      {9, false, false, false, 0, 2}, {9, false, true, true, -1, 0},  {9, true, true, true, 3, 1},
      {10, false, true, false, 1, 1}, {10, true, false, true, 3, 2},  {13, true, true, true, 3, 3},
      {14, false, true, false, -1, 0}, {14, true, true, true, -1, 0}, {0, false, true, false, -1, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << (c.high ? " HI " : " LO ") << c.on << c.option);
    int band = -1;
    const int t = shelfbandtype(c.kind, c.high, c.on, c.option, &band);
    EXPECT_EQ(band, c.band);
    EXPECT_EQ(t, c.band >= 0 ? c.type : -1);
  }
}

TEST_F(EQPAN, CutBandsFollowTheirFrequencyByEngineFileKind) {
  AOBJECT* freq = object("MIX/CHAN/EQBAND/FREQUENCY", 0, 0);
  AOBJECT* type = object("MIX/CHAN/EQBAND/EQTYPE", 0, 0);
  struct CASE {
    int kind;
    int band;
    int count;
    int32_t f;
    int32_t t;
    int expected;
  };
  const CASE cases[] = {
      {0, 0, 8, 0, 1, 0},   {0, 0, 8, 5, 1, 1},   {0, 7, 8, 99, 1, 0}, {0, 7, 8, 50, 1, 1},
      {0, 3, 8, 5, 1, -1},  {3, 0, 7, 5, 0, 1},   {3, 0, 7, 5, 1, -1}, {3, 6, 7, 99, 4, 0},
      {3, 6, 7, 20, 4, 1},  {10, 0, 7, 0, 0, 0},  {13, 0, 7, 9, 0, 1}, {13, 6, 7, 9, 4, -1},
      {14, 0, 7, 9, 0, -1},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " band " << c.band << " f " << c.f);
    workingconfig.enginefilekind = c.kind;
    freq->storevalue(c.f);
    type->storevalue(c.t);
    EXPECT_EQ(cutbandon(c.band, c.count, freq, type), c.expected);
  }
}

// Engine types 7 and 15 run the engine description of file kind 3: the strips map, set
// and switch the bands as file kind 3 does, whatever the type's own number.
TEST_F(EQPAN, EngineTypesWorkTheStripsByTheirEngineFileKind) {
  for (int type : {7, 15}) {
    SCOPED_TRACE(type);
    workingconfig.enginekind = type;
    workingconfig.enginefilekind = 3;
    object("WORK/CHAN/EQLOSHELF", 0)->storevalue(0);
    for (int b = 0; b < 7; b++) {
      object("MIX/CHAN/EQBAND/EQTYPE", SHOWN, b)->storevalue(0);
      object("MIX/CHAN/EQBAND/GAIN", SHOWN, b)->delta = 0;
    }
    // Strip band 0 stands for channel band 1.
    object("WORK/CHAN/EQBAND/GAIN", 0, 0)->storevalue(0);
    turn("WORK/CHAN/EQBAND/GAIN", 0, 0, 5);
    EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", SHOWN, 1), 5);
    EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", SHOWN, 0), 0);
    // The low-shelf key makes channel band 1 a shelf.
    key("WORK/CHAN/EQLOSHELF", 0)->press(SRC_UI);
    EXPECT_EQ(value("MIX/CHAN/EQBAND/EQTYPE", SHOWN, 1), 1);
    // The first band, a cut, switches on by its frequency.
    AOBJECT* frequency = object("MIX/CHAN/EQBAND/FREQUENCY", SHOWN, 0);
    frequency->storevalue(5);
    EXPECT_EQ(cutbandon(0, 7, frequency, object("MIX/CHAN/EQBAND/EQTYPE", SHOWN, 0)), 1);
  }
}

TEST_F(EQPAN, AFirstTurnOnAnotherChannelsStripOnlySelectsIt) {
  show(2, 6);
  // Channel 4 is selected: strip 2 (channel 6) steps nothing, selects 6 and names the band.
  turn("WORK/CHAN/EQBAND/GAIN", 2, 1, 7);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", 6, 3), 0);
  EXPECT_EQ(consolestate.selchan.number, 6);
  EXPECT_EQ(value("MIX/CHAN/CUREQ", 6), 3);
  EXPECT_EQ(consolestate.activeparm, 34);
  EXPECT_EQ(consolestate.activeindex, 3);
  // The next turn steps.
  turn("WORK/CHAN/EQBAND/GAIN", 2, 1, 9);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", 6, 3), 9);
  EXPECT_EQ(object("MIX/CHAN/EQBAND/GAIN", 6, 3)->touched, 1);

  // With the lock on, turns on other channels' strips never change a value or the
  // selection; the band still goes to the active encoder.
  consolestate.chanlock = 1;
  turn("WORK/CHAN/EQBAND/FREQUENCY", 0, 1, 4);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/FREQUENCY", SHOWN, 3), 0);
  EXPECT_EQ(consolestate.selchan.number, 6);
  EXPECT_EQ(consolestate.activeparm, 35);
}

TEST_F(EQPAN, ABusStripNumberedLikeTheSelectedChannelIsNotStepped) {
  show(2, SHOWN, CHANTYPE_MIXBUS);
  turn("WORK/CHAN/EQBAND/GAIN", 2, 1, 6);
  EXPECT_EQ(delta("BUS/CHAN/EQBAND/GAIN", SHOWN, 3), 0);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", SHOWN, 3), 0);
  EXPECT_EQ(consolestate.selchan.type, CHANTYPE_MIXBUS);
  turn("WORK/CHAN/EQBAND/GAIN", 2, 1, 8);
  EXPECT_EQ(delta("BUS/CHAN/EQBAND/GAIN", SHOWN, 3), 8);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", SHOWN, 3), 0);
}

TEST_F(EQPAN, KorvoTurnsTheGainKnobIntoTheBandsQ) {
  object("MONLOWER/KORVO")->storevalue(1);
  object("WORK/CHAN/EQBAND/GAIN", 0, 1)->input(6, 1.0, 0.0);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/Q", SHOWN, 3), 6);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/GAIN", SHOWN, 3), 0);
  EXPECT_EQ(consolestate.activeparm, 34);
  object("MONLOWER/KORVO")->storevalue(0);
  object("ANCIL/LOWER/KORVO")->storevalue(1);
  object("WORK/CHAN/EQBAND/GAIN", 0, 1)->input(8, 1.0, 0.0);
  EXPECT_EQ(delta("MIX/CHAN/EQBAND/Q", SHOWN, 3), 6 + 8);
}

TEST_F(EQPAN, ShadingDarkensTheOnLampAndCentresTheGainLamp) {
  const CHANGE_ORIGIN fromchannel = CHANGE_ORIGIN(1).usemx(channel(SHOWN));
  object("WORK/CHAN/EQBAND/GAIN", 0, 2)->setvalue(30, fromchannel, SRC_COPY);
  object("WORK/CHAN/EQBAND/ON", 0, 2)->setvalue(1, fromchannel, SRC_COPY);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/GAINH", 0, 2), 30);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/ONH", 0, 2), 1);
  object("WORK/CHAN/EQSHADE", 0, 2)->setvalue(1, fromchannel, SRC_COPY);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/GAINH", 0, 2), 49);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/ONH", 0, 2), 0);
  object("WORK/CHAN/EQSHADE", 0, 2)->setvalue(0, fromchannel, SRC_COPY);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/GAINH", 0, 2), 30);
  EXPECT_EQ(value("WORK/CHAN/EQBAND/ONH", 0, 2), 1);
  // Nothing of it went to the channel.
  EXPECT_EQ(value("MIX/CHAN/EQBAND/GAIN", SHOWN, 4), 0);
}

TEST_F(EQPAN, PanRingAndStoreByFieldTypeAndZembo) {
  object("MIX/CHAN/FLDEXIST", SHOWN)->storevalue(1);
  struct CASE {
    int32_t fieldtype;
    uint8_t zembo;
    int32_t ring;
    bool stored;
  };
  for (CASE c : {CASE{13, 0, 0, false}, CASE{0, 0, 0, false}, CASE{1, 0, 121, true},
                 CASE{13, 1, 0, true}}) {
    SCOPED_TRACE(testing::Message() << c.fieldtype << " zembo " << int(c.zembo));
    workingconfig.zembo = c.zembo;
    object("MIX/CHAN/FIELD/TYPE", SHOWN, 0)->storevalue(c.fieldtype);
    object("MIX/CHAN/FIELD/XPAN", SHOWN, 0)->storevalue(0);
    object("WORK/CHAN/XPAN", 0)->storevalue(0);
    object("WORK/CHAN/XPANH", 0)->storevalue(7);
    object("WORK/CHAN/XPAN", 0)->setvalue(120, CHANGE_ORIGIN(3), SRC_UI);
    EXPECT_EQ(value("WORK/CHAN/XPANH", 0), c.ring);
    EXPECT_EQ(value("WORK/CHAN/XPAN", 0), c.stored ? 120 : 0);
    EXPECT_EQ(value("MIX/CHAN/FIELD/XPAN", SHOWN, 0), c.stored ? 120 : 0);
  }
  // A strip without a channel stores no pan at all.
  show(2, -1);
  object("WORK/CHAN/YPAN", 2)->setvalue(50, CHANGE_ORIGIN(3), SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/YPAN", 2), 0);
}

TEST_F(EQPAN, MovingAPanShowsItOnTheStripTextForTwoSeconds) {
  object("MIX/CHAN/FIELD/TYPE", SHOWN, 0)->storevalue(1);
  auto* strip = toworkchan(object("WORK/CHAN", 0));
  ASSERT_NE(strip, nullptr);
  const int64_t before = perfcounter();
  object("WORK/CHAN/YPAN", 0)->change(80, SRC_UI);
  EXPECT_EQ(strip->panshown.load(), 1);
  EXPECT_GE(strip->pantime.load(), before);
  EXPECT_NE(pandisplay(strip), 0);
  // COPY changes do not show it; an older mark is cleared by the next strip text.
  strip->panshown = 0;
  object("WORK/CHAN/YPAN", 0)->setvalue(81, CHANGE_ORIGIN(1), SRC_COPY);
  EXPECT_EQ(strip->panshown.load(), 0);
  consoleoptions.vfdfaderdb = 1;
  object("WORK/CHAN/FADERTOUCH", 0)->storevalue(1);
  setpandisplay(strip, perfcounter() - 3 * perffrequency);
  consolestate.refreshworkpicture(strip, true);
  EXPECT_EQ(strip->panshown.load(), 0);
}

TEST_F(EQPAN, PanOperateStepsTouchesSelectsAndStopsTheCrossFade) {
  channel(2)->select(SRC_UI);
  AOBJECT* x = object("MIX/CHAN/FIELD/XPAN", SHOWN, 0);
  AOBJECT* y = object("MIX/CHAN/FIELD/YPAN", SHOWN, 0);
  x->storevalue(40);
  x->scenetarget = 180;
  x->scenefade = 1000;
  y->scenefade = 1000;
  object("WORK/CHAN/XPAN", 0)->storevalue(100);
  modifier(2);  // the X pan goes to the centre: a step of 0
  object("WORK/CHAN/XPAN", 0)->operate(150, SRC_UI);
  EXPECT_EQ(x->delta.load(), 0);
  modifier(-1);
  object("WORK/CHAN/XPAN", 0)->operate(130, SRC_UI);
  EXPECT_EQ(x->delta.load(), 30);
  EXPECT_EQ(x->touched, 1);
  EXPECT_EQ(x->scenetarget, 40);
  EXPECT_EQ(x->scenefade, 0);
  EXPECT_EQ(y->scenefade, 0);
  EXPECT_EQ(consolestate.selchan.number, SHOWN);
  EXPECT_EQ(consolestate.activeparm, 18);
  // Another strip's fader held: no channel choice.
  channel(2)->select(SRC_UI);
  object("WORK/CHAN/FADERTOUCH", 3)->storevalue(1);
  object("WORK/CHAN/DIV", 0)->operate(10, SRC_UI);
  EXPECT_EQ(consolestate.selchan.number, 2);
  EXPECT_EQ(delta("MIX/CHAN/FIELD/DIVERGE", SHOWN, 0), 10);
}

TEST_F(EQPAN, RecallsReachTheGivenChannel) {
  object("WORK/CHAN/YPAN", 0)->recall(channel(3), 77);
  EXPECT_EQ(value("MIX/CHAN/FIELD/YPAN", 3, 0), 77);
  object("WORK/CHAN/EQBAND/Q", 0, 0)->recall(channel(3), 12);
  EXPECT_EQ(value("MIX/CHAN/EQBAND/Q", 3, 2), 12);
}

// The entries of a memory as "path=value", sorted.
std::vector<std::string> entries(const HASHTAB<int32_t>& memory) {
  std::vector<std::string> out;
  HASHPOS pos;
  ASTRING path;
  int32_t v = 0;
  while (memory.getnextassoc(pos, path, v)) out.push_back(std::string(path) + "=" + std::to_string(v));
  std::sort(out.begin(), out.end());
  return out;
}
// The entry a capture of the object makes: its path with the channel level as '*', its value.
std::string entry(AOBJECT* o) {
  char path[CAPTUREPATH_SIZE];
  capturepath(o, true, path, sizeof path);
  return std::string(path) + "=" + std::to_string(o->getvalue());
}

TEST_F(EQPAN, DynamicsAndFieldCaptureKeysRecordWholeBandsAndChangeNothing) {
  // Every value of the shown channel's two dynamics units and two fields tells its object.
  for (int d = 0; d < 2; d++) {
    object("MIX/CHAN/DYN/ON", SHOWN, d)->storevalue(d);
    for (int p = 0; p < 3; p++) object("MIX/CHAN/DYN/PARM", SHOWN, d, p)->storevalue(10 * (d + 1) + p);
  }
  const char* pans[] = {"MIX/CHAN/FIELD/XPAN", "MIX/CHAN/FIELD/YPAN", "MIX/CHAN/FIELD/DIVERGE",
                        "MIX/CHAN/FIELD/SUB"};
  for (int f = 0; f < 2; f++) {
    for (int k = 0; k < 4; k++) object(pans[k], SHOWN, f)->storevalue(50 + 10 * f + k);
  }
  consolestate.membit = 1;
  HASHTAB<int32_t>& memory = consolestate.modememories[0][1];
  // The key of dynamics unit b records the channel's DYN[b]: its ON and its three parameters.
  for (int b = 0; b < 2; b++) {
    SCOPED_TRACE(b);
    memory.removeall();
    object("WORK/CHAN/DYNK/ON", 0, b)->operate(1, SRC_UI);
    EXPECT_EQ(value("WORK/CHAN/DYNK/ON", 0, b), 0);
    std::vector<std::string> want = {entry(object("MIX/CHAN/DYN/ON", SHOWN, b))};
    for (int p = 0; p < 3; p++) want.push_back(entry(object("MIX/CHAN/DYN/PARM", SHOWN, b, p)));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(entries(memory), want);
  }
  EXPECT_EQ(entry(object("MIX/CHAN/DYN/PARM", SHOWN, 1, 2)), "Mc*D1P2=22");
  // The field key records the four pans of both fields.
  memory.removeall();
  object("WORK/CHAN/FLDON", 0)->operate(1, SRC_UI);
  std::vector<std::string> want;
  for (int f = 0; f < 2; f++) {
    for (const char* pan : pans) want.push_back(entry(object(pan, SHOWN, f)));
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(entries(memory), want);
  EXPECT_EQ(value("WORK/CHAN/FLDON", 0), 0);
  consolestate.membit = -1;
  object("WORK/CHAN/DYNK/ON", 0, 1)->operate(1, SRC_UI);
  EXPECT_EQ(value("WORK/CHAN/DYNK/ON", 0, 1), 1);
  // The dynamics knobs copy values to the channel, steps and touches too.
  object("WORK/CHAN/DYNK/PARM", 0, 1, 2)->change(33, SRC_UI);
  EXPECT_EQ(value("MIX/CHAN/DYN/PARM", SHOWN, 1, 2), 33);
  EXPECT_EQ(value("WORK/CHAN/DYNK/PARM", 1, 1, 2), 33);
  object("WORK/CHAN/DYNK/PARM", 0, 1, 2)->adddelta(4, CHANGE_ORIGIN(3));
  EXPECT_EQ(object("MIX/CHAN/DYN/PARM", SHOWN, 1, 2)->delta.load(), 4);
}

TEST_F(EQPAN, TheLockKeepsTheSelectionWhateverStripIsWorked) {
  struct CASE {
    int32_t lockword;
    int32_t fmode;
    bool selects;
  };
  for (CASE c : {CASE{1, 0, false}, CASE{2, 0, false}, CASE{0, 43, false}, CASE{0, 0, true}}) {
    SCOPED_TRACE(testing::Message() << "lock " << c.lockword << " fmode " << c.fmode);
    channel(2)->select(SRC_UI);
    consolestate.chanlock = c.lockword;
    consolestate.fmode = c.fmode;
    const int32_t before = value("MIX/CHAN/ON", SHOWN);
    key("WORK/CHAN/ON", 0)->press(SRC_UI);
    EXPECT_EQ(value("MIX/CHAN/ON", SHOWN), before == 0 ? 1 : 0);
    EXPECT_EQ(consolestate.selchan.number, c.selects ? SHOWN : 2);
    channel(2)->select(SRC_UI);
    key("WORK/CHAN/EQLOSHELF", 0)->press(SRC_UI);
    EXPECT_EQ(consolestate.selchan.number, c.selects ? SHOWN : 2);
  }
  // A shelf key of a channel without EQ selects nothing.
  consolestate.chanlock = 0;
  consolestate.fmode = 0;
  channel(2)->select(SRC_UI);
  object("MIX/CHAN/EQEXIST", SHOWN)->storevalue(0);
  key("WORK/CHAN/EQLOSHELF", 0)->press(SRC_UI);
  EXPECT_EQ(consolestate.selchan.number, 2);
}

}  // namespace
