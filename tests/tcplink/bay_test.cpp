// The extension-bay link on a console against the scripted bay on loopback: the keep-alive
// item, the "ACRO:" items out (index expressions with c0, negative p1, refused formats), the
// bay's items in (work-strip fader scaling, saturation, items ignored), the full resend after
// a reconnect and the outputs that changed while the link was down.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

#include "baypeer.h"
#include "core/aobject.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "links/extbay.h"
#include "tests/panel/panelfixture.h"

namespace {

using baytest::BAYPEER;
using baytest::JSON;
using paneltest::fakenow;
using paneltest::seconds;

const char* const BAYCONSOLE = R"(
HIERARCHY {
  SECTION WORK {
    SECTION CHAN ( count=2 ) {
      OBJECT LEVEL ( range=1024 )
    }
  }
  SECTION MIX {
    SECTION CHAN ( count=3 ) {
      OBJECT LEVEL ( range=1024 )
      OBJECT ON ( range=2 )
      OBJECT SEL ( range=2 )
      OBJECT SOLO ( range=2 )
    }
  }
  SECTION HKIXPANEL {
    SECTION ACTIVE ( count=1 ) {
      OBJECT STATE ( range=2 )
    }
  }
}
HARDWARE {
  SECTION WORK {
    SECTION CHAN {
      OBJECT LEVEL {
        XBAY ( id="Wc%dL=%d" class=OUT p1=CHAN )
      }
    }
  }
  SECTION MIX {
    SECTION CHAN {
      OBJECT LEVEL {
        XBAY ( id="Mc%dL=%d" class=OUT p1=CHAN+c0 )
      }
      OBJECT ON {
        XBAY ( id="On%d=%d" class=OUT p1=CHAN-1 )
      }
      OBJECT SEL {
        XBAY ( id="Sel%s=%d" class=OUT )
      }
      OBJECT SOLO {
        XBAY ( id="Long%0600d=%0600d" class=OUT p1=CHAN )
      }
    }
  }
  SECTION HKIXPANEL {
    SECTION ACTIVE {
      OBJECT STATE {
        XBAY ( id="HxS=%d" class=OUT )
      }
    }
  }
}
)";

class BayMT : public paneltest::PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    enginecode = "THU";
    workingconfig.extbaylayout = 5;
    workingconfig.extbayaddr = 0x7F000001;  // 127.0.0.1
    capturedebug();
  }
  void TearDown() override {
    PANELFIXTURE::TearDown();
    peer.stop();
  }
  // The bay listening, then the console with its link; waits for the connection.
  EXTBAY& connect() {
    EXPECT_TRUE(peer.start("127.0.0.1", port(XBAY_PORT)));
    build(BAYCONSOLE, true);
    // The link's first connect follows the console's start, which takes long under the race
    // detector on a loaded machine.
    EXPECT_TRUE(peer.connected(1, 30000));
    auto* bay = dynamic_cast<EXTBAY*>(core->xbaylink.get());
    EXPECT_NE(bay, nullptr);
    return *bay;
  }
  std::string path(const char* typepath, int i1 = 0) {
    char text[256] = {};
    core->pathname(text, sizeof text, object(typepath, i1));
    return text;
  }
  // The texts of the items a peer received, for a failure's message.
  static std::string items(const std::vector<JSON>& events) {
    std::string out;
    for (const JSON& e : events)
      if (e["event"].text == "item") out += " " + e["text"].text;
    return out.empty() ? " (no item)" : out;
  }
  static int count(const std::vector<JSON>& events, const std::string& text) {
    int n = 0;
    for (const JSON& e : events)
      if (e["event"].text == "item" && e["text"].text == text) n++;
    return n;
  }

  BAYPEER peer;
};

