// The recorder-strip keys and the channel windows: a strip press that puts its channel on
// the next free work strip (undo record and the whole strip copy), a chair spread over 24
// work strips, and a change of channel window 0's width that refills the strips. The
// console is 240 ordinary channels with four aux sends, 24 work strips with their aux
// sections and one recorder section of 240 strips, compiled from a description held in
// memory. Targets: the press under 20 microseconds, the chair under 1 ms, the window change
// under 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/largeconsole.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/objectlayer.h"

namespace {

// Times three operations on a console held in memory: recorder-strip presses, chair spreads and
// channel window changes. One WORLD, built at the first call of world(), serves the three
// benchmarks and then printfigures, which takes its own samples and prints medians with a verdict.
// Because the console is shared, what one measurement leaves in the chair or in the width of
// window 0 is still there for the next, so the code sets or restores these around the
// measurements.
constexpr int STRIPS = 24;
constexpr int CHANNELS = 240;
constexpr double TARGET_PRESS_US = 20.0;
// The two targets of 1 ms are written in microseconds, the unit of the samples.
constexpr double TARGET_CHAIR_US = 1000.0;
constexpr double TARGET_WINDOW_US = 1000.0;

// The counts of strips and channels come from the constants, but range=241 is CHANNELS + 1 written
// out. It leaves room for the value 240, which is both the SELNO of the last channel and the full
// window width, so a change of CHANNELS has to be carried into these ranges by hand.
std::string description() {
  const std::string n = std::to_string(CHANNELS);
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=" + std::to_string(STRIPS) + " ) {\n"
         "   OBJECT SELTYPE ( range=9 value=8 )\n   OBJECT SELNO ( range=241 )\n"
         "   OBJECT PICTURE\n   OBJECT ON ( range=2 )\n   OBJECT SOLO ( range=2 )\n"
         "   OBJECT LEVEL ( range=1024 )\n   OBJECT FADERTOUCH ( range=2 )\n"
         "   OBJECT INJECT ( range=2 )\n   OBJECT DEFER ( range=2 )\n   OBJECT HOLD ( range=256 )\n"
         "   SECTION AUX {\n    OBJECT TOUCH\n    OBJECT AUXSEL\n    OBJECT AUXLEVEL ( range=1024 )\n"
         "    OBJECT AUXON\n    OBJECT AUXPRE\n    OBJECT SEL ( count=4 )\n    OBJECT ON ( count=4 )\n"
         "    OBJECT LEVELS ( count=4 range=1024 )\n   }\n"
         "  }\n }\n"
         " SECTION ORV ( count=1 ) {\n  OBJECT CHROME\n  OBJECT MODIFY ( count=3 )\n"
         "  SECTION CHAN ( count=" + n + " ) {\n   OBJECT SEL\n   OBJECT TOUCHED\n"
         "   OBJECT SELXLED\n   OBJECT ON ( range=2 )\n   OBJECT LEVEL ( range=1024 )\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=" + n + " ) {\n"
         "   OBJECT SEL\n   OBJECT INUSE\n   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT MEMSTATE\n"
         "   OBJECT ON ( range=2 )\n   OBJECT SOLO ( range=2 )\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT AUXEXIST ( range=2 value=1 )\n   OBJECT CURAUX\n"
         "   SECTION AUXSEND ( count=4 ) {\n    OBJECT ON ( range=2 )\n    OBJECT PRE ( range=2 )\n"
         "    OBJECT INPL ( range=2 )\n    OBJECT DEST\n    OBJECT LEVEL ( range=1024 )\n   }\n  }\n"
         "  SECTION WINDOW ( count=2 ) {\n   OBJECT ORIGIN ( range=241 )\n"
         "   OBJECT WIDTH ( range=241 )\n  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT CHAIR ( range=2 )\n  OBJECT BAME ( count=4 )\n"
         "  OBJECT UNDOLED\n  OBJECT REDOLED\n }\n"
         " SECTION PANEL {\n  OBJECT TMTR ( range=100 )\n }\n"
         "}\n";
}

struct WORLD {
  WORLD() {
    benchconsole::buildtext(core, description());
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    consolestate.membit = -1;
    // Window 0 starts out with all 240 channels, and window 1 begins right after them at 240 with
    // no width.
    object("MIX/WINDOW/ORIGIN", 0)->change(0, SRC_UNDO);
    object("MIX/WINDOW/WIDTH", 0)->change(CHANNELS, SRC_UNDO);
    object("MIX/WINDOW/ORIGIN", 1)->change(CHANNELS, SRC_UNDO);
    object("MIX/WINDOW/WIDTH", 1)->change(0, SRC_UNDO);
    for (int c = 0; c < CHANNELS; c++) object("MIX/CHAN/CURRENT", c)->changetext("ch", SRC_UI);
    // The index in keys is the strip number. A failed lookup is stored as nullptr, which keeps the
    // numbering and lets ready() find it.
    for (int i = 0; i < CHANNELS; i++) keys.push_back(object("ORV/CHAN/SEL", 0, i));
    chair = object("MONLOWER/CHAIR");
    width = object("MIX/WINDOW/WIDTH", 0);
  }
  ~WORLD() {
    // The threads have to stop before the core, a member, is destroyed at the end of this
    // destructor.
    core.stopthreads();
    thecore = nullptr;
  }
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type, i1, i2) : nullptr;
  }
  // Covers only the pointers kept in WORLD. restart() and shown() look up their objects at each
  // call and use them without a test, so PANEL/TMTR and WORK/CHAN/SELNO must stay in the
  // description.
  bool ready() const {
    return chair != nullptr && width != nullptr && keys.size() == CHANNELS &&
           std::find(keys.begin(), keys.end(), nullptr) == keys.end();
  }
  // One press and release of recorder strip i's key.
  void tap(int i) {
    keys[i]->press(SRC_INTERN);
    keys[i]->release(SRC_INTERN);
  }
  // The next press starts the strips in turn from the first again.
  void restart() { object("PANEL/TMTR")->storevalue(0); }
  // Turns the one-based SELNO into a channel index: 30 gives 29, and 0 gives -1.
  int shown(int s) { return object("WORK/CHAN/SELNO", s)->getvalue() - 1; }

  VORTHANE core;
  std::vector<AOBJECT*> keys;
  AOBJECT* chair = nullptr;
  AOBJECT* width = nullptr;
};

