// The core's threads as roles: the start order and names, the placeholders where nothing is
// installed, and the bodies, stop hooks and wake hooks a layer installs.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/treeitem.h"
#include "core/corethreads.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "nettestutil.h"
#include "platform/thread.h"
#include "platform/ticks.h"

using nettest::traced;

namespace {

class RolesMT : public nettest::NETFIXTURE {
 protected:
  void SetUp() override {
    NETFIXTURE::SetUp();
    saved = workingconfig;
    core = std::make_unique<VORTHANE>();
  }
  void TearDown() override {
    if (core) {
      EXPECT_TRUE(core->stopthreads());
    }
    core.reset();
    workingconfig = saved;
    NETFIXTURE::TearDown();
  }
  // The names of the "Started <name> thread" lines, in order.
  static std::vector<std::string> started() {
    std::vector<std::string> names;
    std::string text = traced();
    const std::string head = "Started <";
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at)) {
      at += head.size();
      size_t end = text.find("> thread", at);
      if (end == std::string::npos) break;
      names.push_back(text.substr(at, end - at));
    }
    return names;
  }
  CONFIGVALUES saved;
  std::unique_ptr<VORTHANE> core;
};

// What a recording body saw of its call.
struct SEEN {
  std::atomic<int> runs{0};
  std::atomic<int> wakes{0};
  std::atomic<int> indexmask{0};
  std::atomic<int> wrongevent{0};
  std::atomic<bool> stopbeforeend{false};  // the stop hook ran while the thread still ran
  std::atomic<bool> stopped{false};
  CORETHREADS* threads = nullptr;
};

unsigned recorder(const ROLECALL& call) {
  SEEN& seen = *static_cast<SEEN*>(call.context);
  if (call.event != &call.core.corethreads.orvchanselevent[call.index]) seen.wrongevent++;
  seen.indexmask.fetch_or(1 << call.index);
  seen.runs++;
  plat::EVENT* events[] = {call.thread.stopevent(), call.event};
  while (plat::waitany(events, 2, plat::INFINITE_WAIT) != 0) seen.wakes++;
  return 0;
}

void recordstop(VORTHANE& core, void* context) {
  SEEN& seen = *static_cast<SEEN*>(context);
  seen.stopbeforeend = !core.corethreads.thread(ROLE_ORVCHANSEL, 2).stoprequested();
  seen.stopped = true;
}

TEST_F(RolesMT, InitStartsEveryRoleInOrderWithThePlaceholders) {
  struct CASE {
    int layout;
    bool mediasense;
    std::vector<std::string> names;
  };
  const std::vector<std::string> orv = {"Remote Orv In 0", "Remote Orv Chan Select 0",
                                        "Remote Orv In 1", "Remote Orv Chan Select 1",
                                        "Remote Orv In 2", "Remote Orv Chan Select 2"};
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<std::string> head = {"View Drawing", "Remote Orv Out", "Graphic Console Out"};
  const std::vector<std::string> media = {"Disable Media Sense", "Network Monitor"};
  const std::vector<std::string> tail = {"Hardware Out", "Scene Change", "Scene Cross Fade",
                                         "Local Engine Out", "Image Send"};
  const CASE cases[] = {
      {0, true, join({head, media, orv, {"Graphic Console In 0"}, tail, {"Net Serial In"}})},
      {3, false,
       join({head, orv, {"Graphic Console In 0", "Graphic Console In 1"}, tail,
             {"Net Serial In"}})},
      // Without the links installed there is no extension-bay link to start.
      {7, true, join({head, media, orv, {"Graphic Console In 0"}, tail, {"Net Serial In"}})},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.layout);
    nettest::cleartrace();
    workingconfig.extbaylayout = c.layout;
    core = std::make_unique<VORTHANE>();
    core->mediasense = c.mediasense;
    core->init();
    EXPECT_EQ(started(), c.names);
    EXPECT_EQ(core->nomediasense, c.mediasense ? 0 : 1);
    EXPECT_EQ(threadlist.count(), int(c.names.size()));
    // Without an engine creator "Local Engine Out" ends the engine start at once.
    EXPECT_TRUE(eventually([&] { return core->enginestarting.load() == 0; }));
    // Without links there is no network: no socket, no thread, no ready flag.
    EXPECT_FALSE(core->startnetwork());
    EXPECT_EQ(core->networkready, 0);
    for (int s : core->sockets) EXPECT_EQ(s, -1);
    EXPECT_EQ(threadlist.count(), int(c.names.size()));
    EXPECT_TRUE(core->stopthreads());
    EXPECT_EQ(traced().find("did not exit"), std::string::npos) << traced();
    core.reset();
    EXPECT_EQ(threadlist.count(), 0);
  }
}

