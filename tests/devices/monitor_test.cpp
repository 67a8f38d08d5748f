// The monitor controller driver against tests/peers/monitor_unit.py on the far end of a
// socat pseudo-terminal pair: the frames byte for byte, and the values of bound objects.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "links/devicelinks.h"
#include "platform/registry.h"
#include "tests/devices/devicepeer.h"
#include "tests/net/nettestutil.h"
#include "tests/support/consoletree.h"
#include "tests/support/eventually.h"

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

// ---- "Monitor Out" on a started console ----

// A monitor that records each value the thread hands it: the object code, the index, the
// reserved word, the value, and the wait's result apart.
std::mutex monitormutex;
std::vector<std::string> monitorcalls;
std::vector<int> monitorwaits;
class RECMONITOR : public MONIFACE {
 public:
  int32_t setvalue(int32_t code, int32_t index, int32_t reserved, int32_t value, int32_t waited) override {
    std::lock_guard<std::mutex> hold(monitormutex);
    monitorcalls.push_back(std::to_string(code) + "," + std::to_string(index) + "," +
                           std::to_string(reserved) + "," + std::to_string(value));
    monitorwaits.push_back(waited);
    return 0;
  }
};
MONIFACE* recordingmonitor(int version) { return version == DEVICE_IFACEVERSION ? new RECMONITOR : nullptr; }
MONIFACE* throwingmonitor(int) { throw "no controller on COM4"; }

// Two channels whose level goes to the monitor as it is (code 1, the channel as index) and,
// through the level table by the 'R' format, as the index of the nearest entry (code 6,
// index 9); the solo key goes through the table as the entry at its value (code 5).
const char* const MONITORCONSOLE = R"(
MAPPINGS {
  TABLE LEVELS ( count=4 ) {
    DATA "0, 40.7, 80, 127"
  }
}
HIERARCHY {
  SECTION MIX {
    SECTION CHAN ( count=2 ) {
      OBJECT LEVEL ( range=128 )
      OBJECT SOLO ( range=2 )
    }
  }
}
CONNECTION {
  SECTION MIX {
    SECTION CHAN {
      OBJECT LEVEL {
        MONITOR ( p1=1 p2=CHAN )
        MONITOR ( p1=6 p2=9 table=LEVELS format="R%d" )
      }
      OBJECT SOLO {
        MONITOR ( p1=5 p2=CHAN+2 table=LEVELS )
      }
    }
  }
}
)";

class MonitorOutMT : public nettest::NETFIXTURE {
 protected:
  void start(MONIFACE* (*creator)(int)) {
    {
      std::lock_guard<std::mutex> hold(monitormutex);
      monitorcalls.clear();
      monitorwaits.clear();
    }
    saved = workingconfig;
    workingconfig.monitorkind = 1;
    core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    installdevices(*core);
    core->devicecreators.createmoniface = creator;
    core->init();
    ASSERT_TRUE(buildconsole(*core, MONITORCONSOLE));
    core->setready(true);
  }
  void TearDown() override {
    if (core) {
      core->stopthreads();
      core.reset();
    }
    workingconfig = saved;
    NETFIXTURE::TearDown();
  }
  AOBJECT* object(const char* path, int i1) { return core->getobject(findtypepath(path), i1); }
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> hold(monitormutex);
    return monitorcalls;
  }

  CONFIGVALUES saved;
  std::unique_ptr<VORTHANE> core;
};

TEST_F(MonitorOutMT, BoundValuesReachTheDeviceThroughTheirTables) {
  start(recordingmonitor);
  ASSERT_NE(core->devices.monitor, nullptr);
  struct STEP {
    const char* path;
    int channel;
    int32_t value;
    std::vector<std::string> calls;  // what the device is handed for it, in order
  };
  const STEP steps[] = {
      {"MIX/CHAN/LEVEL", 1, 70, {"1,1,0,70", "6,9,0,2"}},   // 70 lies nearest to 80
      {"MIX/CHAN/LEVEL", 0, 127, {"1,0,0,127", "6,9,0,3"}},
      {"MIX/CHAN/SOLO", 1, 1, {"5,3,0,40"}},                // the entry 40.7, truncated
      {"MIX/CHAN/LEVEL", 1, 20, {"1,1,0,20", "6,9,0,0"}},   // 20 is nearer 0 than 40.7
  };
  std::vector<std::string> expected;
  for (const STEP& s : steps) {
    SCOPED_TRACE(std::string(s.path) + " " + std::to_string(s.value));
    object(s.path, s.channel)->change(s.value, SRC_UI);
    expected.insert(expected.end(), s.calls.begin(), s.calls.end());
    ASSERT_TRUE(eventually([&] { return calls().size() >= expected.size(); })) << calls().size();
    EXPECT_EQ(calls(), expected);
  }
  // Each value went out once: woken by its event (1), or by the wait's time-out (-1) that
  // found it queued already.
  std::lock_guard<std::mutex> hold(monitormutex);
  EXPECT_EQ(monitorwaits.size(), expected.size());
  for (int w : monitorwaits) EXPECT_TRUE(w == 1 || w == -1) << w;
}

// A monitor whose creation failed leaves no device, and "Monitor Out" runs all the same: the
// values of the monitor bindings are taken off their queue and dropped.
TEST_F(MonitorOutMT, AfterAFailedCreationTheThreadRunsAndDropsTheValues) {
  nettest::cleartrace();
  start(throwingmonitor);
  EXPECT_EQ(core->devices.monitor, nullptr);
  EXPECT_NE(traced().find("Monitor problem: no controller on COM4"), std::string::npos) << traced();
  AOBJECT* level = object("MIX/CHAN/LEVEL", 0);
  level->change(50, SRC_UI);
  object("MIX/CHAN/SOLO", 1)->change(1, SRC_UI);
  // Drained: the head gone and every binding unlinked, read under the queue's lock, which
  // the thread holds from taking the head to clearing its link.
  SUBOBJQUEUE& queue = core->queues.monitorqueue;
  auto drained = [&] {
    SCOPEDLOCK hold(queue.lock);
    if (queue.head.load() != nullptr) return false;
    for (SUBOBJECT* b = level->subobjects; b != nullptr; b = b->next)
      if (b->queuelink != 0u) return false;
    return true;
  };
  ASSERT_TRUE(eventually(drained)) << "the queue is drained";
  // A later value is taken off as well.
  level->change(51, SRC_UI);
  ASSERT_TRUE(eventually(drained));
  EXPECT_TRUE(calls().empty());
}

}  // namespace
