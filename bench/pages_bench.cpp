// The system pages: the refresh of an error already in the list (one and four reporting
// threads), an errors-page draw of eight rows with their label views, and the recorder
// strip map built for two surfaces of 240 strips. The console is 480 channels, two recorder
// surfaces and the system page, compiled from a description held in memory. Targets: a
// refresh under 1 microsecond on one thread, the strip map under 20 microseconds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/largeconsole.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/objectlayer.h"
#include "scenes/syspages.h"

namespace {

// The targets only choose the word printed by printfigures: a figure must be strictly below its
// target to read "met", and a missed one does not change the exit code.
constexpr double TARGET_REFRESH_US = 1.0;
constexpr double TARGET_MAP_US = 20.0;

std::string description() {
  return "HIERARCHY {\n"
         " SECTION ANCIL {\n  SECTION UPPER {\n   SECTION LIBRARY ( count=4 ) {\n"
         "    OBJECT LED ( range=3 )\n   }\n  }\n }\n"
         " SECTION SYSPAGE {\n  OBJECT ERRORS ( range=2 )\n  OBJECT ERRMSG ( count=8 )\n"
         "  OBJECT UP ( range=2 )\n  OBJECT DOWN ( range=2 )\n  OBJECT ESCAPE ( range=2 )\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=480 ) {\n   OBJECT ON ( range=2 )\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=240 ) {\n   OBJECT SEL\n  }\n }\n"
         "}\n"
         "VIEW ( name=system id=1 class=CHILDW format=F0 addr=2 x=0 y=0 w=10 h=10 ) {\n"
         " SECTION SYSPAGE {\n  OBJECT ERRMSG {\n"
         "   WIDGET ( class=LABEL x=0 y=0 id=\"\" font=\"C:48\" option=A )\n"
         "   WIDGET ( class=LABEL x=0 y=0 id=\"\" font=\"C:64\" option=B )\n  }\n"
         "  OBJECT UP {\n   WIDGET ( class=BUTTON x=0 y=0 )\n  }\n"
         "  OBJECT DOWN {\n   WIDGET ( class=BUTTON x=0 y=0 )\n  }\n"
         "  OBJECT ESCAPE {\n   WIDGET ( class=LABEL x=0 y=0 id=\"\" font=\"C:12\" )\n  }\n"
         " }\n}\n";
}

// One console serves the benchmarks and the printed figures alike, so whatever one run leaves in
// the core is there for the next.
struct WORLD {
  WORLD() {
    installsyspages(core);
    benchconsole::buildtext(core, description());
    core.running = 1;
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_CHANNEL}, {0, 0}, {0, 240}};
    // Twenty reports with distinct texts, against eight ERRMSG rows in the description; even
    // numbers go in under 16 and odd ones under 25.
    for (int i = 0; i < 20; i++) {
      core.reporterror(i % 2 == 0 ? 16 : 25, ("entry " + std::to_string(i)).c_str(), 0);
    }
    // Every fourth channel of the first 100 in one of 25 groups.
    COREHOLD hold;
    for (int c = 0; c < 100; c += 4) {
      // c / 4 gives channel 0 group 0, channel 4 group 1 and channel 96 group 24.
      if (AOBJECT* on = core.getobject(findtypepath("MIX/CHAN/ON"), c)) on->group = int16_t(c / 4);
    }
  }
  // The threads stop first, while thecore and the core member still exist; the member itself is
  // destroyed only after this body.
  ~WORLD() {
    core.stopthreads();
    thecore = nullptr;
  }
  // Must repeat the code, text and last argument of the constructor's first report (i = 0); with a
  // different text it would no longer be the same report again.
  void refresh() { core.reporterror(16, "entry 0", 0); }
  VORTHANE core;
};

// Built on the first call, so main has to run installobjectlayer before any benchmark. The
// language guarantees a single construction even when four benchmark threads arrive together.
WORLD& world() {
  static WORLD w;
  return w;
}

void BM_ErrorRefresh(benchmark::State& state) {
  WORLD& w = world();
  for (auto _ : state) w.refresh();
}
BENCHMARK(BM_ErrorRefresh)->Threads(1)->Threads(4);

void BM_ErrorsPageDraw(benchmark::State& state) {
  WORLD& w = world();
  for (auto _ : state) w.core.showerrorpage();
}
BENCHMARK(BM_ErrorsPageDraw);

void BM_StripMap(benchmark::State& state) {
  WORLD& w = world();
  for (auto _ : state) w.core.buildorvmap();
}
BENCHMARK(BM_StripMap);

// One pair of clock reads spans all the runs, so reading the clock hardly weighs on the mean, but
// the loop and the call of fn are included. runs must be above zero. For example, 200000 runs in
// 100000 us give 0.5 us.
template <class FN>
double meanus(int runs, FN fn) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; i++) fn(i);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         runs;
}

void printfigures() {
  WORLD& w = world();
  const double refresh = meanus(200000, [&](int) { w.refresh(); });
  std::printf("refresh of an error in the list, one thread: %.3f us; target under %.1f us: %s\n",
              refresh, TARGET_REFRESH_US, refresh < TARGET_REFRESH_US ? "met" : "MISSED");
  constexpr int THREADS = 4;
  constexpr int EACH = 50000;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++) {
    threads.emplace_back([&] {
      for (int i = 0; i < EACH; i++) w.refresh();
    });
  }
  for (std::thread& t : threads) t.join();
  // Divided by EACH and not by THREADS * EACH: a round is one refresh on each of the four threads.
  // If all the threads finish in 100000 us, the figure is 2 us per round, for four refreshes.
  // Starting and joining the threads is in the time.
  const double four =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      EACH;
  std::printf("refresh of an error in the list, four threads at once: %.3f us per round\n", four);
  const double draw = meanus(20000, [&](int) { w.core.showerrorpage(); });
  std::printf("errors page draw (8 rows): %.3f us\n", draw);
  const double map = meanus(20000, [&](int) { w.core.buildorvmap(); });
  // Fetched after the timed builds, outside the measurement. The check covers only that a map
  // exists and has two surfaces, not how many strips each holds.
  std::shared_ptr<const ORVMAP> m = w.core.getorvmap();
  const bool whole = m != nullptr && m->surfaces.size() == 2;
  std::printf("recorder strip map, two surfaces of 240 strips: %.3f us; target under %.1f us: "
              "%s%s\n",
              map, TARGET_MAP_US, map < TARGET_MAP_US ? "met" : "MISSED",
              whole ? "" : " (the map is not whole)");
}

}  // namespace

int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  // Runs whatever benchmarks the command line selected, and builds the world itself if none of
  // them did.
  printfigures();
  benchmark::Shutdown();
  return 0;
}
