// Shared pieces of the HUI tests: a fake HUI clock, a capture of the trace output, the
// reading of hex texts and of the MIDI vector file, and recorders of the calls a unit makes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/records.h"
#include "foundation/trace.h"
#include "hui/huiclock.h"
#include "hui/huiprotocol.h"
#include "hui/korvohui.h"
#include "hui/plugindisplay.h"
#include "tests/support/tracecapture.h"

namespace huitest {

// Fake time: starts at an arbitrary hour, moves only when a test advances it or a HUI
// operation sleeps or waits in vain.
class FAKECLOCK final : public HUICLOCK {
 public:
  std::atomic<uint64_t> now{3'600'000};
  void Advance(uint64_t ms) { now.fetch_add(ms); }
  uint64_t NowMs() override { return now.load(); }
  void SleepMs(uint32_t ms) override { now.fetch_add(ms); }
  bool WaitEvent(plat::EVENT& event, uint32_t ms) override {
    if (event.wait(0)) return true;
    if (ms == plat::INFINITE_WAIT) return event.wait(ms);
    now.fetch_add(ms);
    return event.wait(0);
  }
  int WaitAny(plat::EVENT* const* events, int count, uint32_t ms) override {
    int i = plat::waitany(events, count, 0);
    if (i >= 0 || ms == 0) return i;
    if (ms == plat::INFINITE_WAIT) return plat::waitany(events, count, ms);
    now.fetch_add(ms);
    return plat::waitany(events, count, 0);
  }
};

// The trace capture of the running test: made by the fixtures' SetUp, ended by their TearDown.
inline std::optional<TRACECAPTURE> tracecapture;

inline std::string tracetext() { return tracecapture ? tracecapture->text() : std::string(); }
inline void cleartrace() {
  if (tracecapture) tracecapture->clear();
}

// Every HUI test: fake time, the HUI trace channel captured, the shared plug-in display
// state and the configuration values it reads at their start values.
class HUITEST : public ::testing::Test {
 protected:
  FAKECLOCK clock;
  HUICLOCK* savedclock = nullptr;
  uint32_t savedmask = 0;

  void SetUp() override {
    HuiRestart();
    savedclock = SetHuiClock(&clock);
    tracecapture.emplace();
    savedmask = tracemask;
    tracemask |= 4;  // the HUI channel
    huiPluginDisplay.Reset();
    consoleoptions = CONSOLEOPTIONS{};
  }
  void TearDown() override {
    HuiRestart();
    huiPluginDisplay.Reset();
    tracemask = savedmask;
    tracecapture.reset();
    SetHuiClock(savedclock);
  }
};

// "B0 0C 0E" -> bytes; a malformed text fails the test.
inline std::vector<uint8_t> hex(const std::string& text) {
  std::vector<uint8_t> out;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) {
    char* end = nullptr;
    long v = strtol(tok.c_str(), &end, 16);
    EXPECT_TRUE(tok.size() == 2 && *end == 0 && v >= 0) << "bad hex byte \"" << tok << "\"";
    out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

inline std::string hextext(const uint8_t* bytes, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
    s += b;
  }
  return s;
}

inline std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Splits at sep outside double quotes; every part trimmed.
inline std::vector<std::string> split(const std::string& s, const std::string& sep) {
  std::vector<std::string> parts;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (!quoted && s.compare(i, sep.size(), sep) == 0) {
      parts.push_back(trim(s.substr(start, i - start)));
      start = i + sep.size();
      i = start - 1;
    }
  }
  parts.push_back(trim(s.substr(start)));
  return parts;
}

// Calls whose one argument is a row of hex bytes.
inline bool bytecall(const std::string& name) {
  return name == "SendMidi" || name == "TimecodeText" || name == "SendSysex";
}

// A call in its one written form: Name(1,-2,"text") with decimal numbers, or Name(0A 0B)
// for the byte calls.
struct CALL {
  std::string name;
  std::vector<std::string> args;  // numbers in decimal, texts quoted, bytes as hex text
};

