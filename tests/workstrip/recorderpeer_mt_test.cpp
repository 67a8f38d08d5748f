// End to end on loopback: the scripted panel unit 127.10.1.1 presses a recorder strip's
// select key; the channel goes to a work strip, whose lamps and text show it.
#include <string>
#include <vector>

#include "links/panel.h"
#include "tests/panel/panelfixture.h"
#include "tests/panel/peer.h"
#include "tests/support/eventually.h"

namespace {

using namespace paneltest;

// Unit 1.1: the recorder strips' select keys at 50 + strip, the work strips' on lamps at
// 20 + strip and their channel numbers (SELNO) at 30 + strip.
const char* RECORDERCONSOLE = R"(
HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=4 ) {
      OBJECT SELTYPE ( range=9 value=8 )
      OBJECT SELNO ( range=241 )
      OBJECT HOLD
      OBJECT FADERTOUCH ( range=2 )
      OBJECT INJECT ( range=2 )
      OBJECT ON ( range=2 )
      OBJECT PICTURE
    }
  }
  SECTION MIX {
    SECTION CHAN ( count=8 ) {
      OBJECT SEL ( range=2 )
      OBJECT INUSE ( range=2 value=1 )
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
      OBJECT TOUCHED ( range=2 )
      OBJECT SELXLED ( range=4 )
    }
  }
  SECTION PANEL {
    OBJECT TMTR ( range=100 )
  }
}
HARDWARE {
  SECTION WORK {
    SECTION CHAN {
      OBJECT ON {
        OUT ( class=INT ip="1.1" addr=CHAN+20 )
      }
      OBJECT SELNO {
        OUT ( class=INT ip="1.1" addr=CHAN+30 )
      }
    }
  }
  SECTION ORV {
    SECTION CHAN {
      OBJECT SEL {
        IN ( class=INT ip="1.1" addr=CHAN+50 )
      }
    }
  }
}
)";

class RecorderPeerMT : public PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    linkhooks.activesensems = 60000;  // no active sense: the test sends the alive message
  }
  void TearDown() override {
    peer.stop();
    PANELFIXTURE::TearDown();
  }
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

TEST_F(RecorderPeerMT, APressedRecorderKeyShowsItsChannelOnAWorkStrip) {
  consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
  build(RECORDERCONSOLE, true);
  ASSERT_EQ(core->networkready, 1);
  {
    COREHOLD hold;
    object("MIX/CHAN/ON", 5)->storevalue(1);
  }
  ASSERT_TRUE(peer.start("1.1", port(PORT_CONSOLEIN), "127.0.0.1"));
  peer.command("alive 1.1");
  ASSERT_TRUE(eventually([&] { return core->groupunit[1].load() == 1; }));

  peer.command("value 1.1 55 1 1");
  ASSERT_TRUE(eventually([&] { return !received(30).empty() && !received(20).empty(); }));
  EXPECT_EQ(received(30).back(), 6) << "work strip 0 shows channel 5 (SELNO = number + 1)";
  EXPECT_EQ(received(20).back(), 1) << "with the channel's on state";
  peer.command("value 1.1 55 1 0");
  ASSERT_TRUE(eventually([&] { return object("ORV/CHAN/TOUCHED", 0, 5)->getvalue() == 0; }));
  EXPECT_EQ(object("WORK/CHAN/SELNO", 0)->getvalue(), 6);
}

}  // namespace
