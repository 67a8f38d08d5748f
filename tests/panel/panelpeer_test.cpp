// The panel link on loopback against scripted panel units: the console's threads receive
// and send real datagrams; the units report every datagram with the faults it has.
#include <string>
#include <vector>

#include "core/workqueue.h"
#include "links/panel.h"
#include "tests/panel/panelfixture.h"
#include "platform/ticks.h"
#include "tests/panel/peer.h"

namespace {

using namespace paneltest;
using nettest::traced;

class PanelPeerMT : public PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    linkhooks.activesensems = 60000;  // no active sense unless a test asks for it
  }
  void TearDown() override {
    // Whatever the console sent kept to the format.
    if (peer) {
      peer->sync();
      for (const JSON& r : peer->all()) {
        EXPECT_EQ(r["faults"].size(), 0u)
            << "a datagram to " << r["to"].text << " of " << r["size"].integer() << " bytes";
      }
      peer->stop();
    }
    PANELFIXTURE::TearDown();
  }
  // The console with its network, and the units 1.3 and 3.7; unit 1.3 has been alive.
  void startboth() {
    build(panelconsole(24), true);
    ASSERT_EQ(core->networkready, 1);
    peer = std::make_unique<PEER>();
    ASSERT_TRUE(peer->start("1.3,3.7", port(PORT_CONSOLEIN), "127.0.0.1"));
    peer->command("alive 1.3");
    ASSERT_TRUE(eventually([&] { return core->groupunit[1].load() == 3; }));
  }
  // Sets the object's value (source UI) so its outputs are queued for "Hardware Out".
  void set(const char* path, int strip, int32_t value) {
    object(path, 0, strip)->change(value, SRC_UI);
  }
  static bool to(const JSON& r, const char* unit) { return r["to"].text == unit; }
  // Whether "Hardware Out" has taken every queued output.
  bool queueempty() {
    SCOPEDLOCK hold(core->queues.hwqueue.lock);
    return core->queues.hwqueue.head == nullptr;
  }

  std::unique_ptr<PEER> peer;
};

TEST_F(PanelPeerMT, PanelValuesReachTheirObjects) {
  startboth();
  peer->command("value 1.3 20 1 300");
  EXPECT_TRUE(eventually([&] { return object("ORV/CHAN/LEVEL", 0, 0)->getvalue() == 300; }));
  // An empty datagram is read (and refused) and the one behind it still lands.
  peer->command("raw 1.3");
  peer->command("value 1.3 21 1 301");
  EXPECT_TRUE(eventually([&] { return object("ORV/CHAN/LEVEL", 0, 1)->getvalue() == 301; }))
      << traced();
  EXPECT_NE(traced().find("Invalid hware input: Too short"), std::string::npos) << traced();
  // Not from a panel unit: ignored.
  peer->command("foreign 00011600020009");
  peer->command("value 1.3 23 1 303");
  EXPECT_TRUE(eventually([&] { return object("ORV/CHAN/LEVEL", 0, 3)->getvalue() == 303; }));
  EXPECT_EQ(object("ORV/CHAN/LEVEL", 0, 2)->getvalue(), 0);
  EXPECT_EQ(core->lastsender.load(), address("127.10.1.3"));
}

// Forty 8-byte messages for one unit leave as two datagrams of 128 bytes, sent as the
// buffer reaches 128, and one of 64 at the flush.
TEST_F(PanelPeerMT, LampsArePackedPerUnit) {
  startboth();
  {
    // All forty queued before "Hardware Out" takes the first (console lock, then queue lock,
    // the order every producer keeps).
    SCOPEDLOCK console(core->consolelock);
    SCOPEDLOCK queue(core->queues.hwqueue.lock);
    for (int i = 0; i < 24; i++) set("ORV/CHAN/FADEUP", i, i + 1);
    for (int i = 0; i < 16; i++) set("ORV/CHAN/FADEDN", i, i + 1);
  }
  std::vector<int> sizes;
  std::vector<int> indexes;
  while (sizes.size() < 3) {
    JSON r = peer->waitrecord([](const JSON& j) { return to(j, "1.3"); });
    ASSERT_EQ(r.kind, JSON::OBJECT) << "after " << sizes.size() << " datagrams";
    sizes.push_back(int(r["size"].integer()));
    for (const JSON& m : r["messages"].items) indexes.push_back(int(m["index"].integer()));
  }
  EXPECT_EQ(sizes, (std::vector<int>{128, 128, 64}));
  ASSERT_EQ(indexes.size(), 40u);
  for (int i = 0; i < 24; i++) EXPECT_EQ(indexes[i], 200 + i);
  for (int i = 0; i < 16; i++) EXPECT_EQ(indexes[24 + i], 300 + i);
}

