// setvalue throughput: one object with 0, 1 or 4 bindings (view, panel, graphic console and
// engine), from one thread and from four threads on objects of their own; and setbypath on
// the long acronym path of an EQ band gain with one view binding. No thread drains the
// queues: after the first change each binding stays queued, as it does while an output
// thread is busy, so the figures are the cost of the store and the notification alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "config/treeitem.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/objectlayer.h"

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
    installobjectlayer();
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

// root -> MIX -> 48 CHAN -> 4 EQBAND -> GAIN, each level with its OBJECT item (the acronym
// tries hang on the items), the gains with a view binding; built on a core of its own.
struct PATHWORLD {
  PATHWORLD() {
    initobjtypes();
    core.init();
    core.rootobject = new AOBJECT_ROOT;
    core.rootobject->allocmembers(objtype(0).children);
    TREEITEM* item = new TREEITEM_HIERARCHY;
    item->context = &core;
    item->runtimeobject = core.rootobject;
    core.rootobject->item = item;
    core.rootitem->addchild(item);
    constexpr int mix = typeofpath("MIX");
    constexpr int chan = typeofpath("MIX/CHAN");
    constexpr int band = typeofpath("MIX/CHAN/EQBAND");
    constexpr int gain = typeofpath("MIX/CHAN/EQBAND/GAIN");
    AOBJECT* m = add(core.rootobject, mix, 1);
    AOBJECT* c = add(m, chan, 48);
    AOBJECT* b = add(c, band, 4);
    AOBJECT* g = add(b, gain, 1);
    g->range = 1024;
    SUBOBJECT* view = newsubobject(SUBOBJ_VIEW_SLIDER);
    static_cast<SUBOBJECT_VIEW_SLIDER*>(view)->widget = new SLIDER;
    g->addsubobject(view);
    core.rootobject->replicate();
    core.rootitem->buildacronyms();
    core.hierarchyready = 1;
    target = core.getobject(gain, 47, 3);
    if (target != nullptr) core.pathname(path, sizeof path, target);
  }
  AOBJECT* add(AOBJECT* parent, int type, int count) {
    AOBJECT* e = parent->buildelement0<AOBJECT>(objtype(type).slot, count);
    e->type = type;
    e->classcode = 1;
    if (objtype(type).children > 0) e->allocmembers(objtype(type).children);
    TREEITEM* item = new TREEITEM_OBJECT;
    item->context = &core;
    item->runtimeobject = e;
    e->item = item;
    parent->item->addchild(item);
    return e;
  }
  VORTHANE core;
  AOBJECT* target = nullptr;
  char path[64] = {};
};

void BM_SetByPath(benchmark::State& state) {
  VORTHANE* before = thecore;
  static PATHWORLD* w = new PATHWORLD;  // kept for the life of the program
  thecore = &w->core;
  if (w->target == nullptr) {
    state.SkipWithError("no object at the path");
    thecore = before;
    return;
  }
  const char* values[2] = {"17", "18"};
  int k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(w->core.setbypath(w->path, values[k ^= 1], false, SRC_REMOTE, false));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(w->path);
  thecore = before;
}

BENCHMARK(BM_SetByPath);

}  // namespace

int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  world();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("setvalue: ops/s is the total over all threads of a run (real time)\n");
  return 0;
}
