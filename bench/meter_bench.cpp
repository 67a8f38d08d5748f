// Engine meter readings: 96 channel meters, each shown on a recorder strip (two sections of
// 48), the first 48 also on a work strip each, one of them in the selected-channel section;
// every display converts by its own LED table. One block of 96 readings with half of the
// meters rising and half falling (the falling readings wait for the decay and are
// dropped); a falling reading dropped; a rising reading with every copy (recorder strip,
// work strip, SELECT and their peak and overload displays). setvalue returns once the last
// copy is stored. No binding is attached, so the figures are the cost of the meters
// themselves. Targets: a block under 100 microseconds, a dropped reading under 100
// nanoseconds, a rising reading with every copy under 2 microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/largeconsole.h"
#include "config/comperr.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/casts.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/lamps.h"
#include "objects/meterlists.h"
#include "objects/objectlayer.h"
#include "platform/debugout.h"
#include "tests/support/linesource.h"

namespace {

constexpr int CHANNELS = 96;
constexpr int STRIPS = 48;
constexpr int SELECTED = 2;  // the channel of the single-reading figures
constexpr double TARGET_BLOCK_US = 100.0;
constexpr double TARGET_DROPPED_NS = 100.0;
constexpr double TARGET_RISING_US = 2.0;

std::string description() {
  const std::string led = " table=LED";
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=48 ) {\n"
         "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT PICTURE\n"
         "   OBJECT METER ( range=16" + led + " )\n   OBJECT PEAK ( range=16 )\n"
         "   OBJECT PEAKDB ( range=256 )\n   OBJECT OVERLOAD ( range=16 )\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=48 ) {\n   OBJECT SEL\n"
         "   OBJECT NAME\n   OBJECT METER ( range=16" + led + " )\n   OBJECT OVERLOAD ( range=16 )\n"
         "   OBJECT METERX ( range=16 )\n   OBJECT PEAKX ( range=16 )\n  }\n }\n"
         " SECTION SELECT {\n  OBJECT METER ( range=241 )\n  OBJECT METERX ( range=16" + led + " )\n"
         "  OBJECT MLEV ( range=16" + led + " )\n  OBJECT PEAK ( range=16 )\n"
         "  OBJECT PEAKDB ( range=256 )\n  OBJECT OVER ( range=16 )\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=96 ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT METER ( range=241 )\n  }\n }\n"
         "}\n"
         "MAPPINGS {\n TABLE LED ( count=12 ) {\n"
         "  DATA \"-120, -80, -60, -40, -30, -20, -12, -6, -2, 0, 6, 12\"\n }\n}\n";
}

struct WORLD {
  WORLD() {
    benchconsole::buildtext(core, description());

    // Section 0 shows channels 0..47, section 1 channels 48..95; work strip s channel s.
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_CHANNEL}, {0, 0}, {0, STRIPS}};
    consolestate.selchan = {SELECTED, CHANTYPE_CHANNEL};
    for (int s = 0; s < STRIPS; s++) {
      object("WORK/CHAN/SELTYPE", s)->storevalue(CHANTYPE_CHANNEL);
      object("WORK/CHAN/SELNO", s)->storevalue(s + 1);
      object("MIX/CHAN/SEL", s)->storevalue(1);
    }
    for (int c = 0; c < CHANNELS; c++) meters[c] = object("MIX/CHAN/METER", c);
    selected = meters[SELECTED];
    copies[0] = object("ORV/CHAN/METER", 0, SELECTED);
    copies[1] = object("WORK/CHAN/METER", SELECTED);
    copies[2] = object("SELECT/MLEV");
  }
  ~WORLD() {
    core.stopthreads();
    thecore = nullptr;
  }
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type, i1, i2) : nullptr;
  }
  bool ready() const {
    if (selected == nullptr) return false;
    for (AOBJECT* c : copies) {
      if (c == nullptr) return false;
    }
    return true;
  }
  // The level of step i of a rising series: 20 to 239 and again; at the start of each
  // series the meters are put back to 0 as the decay would have brought them down (a
  // plain store, one step in 220), so every reading of the series rises.
  int32_t risinglevel(int i, AOBJECT* const* list, int n) {
    const int phase = i % 220;
    if (phase == 0) {
      for (int k = 0; k < n; k++) list[k]->storevalue(0);
    }
    return 20 + phase;
  }
  // Block b: the meters (c + b) even rise (each rose last two blocks before); the others
  // read 0, below what they show, and are dropped.
  void block(int b) {
    const int32_t rising = risinglevel(b, meters, CHANNELS);
    for (int c = 0; c < CHANNELS; c++) {
      meters[c]->setvalue(((c + b) & 1) == 0 ? rising : 0, CHANGE_ORIGIN(2), SRC_EXTERN);
    }
  }
  // A rising reading of the selected channel: true when every copy shows it.
  bool rise(int i) {
    selected->setvalue(risinglevel(i, &selected, 1), CHANGE_ORIGIN(2), SRC_EXTERN);
    // A display shows 0 for a reading below its first threshold.
    const int32_t index = meterdisplayindex(copies[0], selected->getvalue());
    const int32_t shown = index > 0 ? index : 0;
    return selected->getvalue() == 20 + i % 220 && copies[0]->getvalue() == shown &&
           copies[1]->getvalue() == shown && copies[2]->getvalue() == shown;
  }

  VORTHANE core;
  AOBJECT* meters[CHANNELS] = {};
  AOBJECT* selected = nullptr;
  AOBJECT* copies[3] = {};
};