// Each core thread is entered in the process's list after its "Started" line: the n-th
// line finds the n threads before it listed, not itself.
std::mutex listedlock;
std::vector<int> listedatstart;
TEST_F(RolesMT, EachThreadIsListedAfterItsStartedLine) {
  listedatstart.clear();
  plat::DEBUGSINK before = plat::setdebugsink([](const char* t) {
    if (std::string(t).rfind("Started <", 0) != 0) return;
    const int listed = threadlist.count();
    std::lock_guard<std::mutex> hold(listedlock);
    listedatstart.push_back(listed);
  });
  core->mediasense = false;
  core->init();
  plat::setdebugsink(before);
  std::lock_guard<std::mutex> hold(listedlock);
  const int n = threadlist.count();
  std::vector<int> expected;
  for (int i = 0; i < n; i++) expected.push_back(i);
  EXPECT_EQ(listedatstart, expected);
}

TEST_F(RolesMT, InstalledBodyRunsPerInstanceWithItsEventAndItsStopHookRunsFirst) {
  SEEN seen;
  ROLEBODY body;
  body.run = recorder;
  body.context = &seen;
  body.stop = recordstop;
  core->corethreads.roles.install(ROLE_ORVCHANSEL, body);
  core->mediasense = false;
  core->init();
  ASSERT_TRUE(eventually([&] { return seen.runs.load() == 3; }));
  EXPECT_EQ(seen.indexmask.load(), 7);
  EXPECT_EQ(seen.wrongevent.load(), 0);
  EXPECT_EQ(started()[4], "Remote Orv Chan Select 0") << "the same name and place as before";

  core->corethreads.orvchanselevent[1].set();
  EXPECT_TRUE(eventually([&] { return seen.wakes.load() == 1; }));
  EXPECT_TRUE(core->stopthreads());
  EXPECT_TRUE(seen.stopped.load());
  EXPECT_TRUE(seen.stopbeforeend.load()) << "stop hooks run before the threads are stopped";
  EXPECT_EQ(core->corethreads.thread(ROLE_ORVCHANSEL, 2).thread(), nullptr);
  // Every later stop calls the stop hook again: the core goes while seen still lives.
  core.reset();
}

// A body stuck where its stop event cannot reach it is freed by its wake hook.
struct GATE {
  plat::EVENT open{true, false};
  std::atomic<bool> blocked{false};
  std::atomic<int> woken{-1};
};

unsigned deaf(const ROLECALL& call) {
  GATE& gate = *static_cast<GATE*>(call.context);
  call.thread.setblocking(true);
  gate.blocked = true;
  gate.open.wait(plat::INFINITE_WAIT);
  call.thread.setblocking(false);
  return 0;
}

void opengate(void* context, int index) {
  GATE& gate = *static_cast<GATE*>(context);
  gate.woken = index;
  gate.open.set();
}

TEST_F(RolesMT, WakeHookFreesABodyBlockedOutsideItsStopEvent) {
  GATE gate;
  ROLEBODY body;
  body.run = deaf;
  body.context = &gate;
  body.wake = opengate;
  core->corethreads.roles.install(ROLE_GRCIN, body);
  ASSERT_TRUE(core->corethreads.start(ROLE_GRCIN, 1));
  core->corethreads.writestarted();
  EXPECT_EQ(started(), std::vector<std::string>{"Graphic Console In 1"});
  ROLETHREAD& t = core->corethreads.thread(ROLE_GRCIN, 1);
  ASSERT_TRUE(eventually([&] { return gate.blocked.load(); }));
  t.stop();
  EXPECT_TRUE(eventually([&] { return t.finished(); }));
  EXPECT_EQ(gate.woken.load(), 1);
  EXPECT_NE(traced().find("Forced stop thread"), std::string::npos);
}