inline CALL parsecall(const std::string& text) {
  CALL c;
  size_t open = text.find('('), close = text.rfind(')');
  EXPECT_TRUE(open != std::string::npos && close != std::string::npos && close > open) << text;
  if (open == std::string::npos || close == std::string::npos || close < open) return c;
  c.name = trim(text.substr(0, open));
  std::string inner = text.substr(open + 1, close - open - 1);
  if (bytecall(c.name)) {
    std::vector<uint8_t> b = hex(inner);
    c.args.push_back(hextext(b.data(), static_cast<int>(b.size())));
    return c;
  }
  if (trim(inner).empty()) return c;
  for (const std::string& a : split(inner, ",")) {
    if (!a.empty() && a[0] == '"') {
      c.args.push_back(a);
    } else {
      char* end = nullptr;
      long v = strtol(a.c_str(), &end, 0);
      EXPECT_EQ(*end, 0) << "bad number \"" << a << "\" in " << text;
      c.args.push_back(std::to_string(v));
    }
  }
  return c;
}

inline std::string calltext(const CALL& c) {
  std::string s = c.name + "(";
  for (size_t i = 0; i < c.args.size(); ++i) s += (i ? "," : "") + c.args[i];
  return s + ")";
}

// The written form of a list of calls ("a; b"), normalised; "-" gives none.
inline std::vector<std::string> calllist(const std::string& text) {
  std::vector<std::string> out;
  if (trim(text) == "-") return out;
  for (const std::string& c : split(text, ";")) out.push_back(calltext(parsecall(c)));
  return out;
}

inline std::string q(const char* text) { return std::string("\"") + (text ? text : "") + "\""; }

// Records a protocol's decoded calls and what it sends, in one order.
class PROTOCOLREC : public IHUICallback, public IHUIExtensionCallback, public IHUICommsCallback {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> sent;  // each SendMidi message as hex

  void add(const std::string& name, std::initializer_list<int> args) {
    std::string s = name + "(";
    bool first = true;
    for (int a : args) {
      s += (first ? "" : ",") + std::to_string(a);
      first = false;
    }
    calls.push_back(s + ")");
  }
  void Heartbeat() override { add("Heartbeat", {}); }
  void FaderPositionCallback(int s, int p) override { add("FaderPositionCallback", {s, p}); }
  void MeterLevel(int s, int l, int side) override { add("MeterLevel", {s, l, side}); }
  void VpotRing(int b, int c, int p, int m, int ce) override { add("VpotRing", {b, c, p, m, ce}); }
  void SetLedState(int k, int on, int f) override { add("SetLedState", {k, on, f}); }
  void NoteEvent(int n, int on, int f) override { add("NoteEvent", {n, on, f}); }
  void ChannelText(int s, const char* t) override { calls.push_back("ChannelText(" + std::to_string(s) + "," + q(t) + ")"); }
  void LcdText(const char* t) override { calls.push_back("LcdText(" + q(t) + ")"); }
  void TimecodeText(const char* d, const uint8_t*) override {
    calls.push_back("TimecodeText(" + hextext(reinterpret_cast<const uint8_t*>(d), 8) + ")");
  }
  void DisplayText(const char* u, const char* l) override { calls.push_back("DisplayText(" + q(u) + "," + q(l) + ")"); }
  void CurrentChannel(int c, int s) override { add("CurrentChannel", {c, s}); }
  void Encoder(int k, int p, int m, int c) override { add("Encoder", {k, p, m, c}); }
  void Switch(int n, int on, int f) override { add("Switch", {n, on, f}); }
  int SendMidi(int, const uint8_t* bytes, int n) override {
    std::string h = hextext(bytes, n);
    calls.push_back("SendMidi(" + h + ")");
    sent.push_back(h);
    return n;
  }
  void clear() {
    calls.clear();
    sent.clear();
  }
};