WORLD& world() {
  static WORLD w;
  return w;
}

void BM_MeterBlock(benchmark::State& state) {
  WORLD& w = world();
  if (!w.ready()) {
    state.SkipWithError("the meters or their displays are missing");
    return;
  }
  int b = 0;
  for (auto _ : state) w.block(b++);
  state.counters["readings/s"] = benchmark::Counter(
      static_cast<double>(CHANNELS) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeterBlock);

void BM_FallingReadingDropped(benchmark::State& state) {
  WORLD& w = world();
  if (!w.ready()) {
    state.SkipWithError("no meter");
    return;
  }
  w.selected->storevalue(0);
  w.selected->setvalue(230, CHANGE_ORIGIN(2), SRC_EXTERN);
  for (auto _ : state) w.selected->setvalue(10, CHANGE_ORIGIN(2), SRC_EXTERN);
}
BENCHMARK(BM_FallingReadingDropped);

void BM_RisingReadingWithEveryCopy(benchmark::State& state) {
  WORLD& w = world();
  if (!w.ready()) {
    state.SkipWithError("no meter");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    w.selected->setvalue(w.risinglevel(i, &w.selected, 1), CHANGE_ORIGIN(2), SRC_EXTERN);
    i++;
  }
}
BENCHMARK(BM_RisingReadingWithEveryCopy);

// The mean of many runs of fn, in microseconds.
template <class FN>
double meanus(int runs, FN fn) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; i++) fn(i);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         runs;
}

void printfigure(const char* what, double value, const char* unit, double target, bool stored) {
  std::printf("%s: %.3f %s; target under %.1f %s: %s%s\n", what, value, unit, target, unit,
              value < target ? "met" : "MISSED", stored ? "" : " (a copy was not stored)");
}

// The figures against their targets.
void printmeters() {
  WORLD& w = world();
  if (!w.ready()) return;
  const double block = meanus(20000, [&](int b) { w.block(b); });
  printfigure("block of 96 engine readings, half rising, half falling", block, "us",
              TARGET_BLOCK_US, true);
  w.selected->storevalue(0);
  w.selected->setvalue(230, CHANGE_ORIGIN(2), SRC_EXTERN);
  const double dropped =
      meanus(2000000, [&](int) { w.selected->setvalue(10, CHANGE_ORIGIN(2), SRC_EXTERN); }) *
      1000.0;
  printfigure("falling reading dropped", dropped, "ns", TARGET_DROPPED_NS,
              w.selected->getvalue() == 230);
  bool stored = true;
  const double rising = meanus(500000, [&](int i) { stored = w.rise(i) && stored; });
  printfigure("rising reading to its last copy (recorder strip, work strip, SELECT)", rising, "us",
              TARGET_RISING_US, stored);
}

}  // namespace

int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  printmeters();
  benchmark::Shutdown();
  return 0;
}
