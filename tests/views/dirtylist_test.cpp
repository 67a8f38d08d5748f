// The dirty list between drawing threads and the drainer, without Qt: many marks, few posts,
// every widget drawn last with its latest value.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "views/viewgui.h"

namespace {

// A drainer thread that drains each time it is posted to.
struct DRAINER {
  std::mutex lock;
  std::condition_variable wake;
  int pending = 0;
  bool stop = false;
  std::atomic<uint64_t> drains{0};
  DIRTYLIST list{[this] {
    std::lock_guard<std::mutex> hold(lock);
    ++pending;
    wake.notify_one();
  }};
  std::thread thread{[this] {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [this] { return pending > 0 || stop; });
      if (pending == 0 && stop) return;
      pending = 0;
      hold.unlock();
      drains.fetch_add(1);
      list.drain();
      hold.lock();
    }
  }};
  // Drains what is still posted, then ends the thread: the list has one drainer, and
  // widgets may only be deleted once it is done.
  void finish() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stop = true;
      wake.notify_one();
    }
    if (thread.joinable()) thread.join();
  }
  ~DRAINER() { finish(); }
};

class PROBE : public DRAWN {
 public:
  explicit PROBE(DIRTYLIST& l) : DRAWN(l) {}
  ~PROBE() override { leavelist(); }
  std::atomic<int32_t> shown{-1};
  std::atomic<int> draws{0};
  std::atomic<int> visible{-1};

 protected:
  void draw(int32_t value) override {
    shown.store(value);
    draws.fetch_add(1);
  }
  void applyshow(bool v) override { visible.store(v ? 1 : 0); }
};

}  // namespace

TEST(DirtyListMT, FourThreadsEndAtTheirLastValuesWithOnePostPerDrain) {
  constexpr int WIDGETS = 50;
  constexpr int PERTHREAD = 2500;
  DRAINER drainer;
  std::vector<std::unique_ptr<PROBE>> probes;
  {
    for (int i = 0; i < WIDGETS; i++) probes.push_back(std::make_unique<PROBE>(drainer.list));
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; t++) {
      writers.emplace_back([&, t] {
        // Each widget belongs to one writer, whose last value for it is PERTHREAD - 1 + t.
        for (int n = 0; n < PERTHREAD; n++) {
          for (int w = t; w < WIDGETS; w += 4) probes[w]->storevalue(n + t);
        }
        for (int w = t; w < WIDGETS; w += 4) probes[w]->storeshow(w % 2 == 0);
      });
    }
    for (std::thread& w : writers) w.join();
    // The drainer takes what it has been posted for, then stops.
    drainer.finish();
    const uint64_t posts = drainer.list.posts();
    // A drain lets the next mark post again, so there is at most one post per drain (and
    // the first): the marks must not each post.
    EXPECT_GE(posts, 1u);
    EXPECT_LE(posts, drainer.drains.load() + 1);
    EXPECT_LT(posts, static_cast<uint64_t>(PERTHREAD) * WIDGETS);
  }
  for (int w = 0; w < WIDGETS; w++) {
    SCOPED_TRACE(w);
    EXPECT_EQ(probes[w]->shown.load(), PERTHREAD - 1 + w % 4);
    EXPECT_EQ(probes[w]->visible.load(), w % 2 == 0 ? 1 : 0);
    EXPECT_LE(probes[w]->draws.load(), PERTHREAD);
  }
}

TEST(DirtyList, AWidgetDeletedWhileDirtyIsNotDrawn) {
  int posts = 0;
  DIRTYLIST list([&] { ++posts; });
  auto a = std::make_unique<PROBE>(list);
  PROBE b(list);
  a->storevalue(3);
  b.storevalue(4);
  b.storevalue(5);
  EXPECT_EQ(posts, 1);
  a.reset();
  list.drain();
  EXPECT_EQ(b.shown.load(), 5);
  EXPECT_EQ(b.draws.load(), 1);
  // Marked again after the drain: a new post.
  b.storevalue(6);
  EXPECT_EQ(posts, 2);
}
