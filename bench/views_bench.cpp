// The views' value road: 2,000 bound button widgets on the offscreen platform take 10,000
// changes from four threads. Prints the cost of one update on the changing thread, the delay
// from a change to its value shown on the GUI thread (median and worst of the values that
// were drawn) and the time from the last change until every widget shows its last value.
#include <QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/bindview.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "views/views.h"
#include "views/viewwindow.h"

namespace {

using CLOCK = std::chrono::steady_clock;
constexpr int WIDGETS = 2000;
constexpr int THREADS = 4;
constexpr int CHANGES = 10000;  // in all
constexpr int PACE_US = 40;     // between two changes of one thread

int64_t nowns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(CLOCK::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  VORTHANE core;
  thecore = &core;
  QWidget mainwindow;
  VIEWHOST host;
  installviewfactories(host);
  auto* view = static_cast<SUBOBJECT_VIEW_CHILDW*>(newsubobject(SUBOBJ_VIEW_CHILDW));
  core.viewcount = 1;
  core.viewtable[0].view = view;
  view->window = createviewwindow("bench", VIEWRECT{0, 0, 1600, 1000}, nullptr, "C", nullptr);
  std::vector<VIEWBUTTON*> widgets;
  std::vector<VIEWCONTROL*> controls;
  for (int i = 0; i < WIDGETS; i++) {
    const int x = (i % 50) * 32;
    const int y = (i / 50) * 24;
    widgets.push_back(createviewbutton(0, VIEWRECT{x, y, x + 30, y + 22}, "BMP_B_30_22"));
  }
  auto* window = dynamic_cast<MSWWINDOW*>(view->window.get());
  for (QObject* c : window->window->children()) {
    if (auto* v = dynamic_cast<VIEWCONTROL*>(c)) controls.push_back(v);
  }
  // controls[i] belongs to widgets[i]: children keep their creation order.
  app.processEvents();

  // The update alone, in a burst on this thread.
  {
    const int64_t t0 = nowns();
    for (int n = 0; n < CHANGES; n++) widgets[n % WIDGETS]->update(-1 - n);
    const int64_t t1 = nowns();
    std::printf("update, burst on one thread: %.1f ns per call\n",
                static_cast<double>(t1 - t0) / CHANGES);
    app.processEvents();
  }

  // One drain and paint with every control changed, on this thread alone.
  {
    for (int i = 0; i < WIDGETS; i++) widgets[i]->update(-100000 - i);
    const int64_t t0 = nowns();
    app.processEvents();
    const int64_t t1 = nowns();
    for (int i = 0; i < 100; i++) widgets[i * 20]->update(-200000 - i);
    const int64_t t2 = nowns();
    app.processEvents();
    const int64_t t3 = nowns();
    std::printf("drain and paint: all %d controls %.3f ms, 100 of them %.3f ms\n", WIDGETS,
                (t1 - t0) / 1e6, (t3 - t2) / 1e6);

  }

  // Values are change numbers 1..CHANGES; a widget's last value is the last change made on
  // it. changetime[v] is when change v was made.
  std::vector<std::atomic<int64_t>> changetime(CHANGES + 1);
  std::vector<std::vector<int64_t>> updatecost(THREADS);
  std::atomic<int> done{0};
  std::atomic<int64_t> lastchange{0};
  std::vector<std::thread> writers;
  const uint64_t postsbefore = viewpostcount();
  // Thread t changes its own 500 widgets in turn, 2,500 changes with the values
  // t x 2500 + k + 1, so every widget's last value is known.
  constexpr int PERTHREAD = CHANGES / THREADS;
  constexpr int OWN = WIDGETS / THREADS;
  for (int t = 0; t < THREADS; t++) {
    writers.emplace_back([&, t] {
      std::vector<int64_t> spent;
      spent.reserve(PERTHREAD);
      for (int k = 0; k < PERTHREAD; k++) {
        const int value = t * PERTHREAD + k + 1;
        // The change's time is noted just before the timed call, outside it.
        changetime[value].store(nowns(), std::memory_order_relaxed);
        const int64_t a = nowns();
        widgets[t * OWN + k % OWN]->update(value);
        const int64_t b = nowns();
        spent.push_back(b - a);
        int64_t prev = lastchange.load();
        while (b > prev && !lastchange.compare_exchange_weak(prev, b)) {
        }
        const auto until = CLOCK::now() + std::chrono::microseconds(PACE_US);
        while (CLOCK::now() < until) {
        }
      }
      updatecost[t] = std::move(spent);
      done.fetch_add(1);
    });
  }
  std::vector<int> expected(WIDGETS, 0);
  for (int t = 0; t < THREADS; t++) {
    for (int j = 0; j < OWN; j++) expected[t * OWN + j] = t * PERTHREAD + PERTHREAD - OWN + j + 1;
  }
  std::vector<int> seen(WIDGETS, 0);
  std::vector<int64_t> delays;
  int64_t allshown = 0;
  for (;;) {
    app.processEvents();
    const int64_t now = nowns();
    bool settled = true;
    for (int i = 0; i < WIDGETS; i++) {
      const int v = controls[i]->value;
      if (v > 0 && v != seen[i]) {
        seen[i] = v;
        delays.push_back(now - changetime[v].load(std::memory_order_relaxed));
      }
      if (v != expected[i]) settled = false;
    }
    if (settled) {
      allshown = now;
      break;
    }
  }
  for (std::thread& w : writers) w.join();
  std::vector<int64_t> costs;
  for (const std::vector<int64_t>& c : updatecost) costs.insert(costs.end(), c.begin(), c.end());
  std::sort(costs.begin(), costs.end());
  std::sort(delays.begin(), delays.end());
  // The mean counts the calls whose thread was preempted meanwhile; the median is the call.
  int64_t spent = 0;
  for (int64_t c : costs) spent += c;
  std::printf(
      "update, four threads paced %d us (one clock read included): median %.1f ns, 99th "
      "percentile %.1f ns, mean %.1f ns\n",
      PACE_US, static_cast<double>(costs[costs.size() / 2]),
      static_cast<double>(costs[costs.size() * 99 / 100]), static_cast<double>(spent) / CHANGES);
  std::printf("changes drawn: %zu of %d; posts to the GUI thread: %llu\n", delays.size(),
              CHANGES, static_cast<unsigned long long>(viewpostcount() - postsbefore));
  std::printf("change to shown: median %.3f ms, worst %.3f ms\n",
              delays.empty() ? 0.0 : delays[delays.size() / 2] / 1e6,
              delays.empty() ? 0.0 : delays.back() / 1e6);
  std::printf("last change to every widget shown: %.3f ms\n",
              (allshown - lastchange.load()) / 1e6);
  std::printf("controls drawn off the GUI thread: %llu\n",
              static_cast<unsigned long long>(viewoffthreadcalls()));
  core.clearviews();
  delete view;
  removeviewfactories();
  thecore = nullptr;
  return 0;
}
