// The facade: its creator, the path count, the state readers and the shutdown, which deletes
// the engine only after every thread (the engine's own among them) has ended.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/kvxconnect.h"
#include "core/aobject.h"
#include "core/vorthane.h"
#include "foundation/workthread.h"
#include "platform/msgbox.h"
#include "tests/engine/enginefakes.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"

namespace fs = std::filesystem;
using enginetest::ENGINELOG;
using enginetest::RECORDINGENGINE;

namespace {

// LEVEL of channel 1 is the object the thread test watches: it becomes 7 once a busy engine's
// posted text has been handled.
const char* FACADETREE = R"(
HIERARCHY {
  SECTION MIX {
    SECTION CHAN ( count=2 ) {
      OBJECT SOLO ( range=1 )
      OBJECT LEVEL ( range=1024 )
    }
  }
}
)";

// Creators are plain functions without a data argument, so the running fixture's log reaches them
// through this pointer. SetUp sets it before a creator can run, and TearDown clears it after the
// shutdown.
ENGINELOG* enginelog = nullptr;

// The engine's threads: each calls the engine and the host until its stop.
int busyengine(ENGCONTEXT* host, WORKTHRD* thread, void* data) {
  // The pointer is the one busycreator handed to startthread. The loop uses it until the stop
  // request, so the engine has to outlive this thread.
  auto* engine = static_cast<ENGINE_IFACE*>(data);
  int n = 0;
  while (!thread->stoprequested()) {
    host->posttext("Mc1F=7", 0);
    host->refresh("Mc1F");
    if (host->engine() == engine) n += engine->progress();
    engine->command(2);
    std::this_thread::yield();
  }
  return n > 0 ? 0 : 1;
}

void busycreator(ENGCONTEXT* host, int version) {
  // On a version mismatch neither an engine nor a thread is made, and the core is left without an
  // engine.
  if (version != ENGINE_IFACEVERSION) return;
  auto* engine = new RECORDINGENGINE(*enginelog);
  // Attached before the threads start, so that host->engine() can already match in their first
  // round.
  host->attachengine(engine);
  for (int i = 0; i < 3; i++) host->startthread("Busy engine", busyengine, engine);
}

class Facade : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    enginetest::capturetrace();
    enginelog = &log;
    // 1001 is the interface number the creator accepts; FacadeCreator shows 1002 refused with a
    // null result.
    owner.reset(createkvxconnect(1001));
    facade = static_cast<KVXCONNECT_IMPL*>(owner.get());
    core = facade->core;
    core->mediasense = false;
  }
  void TearDown() override {
    // A test that has already shut down comes through here again, which works because a repeated
    // shutdown also returns true. The log is a fixture member, so it is still there when the
    // engine's deletion is counted.
    EXPECT_TRUE(facade->shutdown());
    enginelog = nullptr;
    FRESHSTATE::TearDown();
  }
  // init with the engine creator, then the engine's attempt awaited.
  void start(ENGINECREATOR creator) {
    // The creator has to be in place before init, which sets off the attempt to make an engine.
    // The pending mark is 1 from construction and falls to 0 after the attempt, with or without an
    // engine, so core->engine may be read once this returns.
    core->enginecreator = creator;
    core->init();
    ASSERT_TRUE(eventually([&] { return core->enginestarting.load() == 0; }));
  }

  ENGINELOG log;
  std::unique_ptr<KVXCONNECT> owner;
  KVXCONNECT_IMPL* facade = nullptr;
  // A borrowed copy of facade->core. The shutdown nulls the facade's pointer but not this one, so
  // it must not be used afterwards.
  VORTHANE* core = nullptr;
};

TEST(FacadeCreator, AnotherInterfaceMakesNothing) {
  enginetest::capturetrace();
  // Cleared first, so that the later check shows the refused call did not set it.
  thecore = nullptr;
  EXPECT_EQ(createkvxconnect(1002), nullptr);
  EXPECT_EQ(thecore, nullptr);
  EXPECT_EQ(enginetest::tracecount("KVXCONNECT version conflict !!"), 1);
  enginetest::endtrace();
}

