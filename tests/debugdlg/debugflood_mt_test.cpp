// Four tracing threads flood the debug window while its thread changes the filter: every
// line is shown or counted as dropped, the list keeps its bound, and the window's thread
// keeps serving other events meanwhile.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/trace.h"
#include "tests/debugdlg/debugfixture.h"

// Qt's own pooled threads (started by the widgets on the offscreen platform) share their
// buffers through Qt's uninstrumented atomics, which the race detector cannot see.
extern "C" const char* __tsan_default_suppressions() {
  return "race:QArrayData::reallocateUnaligned\nrace:QArrayData::allocate\n"
         "race:QThreadPoolPrivate\nrace:libQt6Core.so.6\nrace:libQt6Gui.so.6\n";
}

namespace {

using DebugFloodMT = DEBUGWINDOW;

TEST_F(DebugFloodMT, FourThreadsFloodTheWindowWhileTheFilterChanges) {
  DEBUGDLG& w = make();
  w.show();
  w.enabledbox->setChecked(true);
  w.hovercheck(nullptr);
  const int category = w.category.load();
  constexpr int THREADS = 4, LINES = 5000;
  std::atomic<int> finished{0};
  std::vector<std::thread> tracers;
  for (int t = 0; t < THREADS; t++)
    tracers.emplace_back([&, t] {
      for (int i = 0; i < LINES; i++) debugprint(category, "line %d of thread %d", i, t);
      finished.fetch_add(1);
    });
  // Filters that every line passes, replaced while the threads read them.
  const char* filters[] = {"line", "l?ne", "", "of*thread"};
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&] { ticks++; });
  ticker.start(0);
  for (int round = 0; finished.load() < THREADS; round++) {
    w.filteredit->setText(QString::fromLatin1(filters[round % 4]));
    Q_EMIT w.filteredit->editingFinished();
    QCoreApplication::processEvents();
  }
  for (std::thread& t : tracers) t.join();
  ticker.stop();
  w.drainall();
  EXPECT_EQ(w.appended + w.droppedseen, uint64_t(THREADS * LINES));
  EXPECT_LE(w.list->count(), DEBUGLISTMAX);
  EXPECT_GT(ticks, 0) << "the window's thread served its timer during the flood";
}

}  // namespace
