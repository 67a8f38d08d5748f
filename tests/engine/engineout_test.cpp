// "Local Engine Out": what an engine binding's change and an engine key become at the engine.
// The passes are run here, on the test's thread, with "Local Engine Out" itself held back;
// the MT tests run the thread itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/parmtable.h"
#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/subobject.h"
#include "core/devices.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "platform/event.h"
#include "tests/engine/enginefakes.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

using enginetest::ENGINELOG;
using enginetest::RECORDINGENGINE;
using LOG = std::vector<std::string>;

namespace {

const char* OUTTREE = R"(
MAPPINGS {
  TABLE STEPS ( count=4 ) {
    DATA "0, 10, 20, 30"
  }
}
HIERARCHY {
  SECTION SELECT {
    SECTION INSERT ( count=2 ) {
      OBJECT IDENT ( range=4096 )
      OBJECT PARM ( count=4 range=100 )
    }
  }
  SECTION POSTPANEL {
    SECTION GROUP0 ( count=8 ) {
      OBJECT SELNO ( range=1024 )
    }
    SECTION JOG {
      OBJECT POSN ( range=256 )
    }
    SECTION ZEMBO {
      OBJECT QUARN
    }
  }
  SECTION XPORT {
    SECTION TIMECODE {
      OBJECT LOCATE ( range=2 )
    }
  }
}
)";

// The body that keeps "Local Engine Out" from taking anything: it waits for its stop.
unsigned held(const ROLECALL& call) {
  call.thread.stopevent()->wait(plat::INFINITE_WAIT);
  return 0;
}

class LocalEngineOut : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    enginetest::capturetrace();
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    core->corethreads.roles.install(ROLE_ENGINEOUT, ROLEBODY{held});
    core->init();
    ASSERT_TRUE(buildconsole(*core, tree()));
    core->enginehost.attachengine(new RECORDINGENGINE(log));
  }
  virtual const char* tree() const { return OUTTREE; }
  void TearDown() override {
    core->stopthreads();
    core.reset();
    FRESHSTATE::TearDown();
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0) {
    return fixtureobject(*core, path, i1, i2, 0);
  }
  // An engine binding of function `function` (channel p1, parameter p2) on the object.
  SUBOBJECT_ENGINE_INT* bind(AOBJECT* o, int function, int p1 = 0, int p2 = 0,
                             int kind = SUBOBJ_ENGINE_INT) {
    auto* b = static_cast<SUBOBJECT_ENGINE_INT*>(newsubobject(kind));
    b->function = static_cast<uint16_t>(function);
    b->p1 = p1;
    b->p2 = p2;
    o->addsubobject(b);
    return b;
  }
  // Runs passes until one takes nothing; the engine's calls.
  LOG passes() {
    while (core->engineoutpass()) {
    }
    return log.take();
  }

  ENGINELOG log;
  std::unique_ptr<VORTHANE> core;
};

TEST_F(LocalEngineOut, TouchGoesBeforeTheValueAndReleaseAfterIt) {
  AOBJECT* fader = object("POSTPANEL/GROUP0/SELNO");
  bind(fader, 7, 3);
  // Touched, moved twice and released between two wake-ups: one touch, the latest value.
  fader->changetouch(1, SRC_UI);
  fader->change(100, SRC_UI);
  fader->change(200, SRC_UI);
  EXPECT_EQ(passes(), (LOG{"touch 7 1", "set 7 p1=3 200"}));
  // The release comes in the next pass, after that pass's value.
  fader->change(300, SRC_UI);
  fader->changetouch(0, SRC_UI);
  EXPECT_EQ(passes(), (LOG{"set 7 p1=3 300", "touch 7 0"}));
  // A value the engine reported is not sent back.
  fader->change(400, SRC_EXTERN);
  EXPECT_EQ(passes(), LOG{});
}