// Records a unit's reports to its manager. Answers GetPluginChannel with plugchannel.
class MANAGERREC : public IKorvoHUICallback {
 public:
  std::mutex m;
  std::vector<std::string> calls;
  int plugchannel = -1;

  void add(const std::string& s) {
    std::lock_guard<std::mutex> g(m);
    calls.push_back(s);
  }
  static std::string f(const std::string& name, std::initializer_list<int> args) {
    std::string s = name + "(";
    bool first = true;
    for (int a : args) {
      s += (first ? "" : ",") + std::to_string(a);
      first = false;
    }
    return s + ")";
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> g(m);
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  void OnlineChanged(int u, int on) override { add(f("OnlineChanged", {u, on})); }
  void VpotValue(int u, int s, int t, int p, int mo, int c) override { add(f("VpotValue", {u, s, t, p, mo, c})); }
  void TrackNamesPending(int u) override { add(f("TrackNamesPending", {u})); }
  void FaderPosition(int u, int s, int p) override { add(f("FaderPosition", {u, s, p})); }
  void MuteLed(int u, int s, int on) override { add(f("MuteLed", {u, s, on})); }
  void SoloLed(int u, int s, int on) override { add(f("SoloLed", {u, s, on})); }
  void ArmLed(int u, int s, int on) override { add(f("ArmLed", {u, s, on})); }
  void AutomationLed(int u, int s, int v) override { add(f("AutomationLed", {u, s, v})); }
  void MeterLevel(int u, int s, int l) override { add(f("MeterLevel", {u, s, l})); }
  void TransportLed(int u, int k, int on) override { add(f("TransportLed", {u, k, on})); }
  void Timecode(int u, const char* t, const uint8_t*) override { add("Timecode(" + std::to_string(u) + "," + q(t) + ")"); }
  void InsertDisplay(int u, int v) override { add(f("InsertDisplay", {u, v})); }
  void PluginPage(int u, int v) override { add(f("PluginPage", {u, v})); }
  void ParameterDisplay(int u, int v, int s, int i, const char* t, int fl) override {
    add("ParameterDisplay(" + std::to_string(u) + "," + std::to_string(v) + "," + std::to_string(s) + "," +
        std::to_string(i) + "," + q(t) + "," + std::to_string(fl) + ")");
  }
  void EqDynInOut(int u, int a, int b, int c) override { add(f("EqDynInOut", {u, a, b, c})); }
  void ChannelInserts(int u, int on) override { add(f("ChannelInserts", {u, on})); }
  int GetPluginChannel() override { return plugchannel; }
  void CurrentChannel(int c, int s) override { add(f("CurrentChannel", {c, s})); }
  void SignalWorker() override { add("SignalWorker()"); }
  void SessionOpened() override { add("SessionOpened()"); }
  void SessionClosed() override { add("SessionClosed()"); }
  void FlipChanged(int u, int on) override { add(f("FlipChanged", {u, on})); }
  void MixCurrentChange() override { add("MixCurrentChange()"); }
  void SendOn(int u, int s, int t, int on) override { add(f("SendOn", {u, s, t, on})); }
  void SendPre(int u, int s, int t, int on) override { add(f("SendPre", {u, s, t, on})); }
  void SelectLed(int u, int s) override { add(f("SelectLed", {u, s})); }
  void InsertLed(int u, int s) override { add(f("InsertLed", {u, s})); }
  void SetCurrentInsert(int s) override { add(f("SetCurrentInsert", {s})); }
};

// Records whole messages sent by a unit (any thread).
class COMMSREC : public IHUICommsCallback {
 public:
  std::mutex m;
  std::vector<std::string> sent;
  int SendMidi(int, const uint8_t* bytes, int n) override {
    std::lock_guard<std::mutex> g(m);
    sent.push_back(hextext(bytes, n));
    return n;
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> g(m);
    std::vector<std::string> out;
    out.swap(sent);
    return out;
  }
};

}  // namespace huitest