WORLD& world() {
  static WORLD w;
  return w;
}

void BM_StripPress(benchmark::State& state) {
  WORLD& w = world();
  if (!w.ready()) {
    state.SkipWithError("the console is incomplete");
    return;
  }
  w.chair->storevalue(0);
  int i = 0;
  for (auto _ : state) {
    // A new round begins every 24 presses, so press 24 brings channel 24 to the first strip, where
    // press 0 had put channel 0. As 240 is ten rounds of 24, channels and strips wrap together.
    if (i % STRIPS == 0) w.restart();
    w.tap(i++ % CHANNELS);
  }
}
BENCHMARK(BM_StripPress);

void BM_Chair(benchmark::State& state) {
  WORLD& w = world();
  if (!w.ready()) {
    state.SkipWithError("the console is incomplete");
    return;
  }
  w.chair->storevalue(1);
  int i = 0;
  // Strips 40 and 140 spread to channels 29 to 52 and 129 to 152. The two sets do not overlap, so
  // each tap after the first has to refill all 24 work strips.
  for (auto _ : state) w.tap(40 + (i++ % 2) * 100);
  w.chair->storevalue(0);
}
BENCHMARK(BM_Chair);

void BM_WindowChange(benchmark::State& state) {
  WORLD& w = world();
  if (!w.ready()) {
    state.SkipWithError("the console is incomplete");
    return;
  }
  int i = 0;
  // Alternating between 120 and 240 makes each step after the first a real change of width.
  for (auto _ : state) w.width->change(i++ % 2 == 0 ? 120 : CHANNELS, SRC_UI);
}
BENCHMARK(BM_WindowChange);

// Times each call on its own and returns the times in ascending order, so the caller finds the
// median at size / 2; runs must therefore be at least 1. The clock is read before push_back runs,
// which keeps the growth of the vector out of the sample.
template <class FN>
std::vector<double> samplesus(int runs, FN fn) {
  std::vector<double> us;
  for (int i = 0; i < runs; i++) {
    const auto start = std::chrono::steady_clock::now();
    fn(i);
    us.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  return us;
}

void printfigures() {
  WORLD& w = world();
  if (!w.ready()) return;
  // An odd number of benchmark iterations leaves the width at 120, so the full window is put back
  // before the presses.
  w.width->change(CHANNELS, SRC_UI);
  w.chair->storevalue(0);
  // 4800 presses are 20 passes over the channels. The restart falls inside the timed call, but in
  // only one sample of 24, so it hardly moves the median.
  auto press = samplesus(4800, [&](int i) {
    if (i % STRIPS == 0) w.restart();
    w.tap(i % CHANNELS);
  });
  const double pressus = press[press.size() / 2];
  std::printf("recorder strip press onto the next free work strip: median %.2f us; target under "
              "%.0f us: %s\n",
              pressus, TARGET_PRESS_US, pressus < TARGET_PRESS_US ? "met" : "MISSED");
  w.chair->storevalue(1);
  bool spread = true;
  auto chair = samplesus(400, [&](int i) {
    const int strip = 40 + (i % 2) * 100;
    w.tap(strip);
    // With 24 strips the pressed channel sits 23 / 2 = 11 places from the left: strip 40 must show
    // 29 on the first work strip and 52 on the last. Only these two ends are compared, and the
    // check is part of the timed call.
    spread = spread && w.shown(0) == strip - (STRIPS - 1) / 2 && w.shown(STRIPS - 1) == w.shown(0) + STRIPS - 1;
  });
  w.chair->storevalue(0);
  const double chairus = chair[chair.size() / 2];
  std::printf("chair spread over %d work strips: median %.1f us; target under %.0f us: %s%s\n",
              STRIPS, chairus, TARGET_CHAIR_US, chairus < TARGET_CHAIR_US ? "met" : "MISSED",
              spread ? "" : " (the strips were not spread)");
  auto window = samplesus(400, [&](int i) { w.width->change(i % 2 == 0 ? 120 : CHANNELS, SRC_UI); });
  const double windowus = window[window.size() / 2];
  std::printf("channel window change (240 channels, %d strips): median %.1f us; target under "
              "%.0f us: %s\n",
              STRIPS, windowus, TARGET_WINDOW_US, windowus < TARGET_WINDOW_US ? "met" : "MISSED");
}

}  // namespace

// A missed target changes only the printed text; the exit code stays 0.
int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  printfigures();
  benchmark::Shutdown();
  return 0;
}
