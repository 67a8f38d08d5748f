// The MIDI vectors of tests/hui/data/huivectors.txt through one protocol layer: received
// blocks to decoded calls, and sending calls to whole messages.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/hui/huitest.h"

namespace {

using namespace huitest;

struct VECTOR {
  int line = 0;
  std::vector<std::string> fields;
};

std::vector<VECTOR> readvectors() {
  std::vector<VECTOR> out;
  std::ifstream in(KVX_TEST_DATA "/huivectors.txt");
  EXPECT_TRUE(in.good()) << "cannot read " KVX_TEST_DATA "/huivectors.txt";
  std::string text;
  for (int n = 1; std::getline(in, text); ++n) {
    if (trim(text).empty() || trim(text)[0] == '#') continue;
    VECTOR v;
    v.line = n;
    v.fields = split(text, " | ");
    out.push_back(v);
  }
  return out;
}

// A protocol layer with the recorder as receiver, extension receiver and comms.
struct RIG {
  PROTOCOLREC rec;
  HUIProtocol proto;
  RIG() {
    proto.SetCallback(&rec);
    proto.SetExtensionCallback(&rec);
    proto.SetCommsCallback(&rec, 0);
  }
  void receive(const std::vector<uint8_t>& b) { proto.ReceiveMidi(b.data(), static_cast<int>(b.size())); }
};

// The sending calls the vectors use, by name.
using SENDER = std::function<void(HUIProtocol&, const CALL&)>;
int arg(const CALL& c, size_t i) { return i < c.args.size() ? std::stoi(c.args[i]) : 0; }
const std::map<std::string, SENDER>& senders() {
  static const std::map<std::string, SENDER> table = {
      {"PressSwitch", [](HUIProtocol& p, const CALL& c) { p.PressSwitch(arg(c, 0), arg(c, 1)); }},
      {"SetSwitch", [](HUIProtocol& p, const CALL& c) { p.SetSwitch(arg(c, 0), arg(c, 1), arg(c, 2)); }},
      {"SetFaderTouch", [](HUIProtocol& p, const CALL& c) { p.SetFaderTouch(arg(c, 0), arg(c, 1)); }},
      {"SetFaderPosition", [](HUIProtocol& p, const CALL& c) { p.SetFaderPosition(arg(c, 0), arg(c, 1)); }},
      {"TurnVpot", [](HUIProtocol& p, const CALL& c) { p.TurnVpot(arg(c, 0), arg(c, 1)); }},
      {"TapNote", [](HUIProtocol& p, const CALL& c) { p.TapNote(arg(c, 0)); }},
      {"SetSurroundX", [](HUIProtocol& p, const CALL& c) { p.SetSurroundX(arg(c, 0)); }},
      {"SetSurroundY", [](HUIProtocol& p, const CALL& c) { p.SetSurroundY(arg(c, 0)); }},
      {"SendNullMessage", [](HUIProtocol& p, const CALL&) { p.SendNullMessage(); }},
      {"SendShortMessage",
       [](HUIProtocol& p, const CALL& c) { p.SendShortMessage(arg(c, 0), arg(c, 1), arg(c, 2)); }},
      {"SendDoubleMessage",
       [](HUIProtocol& p, const CALL& c) {
         p.SendDoubleMessage(arg(c, 0), arg(c, 1), arg(c, 2), arg(c, 3), arg(c, 4));
       }},
      {"SendSysex",
       [](HUIProtocol& p, const CALL& c) {
         std::vector<uint8_t> b = hex(c.args.empty() ? "" : c.args[0]);
         p.SendSysex(b.data(), static_cast<int>(b.size()));
       }},
  };
  return table;
}

class HuiVectors : public HUITEST {};

TEST_F(HuiVectors, EveryVectorOfTheFile) {
  std::vector<VECTOR> vectors = readvectors();
  ASSERT_GT(vectors.size(), 0u);
  for (const VECTOR& v : vectors) {
    SCOPED_TRACE("huivectors.txt:" + std::to_string(v.line) + " " + (v.fields.size() > 1 ? v.fields[1] : ""));
    RIG rig;
    if (v.fields[0] == "rx") {
      ASSERT_EQ(v.fields.size(), 5u);
      ASSERT_TRUE(v.fields[2] == "online" || v.fields[2] == "offline");
      if (v.fields[2] == "online") {
        rig.receive({0x90, 0x10, 0x7F});
        ASSERT_TRUE(rig.proto.IsOnline());
        rig.rec.clear();
      }
      for (const std::string& block : split(v.fields[3], " / ")) rig.receive(hex(block));
      EXPECT_EQ(rig.rec.calls, calllist(v.fields[4]));
    } else if (v.fields[0] == "tx") {
      ASSERT_EQ(v.fields.size(), 4u);
      for (const std::string& text : split(v.fields[2], ";")) {
        CALL c = parsecall(text);
        auto s = senders().find(c.name);
        ASSERT_NE(s, senders().end()) << "no sending call " << c.name;
        s->second(rig.proto, c);
      }
      std::vector<std::string> want;
      if (v.fields[3] != "-")
        for (const std::string& m : split(v.fields[3], " / ")) {
          std::vector<uint8_t> b = hex(m);
          want.push_back(hextext(b.data(), static_cast<int>(b.size())));
        }
      EXPECT_EQ(rig.rec.sent, want);
    } else {
      ADD_FAILURE() << "unknown kind " << v.fields[0];
    }
  }
}

// The sending rules that the file cannot show: nothing goes out before the comms callback
// is set, a refused action is traced, and a tap waits 10 ms on the HUI clock.
TEST_F(HuiVectors, OutputOpensWithTheCommsCallbackAndRefusalsAreTraced) {
  PROTOCOLREC rec;
  HUIProtocol proto;
  proto.PressSwitch(0x0E03, 1);
  proto.SetFaderTouch(2, 1);
  EXPECT_TRUE(rec.sent.empty());
  proto.SetCommsCallback(&rec, 2);
  uint64_t t0 = clock.NowMs();
  proto.PressSwitch(0x0E03, 2);
  EXPECT_EQ(clock.NowMs() - t0, 10u);
  EXPECT_EQ(rec.sent.size(), 2u);
  proto.PressSwitch(0x1E00, 1);
  EXPECT_EQ(rec.sent.size(), 2u);
  EXPECT_NE(tracetext().find("hui[2] switch 0x1E00 mode 1 not sent"), std::string::npos) << tracetext();
}

// Before the comms callback is set a fader touch is not kept as sent and a tap does not
// pause: once the output is open the same touch goes out.
TEST_F(HuiVectors, NothingIsKeptOrAwaitedBeforeTheOutputOpens) {
  PROTOCOLREC rec;
  HUIProtocol proto;
  uint64_t t0 = clock.NowMs();
  proto.SetFaderTouch(2, 1);
  proto.PressSwitch(0x0E03, 2);
  EXPECT_EQ(clock.NowMs() - t0, 0u);
  proto.SetCommsCallback(&rec, 0);
  proto.SetFaderTouch(2, 1);
  EXPECT_EQ(rec.sent, std::vector<std::string>{"B0 0F 02 B0 2F 40"});
}

// The online evaluation: output open, something received, the last receive younger than
// the activity time-out; offline again once it has passed.
TEST_F(HuiVectors, OnlineFollowsTheActivityTimeout) {
  PROTOCOLREC rec;
  HUIProtocol proto;
  proto.SetCallback(&rec);
  EXPECT_FALSE(proto.IsOnline());
  proto.SetCommsCallback(&rec, 0);
  EXPECT_FALSE(proto.IsOnline()) << "nothing received yet";
  uint8_t ping[] = {0x90, 0x10, 0x7F};
  proto.ReceiveMidi(ping, 3);
  EXPECT_TRUE(proto.IsOnline());
  consoleoptions.engineactivity = 2;
  clock.Advance(1999);
  EXPECT_TRUE(proto.IsOnline());
  clock.Advance(1);
  EXPECT_FALSE(proto.IsOnline());
  rec.clear();
  uint8_t lamp[] = {0xB0, 0x0C, 0x0E, 0xB0, 0x2C, 0x43};
  proto.ReceiveMidi(lamp, 6);
  EXPECT_TRUE(rec.calls.empty()) << "decoded while offline";
}

// A received block of more than three bytes, not a system-exclusive message, is traced
// with its length while the unit is online; every message in it is still decoded.
TEST_F(HuiVectors, BlocksOfSeveralMessagesAreTracedWithTheirLength) {
  struct {
    const char* what;
    bool online;
    const char* block;
    const char* trace;
    size_t calls;
  } const cases[] = {
      {"fader by running status", true, "B0 02 7F 22 60", "Multi-msg:5\n", 1},
      {"lamp zone and port", true, "B0 0C 0E B0 2C 43", "Multi-msg:6\n", 1},
      {"one short message", true, "B0 0C 0E", "", 0},
      {"strip name", true, "F0 00 00 66 05 00 10 00 4B 69 63 6B F7", "", 1},
      {"offline lamp", false, "B0 0C 0E B0 2C 43", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RIG rig;
    if (c.online) {
      rig.receive({0x90, 0x10, 0x7F});
      ASSERT_TRUE(rig.proto.IsOnline());
      rig.rec.clear();
    }
    cleartrace();
    rig.receive(hex(c.block));
    EXPECT_EQ(tracetext(), c.trace);
    EXPECT_EQ(rig.rec.calls.size(), c.calls);
  }
}

}  // namespace
