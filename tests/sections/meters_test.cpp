// Meter settings, clearing, the transport meter peaks and the recorder strip meters.
#include "sectionsfixture.h"
#include "config/valuetable.h"
#include "objects/lamps.h"
#include "objects/casts.h"

namespace {

// The fixture's tree has two work strips, two transport meters and two strips in recorder section
// 0, so one loop reaches them all. SELECT has a single PEAKWARN and is checked after it.
TEST_F(SECTIONS, MeterHoldsGoToEveryStripAndTransportMeter) {
  consoleoptions.meterred = 60;
  consoleoptions.meteryellow = 30;
  consoleoptions.peakheadroom = 6;
  consolestate.setmeterholds();
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(value("WORK/CHAN/METERRED", i), 60);
    EXPECT_EQ(value("WORK/CHAN/METERYEL", i), 30);
    EXPECT_EQ(value("WORK/CHAN/PEAKWARN", i), 188);
    EXPECT_EQ(value("XPORT/METER/METERRED", i), 60);
    EXPECT_EQ(value("XPORT/METER/METERYEL", i), 30);
    EXPECT_EQ(value("ORV/CHAN/METERRED", 0, i), 60);
    EXPECT_EQ(value("ORV/CHAN/METERYEL", 0, i), 30);
  }
  EXPECT_EQ(value("SELECT/PEAKWARN"), 188);
}

// The zeros checked at the end mean something only because each object first gets a nonzero value.
// The transport meter is also checked for its level and peak2, the other meters for peak1 alone.
TEST_F(SECTIONS, ResetClearsMetersPeaksAndOverloads) {
  AOBJECT_METER* chan = tometer(object("MIX/CHAN/METER", 3));
  AOBJECT_METER* bus = tometer(object("BUS/CHAN/METER", 0));
  AOBJECT_METER* field = tometer(object("XPORT/FIELD/LEVEL", 1, 1));
  AOBJECT_METER* transport = tometer(object("XPORT/METER/LEVEL", 1));
  ASSERT_TRUE(chan != nullptr && bus != nullptr && field != nullptr && transport != nullptr);
  chan->peak1 = 5;
  bus->peak1 = 6;
  field->peak1 = 4;
  transport->storevalue(7);
  transport->peak2 = 9;
  transport->peak1 = 3;
  // store takes the value before the indexes: this puts 2 on transport meter 1, and the ORV line
  // below puts 1 on section 0, strip 1.
  store("XPORT/METER/OVERLOAD", 2, 1);
  store("WORK/CHAN/OVERLOAD", 1, 1);
  store("ORV/CHAN/OVERLOAD", 1, 0, 1);

  consolestate.resetmeters();
  EXPECT_EQ(chan->peak1, 0);
  EXPECT_EQ(bus->peak1, 0);
  EXPECT_EQ(field->peak1, 0);
  EXPECT_EQ(transport->getvalue(), 0);
  EXPECT_EQ(transport->peak2, 0);
  EXPECT_EQ(transport->peak1, 0);
  EXPECT_EQ(value("XPORT/METER/OVERLOAD", 1), 0);
  EXPECT_EQ(value("WORK/CHAN/OVERLOAD", 1), 0);
  EXPECT_EQ(value("ORV/CHAN/OVERLOAD", 0, 1), 0);
}

// A field peak loses its offset of 200 and becomes the position of the highest table entry not
// above it: 200 - 30 gives -30, between -40 and -20, so position 1.
TEST_F(SECTIONS, TransportPeaksTakeTheHighestFieldInTheMask) {
  VALUETABLE table("meter", 4);
  const double db[4] = {-60, -40, -20, 0};
  for (int i = 0; i < 4; i++) table.values[i] = db[i];
  AOBJECT_METER* level = tometer(object("XPORT/METER/LEVEL", 0));
  AOBJECT_METER* f0 = tometer(object("XPORT/FIELD/LEVEL", 0, 0));
  AOBJECT_METER* f1 = tometer(object("XPORT/FIELD/LEVEL", 1, 0));
  ASSERT_TRUE(level != nullptr && f0 != nullptr && f1 != nullptr);
  level->table = &table;
  level->storevalue(1);
  // Field meters carry an offset of 200.
  f0->peak2 = 200 - 30;  // position 1
  f0->peak1 = 200 - 50;  // position 0
  f1->peak2 = 200;       // position 3
  f1->peak1 = 200 - 20;  // position 2

  // Bits 0 and 1 let in fields 0 and 1. PEAK is the highest of the meter's own level 1 and the
  // peak2 positions 1 and 3; OVERLOAD is the higher of the peak1 positions 0 and 2.
  consolestate.fieldmask = 0x3;
  consolestate.meterpeaks();
  EXPECT_EQ(level->peak2, 3);
  EXPECT_EQ(level->peak1, 2);
  EXPECT_EQ(value("XPORT/METER/PEAK", 0), 3);
  EXPECT_EQ(value("XPORT/METER/OVERLOAD", 0), 2);

  // Field 1 left out of the mask: the meter's own level wins over field 0's peak.
  level->storevalue(2);
  // The own level 2 counts for PEAK but not for OVERLOAD, which drops to field 0's peak1 position
  // 0.
  consolestate.fieldmask = 0x1;
  consolestate.meterpeaks();
  EXPECT_EQ(value("XPORT/METER/PEAK", 0), 2);
  EXPECT_EQ(value("XPORT/METER/OVERLOAD", 0), 0);
  // The table is local to this test and is destroyed before the fixture's core, so the meter must
  // not keep pointing at it.
  level->table = nullptr;

  // A transport meter without a table shows its own level only.
  store("XPORT/METER/LEVEL", 5, 1);
  f1->peak2 = 400;
  consolestate.fieldmask = 0x3;
  consolestate.meterpeaks();
  EXPECT_EQ(value("XPORT/METER/PEAK", 1), 5);
  EXPECT_EQ(value("XPORT/METER/OVERLOAD", 1), 0);
}

