// The roads to the engine and the screens, and the core's timer work, timed:
//  - 64 engine-bound faders set from one thread, each change carried by the running "Local
//    Engine Out" thread to a counting engine: the time from the set to the engine's call
//    (p50, p99), and the deliveries per second while one thread sets the faders flat out;
//  - "View Drawing" with no-op widgets: bindings popped and drawn per second;
//  - the facade's decaymeters (every meter falling) and tick (the fader re-send of
//    automation included) on the large console: the time per call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "app/kvxconnect.h"
#include "bench/largeconsole.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "objects/consolestate.h"
#include "objects/lamps.h"
#include "objects/meterlists.h"
#include "objects/objectlayer.h"
#include "platform/debugout.h"
#include "platform/spin.h"
#include "bench/figure.h"

namespace {

using CLOCK = std::chrono::steady_clock;

constexpr int FADERS = 64;
constexpr int TYPE_ENGINE = 475;  // POSTPANEL/GROUP0/SELNO: an engine-linked plain object

int64_t nanosnow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(CLOCK::now().time_since_epoch())
      .count();
}

// The engine: for each function, the last value and when it arrived; a count of calls.
struct COUNTINGENGINE : ENGINE_IFACE {
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int function, const int32_t*, double value) override {
    if (function >= 0 && function < FADERS) {
      arrived[function].store(nanosnow(), std::memory_order_relaxed);
      last[function].store(static_cast<int32_t>(value), std::memory_order_release);
    }
    calls.fetch_add(1, std::memory_order_relaxed);
  }
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int) override {}
  void setserver(uint32_t) override {}

  std::atomic<int32_t> last[FADERS];
  std::atomic<int64_t> arrived[FADERS];
  std::atomic<uint64_t> calls{0};
};

COUNTINGENGINE* counting = nullptr;
void countingcreator(ENGCONTEXT* host, int version) {
  if (version != ENGINE_IFACEVERSION) return;
  counting = new COUNTINGENGINE;
  for (auto& l : counting->last) l = -1;
  host->attachengine(counting);
}

double percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
  return v[at];
}

