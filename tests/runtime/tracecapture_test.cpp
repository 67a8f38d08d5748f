// The tests' capture of the debugger output: what it keeps, the output it puts back, its
// waits, and its use while threads trace.
#include "tests/support/tracecapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/trace.h"
#include "platform/debugout.h"

namespace {

// An output of the test's own that counts what reaches it (any thread).
std::atomic<int> plainwrites{0};
void plainsink(const char*) { plainwrites.fetch_add(1, std::memory_order_relaxed); }

// Puts back the output a test found.
class OUTPUTSCOPE {
 public:
  explicit OUTPUTSCOPE(plat::DEBUGSINK sink) : before(plat::setdebugsink(sink)) {}
  ~OUTPUTSCOPE() { plat::setdebugsink(before); }

 private:
  plat::DEBUGSINK before;
};

TEST(TraceCapture, KeepsTheTextTheWritesAndTheLines) {
  TRACECAPTURE capture;
  trace("one");
  trace("two %d", 2);
  plat::debugoutput("half");
  plat::debugoutput(" a line\n");
  plat::debugoutput("unended");
  EXPECT_EQ(capture.text(), "one\ntwo 2\nhalf a line\nunended");
  EXPECT_EQ(capture.writes(),
            (std::vector<std::string>{"one\n", "two 2\n", "half", " a line\n", "unended"}));
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"one", "two 2", "half a line", "unended"}));
  EXPECT_TRUE(capture.contains("two 2\nhalf"));
  EXPECT_FALSE(capture.contains("three"));
  EXPECT_EQ(capture.count("n"), 4);
  EXPECT_EQ(capture.count("o"), 2);
  EXPECT_EQ(capture.count("aa"), 0);
  EXPECT_EQ(capture.count(""), 0);
  capture.clear();
  EXPECT_EQ(capture.text(), "");
  EXPECT_EQ(capture.writes(), std::vector<std::string>{});
  EXPECT_EQ(capture.lines(), std::vector<std::string>{});
  trace("after");
  EXPECT_EQ(capture.writes(), std::vector<std::string>{"after\n"});
  // A take hands the text over and forgets it.
  EXPECT_EQ(capture.take(), "after\n");
  EXPECT_EQ(capture.text(), "");
  EXPECT_EQ(capture.writes(), std::vector<std::string>{});
  trace("next");
  EXPECT_EQ(capture.take(), "next\n");
}

// A count finds each place a text begins, also where two places overlap.
TEST(TraceCapture, ACountTakesOverlappingPlaces) {
  TRACECAPTURE capture;
  plat::debugoutput("aaaa");
  EXPECT_EQ(capture.count("aa"), 3);
  EXPECT_EQ(capture.count("aaaa"), 1);
}

// Captures nest: the newest takes the writes, and each end puts back what its capture
// replaced, down to the output the test had installed.
TEST(TraceCapture, EachEndPutsBackTheOutputItReplaced) {
  OUTPUTSCOPE scope(plainsink);
  plainwrites = 0;
  {
    TRACECAPTURE outer;
    trace("to the outer");
    {
      TRACECAPTURE inner;
      trace("to the inner");
      EXPECT_EQ(inner.text(), "to the inner\n");
    }
    trace("to the outer again");
    EXPECT_EQ(outer.text(), "to the outer\nto the outer again\n");
    EXPECT_EQ(plainwrites.load(), 0);
  }
  trace("to the plain output");
  EXPECT_EQ(plainwrites.load(), 1);
  EXPECT_EQ(plat::setdebugsink(plainsink), &plainsink);
}

// A capture that ends before a newer one (a fixture's capture made again while a test's own
// still runs) leaves the chain: the newer one goes on taking the writes, and its end puts
// back the output the older one had replaced.
TEST(TraceCapture, ACaptureEndingBeforeANewerOneLeavesTheChain) {
  OUTPUTSCOPE scope(plainsink);
  plainwrites = 0;
  auto older = std::make_unique<TRACECAPTURE>();
  {
    TRACECAPTURE newer;
    trace("one");
    older.reset();
    trace("two");
    EXPECT_EQ(newer.text(), "one\ntwo\n");
    EXPECT_EQ(plainwrites.load(), 0);
  }
  trace("three");
  EXPECT_EQ(plainwrites.load(), 1);
  EXPECT_EQ(plat::setdebugsink(plainsink), &plainsink);
}

TEST(TraceCapture, AWaitForATextThatNeverComesReturnsFalseAfterItsTime) {
  TRACECAPTURE capture;
  trace("something else");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(capture.waitfor("never traced", 100));
  EXPECT_FALSE(capture.waitcount("something else", 2, 100));
  EXPECT_FALSE(capture.waituntil([](const std::string& all) { return all.empty(); }, 100));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_GE(took.count(), 300);
  // What is there already answers at once.
  EXPECT_TRUE(capture.waitfor("something", 0));
  EXPECT_TRUE(capture.waitcount("something else", 1, 0));
}