// An engine binding's "addr" is an unsigned 16-bit number: the whole range reaches the
// engine's touch, setvalue and setvalue2 as it was written, and a number past it wraps.
class EngineAddress : public LocalEngineOut {
 protected:
  const char* tree() const override {
    return R"(
HIERARCHY {
  SECTION POSTPANEL {
    SECTION GROUP0 ( count=6 ) {
      OBJECT SELNO ( range=1024 )
    }
  }
}
CONNECTION {
  SECTION POSTPANEL {
    SECTION GROUP0 {
      OBJECT SELNO {
        ENGINE ( class=INT p1=3 addr=(GROUP0==1)*32767+(GROUP0==2)*32768+(GROUP0==3)*40000+(GROUP0==4)*65535+(GROUP0==5)*65537 )
        ENGINE ( class=DIRECT p1=3 addr=(GROUP0==1)*32767+(GROUP0==2)*32768+(GROUP0==3)*40000+(GROUP0==4)*65535+(GROUP0==5)*65537 )
      }
    }
  }
}
)";
  }
};

TEST_F(EngineAddress, TheWholeUnsigned16BitRangeReachesTheEngine) {
  const char* addresses[] = {"0", "32767", "32768", "40000", "65535", "1"};
  for (int element = 0; element < 6; element++) {
    const std::string a = addresses[element];
    SCOPED_TRACE(a);
    AOBJECT* fader = object("POSTPANEL/GROUP0/SELNO", element);
    fader->changetouch(1, SRC_UI);
    fader->change(100, SRC_UI);
    EXPECT_EQ(passes(), (LOG{"touch " + a + " 1", "set " + a + " p1=3 100"}));
    fader->changetouch(0, SRC_UI);
    fader->adddelta(2, CHANGE_ORIGIN(1));
    EXPECT_EQ(passes(), (LOG{"touch " + a + " 0", "step " + a + " 2"}));
  }
}

TEST_F(LocalEngineOut, JogPositionSendsTheMovementSinceTheLastSend) {
  AOBJECT* jog = object("POSTPANEL/JOG/POSN");
  bind(jog, 9);
  jog->change(10, SRC_UI);
  passes();
  jog->change(14, SRC_UI);
  EXPECT_EQ(passes(), LOG{"set 9 p1=0 4"});
  jog->change(12, SRC_UI);
  EXPECT_EQ(passes(), LOG{"set 9 p1=0 -2"});
}

// A parameter whose engine value is its console value in hundredths.
struct HUNDREDTHS : PLUGINPARMDESCR {
  int kind() const override { return 0; }
  int32_t toconsole(double value) const override { return static_cast<int32_t>(value * 100); }
  double toengine(uint32_t value) const override { return value / 100.0; }
};

TEST_F(LocalEngineOut, PluginParameterGoesThroughItsDescriptor) {
  object("SELECT/INSERT/IDENT", 1)->storevalue(7);
  AOBJECT* parm = object("SELECT/INSERT/PARM", 1, 2);
  bind(parm, 40, 1, 2);
  // No descriptor for plug-in 7: the plain value.
  parm->change(50, SRC_UI);
  EXPECT_EQ(passes(), LOG{"set 40 p1=1 50"});
  auto* d = new PLUGINDESCR;  // the core's plug-in map owns it
  d->setcount(3);
  d->params[2] = new HUNDREDTHS;
  core->plugins[7] = d;
  parm->change(60, SRC_UI);
  EXPECT_EQ(passes(), LOG{"set 40 p1=1 0.6"});
  // A parameter beyond the descriptor's count is sent plain.
  AOBJECT* beyond = object("SELECT/INSERT/PARM", 1, 3);
  bind(beyond, 41, 1, 3);
  beyond->change(70, SRC_UI);
  EXPECT_EQ(passes(), LOG{"set 41 p1=1 70"});
}

TEST_F(LocalEngineOut, ValueTablesConvertByTheModeLetter) {
  struct CASE {
    const char* mode;
    int32_t value;
    const char* sent;
  };
  const CASE cases[] = {
      {"R", 14, "1"},   // the index nearest to 14
      {"S", 20, "2"},   // the index of the entry equal to 20
      {"S", 12, "-1"},  // none equal
      {"", 3, "30"},    // the entry at the index
      {"x", 1, "10"},
  };
  int element = 0;
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.value));
    AOBJECT* o = object("POSTPANEL/GROUP0/SELNO", element);
    SUBOBJECT_ENGINE_INT* b = bind(o, 20 + element);
    b->table = findtable(*core, "STEPS");
    b->format = c.mode;
    o->change(c.value, SRC_UI);
    EXPECT_EQ(passes(), LOG{"set " + std::to_string(20 + element) + " p1=0 " + c.sent});
    element++;
  }
}

