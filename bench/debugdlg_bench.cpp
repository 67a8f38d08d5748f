// The debug window: addline of a 4 KB line through the filter on the tracing thread, and a
// flood of 100,000 lines from four threads into the window while its thread drains them.
// Targets: under 5 us a line on the tracing thread; the window's thread never busy over
// 20 ms at once (the flood reports the longest drain as longest_drain_ms, wall time, and
// longest_drain_cpu_ms, the GUI thread's own processor time in it).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>

#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/debugdlg.h"
#include "app/debuglines.h"
#include "foundation/shellhooks.h"
#include "foundation/trace.h"
#include "platform/heap.h"

namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "bench_debugdlg";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A 4 KB trace line; the filter word, when placed, at its very end.
std::string longline(bool withword) {
  std::string line;
  while (line.size() < 4090) line += "fno=17 p1=3 p2=0 p3=0 p4=0 val=";
  line.resize(4090);
  if (withword) line += " fader";
  return line;
}

void BM_AddlineFiltered(benchmark::State& state) {
  const bool match = state.range(0) != 0;
  DEBUGLINES lines(DEBUGQUEUEMAX, nullptr, nullptr);
  lines.setfilter("fa?er");
  lines.setexclusion("never there");
  const std::string line = longline(match);
  std::vector<std::string> taken;
  int n = 0;
  for (auto _ : state) {
    lines.addline(line.c_str());
    if (++n == 1000) {
      state.PauseTiming();
      taken.clear();
      lines.take(taken, DEBUGQUEUEMAX);
      n = 0;
      state.ResumeTiming();
    }
  }
  state.SetLabel(match ? "4 KB line, matches at its end" : "4 KB line, no match");
}
BENCHMARK(BM_AddlineFiltered)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FourThreadFlood(benchmark::State& state) {
  application();
  SHELLHOOKS hooks;
  hooks.readdebugwindow = debughookread;
  hooks.debugaddline = debughookaddline;
  setshellhooks(&hooks);
  constexpr int THREADS = 4, LINES = 25000;
  int64_t longest = 0, longestcpu = 0;
  double perline = 0;
  for (auto _ : state) {
    DEBUGDLG* w = createdebugwindow(nullptr);
    w->show();
    w->enabledbox->setChecked(true);
    w->hovercheck(nullptr);
    const int category = w->category.load();
    std::atomic<int> finished{0};
    std::atomic<int64_t> tracingns{0};
    std::vector<std::thread> tracers;
    for (int t = 0; t < THREADS; t++)
      tracers.emplace_back([&, t] {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < LINES; i++) debugprint(category, "fno=17 p1=%d p2=%d val=%d", t, i, i * 3);
        tracingns.fetch_add(clock.nsecsElapsed());
        finished.fetch_add(1);
      });
    while (finished.load() < THREADS) QCoreApplication::processEvents();
    for (std::thread& t : tracers) t.join();
    w->drainall();
    longest = std::max(longest, w->longestdrain);
    longestcpu = std::max(longestcpu, w->longestdraincpu);
    perline = double(tracingns.load()) / (THREADS * LINES) / 1000.0;
    state.counters["dropped"] = double(w->droppedseen);
    removedebugwindow();
  }
  state.counters["longest_drain_ms"] = double(longest);
  state.counters["longest_drain_cpu_ms"] = double(longestcpu) / 1000.0;
  state.counters["us_per_line_tracing"] = perline;
  setshellhooks(nullptr);
}
BENCHMARK(BM_FourThreadFlood)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

// The console program's start: the heap keeps what it frees (see platform/heap.h).
int main(int argc, char** argv) {
  plat::keepfreedheap();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