TEST_F(PanelPeerMT, UnitZeroGoesToTheUnitLastAlive) {
  startboth();
  peer->command("alive 3.7");
  ASSERT_TRUE(eventually([&] { return core->groupunit[3].load() == 7; }));
  set("ORV/CHAN/GROUP", 1, 6);
  JSON r = peer->waitrecord([](const JSON& j) { return to(j, "3.7"); });
  ASSERT_EQ(r.kind, JSON::OBJECT);
  EXPECT_EQ(r["messages"][0]["index"].integer(), 401);
  EXPECT_EQ(r["messages"][0]["values"][0].integer(), 6);
}

TEST_F(PanelPeerMT, OverloadCompanionsTextsAndVersionRequests) {
  startboth();
  // On: the lamp alone.
  set("ORV/CHAN/OVERLOAD", 2, 1);
  JSON on = peer->waitrecord([](const JSON& j) { return to(j, "1.3"); });
  ASSERT_EQ(on["messages"].size(), 1u);
  EXPECT_EQ(on["messages"][0]["index"].integer(), 502);
  EXPECT_EQ(on["messages"][0]["values"][0].integer(), 1);
  // Off: the companion at index + p1 first (index + p2 would be negative: left out).
  set("ORV/CHAN/OVERLOAD", 2, 0);
  JSON off = peer->waitrecord([](const JSON& j) { return to(j, "1.3"); });
  ASSERT_EQ(off["messages"].size(), 2u);
  EXPECT_EQ(off["messages"][0]["index"].integer(), 1502);
  EXPECT_EQ(off["messages"][0]["values"][0].integer(), 0);
  EXPECT_EQ(off["messages"][1]["index"].integer(), 502);
  EXPECT_EQ(off["messages"][1]["values"][0].integer(), 0);

  // A text display: centred, p2 and p1 around a 0, at most ten characters.
  object("SELECT/CHNUM")->sethwtext(SRC_UI, 0, "FOURTEEN CHARS", true);
  JSON text = peer->waitrecord([](const JSON& j) { return to(j, "1.3"); });
  const JSON& m = text["messages"][0];
  EXPECT_EQ(m["index"].integer(), 2);
  EXPECT_EQ(m["flags"].integer(), 0);
  ASSERT_EQ(m["values"].size(), 14u);
  EXPECT_EQ(m["values"][0].integer(), 2);
  EXPECT_EQ(m["values"][2].integer(), 0);
  EXPECT_EQ(m["values"][3].integer(), 1);
  std::string chars;
  for (size_t i = 4; i < 14; i++) chars += char(m["values"][i].integer());
  EXPECT_EQ(chars, "FOURTEEN C");

  // A version request to the unit: its answer reaches the bound VERSION object.
  hwrequest(*core, address("127.10.1.3"), 0xFF00, 1, 1);
  EXPECT_TRUE(eventually(
      [&] { return object("HKIXPANEL/ACTIVE/VERSION", 0, 0)->getvalue() == 0x0102; }));
  JSON q = peer->waitrecord([](const JSON& j) { return j["messages"][0]["request"].flag; });
  EXPECT_EQ(q["messages"][0]["index"].integer(), 0xFF00);
  EXPECT_EQ(q["messages"][0]["flags"].integer(), 0x81);
  EXPECT_EQ(q["answered"][0].text, "1.3");
}

// A display text changed again and again while "Hardware Out" sends it: every text that
// leaves is one of the texts set, never parts of two.
TEST_F(PanelPeerMT, DisplayTextsLeaveWhole) {
  startboth();
  AOBJECT* chnum = object("SELECT/CHNUM");
  for (int i = 0; i < 2000; i++)
    chnum->sethwtext(SRC_UI, 0, i % 2 ? "AAAAAAAAAA" : "BBBBB", true);
  ASSERT_TRUE(eventually([&] { return queueempty(); }));
  plat::sleepms(50);
  ASSERT_TRUE(peer->sync());
  int texts = 0;
  for (const JSON& r : peer->take()) {
    for (const JSON& m : r["messages"].items) {
      if (m["index"].integer() != 2) continue;
      std::string chars;
      for (size_t i = 4; i < m["values"].size(); i++) chars += char(m["values"][i].integer());
      EXPECT_TRUE(chars == "AAAAAAAAAA" || chars == "BBBBB") << chars;
      texts++;
    }
  }
  EXPECT_GT(texts, 0);
}

