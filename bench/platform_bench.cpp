// Event wake-up latency and the cost of the re-entrant lock.
#include "foundation/critsect.h"
#include "platform/event.h"
#include "platform/ticks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Time from EVENT::set on this thread to the return of the wait in a thread parked on it
// (single wait, or waitany over 8 events with the set one last). Figures: median and 99th
// percentile of the single wake-ups, in microseconds.
void wakeup(benchmark::State& state, bool useany) {
  constexpr int K = 8;
  plat::EVENT evs[K];
  plat::EVENT ack;
  plat::EVENT* list[K];
  for (int i = 0; i < K; ++i) list[i] = &evs[i];
  std::atomic<int64_t> stamp{0};
  std::atomic<bool> quit{false};
  std::vector<int64_t> samples;
  samples.reserve(1 << 20);
  std::thread waiter([&] {
    for (;;) {
      bool ok = useany ? plat::waitany(list, K, plat::INFINITE_WAIT) == K - 1 : evs[K - 1].wait(plat::INFINITE_WAIT);
      int64_t now = plat::performancecounter();
      if (quit.load(std::memory_order_acquire)) return;
      if (ok) samples.push_back(now - stamp.load(std::memory_order_acquire));
      ack.set();
    }
  });
  for (auto _ : state) {
    // give the waiter time to park, so every sample is a real wake-up
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    stamp.store(plat::performancecounter(), std::memory_order_release);
    evs[K - 1].set();
    ack.wait(plat::INFINITE_WAIT);
  }
  quit.store(true, std::memory_order_release);
  evs[K - 1].set();
  waiter.join();
  std::sort(samples.begin(), samples.end());
  if (!samples.empty()) {
    state.counters["median_us"] = static_cast<double>(samples[samples.size() / 2]) / 1000.0;
    state.counters["p99_us"] = static_cast<double>(samples[samples.size() * 99 / 100]) / 1000.0;
  }
}

void BM_EventWakeup(benchmark::State& state) { wakeup(state, false); }
void BM_WaitanyWakeup(benchmark::State& state) { wakeup(state, true); }
BENCHMARK(BM_EventWakeup)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaitanyWakeup)->Iterations(5000)->Unit(benchmark::kMicrosecond);

CRITSECT sharedlock;

// Enter and leave: uncontended with one thread; with several threads all on one lock, the
// time per pair as each thread sees it.
void BM_CritsectEnterLeave(benchmark::State& state) {
  for (auto _ : state) {
    sharedlock.lock();
    benchmark::ClobberMemory();
    sharedlock.unlock();
  }
}
BENCHMARK(BM_CritsectEnterLeave)->Threads(1)->Threads(4)->UseRealTime();

// The same through SCOPEDLOCK, entered again while held (re-entrant use).
void BM_ScopedlockNested(benchmark::State& state) {
  CRITSECT cs;
  for (auto _ : state) {
    SCOPEDLOCK outer(cs);
    SCOPEDLOCK inner(cs);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScopedlockNested);

}  // namespace

BENCHMARK_MAIN();
