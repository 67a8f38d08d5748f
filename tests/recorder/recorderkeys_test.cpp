// The recorder-strip select key's decision chain, its lamps and the forwarders, the ERGO
// strip records, the chair spread and the recorder-monitor display's keys.
#include <memory>

#include "core/pageiface.h"
#include "objects/statetext.h"
#include "recorderfixture.h"

namespace {

class RECORDERKEYS : public RECORDERCONSOLE {};

TEST_F(RECORDERKEYS, AStripWithoutAChannelOnlyLightsItsTouchLamp) {
  consolestate.banks.offset[0] = 20;  // strip 12 would show channel 32: none
  AOBJECT* key = object("ORV/CHAN/SEL", 0, 12);
  key->press(SRC_INTERN);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 0, 12), 1);
  for (int s = 0; s < WORKSTRIPS; s++) EXPECT_EQ(shown(s), -1);
  key->release(SRC_INTERN);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 0, 12), 0);
}

// The key lamp shows the strip's selection (the channel now on a work strip) and keeps it
// after the key is let go; TOUCHED alone follows the hand.
TEST_F(RECORDERKEYS, APlainPressPutsTheChannelOnTheNextFreeStripAndLightsTheKey) {
  object("WORK/CHAN/HOLD", 0)->storevalue(1);
  AOBJECT* key = object("ORV/CHAN/SEL", 0, 5);
  key->press(SRC_INTERN);
  EXPECT_EQ(shown(1), 5);
  EXPECT_EQ(value("ORV/CHAN/SELXLED", 0, 5), 3) << "selected (2) + in use (1)";
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 0, 5), 1);
  EXPECT_EQ(consolestate.orvlastkey.load(), key);
  key->release(SRC_INTERN);
  EXPECT_EQ(value("ORV/CHAN/SEL", 0, 5), 0);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 0, 5), 0);
  EXPECT_EQ(value("ORV/CHAN/SELXLED", 0, 5), 3);
  tap(6);
  EXPECT_EQ(shown(2), 6);
  EXPECT_EQ(value("ORV/CHAN/SELXLED", 0, 6), 3);
  // A strip without a channel lights no key lamp.
  consolestate.banks.offset[0] = 20;
  object("ORV/CHAN/SELXLED", 0, 12)->storevalue(0);
  object("ORV/CHAN/SEL", 0, 12)->press(SRC_INTERN);
  EXPECT_EQ(value("ORV/CHAN/SELXLED", 0, 12), 0);
}

// With look mode on, a strip's select key makes its channel the look channel; from then on
// the channel's on state, whoever changes it, shows on control-room lamp 3, and another
// channel's on key leaves that lamp alone.
TEST_F(RECORDERKEYS, ALookPickPutsTheChannelsOnStateOnTheControlRoomLamp) {
  consolestate.lookmode = 1;
  object("MIX/CHAN/ON", 5)->storevalue(1);
  AOBJECT* key = object("ORV/CHAN/SEL", 0, 5);
  key->press(SRC_INTERN);
  key->release(SRC_INTERN);
  EXPECT_EQ(consolestate.lookchannel(), object("MIX/CHAN", 5));
  EXPECT_EQ(value("XPORT/CONTROLROOM/LED", 3), 1);

  object("MIX/CHAN/ON", 5)->change(0, SRC_EXTERN);
  EXPECT_EQ(value("XPORT/CONTROLROOM/LED", 3), 0);
  object("MIX/CHAN/ON", 6)->change(1, SRC_INTERN);
  EXPECT_EQ(value("XPORT/CONTROLROOM/LED", 3), 0);
  object("MIX/CHAN/ON", 5)->change(1, SRC_INTERN);
  EXPECT_EQ(value("XPORT/CONTROLROOM/LED", 3), 1);
}

