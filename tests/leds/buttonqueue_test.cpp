// The "All Button" key queue: one place per key with its latest value, queue order kept,
// nothing queued while closed, and a drain that presses outside the queue lock.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/critsect.h"
#include "core/aobject.h"
#include "objects/buttonqueue.h"
#include "objects/consolestate.h"
#include "tests/support/freshstate.h"

namespace {

// A key that records what the drain does to it; a press or release takes `lock` first when
// one is given, as the setters behind a real key take the console lock.
class RECORDKEY : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(RECORDKEY)
  void press(CHANGE_SOURCE source) override { record(1, source); }
  void release(CHANGE_SOURCE source) override { record(0, source); }

  static inline CRITSECT* lock = nullptr;
  static inline std::mutex loglock;
  static inline std::vector<std::pair<const AOBJECT*, int>> log;

 private:
  void record(int pressed, CHANGE_SOURCE source) {
    EXPECT_EQ(source, SRC_UI);
    if (lock != nullptr) lock->lock();
    {
      std::lock_guard<std::mutex> hold(loglock);
      log.emplace_back(this, pressed);
    }
    if (lock != nullptr) lock->unlock();
  }
};

class BUTTONQUEUE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    consolestate.queueenabled = 1;
    RECORDKEY::lock = nullptr;
    RECORDKEY::log.clear();
  }
  RECORDKEY keys[3];
};

TEST_F(BUTTONQUEUE, KeyQueuedTwiceIsPressedOnceWithTheSecondValue) {
  EXPECT_TRUE(consolestate.queuebutton(&keys[0], 1));
  EXPECT_TRUE(consolestate.queuebutton(&keys[1], 1));
  EXPECT_TRUE(consolestate.queuebutton(&keys[0], 0));  // keeps its place, takes the new value

  EXPECT_EQ(drainbuttonqueue(consolestate), 2);
  const std::vector<std::pair<const AOBJECT*, int>> expected = {{&keys[0], 0}, {&keys[1], 1}};
  EXPECT_EQ(RECORDKEY::log, expected);
  EXPECT_EQ(consolestate.queuehead, nullptr);
  for (RECORDKEY& key : keys) EXPECT_EQ(key.buttonnext, nullptr);

  // An empty queue replays nothing; a drained key can be queued again.
  EXPECT_EQ(drainbuttonqueue(consolestate), 0);
  EXPECT_TRUE(consolestate.queuebutton(&keys[0], 1));
  EXPECT_EQ(drainbuttonqueue(consolestate), 1);
}

TEST_F(BUTTONQUEUE, KeysAreReplayedInQueueOrder) {
  consolestate.queuebutton(&keys[2], 1);
  consolestate.queuebutton(&keys[0], 0);
  consolestate.queuebutton(&keys[1], 1);
  EXPECT_EQ(consolestate.queuehead, &keys[2]);
  EXPECT_EQ(keys[1].buttonnext, QUEUE_LASTMARK);

  drainbuttonqueue(consolestate);
  const std::vector<std::pair<const AOBJECT*, int>> expected = {
      {&keys[2], 1}, {&keys[0], 0}, {&keys[1], 1}};
  EXPECT_EQ(RECORDKEY::log, expected);
}

TEST_F(BUTTONQUEUE, ClosedQueueRefusesAndChangesNothing) {
  consolestate.queueenabled = 0;
  EXPECT_FALSE(consolestate.queuebutton(&keys[0], 1));
  EXPECT_EQ(consolestate.queuehead, nullptr);
  EXPECT_EQ(keys[0].buttonnext, nullptr);
  EXPECT_EQ(keys[0].buttonvalue, 0);

  // A key queued before the queue closed stays queued and keeps its value.
  consolestate.queueenabled = 1;
  consolestate.queuebutton(&keys[1], 1);
  consolestate.queueenabled = 0;
  EXPECT_FALSE(consolestate.queuebutton(&keys[1], 0));
  EXPECT_EQ(keys[1].buttonvalue, 1);
  EXPECT_EQ(drainbuttonqueue(consolestate), 1);
}

// The end of a sweep closes the queue before it replays: a key that a replayed key presses,
// and a replayed key that queues itself again (as the modifier and memory keys do), act at
// once instead of waiting in the queue, so the replay ends with what was queued.
TEST_F(BUTTONQUEUE, ReplayClosesTheQueueBeforeItPressesTheKeys) {
  class CHAINKEY : public RECORDKEY {
   public:
    KVX_AOBJECT_COPY(CHAINKEY)
    void press(CHANGE_SOURCE source) override {
      RECORDKEY::press(source);
      // As a key's behaviour does: queued while the queue is open, else at once.
      if (then != nullptr && !consolestate.queuebutton(then, 1)) then->press(SRC_UI);
    }
    AOBJECT* then = nullptr;
  };
  // Queues itself while the queue is open, else acts; it stops queuing itself after 100
  // times, so that a replay that keeps the queue open ends here too.
  class SELFKEY : public RECORDKEY {
   public:
    KVX_AOBJECT_COPY(SELFKEY)
    void press(CHANGE_SOURCE source) override {
      if (requeued < 100 && consolestate.queuebutton(this, 1)) {
        requeued++;
        return;
      }
      RECORDKEY::press(source);
    }
    int requeued = 0;
  };
  CHAINKEY first;
  first.then = &keys[2];
  SELFKEY self;
  consolestate.queuebutton(&first, 1);
  consolestate.queuebutton(&self, 1);
  consolestate.queuebutton(&keys[1], 0);

  EXPECT_EQ(replaybuttonqueue(consolestate), 3);
  EXPECT_EQ(self.requeued, 0) << "the replayed key was queued again";
  const std::vector<std::pair<const AOBJECT*, int>> expected = {
      {&first, 1}, {&keys[2], 1}, {&self, 1}, {&keys[1], 0}};
  EXPECT_EQ(RECORDKEY::log, expected);
  EXPECT_EQ(consolestate.queueenabled, 0);
  EXPECT_EQ(consolestate.queuehead, nullptr);
  EXPECT_FALSE(consolestate.queuebutton(&keys[0], 1));
}

// Keys are queued by threads that hold the console lock while the "All Button" thread
// drains and the presses take the console lock: the drain must not press under the queue
// lock, or the two lock orders cross (ThreadSanitizer reports the inversion; real threads
// can deadlock).
class BUTTONQUEUEMT : public BUTTONQUEUE {};

TEST_F(BUTTONQUEUEMT, DrainPressesOutsideTheQueueLock) {
  CRITSECT consolelock;
  RECORDKEY::lock = &consolelock;
  std::atomic<bool> done{false};
  std::thread queuer([&] {
    for (int round = 0; round < 2000; round++) {
      SCOPEDLOCK hold(consolelock);
      consolestate.queuebutton(&keys[round % 3], round & 1);
    }
    done.store(true, std::memory_order_release);
  });
  int replayed = 0;
  while (!done.load(std::memory_order_acquire)) replayed += drainbuttonqueue(consolestate);
  queuer.join();
  replayed += drainbuttonqueue(consolestate);

  EXPECT_GT(replayed, 0);
  EXPECT_EQ(consolestate.queuehead, nullptr);
  std::lock_guard<std::mutex> hold(RECORDKEY::loglock);
  EXPECT_EQ(static_cast<int>(RECORDKEY::log.size()), replayed);
}

}  // namespace
