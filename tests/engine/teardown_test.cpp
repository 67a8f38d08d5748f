// The core's teardown: after a failed compile, and with bindings and objects still queued on
// its output and scene queues (each deleted once, with its object).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "config/comperr.h"
#include "core/aobject.h"
#include "core/subobject.h"
#include "core/viewobject.h"
#include "core/vorthane.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "tests/support/linesource.h"

namespace {

// Global because the widgets hold no link to the fixture; a test that counts sets it to 0 first.
std::atomic<int> widgetsdeleted{0};

// A binding deletes its widget, so each count here stands for one text binding deleted.
struct COUNTEDTEXT : VIEWTEXT {
  ~COUNTEDTEXT() override { widgetsdeleted++; }
  void update(int32_t) override {}
  void show(bool) override {}
};

// Keeps a role's thread from taking anything off its queue.
unsigned heldbody(const ROLECALL& call) {
  // The thread stays alive but idle until its stop, so whatever a test queues is still queued at
  // the teardown.
  call.thread.stopevent()->wait(plat::INFINITE_WAIT);
  return 0;
}

const char* TEARDOWNTREE = R"(
MAPPINGS {
  TABLE STEPS ( count=2 ) {
    DATA "0, 1"
  }
}
HIERARCHY {
  SECTION MIX {
    SECTION CHAN ( count=3 ) {
      OBJECT LEVEL ( range=1024 table=STEPS )
    }
  }
}
)";

class Teardown : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    // Installed before init, so that the threads started there run the held bodies from the
    // beginning.
    core->corethreads.roles.install(ROLE_VIEWDRAWING, ROLEBODY{heldbody});
    core->corethreads.roles.install(ROLE_ENGINEOUT, ROLEBODY{heldbody});
    core->init();
  }
  void TearDown() override {
    // Does nothing when the test has already destroyed the core itself.
    core.reset();
    FRESHSTATE::TearDown();
  }
  std::unique_ptr<VORTHANE> core;
};

TEST_F(Teardown, ACoreWhoseCompileFailedBeforeAnyObject) {
  // The text ends inside MAPPINGS with its #if still open, so the parse throws before any
  // HIERARCHY and no root object exists.
  LINESOURCE source("#if 1\nMAPPINGS {\n");
  EXPECT_THROW(core->parse(source), PROTOCOMPERR);
  EXPECT_EQ(core->rootobject, nullptr);
  EXPECT_TRUE(core->stopthreads());
  core.reset();
  EXPECT_EQ(thecore, nullptr);
}

TEST_F(Teardown, QueuedBindingsGoOnceWithTheirObjects) {
  ASSERT_TRUE(buildconsole(*core, TEARDOWNTREE));
  widgetsdeleted = 0;
  for (int c = 0; c < 3; c++) {
    AOBJECT* level = fixtureobject(*core, "MIX/CHAN/LEVEL", c, 0, 0);
    auto* text = static_cast<SUBOBJECT_VIEW_TEXT*>(newsubobject(SUBOBJ_VIEW_TEXT));
    text->widget = new COUNTEDTEXT;
    level->addsubobject(text);
    level->addsubobject(newsubobject(SUBOBJ_ENGINE_INT));
    level->change(5 + c, SRC_UI);  // queues both bindings
    // The object itself is queued as well, so the teardown finds it both in the tree and on the
    // scene queue, with its two bindings on the other queues.
    core->queues.scenequeue.push(level);
  }
  // Without these two checks the test could pass on empty queues and prove nothing.
  EXPECT_NE(core->queues.viewqueue.head.load(), nullptr);
  EXPECT_NE(core->queues.enginequeue.head.load(), nullptr);
  EXPECT_TRUE(core->stopthreads());
  core.reset();
  // One text binding on each of three channels: fewer than 3 would mean a leaked widget, more a
  // double deletion.
  EXPECT_EQ(widgetsdeleted.load(), 3);
}

}  // namespace
