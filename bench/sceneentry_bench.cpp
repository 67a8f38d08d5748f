// Benchmark: the scene list and the scene tree. A list step (nextscene, prevscene) and a
// scroll over an index of 10,000 cues (100 acts x 10 scenes x 10 cues) at each list level,
// target under 20 us a step; a paste (copy) of an act of 1,000 cues on tmpfs, target 2,000
// cues a second. The list runs without a console (nothing to draw); the paste writes each
// cue whole and synced, as the console does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/enginekinds.h"
#include "objects/consolestate.h"
#include "objects/scenefiles.h"

namespace {

namespace fs = std::filesystem;

void fillindex() {
  CONSOLESTATE& cs = consolestate;
  if (cs.scenecount == 10000) return;
  cs.sceneindex.removeall();
  cs.scenecount = 0;
  for (int a = 0; a < 100; a++)
    for (int s = 0; s < 10; s++)
      for (int c = 0; c < 10; c++) {
        SCENEDATA e;
        e.key = scenekey(a, s, c);
        cs.sceneindex.setatgrow(cs.scenecount++, e);
      }
}

void BM_ListStep(benchmark::State& state) {
  fillindex();
  CONSOLESTATE& cs = consolestate;
  cs.scenelevel = static_cast<int32_t>(state.range(0));
  cs.scenecursor = 5000;
  bool forward = true;
  for (auto _ : state) {
    if (forward)
      cs.nextscene();
    else
      cs.prevscene();
    if (cs.scenecursor >= cs.scenecount - 1) forward = false;
    if (cs.scenecursor <= 0) forward = true;
    benchmark::DoNotOptimize(cs.scenecursor);
  }
  state.SetLabel("target < 20 us");
}
BENCHMARK(BM_ListStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ScrollList(benchmark::State& state) {
  fillindex();
  CONSOLESTATE& cs = consolestate;
  cs.scenelevel = static_cast<int32_t>(state.range(0));
  int cursor = 0;
  for (auto _ : state) {
    cs.scenecursor = cursor;
    cursor = (cursor + 997) % cs.scenecount;
    cs.scrolllist();
    benchmark::DoNotOptimize(cs.listtop);
  }
  state.SetLabel("target < 20 us");
}
BENCHMARK(BM_ScrollList)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// An act of 1,000 cues (10 scenes x 100 cues) pasted as a copy to another act, on tmpfs.
void BM_Paste1000(benchmark::State& state) {
  const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path root = base / ("kvx_bench_paste_" + std::to_string(getpid()));
  fs::create_directories(root / "work");
  fs::create_directories(root / "c");
  const fs::path previous = fs::current_path();
  fs::current_path(root / "work");
  setenv("KVX_DRIVE_C", (root / "c").c_str(), 1);
  snprintf(sceneroot, SCENEROOTSIZE, "C:\\Korvo Scenes\\thu");
  const fs::path set = root / "c" / "Korvo Scenes" / "thu" / "set01";
  const std::string body = "[RECALL]\n" + std::string(2000, 'x') + "\n[ERGO]\n[ACRONYM]\n";
  for (int s = 0; s < 10; s++) {
    char scene[32];
    snprintf(scene, sizeof scene, "act01/scene%02d", s);
    fs::create_directories(set / scene);
    for (int c = 0; c < 100; c++) {
      char name[64];
      snprintf(name, sizeof name, "%s/cue%02d Cue %d.ccf", scene, c, c);
      std::ofstream(set / name) << body;
    }
  }
  CONSOLESTATE& cs = consolestate;
  cs.currentset = 0;
  cs.scenelevel = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(set / "act02");
    cs.buildsceneindex(0);
    cs.scenecursor = cs.findscene(scenekey(1, 0, 0));
    cs.scenedestkey[0] = 2, cs.scenedestkey[1] = 0, cs.scenedestkey[2] = 0;
    cs.moveflag = 0;
    cs.insertflag = 0;
    state.ResumeTiming();
    if (!cs.pastescenes()) state.SkipWithError("paste failed");
  }
  state.counters["cues/s"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
  state.SetLabel("target 2000 cues/s");
  fs::current_path(previous);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_Paste1000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