// ---- Setvalue to the engine ----
void enginefaders() {
  auto core = std::make_unique<VORTHANE>();
  thecore = core.get();
  core->mediasense = false;
  core->enginecreator = countingcreator;
  core->init();
  while (core->enginestarting.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::vector<std::unique_ptr<AOBJECT>> faders;
  for (int i = 0; i < FADERS; i++) {
    faders.push_back(std::make_unique<AOBJECT>());
    AOBJECT* o = faders.back().get();
    o->type = TYPE_ENGINE;
    o->range = 1024;
    auto* b = static_cast<SUBOBJECT_ENGINE_INT*>(newsubobject(SUBOBJ_ENGINE_INT));
    b->function = static_cast<uint16_t>(i);
    o->addsubobject(b);
  }

  // Latency: rounds of the 64 faders set one after the other, each waited for.
  std::vector<double> latencies;
  const int rounds = 400;
  int32_t v = 0;
  const auto roundsstart = CLOCK::now();
  for (int r = 0; r < rounds; r++) {
    v = (v + 1) & 1023;
    int64_t stamps[FADERS];
    for (int i = 0; i < FADERS; i++) {
      stamps[i] = nanosnow();
      faders[i]->setvalue(v, CHANGE_ORIGIN(1), SRC_UI);
    }
    // The setter spins a moment on each delivery before it yields: a yield at once would
    // often hand the processor to another process for a whole time slice on a loaded
    // machine, timed here as the console's; spinning on would keep "Local Engine Out" off
    // this processor when the two share it.
    for (int i = 0; i < FADERS; i++) {
      auto delivered = [&] { return counting->last[i].load(std::memory_order_acquire) == v; };
      if (!plat::spinfor(20, delivered)) {
        while (!delivered()) std::this_thread::yield();
      }
      latencies.push_back((counting->arrived[i].load(std::memory_order_relaxed) - stamps[i]) / 1e3);
    }
  }
  const double roundseconds = std::chrono::duration<double>(CLOCK::now() - roundsstart).count();
  const double p50 = percentile(latencies, 0.50);
  const double p99 = percentile(latencies, 0.99);
  std::printf("setvalue to engine: %zu changes of 64 faders, p50 %.1f us, p99 %.1f us "
              "(targets 50 us, 500 us)\n",
              latencies.size(), p50, p99);
  std::printf("engine deliveries: %.2f M/s, the 64 faders set and delivered round after round "
              "(target 1 M/s)\n",
              latencies.size() / roundseconds / 1e6);
  benchfigure::print("engine deliveries, 64 faders round after round",
                     latencies.size() / roundseconds / 1e6, "M/s", '>', 1);

  // One thread sets the faders round and round for a second: fast moves collapse into the
  // latest values, so fewer deliveries than changes.
  const uint64_t before = counting->calls.load();
  const auto end = CLOCK::now() + std::chrono::seconds(1);
  uint64_t sets = 0;
  auto start = CLOCK::now();
  while (CLOCK::now() < end) {
    for (int k = 0; k < 256; k++) {
      v = (v + 1) & 1023;
      faders[k % FADERS]->setvalue(v, CHANGE_ORIGIN(1), SRC_UI);
      sets++;
    }
  }
  // The last changes still travelling arrive within a moment.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const double seconds =
      std::chrono::duration<double>(CLOCK::now() - start).count();
  const uint64_t delivered = counting->calls.load() - before;
  std::printf("one thread setting flat out: %.2f M changes/s, %.2f M deliveries/s (the latest "
              "values)\n",
              sets / seconds / 1e6, delivered / seconds / 1e6);

  // The pass alone: 64 queued bindings taken and sent, on this thread.
  core->stopthreads();
  const int passes = 20000;
  start = CLOCK::now();
  for (int p = 0; p < passes; p++) {
    for (int i = 0; i < FADERS; i++) faders[i]->setvalue((p + i) & 1023, CHANGE_ORIGIN(1), SRC_UI);
    while (core->engineoutpass()) {
    }
  }
  const double passseconds = std::chrono::duration<double>(CLOCK::now() - start).count();
  std::printf("engine pass on one thread (set and deliver): %.2f M deliveries/s\n",
              passes * double(FADERS) / passseconds / 1e6);
  faders.clear();
  core.reset();
}

// ---- View Drawing ----
struct NOOPSLIDER : VIEWSLIDER {
  void update(int32_t) override { drawn.fetch_add(1, std::memory_order_relaxed); }
  static inline std::atomic<uint64_t> drawn{0};
};

void viewdrawing() {
  auto core = std::make_unique<VORTHANE>();
  thecore = core.get();
  constexpr int BINDINGS = 4096;
  std::vector<std::unique_ptr<AOBJECT>> objects;
  std::vector<SUBOBJECT*> views;
  for (int i = 0; i < BINDINGS; i++) {
    objects.push_back(std::make_unique<AOBJECT>());
    AOBJECT* o = objects.back().get();
    o->type = 1;
    auto* b = static_cast<SUBOBJECT_VIEW_SLIDER*>(newsubobject(SUBOBJ_VIEW_SLIDER));
    b->widget = new NOOPSLIDER;
    o->addsubobject(b);
    views.push_back(b);
  }
  // The pop alone: push all, pop all, on this thread.
  const int rounds = 500;
  auto start = CLOCK::now();
  uint64_t pops = 0;
  for (int r = 0; r < rounds; r++) {
    for (SUBOBJECT* b : views) core->queues.viewqueue.push(b);
    while (core->queues.viewqueue.pop() != nullptr) pops++;
  }
  double seconds = std::chrono::duration<double>(CLOCK::now() - start).count();
  std::printf("view queue push and pop on one thread: %.2f M pops/s\n", pops / seconds / 1e6);

  // The thread: bindings queued and drawn by "View Drawing".
  core->corethreads.start(ROLE_VIEWDRAWING);
  const uint64_t before = NOOPSLIDER::drawn.load();
  start = CLOCK::now();
  for (int r = 0; r < rounds; r++) {
    for (SUBOBJECT* b : views) b->valueout(SRC_UI);
    while (core->queues.viewqueue.head.load() != nullptr) std::this_thread::yield();
  }
  while (NOOPSLIDER::drawn.load() - before < uint64_t(rounds) * BINDINGS &&
         CLOCK::now() - start < std::chrono::seconds(10)) {
    std::this_thread::yield();
  }
  seconds = std::chrono::duration<double>(CLOCK::now() - start).count();
  std::printf("View Drawing: %.2f M bindings drawn/s (queued from one thread; target 2 M "
              "pops/s)\n",
              (NOOPSLIDER::drawn.load() - before) / seconds / 1e6);
  core->stopthreads();
  for (auto& o : objects) o->freemembers();
  core.reset();
}

// ---- decaymeters and tick on the large console ----
int64_t fakenow = 0;
int64_t fakeclock() { return fakenow; }

template <class RAISE, class CALL>
void timecalls(const char* what, RAISE raise, CALL call) {
  std::vector<double> times;
  for (int i = 0; i < 2000; i++) {
    raise();
    const auto t0 = CLOCK::now();
    call();
    times.push_back(std::chrono::duration<double, std::micro>(CLOCK::now() - t0).count());
  }
  double sum = 0;
  for (double t : times) sum += t;
  const double mean = sum / static_cast<double>(times.size());
  const double p99 = percentile(times, 0.99);
  std::printf("%s: mean %.1f us, p99 %.1f us, max %.1f us per call (target 100 us)\n", what,
              mean, p99, times.back());
}

void timerwork() {
  std::unique_ptr<KVXCONNECT> owner(createkvxconnect(1001));
  auto* facade = static_cast<KVXCONNECT_IMPL*>(owner.get());
  VORTHANE& core = *facade->core;
  core.mediasense = false;
  core.init();
  std::string folder;
  const int error = benchconsole::buildconsole(core, benchconsole::largeconsole(), folder);
  if (error >= 0) {
    std::printf("large console: compile error %d\n", error);
    facade->shutdown();
    return;
  }
  facade->clock = fakeclock;
  facade->frequency = 1000000;  // microseconds
  fakenow = 1000000;
  int meters = 0;
  for (int l = 0; l < METERLIST_COUNT - 1; l++) {
    for (AOBJECT_METER* m = meterlisthead(METERLIST(l)); m != nullptr; m = m->meternext) meters++;
  }
  auto raise = [] {
    fakenow += 30000;  // a call every 30 ms: every meter falls by a few steps
    consolestate.meterrefresh = 1;
    for (int l = 0; l < METERLIST_COUNT - 1; l++) {
      for (AOBJECT_METER* m = meterlisthead(METERLIST(l)); m != nullptr; m = m->meternext) {
        m->storevalue(200);
      }
    }
  };
  std::printf("large console: %d meters\n", meters);
  timecalls("decaymeters (every meter falling)", raise, [&] { facade->decaymeters(); });
  consolestate.automodesel = 0;  // automation: the work strips' faders are sent again
  timecalls("tick (timometer, timed changes, fader re-send)", [] { fakenow += 50000; },
            [&] { facade->tick(); });
  facade->shutdown();
}

}  // namespace

// The machine's load while the figures were taken: the threaded ones depend on it.
void printload() {
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    double l1 = 0, l5 = 0, l15 = 0;
    if (std::fscanf(f, "%lf %lf %lf", &l1, &l5, &l15) == 3) {
      std::printf("load average at the start: %.2f %.2f %.2f (1, 5, 15 min)\n", l1, l5, l15);
    }
    std::fclose(f);
  }
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  printload();
  plat::setdebugsink([](const char*) {});  // the threads' start and stop lines
  installobjectlayer();
  initobjtypes();
  enginefaders();
  viewdrawing();
  timerwork();
  return 0;
}
