// The HUI engine's plug-in pages with a host that only counts the engine text lines: one
// page report of the DAW (the EQ page marks of every channel, 2016 lines and the dynamics
// lines), one insert display of four inserts (four descriptors and their lines), and one EQ
// gain step from the console to its frame handed to the link. Figures against their
// targets: the page report under 1 ms, the insert display under 50 us, the gain step under
// 5 us median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/engineiface.h"
#include "hui/huiclock.h"
#include "hui/huiengine.h"
#include "hui/plugindisplay.h"

namespace {

constexpr double TARGET_PAGE_MS = 1.0;
constexpr double TARGET_INSERTS_US = 50.0;
constexpr double TARGET_STEP_US = 5.0;
constexpr int CH = 3;

class COUNTINGHOST : public ENGCONTEXT {
 public:
  std::atomic<uint64_t> lines{0};
  std::atomic<uint64_t> described{0};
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
  bool describeplugin(int, const PLUGINDESCR*, bool) override {
    described.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  void setmode(uint32_t) override {}
  void selectbank(int) override {}
  bool showbusypage(bool) override { return false; }
};

// Counts the frames the units hand to the link.
class COUNTINGMANAGER : public HUIManager {
 public:
  std::atomic<uint64_t> frames{0};
  int SendMidi(int unit, const uint8_t* bytes, int length) override {
    frames.fetch_add(1, std::memory_order_relaxed);
    return HUIManager::SendMidi(unit, bytes, length);
  }
};

COUNTINGMANAGER* manager = nullptr;

COUNTINGHOST& host() {
  static COUNTINGHOST* h = [] {
    manager = new COUNTINGMANAGER();
    UseHuiEngineManager(manager);
    auto* c = new COUNTINGHOST();
    RegisterHuiEngine(c, ENGINE_IFACEVERSION);
    // Strip 3 of unit 0 is the plug-in channel and the console's current channel; its
    // insert 2 (an EQ) is shown on page 0 of the DAW's plug-in display.
    manager->InsertLed(0, CH);
    HUIPLUGINDISPLAY& pd = huiPluginDisplay;
    {
      SCOPEDLOCK hold(pd.textlock);
      const char* names[4] = {"Cmp/LD3=2", "NO INSERT", "EQ37-BAND", ">verb"};
      for (int i = 0; i < 4; ++i) std::snprintf(pd.insertnames[i], sizeof pd.insertnames[i], "%s", names[i]);
      const char* params[8] = {"Byp", "Thrs", "In", "Rat", "", "Atk", "", "Rel"};
      for (int i = 0; i < 8; ++i) std::snprintf(pd.paramnames[i], sizeof pd.paramnames[i], "%s", params[i]);
    }
    pd.currentinsert = 2;
    pd.currentpage = 0;
    pd.pagecount = 8;
    HUIENGSTATE& s = HuiEngineState();
    s.consoleChannel = CH;
    s.currentSlot = 2;
    return c;
  }();
  return *h;
}

void pagereport() { HuiCallback().SendExists(CH, 2, 1); }
void insertdisplay() { HuiCallback().InsertDisplay(CH); }
void gainstep() {
  static int sign = 1;
  sign = -sign;
  const int32_t params[4] = {CH, 1, 0, 0};
  host().attached->setvalue2(4, params, sign);
}

void BM_PageReport(benchmark::State& state) {
  COUNTINGHOST& h = host();
  HuiEngineState().eqSlot[CH] = 2;
  const uint64_t before = h.lines.load();
  for (auto _ : state) pagereport();
  state.counters["lines"] = static_cast<double>(h.lines.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PageReport)->Unit(benchmark::kMicrosecond);

void BM_InsertDisplay(benchmark::State& state) {
  COUNTINGHOST& h = host();
  const uint64_t before = h.lines.load();
  for (auto _ : state) insertdisplay();
  state.counters["lines"] = static_cast<double>(h.lines.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InsertDisplay)->Unit(benchmark::kMicrosecond);

void BM_EqGainStepToFrame(benchmark::State& state) {
  host();
  HuiEngineState().eqSlot[CH] = 2;
  const uint64_t before = manager->frames.load();
  for (auto _ : state) gainstep();
  state.counters["frames"] =
      static_cast<double>(manager->frames.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EqGainStepToFrame);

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
  HuiEngineState().eqSlot[CH] = 2;
  uint64_t before = h.lines.load();
  const double pagems = medianus(200, pagereport) / 1000.0;
  std::printf("plug-in page report (%.0f lines): %.3f ms median; target under %.1f ms: %s\n",
              static_cast<double>(h.lines.load() - before) / 200.0, pagems, TARGET_PAGE_MS,
              pagems < TARGET_PAGE_MS ? "met" : "MISSED");
  const double insertus = medianus(2000, insertdisplay);
  std::printf("insert display of four inserts: %.3f us median; target under %.1f us: %s\n", insertus,
              TARGET_INSERTS_US, insertus < TARGET_INSERTS_US ? "met" : "MISSED");
  HuiEngineState().eqSlot[CH] = 2;
  before = manager->frames.load();
  const double stepus = medianus(100000, gainstep);
  const bool framed = manager->frames.load() - before == 100000;
  std::printf("EQ gain step to its frame: %.3f us median; target under %.1f us: %s%s\n", stepus, TARGET_STEP_US,
              stepus < TARGET_STEP_US ? "met" : "MISSED", framed ? "" : " (not every step gave a frame)");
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
