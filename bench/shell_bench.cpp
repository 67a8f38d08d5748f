// The main window on the offscreen platform: the start-up from the first step to the armed
// timers and the stop from a SIGTERM to the ended window (without the close's fixed 2 s
// gap, which an injected clock skips), on the demo console and the large console; then each
// timer's handler on the started large console. Targets: the large console runs in under
// 1 s; timer 3 under 200 us, timer 2 under 500 us.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/parmlist.h"
#include "app/parmtable.h"
#include "app/shellbox.h"
#include "app/vordlg.h"
#include "bench/largeconsole.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "platform/debugout.h"

namespace fs = std::filesystem;

namespace {

// The folder the description files' relative paths are read from (two levels below the
// source tree, as the build folder is); the benchmarks come back to it after each run.
fs::path homefolder() {
  static const fs::path home = [] {
    fs::path p = fs::path(KVX_SOURCE_DIR) / "build" / "bench";
    fs::create_directories(p);
    return p;
  }();
  return home;
}

QApplication& application() {
  static int argc = 1;
  static char name[] = "bench_shell";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

int64_t fakenow = 0;
int64_t fakeclock() { return fakenow; }
void quiet(const char*) {}
int answerok(const char*, const char*, unsigned) { return BOXANSWEROK; }

// A working folder with the console's description files and the demo's configuration.
fs::path workingfolder(const fs::path& console, const char* name) {
  const fs::path root = fs::temp_directory_path() /
                        ("kvx_bench_shell_" + std::to_string(::getpid()) + "_" + name);
  fs::remove_all(root);
  fs::create_directories(root / "x_THU");
  fs::create_directories(root / "cfg");
  fs::create_directories(root / "run");
  for (const char* f : benchconsole::FILES) fs::copy_file(console / f, root / "x_THU" / f);
  std::ifstream in(benchconsole::demofolder() / "configuration.txt");
  std::stringstream list;
  list << in.rdbuf();
  PARMTABLE table(PARMFORMTAG, parmrows, PARMROWS);
  std::string error;
  readparmlist(table, list.str(), error);
  FILE* out = std::fopen((root / "cfg" / "Default THU.cfg").c_str(), "wb");
  table.readwrite(out, true);
  std::fclose(out);
  return root;
}

std::unique_ptr<VORDLG_IMPL> makewindow(const fs::path& root) {
  SHELLSETUP s;
  s.programpath = (root / "release_thu" / "tesk").string();
  s.args = {s.programpath, "-pab", "-X"};
  s.clock = fakeclock;
  s.screens = {QSize(1024, 768)};
  s.armtimers = true;
  s.changefolder = false;
  return std::make_unique<VORDLG_IMPL>(std::move(s));
}

void prepare(const fs::path& root) {
  application();
  plat::setdebugsink(quiet);
  installshellboxes(false);
  setboxrunner(answerok);
  fs::current_path(root);
  ::setenv("KVX_REGISTRY_ROOT", (root / "registry").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
}

// Start to armed timers, then SIGTERM to the ended window, `runs` times each.
void startandstop(benchmark::State& state, const fs::path& console, const char* name) {
  const fs::path root = workingfolder(console, name);
  prepare(root);
  double startseconds = 0, stopseconds = 0;
  int runs = 0;
  for (auto _ : state) {
    auto window = makewindow(root);
    const int64_t t0 = perfcounter();
    if (!window->initialise()) state.SkipWithError("the start failed");
    const int64_t t1 = perfcounter();
    ::raise(SIGTERM);
    QCoreApplication::processEvents();  // the signal's close request
    fakenow += 3 * perffrequency;       // past the 2 s gap
    window->ontimer(0);                 // the stopping stage
    QCoreApplication::processEvents();  // the final close
    const int64_t t2 = perfcounter();
    if (!window->ended) state.SkipWithError("the window did not end");
    startseconds += double(t1 - t0) / double(perffrequency);
    stopseconds += double(t2 - t1) / double(perffrequency);
    runs++;
    window.reset();
  }
  state.counters["start_ms"] = 1000.0 * startseconds / runs;
  state.counters["stop_ms"] = 1000.0 * stopseconds / runs;
  fs::current_path(homefolder());
  fs::remove_all(root);
}

void BM_StartAndStopDemo(benchmark::State& state) {
  fs::current_path(homefolder());
  startandstop(state, benchconsole::demofolder(), "demo");
}
BENCHMARK(BM_StartAndStopDemo)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_StartAndStopLarge(benchmark::State& state) {
  fs::current_path(homefolder());
  startandstop(state, benchconsole::largeconsole(), "large");
}
BENCHMARK(BM_StartAndStopLarge)->Iterations(5)->Unit(benchmark::kMillisecond);

// One timer's handler on the running large console.
void timerhandler(benchmark::State& state) {
  static fs::path root;
  static std::unique_ptr<VORDLG_IMPL> window;
  if (!window) {
    fs::current_path(homefolder());
    root = workingfolder(benchconsole::largeconsole(), "timers");
    benchconsole::removeatexit(root);
    prepare(root);
    window = makewindow(root);
    if (!window->initialise()) state.SkipWithError("the start failed");
    for (QTimer& t : window->timers) t.stop();  // the benchmark is the clock
  }
  const int timer = int(state.range(0));
  for (auto _ : state) {
    fakenow += perffrequency / 20;
    window->ontimer(timer);
  }
}
BENCHMARK(timerhandler)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
