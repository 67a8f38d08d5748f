// The panel input: one datagram handed to the input handling as "Hardware In" does, without
// a socket: sender checks, malformed messages, the alive bookkeeping, the unit-0 window,
// value sizes, factor and offset, held values and the panel restore.
#include <cstring>
#include <string>
#include <vector>

#include "core/bindhw.h"
#include "links/hwmsg.h"
#include "links/panel.h"
#include "objects/consolestate.h"
#include "tests/panel/panelfixture.h"

namespace {

using namespace paneltest;
using nettest::traced;

// A message of raw bytes: header (version, flags, index, length) and the value bytes.
std::vector<uint8_t> bytes(uint8_t version, uint8_t flags, uint16_t index, uint16_t length,
                           std::vector<uint8_t> values = {}) {
  std::vector<uint8_t> m(6 + values.size());
  m[0] = version;
  m[1] = flags;
  m[2] = uint8_t(index);
  m[3] = uint8_t(index >> 8);
  m[4] = uint8_t(length);
  m[5] = uint8_t(length >> 8);
  for (size_t i = 0; i < values.size(); ++i) m[6 + i] = values[i];
  return m;
}

// A 16-bit value message.
std::vector<uint8_t> word(uint16_t index, uint16_t value) {
  return bytes(0, 1, index, 2, {uint8_t(value), uint8_t(value >> 8)});
}

class PanelIn : public PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    build(panelconsole(4), false);
  }
  HWINRESULT input(const char* from, const std::vector<uint8_t>& m) {
    return hardwareinput(*core, address(from), m.data(), int(m.size()));
  }
  // The element of the strip: recorder strips lie in section 0 of ORV, work strips directly
  // in WORK.
  int32_t value(const char* path, int strip = 0) {
    const bool recorder = std::strncmp(path, "ORV/", 4) == 0;
    return object(path, recorder ? 0 : strip, recorder ? strip : 0)->getvalue();
  }
  // ORV/CHAN/LEVEL of strip 0, bound at 1.3 index 20 with factor 0.
  int32_t level() { return object("ORV/CHAN/LEVEL", 0, 0)->getvalue(); }
};

TEST_F(PanelIn, MalformedAndForeignDatagrams) {
  struct CASE {
    const char* from;
    std::vector<uint8_t> message;
    HWINRESULT result;
    const char* why;  // the reported reason; null: nothing traced
  } cases[] = {
      {"127.10.1.3", {0, 1, 20, 0, 2}, HWIN_REJECTED, "Too short"},
      {"127.10.1.3", {}, HWIN_REJECTED, "Too short"},
      {"127.10.1.3", bytes(1, 1, 20, 2, {7, 0}), HWIN_REJECTED, "Wrong version"},
      {"127.10.1.3", bytes(0, 1, 20, 1, {7, 0}), HWIN_REJECTED, "No data"},
      // The header claims two bytes that never arrived: nothing behind the datagram is read.
      {"127.10.1.3", bytes(0, 1, 20, 2), HWIN_REJECTED, "No data"},
      {"127.10.1.3", bytes(0, 2, 20, 4, {7, 0, 0}), HWIN_REJECTED, "No data"},
      {"192.168.1.3", word(20, 7), HWIN_FOREIGN, nullptr},
      {"127.11.1.3", word(20, 7), HWIN_FOREIGN, nullptr},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " " << c.message.size() << " bytes");
    nettest::cleartrace();
    EXPECT_EQ(input(c.from, c.message), c.result);
    if (c.why == nullptr) {
      EXPECT_EQ(traced(), "");
    } else {
      EXPECT_NE(traced().find("==> Throw at network "), std::string::npos) << traced();
      EXPECT_NE(traced().find(std::string("Invalid hware input: ") + c.why + "\n"),
                std::string::npos)
          << traced();
    }
  }
  EXPECT_EQ(level(), 0);
  EXPECT_EQ(core->lastalive.load(), 0);
}

TEST_F(PanelIn, AliveMessagesStampTheGroupEvenUnboundOrAsRequests) {
  fakenow = seconds(50);
  EXPECT_EQ(input("127.10.2.7", word(0, 1)), HWIN_UNBOUND);  // group 2 binds no index 0
  EXPECT_EQ(core->groupunit[2].load(), 7);
  EXPECT_EQ(core->groupalive[2].load(), seconds(50));
  EXPECT_EQ(core->lastalive.load(), seconds(50));

  // Group 18 is group 2 (18 & 15); the unit byte is kept as received, the trace shows 18.7.
  capturedebug();
  showncategory = 6;
  fakenow = seconds(60);
  input("127.10.18.39", word(0, 1));
  EXPECT_EQ(core->groupunit[2].load(), 39);
  EXPECT_EQ(core->groupalive[2].load(), seconds(60));
  EXPECT_TRUE(debugged(6, "Active 18.39 1"));

  // A request to the alive index still counts as alive, and is not delivered.
  fakenow = seconds(70);
  object("HKIXPANEL/ACTIVE/STATE")->storevalue(1);
  EXPECT_EQ(input("127.10.5.1", bytes(0, 0x81, 0, 2)), HWIN_REQUEST);
  EXPECT_EQ(core->groupunit[5].load(), 1);
  EXPECT_EQ(core->lastalive.load(), seconds(70));
  EXPECT_EQ(object("HKIXPANEL/ACTIVE/STATE")->getvalue(), 1);
}

