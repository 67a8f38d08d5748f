// A settings page sets a parameter on its own thread while the dialog's OK applies the list:
// every row write of both holds the parameter lock, so neither sees the other's half.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/parmdlg/parmwindowfixture.h"

// Qt's own pooled threads (started by the widgets on the offscreen platform) share their
// buffers through Qt's uninstrumented atomics, which the race detector cannot see.
extern "C" const char* __tsan_default_suppressions() {
  return "race:QArrayData::reallocateUnaligned\nrace:QArrayData::allocate\n"
         "race:QThreadPoolPrivate\nrace:libQt6Core.so.6\nrace:libQt6Gui.so.6\n";
}

namespace {

using ParmApplyMT = PARMWINDOW;

TEST_F(ParmApplyMT, SetparmOnAnotherThreadWhileOkApplies) {
  PARMDLG_IMPL& w = open();
  const int p = position("Meter drop time");
  const int row = w.cells().cell(p).row;
  w.showeditor(p);
  w.sliderreleased(w.slider->minimum());  // the list holds 100
  std::atomic<bool> stop{false};
  std::atomic<int> sets{0};
  std::thread page([&] {
    while (!stop.load()) {
      core->setparm(row, 20, 0);
      char text[PARMTEXTSIZE];
      core->parminfo(row, nullptr, nullptr, text);
      sets.fetch_add(1);
    }
  });
  while (sets.load() == 0) std::this_thread::yield();
  for (int i = 0; i < 20; i++) w.cells().apply(-1);
  w.ok();
  stop = true;
  page.join();
  const unsigned drop = consoleoptions.meterdrop;
  EXPECT_TRUE(drop == 20u || drop == 100u) << drop;
}

}  // namespace
