// The "All Button" sweep on its thread: one recorder strip's select key per pace interval,
// the strips it leaves out, the end of the sweep, and the keys pressed meanwhile, which are
// replayed afterwards in their order.
#include <algorithm>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/objectlayer.h"
#include "foundation/records.h"
#include "objects/buttonqueue.h"
#include "objects/consolestate.h"
#include "objects/groups.h"
#include "objects/monitor.h"
#include "platform/ticks.h"
#include "tests/panel/panelfixture.h"

namespace {

using namespace paneltest;

// What was pressed, in order, with the counter time of the press.
struct EVENT {
  std::string what;
  int64_t at;
};
std::mutex loglock;
std::vector<EVENT> log;

void record(const std::string& what) {
  std::lock_guard<std::mutex> g(loglock);
  log.push_back({what, perfcounter()});
}

std::vector<EVENT> events() {
  std::lock_guard<std::mutex> g(loglock);
  return log;
}

// The recorder strips' select key, recording its presses.
class RECORDSEL : public AOBJECT_ORVSELBTN {
 public:
  KVX_AOBJECT_COPY(RECORDSEL)
  void press(CHANGE_SOURCE source) override {
    EXPECT_EQ(source, SRC_UI);
    presser = std::this_thread::get_id();
    record("sel" + std::to_string(parent->index));
  }
  static inline std::thread::id presser;
  void release(CHANGE_SOURCE) override { releases.fetch_add(1); }
  static inline std::atomic<int> releases{0};
};

const CLASSROW recordselrow = {"RECORDSEL", sizeof(RECORDSEL), alignof(RECORDSEL),
                               [](void* at) -> AOBJECT* { return new (at) RECORDSEL; }};
const CLASSROW* (*layerrow)(int) = nullptr;
const CLASSROW* testrow(int classcode) {
  return classcode == 82 ? &recordselrow : layerrow(classcode);  // 82: AOBJECT_ORVSELBTN
}

// A key outside the tree, pressed by whoever finds the queue closed, as the key behaviour
// does; `then` is pressed (queued while the queue is open) from its own press.
class KEY : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(KEY)
  explicit KEY(std::string name) : name(std::move(name)) {}
  void press(CHANGE_SOURCE) override {
    record(name + " on");
    if (then != nullptr) then->pushed(1);
  }
  void release(CHANGE_SOURCE) override { record(name + " off"); }
  void pushed(int32_t value) {
    if (consolestate.queuebutton(this, value)) return;
    value != 0 ? press(SRC_UI) : release(SRC_UI);
  }
  std::string name;
  KEY* then = nullptr;
};

class AllButtonMT : public PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    layerrow = objectlayer.classrow;
    objectlayer.classrow = testrow;
    std::lock_guard<std::mutex> g(loglock);
    log.clear();
    RECORDSEL::releases = 0;
  }
  void TearDown() override {
    PANELFIXTURE::TearDown();
    objectlayer.classrow = layerrow;
  }
  void startsweep() {
    core->allbuttoncursor.store(0);
    core->corethreads.allbuttonevent.set();
  }
  std::vector<std::string> pressed() {
    std::vector<std::string> out;
    for (const EVENT& e : events()) out.push_back(e.what);
    return out;
  }
};

