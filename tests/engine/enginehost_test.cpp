// The engine host: engine text lines, the plug-in descriptors, the engine's page and the
// engine's threads (at most 400, each waiting for the ready flag, a context reused only
// once its thread ended).
#include <gtest/gtest.h>

#include <cstdio>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/aobject.h"
#include "core/objectlayer.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/workthread.h"
#include "objects/consolestate.h"
#include "tests/engine/enginefakes.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

namespace {

const char* HOSTTREE = R"(
HIERARCHY {
  SECTION MIX {
    SECTION CHAN ( count=2 ) {
      OBJECT SEL ( range=2 )
      OBJECT INUSE ( range=2 value=1 )
      OBJECT CURRENT
      OBJECT SOLO ( range=2 )
      OBJECT LEVEL ( range=1024 )
    }
  }
  SECTION ANCIL {
    SECTION LOWER {
      OBJECT STEM ( count=6 range=2 )
    }
  }
}
CONNECTION {
  SECTION MIX {
    SECTION CHAN {
      OBJECT LEVEL {
        ENGINE ( class=INT addr=CHAN*16+2 )
      }
    }
  }
}
)";

class EngineHost : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    enginetest::capturetrace();
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    core->init();
    ASSERT_TRUE(buildconsole(*core, HOSTTREE));
  }
  void TearDown() override {
    core->stopthreads();
    core.reset();
    FRESHSTATE::TearDown();
  }

  AOBJECT* object(const char* path, int i1 = 0) { return fixtureobject(*core, path, i1, 0, 0); }
  // The path of an object, as the engine names it.
  std::string path(const char* slashpath, int i1 = 0) {
    char text[64];
    core->pathname(text, sizeof text, object(slashpath, i1));
    return text;
  }

  std::unique_ptr<VORTHANE> core;
};

TEST_F(EngineHost, TextLinesSetObjectsOnlyOnceReadyAndNeverGoBack) {
  ENGDATA& host = core->enginehost;
  AOBJECT* fader = object("MIX/CHAN/LEVEL", 1);
  const std::string line = path("MIX/CHAN/LEVEL", 1) + "=512";
  host.posttext(line.c_str(), 0);
  EXPECT_EQ(fader->getvalue(), 0) << "dropped before the console is ready";

  core->setready(true);
  host.posttext(line.c_str(), 0);
  EXPECT_EQ(fader->getvalue(), 512);
  EXPECT_EQ(core->queues.enginequeue.head.load(), nullptr)
      << "the engine's own value is not sent back to it";

  // '#' reads a real, '"' gives the rest of the line as a text, no separator nothing.
  host.posttext((path("MIX/CHAN/SOLO") + "#1.0").c_str(), 0);
  EXPECT_EQ(object("MIX/CHAN/SOLO")->getvalue(), 1);
  host.posttext((path("MIX/CHAN/CURRENT") + "\"Vocal").c_str(), 0);
  EXPECT_STREQ(static_cast<const char*>(object("MIX/CHAN/CURRENT")->gettext()), "Vocal");
  host.posttext((path("MIX/CHAN/LEVEL", 1) + " 700").c_str(), 0);
  EXPECT_EQ(fader->getvalue(), 512);
  host.posttext(nullptr, 0);
}

TEST_F(EngineHost, RefreshMakesTheNextSetNotify) {
  core->setready(true);
  AOBJECT* fader = object("MIX/CHAN/LEVEL");
  fader->change(5, SRC_EXTERN);
  core->enginehost.refresh(path("MIX/CHAN/LEVEL").c_str());
  core->enginehost.refresh("nothing here");
  EXPECT_EQ(fader->force, 1);
  EXPECT_FALSE(core->enginehost.selectchannel("nothing here"));
  EXPECT_FALSE(core->enginehost.selectchannel(path("MIX/CHAN/LEVEL").c_str()))
      << "a member is no channel";
}

