// The monitor's timer-1 tick with three watched programs running and the settings kept in
// step, once with everything in step (every value read) and once with the extension-bay model
// changed before every tick (Dovra's and Orvane's values written), and the tools' install of
// a 2,000-file, 100 MB archive against Info-ZIP's `unzip -o` on the same archive. Figures:
// the median of each; targets: the tick under 2 ms, the install within 2 times unzip's.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ardweil/monitor.h"
#include "ardweil/tools.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

struct HOST final : MONITORHOST {
  int64_t clock = 0;
  bool running(const char*) override { return true; }
  bool run(const std::string&) override { return true; }
  void kill(const char*) override {}
  int64_t now() override { return clock; }
  void trace(const std::string&) override {}
};

struct FIXTURE {
  fs::path root, archive;
  FIXTURE() {
    char templ[] = "/tmp/kvxardbenchXXXXXX";
    root = mkdtemp(templ);
    setenv("KVX_REGISTRY_ROOT", (root / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    fs::create_directories(root / "config" / "autostart");
    fs::create_directories(root / "inst" / "Korvo Console");
    fs::create_directories(root / "inst" / "Archive");
    plat::REGKEY run;
    run.open(plat::RUNKEYPATH);
    run.setstring("Tesk", "\"" + (root / "inst" / "Korvo Console" / "tesk_thu").string() + "\"");
    const fs::path src = root / "src";
    uint32_t seed = 1;
    for (int i = 0; i < 2000; ++i) {
      fs::path p = src / ("folder" + std::to_string(i % 20)) / ("file" + std::to_string(i) + (i % 10 == 0 ? ".dll" : ".dat"));
      fs::create_directories(p.parent_path());
      std::string data(50 * 1024, 0);
      for (size_t k = 0; k < data.size(); ++k) {
        seed = seed * 1664525u + 1013904223u;
        data[k] = (k / 64) % 2 ? char('a' + (k % 26)) : char(seed >> 24);
      }
      std::ofstream(p, std::ios::binary) << data;
    }
    archive = root / "inst" / "Archive" / "Dudedevuvor 1.0.0.0 THU.zip";
    std::string cmd = "cd '" + src.string() + "' && zip -r -q '" + archive.string() + "' .";
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
  ~FIXTURE() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

FIXTURE& fixture() {
  static FIXTURE f;
  return f;
}

// state.range(0): 1 when the model changes before every tick (Dovra's and Orvane's values
// written, each write synced to disk), 0 when everything is in step (all values read).
void BM_Tick1ThreeSlotsWithSync(benchmark::State& state) {
  fixture();
  const bool changing = state.range(0) != 0;
  HOST host;
  MONITOR m(host, "1.0.0.0");
  m.start();
  plat::REGKEY common;
  common.create(COMMONKEY);
  common.setstring("MicPreType", "MP4");
  bool flip = false;
  for (auto _ : state) {
    if (changing) {
      state.PauseTiming();
      flip = !flip;
      common.setstring("ZemboExtensionBay", flip ? "LPRA" : "NONE");
      state.ResumeTiming();
    }
    host.clock += 2000;
    m.tick1();
  }
}
BENCHMARK(BM_Tick1ThreeSlotsWithSync)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ToolsInstall(benchmark::State& state) {
  FIXTURE& f = fixture();
  bool busy = false;
  for (auto _ : state) {
    TOOLS tools(busy, [](const std::string&) {});
    ARCHIVEPROGRESS p;
    const TOOLSRESULT r = tools.install(f.archive.filename().string(), p);
    if (r.status != TOOLSSTATUS::DONE) state.SkipWithError(r.report.c_str());
  }
  fs::remove_all(f.root / "inst" / "Korvo Console");
}
BENCHMARK(BM_ToolsInstall)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_UnzipOverwrite(benchmark::State& state) {
  FIXTURE& f = fixture();
  const fs::path target = f.root / "unzipped";
  fs::create_directories(target);
  const std::string cmd = "unzip -o -q '" + f.archive.string() + "' -d '" + target.string() + "'";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("unzip failed");
  fs::remove_all(target);
}
BENCHMARK(BM_UnzipOverwrite)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