// The core's destruction ends its threads before it frees the trees they read.
unsigned readstree(const ROLECALL& call) {
  std::atomic<int>& reads = *static_cast<std::atomic<int>*>(call.context);
  // A drawing body holds pointers into the trees the way this one holds the root item.
  const TREEITEM* root = call.core.rootitem;
  while (!call.thread.stoprequested()) {
    if (root != nullptr && root->kind == TAG_CONTAINER) reads++;
  }
  return 0;
}

TEST_F(RolesMT, DestructionStopsTheThreadsBeforeTheTreeGoes) {
  std::atomic<int> reads{0};
  ROLEBODY body;
  body.run = readstree;
  body.context = &reads;
  core->corethreads.roles.install(ROLE_VIEWDRAWING, body);
  core->mediasense = false;
  core->init();
  ASSERT_TRUE(eventually([&] { return reads.load() > 100; }));
  core.reset();  // no stopthreads: the destructor must end the reader first
  EXPECT_EQ(threadlist.count(), 0);
}

// A body that no stop reaches: it ends when the test opens its gate.
unsigned deaftoitsstop(const ROLECALL& call) {
  static_cast<plat::EVENT*>(call.context)->wait(plat::INFINITE_WAIT);
  return 0;
}

// A thread the core's destruction cannot end is named once the limit has passed and waited
// for: the core it runs on goes only after it.
TEST_F(RolesMT, ADestructionSaysAThreadThatDoesNotEndAndWaitsOnForIt) {
  plat::EVENT gate(true, false);
  ROLEBODY body;
  body.run = deaftoitsstop;
  body.context = &gate;
  core->corethreads.roles.install(ROLE_GPIOIN, body);
  ASSERT_TRUE(core->corethreads.start(ROLE_GPIOIN));
  core->corethreads.writestarted();
  const uint32_t saved = setthreadendlimit(40);
  const std::string line = "Thread <GPIO In> did not end within 40 ms; waiting on for it\n";
  std::thread opener([&] {
    eventually([&] { return traced().find(line) != std::string::npos; });
    gate.set();  // also without the line, which fails the test
  });
  core.reset();
  opener.join();
  setthreadendlimit(saved);
  EXPECT_NE(traced().find(line), std::string::npos) << traced();
  EXPECT_EQ(threadlist.count(), 0);
}

// The role's priority as its body first sees it.
unsigned recordspriority(const ROLECALL& call) {
  static_cast<std::atomic<int>*>(call.context)->store(
      plat::getthreadpriority(plat::currentthreadid()));
  call.thread.stopevent()->wait(plat::INFINITE_WAIT);
  return 0;
}

// The starts do not wait for each thread to run: a batch stopped before its traces were
// written still traces every start before its stop, in start order, and each thread holds
// its role's priority (raising it is best effort: without the privilege it stays normal).
TEST_F(RolesMT, AStopRightAfterTheStartsKeepsStartedBeforeEndingAndThePriority) {
  std::atomic<int> priority{-100};
  ROLEBODY body;
  body.run = recordspriority;
  body.context = &priority;
  core->corethreads.roles.install(ROLE_HARDWAREIN, body);
  CORETHREADS& t = core->corethreads;
  ASSERT_TRUE(t.start(ROLE_HARDWAREIN));
  ASSERT_TRUE(t.start(ROLE_ACTIVESENSE));
  ASSERT_TRUE(t.start(ROLE_ALLBUTTON));
  EXPECT_TRUE(core->stopthreads());
  const std::string text = traced();
  const char* names[] = {"Hardware In", "Hardware Active Sense", "All Button"};
  size_t last = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const size_t started = text.find(std::string("Started <") + name + "> thread -> 0x");
    const size_t ending = text.find(std::string("--> <") + name + ">");
    ASSERT_NE(started, std::string::npos) << text;
    ASSERT_NE(ending, std::string::npos) << text;
    EXPECT_LT(started, ending);
    EXPECT_GE(started, last);
    last = started;
  }
  std::thread([&] {
    const bool raised = plat::setthreadpriority(plat::currentthreadid(),
                                                plat::THREAD_PRIORITY_HIGHEST);
    EXPECT_EQ(priority.load(),
              raised ? plat::THREAD_PRIORITY_HIGHEST : plat::THREAD_PRIORITY_NORMAL);
  }).join();
}

}  // namespace
