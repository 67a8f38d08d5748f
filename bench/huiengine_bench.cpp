// The HUI engine with a host that only counts the engine text lines: one V-pot type change
// (the fog marks of every channel's sends and outputs with the output mode marks, about
// 18,000 lines), and one motor-fader frame from the DAW handed to the manager's receive
// parser through the unit and the callback to its posted line. Figures against their
// targets: the V-pot type change under 5 ms, the fader frame under 5 us median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/engineiface.h"
#include "hui/huiclock.h"
#include "hui/huiengine.h"

namespace {

constexpr double TARGET_FOG_MS = 5.0;
constexpr double TARGET_FADER_US = 5.0;

class COUNTINGHOST : public ENGCONTEXT {
 public:
  std::atomic<uint64_t> lines{0};
  ENGINE_IFACE* attached = nullptr;
  void attachengine(ENGINE_IFACE* e) override {
    e->context = this;
    attached = e;
  }
  ENGINE_IFACE* engine() override { return attached; }
  void posttext(const char*, int) override { lines.fetch_add(1, std::memory_order_relaxed); }
  void refresh(const char*) override {}
  bool selectchannel(const char*) override { return false; }
  void getpluginpage(int* t, int* n) override { *t = *n = -1; }
  bool startthread(const char*, ENGTHREADPROC, void*) override { return true; }  // no threads
  bool describeplugin(int, const PLUGINDESCR*, bool) override { return true; }
  void setmode(uint32_t) override {}
  void selectbank(int) override {}
  bool showbusypage(bool) override { return false; }
};

COUNTINGHOST& host() {
  static COUNTINGHOST* h = [] {
    auto* c = new COUNTINGHOST();
    RegisterHuiEngine(c, ENGINE_IFACEVERSION);
    // Unit 0 on line, so its decoder takes the DAW's messages.
    const uint8_t ping[] = {0xFD, 0x80, 0x90, 0x00, 0x00, 0xFF};
    HuiEngineManager()->ReceiveBytes(ping, sizeof ping);
    return c;
  }();
  return *h;
}

int fogtype = 0;

void fog() {
  fogtype = fogtype == 2 ? 3 : 2;  // a change every time
  FogVpotType(fogtype);
}

// The DAW moves strip 0's fader of unit 0 to a new position each time.
int faderposition = 0;
void faderframe() {
  faderposition = (faderposition + 37) % 512;
  const uint8_t frame[] = {0xFD, 0x80, 0xB0, 0x00, static_cast<uint8_t>(faderposition >> 2), 0xB0, 0x20,
                           static_cast<uint8_t>((faderposition & 3) << 5), 0xFF};
  HuiEngineManager()->ReceiveBytes(frame, sizeof frame);
}

void BM_VpotTypeChange(benchmark::State& state) {
  COUNTINGHOST& h = host();
  const uint64_t before = h.lines.load();
  for (auto _ : state) fog();
  state.counters["lines"] = static_cast<double>(h.lines.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_VpotTypeChange)->Unit(benchmark::kMillisecond);

void BM_FaderFrameToLine(benchmark::State& state) {
  COUNTINGHOST& h = host();
  const uint64_t before = h.lines.load();
  for (auto _ : state) faderframe();
  state.counters["lines"] = static_cast<double>(h.lines.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FaderFrameToLine);

template <class FN>
double medianus(int runs, FN fn) {
  std::vector<double> t(static_cast<size_t>(runs));
  for (double& v : t) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    v = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  }
  std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
  return t[static_cast<size_t>(runs / 2)];
}

void printfigures() {
  COUNTINGHOST& h = host();
  uint64_t before = h.lines.load();
  const double fogms = medianus(200, fog) / 1000.0;
  const double perchange = static_cast<double>(h.lines.load() - before) / 200.0;
  std::printf("V-pot type change (%.0f lines): %.3f ms median; target under %.1f ms: %s\n", perchange, fogms,
              TARGET_FOG_MS, fogms < TARGET_FOG_MS ? "met" : "MISSED");
  before = h.lines.load();
  const double faderus = medianus(100000, faderframe);
  const bool posted = h.lines.load() - before == 100000;
  std::printf("fader frame to its posted line: %.3f us median; target under %.1f us: %s%s\n", faderus,
              TARGET_FADER_US, faderus < TARGET_FADER_US ? "met" : "MISSED",
              posted ? "" : " (not every frame gave a line)");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  printfigures();
  benchmark::Shutdown();
  HuiStop();
  return 0;
}
