// Output queue throughput (push and pop of bindings from one and from four threads) and the
// sizes of the console object base and of the common binding classes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "core/subobject.h"
#include "core/workqueue.h"
#include "core/aobject.h"

namespace {

// Bindings handed to the benchmarks: 64 per thread, as many as a busy strip notifies at once.
constexpr int PERTHREAD = 64;
constexpr int MAXTHREADS = 4;

std::vector<std::unique_ptr<SUBOBJECT>>& bindings() {
  static std::vector<std::unique_ptr<SUBOBJECT>> all = [] {
    std::vector<std::unique_ptr<SUBOBJECT>> made;
    for (int i = 0; i < PERTHREAD * MAXTHREADS; i++) made.emplace_back(newsubobject(SUBOBJ_HWOUT_INT));
    return made;
  }();
  return all;
}

SUBOBJQUEUE sharedqueue;

// Each thread pushes its own 64 bindings onto the one shared queue and pops 64; with
// several threads the pops take whatever is at the head, so the queue stays short and every
// binding is handed out once per push.
void BM_SubobjQueuePushPop(benchmark::State& state) {
  std::vector<std::unique_ptr<SUBOBJECT>>& all = bindings();
  int first = state.thread_index() * PERTHREAD;
  for (auto _ : state) {
    for (int i = 0; i < PERTHREAD; i++) sharedqueue.push(all[first + i].get());
    for (int i = 0; i < PERTHREAD; i++) benchmark::DoNotOptimize(sharedqueue.pop());
  }
  state.SetItemsProcessed(state.iterations() * PERTHREAD);
}
BENCHMARK(BM_SubobjQueuePushPop)->Threads(1)->Threads(4)->UseRealTime();

// A push of a binding that is queued already (the coalescing case of repeated changes).
void BM_SubobjQueueRepush(benchmark::State& state) {
  SUBOBJQUEUE queue;
  SUBOBJECT* s = bindings()[0].get();
  queue.push(s);
  for (auto _ : state) queue.push(s);
  queue.pop();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SubobjQueueRepush);

void printsizes() {
  struct {
    const char* name;
    size_t size;
  } sizes[] = {
      {"AOBJECT", sizeof(AOBJECT)},
      {"SUBOBJECT_VIEW_BUTTON", sizeof(SUBOBJECT_VIEW_BUTTON)},
      {"SUBOBJECT_VIEW_TEXT", sizeof(SUBOBJECT_VIEW_TEXT)},
      {"SUBOBJECT_VIEW_LABEL", sizeof(SUBOBJECT_VIEW_LABEL)},
      {"SUBOBJECT_HWOUT_INT", sizeof(SUBOBJECT_HWOUT_INT)},
      {"SUBOBJECT_HWIN_INT", sizeof(SUBOBJECT_HWIN_INT)},
      {"SUBOBJECT_HWOUT_TEXT", sizeof(SUBOBJECT_HWOUT_TEXT)},
      {"SUBOBJECT_ENGINE_INT", sizeof(SUBOBJECT_ENGINE_INT)},
      {"SUBOBJECT_QUARN", sizeof(SUBOBJECT_QUARN)},
      {"SUBOBJECT_GRC_OUT", sizeof(SUBOBJECT_GRC_OUT)},
      {"SUBOBJECT_XORV_OUT", sizeof(SUBOBJECT_XORV_OUT)},
      {"GPIOCHANNEL", sizeof(GPIOCHANNEL)},
      {"SUBOBJQUEUE", sizeof(SUBOBJQUEUE)},
  };
  std::printf("sizeof (bytes):\n");
  for (const auto& s : sizes) std::printf("  %-24s %zu\n", s.name, s.size);
}

}  // namespace

int main(int argc, char** argv) {
  printsizes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
