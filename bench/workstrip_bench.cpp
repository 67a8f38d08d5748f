// Work strips: a panel fader input on a work strip whose channel is shown on eight work
// strips, a recorder strip and the selected-channel section (input to the last copy: the
// strip's touch, the channel's fader and every other place that shows it); and a step of a
// work strip's EQ knob to the channel band's engine-direct binding (the step reaches the
// binding's queue). The console is 32 channels with seven EQ bands, 8 work strips and one
// recorder section, compiled from a description held in memory. Targets: the fader input
// under 5 microseconds, the EQ step under 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/largeconsole.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/objectlayer.h"

namespace {

constexpr int CHANNEL = 3;
constexpr int STRIPS = 8;
constexpr double TARGET_FADER_US = 5.0;
constexpr double TARGET_STEP_US = 1.0;

std::string description() {
  const std::string band =
      "    OBJECT ON ( range=2 )\n    OBJECT EQTYPE ( range=6 )\n    OBJECT GAIN ( range=100 )\n"
      "    OBJECT FREQUENCY ( range=100 )\n    OBJECT Q ( range=100 )\n";
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=8 ) {\n"
         "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT PICTURE\n   OBJECT ON\n"
         "   OBJECT LEVEL ( range=1024 )\n   OBJECT FADERTOUCH ( range=2 )\n"
         "   OBJECT UPDOWN ( count=2 range=2 )\n   OBJECT ATM ( count=4 )\n"
         "   SECTION EQBAND ( count=3 ) {\n    OBJECT ON ( range=2 )\n    OBJECT GAIN ( range=100 )\n"
         "    OBJECT GAINH ( range=100 )\n   }\n  }\n }\n"
         " SECTION ORV ( count=1 ) {\n  SECTION CHAN ( count=32 ) {\n   OBJECT SEL\n"
         "   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n   OBJECT FADEUP\n   OBJECT FADEDN\n"
         "  }\n }\n"
         " SECTION SELECT {\n  OBJECT ON\n  OBJECT LEVEL ( range=1024 )\n"
         "  SECTION EQBAND ( count=7 ) {\n" + band + "  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=32 ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT EQON\n   OBJECT EQEXIST\n   OBJECT CUREQ ( range=8 )\n"
         "   SECTION EQBAND ( count=7 ) {\n" + band + "   }\n"
         "  }\n }\n"
         " SECTION MONLOWER {\n  SECTION GROUP {\n   OBJECT SUB\n  }\n }\n"
         "}\n";
}

struct WORLD {
  WORLD() {
    benchconsole::buildtext(core, description());
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    for (int s = 0; s < STRIPS; s++) {
      object("WORK/CHAN/SELTYPE", s)->storevalue(CHANTYPE_CHANNEL);
      object("WORK/CHAN/SELNO", s)->storevalue(CHANNEL + 1);
    }
    object("MIX/CHAN/SEL", CHANNEL)->storevalue(1);
    if (auto* c = dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", CHANNEL))) c->select(SRC_UI);
    fader = object("WORK/CHAN/LEVEL", 0);
    copies[0] = object("MIX/CHAN/LEVEL", CHANNEL);
    copies[1] = object("ORV/CHAN/LEVEL", 0, CHANNEL);
    copies[2] = object("SELECT/LEVEL");
    copies[3] = object("WORK/CHAN/LEVEL", STRIPS - 1);
    knob = object("WORK/CHAN/EQBAND/GAIN", 0, 1);
    band = object("MIX/CHAN/EQBAND/GAIN", CHANNEL, 3);
    if (band != nullptr) band->addsubobject(newsubobject(SUBOBJ_ENGINE_DIRECT));
  }
  ~WORLD() {
    core.stopthreads();
    thecore = nullptr;
  }
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type, i1, i2) : nullptr;
  }
  // A panel fader input on strip 0; true when every copy holds the position.
  bool move(int32_t v) {
    fader->input(v, 1.0, 0.0);
    for (AOBJECT* c : copies) {
      if (c == nullptr || c->getvalue() != v) return false;
    }
    return true;
  }
  // One knob step. The binding stays queued after the first (nothing takes the engine
  // queue here), so the steps add up on the channel band.
  void step(int) { knob->adddelta(1, CHANGE_ORIGIN(3)); }

  VORTHANE core;
  AOBJECT* fader = nullptr;
  AOBJECT* copies[4] = {};
  AOBJECT* knob = nullptr;
  AOBJECT* band = nullptr;
};

WORLD& world() {
  static WORLD w;
  return w;
}

int32_t position(int i) { return 600 + (i & 255); }

void BM_WorkFaderInput(benchmark::State& state) {
  WORLD& w = world();
  if (w.fader == nullptr || !w.move(1)) {
    state.SkipWithError("the fader's copies are missing");
    return;
  }
  int i = 0;
  for (auto _ : state) w.fader->input(position(i++), 1.0, 0.0);
}
BENCHMARK(BM_WorkFaderInput);

void BM_WorkEqStep(benchmark::State& state) {
  WORLD& w = world();
  if (w.knob == nullptr || w.band == nullptr) {
    state.SkipWithError("no knob or band");
    return;
  }
  int i = 0;
  for (auto _ : state) w.step(i++);
}
BENCHMARK(BM_WorkEqStep);

template <class FN>
double meanus(int runs, FN fn) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; i++) fn(i);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         runs;
}

void printfigures() {
  WORLD& w = world();
  if (w.fader == nullptr || w.knob == nullptr || w.band == nullptr) return;
  constexpr int RUNS = 200000;
  bool stored = true;
  const double fader = meanus(RUNS, [&](int i) { stored = w.move(position(i)) && stored; });
  std::printf("work fader input to its last copy (channel, recorder strip, SELECT, 7 strips): "
              "%.3f us; target under %.1f us: %s%s\n",
              fader, TARGET_FADER_US, fader < TARGET_FADER_US ? "met" : "MISSED",
              stored ? "" : " (a copy was not stored)");
  const int32_t before = w.band->delta.load();
  const double step = meanus(RUNS, [&](int i) { w.step(i); });
  const bool reached = w.band->delta.load() - before == RUNS;
  std::printf("work EQ knob step to the engine-direct binding: %.3f us; target under %.1f us: "
              "%s%s\n",
              step, TARGET_STEP_US, step < TARGET_STEP_US ? "met" : "MISSED",
              reached ? "" : " (a step was lost)");
}

}  // namespace

int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  printfigures();
  benchmark::Shutdown();
  return 0;
}