TEST_F(SECTIONS, RecorderStripMeterByMeterMode) {
  AOBJECT_METER* meter = tometer(object("ORV/CHAN/METER", 0, 1));
  ASSERT_NE(meter, nullptr);
  meter->storevalue(40);
  meter->peak2 = 60;
  // In mode 0 the strip's own level and peak2 are passed on unscaled.
  consolestate.metermode = 0;
  consolestate.orvstripmeter(0, 1);
  EXPECT_EQ(value("ORV/CHAN/METERX", 0, 1), 40);
  EXPECT_EQ(value("ORV/CHAN/PEAKX", 0, 1), 60);

  // Mode 2: the shown channel's fader (or aux send) scaled to METERX's 256 steps on OVERLOAD.
  consolestate.metermode = 2;
  struct CASE {
    int metersub;
    const char* source;
    int32_t v;
    int32_t shown;
  };
  // A metersub of -1 picks the fader, otherwise it is the send's index. The fader's 1024 steps are
  // divided by 4 (1023 gives 255, 512 gives 128); a send's 128 steps are doubled (64 gives 128).
  const CASE cases[] = {
      {-1, "MIX/CHAN/LEVEL", 1023, 255},  // the top of the fader shows the top
      {-1, "MIX/CHAN/LEVEL", 512, 128},
      {-1, "MIX/CHAN/LEVEL", 0, 0},
      {1, "MIX/CHAN/AUXSEND/LEVEL", 64, 128},
      {5, nullptr, 0, 0},  // no such send
  };
  for (const CASE& c : cases) {
    consolestate.metersub = c.metersub;
    // Send 5 has no object to store to, and looking up an absent path would fail the test.
    if (c.source != nullptr) {
      store(c.source, c.v, 0, c.metersub < 0 ? 0 : c.metersub);
    }
    // Stale values make an expected 0 prove that the call wrote it.
    store("ORV/CHAN/OVERLOAD", 99, 0, 0);
    store("ORV/CHAN/METERX", 9, 0, 0);
    consolestate.orvstripmeter(0, 0);
    EXPECT_EQ(value("ORV/CHAN/OVERLOAD", 0, 0), c.shown) << c.metersub << " " << c.v;
    EXPECT_EQ(value("ORV/CHAN/METERX", 0, 0), 0);
  }

  // Nothing once the program is closing.
  core.closing = 1;
  store("ORV/CHAN/OVERLOAD", 99, 0, 0);
  consolestate.orvstripmeter(0, 0);
  EXPECT_EQ(value("ORV/CHAN/OVERLOAD", 0, 0), 99);
  core.closing = 0;
}

TEST_F(SECTIONS, RecorderStripsAreRedrawnFromTheirChannels) {
  // The tree has channels 0 to 7, so strip 1 would need channel 8.
  consolestate.banks.offset[0] = 7;  // strip 0 shows channel 7, strip 1 none
  store("MIX/CHAN/ON", 1, 7);
  store("MIX/CHAN/LEVEL", 300, 7);
  for (int j = 0; j < 2; j++) {
    store("ORV/CHAN/ON", 1, 0, j);
    store("ORV/CHAN/SEL", 1, 0, j);
    store("ORV/CHAN/LEVEL", 5, 0, j);
    store("ORV/CHAN/METER", 5, 0, j);
    store("ORV/CHAN/METERX", 5, 0, j);
    store("ORV/CHAN/PEAKX", 5, 0, j);
  }
  store("MONLOWER/RECALL/TRANS", 1);  // the lamps are refreshed afterwards
  consolestate.refreshorvstrips(0, SRC_UI);
  EXPECT_EQ(value("MONLOWER/RECALL/LED"), 1);
  EXPECT_EQ(value("ORV/CHAN/ON", 0, 0), 1);
  EXPECT_EQ(value("ORV/CHAN/LEVEL", 0, 0), 300);
  EXPECT_EQ(value("ORV/CHAN/ON", 0, 1), 0);
  EXPECT_EQ(value("ORV/CHAN/SEL", 0, 1), 0);
  EXPECT_EQ(value("ORV/CHAN/LEVEL", 0, 1), 0);
  // The meters are cleared even on strip 0, which does have a channel.
  for (int j = 0; j < 2; j++) {
    EXPECT_EQ(value("ORV/CHAN/METER", 0, j), 0);
    EXPECT_EQ(value("ORV/CHAN/METERX", 0, j), 0);
    EXPECT_EQ(value("ORV/CHAN/PEAKX", 0, j), 0);
  }
  // A section the console lacks is left alone, lamps included.
  store("MONLOWER/RECALL/LED", 0);
  // TRANS is still 1, so a lamp refresh would light the LED again; its staying 0 shows that none
  // ran.
  consolestate.refreshorvstrips(1, SRC_UI);
  EXPECT_EQ(value("MONLOWER/RECALL/LED"), 0);
}

}  // namespace
