// Shared pieces of the HUI engine tests: a host that records the engine's lines and thread
// starts (and runs the threads when asked), a manager that records the MIDI it sends, and
// the one process-wide engine made once with them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/engineiface.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "foundation/workthread.h"
#include "hui/huiclock.h"
#include "hui/huiengine.h"
#include "hui/huimanager.h"
#include "hui/plugindisplay.h"
#include "tests/support/eventually.h"
#include "tests/support/tracecapture.h"

namespace huienginetest {

// The trace capture of the running test: made by ENGINETEST's SetUp, ended by its TearDown.
inline std::optional<TRACECAPTURE> tracecapture;
inline std::string tracetext() { return tracecapture ? tracecapture->text() : std::string(); }
inline bool traceholds(const std::string& text) { return tracecapture && tracecapture->contains(text); }

// A thread of the test host: the WORKTHRD a body gets.
class TESTTHREAD final : public WORKTHRD {
 public:
  plat::EVENT stop{true, false};
  std::thread handle;
  std::atomic<bool> ended{false};
  plat::EVENT* stopevent() override { return &stop; }
  RUNTHREAD* thread() override { return nullptr; }
  bool stoprequested() override { return stop.isset(); }
  void setblocking(bool) override {}
};

// Records what the engine does to its host. With run set, startthread runs each body on a
// thread of its own; stopthreads stops and joins them.
class RECHOST : public ENGCONTEXT {
 public:
  explicit RECHOST(bool runthreads = false) : run(runthreads) {}
  ~RECHOST() override {
    stopthreads();
    delete attached;
  }

