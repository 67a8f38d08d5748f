// setvalue throughput: one object with 0, 1 or 4 bindings (view, panel, graphic console and
// engine), from one thread and from four threads on objects of their own. No thread drains
// the queues: after the first change each binding stays queued, as it does while an output
// thread is busy, so the figures are the cost of the store and the notification alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "core/objtype.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "core/vorthane.h"
#include "objects/aobject.h"

namespace {

constexpr int MAXTHREADS = 4;
constexpr int TYPE_ENGINE = 350;  // XPORT/TIMECODE/LOCATE: engine-linked

struct SLIDER : VIEWSLIDER {
  void update(int32_t) override {}
};

// The kinds attached for a count of bindings.
constexpr int BINDINGKINDS[] = {SUBOBJ_VIEW_SLIDER, SUBOBJ_HWOUT_INT, SUBOBJ_GRC_OUT,
                                SUBOBJ_ENGINE_INT};

struct WORLD {
  WORLD() {
    initobjtypes();
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    for (int n : {0, 1, 4}) {
      for (int t = 0; t < MAXTHREADS; t++) {
        AOBJECT& o = objects[n][t];
        o.type = TYPE_ENGINE;
        o.range = 1024;
        for (int k = 0; k < n; k++) {
          SUBOBJECT* b = newsubobject(BINDINGKINDS[k]);
          if (b->kind == SUBOBJ_VIEW_SLIDER) static_cast<SUBOBJECT_VIEW_SLIDER*>(b)->widget = new SLIDER;
          o.addsubobject(b);
        }
      }
    }
  }
  std::unique_ptr<VORTHANE> core;
  AOBJECT objects[5][MAXTHREADS];
};

WORLD& world() {
  static WORLD w;
  return w;
}

void BM_SetValue(benchmark::State& state) {
  AOBJECT& o = world().objects[state.range(0)][state.thread_index()];
  int32_t v = 0;
  for (auto _ : state) {
    v = (v + 1) & 1023;
    benchmark::DoNotOptimize(o.setvalue(v, CHANGE_ORIGIN(1), SRC_UI));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["ops/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SetValue)->ArgName("bindings")->Arg(0)->Arg(1)->Arg(4)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  world();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("setvalue: ops/s is the total over all threads of a run (real time)\n");
  return 0;
}