TEST_F(LocalEngineOut, LocateSendsTheLocateTarget) {
  AOBJECT* locate = object("XPORT/TIMECODE/LOCATE");
  bind(locate, 30);
  core->locatetarget = 0x01020304;
  locate->change(1, SRC_UI);
  EXPECT_EQ(passes(), LOG{"set 30 p1=0 16909060"});
}

TEST_F(LocalEngineOut, DirectBindingsSendTheLatchedSteps) {
  AOBJECT* knob = object("POSTPANEL/GROUP0/SELNO", 1);
  bind(knob, 5, 0, 0, SUBOBJ_ENGINE_DIRECT);
  knob->adddelta(3, CHANGE_ORIGIN(1));
  knob->adddelta(-1, CHANGE_ORIGIN(1));
  EXPECT_EQ(passes(), LOG{"step 5 2"});
}

TEST_F(LocalEngineOut, KeysOfTheQuarnControlWithTheirDownAndHoldBits) {
  SUBOBJECT_ENGINE_INT* quarn = bind(object("POSTPANEL/ZEMBO/QUARN"), 60);
  quarn->eventout(5 | 0x20000000);
  EXPECT_EQ(passes(), LOG{"key 5 down=0 hold=0"});
  quarn->eventout(6 | 0x10000000);
  EXPECT_EQ(passes(), LOG{"key 6 down=1 hold=1"});
  // The video player's keys: no video player, dropped and traced.
  quarn->eventout(0x40000003);
  EXPECT_EQ(passes(), LOG{});
  EXPECT_EQ(enginetest::tracecount("Video key 0x40000003 dropped"), 1);
  // With a video player: handed to it with the press and hold flags, its thread woken.
  struct KEYS : VIDIFACE {
    std::string got;
    bool connect(uint32_t) override { return false; }
    int32_t sendcommand(int32_t, double) override { return 0; }
    void setvalue(uint32_t key, int32_t value, bool flag) override {
      got += std::to_string(key - 0x40000000u) + "/" + std::to_string(value) + "/" +
             std::to_string(flag) + " ";
    }
    bool commandname(int, char*, size_t, uint32_t*) override { return false; }
  };
  auto* keys = new KEYS;
  core->devices.video.reset(keys);
  core->videoevent.reset();
  quarn->eventout(0x40000024);
  quarn->eventout(0x40000024 | 0x20000000 | 0x10000000);
  EXPECT_EQ(passes(), LOG{});
  EXPECT_EQ(keys->got, "36/1/0 36/0/1 ");
  EXPECT_TRUE(core->videoevent.isset());
  // Keys from any other object's binding are not the engine's.
  bind(object("POSTPANEL/GROUP0/SELNO"), 61)->eventout(5);
  EXPECT_EQ(passes(), LOG{});
}

TEST_F(LocalEngineOut, PassesTakenAtOnceMakeTheCallsOfSinglePassesInTheirOrder) {
  SUBOBJECT_ENGINE_INT* quarn = bind(object("POSTPANEL/ZEMBO/QUARN"), 60);
  for (int i = 0; i < 3; i++) bind(object("POSTPANEL/GROUP0/SELNO", i), 7, i);
  // Three faders moved and four keys pressed before the thread takes any: each pass takes
  // a binding and a key, the last key comes alone.
  auto queue = [&](int base) {
    for (int i = 0; i < 3; i++) object("POSTPANEL/GROUP0/SELNO", i)->change(base + i, SRC_UI);
    for (int key = 1; key <= 4; key++) quarn->eventout(key);
  };
  auto expected = [](int base) {
    LOG calls;
    for (int i = 0; i < 3; i++) {
      calls.push_back("set 7 p1=" + std::to_string(i) + " " + std::to_string(base + i));
      calls.push_back("key " + std::to_string(i + 1) + " down=1 hold=0");
    }
    calls.push_back("key 4 down=1 hold=0");
    return calls;
  };
  queue(100);
  EXPECT_EQ(passes(), expected(100));
  queue(200);
  while (core->engineoutpasses()) {
  }
  EXPECT_EQ(log.take(), expected(200));
  EXPECT_FALSE(core->engineoutpasses());
}

