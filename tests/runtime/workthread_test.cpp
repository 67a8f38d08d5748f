#include "tests/support/eventually.h"
#include "foundation/workthread.h"

#include <atomic>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "foundation/shellhooks.h"
#include "platform/debugout.h"
#include "platform/ticks.h"
#include "tests/support/hookscope.h"
#include "tests/support/tracecapture.h"

namespace {



// An owner whose procedures tests pick.
struct OWNER {
  std::atomic<uint32_t> ranon{0};
  std::atomic<int> runs{0};
  int udp = -1;

  unsigned returnsatonce(WORKTHRD*) {
    ranon = plat::currentthreadid();
    ++runs;
    return 7;
  }
  unsigned waitsforstop(WORKTHRD* t) {
    ++runs;
    while (!t->stopevent()->wait(1000)) {
    }
    return 5;
  }
  // Returns by itself once `leave` is set, or on its stop event.
  std::atomic<bool> leave{false};
  unsigned leaveswhentold(WORKTHRD* t) {
    ++runs;
    while (!leave && !t->stopevent()->wait(5)) {
    }
    return 3;
  }
  // Sits in recv() on a socket nobody sends to, as an input thread does.
  std::atomic<bool> inrecv{false};  // marked blocking, about to enter recv()
  unsigned blocksinrecv(WORKTHRD* t) {
    auto* self = static_cast<WORKTHREADBASE*>(t);
    self->watchsocket(udp);
    ++runs;
    char buf[64];
    while (!t->stoprequested()) {
      t->setblocking(true);
      inrecv = true;
      recv(udp, buf, sizeof buf, 0);
      t->setblocking(false);
    }
    self->unwatchsocket(udp);
    return 9;
  }
};

class WorkThreadMT : public ::testing::Test {
 protected:
  std::string traced() const { return capture.text(); }

  static int loopbackudp() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  }

  TRACECAPTURE capture;
  THREADLIST list;
  OWNER owner;
};

TEST(WorkThread, NeverStartedThreadIgnoresStop) {
  std::string out;
  {
    TRACECAPTURE capture;
    WORKTHREAD<OWNER> t;
    t.stop();
    EXPECT_TRUE(t.wait());
    EXPECT_FALSE(t.finished());
    EXPECT_EQ(t.thread(), nullptr);
    EXPECT_FALSE(t.stoprequested());
    EXPECT_STREQ(t.name(), "??");
    EXPECT_TRUE(t.deletethread());
    out = capture.text();
  }
  EXPECT_EQ(out, "");
}

TEST(WorkThread, ListLinksEachThreadOnceMostRecentFirst) {
  THREADLIST list;
  WORKTHREAD<OWNER> a, b;
  EXPECT_TRUE(list.add(&a));
  EXPECT_TRUE(list.add(&b));
  EXPECT_FALSE(list.add(&a));
  EXPECT_EQ(list.head, &b);
  EXPECT_EQ(b.nextinlist(), &a);
  EXPECT_EQ(list.count(), 2);
  EXPECT_TRUE(list.remove(&b));
  EXPECT_FALSE(list.remove(&b));
  EXPECT_EQ(list.head, &a);
  EXPECT_EQ(list.stopping, 0);
  list.setstopping();
  EXPECT_EQ(list.stopping, 1);
}

TEST_F(WorkThreadMT, UnnamedThreadIsStartedTracedAndListed) {
  WORKTHREAD<OWNER> t;
  ASSERT_TRUE(t.start(&owner, &OWNER::returnsatonce, list, nullptr));
  ASSERT_TRUE(eventually([&] { return t.wait(); }));
  EXPECT_TRUE(t.finished());
  uint32_t id = t.thread()->threadid;
  EXPECT_EQ(id, owner.ranon.load());
  char expect[64];
  snprintf(expect, sizeof expect, "Started <\?\?> thread -> 0x%X time=", id);
  // Its procedure returned by itself: the thread says it ended, as a stopped one does.
  char ended[64];
  snprintf(ended, sizeof ended, "Ending thread 0x%X --> <\?\?> time=", id);
  ASSERT_TRUE(eventually([&] { return traced().find(ended) != std::string::npos; })) << traced();
  std::string s = traced();
  EXPECT_EQ(s.rfind(expect, 0), 0u) << s;
  EXPECT_TRUE(std::regex_match(s, std::regex("Started <\\?\\?> thread -> 0x[0-9A-F]+ time=[0-9]+\\.[0-9]{3}\n"
                                             "Ending thread 0x[0-9A-F]+ --> <\\?\\?> time=[0-9]+\\.[0-9]{3}\n")))
      << s;
  t.stop();
  EXPECT_EQ(traced(), s) << "a stop after its end says nothing more";
  EXPECT_EQ(list.head, &t);
  EXPECT_EQ(list.count(), 1);
}