// The broadcast request every period; the units' answers keep the alive times fresh.
TEST_F(PanelPeerMT, ActiveSenseKeepsTheUnitsAlive) {
  linkhooks.activesensems = 20;
  startboth();
  JSON r = peer->waitrecord([](const JSON& j) { return to(j, "broadcast"); });
  ASSERT_EQ(r.kind, JSON::OBJECT);
  EXPECT_EQ(r["size"].integer(), 6);
  EXPECT_EQ(r["messages"][0]["flags"].integer(), 0x81);
  EXPECT_EQ(r["messages"][0]["length"].integer(), 2);
  fakenow = seconds(2000);
  EXPECT_TRUE(eventually([&] {
    return core->lastalive.load() == seconds(2000) && core->groupunit[3].load() == 7 &&
           core->groupalive[1].load() == seconds(2000);
  }));
}

// Eleven silent seconds stop unicasts; the broadcast still leaves and brings the units
// back. Firmware jobs and an inactive instance send nothing at all.
TEST_F(PanelPeerMT, SendingStopsWhenUnitsAreSilentOrSendingIsBarred) {
  startboth();
  peer->command("silence all on");
  ASSERT_TRUE(peer->sync());
  fakenow += seconds(11);
  set("ORV/CHAN/FADEUP", 0, 9);
  ASSERT_TRUE(eventually([&] { return queueempty(); }));
  hwrequest(*core, htonl(panelnet.broadcast.load()), 0, 1, 1);
  EXPECT_EQ(peer->waitrecord([](const JSON& j) { return to(j, "broadcast"); }).kind,
            JSON::OBJECT);
  ASSERT_TRUE(peer->sync());
  for (const JSON& r : peer->take()) EXPECT_NE(r["to"].text, "1.3");

  // The unit answers again: unicasts go out.
  peer->command("silence all off");
  hwrequest(*core, htonl(panelnet.broadcast.load()), 0, 1, 1);
  ASSERT_TRUE(eventually([&] { return core->lastalive.load() == fakenow.load(); }));
  set("ORV/CHAN/FADEUP", 0, 10);
  EXPECT_EQ(peer->waitrecord([](const JSON& j) { return to(j, "1.3"); }).kind, JSON::OBJECT);

  // A firmware job, then an inactive instance: dropped as if sent, buffers emptied.
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    if (round == 0) core->firmwarejob.store(1);
    if (round == 1) setinstancemutex(nullptr);
    set("ORV/CHAN/FADEUP", 1, 20 + round);
    hwrequest(*core, htonl(panelnet.broadcast.load()), 0, 1, 1);
    ASSERT_TRUE(eventually([&] { return queueempty(); }));
    plat::sleepms(20);
    ASSERT_TRUE(peer->sync());
    EXPECT_TRUE(peer->take().empty());
    core->firmwarejob.store(0);
  }
}

}  // namespace

namespace {

using namespace paneltest;
using nettest::traced;

// The demo console's fader panel: its controller's alive messages carry the panel state, a
// lost state brings the panel and the work strips back, its display shows the selected
// channel's number in two digits.
class DemoPanelMT : public PANELFIXTURE {
 protected:
  void TearDown() override {
    peer.stop();
    PANELFIXTURE::TearDown();
  }
  PEER peer;
};

TEST_F(DemoPanelMT, FaderPanelStateAndChannelDisplay) {
  linkhooks.activesensems = 60000;
  buildfolder(KVX_DEMO, true);
  ASSERT_TRUE(peer.start("1.24,1.16", port(PORT_CONSOLEIN), "127.0.0.1"));
  peer.command("alive 1.24 1");
  // The unit is noted before its alive message's state is delivered: wait for both.
  ASSERT_TRUE(eventually([&] {
    return core->groupunit[1].load() == 24 && object("FADERPANEL/ACTIVE/STATE")->getvalue() == 1;
  }));

  object("SELECT/CHNUM")->change(12, SRC_UI);
  JSON display = peer.waitrecord([](const JSON& j) {
    return j["to"].text == "1.24" && j["messages"][0]["index"].integer() == 10;
  });
  ASSERT_EQ(display.kind, JSON::OBJECT);
  EXPECT_EQ(display["messages"][0]["values"][0].integer(), 0x0102);

  peer.command("alive 1.24 0");
  // The work strip's fader among the strip's outputs sent again (they may come in several
  // datagrams).
  JSON work = peer.waitrecord([](const JSON& j) {
    if (j["to"].text != "1.16") return false;
    for (const JSON& m : j["messages"].items)
      if (m["index"].integer() == 3) return true;
    return false;
  });
  EXPECT_EQ(work.kind, JSON::OBJECT);
  EXPECT_NE(traced().find("Restoring  FADERPANEL\n"), std::string::npos);
  EXPECT_EQ(object("FADERPANEL/ACTIVE/STATE")->getvalue(), 1);
  peer.sync();
  for (const JSON& r : peer.all()) EXPECT_EQ(r["faults"].size(), 0u);
}

}  // namespace