// A refresh sends nothing itself (the engine asks for it from its own handler of the
// object's function, where a send would call that handler again): it marks the object, so
// that the object's next set reaches the engine even with the value it has, once.
TEST_F(EngineHost, RefreshSendsNothingAndTheNextUnchangedSetReachesTheEngineOnce) {
  core->setready(true);
  AOBJECT* fader = object("MIX/CHAN/LEVEL", 1);
  // Taken off the queue as "Local Engine Out" takes them: with their pending bits.
  auto queued = [this] {
    std::vector<const AOBJECT*> owners;
    while (SUBOBJECT* b = core->queues.enginequeue.pop()) {
      if (auto* e = dynamic_cast<SUBOBJECT_ENGINE*>(b)) std::atomic_ref<uint32_t>(e->dirty).exchange(0);
      owners.push_back(b->owner);
    }
    return owners;
  };
  const std::vector<const AOBJECT*> once{fader};
  fader->change(300, SRC_UI);
  EXPECT_EQ(queued(), once);
  fader->change(300, SRC_UI);
  EXPECT_TRUE(queued().empty()) << "an unchanged value goes nowhere";
  core->enginehost.refresh(path("MIX/CHAN/LEVEL", 1).c_str());
  EXPECT_TRUE(queued().empty()) << "the refresh itself sends nothing";
  EXPECT_EQ(fader->getvalue(), 300);
  fader->change(300, SRC_UI);
  EXPECT_EQ(queued(), once) << "the same value again reaches the engine";
  fader->change(300, SRC_UI);
  EXPECT_TRUE(queued().empty()) << "the mark is used up";
  // The engine's own report of the value is never sent back, marked or not.
  core->enginehost.refresh(path("MIX/CHAN/LEVEL", 1).c_str());
  core->enginehost.posttext((path("MIX/CHAN/LEVEL", 1) + "=300").c_str(), 0);
  EXPECT_TRUE(queued().empty());
}

// A parameter descriptor with its name and steps.
PLUGINPARMDESCR* parm(const char* name, int steps) {
  auto* p = new PLUGINPARMDESCR_IDENT;
  p->name = new char[std::strlen(name) + 1];
  std::strcpy(p->name, name);
  p->steps = steps;
  return p;
}

std::vector<int> redrawn;
void recordpages(VORTHANE&, int number) { redrawn.push_back(number); }

TEST_F(EngineHost, DescribePluginKeepsACopyAndRedrawsUnlessQuiet) {
  const OBJECTLAYER saved = objectlayer;
  objectlayer.pluginpages = recordpages;
  redrawn.clear();
  PLUGINDESCR first;
  first.settitle("Alpha");
  first.flags = 1;
  first.classes = 2;
  first.setcount(2);
  first.params[0] = parm("Gain", 10);
  EXPECT_TRUE(core->enginehost.describeplugin(7, &first, false));
  PLUGINDESCR* kept = nullptr;
  ASSERT_TRUE(core->plugins.lookup(7, kept));
  ASSERT_NE(kept, &first);
  EXPECT_STREQ(kept->name, "Alpha");
  EXPECT_EQ(kept->flags, 1);
  EXPECT_EQ(kept->classes, 2);
  ASSERT_EQ(kept->count, 2);
  ASSERT_NE(kept->params[0], first.params[0]);
  EXPECT_STREQ(kept->params[0]->name, "Gain");
  EXPECT_EQ(kept->params[0]->steps, 10);
  EXPECT_EQ(kept->params[1], nullptr);
  EXPECT_EQ(redrawn, std::vector<int>{7});

  PLUGINDESCR second;
  second.settitle("Beta");
  EXPECT_TRUE(core->enginehost.describeplugin(7, &second, true));
  ASSERT_TRUE(core->plugins.lookup(7, kept));
  EXPECT_STREQ(kept->name, "Beta") << "the old copy was replaced";
  EXPECT_EQ(kept->count, 0);
  EXPECT_EQ(redrawn, std::vector<int>{7}) << "quiet: nothing redrawn";
  objectlayer = saved;
}

TEST_F(EngineHost, SelectChannelUnlessTheSelectionIsLocked) {
  ENGDATA& host = core->enginehost;
  EXPECT_TRUE(host.selectchannel(path("MIX/CHAN", 1).c_str()));
  EXPECT_EQ(consolestate.selchan.number, 1);
  EXPECT_EQ(consolestate.selchan.type, 0);
  consolestate.chanlock = 1;
  EXPECT_FALSE(host.selectchannel(path("MIX/CHAN", 0).c_str()));
  EXPECT_EQ(consolestate.selchan.number, 1);
}

TEST_F(EngineHost, BusyPageOnlyOverTheStartPage) {
  ENGDATA& host = core->enginehost;
  consolestate.page = 5;
  EXPECT_FALSE(host.showbusypage(true));
  EXPECT_EQ(consolestate.page, 5);
  consolestate.page = 0;
  EXPECT_TRUE(host.showbusypage(true));
  EXPECT_EQ(consolestate.page, 48);
  EXPECT_EQ(consolestate.fmode, 24);
  EXPECT_EQ(consolestate.enginepage, 1);
  EXPECT_TRUE(host.showbusypage(true)) << "shown already";
  EXPECT_TRUE(host.showbusypage(false));
  EXPECT_EQ(consolestate.page, 0);
  EXPECT_EQ(consolestate.enginepage, 0);
  // The removal takes away only the engine's own page: a page opened since stays.
  EXPECT_TRUE(host.showbusypage(true));
  consolestate.page = 5;
  EXPECT_TRUE(host.showbusypage(false));
  EXPECT_EQ(consolestate.page, 5);
  EXPECT_EQ(consolestate.enginepage, 0);
}