// The "Started" line is written before the thread enters the list: the trace sees the list
// still without it.
THREADLIST* orderlist = nullptr;
std::atomic<int> listedattrace{-1};
TEST_F(WorkThreadMT, TheStartedLineComesBeforeTheThreadIsListed) {
  orderlist = &list;
  listedattrace = -1;
  plat::DEBUGSINK before = plat::setdebugsink([](const char* t) {
    if (std::string(t).rfind("Started <", 0) == 0) listedattrace = orderlist->count();
  });
  WORKTHREAD<OWNER> t;
  ASSERT_TRUE(t.start(&owner, &OWNER::waitsforstop, list, "Scene Change"));
  plat::setdebugsink(before);
  EXPECT_EQ(listedattrace.load(), 0);
  EXPECT_EQ(list.count(), 1);
  t.stop();
  EXPECT_TRUE(eventually([&] { return t.wait(); }));
}

TEST_F(WorkThreadMT, LongNameIsCutTo255AndStopLinesTo32) {
  std::string name(300, 'n');
  for (int i = 0; i < 300; ++i) name[i] = char('a' + i % 26);
  WORKTHREAD<OWNER> t;
  ASSERT_TRUE(t.start(&owner, &OWNER::waitsforstop, list, name.c_str()));
  EXPECT_EQ(std::string(t.name()), name.substr(0, 255));
  EXPECT_NE(traced().find("Started <" + name.substr(0, 255) + "> thread"), std::string::npos);
  t.stop();
  EXPECT_NE(traced().find("--> <" + name.substr(0, 32) + "> time="), std::string::npos);
  EXPECT_TRUE(eventually([&] { return t.wait(); }));
}

TEST_F(WorkThreadMT, SecondStartOfARunningThreadStartsNothing) {
  WORKTHREAD<OWNER> t;
  ASSERT_TRUE(t.start(&owner, &OWNER::waitsforstop, list, "Scene Change"));
  ASSERT_TRUE(eventually([&] { return owner.runs == 1; }));
  RUNTHREAD* first = t.thread();
  EXPECT_TRUE(t.start(&owner, &OWNER::waitsforstop, list, "Scene Change"));
  EXPECT_EQ(t.thread(), first);
  EXPECT_EQ(list.count(), 1);
  t.stop();
  ASSERT_TRUE(eventually([&] { return t.wait(); }));
  EXPECT_EQ(owner.runs, 1);

  // Once it has ended it may run again, still listed once.
  ASSERT_TRUE(t.start(&owner, &OWNER::returnsatonce, list, "Scene Change"));
  ASSERT_TRUE(eventually([&] { return t.wait(); }));
  EXPECT_EQ(owner.runs, 2);
  EXPECT_EQ(list.count(), 1);
}

TEST_F(WorkThreadMT, StopSignalsTheThreadWhichEndsByItself) {
  WORKTHREAD<OWNER> t;
  ASSERT_TRUE(t.start(&owner, &OWNER::waitsforstop, list, "Hardware Out"));
  ASSERT_TRUE(eventually([&] { return owner.runs == 1; }));
  EXPECT_FALSE(t.wait());
  uint32_t id = t.thread()->threadid;
  t.stop();
  EXPECT_TRUE(t.stoprequested());
  char expect[80];
  snprintf(expect, sizeof expect, "Ending thread 0x%X --> <Hardware Out> time=", id);
  EXPECT_NE(traced().find(expect), std::string::npos) << traced();
  ASSERT_TRUE(eventually([&] { return t.wait(); }));
  EXPECT_TRUE(t.finished());
  ASSERT_TRUE(eventually([&] { return t.thread()->ended.load(); }));
  EXPECT_EQ(t.thread()->exitcode, 5u);
  ASSERT_TRUE(t.deletethread());
  EXPECT_EQ(t.thread(), nullptr);
}

// A stop made as soon as start returns reaches the procedure, however late the new thread
// gets going: nothing the thread does as it begins clears the stop again.
TEST_F(WorkThreadMT, AStopMadeAsSoonAsStartReturnsIsNotLost) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    THREADLIST roundlist;  // outlives the thread it lists
    WORKTHREAD<OWNER> t;
    ASSERT_TRUE(t.start(&owner, &OWNER::waitsforstop, roundlist, "Scene Cross Fade"));
    t.stop();
    ASSERT_TRUE(eventually([&] { return t.finished(); }));
    ASSERT_TRUE(eventually([&] { return t.thread()->ended.load(); }));
    EXPECT_EQ(t.thread()->exitcode, 5u);
  }
  EXPECT_EQ(owner.runs, 20);
}

