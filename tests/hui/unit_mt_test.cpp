// A unit decoding on the receive thread while other threads read its texts and send.
#include "hui/korvohui.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/hui/huitest.h"

namespace {

using namespace huitest;

// Checks every message as it is sent: whole, and no byte the link would take for framing.
class CHECKINGCOMMS : public IHUICommsCallback {
 public:
  // Both counters are atomic because SendMidi runs on the receiving thread as well as on the two
  // workers.
  std::atomic<int> messages{0};
  std::atomic<int> bad{0};
  int SendMidi(int, const uint8_t* bytes, int n) override {
    bool ok = n == 3 || n == 6 || (n >= 2 && bytes[0] == 0xF0 && bytes[n - 1] == 0xF7);
    // Bytes between the first and the last must be data bytes below 0x80. A six-byte message is
    // two three-byte ones joined, so its index 3 is the second status byte and is let through.
    for (int i = 1; ok && i < n - 1; ++i) ok = bytes[i] < 0x80 || (n == 6 && i == 3);
    messages.fetch_add(1);
    if (!ok) bad.fetch_add(1);
    return n;
  }
};

class HuiUnitMT : public HUITEST {};

TEST_F(HuiUnitMT, DecodingWhileTwoThreadsReadNamesAndSend) {
  MANAGERREC mgr;  // answers and records from any thread
  CHECKINGCOMMS comms;
  CKorvoHUI unit;
  unit.SetManager(&mgr, 0);
  unit.SetCommsCallback(&comms, 0);
  uint8_t ping[] = {0x90, 0x00, 0x00};
  unit.ReceiveMidi(ping, 3);
  // The unit must be online before the threads start, since an offline unit decodes pings and
  // nothing else.
  ASSERT_TRUE(unit.IsUnitOnline());

  // the DAW's side: names, lamps, faders, rings, a parameter page, time code
  std::vector<std::vector<uint8_t>> stream;
  const char* names[] = {"Kick", "Snr ", "HiHt", "Bass"};
  for (int i = 0; i < 4; ++i) {
    std::vector<uint8_t> m = {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10};
    // Message i gives strip s the name at (i + s) % 4, so strip 0 goes Kick, Snr, HiHt, Bass and
    // its text changes while the workers read it.
    for (int s = 0; s < 8; ++s) {
      m.push_back(static_cast<uint8_t>(s));
      for (int c = 0; c < 4; ++c) m.push_back(static_cast<uint8_t>(names[(i + s) % 4][c]));
    }
    m.push_back(0xF7);
    stream.push_back(m);
  }
  stream.push_back({0xB0, 0x0C, 0x1C, 0xB0, 0x2C, 0x40});  // parameter edit lit
  for (const char* text : {"Page 1/ 3 EQ3 1-Band             (Ins 1)Gain+3.0  Freq 1k00 Q    0.70 Type Bell ",
                           "Page 2/ 3 EQ3 1-Band             (Ins 2)Gain-1.0  Freq 2k00 Q    1.20 Type Shlf "}) {
    std::vector<uint8_t> m = {0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x12};
    // The 80 characters go out as eight zones of ten, each led by its zone number; zones 4 to 7
    // are the lower line with the four parameters.
    for (int z = 0; z < 8; ++z) {
      m.push_back(static_cast<uint8_t>(z));
      for (int c = 0; c < 10; ++c) m.push_back(static_cast<uint8_t>(text[z * 10 + c]));
    }
    m.push_back(0xF7);
    stream.push_back(m);
  }
  stream.push_back({0xB0, 0x02, 0x7F, 0x22, 0x60, 0xA0, 0x03, 0x1B, 0xB0, 0x12, 0x46});
  stream.push_back({0xB0, 0x0C, 0x02, 0xB0, 0x2C, 0x47, 0xB0, 0x0C, 0x02, 0xB0, 0x2C, 0x07});
  stream.push_back({0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x11, 1, 2, 3, 4, 5, 6, 7, 8, 0xF7});
  stream.push_back({0x90, 0x00, 0x00});

  std::atomic<bool> done{false};
  std::thread receiver([&] {
    for (int round = 0; round < 300; ++round)
      for (const auto& m : stream) unit.ReceiveMidi(m.data(), static_cast<int>(m.size()));
    done = true;
  });
  auto worker = [&](int seed) {
    int i = seed;
    while (!done) {
      // Names in the stream are four characters long, so a reader may see an empty name or a whole
      // one; another length would mean a copy taken halfway through a write.
      ASTRING n = unit.GetStripName(i % 8);
      EXPECT_TRUE(n.getlength() == 0 || n.getlength() == 4) << static_cast<const char*>(n);
      ASTRING v = unit.GetParameterValue(1 + 2 * (i % 4));
      EXPECT_TRUE(v.getlength() == 0 || v.getlength() == 6) << static_cast<const char*>(v);
      (void)unit.GetInsertName(i % 4);
      (void)unit.GetPluginTitle();
      (void)unit.GetOutputText(i % 8);
      (void)unit.GetTimecodeText();
      unit.SetFaderPosition(i % 8, (i * 37) % 512);
      unit.SetFaderTouch(i % 8, i & 1);
      unit.TurnVpot(0x40 + i % 8, (i % 7) - 3);
      unit.PressSwitch(0x0E03, i & 1);
      if (seed == 0) unit.UnitTick();
      ++i;
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  // The receiver sets done after its last round, which lets both workers leave their loops.
  receiver.join();
  a.join();
  b.join();
  EXPECT_GT(comms.messages.load(), 0);
  EXPECT_EQ(comms.bad.load(), 0);
  EXPECT_EQ(unit.GetStripName(0).getlength(), 4);
}

}  // namespace