// The look key arms the look pick while it is held: a strip's select key then makes its
// channel the look channel and shows it on the look strip, whose own channel comes back when
// the key is let go; meanwhile the strip keys' lamps mark the strip of the look channel.
TEST_F(RECORDERKEYS, TheLookKeyHeldArmsTheLookPick) {
  workassignhooks.injectstrip = 3;
  show(3, 20);
  AOBJECT* look = object("ANCIL/LOWER/LOOK");
  look->press(SRC_INTERN);
  EXPECT_EQ(consolestate.lookmode, 1);
  EXPECT_EQ(value("WORK/CHAN/INJECT", 3), 1);
  for (int i = 0; i < CHANNELS; i++) EXPECT_EQ(value("ORV/CHAN/UPO", 0, i), 0) << i;

  tap(5);
  EXPECT_EQ(consolestate.lookchannel(), object("MIX/CHAN", 5));
  EXPECT_EQ(shown(3), 5);
  for (int i = 0; i < CHANNELS; i++) {
    EXPECT_EQ(value("ORV/CHAN/UPO", 0, i), i == 5 ? 1 : 0) << i;
  }

  look->release(SRC_INTERN);
  EXPECT_EQ(consolestate.lookmode, 0);
  EXPECT_EQ(value("WORK/CHAN/INJECT", 3), 0);
  EXPECT_EQ(shown(3), 20);
  EXPECT_EQ(value("ORV/CHAN/UPO", 0, 5), 0);
  // Without the key a strip press assigns as usual and leaves the look channel alone.
  tap(7);
  EXPECT_EQ(consolestate.lookchannel(), object("MIX/CHAN", 5));
  EXPECT_EQ(shown(3), 20);
}

TEST_F(RECORDERKEYS, TheSoloSafeSlideAppliesTheFirstStripsDecision) {
  consolestate.page = 54;
  toswitch(object("ANCIL/UPPER/ACTIVEITEM"))->pressed = 1;
  object("MIX/CHAN/SOLOSAFE", 1)->storevalue(1);
  consolestate.orvdrag = -1;
  for (int i = 0; i < 3; i++) tap(i);
  for (int i = 0; i < 3; i++) EXPECT_EQ(value("MIX/CHAN/SOLOSAFE", i), 1) << i;
  for (int s = 0; s < WORKSTRIPS; s++) EXPECT_EQ(shown(s), -1) << "nothing assigned";
}

TEST_F(RECORDERKEYS, StoreThenRecallRestoresTheStripsAndWindowsAndTheRecordReadsBack) {
  for (int s = 0; s < 4; s++) show(s, 10 + s);
  object("MIX/WINDOW/WIDTH", 0)->change(24, SRC_UI);
  consolestate.latched = object("MONLOWER/STORE");
  tap(3);
  const ERGORECORD& r = consolestate.chanrecs[3];
  ASSERT_EQ(r.used, 1);
  EXPECT_EQ(r.pairs[0][0], 0) << "a0: the origins";
  EXPECT_EQ(r.pairs[0][1], CHANNELS);
  EXPECT_EQ(r.pairs[1][0], 24) << "a1: the widths";
  EXPECT_EQ(r.strips[1].number, 12);
  EXPECT_EQ(value("ORV/CHAN/UPO", 0, 3), 129);
  EXPECT_EQ(consolestate.latched, nullptr);
  EXPECT_EQ(shown(4), -1) << "the STORE press assigns nothing";

  // Written as an ERGO line and read back.
  WRITESINK_STRING sink;
  ASSERT_TRUE(core.writeergo(sink));
  const std::string text = sink.text;
  const size_t at = text.find("A3 ");
  ASSERT_NE(at, std::string::npos);
  const std::string line = text.substr(at, text.find('\n', at) - at);
  consolestate.chanrecs[3] = ERGORECORD{};
  core.parseergo(line.c_str());
  ASSERT_EQ(consolestate.chanrecs[3].used, 1);
  EXPECT_EQ(consolestate.chanrecs[3].pairs[1][0], 24);

  for (int s = 0; s < 4; s++) show(s, 20 + s);
  object("MIX/WINDOW/WIDTH", 0)->change(28, SRC_UI);
  consolestate.latched = object("MONLOWER/RECALL/TRANS");
  tap(3);
  for (int s = 0; s < 4; s++) EXPECT_EQ(shown(s), 10 + s) << s;
  EXPECT_EQ(consolestate.windowwidth[0], 24);
  EXPECT_EQ(consolestate.latched, nullptr) << "TRANS ends after one press";
}

TEST_F(RECORDERKEYS, RecallPermWithoutARecordActsAsAPlainPress) {
  consolestate.latched = object("MONLOWER/RECALL/PERM");
  tap(7);
  EXPECT_EQ(shown(0), 7);
  EXPECT_EQ(consolestate.latched, object("MONLOWER/RECALL/PERM")) << "PERM stays latched";
}

