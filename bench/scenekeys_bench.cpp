// Benchmark: the engine's time code and the set page's copy. One time-code report from the
// engine (four TCLED and eight TCPOINT sets, the display drawn), target under 5 us; the
// copy of a set whose cue tree holds 500 cue files into another set, the change to the copy
// included, target under 500 ms (with the disk syncs; printed without them too).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/largeconsole.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "objects/consolestate.h"
#include "objects/keypadjobs.h"
#include "objects/objectlayer.h"
#include "platform/savefile.h"

namespace {

namespace fs = std::filesystem;

// A working folder and drive C of their own for the process.
struct FOLDERS {
  fs::path root;
  FOLDERS() {
    root = fs::temp_directory_path() / ("kvx_bench_scenekeys_" + std::to_string(getpid()));
    fs::create_directories(root / "work" / "Config");
    fs::create_directories(root / "work" / "temp");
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

// The large console with the transport's time-code display and its points.
struct CONSOLE {
  VORTHANE core;
  std::string folder;
  int error = -1;  // the compile error of the build, -1 when none
  bool ok = false;
  CONSOLE() {
    thecore = &core;
    core.mediasense = false;
    core.init();
    // The demo's transport already has its time-code display: four LEDs and eight points.
    const auto dir = benchconsole::largeconsole("scenekeys", [](const char*, std::string&) {});
    error = benchconsole::buildconsole(core, dir, folder);
    ok = error < 0;
    folders();
  }
  ~CONSOLE() {
    core.stopthreads();
    thecore = nullptr;
  }
};

CONSOLE& console() {
  static CONSOLE c;
  return c;
}

void BM_EngineTimeCodeReport(benchmark::State& state) {
  CONSOLE& c = console();
  if (!c.ok) {
    state.SkipWithError(("the console did not build: compile error " + std::to_string(c.error)).c_str());
    return;
  }
  AOBJECT* leds[4];
  AOBJECT* points[8];
  const int ledtype = typeofpath("XPORT/TIMECODE/LED");
  const int pointtype = typeofpath("XPORT/TIMECODE/POINT");
  for (int k = 0; k < 4; k++) leds[k] = c.core.getobject(ledtype, k);
  for (int k = 0; k < 8; k++) points[k] = c.core.getobject(pointtype, k);
  for (AOBJECT* o : leds) {
    if (o == nullptr) {
      state.SkipWithError("no time-code display");
      return;
    }
  }
  for (AOBJECT* o : points) {
    if (o == nullptr) {
      state.SkipWithError("no time-code points");
      return;
    }
  }
  int32_t frame = 0;
  for (auto _ : state) {
    frame = (frame + 1) % 30;
    for (int k = 0; k < 4; k++) leds[k]->setvalue(k == 3 ? frame : 10 + k, CHANGE_ORIGIN(1), SRC_EXTERN);
    for (int k = 0; k < 8; k++) points[k]->setvalue((frame + k) & 1, CHANGE_ORIGIN(1), SRC_EXTERN);
  }
}
BENCHMARK(BM_EngineTimeCodeReport)->Unit(benchmark::kMicrosecond);

// Set 2 with a named ERGO file, a strip image and 500 cues (5 acts x 10 scenes x 10 cues),
// copied into set 5; the console then works on set 5 and goes back to set 2 outside the
// timing.
void copyset500(benchmark::State& state, bool sync) {
  CONSOLE& c = console();
  if (!c.ok) {
    state.SkipWithError(("the console did not build: compile error " + std::to_string(c.error)).c_str());
    return;
  }
  const fs::path work = folders().root / "work";
  const fs::path set = folders().root / "c" / "Korvo Scenes" / "thu" / "set02";
  if (!fs::exists(set)) {
    std::ofstream(work / "Config" / "set02 Show.ecf") << "";
    std::ofstream(work / "Config" / "set02.bmp") << std::string(1024, 'B');
    for (int a = 1; a <= 5; a++)
      for (int s = 1; s <= 10; s++) {
        char folder[64];
        snprintf(folder, sizeof folder, "act%02d/scene%02d", a, s);
        fs::create_directories(set / folder);
        for (int q = 1; q <= 10; q++) {
          char name[32];
          snprintf(name, sizeof name, "cue%02d Cue.ccf", q);
          std::ofstream(set / folder / name) << "[RECALL]\nMIX/CHAN[1]/LEVEL 500\n[ERGO]\n";
        }
      }
  }
  plat::setsavesync(sync);
  consolestate.currentset = 1;
  for (auto _ : state) {
    copyset(1, 4, SRC_UI);
    state.PauseTiming();
    consolestate.currentset = 1;
    state.ResumeTiming();
  }
  plat::setsavesync(true);
}
void BM_CopySet500CuesSynced(benchmark::State& state) { copyset500(state, true); }
void BM_CopySet500CuesNoSync(benchmark::State& state) { copyset500(state, false); }
BENCHMARK(BM_CopySet500CuesSynced)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopySet500CuesNoSync)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  console();  // built before the working folder moves
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
