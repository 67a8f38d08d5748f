// Strip holds and fader touches: a touch of a work-strip fader whose channel fader is grouped
// with 7 others, up to the last engine touch queued (every channel fader has an engine
// binding; nothing takes the engine queue here); a repeated touch report the filter drops;
// and the recall of a spread onto 32 work strips. The console is 64 channels, 32 work strips
// and one recorder section, compiled from a description held in memory. Targets: the
// grouped touch under 10 microseconds, the filtered repeat under 300 nanoseconds, the
// recall under 300 microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/largeconsole.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/groups.h"
#include "objects/faders.h"
#include "objects/casts.h"
#include "objects/objectlayer.h"

namespace {

constexpr int STRIPS = 32;
constexpr int CHANNELS = 64;
// Counts channel 0 as well, so the constructor adds GROUPED - 1 = 7 further channels to the group.
constexpr int GROUPED = 8;
constexpr double TARGET_TOUCH_US = 10.0;
constexpr double TARGET_REPEAT_NS = 300.0;
constexpr double TARGET_RECALL_US = 300.0;

// The counts are literals here: 32 work strips and 64 channels must agree with STRIPS and
// CHANNELS, and the two WINDOW and two ERGO sections with the loops and the ergo array in WORLD.
// The constructor uses several looked-up objects without a null test, so a path it stores to has
// to stay in this text.
std::string description() {
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=32 ) {\n"
         "   OBJECT SELTYPE ( range=9 value=8 )\n   OBJECT SELNO ( range=241 )\n"
         "   OBJECT PICTURE\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n"
         "   OBJECT FADERTOUCH ( range=2 )\n   OBJECT UPDOWN ( count=2 range=2 )\n"
         "   OBJECT INJECT ( range=2 )\n   OBJECT DEFER ( range=2 )\n   OBJECT HOLD ( range=2 )\n"
         "  }\n }\n"
         " SECTION ORV ( count=1 ) {\n  SECTION CHAN ( count=64 ) {\n   OBJECT SEL\n"
         "   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n   OBJECT GROUP ( range=2 )\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=64 ) {\n"
         "   OBJECT SEL\n   OBJECT INUSE\n   OBJECT CURRENT\n   OBJECT LOCKED\n"
         "   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n  }\n"
         "  SECTION WINDOW ( count=2 ) {\n   OBJECT ORIGIN ( range=241 )\n"
         "   OBJECT WIDTH ( range=241 )\n  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT STORE ( range=2 )\n"
         "  SECTION ERGO ( count=2 ) {\n   OBJECT SEL ( range=2 )\n   OBJECT LED ( range=256 )\n  }\n"
         "  SECTION GROUP {\n   OBJECT ON ( range=2 )\n   OBJECT ADD\n   OBJECT SUB\n  }\n }\n"
         "}\n";
}

// Holds the console and the objects the measurements drive. The constructor works in a fixed
// order: build the console, set the windows, assign the strips, add the engine bindings, form the
// group, then fill the two strip records.
struct WORLD {
  WORLD() {
    benchconsole::buildtext(core, description());
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    for (int w = 0; w < 2; w++) {
      object("MIX/WINDOW/ORIGIN", w)->storevalue(0);
      object("MIX/WINDOW/WIDTH", w)->storevalue(w == 0 ? CHANNELS : 0);
    }
    // Strip s shows channel s, so strips 0 and 1, whose touch sensors are used below, stand for
    // channels 0 and 1. Only channel 0 is in the group.
    for (int s = 0; s < STRIPS; s++) show(s, s);
    for (int c = 0; c < CHANNELS; c++) {
      if (AOBJECT* level = object("MIX/CHAN/LEVEL", c)) {
        level->addsubobject(newsubobject(SUBOBJ_ENGINE_INT));
      }
    }
    // Channel 0 grouped with channels 40..46 (not on the strips).
    consolestate.latched = object("MONLOWER/GROUP/ON");
    // The latched button and the add mode are set just for the grouping calls; both are put back
    // afterwards, along with groupcur, so that later touches and recalls do not run in
    // group-editing state.
    consolestate.groupadd = GROUPADD_ADD;
    consolestate.allocgroup();
    consolestate.groupobjects(object("MIX/CHAN/LEVEL", 0));
    for (int c = 40; c < 40 + GROUPED - 1; c++) consolestate.groupobjects(object("MIX/CHAN/LEVEL", c));
    consolestate.latched = nullptr;
    consolestate.groupadd = GROUPADD_SELECT;
    consolestate.groupcur = -1;
    sensor = object("WORK/CHAN/FADERTOUCH", 0);
    repeater = object("WORK/CHAN/FADERTOUCH", 1);
    // 40 + 8 - 2 = 46, the channel added last by the loop above.
    last = object("MIX/CHAN/LEVEL", 40 + GROUPED - 2);
    // Two spreads: channels 0..31 and 32..63 on the strips.
    for (int r = 0; r < 2; r++) {
      ERGORECORD& rec = consolestate.chanrecs[ERGORECORD_STRIPS + r];
      rec.used = 1;
      // Channel numbers are one-based in the record, as in SELNO: with r = 1, strip 0 gets 33 and
      // strip 31 gets 64.
      for (int k = 0; k < STRIPS; k++) rec.strips[k] = {CHANTYPE_CHANNEL, int16_t(32 * r + k + 1)};
      rec.pairs[0][0] = 0;         // a0: the origins
      rec.pairs[1][0] = CHANNELS;  // a1: the widths
    }
    ergo[0] = object("MONLOWER/ERGO/SEL", 0);
    ergo[1] = object("MONLOWER/ERGO/SEL", 1);
  }
  // Members are destroyed after this body has run, so the threads are stopped while core is still
  // whole.
  ~WORLD() {
    core.stopthreads();
    thecore = nullptr;
  }
  // Gives null for a path the console does not have; ready() relies on this to notice missing
  // objects.
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type, i1, i2) : nullptr;
  }
  void show(int s, int n) {
    object("WORK/CHAN/SELTYPE", s)->storevalue(CHANTYPE_CHANNEL);
    // SELNO is one-based while n is a zero-based index: channel 0 is stored as 1.
    object("WORK/CHAN/SELNO", s)->storevalue(n + 1);
    object("MIX/CHAN/SEL", n)->storevalue(1);
  }
  // A touch and its release; true when the last group member was touched meanwhile.
  bool touchandrelease() {
    sensor->change(1, SRC_INTERN);
    // Has to be read between the two changes, while the strip's fader is still held.
    const bool touched = last->gettouched() == 1;
    sensor->change(0, SRC_INTERN);
    return touched;
  }
  bool ready() const {
    return sensor != nullptr && repeater != nullptr && last != nullptr && ergo[0] != nullptr &&
           ergo[1] != nullptr;
  }

  VORTHANE core;
  AOBJECT* sensor = nullptr;
  AOBJECT* repeater = nullptr;
  AOBJECT* last = nullptr;
  AOBJECT* ergo[2] = {};
};