TEST_F(PanelIn, ValuesBySizeCodeFactorAndWindow) {
  struct CASE {
    const char* from;
    std::vector<uint8_t> message;
    const char* path;
    int strip;
    int32_t expected;
  } cases[] = {
      {"127.10.1.3", bytes(0, 0, 20, 1, {0xC8}), "ORV/CHAN/LEVEL", 0, 200},
      {"127.10.1.3", bytes(0, 1, 21, 2, {0x34, 0x12}), "ORV/CHAN/LEVEL", 1, 0x1234},
      // Only the low 32 bits of an 8-byte value count; values after the first are ignored.
      {"127.10.1.3",
       bytes(0, 3, 22, 16, {0x21, 0x43, 0, 0, 0, 0, 0, 1, 9, 9, 9, 9, 9, 9, 9, 9}),
       "ORV/CHAN/LEVEL", 2, 0x4321},
      // factor 0 with offset 5: the raw value unchanged; factor 0.5 and offset 5 apply.
      {"127.10.1.3", word(20, 300), "ORV/CHAN/LEVEL", 0, 300},
      {"127.10.1.3", word(161, 300), "WORK/CHAN/LEVEL", 1, 155},
      {"127.10.1.3", word(161, 301), "WORK/CHAN/LEVEL", 1, 155},
      // Units of group 2 without inputs of their own feed the unit-0 window.
      {"127.10.2.7", word(101, 4242), "WORK/CHAN/SELNO", 1, 4242},
      {"127.10.18.9", word(100, 77), "WORK/CHAN/SELNO", 0, 77},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << " " << c.strip << " " << c.expected);
    nettest::cleartrace();
    EXPECT_EQ(input(c.from, c.message), HWIN_DELIVERED) << traced();
    EXPECT_EQ(value(c.path, c.strip), c.expected);
  }
  // Inside a unit's window but unbound, beyond the window, and a request: nothing delivered.
  EXPECT_EQ(input("127.10.1.3", word(99, 1)), HWIN_UNBOUND);
  EXPECT_EQ(input("127.10.1.3", word(9000, 1)), HWIN_UNBOUND);
  EXPECT_EQ(input("127.10.1.3", bytes(0, 0x81, 20, 2)), HWIN_REQUEST);
  EXPECT_EQ(value("ORV/CHAN/LEVEL", 0), 300);
  EXPECT_EQ(traced().find("Invalid"), std::string::npos) << traced();
}

TEST_F(PanelIn, EnginePageAndScanModeHoldValuesBack) {
  std::atomic_ref<uint8_t>(consolestate.enginepage).store(1);
  EXPECT_EQ(input("127.10.1.3", word(20, 11)), HWIN_HELD);
  EXPECT_EQ(input("127.10.1.3", word(160, 100)), HWIN_HELD);
  EXPECT_EQ(level(), 0);
  // The panel restore goes on while values are held.
  object("HKIXPANEL/ACTIVE/STATE")->storevalue(1);
  EXPECT_EQ(input("127.10.5.1", word(0, 0)), HWIN_HELD);
  EXPECT_NE(traced().find("Restoring"), std::string::npos);
  EXPECT_EQ(object("HKIXPANEL/ACTIVE/STATE")->getvalue(), 1);

  // The scan mode holds back only what lies below ORV.
  std::atomic_ref<uint8_t>(consolestate.enginepage).store(0);
  std::atomic_ref<uint8_t>(consolestate.scanmode).store(1);
  EXPECT_EQ(input("127.10.1.3", word(20, 11)), HWIN_HELD);
  EXPECT_EQ(input("127.10.1.3", word(160, 100)), HWIN_DELIVERED);
  EXPECT_EQ(level(), 0);
  EXPECT_EQ(value("WORK/CHAN/LEVEL", 0), 55);
}

// STATE 0 from HKIXPANEL's unit: the panel and then the sections of its controller are sent
// again in their order; STATE is left at 1, so the next 0 restores again.
TEST_F(PanelIn, LostPanelStateIsRestored) {
  object("HKIXPANEL/ACTIVE/STATE")->storevalue(1);
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    nettest::cleartrace();
    EXPECT_EQ(input("127.10.5.1", word(0, 0)), HWIN_DELIVERED);
    EXPECT_NE(traced().find("Restoring  HKIXPANEL\n"), std::string::npos) << traced();
    EXPECT_EQ(object("HKIXPANEL/ACTIVE/STATE")->getvalue(), 1);
    std::vector<std::string> order;
    while (SUBOBJECT* s = core->queues.hwqueue.pop()) {
      AOBJECT* o = s->owner;
      while (o->parent != nullptr && o->parent->parent != nullptr) o = o->parent;
      order.push_back(objtype(o->type).keyword);
    }
    const std::vector<std::string> expected = {"HKIXPANEL", "WORK",  "WORK",      "MONLOWER",
                                               "XPORT",     "ANCIL", "POSTPANEL", "HKILPANEL"};
    EXPECT_EQ(order, expected);
  }
  // A value other than 0 restores nothing.
  nettest::cleartrace();
  input("127.10.5.1", word(0, 1));
  EXPECT_EQ(traced().find("Restoring"), std::string::npos);
  EXPECT_EQ(core->queues.hwqueue.pop(), nullptr);
}

}  // namespace
