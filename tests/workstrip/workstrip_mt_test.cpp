// The work strips across threads: panel fader inputs on one thread against engine fader
// values and strip EQ steps on another; and end to end on loopback, the core with its panel
// threads and the scripted panel unit 127.10.1.1 moving a work-strip fader.
#include <atomic>
#include <string>
#include <thread>

#include "links/panel.h"
#include "tests/panel/panelfixture.h"
#include "tests/panel/peer.h"
#include "workstripfixture.h"

namespace {

class WorkstripMT : public WORKSTRIPTREE {};

TEST_F(WorkstripMT, FaderInputsRaceEngineValuesAndEqSteps) {
  constexpr int ROUNDS = 2000;
  AOBJECT* fader0 = object("WORK/CHAN/LEVEL", 0);
  AOBJECT* level = object("MIX/CHAN/LEVEL", SHOWN);
  AOBJECT* knob = object("WORK/CHAN/EQBAND/GAIN", 0, 1);
  AOBJECT* band = object("MIX/CHAN/EQBAND/GAIN", SHOWN, 3);
  std::atomic<bool> go{false};
  std::thread panel([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < ROUNDS; i++) {
      fader0->input(i % 1000, 1.0, 0.0);
      if (i % 50 == 49) fader0->input(65535, 1.0, 0.0);
    }
    fader0->input(65535, 1.0, 0.0);
  });
  std::thread engine([&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < ROUNDS; i++) {
      level->setvalue(1000 - i % 1000, CHANGE_ORIGIN(2), SRC_EXTERN);
      knob->adddelta(1, CHANGE_ORIGIN(3));
    }
  });
  go = true;
  panel.join();
  engine.join();
  EXPECT_EQ(band->delta.load(), ROUNDS);
  EXPECT_EQ(value("WORK/CHAN/FADERTOUCH", 0), 0);
  // Whatever order the last two sets took, both strips show the channel's fader.
  EXPECT_EQ(value("WORK/CHAN/LEVEL", 1), level->getvalue());
  EXPECT_EQ(fader0->getvalue(), level->getvalue());
}

using namespace paneltest;

// Strips 1 and 2 show ordinary channel 3 on recorder strip 3; unit 1.1 takes the strip
// faders at 10 + strip, shows them at 20 + strip and the recorder faders at 40 + strip.
const char* PANELCONSOLE = R"(
HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=4 ) {
      OBJECT SELTYPE ( range=9 value=8 )
      OBJECT SELNO ( range=241 )
      OBJECT LEVEL ( range=1024 )
      OBJECT FADERTOUCH ( range=2 )
    }
  }
  SECTION MIX {
    SECTION CHAN ( count=8 ) {
      OBJECT SEL ( range=2 )
      OBJECT INUSE ( range=2 value=1 )
      OBJECT RELIND ( range=2 )
      OBJECT CURRENT ( range=2 )
      OBJECT LOCKED ( range=2 )
      OBJECT MEMSTATE ( range=4 )
      OBJECT ON ( range=2 )
      OBJECT LEVEL ( range=1024 )
    }
  }
  SECTION ORV ( count=1 ) {
    SECTION CHAN ( count=8 ) {
      OBJECT SEL ( range=2 )
      OBJECT LEVEL ( range=1024 )
    }
  }
}
HARDWARE {
  SECTION WORK {
    SECTION CHAN {
      OBJECT LEVEL {
        IN ( class=INT ip="1.1" addr=CHAN+10 )
        OUT ( class=INT ip="1.1" addr=CHAN+20 )
      }
    }
  }
  SECTION ORV {
    SECTION CHAN {
      OBJECT LEVEL {
        OUT ( class=INT ip="1.1" addr=CHAN+40 )
      }
    }
  }
}
)";

class WorkstripPeerMT : public PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    linkhooks.activesensems = 60000;  // no active sense: the test sends the alive message
  }
  void TearDown() override {
    peer.stop();
    PANELFIXTURE::TearDown();
  }
  // Every value the unit received at the index, in order.
  std::vector<long> received(long index) {
    std::vector<long> values;
    for (const JSON& r : peer.all()) {
      if (r["to"].text != "1.1") continue;
      for (const JSON& m : r["messages"].items) {
        if (m["index"].integer() == index) values.push_back(m["values"][0].integer());
      }
    }
    return values;
  }
  PEER peer;
};

TEST_F(WorkstripPeerMT, APanelFaderMoveReachesTheOtherStripAndTheRecorderStripOnly) {
  consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
  build(PANELCONSOLE, true);
  ASSERT_EQ(core->networkready, 1);
  {
    // The panel threads run already: the strips are laid out under the console lock.
    COREHOLD hold;
    for (int s : {1, 2}) {
      object("WORK/CHAN/SELTYPE", s)->storevalue(CHANTYPE_CHANNEL);
      object("WORK/CHAN/SELNO", s)->storevalue(4);
    }
    object("MIX/CHAN/SEL", 3)->storevalue(1);
  }
  ASSERT_TRUE(peer.start("1.1", port(PORT_CONSOLEIN), "127.0.0.1"));
  peer.command("alive 1.1");
  ASSERT_TRUE(eventually([&] { return core->groupunit[1].load() == 1; }));

  peer.command("value 1.1 11 1 600");
  ASSERT_TRUE(eventually([&] { return received(22).size() == 1 && received(43).size() == 1; }));
  EXPECT_EQ(received(22)[0], 600);
  EXPECT_EQ(received(43)[0], 600);
  EXPECT_EQ(object("MIX/CHAN/LEVEL", 3)->getvalue(), 600);
  EXPECT_EQ(object("WORK/CHAN/FADERTOUCH", 1)->getvalue(), 1);
  // The moved strip hears its own position at most once, never a copy back.
  ASSERT_TRUE(peer.sync());
  const std::vector<long> own = received(21);
  EXPECT_LE(own.size(), 1u);
  for (long v : own) EXPECT_EQ(v, 600);

  // The touch release changes only the strip's fader touch.
  peer.command("value 1.1 11 1 65535");
  ASSERT_TRUE(eventually([&] { return object("WORK/CHAN/FADERTOUCH", 1)->getvalue() == 0; }));
  ASSERT_TRUE(peer.sync());
  EXPECT_EQ(object("WORK/CHAN/LEVEL", 1)->getvalue(), 600);
  EXPECT_EQ(object("MIX/CHAN/LEVEL", 3)->getvalue(), 600);
  EXPECT_EQ(received(22).size(), 1u);
  EXPECT_EQ(received(43).size(), 1u);
}

}  // namespace