TEST_F(RECORDERKEYS, TheChromeMuteSlideTakesTheFirstStripsValueToTheChannels) {
  object("ORV/CHROME")->storevalue(1);
  consolestate.orvmodify = object("ORV/MODIFY", 0, 1);
  consolestate.orvdrag = -1;
  object("ORV/CHAN/ON", 0, 1)->storevalue(1);
  object("MIX/CHAN/ON", 1)->storevalue(1);
  for (int i = 0; i < 3; i++) tap(i);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(value("ORV/CHAN/ON", 0, i), 1) << i;
    EXPECT_EQ(value("MIX/CHAN/ON", i), 1) << "the lamp reaches the channel " << i;
  }
  for (int s = 0; s < WORKSTRIPS; s++) EXPECT_EQ(shown(s), -1);
}

TEST_F(RECORDERKEYS, ChairCentresOnTheStripOrStartsAtIt) {
  struct {
    uint8_t right;
    int first;
  } cases[] = {{0, 17}, {1, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.right);
    consoleoptions.chairright = c.right;
    for (int s = 0; s < WORKSTRIPS; s++) show(s, -1);
    object("MONLOWER/CHAIR")->storevalue(1);
    tap(20);
    for (int s = 0; s < WORKSTRIPS; s++) EXPECT_EQ(shown(s), c.first + s) << s;
  }
}

TEST_F(RECORDERKEYS, TheInjectStripTakesTheChannelAndKeepsItsSolo) {
  show(0, 4);
  object("WORK/CHAN/INJECT", 0)->storevalue(1);
  auto* oldsolo = dynamic_cast<AOBJECT_CHNSOLOBTN*>(object("MIX/CHAN/SOLO", 4));
  ASSERT_NE(oldsolo, nullptr);
  oldsolo->storevalue(1);
  oldsolo->injectsolo = 0;  // unsoloed before the inject strip soloed it
  tap(9);
  EXPECT_EQ(shown(0), 9);
  EXPECT_EQ(value("MIX/CHAN/SOLO", 4), 0) << "the old channel gets its own solo back";
  EXPECT_EQ(oldsolo->injectsolo, -1);
  EXPECT_EQ(value("MIX/CHAN/SOLO", 9), 1) << "the new channel takes the solo";
  EXPECT_EQ(dynamic_cast<AOBJECT_CHNSOLOBTN*>(object("MIX/CHAN/SOLO", 9))->injectsolo, 0);
}

TEST_F(RECORDERKEYS, MonitorKeysPressStripsThroughTheDisplayLayout) {
  workingconfig.recorderchannels = 240;
  AOBJECT* mon = object("MONORV/CHAN/SEL", 3);
  mon->press(SRC_INTERN);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 0, 3), 1) << "no display connected: the same strip";
  mon->release(SRC_INTERN);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 0, 3), 0);

  // Soft recorder display 1 connected and announced on section 0 with two ranges, as its
  // link keeps them: its keys 0..3 show strips 10..13, its keys 8..11 strips 20..23.
  {
    SOFTORVLINKS& links = core.softorv;
    SOFTORVTHREAD& d = links.displays[1];
    d.connected.store(1);
    d.section.store(0);
    const int32_t ranges[2][3] = {{10, 4, 0}, {20, 4, 8}};
    for (int r = 0; r < 2; r++) {
      for (int c = 0; c < 3; c++) d.ranges[r][c] = ranges[r][c];
      for (int k = 0; k < 4; k++) links.selectmap[0][ranges[r][2] + k].store(1);
    }
    d.rangecount = 2;
    d.active.store(0x0900007f);
  }
  // A key no range shows presses nothing while a display is connected.
  object("MONORV/CHAN/SEL", 5)->press(SRC_INTERN);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 0, 5), 0);
  object("MONORV/CHAN/SEL", 2)->press(SRC_INTERN);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 0, 12), 1);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 0, 2), 0);

  // Through the group strip map.
  auto map = std::make_shared<ORVMAP>();
  map->surfaces.resize(1);
  map->surfaces[0].fill(-1);
  map->surfaces[0][11] = 5;
  core.setorvmap(map);
  object("ORV/GROUPMODE")->storevalue(1);
  object("MONORV/CHAN/SEL", 1)->press(SRC_INTERN);
  EXPECT_EQ(value("ORV/CHAN/TOUCHED", 0, 5), 1);

  // Auto-paging: an index above every window scrolls up.
  consoleoptions.autopaging = 1;
  object("MONORV/CHAN/SEL", 20)->press(SRC_INTERN);
  EXPECT_EQ(value("ORV/SCROLL", 0, 1), 1);
  EXPECT_EQ(value("ORV/SCROLL", 0, 0), 0);
}

}  // namespace
