// Channel-member spread: a panel (INTERN) fader move on a channel shown on a recorder strip,
// two work strips and the selected-channel section, alone and in a relative group of eight
// faders; a panel press of the channel's on key (switch input to the last copy of the
// spread); and a whole-strip copy onto a work strip. setvalue returns once the last copy is
// stored, so the time per move is the spread from the channel's setvalue to its last copy.
// The console is 96 channels with the members the copies read, 48 work strips and two
// recorder sections of 48 strips, compiled from a description held in memory; no binding is
// attached, so the figures are the cost of the spread itself. Targets: a fader move under
// 2 microseconds alone and under 12 in a group of eight, an on-key press under 1.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/largeconsole.h"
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
#include "bench/figure.h"

namespace {

constexpr int CHANNEL = 2;       // the channel moved
constexpr int STRIPS[2] = {1, 5};  // the work strips showing it
constexpr int GROUPSIZE = 8;     // the group: channels CHANNEL .. CHANNEL + 7
constexpr double TARGET_ALONE_US = 2.0;
constexpr double TARGET_GROUP_US = 12.0;
constexpr double TARGET_KEY_US = 1.5;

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
         "   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n   OBJECT SOLO\n   OBJECT NAME\n"
         "   OBJECT FADEUP\n   OBJECT FADEDN\n  }\n }\n"
         " SECTION SELECT {\n  OBJECT ON\n  OBJECT SOLO\n  OBJECT LEVEL ( range=1024 )\n }\n"
         " SECTION XPORT {\n  SECTION CONTROLROOM ( count=4 ) {\n   OBJECT LED\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=96 ) {\n"
         "   OBJECT SEL\n   OBJECT MEMSTATE\n   OBJECT INUSE\n   OBJECT RELIND\n"
         "   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n   OBJECT SOLO\n   OBJECT ARM\n"
         "   OBJECT LEVEL ( range=1024 table=DB )\n   OBJECT METER\n   OBJECT CURAUX\n"
         "   SECTION AUXSEND ( count=8 ) {\n    OBJECT ON\n    OBJECT LEVEL\n   }\n"
         "  }\n }\n"
         " SECTION MONLOWER {\n  SECTION GROUP {\n   OBJECT SUB\n  }\n }\n"
         "}\n"
         "MAPPINGS {\n TABLE DB ( count=1024 ) {\n"
         "  FUNCTOR I ( value=\"(I-1000)/10\" count=1024 )\n }\n}\n";
}

struct WORLD {
  WORLD() {
    benchconsole::buildtext(core, description());

    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    consolestate.selchan = {CHANNEL, CHANTYPE_CHANNEL};
    for (int s : STRIPS) {
      object("WORK/CHAN/SELTYPE", s)->storevalue(CHANTYPE_CHANNEL);
      object("WORK/CHAN/SELNO", s)->storevalue(CHANNEL + 1);
    }
    object("MIX/CHAN/SEL", CHANNEL)->storevalue(1);
    fader = object("MIX/CHAN/LEVEL", CHANNEL);
    onkey = object("MIX/CHAN/ON", CHANNEL);
    copies[0] = object("ORV/CHAN/LEVEL", 0, CHANNEL);
    copies[1] = object("SELECT/LEVEL");
    copies[2] = object("WORK/CHAN/LEVEL", STRIPS[0]);
    copies[3] = object("WORK/CHAN/LEVEL", STRIPS[1]);
    oncopies[0] = object("ORV/CHAN/ON", 0, CHANNEL);
    oncopies[1] = object("SELECT/ON");
    oncopies[2] = object("WORK/CHAN/ON", STRIPS[0]);
    oncopies[3] = object("WORK/CHAN/ON", STRIPS[1]);
    channel = dynamic_cast<AOBJECT_CHAN*>(object("MIX/CHAN", CHANNEL));
    strip = object("WORK/CHAN", STRIPS[0]);
  }
  ~WORLD() {
    core.stopthreads();
    thecore = nullptr;
  }
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type, i1, i2) : nullptr;
  }
  // Puts the faders of channels CHANNEL .. CHANNEL + 7 in one relative group (grouped) or
  // takes them out of it.
  void group(bool grouped) {
    AOBJECT* previous = nullptr;
    for (int i = 0; i < GROUPSIZE; i++) {
      AOBJECT* m = object("MIX/CHAN/LEVEL", CHANNEL + i);
      m->group = grouped ? 0 : -1;
      m->nextingroup = nullptr;
      if (grouped && previous != nullptr) previous->nextingroup = m;
      if (grouped && previous == nullptr) consolestate.groupheads[0] = m;
      previous = m;
    }
    if (!grouped) consolestate.groupheads[0] = nullptr;
    consolestate.groupflags[0] = 0;
    consolestate.groupused = 1;
  }
  // Moves the fader to v; true when every copy holds v afterwards.
  bool move(int32_t v) {
    fader->setvalue(v, CHANGE_ORIGIN(2), SRC_INTERN);
    for (AOBJECT* c : copies) {
      if (c == nullptr || c->getvalue() != v) return false;
    }
    return true;
  }
  // A panel press and release of the on key; true when every copy shows the key.
  bool press() {
    onkey->input(1, 1.0, 0.0);
    onkey->input(0, 1.0, 0.0);
    for (AOBJECT* c : oncopies) {
      if (c == nullptr || c->getvalue() != onkey->getvalue()) return false;
    }
    return true;
  }

  VORTHANE core;
  AOBJECT* fader = nullptr;
  AOBJECT* onkey = nullptr;
  AOBJECT* copies[4] = {};
  AOBJECT* oncopies[4] = {};
  AOBJECT_CHAN* channel = nullptr;
  AOBJECT* strip = nullptr;
};

