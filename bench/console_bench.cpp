// Benchmark: compile and build (the core's start) of the demo console and of a generated
// large console (96 channels, 24 mix buses, 24 aux sends, 48 work strips), with the peak
// resident memory of the process during the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <unistd.h>

#include "bench/largeconsole.h"
#include "config/comperr.h"
#include "core/vorthane.h"
#include "objects/objectlayer.h"

namespace fs = std::filesystem;
using benchconsole::largeconsole;

namespace {

// Peak resident memory of the process in kB (VmHWM), after the peak was reset.
long peakkb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

void resetpeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void build(benchmark::State& state, const fs::path& folder) {
  std::string configfolder;
  resetpeak();
  for (auto _ : state) {
    installobjectlayer();
    VORTHANE core;
    thecore = &core;
    core.mediasense = false;
    core.init();
    const int code = benchconsole::buildconsole(core, folder, configfolder);
    if (code >= 0) state.SkipWithError(("compile error " + std::to_string(code)).c_str());
    core.stopthreads();
    thecore = nullptr;
  }
  state.counters["peak_kB"] = double(peakkb());
}

void BM_BuildDemoConsole(benchmark::State& state) { build(state, benchconsole::demofolder()); }
BENCHMARK(BM_BuildDemoConsole)->Unit(benchmark::kMillisecond);

void BM_BuildLargeConsole(benchmark::State& state) {
  static const fs::path folder = largeconsole();
  build(state, folder);
}
BENCHMARK(BM_BuildLargeConsole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