  void attachengine(ENGINE_IFACE* e) override {
    e->context = this;
    attached = e;
  }
  ENGINE_IFACE* engine() override { return attached; }
  void posttext(const char* line, int) override {
    if (counting) {
      posted.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    std::lock_guard<std::mutex> g(m);
    lines.push_back(line);
  }
  void refresh(const char*) override {}
  bool selectchannel(const char* path) override {
    if (onselect) onselect();
    std::lock_guard<std::mutex> g(m);
    selected.push_back(path != nullptr ? path : "");
    return selectok;
  }
  void getpluginpage(int* t, int* n) override { *t = *n = -1; }
  bool startthread(const char* name, ENGTHREADPROC proc, void* data) override {
    std::lock_guard<std::mutex> g(m);
    started.push_back(name);
    if (run) {
      auto t = std::make_unique<TESTTHREAD>();
      TESTTHREAD* raw = t.get();
      raw->handle = std::thread([this, raw, proc, data] {
        proc(this, raw, data);
        raw->ended = true;
      });
      threads.push_back(std::move(t));
    }
    return true;
  }
  bool describeplugin(int number, const PLUGINDESCR* d, bool) override {
    std::lock_guard<std::mutex> g(m);
    described.push_back(std::to_string(number) + " " + (d != nullptr && d->name ? d->name : ""));
    if (d != nullptr) descriptors[number].reset(d->clone());
    return true;
  }
  void setmode(uint32_t) override {}
  void selectbank(int) override {}
  bool showbusypage(bool) override { return false; }

  // Stops every thread it runs; the milliseconds until all had ended.
  long stopthreads() {
    auto start = std::chrono::steady_clock::now();
    for (auto& t : threads) t->stop.set();
    for (auto& t : threads)
      if (t->handle.joinable()) t->handle.join();
    threads.clear();
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  }

  std::vector<std::string> take() {
    std::lock_guard<std::mutex> g(m);
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }
  std::vector<std::string> copy() {
    std::lock_guard<std::mutex> g(m);
    return lines;
  }
  bool has(const std::string& line) {
    std::lock_guard<std::mutex> g(m);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  int count(const std::string& prefix) {
    std::lock_guard<std::mutex> g(m);
    int n = 0;
    for (const std::string& l : lines)
      if (l.rfind(prefix, 0) == 0) ++n;
    return n;
  }

  // The last descriptor of a number (null when never described). Test thread only.
  const PLUGINDESCR* descriptor(int number) {
    std::lock_guard<std::mutex> g(m);
    auto it = descriptors.find(number);
    return it == descriptors.end() ? nullptr : it->second.get();
  }
  // The name of parameter i of a described plug-in ("" when none).
  std::string param(int number, int i) {
    const PLUGINDESCR* d = descriptor(number);
    if (d == nullptr || i >= d->count || d->params[i] == nullptr || d->params[i]->name == nullptr) return "";
    return d->params[i]->name;
  }

  bool run;
  bool counting = false;
  bool selectok = true;
  std::function<void()> onselect;  // runs at the start of each select
  std::vector<std::string> selected;
  std::map<int, std::unique_ptr<PLUGINDESCR>> descriptors;
  std::atomic<uint64_t> posted{0};
  std::mutex m;
  std::vector<std::string> lines;
  std::vector<std::string> started;
  std::vector<std::string> described;
  std::vector<std::unique_ptr<TESTTHREAD>> threads;
  ENGINE_IFACE* attached = nullptr;
};

// A manager that records each MIDI message it sends (as hex) before sending it.
class RECMANAGER : public HUIManager {
 public:
  int SendMidi(int unit, const uint8_t* bytes, int length) override {
    std::string h;
    char b[4];
    for (int i = 0; i < length; ++i) {
      std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
      h += b;
    }
    {
      std::lock_guard<std::mutex> g(m);
      sent.push_back(std::to_string(unit) + ": " + h);
    }
    if (onsend) onsend(unit, bytes, length);
    return HUIManager::SendMidi(unit, bytes, length);
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> g(m);
    std::vector<std::string> out;
    out.swap(sent);
    return out;
  }
  void SetOnlineForTest(int unit, int on) { OnlineChanged(unit, on); }
  void SetNamesInStepForTest(int unit, int instep) { namesoutofstep[unit].store(instep ? 0 : 1); }
  void SetPluginChannelForTest(int track) { pluginchannel.store(track); }
  int count(const std::string& message) {
    std::lock_guard<std::mutex> g(m);
    return static_cast<int>(std::count(sent.begin(), sent.end(), message));
  }
  // Called with each message before it is sent (a stand-in DAW answering keys); set only
  // while no other thread sends.
  std::function<void(int, const uint8_t*, int)> onsend;
  void SetTrackCountForTest(int n) { trackcount.store(n); }
  void SetTrackNameForTest(int t, const char* name) { StoreTrackName(t, ASTRING(name)); }
  void Feed(int unit, std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> v(bytes);
    GetUnit(unit)->ReceiveMidi(v.data(), static_cast<int>(v.size()));
  }

  std::mutex m;
  std::vector<std::string> sent;
};

// The process's engine: the recording manager, made by the first registration on a host
// that runs no threads; its initial lines drained.
struct ENGINEONCE {
  RECMANAGER* manager = nullptr;
  RECHOST* host = nullptr;
  HUIENGINE* engine = nullptr;
  std::vector<std::string> started;
  std::vector<std::string> described;
  int initiallines = 0;
};

inline ENGINEONCE& once() {
  static ENGINEONCE* e = [] {
    auto* o = new ENGINEONCE();
    o->manager = new RECMANAGER();
    UseHuiEngineManager(o->manager);
    o->host = new RECHOST(false);
    RegisterHuiEngine(o->host, ENGINE_IFACEVERSION);
    o->engine = static_cast<HUIENGINE*>(o->host->attached);
    o->started = o->host->started;
    o->described = o->host->described;
    // The timer's first pass posts the initial lines; a stopped thread runs one pass.
    TESTTHREAD stopped;
    stopped.stop.set();
    HuiPeriodicTimerProc(o->host, &stopped, nullptr);
    o->initiallines = static_cast<int>(o->host->take().size());
    HuiRestart();
    return o;
  }();
  return *e;
}

// Every engine test: the engine made, its state reset, the lines to a host of the test,
// the traces of channels 1 and 2 captured, the configuration values at their start.
class ENGINETEST : public ::testing::Test {
 protected:
  RECHOST host;
  RECMANAGER* manager = nullptr;
  HUIENGINE* engine = nullptr;
  uint32_t savedmask = 0;

  void SetUp() override {
    ENGINEONCE& o = once();
    manager = o.manager;
    engine = o.engine;
    HuiRestart();
    SetHuiClock(nullptr);
    ResetHuiEngineState();
    consoleoptions = CONSOLEOPTIONS{};
    workingconfig.zembo = 0;
    manager->SetReducedKeySet(0);
    manager->SetClient(&HuiCallback());
    HuiCallback().SetHost(&host);
    savedmask = tracemask;
    tracemask |= 6;
    tracecapture.emplace();
    manager->take();
    manager->onsend = nullptr;
    for (int u = 0; u < HUIManager::UNITS; ++u)
      if (manager->IsUnitOnline(u)) manager->SetOnlineForTest(u, 0);
    manager->SetPluginChannelForTest(-1);
    manager->ResetPageCache();
    huiPluginDisplay.Reset();
  }
  void TearDown() override {
    manager->onsend = nullptr;
    HuiCallback().SetHost(nullptr);
    tracemask = savedmask;
    tracecapture.reset();
    workingconfig.zembo = 0;
    HuiRestart();
  }

  void set(int function, std::initializer_list<int32_t> p, double v) {
    int32_t params[4] = {0, 0, 0, 0};
    int i = 0;
    for (int32_t x : p) params[i++] = x;
    engine->setvalue(function, params, v);
  }
  void step(int function, std::initializer_list<int32_t> p, double delta) {
    int32_t params[4] = {0, 0, 0, 0};
    int i = 0;
    for (int32_t x : p) params[i++] = x;
    engine->setvalue2(function, params, delta);
  }
};

}  // namespace huienginetest
