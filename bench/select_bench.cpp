// The selected-channel section: a step of a SELECT EQ knob reaching the selected channel's
// EQ gain, whose engine-direct binding is signalled (the step accumulated for "Local Engine
// Out"); and a panel press of SELECT/ON from its input to the last copy of the channel's
// spread (the channel, its recorder strip, two work strips). The console is 96 channels with
// four EQ bands each, 48 work strips and two recorder sections of 48 strips, compiled from a
// description held in memory; the EQ gains carry an engine-direct binding, nothing else is
// bound. Targets: a knob step under 1 microsecond, a SELECT/ON press under 3.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/largeconsole.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/objectlayer.h"

namespace {

constexpr int CHANNEL = 2;
constexpr int STRIPS[2] = {1, 5};
constexpr double TARGET_STEP_US = 1.0;
constexpr double TARGET_PRESS_US = 3.0;

std::string description() {
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=48 ) {\n"
         "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT PICTURE\n   OBJECT ON\n"
         "   OBJECT LEVEL ( range=1024 )\n   OBJECT FADERTOUCH\n   OBJECT ATM ( count=4 )\n"
         "   OBJECT INJECT\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=48 ) {\n   OBJECT SEL\n"
         "   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n  }\n }\n"
         " SECTION SELECT {\n  OBJECT ON ( range=2 )\n"
         "  SECTION EQBAND ( count=4 ) {\n   OBJECT SEL\n   OBJECT ON\n"
         "   OBJECT GAIN ( range=128 )\n   OBJECT FREQUENCY ( range=128 )\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=96 ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON ( range=2 )\n"
         "   OBJECT LEVEL ( range=1024 )\n   OBJECT EQON\n"
         "   SECTION EQBAND ( count=4 ) {\n    OBJECT ON\n    OBJECT GAIN ( range=128 )\n"
         "    OBJECT FREQUENCY ( range=128 )\n   }\n"
         "  }\n }\n"
         " SECTION MONLOWER {\n  SECTION GROUP {\n   OBJECT SUB\n  }\n }\n"
         "}\n"
         "CONNECTION {\n SECTION MIX {\n  SECTION CHAN {\n   SECTION EQBAND {\n"
         "    OBJECT GAIN {\n     ENGINE ( class=DIRECT addr=CHAN*16+4+EQBAND )\n    }\n"
         "   }\n  }\n }\n}\n";
}

struct WORLD {
  WORLD() {
    benchconsole::buildtext(core, description());
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    consolestate.selchan = {CHANNEL, CHANTYPE_CHANNEL};
    for (int s : STRIPS) {
      object("WORK/CHAN/SELTYPE", s)->storevalue(CHANTYPE_CHANNEL);
      object("WORK/CHAN/SELNO", s)->storevalue(CHANNEL + 1);
    }
    object("MIX/CHAN/SEL", CHANNEL)->storevalue(1);
    knob = object("SELECT/EQBAND/GAIN", 1);
    gain = object("MIX/CHAN/EQBAND/GAIN", CHANNEL, 1);
    key = object("SELECT/ON");
    copies[0] = object("MIX/CHAN/ON", CHANNEL);
    copies[1] = object("ORV/CHAN/ON", 0, CHANNEL);
    copies[2] = object("WORK/CHAN/ON", STRIPS[0]);
    copies[3] = object("WORK/CHAN/ON", STRIPS[1]);
  }
  ~WORLD() {
    core.stopthreads();
    thecore = nullptr;
  }
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type, i1, i2) : nullptr;
  }
  // One step of the knob; true when the channel's gain accumulated it.
  bool step() {
    const int32_t before = gain->delta.load();
    knob->adddelta(1, CHANGE_ORIGIN(3));
    return gain->delta.load() == before + 1;
  }
  // A panel press and release of SELECT/ON; true when every copy shows the key.
  bool press() {
    key->input(1, 1.0, 0.0);
    key->input(0, 1.0, 0.0);
    for (AOBJECT* c : copies) {
      if (c == nullptr || c->getvalue() != key->getvalue()) return false;
    }
    return true;
  }

  VORTHANE core;
  AOBJECT* knob = nullptr;
  AOBJECT* gain = nullptr;
  AOBJECT* key = nullptr;
  AOBJECT* copies[4] = {};
};

WORLD& world() {
  static WORLD w;
  return w;
}

void BM_SelectKnobStep(benchmark::State& state) {
  WORLD& w = world();
  if (w.knob == nullptr || w.gain == nullptr || !w.step()) {
    state.SkipWithError("the step does not reach the channel");
    return;
  }
  for (auto _ : state) w.knob->adddelta(1, CHANGE_ORIGIN(3));
  w.gain->delta.store(0);
}
BENCHMARK(BM_SelectKnobStep);

void BM_SelectOnPress(benchmark::State& state) {
  WORLD& w = world();
  if (w.key == nullptr || !w.press()) {
    state.SkipWithError("the key's copies are missing");
    return;
  }
  for (auto _ : state) {
    w.key->input(1, 1.0, 0.0);
    w.key->input(0, 1.0, 0.0);
  }
}
BENCHMARK(BM_SelectOnPress);

template <class FN>
double meanus(int runs, FN fn) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; i++) fn(i);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         runs;
}

void printfigure(const char* what, double us, double target, bool reached) {
  std::printf("%s: %.3f us; target under %.1f us: %s%s\n", what, us, target,
              us < target ? "met" : "MISSED", reached ? "" : " (a copy was not reached)");
}

void printselect() {
  WORLD& w = world();
  if (w.knob == nullptr || w.key == nullptr) return;
  constexpr int RUNS = 200000;
  bool reached = true;
  const double step = meanus(RUNS, [&](int) { reached = w.step() && reached; });
  printfigure("SELECT EQ knob step to the channel's engine-direct binding", step, TARGET_STEP_US,
              reached);
  w.gain->delta.store(0);
  reached = true;
  // One press and one release per run; the release only lets go of the key.
  const double press = meanus(RUNS, [&](int) { reached = w.press() && reached; });
  printfigure("SELECT/ON panel press (input to the last copy) and release", press,
              TARGET_PRESS_US, reached);
}

}  // namespace

int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  printselect();
  benchmark::Shutdown();
  return 0;
}
