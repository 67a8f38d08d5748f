// End to end on loopback: the core with its panel threads and "Local Engine Out" driving a
// recording engine, and the scripted panel unit 127.10.1.1 moving a work-strip fader whose
// every datagram asserts the touch again: the engine hears one touch and, at the end, one
// release.
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "core/subobject.h"
#include "links/panel.h"
#include "objects/keys.h"
#include "tests/engine/enginefakes.h"
#include "tests/panel/panelfixture.h"
#include "tests/panel/peer.h"
#include "tests/support/eventually.h"

namespace {

using namespace paneltest;
using enginetest::ENGINELOG;
using enginetest::RECORDINGENGINE;

// Strip 1 shows ordinary channel 3; unit 1.1 takes the strip faders at 10 + strip.
const char* TOUCHCONSOLE = R"(
HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=4 ) {
      OBJECT SELTYPE ( range=9 value=8 )
      OBJECT SELNO ( range=241 )
      OBJECT LEVEL ( range=1024 )
      OBJECT FADERTOUCH ( range=2 )
      OBJECT UPDOWN ( count=2 range=2 )
      OBJECT HOLD ( range=2 )
    }
  }
  SECTION MIX {
    SECTION CHAN ( count=8 ) {
      OBJECT SEL ( range=2 )
      OBJECT INUSE ( range=2 value=1 )
      OBJECT CURRENT ( range=2 )
      OBJECT LOCKED ( range=2 )
      OBJECT ON ( range=2 )
      OBJECT LEVEL ( range=1024 )
    }
  }
}
HARDWARE {
  SECTION WORK {
    SECTION CHAN {
      OBJECT LEVEL {
        IN ( class=INT ip="1.1" addr=CHAN+10 )
      }
    }
  }
}
)";

ENGINELOG* touchlog = nullptr;
void recordingcreator(ENGCONTEXT* host, int version) {
  if (version == ENGINE_IFACEVERSION) host->attachengine(new RECORDINGENGINE(*touchlog));
}

class TouchPeerMT : public PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    linkhooks.activesensems = 60000;  // no active sense: the test sends the alive message
    touchlog = &log;
  }
  void TearDown() override {
    peer.stop();
    PANELFIXTURE::TearDown();
    touchlog = nullptr;
  }
  // The panel links and the recording engine's creator installed, then the console built.
  void buildwithengine() {
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    core->enginecreator = recordingcreator;
    installlinks(core->corethreads.roles);
    ASSERT_TRUE(mutex.take("tesk-instance"));
    setinstancemutex(&mutex);
    core->init();
    LINESOURCE source(TOUCHCONSOLE);
    try {
      core->parse(source);
      core->start();
    } catch (PROTOCOMPERR code) {
      FAIL() << "compile error " << code;
    }
    while (core->queues.hwqueue.pop() != nullptr) {
    }
  }
  int count(const std::string& call) {
    std::lock_guard<std::mutex> hold(log.mutex);
    int n = 0;
    for (const std::string& c : log.calls) n += c == call ? 1 : 0;
    return n;
  }
  ENGINELOG log;
  PEER peer;
};

TEST_F(TouchPeerMT, DatagramsThatReassertTheTouchGiveTheEngineOneTouchAndOneRelease) {
  consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
  buildwithengine();
  ASSERT_EQ(core->networkready, 1);
  ASSERT_TRUE(eventually([&] { return core->engine.load() != nullptr; }));
  {
    // The panel threads run already: the strip and the binding go in under the console lock.
    COREHOLD hold;
    object("WORK/CHAN/SELTYPE", 1)->storevalue(CHANTYPE_CHANNEL);
    object("WORK/CHAN/SELNO", 1)->storevalue(4);
    object("MIX/CHAN/SEL", 3)->storevalue(1);
    auto* b = static_cast<SUBOBJECT_ENGINE_INT*>(newsubobject(SUBOBJ_ENGINE_INT));
    b->function = 7;
    b->p1 = 3;
    object("MIX/CHAN/LEVEL", 3)->addsubobject(b);
  }
  ASSERT_TRUE(peer.start("1.1", port(PORT_CONSOLEIN), "127.0.0.1"));
  peer.command("alive 1.1");
  ASSERT_TRUE(eventually([&] { return core->groupunit[1].load() == 1; }));

  constexpr int MOVES = 40;
  for (int i = 0; i < MOVES; i++) {
    peer.command("value 1.1 11 1 " + std::to_string(500 + i));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the unit's pace
  }
  ASSERT_TRUE(eventually([&] { return object("MIX/CHAN/LEVEL", 3)->getvalue() == 500 + MOVES - 1; }));
  peer.command("value 1.1 11 1 65535");
  ASSERT_TRUE(eventually([&] { return count("touch 7 0") == 1; }));
  ASSERT_TRUE(peer.sync());
  EXPECT_EQ(count("touch 7 1"), 1);
  EXPECT_EQ(count("touch 7 0"), 1);
  EXPECT_EQ(object("WORK/CHAN/FADERTOUCH", 1)->getvalue(), 0);
  EXPECT_EQ(object("MIX/CHAN/LEVEL", 3)->gettouched(), 0);
}

}  // namespace
