// End to end: the scripted panel unit 127.10.1.1 presses SELECT/ON of the console started
// with its panel threads; the selected channel, its recorder strip and its work strip
// switch on, and the unit receives each of their lamps, and SELECT/ON's, once.
#include <map>
#include <string>

#include "links/panel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "tests/panel/panelfixture.h"
#include "tests/panel/peer.h"

namespace {

using namespace paneltest;

// Channel 1 selected, on work strip 0 and recorder strip 1. Unit 1.1: SELECT/ON's key and
// lamp at 1, the channels' ON lamps at 10 + n, the work strips' at 20 + n, the recorder
// strips' at 30 + n.
const char* SELECTCONSOLE = R"(
HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=2 ) {
      OBJECT SELTYPE ( range=9 value=8 )
      OBJECT SELNO ( range=241 )
      OBJECT PICTURE
      OBJECT ON ( range=2 )
    }
  }
  SECTION MIX {
    SECTION CHAN ( count=4 ) {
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
    SECTION CHAN ( count=4 ) {
      OBJECT SEL ( range=2 )
      OBJECT ON ( range=2 )
    }
  }
  SECTION SELECT {
    OBJECT ON ( range=2 )
  }
}
HARDWARE {
  SECTION SELECT {
    OBJECT ON {
      IN ( class=INT ip="1.1" addr=1 )
      OUT ( class=INT ip="1.1" addr=1 )
    }
  }
  SECTION MIX {
    SECTION CHAN {
      OBJECT ON {
        OUT ( class=INT ip="1.1" addr=CHAN+10 )
      }
    }
  }
  SECTION WORK {
    SECTION CHAN {
      OBJECT ON {
        OUT ( class=INT ip="1.1" addr=CHAN+20 )
      }
    }
  }
  SECTION ORV {
    SECTION CHAN {
      OBJECT ON {
        OUT ( class=INT ip="1.1" addr=CHAN+30 )
      }
    }
  }
}
)";

class SelectPeerMT : public PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    linkhooks.activesensems = 60000;  // no active sense: the test sends the alive message
  }
  void TearDown() override {
    peer.stop();
    PANELFIXTURE::TearDown();
  }
  PEER peer;
};

TEST_F(SelectPeerMT, PressingSelectOnShowsEachLampOnce) {
  build(SELECTCONSOLE, true);
  ASSERT_EQ(core->networkready, 1);
  {
    // The panel threads run already: the state they read is written under the console lock.
    SCOPEDLOCK hold(core->consolelock);
    consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
    object("WORK/CHAN/SELTYPE", 0)->storevalue(CHANTYPE_CHANNEL);
    object("WORK/CHAN/SELNO", 0)->storevalue(2);
    object("MIX/CHAN/SEL", 1)->storevalue(1);
    consolestate.selchan = {1, CHANTYPE_CHANNEL};
  }
  ASSERT_TRUE(peer.start("1.1", port(PORT_CONSOLEIN), "127.0.0.1"));
  peer.command("alive 1.1");
  ASSERT_TRUE(eventually([&] { return core->groupunit[1].load() == 1; }));
  core->setready(true);

  peer.command("value 1.1 1 1 1");  // pressed
  peer.command("value 1.1 1 1 0");  // let go
  ASSERT_TRUE(eventually([&] { return object("MIX/CHAN/ON", 1)->getvalue() == 1; }));

  const std::map<long, const char*> lamps = {
      {1, "SELECT/ON"}, {11, "MIX/CHAN[1]/ON"}, {20, "WORK/CHAN[0]/ON"}, {31, "ORV/CHAN[1]/ON"}};
  std::map<long, int> shown;
  auto arrived = [&] {
    shown.clear();
    for (const JSON& r : peer.all()) {
      if (r["to"].text != "1.1") continue;
      for (const JSON& m : r["messages"].items) {
        const long index = m["index"].integer();
        if (index != 0) shown[index]++;
        if (lamps.count(index) != 0) {
          EXPECT_EQ(m["values"][0].integer(), 1) << lamps.at(index);
        }
      }
    }
    for (const auto& [index, name] : lamps) {
      if (shown[index] == 0) return false;
    }
    return true;
  };
  EXPECT_TRUE(eventually(arrived));
  peer.sync();
  arrived();
  for (const auto& [index, name] : lamps) EXPECT_EQ(shown[index], 1) << name;
  // Nothing else changed: the other channels' and strips' lamps stayed dark.
  for (const auto& [index, count] : shown) {
    EXPECT_NE(lamps.count(index), 0u) << "index " << index << " sent " << count << " times";
  }
  EXPECT_EQ(object("SELECT/ON")->getvalue(), 1);
}

}  // namespace
