// Benchmark: the state text of the generated large console. Writing a whole cue (the
// [RECALL], [ISOLATE], [SETTING] and [ACRONYM] lines of every saved object) and reading one
// back, alternating between two cues that differ in every value, so that each read sets
// and queues the whole console. Target: under 20 ms each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>
#include <string>

#include "bench/largeconsole.h"
#include "core/objtype.h"
#include "objects/statetext.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/objectlayer.h"
#include "bench/figure.h"

namespace {

constexpr uint32_t SAVEDFLAGS = OBJFLAG_RECALL | OBJFLAG_ISOLATE | OBJFLAG_ACRONYM | OBJFLAG_SETTING;

// Appends each line to a text it is given; the text keeps its storage from one dump to the
// next, as a file's buffer does, so that the figures are the dump's and not the growth of
// a new string each time.
class STRINGSINK : public TEXTSINK {
 public:
  explicit STRINGSINK(std::string& text) : text(text) {}
  bool flush() override {
    text.append(buffer, static_cast<size_t>(count));
    text += '\n';
    clear();
    return true;
  }
  std::string& text;
};

template <class VISIT>
void eachsaved(AOBJECT* object, VISIT visit) {
  if (object->nmembers == 0) {
    if (object->parent != nullptr && (objtype(object->type).flags & SAVEDFLAGS) != 0) visit(object);
    return;
  }
  for (int slot = 0; slot < object->nmembers; slot++) {
    for (int i = 0; i < object->membercount[slot]; i++) eachsaved(object->members[slot][i], visit);
  }
}

// The whole cue into text (emptied first).
void cue(VORTHANE& core, std::string& text) {
  text.clear();
  STRINGSINK sink(text);
  for (uint32_t mask : {OBJFLAG_RECALL, OBJFLAG_ISOLATE, OBJFLAG_SETTING, OBJFLAG_ACRONYM}) {
    text += mask == OBJFLAG_RECALL    ? "[RECALL]\n"
            : mask == OBJFLAG_ISOLATE ? "[ISOLATE]\n"
            : mask == OBJFLAG_SETTING ? "[SETTING]\n"
                                      : "[ACRONYM]\n";
    core.dumpstate(sink, static_cast<int>(mask));
  }
}

// The large console with its channels' state enabled for recall, built once.
struct LARGE {
  VORTHANE core;
  std::string folder;
  std::string cues[2];
  size_t objects = 0;
  bool ok = false;

  LARGE() {
    thecore = &core;
    core.mediasense = false;
    core.init();
    const auto dir = benchconsole::largeconsole("statetext", [](const char* f, std::string& text) {
      if (std::string(f) == "korvoc01.xmc") {
        text = std::regex_replace(text, std::regex("SECTION CHAN \\( count=NCHAN type=3 \\)"),
                                  "SECTION CHAN ( count=NCHAN )");
        text = std::regex_replace(text, std::regex("SECTION CHAN \\( count="),
                                  "SECTION CHAN ( type=2 count=");
      }
    });
    ok = benchconsole::buildconsole(core, dir, folder) < 0;
    if (!ok) return;
    for (int c = 0; c < 2; c++) {
      int k = 0;
      eachsaved(core.rootobject, [&](AOBJECT* o) {
        k++;
        const int32_t v = o->range > 1 ? (k * 37 + c * 11 + 1) % o->range : k + c;
        o->change(v, SRC_UI);
      });
      objects = static_cast<size_t>(k);
      cue(core, cues[c]);
    }
  }
  ~LARGE() {
    core.stopthreads();
    thecore = nullptr;
  }
};

LARGE& large() {
  static LARGE console;
  return console;
}

void BM_DumpLargeConsole(benchmark::State& state) {
  LARGE& l = large();
  if (!l.ok) {
    state.SkipWithError("the large console did not build");
    return;
  }
  size_t bytes = 0;
  std::string text;
  for (auto _ : state) {
    cue(l.core, text);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["objects"] = double(l.objects);
  state.counters["cue_bytes"] = double(bytes);
}
BENCHMARK(BM_DumpLargeConsole)->Unit(benchmark::kMillisecond);

void BM_ReadLargeConsole(benchmark::State& state) {
  LARGE& l = large();
  if (!l.ok) {
    state.SkipWithError("the large console did not build");
    return;
  }
  int which = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FILE* f = fmemopen(l.cues[which].data(), l.cues[which].size(), "r");
    state.ResumeTiming();
    l.core.readsettings(f);
    state.PauseTiming();
    fclose(f);
    // The scene threads' part: apply what was queued, as a recall does.
    for (OBJQUEUE* q : {&l.core.queues.scenequeue, &l.core.queues.fadequeue}) {
      while (AOBJECT* o = q->pop()) o->change(o->scenetarget, SRC_RECALL);
    }
    which ^= 1;
    state.ResumeTiming();
  }
  state.counters["cue_bytes"] = double(l.cues[0].size());
}
BENCHMARK(BM_ReadLargeConsole)->Unit(benchmark::kMillisecond);

// The median of runs of the dump and of the read back (with the scene threads' part
// outside the time, as above), against their targets.
void printfigures() {
  LARGE& l = large();
  if (!l.ok) return;
  using CLOCK = std::chrono::steady_clock;
  auto ms = [](CLOCK::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  constexpr int RUNS = 41;
  std::vector<double> dumps, reads;
  std::string text;
  for (int r = 0; r < RUNS; r++) {
    const auto t0 = CLOCK::now();
    cue(l.core, text);
    dumps.push_back(ms(CLOCK::now() - t0));
    benchmark::DoNotOptimize(text);
  }
  for (int r = 0; r < RUNS; r++) {
    FILE* f = fmemopen(l.cues[r & 1].data(), l.cues[r & 1].size(), "r");
    const auto t0 = CLOCK::now();
    l.core.readsettings(f);
    reads.push_back(ms(CLOCK::now() - t0));
    fclose(f);
    for (OBJQUEUE* q : {&l.core.queues.scenequeue, &l.core.queues.fadequeue}) {
      while (AOBJECT* o = q->pop()) o->change(o->scenetarget, SRC_RECALL);
    }
  }
  std::printf("large console (%zu objects): dump median %.3f ms, read back median %.3f ms\n",
              l.objects, median(dumps), median(reads));
  benchfigure::print("state dump of the large console", median(dumps), "ms", '<', 1);
  benchfigure::print("state read back of the large console", median(reads), "ms", '<', 4);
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
