// Shared pieces of the engine, facade and core-work tests: an engine that records every call
// (the core owns and deletes it), a capture of the trace output, a wait for a condition and
// widgets that record what they were told to show.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/eventually.h"
#include "core/engineiface.h"
#include "core/viewobject.h"
#include "tests/support/tracecapture.h"

namespace enginetest {

// ---- The trace output ----
// The capture of the test, made anew by capturetrace (the fixtures' SetUp; the fixtures'
// reset puts the default sink back at their end) and ended by endtrace.
inline std::optional<TRACECAPTURE> tracecapture;

inline std::string traced() { return tracecapture ? tracecapture->text() : std::string(); }
// Starts a fresh capture.
inline void capturetrace() { tracecapture.emplace(); }
inline void endtrace() { tracecapture.reset(); }
inline int tracecount(const std::string& text) { return tracecapture ? tracecapture->count(text) : 0; }

// ---- A recording engine ----
// What the engines of a test did, shared by the test and its engines (any thread).
struct ENGINELOG {
  std::mutex mutex;
  std::vector<std::string> calls;
  std::atomic<int> deletes{0};
  std::atomic<int> progress{100};

  void add(const std::string& call) {
    std::lock_guard<std::mutex> hold(mutex);
    calls.push_back(call);
  }
  // The calls since the last take, without the wake-up commands.
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<std::string> out;
    for (const std::string& c : calls) {
      if (c != "command 1") out.push_back(c);
    }
    calls.clear();
    return out;
  }
};

inline std::string number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

class RECORDINGENGINE : public ENGINE_IFACE {
 public:
  explicit RECORDINGENGINE(ENGINELOG& to) : log(to) {}
  ~RECORDINGENGINE() override { log.deletes++; }

  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int function, const int32_t* p, double value) override {
    log.add("set " + std::to_string(function) + " p1=" + std::to_string(p[0]) + " " +
            number(value));
  }
  void setvalue2(int function, const int32_t*, double delta) override {
    log.add("step " + std::to_string(function) + " " + number(delta));
  }
  void reserved6(int, int, int) override {}
  void touch(int function, const int32_t*, uint8_t touched) override {
    log.add("touch " + std::to_string(function) + " " + std::to_string(touched));
  }
  void command(int code) override { log.add("command " + std::to_string(code)); }
  void setserver(uint32_t) override {}
  void presskey(int32_t key, int32_t down, bool hold) override {
    log.add("key " + std::to_string(key) + " down=" + std::to_string(down) +
            " hold=" + std::to_string(hold ? 1 : 0));
  }
  int progress() override { return log.progress.load(); }

  ENGINELOG& log;
};

// ---- Widgets that count their updates ----
struct DRAWN {
  std::atomic<int> updates{0};
  std::atomic<int32_t> last{-1};
  void update(int32_t value) {
    last = value;
    updates++;
  }
};

template <class BASE>
struct RECORDINGWIDGET : BASE {
  explicit RECORDINGWIDGET(DRAWN& to) : drawn(to) {}
  void update(int32_t value) override { drawn.update(value); }
  DRAWN& drawn;
};
template <class BASE>
struct RECORDINGSHOWN : RECORDINGWIDGET<BASE> {
  using RECORDINGWIDGET<BASE>::RECORDINGWIDGET;
  void show(bool) override {}
};

}  // namespace enginetest
