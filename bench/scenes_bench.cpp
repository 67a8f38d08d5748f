// Benchmark: the scene index, the cross fade and the cue files. The index of 10,000 cues
// (100 acts x 10 scenes x 10 cues) built warm, target under 100 ms; one cross-fade tick with
// every fader and pan of the generated large console fading, target under 1 ms; the store
// and the recall of the large console's cue, target under 5 ms without syncing to the disk
// (printed with the sync too).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include "bench/largeconsole.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "objects/consolestate.h"
#include "objects/objectlayer.h"
#include "objects/scenefiles.h"
#include "platform/savefile.h"

namespace {

namespace fs = std::filesystem;

// A working folder and drive C of their own for the process.
struct FOLDERS {
  fs::path root;
  FOLDERS() {
    root = fs::temp_directory_path() / ("kvx_bench_scenefiles_" + std::to_string(getpid()));
    fs::create_directories(root / "work");
    fs::create_directories(root / "c");
    fs::current_path(root / "work");
    setenv("KVX_DRIVE_C", (root / "c").c_str(), 1);
    snprintf(sceneroot, SCENEROOTSIZE, "C:\\Korvo Scenes\\thu");
  }
  ~FOLDERS() {
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(root, ec);
  }
};

FOLDERS& folders() {
  static FOLDERS f;
  return f;
}

// The large console with its channels' fades on, built once.
struct LARGE {
  VORTHANE core;
  std::string folder;
  bool ok = false;
  LARGE() {
    thecore = &core;
    core.mediasense = false;
    core.init();
    const auto dir = benchconsole::largeconsole("scenes", [](const char*, std::string&) {});
    ok = benchconsole::buildconsole(core, dir, folder) < 0;
    folders();  // the working folder changes after the build
    consolestate.currentset = 0;
  }
  ~LARGE() {
    core.stopthreads();
    thecore = nullptr;
  }
};

LARGE& large() {
  static LARGE console;
  return console;
}

void BM_SceneIndex10000(benchmark::State& state) {
  const fs::path set = folders().root / "c" / "Korvo Scenes" / "thu" / "set02";
  if (!fs::exists(set)) {
    for (int a = 0; a < 100; a++) {
      for (int s = 0; s < 10; s++) {
        char folder[64];
        snprintf(folder, sizeof folder, "act%02d/scene%02d", a, s);
        fs::create_directories(set / folder);
        for (int c = 0; c < 10; c++) {
          char name[32];
          snprintf(name, sizeof name, "cue%02d Cue %d.ccf", c, c);
          std::ofstream(set / folder / name) << "[RECALL]\n";
        }
      }
    }
  }
  consolestate.buildsceneindex(1);  // warm
  for (auto _ : state) consolestate.buildsceneindex(1);
  state.counters["cues"] = consolestate.scenecount;
}
BENCHMARK(BM_SceneIndex10000)->Unit(benchmark::kMillisecond);

// Every channel fader and pan of the console in the fade queue, mid-way through a fade that
// never ends; each tick moves them all and queues them again.
void BM_CrossFadeTick(benchmark::State& state) {
  LARGE& l = large();
  if (!l.ok) {
    state.SkipWithError("the large console did not build");
    return;
  }
  int fading = 0;
  std::function<void(AOBJECT*)> walk = [&](AOBJECT* o) {
    if (o->nmembers == 0) {
      const int kind = o->automationkind();
      if ((kind == 1 || kind == 2) && o->range > 1) {
        SCOPEDLOCK lock(l.core.queues.fadequeue.lock);
        o->scenestart = 0;
        o->scenetarget = o->range - 1;
        o->scenestarttime = 0;
        o->scenefade = INT64_MAX / 4;
        l.core.queues.fadequeue.push(o);
        fading++;
      }
      return;
    }
    for (int slot = 0; slot < o->nmembers; slot++)
      for (int i = 0; i < o->membercount[slot]; i++) walk(o->members[slot][i]);
  };
  walk(l.core.rootobject);
  int64_t now = 1000000000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(l.core.crossfadetick(now));
    now += 25000000;
  }
  state.counters["fading"] = fading;
  l.core.queues.fadequeue.clear();
  l.core.queues.requeue.clear();
  walk = [&](AOBJECT* o) {
    o->scenenext = nullptr;
    for (int slot = 0; slot < o->nmembers; slot++)
      for (int i = 0; i < o->membercount[slot]; i++) walk(o->members[slot][i]);
  };
  walk(l.core.rootobject);
}
BENCHMARK(BM_CrossFadeTick)->Unit(benchmark::kMicrosecond);

void storecue(benchmark::State& state, bool sync) {
  LARGE& l = large();
  if (!l.ok) {
    state.SkipWithError("the large console did not build");
    return;
  }
  plat::setsavesync(sync);
  consolestate.currentkey = scenekey(1, 2, 3);
  bool ok = true;
  for (auto _ : state) ok = consolestate.storecue() && ok;
  plat::setsavesync(true);
  if (!ok) state.SkipWithError("a store failed");
}
void BM_StoreCueNoSync(benchmark::State& state) { storecue(state, false); }
void BM_StoreCueSynced(benchmark::State& state) { storecue(state, true); }
BENCHMARK(BM_StoreCueNoSync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreCueSynced)->Unit(benchmark::kMillisecond);

// The recall reads the cue and sets and queues what differs; the scene threads' share (the
// queued changes) is applied outside the timing. Two cues that differ in every channel
// control are recalled in turn.
void BM_RecallCue(benchmark::State& state) {
  LARGE& l = large();
  if (!l.ok) {
    state.SkipWithError("the large console did not build");
    return;
  }
  plat::setsavesync(false);
  for (int c = 0; c < 2; c++) {
    int k = 0;
    std::function<void(AOBJECT*)> walk = [&](AOBJECT* o) {
      if (o->nmembers == 0) {
        if (o->parent != nullptr && (objtype(o->type).flags & 0x4) != 0 && o->range > 1)
          o->change((++k * 37 + c * 11 + 1) % o->range, SRC_UI);
        return;
      }
      for (int slot = 0; slot < o->nmembers; slot++)
        for (int i = 0; i < o->membercount[slot]; i++) walk(o->members[slot][i]);
    };
    walk(l.core.rootobject);
    consolestate.currentkey = scenekey(1, 2, 5 + c);
    consolestate.storecue();
  }
  plat::setsavesync(true);
  bool ok = true;
  int which = 0;
  for (auto _ : state) {
    consolestate.currentkey = scenekey(1, 2, 5 + which);
    ok = consolestate.loadcue() && ok;
    state.PauseTiming();
    l.core.scenechangepass();
    while (l.core.queues.fadequeue.head != nullptr) l.core.crossfadetick(INT64_MAX / 2);
    which ^= 1;
    state.ResumeTiming();
  }
  if (!ok) state.SkipWithError("a recall failed");
}
BENCHMARK(BM_RecallCue)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  large();  // built before the working folder moves
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