TEST_F(WorkThreadMT, FinishedThreadIsNeitherStoppedNorForced) {
  WORKTHREAD<OWNER> t;
  ASSERT_TRUE(t.start(&owner, &OWNER::returnsatonce, list, "Image Send"));
  ASSERT_TRUE(eventually([&] { return t.thread()->ended.load(); }));
  EXPECT_TRUE(t.finished());
  t.setblocking(true);
  std::string before = traced();
  t.stop();
  EXPECT_EQ(traced(), before);
  EXPECT_FALSE(t.stoprequested());
  EXPECT_EQ(t.thread()->exitcode, 7u);
}

TEST_F(WorkThreadMT, ThreadBlockedInRecvIsWokenThroughTheForcedStopAndJoined) {
  owner.udp = loopbackudp();
  WORKTHREAD<OWNER> t;
  ASSERT_TRUE(t.start(&owner, &OWNER::blocksinrecv, list, "Hardware In"));
  ASSERT_TRUE(eventually([&] { return owner.inrecv.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it enter recv()
  EXPECT_FALSE(t.wait());
  uint32_t id = t.thread()->threadid;
  t.stop();
  char expect[80];
  snprintf(expect, sizeof expect, "Forced stop thread 0x%X  --> <Hardware In> time=", id);
  EXPECT_NE(traced().find(expect), std::string::npos) << traced();
  ASSERT_TRUE(eventually([&] { return t.wait(); }));
  ASSERT_TRUE(eventually([&] { return t.thread()->ended.load(); }));
  EXPECT_EQ(t.thread()->exitcode, 1u);
  EXPECT_TRUE(t.deletethread());
  close(owner.udp);
}

TEST_F(WorkThreadMT, StopWithoutBlockingMarkDoesNotWakeASocketCall) {
  // The shutdown's second round marks laggards blocking and stops them again.
  owner.udp = loopbackudp();
  WORKTHREAD<OWNER> t;
  ASSERT_TRUE(t.start(&owner, &OWNER::blocksinrecv, list, "Engine IP Setting"));
  ASSERT_TRUE(eventually([&] { return owner.inrecv.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Blocked in recv() but the mark cleared: an ordinary stop only signals.
  t.setblocking(false);
  t.stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(t.wait());
  t.setblocking(true);
  t.stop();
  EXPECT_NE(traced().find("Forced stop thread"), std::string::npos);
  ASSERT_TRUE(eventually([&] { return t.wait(); }));
  close(owner.udp);
}

TEST_F(WorkThreadMT, WakeupCallbackRunsOnForcedStop) {
  WORKTHREAD<OWNER> t;
  std::atomic<int> woken{0};
  t.setwakeup([&] { ++woken; });
  ASSERT_TRUE(t.start(&owner, &OWNER::waitsforstop, list, "GPIO In"));
  ASSERT_TRUE(eventually([&] { return owner.runs == 1; }));
  t.setblocking(true);
  t.stop();
  EXPECT_EQ(woken, 1);
  ASSERT_TRUE(eventually([&] { return t.wait(); }));
}

TEST_F(WorkThreadMT, ClosingCoreEndsThreadsWithExitCode0) {
  {
    SHELLHOOKS hooks;
    hooks.corecloses = [] { return true; };
    SHELLHOOKSCOPE scope(hooks);
    EXPECT_TRUE(corecloses());
    WORKTHREAD<OWNER> t;
    ASSERT_TRUE(t.start(&owner, &OWNER::returnsatonce, list, "Utility Thread"));
    ASSERT_TRUE(eventually([&] { return t.thread()->ended.load(); }));
    EXPECT_EQ(t.thread()->exitcode, 0u);
  }
  EXPECT_FALSE(corecloses());
}

// A thread that leaves by itself once the core closes (an input thread's loop watches the
// closing flag) traces its end line once; the shutdown's stop then finds it done and traces
// nothing. One stopped first traces only the stop's line.
TEST_F(WorkThreadMT, AThreadEndingByItselfOnTheCloseTracesItsEndOnce) {
  std::atomic<bool> closing{false};
  static std::atomic<bool>* closingflag;
  closingflag = &closing;
  SHELLHOOKS hooks;
  hooks.corecloses = [] { return closingflag->load(); };
  SHELLHOOKSCOPE scope(hooks);
  WORKTHREAD<OWNER> byitself, stopped;
  ASSERT_TRUE(byitself.start(&owner, &OWNER::leaveswhentold, list, "Graphic Console In 0"));
  ASSERT_TRUE(stopped.start(&owner, &OWNER::waitsforstop, list, "Remote Orv In 1"));
  ASSERT_TRUE(eventually([&] { return owner.runs == 2; }));
  const uint32_t ids[2] = {byitself.thread()->threadid, stopped.thread()->threadid};
  closing = true;
  // The first one's procedure returns without a stop, as on the closing flag.
  owner.leave = true;
  ASSERT_TRUE(eventually([&] { return byitself.thread()->ended.load(); }));
  stopped.stop();
  ASSERT_TRUE(eventually([&] { return stopped.thread()->ended.load(); }));
  byitself.stop();
  const std::string all = traced();
  const std::string names[2] = {"Graphic Console In 0", "Remote Orv In 1"};
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(names[i]);
    char expect[96];
    snprintf(expect, sizeof expect, "Ending thread 0x%X --> <%s> time=", ids[i], names[i].c_str());
    const size_t at = all.find(expect);
    EXPECT_NE(at, std::string::npos) << all;
    EXPECT_EQ(all.find(expect, at + 1), std::string::npos) << "once: " << all;
  }
}

TEST_F(WorkThreadMT, AutoDeletedThreadFreesItsObject) {
  WORKTHREAD<OWNER> t;
  ASSERT_TRUE(t.start(&owner, &OWNER::waitsforstop, list, "Engine thread"));
  ASSERT_TRUE(eventually([&] { return owner.runs == 1; }));
  t.setautodelete(true);
  t.stopevent()->set();  // ends by itself, as an engine thread's procedure does
  ASSERT_TRUE(eventually([&] { return t.thread() == nullptr; }));
  EXPECT_TRUE(t.wait());
}

// A thread whose procedure returns at once while its "Started" line is still to be
// written (a launch whose starter has not written it yet) gives the starter up to two
// seconds before it ends. A delete, or the destruction of its work thread, in that time joins
// it: the thread then keeps its run-time object and never lets itself go, even with
// automatic deletion on.
class LAUNCHED : public WORKTHREADBASE {
 public:
  ~LAUNCHED() override { endthread(); }
  using WORKTHREADBASE::launchthread;
  unsigned threadmain() override {
    markdone();
    return 4;
  }
};

TEST_F(WorkThreadMT, AnAutoDeletedThreadEndingWhileItIsJoinedIsJoinedOnly) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deleted");
    capture.clear();
    {
      LAUNCHED t;
      ASSERT_TRUE(t.launchthread("Engine thread", true, 0));
      t.setautodelete(true);
      ASSERT_TRUE(eventually([&] { return t.finished(); }));
      ASSERT_NE(t.thread(), nullptr);
      EXPECT_FALSE(t.thread()->ended.load()) << "waits for its Started line";
      if (!destroy) {
        EXPECT_TRUE(t.deletethread());
        EXPECT_EQ(t.thread(), nullptr);
      }
    }
    // Its lines were written before the join returned: the start it waited for, its end.
    const std::string all = traced();
    EXPECT_EQ(all.find("Started <Engine thread> thread -> 0x"), 0u) << all;
    EXPECT_NE(all.find("\nEnding thread 0x"), std::string::npos) << all;
  }
}

TEST_F(WorkThreadMT, DestroyingARunningThreadStopsAndJoinsIt) {
  owner.udp = loopbackudp();
  {
    WORKTHREAD<OWNER> t;
    ASSERT_TRUE(t.start(&owner, &OWNER::blocksinrecv, list, "Net Serial In"));
    ASSERT_TRUE(eventually([&] { return owner.runs == 1; }));
    list.remove(&t);
  }
  // Reaching here means the thread was woken and joined.
  close(owner.udp);
}

TEST_F(WorkThreadMT, StartIsNotTracedForQuietOwners) {
  WORKTHREAD<OWNER> t;
  ASSERT_TRUE(t.start(&owner, &OWNER::returnsatonce, list, "Hello", false));
  ASSERT_TRUE(eventually([&] { return t.wait(); }));
  // Its end is said as any thread's is (as when it is stopped), its start is not.
  ASSERT_TRUE(eventually([&] { return !traced().empty(); }));
  EXPECT_EQ(traced().find("Started <"), std::string::npos) << traced();
  EXPECT_EQ(traced().rfind("Ending thread 0x", 0), 0u) << traced();
  EXPECT_NE(traced().find(" --> <Hello> time="), std::string::npos) << traced();
  EXPECT_EQ(list.count(), 1);
}

}  // namespace
