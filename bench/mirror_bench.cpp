// Channel mirroring: a fader move on a channel shown on a recorder strip, a work strip and
// the selected-channel section. setvalue returns once the last copy is stored, so the time
// per move is the spread from the channel's setvalue to its last copy; copies/s counts the
// three copies of each move. Also a whole-strip copy onto a work strip. The console is 96
// channels with the members the copies read, 48 work strips and two recorder sections of
// 48 strips, compiled from a description held in memory; no binding is attached, so the
// figures are the cost of the mirroring itself. Target: a fader spread under 2 microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "config/comperr.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/mirror.h"
#include "platform/debugout.h"
#include "tests/support/linesource.h"
#include "objects/objectlayer.h"

namespace {

constexpr int CHANNEL = 2;   // the channel moved
constexpr int STRIP = 1;     // the work strip showing it
constexpr double TARGET_US = 2.0;

std::string description() {
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=48 ) {\n"
         "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT INUSE\n   OBJECT LOCKED\n"
         "   OBJECT BAME ( count=4 )\n   OBJECT PICTURE\n   OBJECT ON\n   OBJECT SOLO\n"
         "   OBJECT ARM\n   OBJECT LEVEL ( range=1024 )\n   OBJECT FADERTOUCH\n"
         "   OBJECT ATM ( count=4 )\n   OBJECT METER\n   OBJECT INJECT\n"
         "   SECTION AUX {\n    OBJECT AUXSEL\n    OBJECT LEVELS ( count=8 )\n"
         "    OBJECT ON ( count=8 )\n   }\n  }\n }\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=48 ) {\n   OBJECT SEL\n"
         "   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n   OBJECT SOLO\n   OBJECT NAME\n  }\n }\n"
         " SECTION SELECT {\n  OBJECT ON\n  OBJECT SOLO\n  OBJECT LEVEL ( range=1024 )\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=96 ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT SOLO\n   OBJECT ARM\n"
         "   OBJECT LEVEL ( range=1024 )\n   OBJECT METER\n   OBJECT CURAUX\n"
         "   SECTION AUXSEND ( count=8 ) {\n    OBJECT ON\n    OBJECT LEVEL\n   }\n"
         "  }\n }\n"
         " SECTION MONLOWER {\n  SECTION GROUP {\n   OBJECT SUB\n  }\n }\n"
         "}\n";
}

struct WORLD {
  WORLD() {
    thecore = &core;
    core.init();
    const plat::DEBUGSINK old = plat::setdebugsink([](const char*) {});
    LINESOURCE source(description());
    try {
      core.parse(source);
      core.start();
    } catch (PROTOCOMPERR code) {
      std::fprintf(stderr, "compile error %d\n", static_cast<int>(code));
    }
    if (core.rootobject != nullptr) core.rootobject->resolve();
    plat::setdebugsink(old);

    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    consolestate.selchan = {CHANNEL, CHANTYPE_CHANNEL};
    object("WORK/CHAN/SELTYPE", STRIP)->storevalue(CHANTYPE_CHANNEL);
    object("WORK/CHAN/SELNO", STRIP)->storevalue(CHANNEL + 1);
    object("MIX/CHAN/SEL", CHANNEL)->storevalue(1);
    fader = object("MIX/CHAN/LEVEL", CHANNEL);
    copies[0] = object("ORV/CHAN/LEVEL", 0, CHANNEL);
    copies[1] = object("SELECT/LEVEL");
    copies[2] = object("WORK/CHAN/LEVEL", STRIP);
    channel = dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", CHANNEL));
    strip = object("WORK/CHAN", STRIP);
  }
  ~WORLD() {
    core.stopthreads();
    thecore = nullptr;
  }
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type, i1, i2) : nullptr;
  }
  // Moves the fader to v; true when every copy holds v afterwards.
  bool move(int32_t v) {
    fader->setvalue(v, CHANGE_ORIGIN(2), SRC_INTERN);
    for (AOBJECT* c : copies) {
      if (c == nullptr || c->getvalue() != v) return false;
    }
    return true;
  }

  VORTHANE core;
  AOBJECT* fader = nullptr;
  AOBJECT* copies[3] = {};
  AOBJECT_CHAN* channel = nullptr;
  AOBJECT* strip = nullptr;
};

WORLD& world() {
  static WORLD w;
  return w;
}

void BM_FaderMirror(benchmark::State& state) {
  WORLD& w = world();
  if (w.fader == nullptr || !w.move(1)) {
    state.SkipWithError("the fader's copies are missing");
    return;
  }
  int32_t v = 0;
  for (auto _ : state) {
    v = (v + 1) & 1023;
    w.fader->setvalue(v, CHANGE_ORIGIN(2), SRC_INTERN);
  }
  state.counters["copies/s"] =
      benchmark::Counter(3.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FaderMirror);

void BM_CopyToWork(benchmark::State& state) {
  WORLD& w = world();
  if (w.channel == nullptr || w.strip == nullptr) {
    state.SkipWithError("no channel or strip");
    return;
  }
  for (auto _ : state) copytowork(w.channel, w.strip);
}
BENCHMARK(BM_CopyToWork);

// The figure against its target: the mean spread of many fader moves.
void printspread() {
  WORLD& w = world();
  if (w.fader == nullptr) return;
  constexpr int MOVES = 200000;
  bool stored = true;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < MOVES; i++) stored = w.move(i & 1023) && stored;
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
      MOVES;
  std::printf("fader move to its last copy (recorder strip, SELECT, work strip): %.3f us, "
              "%.0f copies/s; target under %.1f us: %s%s\n",
              us, 3.0 / us * 1e6, TARGET_US, us < TARGET_US ? "met" : "MISSED",
              stored ? "" : " (a copy was not stored)");
}

}  // namespace

int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  printspread();
  benchmark::Shutdown();
  return 0;
}