// A line another thread traces later ends the wait as it arrives.
TEST(TraceCaptureMT, AWaitEndsWhenAnotherThreadTracesItsText) {
  TRACECAPTURE capture;
  std::thread late([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    trace("first of two");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    trace("second of two");
  });
  const bool first = capture.waitfor("first of two", 10000);
  const bool both = capture.waitcount(" of two", 2, 10000);
  late.join();
  EXPECT_TRUE(first) << capture.text();
  EXPECT_TRUE(both) << capture.text();
  EXPECT_EQ(capture.text(), "first of two\nsecond of two\n");
}

// Threads trace while the test thread reads, copies, counts, waits, takes and clears: every write
// arrives whole, and once the clears stop every line of every thread is kept exactly once.
TEST(TraceCaptureMT, ThreadsTraceWhileTheTestThreadReadsCountsTakesAndClears) {
  constexpr int THREADS = 4;
  constexpr int LINES = 500;
  constexpr int CLEARS = 20;
  TRACECAPTURE capture;
  std::atomic<bool> go{false};
  std::atomic<int> clears{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> writers;
  // Each goes on until the test thread has cleared the capture CLEARS times.
  for (int k = 0; k < THREADS; ++k) {
    writers.emplace_back([k, &go, &clears, &finished] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < LINES || clears.load() < CLEARS; ++i) trace("writer %d line %d", k, i);
      finished++;
    });
  }
  go = true;
  // Everything the capture hands out meanwhile is made of whole lines.
  std::string bad;
  while (finished.load() < THREADS) {
    for (const std::string& w : capture.writes()) {
      if (w.rfind("writer ", 0) != 0 || w.back() != '\n') bad = w;
    }
    const std::string text = capture.text();
    if (!text.empty() && text.back() != '\n') bad = text.substr(text.size() > 40 ? text.size() - 40 : 0);
    for (const std::string& l : capture.lines()) {
      if (l.rfind("writer ", 0) != 0) bad = l;
    }
    if (capture.contains("\nline") || capture.count("\n\n") != 0) bad = "a line cut";
    capture.waitfor("writer 2 line", 1);
    if (clears.load() < CLEARS) {
      // Every other time the text is taken: it too ends with a whole line.
      if (clears.load() % 2 == 0) {
        capture.clear();
      } else {
        const std::string taken = capture.take();
        if (!taken.empty() && taken.back() != '\n') bad = "taken: " + taken.substr(taken.size() > 40 ? taken.size() - 40 : 0);
      }
      clears++;
    }
  }
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(bad, "");
  EXPECT_EQ(clears.load(), CLEARS);

  // Without clears: each thread's lines all kept, in its own order.
  capture.clear();
  go = false;
  writers.clear();
  for (int k = 0; k < THREADS; ++k) {
    writers.emplace_back([k, &go] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < LINES; ++i) trace("writer %d line %d", k, i);
    });
  }
  go = true;
  const bool all = capture.waitcount(" line ", THREADS * LINES, 60000);
  for (std::thread& t : writers) t.join();
  ASSERT_TRUE(all) << capture.count(" line ");
  std::map<int, int> next;
  for (const std::string& l : capture.lines()) {
    int k = -1, i = -1;
    ASSERT_EQ(sscanf(l.c_str(), "writer %d line %d", &k, &i), 2) << l;
    ASSERT_EQ(i, next[k]) << "thread " << k;
    next[k] = i + 1;
  }
  for (int k = 0; k < THREADS; ++k) EXPECT_EQ(next[k], LINES) << "thread " << k;
}

// Captures begin and end on the test thread while threads trace: a write that finds a
// capture going is kept by it before it ends or goes to the output that is back; nothing
// is written into a capture that ended.
TEST(TraceCaptureMT, CapturesComeAndGoWhileThreadsTrace) {
  OUTPUTSCOPE scope(plainsink);
  plainwrites = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> traced{0};
  std::vector<std::thread> writers;
  for (int k = 0; k < 3; ++k) {
    writers.emplace_back([k, &stop, &traced] {
      while (!stop.load()) {
        trace("writer %d", k);
        traced++;
      }
    });
  }
  int kept = 0;
  for (int n = 0; n < 200; ++n) {
    TRACECAPTURE outer;
    {
      TRACECAPTURE inner;
      std::this_thread::yield();
      kept += static_cast<int>(inner.writes().size());
    }
    kept += static_cast<int>(outer.writes().size());
  }
  // Every write after the last end reaches the test's own output again.
  const int plainbefore = plainwrites.load();
  ASSERT_TRUE(plat::setdebugsink(plainsink) == &plainsink);
  const int tracedbefore = traced.load();
  while (traced.load() < tracedbefore + 100) std::this_thread::yield();
  stop = true;
  for (std::thread& t : writers) t.join();
  EXPECT_GE(plainwrites.load() - plainbefore, 100);
  EXPECT_LE(kept + plainwrites.load(), traced.load());
}

}  // namespace