TEST_F(BayMT, TheLinkStartsOnlyWithABayLayoutAndNamesItsThreads) {
  for (int layout : {0, 2, 3, 7}) {
    SCOPED_TRACE(layout);
    workingconfig.extbaylayout = layout;
    nettest::cleartrace();
    build(BAYCONSOLE, true);
    const std::string t = nettest::traced();
    const bool bay = layout >= 3;
    EXPECT_EQ(core->xbaylink != nullptr, bay);
    EXPECT_EQ(t.find("Started <Ext bay In> thread") != std::string::npos, bay) << t;
    EXPECT_EQ(t.find("Started <Ext bay Out> thread") != std::string::npos, bay) << t;
    core->closing.store(1);
    EXPECT_TRUE(core->stopthreads());
    core.reset();
  }
  EXPECT_EQ(xbaychanneloffset(4), 8);
  EXPECT_EQ(xbaychanneloffset(5), 20);
  EXPECT_EQ(xbaychanneloffset(6), 0);
}

TEST_F(BayMT, KeepAliveAndOutputsWithTheChannelOffset) {
  paneltest::showncategory = 36;
  connect();
  char host[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = core->hostaddress;
  inet_ntop(AF_INET, &a, host, sizeof host);
  const std::string alive = std::string("ACTIVE:E=THU,O=20,I=") + host;
  ASSERT_TRUE(peer.item(alive)) << "the first keep-alive at once";
  EXPECT_TRUE(eventually([&] { return debugged(36, alive + ";"); }));

  // c0 is the offset 20 in the index expressions.
  object("MIX/CHAN/LEVEL", 1)->change(300, SRC_UI);
  ASSERT_TRUE(peer.item("ACRO:Mc21L=300"));
  // p1 = CHAN - 1: the first channel's output is never sent, the second's is.
  object("MIX/CHAN/ON", 0)->change(1, SRC_UI);
  object("MIX/CHAN/ON", 1)->change(1, SRC_UI);
  ASSERT_TRUE(peer.item("ACRO:On0=1"));
  EXPECT_EQ(count(peer.all(), "ACRO:On-1=1"), 0);
  // A format the checked formatter refuses skips its output.
  object("MIX/CHAN/SEL", 2)->change(1, SRC_UI);
  object("MIX/CHAN/LEVEL", 2)->change(7, SRC_UI);
  ASSERT_TRUE(peer.item("ACRO:Mc22L=7"));
  EXPECT_NE(nettest::traced().find("Ext bay format refused"), std::string::npos);
  for (const JSON& e : peer.all())
    EXPECT_NE(e["text"].text.compare(0, 8, "ACRO:Sel"), 0) << e["text"].text;
  // An item longer than an item may be is not sent cut: it is left out and traced.
  object("MIX/CHAN/SOLO", 1)->change(1, SRC_UI);
  object("MIX/CHAN/LEVEL", 2)->change(8, SRC_UI);
  ASSERT_TRUE(peer.item("ACRO:Mc22L=8"));
  EXPECT_NE(nettest::traced().find("Ext bay item too long: ACRO:Long000"), std::string::npos);
  for (const JSON& e : peer.all())
    EXPECT_NE(e["text"].text.compare(0, 9, "ACRO:Long"), 0) << e["text"].text.substr(0, 20);

  // Every keep-alive interval on the clock.
  fakenow += seconds(5.5);
  core->xbaysendevent.set();
  ASSERT_TRUE(peer.item(alive));
}

TEST_F(BayMT, ItemsFromTheBayReachTheObjects) {
  paneltest::showncategory = 35;
  connect();
  const std::string fader = path("WORK/CHAN/LEVEL", 1);
  const std::string level = path("MIX/CHAN/LEVEL", 2);
  struct CASE {
    std::string item;
    const char* typepath;
    int index;
    int32_t want;
  };
  const CASE cases[] = {
      {"ACRO:" + fader + "=4095;", "WORK/CHAN/LEVEL", 1, 1000},
      {"ACRO:" + fader + "=2047;", "WORK/CHAN/LEVEL", 1, 500},
      {"ACRO:" + level + "=300;", "MIX/CHAN/LEVEL", 2, 300},
      {"ACRO:" + level + "=99999999999999;", "MIX/CHAN/LEVEL", 2, 1023},
      {"ACRO:" + level + "=-99999999999999;", "MIX/CHAN/LEVEL", 2, 0},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(peer.send(c.item));
    EXPECT_TRUE(eventually([&] { return object(c.typepath, c.index)->getvalue() == c.want; }))
        << object(c.typepath, c.index)->getvalue();
  }
  EXPECT_TRUE(eventually([&] { return debugged(35, level + "=300"); }));
  // Ignored: keep-alives, ACTIVE items, unknown paths, no '='. They still keep the link
  // alive: ten seconds later the silence time counts from them.
  fakenow += seconds(10);
  ASSERT_TRUE(peer.send("ALIVE:;ACTIVE:E=THU,O=3,I=1.2.3.4;ACRO:Nowhere=5;ACRO:" + level + ";"));
  ASSERT_TRUE(peer.send("ACRO:" + level + "=12;"));
  ASSERT_TRUE(eventually([&] { return object("MIX/CHAN/LEVEL", 2)->getvalue() == 12; }));
  fakenow += seconds(10);
  core->xbaysendevent.set();
  ASSERT_TRUE(peer.itemstarting("ACTIVE:").kind != JSON::NONE);
  EXPECT_TRUE(core->xbaylink != nullptr);
  EXPECT_TRUE(dynamic_cast<EXTBAY*>(core->xbaylink.get())->isconnected());
}

TEST_F(BayMT, AReconnectResendsTheBayOutputsAndWhatChangedWhileDown) {
  EXTBAY& bay = connect();
  ASSERT_TRUE(peer.item("ACRO:HxS=0"));
  // The bay goes away: the link is down, its connect refused.
  peer.stop();
  ASSERT_TRUE(eventually([&] { return !bay.isconnected() && bay.attempts() >= 2; }));
  for (int v : {10, 20, 30}) object("MIX/CHAN/LEVEL", 1)->change(v, SRC_UI);
  object("WORK/CHAN/LEVEL", 1)->change(77, SRC_UI);

  BAYPEER again;
  ASSERT_TRUE(again.start("127.0.0.1", port(XBAY_PORT)));
  fakenow += seconds(5.5);
  ASSERT_TRUE(again.connected(1));
  ASSERT_TRUE(again.item("ACRO:Mc21L=30")) << "the bay received:" << items(again.all());
  // Every output below WORK and HKIXPANEL again; the mix outputs that did not change not.
  for (const char* item : {"ACRO:Wc0L=0", "ACRO:Wc1L=77", "ACRO:HxS=0"}) {
    EXPECT_TRUE(eventually([&] { return count(again.all(), item) >= 1; })) << item;
  }
  const std::vector<JSON> seen = again.all();
  EXPECT_EQ(count(seen, "ACRO:Mc21L=10") + count(seen, "ACRO:Mc21L=20"), 0);
  EXPECT_EQ(count(seen, "ACRO:Mc21L=30"), 1);
  EXPECT_EQ(count(seen, "ACRO:Mc20L=0"), 0);
  again.stop();
}

// The Out thread's pass that saw the link connected just before it went down: its drain
// fails to send and the output waits for the reconnect, not lost.
struct OPENBAY : EXTBAY {
  static constexpr auto drain = &OPENBAY::service;
};

TEST_F(BayMT, AnOutputTheDrainCouldNotSendAsTheLinkWentDownIsSentAfterTheReconnect) {
  EXTBAY& bay = connect();
  ASSERT_TRUE(peer.item("ACRO:HxS=0"));
  peer.stop();
  ASSERT_TRUE(eventually([&] { return !bay.isconnected() && bay.attempts() >= 2; }));
  object("MIX/CHAN/LEVEL", 1)->change(40, SRC_UI);
  // The Out thread takes nothing while the link is down; here the drain runs as that pass
  // would, on the test's thread.
  (bay.*OPENBAY::drain)();

  BAYPEER again;
  ASSERT_TRUE(again.start("127.0.0.1", port(XBAY_PORT)));
  fakenow += seconds(5.5);
  ASSERT_TRUE(again.connected(1));
  ASSERT_TRUE(again.item("ACRO:Mc21L=40")) << "the bay received:" << items(again.all());
  EXPECT_EQ(count(again.all(), "ACRO:Mc21L=40"), 1);
  again.stop();
}

}  // namespace
