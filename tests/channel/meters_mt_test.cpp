// Engine readings on an engine thread while the main window's meter pass lowers the same
// meters: every reading and every fall holds the console lock for the meter and all its
// copies, and the pass reads the shown byte without it.
#include <atomic>
#include <thread>

#include "channelfixture.h"
#include "objects/meterlists.h"

namespace {

class ChannelMetersMT : public CHANNELTREE {};

TEST_F(ChannelMetersMT, ReadingsOnAnEngineThreadDuringTheDecayPass) {
  AOBJECT* levels[4];
  AOBJECT* gains[4][4];
  for (int c = 0; c < 4; c++) {
    levels[c] = object("MIX/CHAN/METER", c);
    for (int b = 0; b < 4; b++) gains[c][b] = object("MIX/CHAN/DYN/METER", c, b);
  }
  std::atomic<bool> done{false};
  std::thread engine([&] {
    for (int round = 0; round < 400; round++) {
      for (int c = 0; c < 4; c++) {
        levels[c]->setvalue(120 + (round * 7 + c * 13) % 121, CHANGE_ORIGIN(2), SRC_EXTERN);
        gains[c][round % 4]->setvalue((round * 3) % 100, CHANGE_ORIGIN(2), SRC_EXTERN);
      }
    }
    done.store(true, std::memory_order_release);
  });
  int64_t now = perfcounter();
  int passes = 0;
  while (!done.load(std::memory_order_acquire) || passes < 10) {
    now += perffrequency / 5;  // past the quiet time of every meter
    for (AOBJECT_METER* m = meterlisthead(METERLIST_CHANNEL); m != nullptr; m = m->meternext) {
      auto* channelmeter = dynamic_cast<AOBJECT_CHNMETER*>(m);
      if (channelmeter != nullptr && channelmeter->meterflag[1].load() == 0) continue;
      m->meterfall(now, 2);
    }
    for (AOBJECT_METER* m = meterlisthead(METERLIST_GAIN); m != nullptr; m = m->meternext) {
      m->meterrise(now, 2);
    }
    passes++;
  }
  engine.join();
  for (int c = 0; c < 4; c++) {
    AOBJECT_METER* m = tometer(object("MIX/CHAN/METER", c));
    EXPECT_GE(m->getvalue(), 0);
    EXPECT_LT(m->getvalue(), m->range);
    EXPECT_LE(m->peak1, m->range);
  }
  // The displays of the shown channel agree with its meter once both threads are done.
  AOBJECT_METER* shown = tometer(object("MIX/CHAN/METER", THECHANNEL));
  EXPECT_EQ(value("WORK/CHAN/METER", 0), meterdisplayindex(object("WORK/CHAN/METER", 0),
                                                           shown->getvalue()));
}

}  // namespace
