/*
 * Pins down how events are set, reset and waited for, first on one thread and then across several.
 * An event is auto-reset unless its first constructor argument is true, and a second true starts
 * it set. A successful wait clears an auto-reset event and leaves a manual-reset one set. waitany
 * applies the same rule to a list and returns the index it took, or -1 on a timeout or a bad
 * count.
 */
#include "platform/event.h"
#include "platform/ticks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using plat::EVENT;

TEST(Event, StateWithoutWaiting) {
  EVENT autoev;  // auto-reset, initially clear
  EXPECT_FALSE(autoev.isset());
  EXPECT_FALSE(autoev.wait(0));
  autoev.set();
  EXPECT_TRUE(autoev.isset());
  EXPECT_TRUE(autoev.isset());  // testing does not consume
  EXPECT_TRUE(autoev.wait(0));
  EXPECT_FALSE(autoev.isset());  // a wait consumes an auto-reset event
  EXPECT_FALSE(autoev.wait(0));

  EVENT manual(true, true);
  EXPECT_TRUE(manual.wait(0));
  EXPECT_TRUE(manual.wait(0));  // stays set until reset
  manual.reset();
  EXPECT_FALSE(manual.wait(0));
}

TEST(Event, WaitTimesOutAfterAboutTheTimeout) {
  EVENT ev;
  uint32_t t0 = plat::tickcount();
  EXPECT_FALSE(ev.wait(30));
  // One millisecond of slack, since the tick count moves in whole steps. The unsigned difference
  // stays right when the count wraps.
  EXPECT_GE(plat::tickcount() - t0, 29u);
}

TEST(Event, WaitanyLowestSetIndexWinsAndConsumesOnlyThat) {
  EVENT a, b(true), c;
  EVENT* evs[] = {&a, &b, &c};
  EXPECT_EQ(plat::waitany(evs, 3, 0), -1);
  EXPECT_EQ(plat::waitany(evs, 3, 10), -1);
  c.set();
  b.set();
  // Both b and c are set, and the lower index wins. c has to stay set, which the wait after
  // b.reset() shows by returning 2.
  EXPECT_EQ(plat::waitany(evs, 3, 0), 1);
  EXPECT_EQ(plat::waitany(evs, 3, plat::INFINITE_WAIT), 1);  // manual-reset stays set
  b.reset();
  EXPECT_EQ(plat::waitany(evs, 3, 0), 2);
  EXPECT_EQ(plat::waitany(evs, 3, 0), -1);  // the auto-reset one was consumed
  a.set();
  EVENT* same[] = {&a, &a};  // an event listed twice
  EXPECT_EQ(plat::waitany(same, 2, 100), 0);
}

TEST(Event, WaitanyRejectsBadCounts) {
  EVENT a(true, true);
  // One pointer more than the limit, all to one event that stays set, so a -1 below can come only
  // from the count.
  std::vector<EVENT*> many(plat::MAXIMUM_WAIT_OBJECTS + 1, &a);
  EXPECT_EQ(plat::waitany(many.data(), 0, 0), -1);
  EXPECT_EQ(plat::waitany(many.data(), plat::MAXIMUM_WAIT_OBJECTS + 1, 0), -1);
  EXPECT_EQ(plat::waitany(many.data(), plat::MAXIMUM_WAIT_OBJECTS, 0), 0);
}

TEST(EventMT, SetWakesAWaitingThread) {
  EVENT ev;
  std::atomic<bool> got{false};
  std::thread t([&] { got = ev.wait(plat::INFINITE_WAIT); });
  // Gives the thread time to block. The test also holds if set() comes first, because the event
  // then stays set until the wait takes it.
  plat::sleepms(10);
  ev.set();
  t.join();
  EXPECT_TRUE(got);
  EXPECT_FALSE(ev.isset());  // the waiter consumed it
}

// An auto-reset event set N times while N threads wait releases each thread once; no set is
// lost and none releases two.
TEST(EventMT, AutoResetReleasesOneWaiterPerSet) {
  constexpr int N = 4;
  // done is never set; it puts ev at index 1 for the threads that use waitany.
  EVENT ev, done(true);
  std::atomic<int> released{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < N; ++i)
    ts.emplace_back([&, i] {
      EVENT* evs[] = {&done, &ev};
      if (i % 2 ? ev.wait(plat::INFINITE_WAIT) : plat::waitany(evs, 2, plat::INFINITE_WAIT) == 1)
        ++released;
    });
  for (int i = 0; i < N; ++i) {
    // Read before set(), then waited on before the next one. Two sets in a row could merge into
    // one, and a thread would then wait forever.
    int before = released;
    ev.set();
    while (released == before) plat::sleepms(1);
    EXPECT_EQ(released, before + 1);
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(released, N);
}

TEST(EventMT, ManualResetReleasesAllWaiters) {
  EVENT ev(true);
  std::atomic<int> released{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i)
    ts.emplace_back([&, i] {
      EVENT* evs[] = {&ev};
      if (i % 2 ? ev.wait(plat::INFINITE_WAIT) : plat::waitany(evs, 1, 5000) == 0) ++released;
    });
  plat::sleepms(10);
  ev.set();
  for (auto& t : ts) t.join();
  EXPECT_EQ(released, 4);
  EXPECT_TRUE(ev.isset());
}

// Many producers setting different events; one consumer waitany-ing on all: every set is seen.
TEST(EventMT, WaitanySeesEverySetFromManyThreads) {
  constexpr int K = 8, ROUNDS = 200;
  EVENT evs[K];
  // An auto-reset event remembers one set at most, so each producer waits for its ack before
  // setting again. Without that, sets could merge and the counts would fall short of ROUNDS.
  EVENT acks[K];
  EVENT* list[K];
  for (int i = 0; i < K; ++i) list[i] = &evs[i];
  std::vector<std::thread> ts;
  for (int k = 0; k < K; ++k)
    ts.emplace_back([&, k] {
      for (int r = 0; r < ROUNDS; ++r) {
        evs[k].set();
        ASSERT_TRUE(acks[k].wait(5000));
      }
    });
  int seen[K] = {};
  for (int n = 0; n < K * ROUNDS; ++n) {
    int i = plat::waitany(list, K, 5000);
    ASSERT_GE(i, 0);
    ++seen[i];
    acks[i].set();
  }
  for (auto& t : ts) t.join();
  for (int k = 0; k < K; ++k) EXPECT_EQ(seen[k], ROUNDS);
}