TEST_F(LocalEngineOut, WithoutAnEngineChangesAreTakenAndDropped) {
  AOBJECT* fader = object("POSTPANEL/GROUP0/SELNO");
  bind(fader, 7);
  delete core->engine.exchange(nullptr);
  fader->change(1, SRC_UI);
  EXPECT_TRUE(core->engineoutpass());
  EXPECT_FALSE(core->engineoutpass());
  EXPECT_EQ(core->queues.enginequeue.head.load(), nullptr);
}

// ---- The thread ----

ENGINELOG* threadlog = nullptr;
void recordingcreator(ENGCONTEXT* host, int version) {
  if (version == ENGINE_IFACEVERSION) host->attachengine(new RECORDINGENGINE(*threadlog));
}
void nothingcreator(ENGCONTEXT*, int) {}

class LocalEngineOutMT : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    threadlog = &log;
  }
  void TearDown() override {
    if (core) core->stopthreads();
    core.reset();
    threadlog = nullptr;
    FRESHSTATE::TearDown();
  }
  ENGINELOG log;
  std::unique_ptr<VORTHANE> core;
};

TEST_F(LocalEngineOutMT, AFailedCreationClearsThePendingMark) {
  for (ENGINECREATOR creator : {ENGINECREATOR(nullptr), ENGINECREATOR(nothingcreator)}) {
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    core->enginecreator = creator;
    EXPECT_EQ(core->enginestarting.load(), 1) << "pending from the construction on";
    core->init();
    EXPECT_TRUE(eventually([&] { return core->enginestarting.load() == 0; }));
    EXPECT_EQ(core->engine.load(), nullptr);
    EXPECT_TRUE(eventually(
        [&] { return core->corethreads.thread(ROLE_ENGINEOUT).finished(); }));
    EXPECT_TRUE(core->stopthreads());
  }
}

TEST_F(LocalEngineOutMT, AChangeWakesTheThreadAndAStopLeavesTheEngineAttached) {
  core->enginecreator = recordingcreator;
  core->init();
  ASSERT_TRUE(eventually([&] { return core->enginestarting.load() == 0; }));
  ENGINE_IFACE* engine = core->engine.load();
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->context, &core->enginehost);
  ASSERT_TRUE(buildconsole(*core, OUTTREE));
  AOBJECT* fader = fixtureobject(*core, "POSTPANEL/GROUP0/SELNO", 0, 0, 0);
  auto* b = static_cast<SUBOBJECT_ENGINE_INT*>(newsubobject(SUBOBJ_ENGINE_INT));
  b->function = 7;
  fader->addsubobject(b);
  fader->change(5, SRC_UI);
  EXPECT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> hold(log.mutex);
    for (const std::string& c : log.calls) {
      if (c == "set 7 p1=0 5") return true;
    }
    return false;
  }));
  // The thread ends at its stop; the engine it made stays for the shutdown to delete.
  EXPECT_TRUE(core->stopthreads());
  EXPECT_EQ(core->engine.load(), engine);
  EXPECT_EQ(log.deletes.load(), 0);
  core.reset();
  EXPECT_EQ(log.deletes.load(), 1) << "the core's destruction deletes an engine left to it";
}

// With a grouping delay the thread does not wait for its wake event: changes made during a
// period are sent at its end, and the wake event their queueing set is still set (without
// the delay the thread takes the event at each wake-up). The delay is set before the thread
// starts: it reads the option on its own.
TEST_F(LocalEngineOutMT, AGroupingDelayCollectsTheChangesOfAPeriod) {
  consoleoptions.groupdelay = 300;
  core->enginecreator = recordingcreator;
  core->init();
  ASSERT_TRUE(buildconsole(*core, OUTTREE));
  ASSERT_TRUE(eventually([&] { return core->enginestarting.load() == 0; }));
  plat::EVENT* wake = core->corethreads.thread(ROLE_ENGINEOUT).event();
  ASSERT_NE(wake, nullptr);
  AOBJECT* faders[2] = {fixtureobject(*core, "POSTPANEL/GROUP0/SELNO", 0, 0, 0),
                        fixtureobject(*core, "POSTPANEL/GROUP0/SELNO", 1, 0, 0)};
  for (int i = 0; i < 2; i++) {
    auto* b = static_cast<SUBOBJECT_ENGINE_INT*>(newsubobject(SUBOBJ_ENGINE_INT));
    b->function = static_cast<uint16_t>(7 + i);
    faders[i]->addsubobject(b);
  }
  auto sent = [&](const std::string& call) {
    std::lock_guard<std::mutex> hold(log.mutex);
    return std::count(log.calls.begin(), log.calls.end(), call) > 0;
  };
  wake->reset();
  faders[0]->change(5, SRC_UI);
  faders[1]->change(6, SRC_UI);
  ASSERT_TRUE(eventually([&] { return sent("set 7 p1=0 5") && sent("set 8 p1=0 6"); }));
  EXPECT_TRUE(wake->isset()) << "the thread never waited for its wake event";
  EXPECT_EQ(log.take(), (LOG{"set 7 p1=0 5", "set 8 p1=0 6"}));
}

