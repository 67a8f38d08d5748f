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

#include "config/comperr.h"
#include "core/vorthane.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* FILES[] = {"korvoc01.xmc", "hardware.xmc", "THUengine.xmc",
                                 "monitor.xmc",  "video.xmc",    "views.xmc",
                                 "micpre.xmc"};

fs::path demofolder() {
  return fs::path(__FILE__).parent_path().parent_path() / "consoles" / "demo";
}

std::string readfile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The demo console grown: the counts raised and every panel control given its own address
// on one unit per section, so that no unit number runs past the panel's units.
fs::path largeconsole() {
  fs::path dir = fs::temp_directory_path() / ("kvx_bench_console_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* f : FILES) {
    std::string text = readfile(demofolder() / f);
    text = std::regex_replace(text, std::regex("#define NCHAN 16"), "#define NCHAN 96");
    text = std::regex_replace(text, std::regex("#define NBUS 4"), "#define NBUS 24");
    text = std::regex_replace(text, std::regex("#define NAUX 4"), "#define NAUX 24");
    text = std::regex_replace(text, std::regex("#define NWORK 8"), "#define NWORK 48");
    text = std::regex_replace(text, std::regex("iplow=CHAN addr=([0-9]+)"), "addr=CHAN*8+$1");
    std::ofstream(dir / f) << text;
  }
  return dir;
}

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
  std::string configfolder = folder.string() + "/";
  resetpeak();
  for (auto _ : state) {
    VORTHANE core;
    thecore = &core;
    core.mediasense = false;
    try {
      core.init();
      core.configfolder = configfolder.c_str();
      for (const char* f : FILES) core.compilefile(f);
      core.start();
    } catch (PROTOCOMPERR code) {
      state.SkipWithError(("compile error " + std::to_string(code)).c_str());
    }
    core.stopthreads();
    thecore = nullptr;
  }
  state.counters["peak_kB"] = double(peakkb());
}

void BM_BuildDemoConsole(benchmark::State& state) { build(state, demofolder()); }
BENCHMARK(BM_BuildDemoConsole)->Unit(benchmark::kMillisecond);

void BM_BuildLargeConsole(benchmark::State& state) {
  static const fs::path folder = largeconsole();
  build(state, folder);
}
BENCHMARK(BM_BuildLargeConsole)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