TEST_F(EngineHost, SelectBankTakesTheStemsPairAndLightsOnlyItsKey) {
  for (int i = 0; i < 6; i++) {
    consolestate.stemfield[i] = 5 - i;
    consolestate.stemelem[i] = 10 + i;
  }
  ENGDATA& host = core->enginehost;
  host.selectbank(2);
  EXPECT_EQ(consolestate.stemsel, 2);
  EXPECT_EQ(consolestate.fieldsel, 3);
  EXPECT_EQ(consolestate.bankfield, 12);
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(object("ANCIL/LOWER/STEM", i)->getvalue(), i == 2 ? 1 : 0);
  }
  host.selectbank(6);  // past the last STEM key: nothing changes
  EXPECT_EQ(consolestate.stemsel, 2);
  EXPECT_EQ(consolestate.fieldsel, 3);
  EXPECT_EQ(consolestate.bankfield, 12);
  EXPECT_EQ(object("ANCIL/LOWER/STEM", 2)->getvalue(), 1);
}

TEST_F(EngineHost, PluginPageNamesTheSelectedChannel) {
  int type = 9;
  int number = 9;
  core->enginehost.getpluginpage(&type, &number);
  EXPECT_EQ(type, -1);
  EXPECT_EQ(number, -1);
  consolestate.selchan = {1, 0};
  core->enginehost.getpluginpage(&type, &number);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(number, 1);
}

// ---- The engine's threads ----

struct RUNS {
  std::atomic<int> calls{0};
  std::atomic<int> stopped{0};
};

int waitforstop(ENGCONTEXT*, WORKTHRD* thread, void* data) {
  static_cast<RUNS*>(data)->calls++;
  thread->stopevent()->wait(plat::INFINITE_WAIT);
  static_cast<RUNS*>(data)->stopped++;
  return 0;
}

int once(ENGCONTEXT*, WORKTHRD*, void* data) {
  static_cast<RUNS*>(data)->calls++;
  return 0;
}

using EngineHostMT = EngineHost;

TEST_F(EngineHostMT, FourHundredThreadsAtMostAndNoneRunsBeforeTheReadyFlag) {
  RUNS runs;
  ENGDATA& host = core->enginehost;
  for (int i = 0; i < ENGDATA::MAXTHREADS; i++) {
    ASSERT_TRUE(host.startthread("Engine", waitforstop, &runs)) << i;
  }
  EXPECT_FALSE(host.startthread("Engine", waitforstop, &runs)) << "the 401st";
  EXPECT_EQ(host.threadcount(), ENGDATA::MAXTHREADS);
  // A stop before the ready flag ends every one of them without its procedure.
  EXPECT_TRUE(core->stopthreads());
  EXPECT_EQ(runs.calls.load(), 0);
}

TEST_F(EngineHostMT, AContextIsReusedOnceItsThreadEnded) {
  RUNS runs;
  ENGDATA& host = core->enginehost;
  core->setready(true);
  ASSERT_TRUE(host.startthread("Engine once", once, &runs));
  ETCWORKTHREAD& first = host.contexts[0].thread;
  ASSERT_TRUE(eventually([&] {
    RUNTHREAD* run = first.thread();
    return host.threadcount() == 0 && run != nullptr && run->ended.load();
  }));
  EXPECT_EQ(runs.calls.load(), 1);
  // The thread says what became of it: it left the list and freed its context; its thread
  // object stays with the context until the next start joins it.
  char line[160];
  std::snprintf(line, sizeof line,
                "Engine thread 0x%X --> <Engine once> ended: off the thread list, its context free\n",
                first.thread()->threadid.load());
  EXPECT_EQ(enginetest::tracecount(line), 1) << enginetest::traced();
  EXPECT_NE(first.thread(), nullptr) << "not deleted";
  ASSERT_TRUE(host.startthread("Engine once", once, &runs));
  EXPECT_TRUE(eventually([&] { return runs.calls.load() == 2; }));
  EXPECT_EQ(host.used, 1) << "the free context was taken again";

  // Threads started as fast as they end: every true is a thread that ran.
  int started = 0;
  for (int i = 0; i < 50; i++) {
    if (host.startthread("Engine once", once, &runs)) started++;
  }
  EXPECT_EQ(started, 50);
  EXPECT_TRUE(eventually([&] { return runs.calls.load() == 52; }));
}

TEST_F(EngineHostMT, TheReadyFlagReleasesWaitingThreads) {
  RUNS runs;
  ASSERT_TRUE(core->enginehost.startthread("Engine", waitforstop, &runs));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(runs.calls.load(), 0);
  core->setready(true);
  EXPECT_TRUE(eventually([&] { return runs.calls.load() == 1; }));
  EXPECT_TRUE(core->stopthreads());
  EXPECT_EQ(runs.stopped.load(), 1);
}

}  // namespace