TEST_F(Facade, CreatorMakesTheCoreThecore) {
  EXPECT_NE(core, nullptr);
  EXPECT_EQ(thecore, core);
  // This test never calls init, so the mark still has its value from construction.
  EXPECT_EQ(core->enginestarting.load(), 1);
  EXPECT_EQ(facade->reserved(5), 0);
  facade->setoption(3);
  EXPECT_EQ(core->option, 3);
  int window = 0;
  facade->setwindow(&window);
  EXPECT_EQ(core->windowhandle, &window);
}

TEST_F(Facade, PathCountIsTheRangeAboveOne) {
  start(nullptr);
  ASSERT_TRUE(buildconsole(*core, FACADETREE));
  char level[32];
  char solo[32];
  core->pathname(level, sizeof level, fixtureobject(*core, "MIX/CHAN/LEVEL", 1, 0, 0));
  core->pathname(solo, sizeof solo, fixtureobject(*core, "MIX/CHAN/SOLO", 1, 0, 0));
  EXPECT_EQ(facade->pathcount(level), 1024);
  EXPECT_EQ(facade->pathcount(solo), 0) << "a single-valued object";
  EXPECT_EQ(facade->pathcount("Zz9"), 0) << "no object";
  EXPECT_EQ(facade->pathcount(nullptr), 0);
}

TEST_F(Facade, StateFilesThatCannotBeOpenedAreSkipped) {
  start(nullptr);
  ASSERT_TRUE(buildconsole(*core, FACADETREE));
  // The process id keeps test runs that share the temporary directory apart.
  const std::string missing =
      (fs::temp_directory_path() / ("kvx_nofile_" + std::to_string(::getpid()))).string();
  facade->readsettings(missing.c_str());
  facade->readbasetext(missing.c_str());
  facade->readergo(missing.c_str());
  // The parent directories do not exist, so the file cannot be created; the last check shows that
  // the dump did not make them either.
  facade->dumpdefines((missing + "/sub/defines.txt").c_str());
  EXPECT_EQ(fixtureobject(*core, "MIX/CHAN/LEVEL", 1, 0, 0)->getvalue(), 0);
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(Facade, ShutdownWithoutAnEngineDeletesTheCoreOnly) {
  start(nullptr);
  EXPECT_TRUE(facade->shutdown());
  EXPECT_EQ(facade->core, nullptr);
  EXPECT_EQ(thecore, nullptr);
  EXPECT_EQ(enginetest::tracecount("Closing PMX engine"), 0);
  EXPECT_TRUE(facade->shutdown()) << "a second shutdown does nothing";
}

void facaderecordingcreator(ENGCONTEXT* host, int version) {
  if (version == ENGINE_IFACEVERSION) host->attachengine(new RECORDINGENGINE(*enginelog));
}

TEST_F(Facade, ShutdownDeletesTheEngineAfterTheThreads) {
  // The mask is global, so it is saved here and put back after the shutdown whose trace is
  // counted.
  const uint32_t mask = tracemask;
  tracemask = 1u << 2;  // the engine's close is traced with -PHE
  start(facaderecordingcreator);
  ASSERT_NE(core->engine.load(), nullptr);
  EXPECT_TRUE(facade->shutdown());
  tracemask = mask;
  EXPECT_EQ(log.deletes.load(), 1);
  EXPECT_EQ(enginetest::tracecount("Closing PMX engine"), 1);
  EXPECT_EQ(threadlist.count(), 0);
}

using FacadeMT = Facade;

TEST_F(FacadeMT, ShutdownWhileTheEngineThreadsCallTheEngineAndTheHost) {
  start(busycreator);
  ASSERT_TRUE(buildconsole(*core, FACADETREE));
  facade->setready(true);
  // A value of 7 proves that the engine's threads are running and that their posts arrive, so the
  // shutdown below meets real traffic.
  ASSERT_TRUE(eventually(
      [&] { return fixtureobject(*core, "MIX/CHAN/LEVEL", 1, 0, 0)->getvalue() == 7; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(facade->shutdown());
  EXPECT_EQ(log.deletes.load(), 1);
  EXPECT_EQ(threadlist.count(), 0);
  // Each thread must have left its loop at the stop request, with none reported as overdue.
  EXPECT_EQ(enginetest::tracecount("did not exit"), 0);
}

}  // namespace
