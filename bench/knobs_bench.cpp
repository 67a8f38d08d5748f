// Knob inputs on one thread. A function knob of the EQ page turned on the selected channel:
// the encoder arithmetic, the knob lock, the page dispatch and the relative step passed by
// SELECT's band to the selected channel's band and queued by its engine-direct binding ("Local Engine Out" is not
// running, so the binding stays queued once and the steps add up). A plain encoder with one
// view binding turned to its value: the arithmetic, the setter and the view queue.
// Targets: at least 1 million function-knob inputs per second; a plain encoder input under
// 300 ns.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/largeconsole.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "core/vorthane.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/objectlayer.h"
#include "objects/pots.h"

namespace {

constexpr double TARGET_FUNCTION_PER_S = 1e6;
constexpr double TARGET_PLAIN_NS = 300.0;

std::string description() {
  return "HIERARCHY {\n"
         " SECTION ANCIL {\n  SECTION UPPER {\n   OBJECT UKNOBS ( count=16 range=128 )\n  }\n }\n"
         " SECTION SELECT {\n  OBJECT CHNUM\n  OBJECT CHANLOCK ( range=2 )\n"
         "  SECTION LABELS {\n   OBJECT ACTIVE ( count=3 )\n  }\n"
         "  SECTION EQBAND ( count=4 ) {\n   OBJECT SEL ( range=2 )\n   OBJECT ON ( range=2 )\n"
         "   OBJECT GAIN ( range=100 )\n   OBJECT FREQUENCY ( range=100 )\n"
         "   OBJECT Q ( range=100 )\n   OBJECT EQTYPE ( range=8 )\n  }\n"
         " }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=4 ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED ( range=4 )\n   OBJECT ON\n"
         "   OBJECT LEVEL ( range=1024 )\n   OBJECT CUREQ ( range=4 )\n"
         "   SECTION EQBAND ( count=4 ) {\n    OBJECT ON ( range=2 )\n"
         "    OBJECT EQTYPE ( range=8 )\n    OBJECT GAIN ( range=100 )\n"
         "    OBJECT FREQUENCY ( range=100 )\n    OBJECT Q ( range=100 )\n   }\n  }\n }\n"
         "}\n"
         "CONNECTION {\n SECTION MIX {\n  SECTION CHAN {\n   SECTION EQBAND {\n    OBJECT GAIN {\n"
         "     ENGINE ( class=DIRECT addr=CHAN*16+100+EQBAND )\n    }\n   }\n  }\n }\n}\n";
}

struct NOOPSLIDER : VIEWSLIDER {
  void update(int32_t) override {}
};

struct WORLD {
  WORLD() {
    benchconsole::buildtext(core, description());
    consolestate.selchan = {1, CHANTYPE_CHANNEL};
    consolestate.fmode = 51;
    consolestate.eqbandsel = 2;
    function = object("ANCIL/UPPER/UKNOBS", 8);
    gain = object("MIX/CHAN/EQBAND/GAIN", 1, 2);  // SELECT's band passes steps to it
    plain.type = 1;  // no knob of its own kind: the plain encoder
    plain.range = 0;
    auto* b = static_cast<SUBOBJECT_VIEW_SLIDER*>(newsubobject(SUBOBJ_VIEW_SLIDER));
    b->widget = new NOOPSLIDER;
    plain.addsubobject(b);
  }
  ~WORLD() {
    core.stopthreads();
    plain.freemembers();
    thecore = nullptr;
  }
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type, i1, i2) : nullptr;
  }
  bool ready() const { return function != nullptr && gain != nullptr; }
  // A turn of one step up or down, alternating so the knob's neighbours stay in range.
  void turnfunction(int i) { function->input((i & 1) != 0 ? 65535 : 1, 1.0, 0.0); }
  void turnplain(int i) { plain.input((i & 1) != 0 ? 65535 : 1, 1.0, 0.0); }

  VORTHANE core;
  AOBJECT* function = nullptr;
  AOBJECT* gain = nullptr;
  AOBJECT_DELTAKNOB plain;
};

WORLD& world() {
  static WORLD w;
  return w;
}

void BM_FunctionKnobEqStep(benchmark::State& state) {
  WORLD& w = world();
  if (!w.ready()) {
    state.SkipWithError("the function knob or the EQ gain is missing");
    return;
  }
  int i = 0;
  for (auto _ : state) w.turnfunction(i++);
}
BENCHMARK(BM_FunctionKnobEqStep);

void BM_PlainEncoderToItsValue(benchmark::State& state) {
  WORLD& w = world();
  int i = 0;
  for (auto _ : state) w.turnplain(i++);
}
BENCHMARK(BM_PlainEncoderToItsValue);

template <class FN>
double meanns(int runs, FN fn) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; i++) fn(i);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
             .count() /
         runs;
}

void printknobs() {
  WORLD& w = world();
  if (!w.ready()) return;
  const int32_t before = w.gain->delta.load();
  constexpr int RUNS = 1000001;  // odd: the steps add up to one
  const double function = meanns(RUNS, [&](int i) { w.turnfunction(i); });
  const bool reached = w.gain->delta.load() - before == 1;
  const double persecond = 1e9 / function;
  std::printf("function knob on the EQ page to the step queued for its engine binding: %.2f M "
              "inputs/s; target at least %.1f M/s: %s%s\n",
              persecond / 1e6, TARGET_FUNCTION_PER_S / 1e6,
              persecond >= TARGET_FUNCTION_PER_S ? "met" : "MISSED",
              reached ? "" : " (the steps did not reach the binding's object)");
  const int32_t start = w.plain.getvalue();
  const double plain = meanns(RUNS, [&](int i) { w.turnplain(i); });
  std::printf("plain encoder input to its value (one view binding): %.1f ns; target under "
              "%.0f ns: %s%s\n",
              plain, TARGET_PLAIN_NS, plain < TARGET_PLAIN_NS ? "met" : "MISSED",
              w.plain.getvalue() == start + 1 ? "" : " (the value did not follow)");
}

}  // namespace

int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  printknobs();
  benchmark::Shutdown();
  return 0;
}