// Built on the first call and shared by all the benchmarks and printfigures(), so whatever one
// measurement leaves set is there for the next. main() installs the object layer before anything
// calls this.
WORLD& world() {
  static WORLD w;
  return w;
}

void BM_GroupedTouch(benchmark::State& state) {
  WORLD& w = world();
  if (!w.ready()) {
    state.SkipWithError("the console is incomplete");
    return;
  }
  for (auto _ : state) w.sensor->change(state.iterations() % 2 == 0 ? 1 : 0, SRC_INTERN);
}
BENCHMARK(BM_GroupedTouch);

void BM_FilteredRepeat(benchmark::State& state) {
  WORLD& w = world();
  if (!w.ready()) {
    state.SkipWithError("the console is incomplete");
    return;
  }
  // The first touch is made outside the timed loop, so the loop sees only repeats of a value
  // already reported. The release afterwards leaves strip 1 untouched for the next user.
  w.repeater->change(1, SRC_INTERN);
  for (auto _ : state) w.repeater->change(1, SRC_INTERN);
  w.repeater->change(0, SRC_INTERN);
}
BENCHMARK(BM_FilteredRepeat);

void BM_SpreadRecall(benchmark::State& state) {
  WORLD& w = world();
  if (!w.ready()) {
    state.SkipWithError("the console is incomplete");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    // The two buttons take turns, so successive recalls bring different channels to the strips
    // instead of the ones already there.
    w.ergo[i++ & 1]->change(1, SRC_INTERN);
  }
}
BENCHMARK(BM_SpreadRecall);

// Reads the clock once around the whole loop, so its cost is spread over all runs and does not
// swamp calls of a few nanoseconds. The result is a mean in microseconds, with the loop and the
// callback's own checks included; runs must not be zero.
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
  if (!w.ready()) return;
  constexpr int RUNS = 20000;
  bool all = true;
  // A touch and a release are both measured: the touch is half of the pair.
  const double pair = meanus(RUNS, [&](int) { all = w.touchandrelease() && all; });
  std::printf("grouped fader touch (8 faders) to the last engine touch queued: %.3f us "
              "(half a touch and release); target under %.1f us: %s%s\n",
              pair / 2, TARGET_TOUCH_US, pair / 2 < TARGET_TOUCH_US ? "met" : "MISSED",
              all ? "" : " (a member was not touched)");
  w.repeater->change(1, SRC_INTERN);
  // Ten times the runs, 200000, because a single call is so short; the factor 1000 turns
  // microseconds into nanoseconds.
  const double repeat = meanus(RUNS * 10, [&](int) { w.repeater->change(1, SRC_INTERN); }) * 1000;
  w.repeater->change(0, SRC_INTERN);
  std::printf("filtered repeat of a touch report: %.1f ns; target under %.0f ns: %s\n", repeat,
              TARGET_REPEAT_NS, repeat < TARGET_REPEAT_NS ? "met" : "MISSED");
  bool recalled = true;
  const double recall = meanus(2000, [&](int i) {
    w.ergo[i & 1]->change(1, SRC_INTERN);
    // Checks the last strip: an even i expects 32 and an odd i expects 64, matching strips[31] of
    // the two records. After a failure the check is skipped, but the recall above it still runs.
    recalled = recalled && w.object("WORK/CHAN/SELNO", 31)->getvalue() == 32 * (i & 1) + 32;
  });
  std::printf("spread recall onto 32 work strips: %.1f us; target under %.0f us: %s%s\n", recall,
              TARGET_RECALL_US, recall < TARGET_RECALL_US ? "met" : "MISSED",
              recalled ? "" : " (a strip was not assigned)");
}

}  // namespace

int main(int argc, char** argv) {
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  // Runs on the same WORLD after the benchmarks. A missed target is only printed; the exit code
  // stays 0.
  printfigures();
  benchmark::Shutdown();
  return 0;
}
