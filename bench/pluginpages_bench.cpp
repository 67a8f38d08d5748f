// The plug-in parameter page: one engine text line carrying a parameter value of the
// selected channel's current insert, from the engine host's posttext to SELECT/INSERT/PARM,
// the parameter page's row that shows it and the active encoder, with the parameter page
// (42) open. The console is 96 channels with four inserts each, 48 work strips, SELECT's
// four inserts of 32 parameters and the page's 16 rows, compiled from a description held
// in memory; the plug-in is described with 32 parameters of 128 steps. Target: a line under
// 3 microseconds, at least 300,000 lines a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/largeconsole.h"
#include "core/aobject.h"
#include "core/engineiface.h"
#include "core/enginehost.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/objectlayer.h"

namespace {

// Builds one small console in memory, sends a plug-in parameter value into it as engine text, and
// times how long the value takes to arrive. The constructor of WORLD does the whole set-up once,
// and world() hands that single instance first to the Google Benchmark loop and then to
// printfigures, which measures again by hand and prints a verdict against the targets. Both go
// through line(), which posts the text and reads SELECT back, so a broken route is reported and
// does not pass as a quick result.
constexpr int CHANNEL = 2;
constexpr int INSERT = 1;
constexpr int PARAMETER = 10;
constexpr int PLUGIN = 5;
constexpr double TARGET_LINE_US = 3.0;
constexpr double TARGET_LINES_PER_S = 300000.0;

// Any path that the constructor uses directly has to be declared here, because object() gives
// nullptr for an unknown one. The two PARM members of a MIX insert have different roles: member 0
// takes the parameter number, member 1 the value.
std::string description() {
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=48 ) {\n"
         "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT CURINSERT ( range=9 )\n"
         "   SECTION INSERT ( count=4 ) {\n    OBJECT IDENT\n    OBJECT IDENTFOG\n   }\n"
         "  }\n }\n"
         " SECTION SELECT {\n"
         "  SECTION LABELS {\n   OBJECT ACTIVE ( count=3 )\n  }\n"
         "  SECTION INSERT ( count=4 ) {\n   OBJECT IDENT ( range=100000 )\n"
         "   OBJECT ON ( range=2 )\n   OBJECT PARM ( count=32 range=1000 )\n"
         "   OBJECT SHADE ( count=32 range=4 )\n  }\n"
         "  SECTION INSVIEW {\n   OBJECT INSROW ( range=10 )\n   OBJECT INSPARMOFF ( range=100 )\n"
         "   SECTION INSPARM ( count=16 ) {\n    OBJECT IDENT\n    OBJECT PARM\n"
         "    OBJECT NAME\n    OBJECT VALUE ( range=1000 )\n   }\n  }\n }\n"
         " SECTION ANCIL {\n  SECTION UPPER {\n   OBJECT ACTIVEITEM ( range=100 )\n"
         "   OBJECT ACTIVEVAL ( range=1024 )\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=96 ) {\n"
         "   OBJECT SEL\n   OBJECT CURINSERT ( range=9 )\n"
         "   SECTION INSERT ( count=4 ) {\n    OBJECT IDENT ( range=100000 )\n"
         "    OBJECT PARM ( count=2 range=100000 )\n   }\n"
         "  }\n }\n"
         "}\n";
}

struct WORLD {
  WORLD() {
    benchconsole::buildtext(core, description());
    core.setready(true);
    consolestate.selchan = {CHANNEL, CHANTYPE_CHANNEL};
    for (int s : {1, 5}) {
      // SELNO counts from 1, so channel index 2 is stored as 3 on both strips.
      object("WORK/CHAN/SELTYPE", s)->storevalue(CHANTYPE_CHANNEL);
      object("WORK/CHAN/SELNO", s)->storevalue(CHANNEL + 1);
    }
    PLUGINDESCR d;
    d.settitle("Delay");
    d.setcount(32);
    for (int k = 0; k < 32; k++) {
      auto* p = new PLUGINPARMDESCR_IDENT;
      p->steps = 128;
      d.params[k] = p;
    }
    core.enginehost.describeplugin(PLUGIN, &d, true);
    object("MIX/CHAN/INSERT/IDENT", CHANNEL, INSERT)->change(PLUGIN, SRC_EXTERN);
    object("MIX/CHAN/INSERT/PARM", CHANNEL, INSERT, 0)->change(PARAMETER, SRC_EXTERN);
    consolestate.insertsel = INSERT;
    // With an offset of 8 the 16 rows cover parameters 8 to 23, which puts parameter 10 on row 10
    // - 8 = 2, the row looked up below.
    consolestate.parmoffset = 8;
    consolestate.page = 42;
    consolestate.fmode = 42;
    char path[128];
    core.pathname(path, sizeof path, object("MIX/CHAN/INSERT/PARM", CHANNEL, INSERT, 1));
    for (int v = 0; v < 2; v++) lines[v] = std::string(path) + "=" + std::to_string(40 + v);
    selected = object("SELECT/INSERT/PARM", INSERT, PARAMETER);
    row = object("SELECT/INSVIEW/INSPARM/VALUE", PARAMETER - 8);
  }
  ~WORLD() {
    // The core is a member and is destroyed after this body, so its threads stop while it still
    // exists.
    core.stopthreads();
    thecore = nullptr;
  }
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type, i1, i2, i3) : nullptr;
  }
  // Line i (values 40 and 41 in turn); true when SELECT took the value.
  bool line(int i) {
    // The low bit of i picks the text and the expected value alike: i = 7 posts the line ending in
    // =41 and expects 41. The value is read as soon as posttext returns, so it must have arrived
    // by then.
    core.enginehost.posttext(lines[i & 1].c_str(), 0);
    return selected != nullptr && selected->getvalue() == 40 + (i & 1);
  }

  VORTHANE core;
  std::string lines[2];
  AOBJECT* selected = nullptr;
  AOBJECT* row = nullptr;
};

WORLD& world() {
  static WORLD w;
  return w;
}

void BM_PluginParameterLine(benchmark::State& state) {
  WORLD& w = world();
  // Trying both lines first also leaves SELECT at 41, so the first timed line, with 40, is a real
  // change.
  if (!w.line(0) || !w.line(1) || w.row == nullptr) {
    state.SkipWithError("the line does not reach SELECT");
    return;
  }
  int i = 0;
  for (auto _ : state) w.line(i++);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PluginParameterLine);

void printfigures() {
  WORLD& w = world();
  constexpr int RUNS = 200000;
  constexpr int ROUNDS = 5;
  double means[ROUNDS];
  bool reached = true;
  for (int r = 0; r < ROUNDS; r++) {
    const auto start = std::chrono::steady_clock::now();
    // The call stands before the && so that a failure is remembered without skipping the lines
    // that follow.
    for (int i = 0; i < RUNS; i++) reached = w.line(i) && reached;
    means[r] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                   .count() /
               RUNS;
  }
  std::sort(means, means + ROUNDS);
  const double median = means[ROUNDS / 2];
  // A median of exactly 3.0 us gives about 333,333 lines a second, so the time target is the
  // stricter of the two.
  const double persecond = 1e6 / median;
  std::printf("plug-in parameter value line to SELECT and page 42's row: median %.3f us "
              "(%.0f lines/s); target under %.1f us and %.0f lines/s: %s%s\n",
              median, persecond, TARGET_LINE_US, TARGET_LINES_PER_S,
              median < TARGET_LINE_US && persecond >= TARGET_LINES_PER_S ? "met" : "MISSED",
              reached ? "" : " (SELECT was not reached)");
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
