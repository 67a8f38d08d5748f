// The dialog page: the firmware progress (state 75) drawn over a job of 50 panels, each
// busy with its programming, the progress moving at every draw as it does when the page is
// redrawn on each progress step. The page has eight text rows, the four key labels and the
// three bars with views. Target: under 50 microseconds a draw (median).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/largeconsole.h"
#include "core/firmjobs.h"
#include "core/vorthane.h"
#include "objects/consolestate.h"
#include "objects/objectlayer.h"
#include "scenes/syspages.h"

namespace {

constexpr double TARGET_DRAW_US = 50.0;
constexpr int PANELS = 50;

std::string description() {
  std::string views;
  for (const char* o : {"TITLE", "TEXT", "CONFIRM", "CONFIRMALT", "ESCAPE"})
    views += std::string("  OBJECT ") + o + " {\n   WIDGET ( class=LABEL x=0 y=0 id=\"\" font=\"C:64\" )\n  }\n";
  return "HIERARCHY {\n"
         " SECTION DIALOGPAGE {\n  OBJECT TITLE\n  OBJECT TEXT ( count=8 )\n"
         "  OBJECT PROGRESS ( count=3 range=101 )\n  OBJECT CONFIRM\n  OBJECT CONFIRMALT ( count=2 )\n"
         "  OBJECT ESCAPE\n }\n"
         "}\n"
         "VIEW ( name=dialog id=1 class=CHILDW format=F0 addr=25 x=0 y=0 w=10 h=10 ) {\n"
         " SECTION DIALOGPAGE {\n" +
         views +
         "  OBJECT PROGRESS {\n   WIDGET ( class=BUTTON x=0 y=0 )\n  }\n"
         " }\n}\n";
}

// A panel busy writing its image, at the progress the benchmark gives it.
struct BUSYPANEL {
  std::atomic<float> progress{0};
};
BUSYPANEL busy[PANELS];

int busystate(void* programming, float* progress) {
  if (progress != nullptr) *progress = static_cast<BUSYPANEL*>(programming)->progress.load();
  return FWSTATE_PROGRAMMING;
}

struct WORLD {
  WORLD() {
    installsyspages(core);
    benchconsole::buildtext(core, description());
    core.running = 1;
    FIRMWAREJOBS& f = core.firmware;
    f.count = PANELS;
    for (int i = 0; i < PANELS; ++i) {
      FWPANEL& p = f.panels[i];
      p.selected = 1;
      p.address[0] = p.address[1] = 10;
      p.address[2] = uint8_t(i / 32);
      p.address[3] = uint8_t(i % 32);
      SCOPEDLOCK hold(p.lock);
      p.programming = &busy[i];
      p.readprogramming = busystate;
    }
    f.toprocess = PANELS;
    core.firmwarejob = FWMODE_UPDATE;
    consolestate.page = 75;
    consolestate.fmode = 24;
  }
  ~WORLD() {
    core.firmwarejob = 0;
    core.stopthreads();
    thecore = nullptr;
  }
  // One progress step of every panel, then the redraw.
  void step(int n) {
    for (int i = 0; i < PANELS; ++i) busy[i].progress = float((n + i) % 100);
    core.showdialogpage();
  }
  VORTHANE core;
};

WORLD& world() {
  static WORLD w;
  return w;
}

void BM_FirmwareProgressDraw(benchmark::State& state) {
  WORLD& w = world();
  int n = 0;
  for (auto _ : state) w.step(n++);
}
BENCHMARK(BM_FirmwareProgressDraw)->Repetitions(5);

void printfigures() {
  WORLD& w = world();
  constexpr int BATCHES = 41;
  constexpr int EACH = 500;
  std::vector<double> us;
  int n = 0;
  for (int b = 0; b < BATCHES; ++b) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < EACH; ++i) w.step(n++);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / EACH);
  }
  std::sort(us.begin(), us.end());
  const double median = us[us.size() / 2];
  const bool drawn = consolestate.page.load() == 75 && w.core.firmwarejob.load() != 0;
  std::printf("firmware progress draw, %d panels: median %.3f us; target under %.1f us: %s%s\n", PANELS, median,
              TARGET_DRAW_US, median < TARGET_DRAW_US ? "met" : "MISSED", drawn ? "" : " (the job ended)");
}

}  // namespace

int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  printfigures();
  benchmark::Shutdown();
  return 0;
}