// The parameter dialog sets the grouping delay while the thread runs (the dialog's thread
// writes the option, the thread reads it at each pass): the next period is the new one's.
TEST_F(LocalEngineOutMT, AGroupingDelaySetWhileTheThreadRunsTakesEffect) {
  consoleoptions.groupdelay = 0;
  core->enginecreator = recordingcreator;
  core->init();
  ASSERT_TRUE(buildconsole(*core, OUTTREE));
  ASSERT_TRUE(eventually([&] { return core->enginestarting.load() == 0; }));
  plat::EVENT* wake = core->corethreads.thread(ROLE_ENGINEOUT).event();
  ASSERT_NE(wake, nullptr);
  AOBJECT* fader = fixtureobject(*core, "POSTPANEL/GROUP0/SELNO", 0, 0, 0);
  auto* b = static_cast<SUBOBJECT_ENGINE_INT*>(newsubobject(SUBOBJ_ENGINE_INT));
  b->function = 7;
  fader->addsubobject(b);
  PARMTABLE table(PARMFORMTAG, parmrows, PARMROWS);
  int row = -1;
  for (int i = 0; i < table.count(); i++)
    if (table.row(i).accession == 48) row = i;
  ASSERT_GE(row, 0);
  table.parse(row, "300");
  EXPECT_EQ(static_cast<uint32_t>(consoleoptions.groupdelay), 300u);
  // A pass already waiting on the wake event (no delay when it began) takes that change;
  // from the next pass on the thread waits out the period and leaves the event set.
  int32_t v = 0;
  auto sentandkept = [&] {
    wake->reset();
    const std::string call = "set 7 p1=0 " + std::to_string(++v);
    fader->change(v, SRC_UI);
    const bool sent = eventually([&] {
      std::lock_guard<std::mutex> hold(log.mutex);
      return std::count(log.calls.begin(), log.calls.end(), call) > 0;
    });
    return sent && wake->isset();
  };
  EXPECT_TRUE(eventually(sentandkept, 5000, 0)) << "the thread still takes its wake event after " << v
                                                 << " changes";
}

// An engine that keeps only the last value it was sent.
std::atomic<int> lastsent{-1};
struct LASTVALUEENGINE : ENGINE_IFACE {
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double value) override {
    lastsent.store(static_cast<int>(value));
  }
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int) override {}
  void setserver(uint32_t) override {}
};
void lastvaluecreator(ENGCONTEXT* host, int) { host->attachengine(new LASTVALUEENGINE); }

TEST_F(LocalEngineOutMT, TheLatestValueOfAFastMoveAlwaysArrives) {
  core->enginecreator = lastvaluecreator;
  core->init();
  ASSERT_TRUE(buildconsole(*core, OUTTREE));
  ASSERT_TRUE(eventually([&] { return core->enginestarting.load() == 0; }));
  AOBJECT* fader = fixtureobject(*core, "POSTPANEL/GROUP0/SELNO", 0, 0, 0);
  auto* b = static_cast<SUBOBJECT_ENGINE_INT*>(newsubobject(SUBOBJ_ENGINE_INT));
  fader->addsubobject(b);
  for (int round = 0; round < 20; round++) {
    for (int v = 0; v < 1000; v++) fader->change(v, SRC_UI);
    const int last = 1000 + round;
    fader->change(last, SRC_UI);
    EXPECT_TRUE(eventually([&] { return lastsent.load() == last; })) << round;
  }
}

}  // namespace
