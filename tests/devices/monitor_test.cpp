// The monitor controller driver against tests/peers/monitor_unit.py on the far end of a
// socat pseudo-terminal pair: the frames byte for byte, and the values of bound objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/valuetable.h"
#include "core/subobject.h"
#include "foundation/records.h"
#include "links/devicelinks.h"
#include "platform/registry.h"
#include "tests/devices/devicepeer.h"
#include "tests/net/nettestutil.h"

namespace {

using nettest::traced;

std::string hexframe(const uint8_t* f, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; i++) {
    std::snprintf(b, sizeof b, i ? " %02X" : "%02X", f[i]);
    s += b;
  }
  return s;
}

TEST(MonitorFrames, TheInputTablesAndLevelLimits) {
  // Without a line: only the image and its frames.
  struct CASE {
    int32_t code, index, value;
    const char* frame;
  };
  const CASE cases[] = {
      {5, 0, 1, "02 40 80 89 C0 89 03"},  // source 0: tape flag 0 sets bit 3
      {5, 2, 1, "02 40 80 91 C0 91 03"},  // variant 1
      {5, 3, 1, "02 40 80 A1 C0 A1 03"},  // variant 2
      {5, 9, 1, "02 40 80 A8 C0 A8 03"},  // other: input none, tape flag 0
      {6, 1, 1, "02 40 80 AC C0 AC 03"},  // tape B, tape flag 0
      {6, 3, 1, "02 40 80 A4 C0 A4 03"},  // tape B, tape flag 1
      {6, 9, 0, "02 40 80 A4 C0 A4 03"},  // value 0: nothing changes
      {11, 0, 1, "02 40 C0 A4 C0 E4 03"},
      {2, 0, 1, "02 40 C0 A4 F0 94 03"},
      {0, 5, 1, "02 40 CC A4 F0 A0 03"},
  };
  AUDIENT_MONITOR m;
  uint8_t f[7];
  m.stateframe(f);
  EXPECT_EQ(hexframe(f, 7), "02 40 80 81 C0 81 03");
  for (const CASE& c : cases) {
    m.setvalue(c.code, c.index, 0, c.value, 0);
    m.stateframe(f);
    EXPECT_EQ(hexframe(f, 7), c.frame) << c.code << "/" << c.index;
  }
  uint8_t l[6];
  for (auto [value, frame] : {std::pair{-5, "02 80 80 80 80 03"}, std::pair{64, "02 C0 80 80 C0 03"},
                              std::pair{200, "02 FF 80 80 FF 03"}}) {
    m.setvalue(1, 0, 0, value, 0);
    m.levelframe(l);
    EXPECT_EQ(hexframe(l, 6), frame) << value;
  }
}

TEST(MonitorFrames, BoundValuesThroughTheirTable) {
  VALUETABLE table("LEVELS", 4);
  const double values[] = {0, 40.7, 80, 127};
  for (int i = 0; i < 4; i++) table.values[i] = values[i];
  table.computemidpoints();
  SUBOBJECT_MONITOR b;
  EXPECT_EQ(monitorvalue(b, 3), 3) << "no table: the value itself";
  b.table = &table;
  EXPECT_EQ(monitorvalue(b, 1), 40) << "the entry, truncated";
  EXPECT_EQ(monitorvalue(b, 9), 127) << "the index limited to the table";
  b.format = "R%d";
  EXPECT_EQ(monitorvalue(b, 70), 2) << "'R': the index of the nearest entry";
  EXPECT_EQ(monitorvalue(b, 10), 0);
}

class MonitorUnitMT : public nettest::NETFIXTURE {
 protected:
  void SetUp() override {
    NETFIXTURE::SetUp();
    ASSERT_TRUE(pair.start(folder));
    plat::REGKEY key;
    ASSERT_TRUE(key.create(SERIALPORTSKEY));
    ASSERT_TRUE(key.setstring("COM4", pair.a));
    ASSERT_TRUE(unit.start({"python3", peerscript("monitor_unit.py"), pair.b}));
    ASSERT_NE(unit.waitfor("ready"), "");
    saved = workingconfig;
    workingconfig.monitorport = 4;
  }
  void TearDown() override {
    monitor.reset();
    unit.stop();
    pair.socat.stop();
    workingconfig = saved;
    NETFIXTURE::TearDown();
  }
  // The next frame's line from the unit.
  std::string nextframe() {
    std::string line;
    EXPECT_TRUE(unit.readline(line));
    EXPECT_NE(line.find("\"faults\": []"), std::string::npos) << line;
    return line;
  }

  PTYPAIR pair;
  CHILD unit;
  CONFIGVALUES saved;
  std::unique_ptr<MONIFACE> monitor;
};

TEST_F(MonitorUnitMT, FramesOnTheLine) {
  tracemask |= 4;
  monitor.reset(createmoniface(DEVICE_IFACEVERSION));
  ASSERT_NE(monitor, nullptr);
  EXPECT_NE(nextframe().find("\"state\", \"bytes\": \"02 40 80 81 C0 81 03\""),
            std::string::npos);
  monitor->setvalue(0, 2, 0, 1, 0);
  EXPECT_NE(nextframe().find("02 40 83 81 C0 84 03"), std::string::npos);
  EXPECT_NE(traced().find("audient 40  83  81  c0"), std::string::npos) << traced();
  monitor->setvalue(1, 0, 0, 200, 0);
  EXPECT_NE(nextframe().find("\"level\", \"bytes\": \"02 FF 80 80 FF 03\""), std::string::npos);
  // These two send nothing: the next frame on the line is mono's.
  monitor->setvalue(5, 2, 0, 0, 0);
  monitor->setvalue(0, 6, 0, 1, 0);
  monitor->setvalue(2, 0, 0, 1, 0);
  EXPECT_NE(nextframe().find("02 40 83 81 F0 B4 03"), std::string::npos);
  EXPECT_NE(traced().find("AUDIENT_MONITOR::setvalue MONOBJ_SPEAKER_ON 6"), std::string::npos);
}

TEST_F(MonitorUnitMT, NoDeviceWithoutItsPortOrVersion) {
  workingconfig.monitorport = 5;  // not mapped: /dev/ttyS4, not there
  if (::access("/dev/ttyS4", F_OK) == 0) GTEST_SKIP() << "the host has a /dev/ttyS4";
  EXPECT_EQ(createmoniface(DEVICE_IFACEVERSION), nullptr);
  EXPECT_NE(traced().find("Serial open failed COM5"), std::string::npos) << traced();
  EXPECT_EQ(createmoniface(1001), nullptr);
  EXPECT_NE(traced().find("Incompatible software verison for Audient Monitor Interface"),
            std::string::npos);
}

}  // namespace
