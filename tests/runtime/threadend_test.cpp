// The bounded waits for a thread's end: a thread that never ends is said with its name and the
// time it was given, and is left with its run-time object (endwithin), or waited on for after
// the line (endeventually, a work thread's destructor). The limits' text.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "foundation/trace.h"
#include "foundation/workthread.h"
#include "platform/event.h"
#include "tests/support/eventually.h"
#include "tests/support/tracecapture.h"

namespace threadendtest {

// An owner whose procedure ends only when the test lets it: its stop event does not end it,
// as a thread blocked in a call that nothing wakes.
struct STUCK {
  plat::EVENT release{true, false};
  std::atomic<bool> running{false};
  unsigned waitsforrelease(WORKTHRD*) {
    running = true;
    release.wait(plat::INFINITE_WAIT);
    return 0;
  }
  unsigned waitsforstop(WORKTHRD* t) {
    running = true;
    t->stopevent()->wait(plat::INFINITE_WAIT);
    return 0;
  }
};

class ThreadEndMT : public ::testing::Test {
 protected:
  void SetUp() override { savedlimit = setthreadendlimit(THREADEND_MS); }
  void TearDown() override {
    setthreadendlimit(savedlimit);
    for (STUCK* s : {&first, &second}) s->release.set();
  }
  // Starts t on owner's procedure and waits until it runs.
  void start(WORKTHREAD<STUCK>& t, STUCK& owner, unsigned (STUCK::*procedure)(WORKTHRD*),
             const char* name) {
    ASSERT_TRUE(t.start(&owner, procedure, list, name));
    ASSERT_TRUE(eventually([&] { return owner.running.load(); }, 5000));
  }
  // The lines that say a thread did not end.
  std::vector<std::string> endlines() const {
    std::vector<std::string> found;
    for (const std::string& l : capture.lines())
      if (l.rfind("Thread <", 0) == 0) found.push_back(l);
    return found;
  }

  uint32_t savedlimit = 0;
  TRACECAPTURE capture;
  THREADLIST list;
  STUCK first, second;
};

TEST(ThreadEndLimit, IsSaidInTheUnitThatFitsIt) {
  const struct {
    uint32_t ms;
    const char* text;
  } cases[] = {{0, "0 ms"},     {250, "250 ms"}, {1000, "1 s"},      {1500, "1500 ms"},
               {30000, "30 s"}, {60000, "60 s"}, {90000, "90 s"},     {120000, "2 min"},
               {150000, "150 s"}, {1800000, "30 min"}};
  for (const auto& c : cases) EXPECT_STREQ(LIMITTEXT(c.ms).text(), c.text) << c.ms;
  EXPECT_EQ(threadendlimit(), THREADEND_MS);
  EXPECT_EQ(THREADEND_MS, 30000u);
}

// A thread that does not end within the wait is named and left as it is: running, with its
// run-time object; once it has ended, the same wait frees it at once.
TEST_F(ThreadEndMT, AThreadThatDoesNotEndIsSaidAndLeftRunning) {
  WORKTHREAD<STUCK> stuck;
  start(stuck, first, &STUCK::waitsforrelease, "Hardware In");
  stuck.stop();
  EXPECT_FALSE(stuck.endwithin(50));
  EXPECT_EQ(endlines(), std::vector<std::string>{"Thread <Hardware In> did not end within 50 ms; left running"});
  EXPECT_FALSE(stuck.wait()) << "still running";
  EXPECT_NE(stuck.thread(), nullptr) << "its run-time object is kept";

  first.release.set();
  EXPECT_TRUE(stuck.endwithin(5000));
  EXPECT_EQ(stuck.thread(), nullptr);
  EXPECT_EQ(endlines().size(), 1u) << "an end within the wait says nothing";
}

// One limit for a list: the threads that ended are freed, each one left is said once.
TEST_F(ThreadEndMT, OfAListOnlyTheThreadsLeftAreSaid) {
  WORKTHREAD<STUCK> ends, stays;
  start(ends, first, &STUCK::waitsforstop, "Scene Change");
  start(stays, second, &STUCK::waitsforrelease, "GPIO In");
  ends.stop();
  stays.stop();
  WORKTHREADBASE* both[] = {&ends, nullptr, &stays};
  EXPECT_FALSE(WORKTHREADBASE::endwithin(both, 3, 80));
  EXPECT_EQ(ends.thread(), nullptr) << "the ended one is freed";
  EXPECT_NE(stays.thread(), nullptr);
  EXPECT_EQ(endlines(), std::vector<std::string>{"Thread <GPIO In> did not end within 80 ms; left running"});
  second.release.set();
  EXPECT_TRUE(WORKTHREADBASE::endwithin(both, 3, 5000));
}

// An owner that goes now waits on after the line; the thread is freed once it has ended.
TEST_F(ThreadEndMT, AnOwnerThatGoesSaysTheThreadAndWaitsOnForIt) {
  WORKTHREAD<STUCK> stuck;
  start(stuck, first, &STUCK::waitsforrelease, "Ext bay In");
  stuck.stop();
  const std::string line = "Thread <Ext bay In> did not end within 40 ms; waiting on for it";
  // Lets the thread go once the line is out, as a call that comes back late.
  std::thread releaser([&] {
    capture.waitfor(line, 5000);  // without the line the thread still goes (the test fails)
    first.release.set();
  });
  WORKTHREADBASE* one[] = {&stuck};
  WORKTHREADBASE::endeventually(one, 1, 40);
  releaser.join();
  EXPECT_EQ(endlines(), std::vector<std::string>{line});
  EXPECT_EQ(stuck.thread(), nullptr) << "waited for and freed";
}

// A work thread destroyed while it runs stops it; one that does not end within the limit is
// said and still waited for: its object cannot go before it.
TEST_F(ThreadEndMT, ADestroyedWorkThreadWaitsOnAfterTheLimit) {
  setthreadendlimit(40);
  const std::string line = "Thread <Utility Thread> did not end within 40 ms; waiting on for it";
  std::thread releaser([&] {
    capture.waitfor(line, 5000);  // without the line the thread still goes (the test fails)
    first.release.set();
  });
  {
    WORKTHREAD<STUCK> stuck;
    start(stuck, first, &STUCK::waitsforrelease, "Utility Thread");
  }
  releaser.join();
  EXPECT_EQ(endlines(), std::vector<std::string>{line});
}

// The wait on another thread's work: true as soon as it is done, its last answer otherwise.
TEST_F(ThreadEndMT, WaitWithinAsksUntilDoneOrTheTimeIsUp) {
  std::atomic<int> asked{0};
  EXPECT_TRUE(waitwithin(5000, [&] { return ++asked == 3; }));
  EXPECT_EQ(asked.load(), 3);
  EXPECT_FALSE(waitwithin(20, [] { return false; }));
  EXPECT_TRUE(waitwithin(0, [] { return true; }));
}

}  // namespace threadendtest