WORLD& world() {
  static WORLD w;
  return w;
}

// The fader moves between positions around -20 dB, where the group's partners stay inside
// their tables.
int32_t position(int i) { return 700 + (i & 127); }

void BM_FaderSpread(benchmark::State& state) {
  WORLD& w = world();
  if (w.fader == nullptr || !w.move(1)) {
    state.SkipWithError("the fader's copies are missing");
    return;
  }
  w.group(false);
  int i = 0;
  for (auto _ : state) w.fader->setvalue(position(i++), CHANGE_ORIGIN(2), SRC_INTERN);
  state.counters["copies/s"] =
      benchmark::Counter(4.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FaderSpread);

void BM_FaderSpreadGroupOf8(benchmark::State& state) {
  WORLD& w = world();
  if (w.fader == nullptr) {
    state.SkipWithError("no fader");
    return;
  }
  w.group(true);
  int i = 0;
  for (auto _ : state) w.fader->setvalue(position(i++), CHANGE_ORIGIN(2), SRC_INTERN);
  w.group(false);
}
BENCHMARK(BM_FaderSpreadGroupOf8);

void BM_OnKeyPress(benchmark::State& state) {
  WORLD& w = world();
  if (w.onkey == nullptr || !w.press()) {
    state.SkipWithError("the on key's copies are missing");
    return;
  }
  for (auto _ : state) w.onkey->input(1, 1.0, 0.0);
}
BENCHMARK(BM_OnKeyPress);

void BM_CopyToWork(benchmark::State& state) {
  WORLD& w = world();
  if (w.channel == nullptr || w.strip == nullptr) {
    state.SkipWithError("no channel or strip");
    return;
  }
  for (auto _ : state) copytowork(w.channel, w.strip);
}
BENCHMARK(BM_CopyToWork);

// The mean of many runs of fn, in microseconds.
template <class FN>
double meanus(int runs, FN fn) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; i++) fn(i);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         runs;
}

void printfigure(const char* what, double us, double target, bool stored) {
  std::printf("%s: %.3f us; target under %.1f us: %s%s\n", what, us, target,
              us < target ? "met" : "MISSED", stored ? "" : " (a copy was not stored)");
}

// The figures against their targets.
void printspread() {
  WORLD& w = world();
  if (w.fader == nullptr || w.onkey == nullptr) return;
  constexpr int RUNS = 200000;
  bool stored = true;
  w.group(false);
  const double alone = meanus(RUNS, [&](int i) { stored = w.move(position(i)) && stored; });
  printfigure("fader move to its last copy (recorder strip, SELECT, two work strips)", alone,
              TARGET_ALONE_US, stored);
  benchfigure::print("fader spread to a recorder strip, SELECT and two work strips",
                     stored ? alone : 1e9, "us", '<', 0.5);
  w.group(true);
  stored = true;
  const double grouped = meanus(RUNS / 4, [&](int i) { stored = w.move(position(i)) && stored; });
  w.group(false);
  printfigure("the same in a relative group of 8 faders", grouped, TARGET_GROUP_US, stored);
  stored = true;
  // One press and one release per run; the release only lets go of the key.
  const double key = meanus(RUNS, [&](int) { stored = w.press() && stored; });
  printfigure("on-key panel press (input to the last copy) and release", key, TARGET_KEY_US,
              stored);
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