TEST_F(AllButtonMT, SweepPressesTheStripsInTurnAndReplaysTheQueuedKeys) {
  linkhooks.progress = [](VORTHANE&) { return 100; };
  consoleoptions.allbuttonpace = 10;
  build(panelconsole(24), true);
  object("MIX/CHAN/INUSE", 3)->storevalue(0);
  object("MIX/CHAN/ON", 5)->group = 7;
  object("MIX/CHAN/ON", 6)->group = 8;
  consolestate.groupflags[7] = GROUPFLAG_MONITOR;
  consolestate.groupflags[8] = GROUPFLAG_EXTERNAL;
  object("MONLOWER/ALL", 0)->storevalue(1);
  object("MONLOWER/ALL", 1)->storevalue(1);

  KEY a("A"), b("B"), c("C");
  a.then = &c;
  startsweep();
  ASSERT_TRUE(eventually([&] { return events().size() >= 2; }));
  // Keys pressed while the sweep runs wait for its end.
  a.pushed(1);
  b.pushed(0);
  ASSERT_TRUE(
      eventually([&] { return core->allbuttoncursor.load() < 0 && events().size() == 25; }));

  std::vector<std::string> expected;
  for (int i = 0; i < 24; i++)
    if (i != 3 && i != 5) expected.push_back("sel" + std::to_string(i));
  // The queue is closed before the replay: C, pressed by A's replayed press, acts at once.
  for (const char* k : {"A on", "C on", "B off"}) expected.push_back(k);
  EXPECT_EQ(pressed(), expected);
  EXPECT_EQ(RECORDSEL::releases.load(), 22);

  const std::vector<EVENT> e = events();
  for (size_t i = 1; i < 22; i++) {
    EXPECT_GE(e[i].at - e[i - 1].at, seconds(0.009)) << e[i].what;
  }
  EXPECT_EQ(object("MONLOWER/ALL", 0)->getvalue(), 0);
  EXPECT_EQ(object("MONLOWER/ALL", 1)->getvalue(), 0);
  SCOPEDLOCK hold(consolestate.queuelock);
  EXPECT_EQ(consolestate.queueenabled, 0);
  EXPECT_EQ(consolestate.queuehead, nullptr);
}

// Without an engine that knows which channels are in use, a sweep reaches 48 strips at
// most and presses them whether in use or not.
TEST_F(AllButtonMT, WithoutEngineTheSweepStopsAfter48Strips) {
  consoleoptions.allbuttonpace = 1;  // below the least pace: 10 ms
  build(panelconsole(60), true);
  object("MIX/CHAN/INUSE", 3)->storevalue(0);
  startsweep();
  // The sweep is over once its cursor is back at -1 and the key queue is closed behind it.
  ASSERT_TRUE(eventually([&] {
    if (core->allbuttoncursor.load() >= 0) return false;
    SCOPEDLOCK hold(consolestate.queuelock);
    return consolestate.queueenabled == 0;
  }));
  const std::vector<std::string> p = pressed();
  ASSERT_EQ(p.size(), 48u);
  for (int i = 0; i < 48; i++) EXPECT_EQ(p[i], "sel" + std::to_string(i));
  const std::vector<EVENT> e = events();
  EXPECT_GE(e[47].at - e[0].at, seconds(0.47 * 0.95));
  // A key pressed after the sweep acts at once.
  KEY d("D");
  d.pushed(1);
  EXPECT_EQ(pressed().back(), "D on");
}

// The ALL key itself starts the sweep when a pace is set: the strips are pressed by the
// sweep's thread, and the sweep's end sets the key back to 0.
TEST_F(AllButtonMT, TheAllKeyStartsTheSweepWhenItHasAPace) {
  linkhooks.progress = [](VORTHANE&) { return 100; };
  consoleoptions.allbuttonpace = 10;
  build(panelconsole(4), true);
  consolestate.automodesel = 2;  // an automation mode is chosen: the key runs the strips
  object("MONLOWER/ALL", 0)->press(SRC_UI);
  // The sweep's end, in its order: the cursor back at -1, the key off, the queue closed.
  ASSERT_TRUE(eventually([&] {
    if (core->allbuttoncursor.load() >= 0 || events().size() != 4) return false;
    if (object("MONLOWER/ALL", 0)->getvalue() != 0) return false;
    SCOPEDLOCK hold(consolestate.queuelock);
    return consolestate.queueenabled == 0;
  })) << "the key " << object("MONLOWER/ALL", 0)->getvalue() << ", " << events().size() << " strips pressed";
  EXPECT_EQ(pressed(), (std::vector<std::string>{"sel0", "sel1", "sel2", "sel3"}));
  EXPECT_NE(RECORDSEL::presser, std::this_thread::get_id());
}

// A start event without a sweep to run opens no queue.
TEST_F(AllButtonMT, EventWithoutSweepLeavesKeysAlone) {
  build(panelconsole(4), true);
  core->corethreads.allbuttonevent.set();
  plat::sleepms(30);
  KEY k("K");
  k.pushed(1);
  EXPECT_EQ(pressed(), std::vector<std::string>{"K on"});
}

}  // namespace
