// Meters: an engine reading rises at once and falls only through the decay (unless
// "Debug: no meter drop"), keeps its peak and held peak (the range itself at the top), and
// reaches each strip's and SELECT's displays once, converted by each display's table; the
// gain-reduction meters run the other way; field meters feed the monitor meters by the
// field mask; the field type, the recorder section type and the engine's monitor volume.
#include <vector>

#include "channelfixture.h"
#include "objects/meterlists.h"

namespace {

using V = std::vector<PLACE>;

class METERS : public SPREADRUN {
 protected:
  AOBJECT_METER* meter(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return tometer(object(path, i1, i2, i3));
  }
  // What a display with the fixture's LED table (thresholds -80, -40, -20, -10, -6, 0, 6,
  // 10 half decibels) shows for a reading: the thresholds not above reading - 200, minus
  // one, at least 0.
  static int32_t led(int32_t reading) {
    const int thresholds[] = {-80, -40, -20, -10, -6, 0, 6, 10};
    int n = 0;
    for (int t : thresholds) n += t <= reading - 200 ? 1 : 0;
    return n > 0 ? n - 1 : 0;
  }
};

TEST_F(METERS, EveryDisplayOfTheChannelTakesTheReadingOnce) {
  // A graphic-console source skips the engine intake, so every copy is counted.
  const SPREADCASE c{
      "0 dB on channel 1",
      {"MIX/CHAN/METER", THECHANNEL, 0, 0, 0, 0},
      200,
      SRC_GRC,
      FROMSTRIP0,
      V{{"WORK/CHAN/METER", 0}, {"WORK/CHAN/PEAK", 0}, {"WORK/CHAN/METER", 2},
        {"ORV/CHAN/METER", 0, PARTNER1}},
      V{{"ORV/CHAN/METER", 0, THECHANNEL, 0, led(200)},
        {"ORV/CHAN/OVERLOAD", 0, THECHANNEL, 0, led(180)},
        {"WORK/CHAN/METER", 1, 0, 0, led(200)}, {"WORK/CHAN/PEAK", 1, 0, 0, led(190)},
        {"WORK/CHAN/PEAKDB", 1, 0, 0, 180}, {"WORK/CHAN/OVERLOAD", 1, 0, 0, led(180)},
        {"SELECT/METER", 0, 0, 0, 200}, {"SELECT/METERX", 0, 0, 0, led(200)},
        {"SELECT/MLEV", 0, 0, 0, led(200)}, {"SELECT/PEAK", 0, 0, 0, led(190)},
        {"SELECT/PEAKDB", 0, 0, 0, 180}, {"SELECT/OVER", 0, 0, 0, led(180)}},
      [this] {
        meter("MIX/CHAN/METER", THECHANNEL)->peak2 = 190;
        meter("MIX/CHAN/METER", THECHANNEL)->peak1 = 180;
      }};
  run(c);
  EXPECT_EQ(meter("ORV/CHAN/METER", 0, THECHANNEL)->peak2, led(190));
  EXPECT_EQ(meter("WORK/CHAN/METER", 1)->peak2, led(190));
  EXPECT_EQ(meter("SELECT/METER")->peak2, 190);
  EXPECT_EQ(dynamic_cast<AOBJECT_CHNMETER*>(object("MIX/CHAN/METER", THECHANNEL))->meterflag[1].load(), 1);
}

TEST_F(METERS, AnEngineReadingRisesAtOnceAndFallsThroughTheDecay) {
  AOBJECT_METER* m = meter("MIX/CHAN/METER", THECHANNEL);
  m->setvalue(200, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(m->getvalue(), 200);
  EXPECT_EQ(m->peak2, 200);
  EXPECT_EQ(m->peak1, 200);
  EXPECT_GT(m->risetime, 0);
  EXPECT_EQ(value("WORK/CHAN/METER", 0), led(200));
  const int64_t rose = m->risetime;
  // 190 waits for the decay: nothing is stored or copied.
  object("WORK/CHAN/METER", 0)->storevalue(SENTINEL);
  m->setvalue(190, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(m->getvalue(), 200);
  EXPECT_EQ(m->risetime, rose);
  EXPECT_EQ(value("WORK/CHAN/METER", 0), SENTINEL);
  // "Debug: no meter drop" shows it.
  consoleoptions.nometerdrop = 1;
  m->setvalue(190, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(m->getvalue(), 190);
  EXPECT_EQ(value("WORK/CHAN/METER", 0), led(190));
  EXPECT_EQ(m->peak2, 200);
  // The decay's own fall (DROP) is copied too.
  consoleoptions.nometerdrop = 0;
  m->setvalue(150, CHANGE_ORIGIN(2), SRC_DROP);
  EXPECT_EQ(value("WORK/CHAN/METER", 1), led(150));
  // In scan mode the engine's readings are ignored.
  consolestate.scanmode = 1;
  m->setvalue(230, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(m->getvalue(), 150);
  EXPECT_EQ(m->peak2, 200);
}

TEST_F(METERS, AReadingAtTheTopMarksTheOverload) {
  AOBJECT_METER* m = meter("MIX/CHAN/METER", THECHANNEL);
  m->setvalue(241, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(m->getvalue(), 240);
  EXPECT_EQ(m->peak1, 241);
  EXPECT_EQ(m->peak2, 240);
  EXPECT_EQ(value("ORV/CHAN/OVERLOAD", 0, THECHANNEL), led(241));
  EXPECT_EQ(value("WORK/CHAN/OVERLOAD", 1), led(241));
  EXPECT_EQ(value("WORK/CHAN/PEAKDB", 1), 241);
  EXPECT_EQ(value("SELECT/OVER"), led(241));
}

TEST_F(METERS, TheShownByteTellsWhetherAStripShowsTheMeter) {
  consolestate.banks.offset[0] = 2;  // the recorder strips show channels 2 to 5
  auto* shown = dynamic_cast<AOBJECT_CHNMETER*>(object("MIX/CHAN/METER", THECHANNEL));
  auto* hidden = dynamic_cast<AOBJECT_CHNMETER*>(object("MIX/CHAN/METER", OTHERCHANNEL));
  shown->setvalue(150, CHANGE_ORIGIN(2), SRC_EXTERN);  // work strips 0 and 1
  EXPECT_EQ(shown->meterflag[1].load(), 1);
  consolestate.selchan = {OTHERCHANNEL, CHANTYPE_CHANNEL};
  hidden->meterflag[1] = 1;
  hidden->setvalue(150, CHANGE_ORIGIN(2), SRC_EXTERN);  // SELECT only, which does not count
  EXPECT_EQ(hidden->meterflag[1].load(), 0);
  EXPECT_EQ(value("SELECT/METER"), 150);
}

TEST_F(METERS, GainReductionShowsFallsAtOnceAndLetsRisesWait) {
  AOBJECT_METER* g = meter("MIX/CHAN/DYN/METER", THECHANNEL, 1);
  g->storevalue(99);
  g->peak2 = 99;
  g->setvalue(80, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(g->getvalue(), 80);
  EXPECT_EQ(g->peak2, 80);
  EXPECT_EQ(value("SELECT/DYN/METER", 1), 80);
  EXPECT_EQ(meter("SELECT/DYN/METER", 1)->peak2, 80);
  EXPECT_EQ(value("SELECT/DYN/METERX", 1), led(80));
  EXPECT_EQ(value("ORV/CHAN/DYNMTR", 0, THECHANNEL, 1), 80);
  EXPECT_EQ(value("ORV/CHAN/DYNMTR", 0, THECHANNEL, 0), 0);
  g->setvalue(90, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(g->getvalue(), 80);
  EXPECT_EQ(g->peak2, 80);
}

TEST_F(METERS, FieldMetersFeedTheMonitorMetersOfTheFieldsInTheMask) {
  AOBJECT_METER* f2 = meter("XPORT/FIELD/LEVEL", 2, 1);
  f2->setvalue(200, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(f2->getvalue(), 200);
  EXPECT_EQ(value("XPORT/METER/LEVEL", 1), 0);  // bit 2 of the mask clear
  consolestate.fieldmask = 1 << 2;
  f2->setvalue(210, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(value("XPORT/METER/LEVEL", 1), led(210));
  EXPECT_EQ(value("XPORT/METER/LEVEL", 0), 0);
  // The monitor meter only rises.
  object("XPORT/METER/LEVEL", 1)->storevalue(7);
  f2->storevalue(0);
  f2->setvalue(204, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(f2->getvalue(), 204);
  EXPECT_EQ(value("XPORT/METER/LEVEL", 1), 7);

  // An engine reporting linear amplitudes: full scale is 0 dB, nothing is nothing.
  workingconfig.enginekind = 0;
  AOBJECT_METER* f0 = meter("XPORT/FIELD/LEVEL", 0, 0);
  f0->setvalue(32768, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(f0->getvalue(), 200);
  consoleoptions.nometerdrop = 1;
  f0->setvalue(0, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(f0->getvalue(), 0);
  f0->setvalue(16384, CHANGE_ORIGIN(2), SRC_EXTERN);  // -6.02 dB
  EXPECT_EQ(f0->getvalue(), 187);
}

TEST_F(METERS, MonitorMeterShowsThePeaksItHadBeforeTheReading) {
  AOBJECT_METER* m = meter("XPORT/METER/LEVEL", 0);
  m->peak2 = 4;
  m->peak1 = 6;
  m->setvalue(3, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(value("XPORT/METER/PEAK", 0), 4);
  EXPECT_EQ(value("XPORT/METER/OVERLOAD", 0), 6);
  EXPECT_EQ(m->getvalue(), 3);
  m->setvalue(20, CHANGE_ORIGIN(2), SRC_EXTERN);  // the top of range 16: overload
  EXPECT_EQ(m->getvalue(), 15);
  EXPECT_EQ(m->peak1, 16);
  m->setvalue(1, CHANGE_ORIGIN(2), SRC_EXTERN);
  EXPECT_EQ(value("XPORT/METER/OVERLOAD", 0), 16);
}

TEST_F(METERS, AFieldTypeKeySetsTheFieldOfEveryChannel) {
  object("XPORT/FIELD/TYPE", 1)->change(3, SRC_UI);
  for (int c = 0; c < 4; c++) {
    EXPECT_EQ(value("MIX/CHAN/FIELD/TYPE", c, 1), 3) << c;
    EXPECT_NE(value("MIX/CHAN/FIELD/TYPE", c, 0), 3) << c;
  }
  EXPECT_EQ(value("XPORT/FIELD/TYPE", 1), 3);
  // A field the channels do not have reaches nothing.
  object("XPORT/FIELD/TYPE", 2)->change(5, SRC_UI);
  EXPECT_EQ(value("XPORT/FIELD/TYPE", 2), 5);
}

TEST_F(METERS, ARecorderSectionTypeSetsItsBank) {
  object("ORV/SELTYPE", 1)->change(CHANTYPE_AUX, SRC_UI);
  EXPECT_EQ(consolestate.banks.type[1], CHANTYPE_AUX);
}

TEST_F(METERS, TheEngineVolumeOfAZemboConsole) {
  workingconfig.zembo = 1;
  AOBJECT* sum = object("XPORT/VOLSUM");
  sum->change(260, SRC_EXTERN);
  EXPECT_EQ(value("XPORT/VOLSUM"), 260);
  EXPECT_EQ(value("XPORT/GRCVOL"), 260);
  EXPECT_EQ(value("XPORT/VOLUME"), 3);
  EXPECT_EQ(consolestate.lastvolume, 3);
  // The dim raises the console volume by 100 per step below its top.
  object("XPORT/DIMON")->storevalue(1);
  object("XPORT/DIM")->storevalue(6);
  sum->change(160, SRC_EXTERN);
  EXPECT_EQ(value("XPORT/VOLSUM"), 160);
  EXPECT_EQ(value("XPORT/GRCVOL"), 360);
  EXPECT_EQ(value("XPORT/VOLUME"), 4);
  // A reference level in force keeps the volumes.
  object("XPORT/REF/KEY")->storevalue(1);
  sum->change(10, SRC_EXTERN);
  EXPECT_EQ(value("XPORT/VOLSUM"), 160);
  EXPECT_EQ(value("XPORT/VOLUME"), 4);
  // Only the engine's report on a Zembo console counts.
  object("XPORT/REF/KEY")->storevalue(0);
  sum->change(10, SRC_UI);
  EXPECT_EQ(value("XPORT/VOLSUM"), 160);
  workingconfig.zembo = 0;
  sum->change(10, SRC_EXTERN);
  EXPECT_EQ(value("XPORT/VOLSUM"), 160);
}

}  // namespace
