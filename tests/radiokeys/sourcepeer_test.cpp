// End to end on loopback: the demo console with its panel threads; the scripted panel unit
// 127.10.1.1 presses the transport's source key 3: its lamp goes on, the source and tape
// keys that were on go off, each lamp message once, and the meters follow source 3.
#include <map>
#include <vector>

#include "core/workqueue.h"
#include "links/panel.h"
#include "platform/ticks.h"
#include "tests/panel/panelfixture.h"
#include "tests/panel/peer.h"
#include "tests/support/eventually.h"

namespace {

using namespace paneltest;

class SourceKeysPeerMT : public PANELFIXTURE {
 protected:
  void TearDown() override {
    peer.stop();
    PANELFIXTURE::TearDown();
  }
  // The values unit 1.1 received per control index, in order.
  std::map<long, std::vector<long>> received() {
    std::map<long, std::vector<long>> out;
    for (const JSON& r : peer.take()) {
      if (r["to"].text != "1.1") continue;
      for (const JSON& m : r["messages"].items) {
        out[m["index"].integer()].push_back(m["values"][0].integer());
      }
    }
    return out;
  }
  PEER peer;
};

TEST_F(SourceKeysPeerMT, PanelSourceKeyLightsItsLampAndPutsTheOthersOut) {
  linkhooks.activesensems = 60000;
  buildfolder(KVX_DEMO, true);
  ASSERT_TRUE(peer.start("1.1", port(PORT_CONSOLEIN), "127.0.0.1"));
  peer.command("alive 1.1");
  ASSERT_TRUE(eventually([&] { return core->groupunit[1].load() == 1; }));

  // Source 0 and tape 1 are on, as the engine left them.
  object("XPORT/SOURCE", 0)->change(1, SRC_EXTERN);
  object("XPORT/TAPE", 1)->change(1, SRC_EXTERN);
  ASSERT_EQ(peer.waitrecord([](const JSON& j) {
                  for (const JSON& m : j["messages"].items) {
                    if (m["index"].integer() == 51) return true;
                  }
                  return false;
                }).kind,
            JSON::OBJECT);
  ASSERT_TRUE(peer.sync());
  peer.take();

  peer.command("value 1.1 43 0 1");
  peer.command("value 1.1 43 0 0");
  ASSERT_TRUE(eventually([&] { return object("XPORT/SOURCE", 3)->getvalue() == 1; }));
  ASSERT_TRUE(eventually([&] { return core->queues.hwqueue.head.load() == nullptr; }));
  plat::sleepms(50);
  ASSERT_TRUE(peer.sync());
  std::map<long, std::vector<long>> lamps = received();
  EXPECT_EQ(lamps[43], std::vector<long>{1});
  EXPECT_EQ(lamps[40], std::vector<long>{0});
  EXPECT_EQ(lamps[51], std::vector<long>{0});
  for (long index : {41, 42, 44, 45, 50, 52}) EXPECT_TRUE(lamps[index].empty()) << index;
  for (int i = 0; i < 6; i++) EXPECT_EQ(object("XPORT/SOURCE", i)->getvalue(), i == 3 ? 1 : 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(object("XPORT/TAPE", i)->getvalue(), 0);
  EXPECT_EQ(consolestate.fieldmask, 8);
  for (const JSON& r : peer.all()) EXPECT_EQ(r["faults"].size(), 0u);
}

}  // namespace
