// The ALL key on a large console: 240 recorder strips over 240 channels in use, 24 work
// strips with one injected, an engine that knows the channels in use; one press runs the
// select key of every strip (press and release). Target: a press under 10 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/largeconsole.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/objectlayer.h"

namespace {

// Sizes both the MIX and the ORV channel sections and gives the last strip index, 239, so the two
// sections keep equal counts. The 24 work strips are a literal in the layout text and again in the
// printed summary; change both together.
constexpr int STRIPS = 240;
constexpr double TARGET_MS = 10.0;

std::string description() {
  const std::string n = std::to_string(STRIPS);
  return "HIERARCHY {\n"
         " SECTION WORK {\n  SECTION CHAN ( count=24 ) {\n   OBJECT SELTYPE ( range=9 value=8 )\n"
         "   OBJECT SELNO ( range=256 )\n   OBJECT INJECT\n   OBJECT HOLD\n  }\n }\n"
         " SECTION MIX {\n  SECTION CHAN ( count=" + n + " ) {\n   OBJECT SEL\n"
         "   OBJECT INUSE ( value=1 )\n   OBJECT ON\n   OBJECT LEVEL ( range=1024 )\n  }\n }\n"
         " SECTION ORV ( count=1 ) {\n  SECTION CHAN ( count=" + n + " ) {\n   OBJECT SEL\n"
         "  }\n }\n"
         " SECTION MONLOWER {\n  OBJECT ALL\n  SECTION GROUP {\n   OBJECT ON\n   OBJECT SUB\n"
         "  }\n }\n"
         "}\n";
}

// An engine that has finished its start: it knows which channels are in use.
class READYENGINE : public ENGINE_IFACE {
 public:
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double) override {}
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int) override {}
  void setserver(uint32_t) override {}
  // Reports a finished start from the first call, so no press has to wait for a real engine.
  int progress() override { return 100; }
};

struct WORLD {
  WORLD() {
    benchconsole::buildtext(core, description());
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_CHANNEL}, {0, 0}, {0, 0}};
    core.engine.store(&engine);
    allkey = object("MONLOWER/ALL");
    // The default indices pick the first work strip, the one injected strip of the scenario. A
    // layout without INJECT skips this silently.
    if (AOBJECT* inject = object("WORK/CHAN/INJECT")) inject->storevalue(1);
    // Fetches the last strip, index 239, purely as a probe: callers test it for null before they
    // press.
    sel = object("ORV/CHAN/SEL", 0, STRIPS - 1);
  }
  ~WORLD() {
    // The destructor body runs before any member is destroyed, so the engine is detached and the
    // threads are stopped while both objects still exist. The global pointer is cleared last,
    // before the core it could refer to goes away.
    core.engine.store(nullptr);
    core.stopthreads();
    thecore = nullptr;
  }
  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    // A negative type means the path is unknown and yields null, which callers must check.
    const int type = findtypepath(path);
    return type >= 0 ? core.getobject(type, i1, i2) : nullptr;
  }
  // Needs a non-null allkey; both callers check it first.
  void press() { allkey->change(1, SRC_INTERN); }

  VORTHANE core;
  READYENGINE engine;
  AOBJECT* allkey = nullptr;
  AOBJECT* sel = nullptr;
};

WORLD& world() {
  // Built on the first call and shared by the benchmark and the printed figures, so object state
  // carries over from one press to the next.
  static WORLD w;
  return w;
}

void BM_AllKeyPress(benchmark::State& state) {
  WORLD& w = world();
  if (w.allkey == nullptr || w.sel == nullptr) {
    state.SkipWithError("no ALL key or recorder strips");
    return;
  }
  // The console is already built here, so its setup stays out of the timing.
  for (auto _ : state) w.press();
}
BENCHMARK(BM_AllKeyPress)->Unit(benchmark::kMillisecond);

void printfigures() {
  WORLD& w = world();
  if (w.allkey == nullptr || w.sel == nullptr) return;
  constexpr int RUNS = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < RUNS; i++) w.press();
  // Mean over all runs: 1000 ms in total for 200 presses gives 5.000 ms.
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
          .count() /
      RUNS;
  // The comparison is strict, so exactly 10.0 ms counts as MISSED. The verdict is only printed and
  // leaves the exit code at 0.
  std::printf("ALL key press over %d recorder strips, 24 work strips, one injected: %.3f ms; "
              "target under %.1f ms: %s\n",
              STRIPS, ms, TARGET_MS, ms < TARGET_MS ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the first world() call, which constructs the console.
  installobjectlayer();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  // Runs even if a filter leaves out the benchmark; the console is then built here.
  printfigures();
  benchmark::Shutdown();
  return 0;
}
