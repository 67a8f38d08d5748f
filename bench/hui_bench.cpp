// One HUI unit decoding what the DAW sends, each message in a frame of its own as the relay
// delivers them, into a manager that only counts: short messages (meters, lamps, motor
// faders, V-pot rings), strip names, and whole 40 x 2 main displays of a plug-in parameter
// page (eight zones each). Figures: messages per second on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hui/korvohui.h"
#include "hui/plugindisplay.h"

namespace {

class COUNTINGMANAGER : public IKorvoHUICallback {
 public:
  uint64_t count = 0;
  void VpotValue(int, int, int, int, int, int) override { ++count; }
  void TrackNamesPending(int) override { ++count; }
  void FaderPosition(int, int, int) override { ++count; }
  void MuteLed(int, int, int) override { ++count; }
  void SoloLed(int, int, int) override { ++count; }
  void ArmLed(int, int, int) override { ++count; }
  void AutomationLed(int, int, int) override { ++count; }
  void MeterLevel(int, int, int) override { ++count; }
  void TransportLed(int, int, int) override { ++count; }
  void ParameterDisplay(int, int, int, int, const char*, int) override { ++count; }
  void SessionOpened() override { ++count; }
  void CurrentChannel(int, int) override { ++count; }
  void SetCurrentInsert(int) override { ++count; }
};

class COUNTINGCOMMS : public IHUICommsCallback {
 public:
  uint64_t count = 0;
  int SendMidi(int, const uint8_t*, int n) override {
    ++count;
    return n;
  }
};

// Unit 0, online, with parameter edit lit, so a display runs through every step.
struct RIG {
  COUNTINGMANAGER mgr;
  COUNTINGCOMMS comms;
  CKorvoHUI unit;
  RIG() {
    huiPluginDisplay.Reset();
    unit.SetManager(&mgr, 0);
    unit.SetCommsCallback(&comms, 0);
    feed({0x90, 0x00, 0x00});
    feed({0xB0, 0x0C, 0x1C, 0xB0, 0x2C, 0x40});
  }
  void feed(const std::vector<uint8_t>& m) { unit.ReceiveMidi(m.data(), static_cast<int>(m.size())); }
};

// One MIDI message a frame.
using FRAMES = std::vector<std::vector<uint8_t>>;

FRAMES shortmessages() {
  FRAMES f;
  for (int s = 0; s < 8; ++s) {
    f.push_back({0xA0, uint8_t(s), uint8_t(0x10 | (s + 3))});        // meter
    f.push_back({0xA0, uint8_t(s), uint8_t(s + 5)});
    f.push_back({0xB0, 0x0C, uint8_t(s)});                           // lamp: zone ...
    f.push_back({0xB0, 0x2C, uint8_t(0x40 | (2 + s % 2))});          // ... mute or solo
    f.push_back({0xB0, uint8_t(s), uint8_t(0x40 + s)});              // fader high ...
    f.push_back({0xB0, uint8_t(0x20 + s), 0x60});                    // ... and low
    f.push_back({0xB0, uint8_t(0x10 + s), uint8_t(0x40 | (s + 1))}); // V-pot ring
  }
  return f;
}

FRAMES stripnames() {
  FRAMES f;
  const char* names[] = {"Kick", "Snr ", "HiHt", "OH L", "OH R", "Bass", "Gtr1", "Vox "};
  for (int r = 0; r < 2; ++r) {
    std::vector<uint8_t> m = {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10};
    for (int s = 0; s < 8; ++s) {
      m.push_back(uint8_t(s));
      for (int c = 0; c < 4; ++c) m.push_back(uint8_t(names[(s + r) % 8][c]));
    }
    m.push_back(0xF7);
    f.push_back(m);
  }
  return f;
}

FRAMES displays() {
  FRAMES f;
  const char* pages[] = {
      "Page 1/ 3 EQ3 7-Band             (Ins 1)Gain+3.0  Freq 1k00 Q    0.70 Type Bell ",
      "Page 1/ 3 EQ3 7-Band             (Ins 1)Gain+3.5  Freq 1k20 Q    0.70 Type Bell ",
      "In   on   Phas off  Byp  off  Mode Lin Gain-2.0  Freq 8k00 Q    1.00 Type Shlf ",
      "In   on   Phas on   Byp  off  Mode Lin Gain-2.5  Freq 8k40 Q    1.10 Type Shlf ",
  };
  for (const char* text : pages) {
    std::vector<uint8_t> m = {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x12};
    for (int z = 0; z < 8; ++z) {
      m.push_back(uint8_t(z));
      for (int c = 0; c < 10; ++c) m.push_back(uint8_t(text[z * 10 + c]));
    }
    m.push_back(0xF7);
    f.push_back(m);
  }
  return f;
}

void run(benchmark::State& state, const FRAMES& frames) {
  RIG rig;
  uint64_t messages = 0;
  for (auto _ : state) {
    for (const auto& m : frames) rig.unit.ReceiveMidi(m.data(), static_cast<int>(m.size()));
    messages += frames.size();
  }
  benchmark::DoNotOptimize(rig.mgr.count);
  state.counters["messages/s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}

void BM_ShortMessages(benchmark::State& state) { run(state, shortmessages()); }
void BM_StripNames(benchmark::State& state) { run(state, stripnames()); }
void BM_Displays40x2(benchmark::State& state) { run(state, displays()); }

// The mix: per round the short messages, the strip names and the displays.
void BM_Mixed(benchmark::State& state) {
  FRAMES mix = shortmessages();
  for (const FRAMES& more : {stripnames(), displays()}) mix.insert(mix.end(), more.begin(), more.end());
  run(state, mix);
}

BENCHMARK(BM_ShortMessages);
BENCHMARK(BM_StripNames);
BENCHMARK(BM_Displays40x2);
BENCHMARK(BM_Mixed);

}  // namespace

BENCHMARK_MAIN();
