// The console program on the demo console: it starts in the working folder above its build
// folder, reads its configuration from cfg, compiles and starts the console, and stops
// cleanly on SIGTERM; a compile error stops the start with the compile message, a
// configuration that does not load or that this build does not drive stops it with the
// configuration's message. The demo console builds through xmcc.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <cstdio>
#include <string>
#include <vector>

#include "app/coexist.h"
#include "foundation/configvalues.h"
#include "foundation/records.h"
#include "links/serialport.h"
#include "platform/namedmutex.h"
#include "platform/registry.h"
#include "tests/panel/peer.h"
#include "tests/support/programrun.h"
#include "tests/support/testports.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path TESKDEMO =
    fs::path(KVX_TEST_DATA).parent_path().parent_path().parent_path() / "consoles" / "demo";
const fs::path TESK = fs::path(KVX_BINARY_DIR) / "app" / "tesk";
const fs::path XMCC = fs::path(KVX_BINARY_DIR) / "tests" / "tools" / "xmcc";
const fs::path TESKCFG = fs::path(KVX_BINARY_DIR) / "app" / "teskcfg";
constexpr const char* DEMOFILES[] = {"korvoc01.xmc", "hardware.xmc", "THUengine.xmc",
                                     "monitor.xmc",  "video.xmc",    "views.xmc",
                                     "micpre.xmc",   "gpio.xmc"};
// The last thread the start starts.
constexpr const char* STARTED = "Started <Monitor Out> thread";

using programrun::CHILD;
using programrun::holdssocket;
using programrun::udpinodes;

// The programs' sockets on loopback, on ports this process holds (the tests start consoles
// side by side).
std::vector<std::string> loopback() {
  return {"KVX_NET_BINDADDR=127.0.0.1", "KVX_NET_PANELNET=127.10",
          "KVX_NET_PORTOFFSET=" + std::to_string(testports::current())};
}

CHILD spawn(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
            const fs::path& home, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> env = loopback();
  env.insert(env.end(), extra.begin(), extra.end());
  CHILD child = programrun::spawn(program, args, cwd, home, env);
  EXPECT_GE(child.pid, 0) << program;
  return child;
}

class TeskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(TESK)) << TESK;
    root = fs::temp_directory_path() /
           ("kvx_tesk_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    // The program file lies in a build folder below the working folder; the description
    // files in the engine's folder of the working folder.
    fs::create_directories(root / "debug_thu");
    fs::copy_file(TESK, root / "debug_thu" / "tesk");
    fs::create_directories(root / "x_THU");
    for (const char* f : DEMOFILES) fs::copy_file(TESKDEMO / f, root / "x_THU" / f);
    fs::create_directories(root / "cfg");
    writeconfiguration(TESKDEMO / "configuration.txt");
    testports::claim();
  }
  // Writes cfg/Default THU.cfg from a parameter list with the configuration tool.
  void writeconfiguration(const fs::path& list) {
    CHILD tool = spawn(TESKCFG, {list.string(), (root / "cfg" / "Default THU.cfg").string()},
                       root, root);
    ASSERT_EQ(tool.wait(30), 0) << tool.err;
  }
  void TearDown() override { fs::remove_all(root); }
  // The console program started and waited for until it says `text`; when it said instead
  // that a port was another program's (taken after the offset was checked), it is ended and
  // started again on another offset. False (the child's output in err) when it did not say
  // the text within the time.
  bool start(CHILD& child, const std::vector<std::string>& args, const fs::path& cwd, const char* text,
             const std::vector<std::string>& extra = {}) {
    for (int attempt = 1;; ++attempt) {
      child = spawn(root / "debug_thu" / "tesk", args, cwd, root, extra);
      const bool said = child.waitfor(text, 60);
      if (child.err.find("Address already in use") == std::string::npos || attempt == testports::STARTS) return said;
      std::fprintf(stderr, "tesk: a port was taken, another offset:\n%s", child.err.c_str());
      ::kill(child.pid, SIGKILL);
      child.wait(30);
      testports::another();
    }
  }
  fs::path root;
};

}  // namespace

TEST_F(TeskTest, StartsOnTheDemoConsoleAndStopsOnSigterm) {
  // Started from another folder: the working folder follows the program file.
  CHILD child;
  ASSERT_TRUE(start(child, {"-pab", "-X"}, fs::temp_directory_path(), STARTED)) << child.err;
  EXPECT_NE(child.err.find("Started <Local Engine Out> thread"), std::string::npos);
  EXPECT_EQ(child.err.find("Started <Disable Media Sense> thread"), std::string::npos)
      << "-pab starts no media-sense thread";
  EXPECT_EQ(child.err.find("Compile error"), std::string::npos) << child.err;
  ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
  EXPECT_EQ(child.wait(30), 0) << child.err;
  EXPECT_EQ(child.err.find("did not exit"), std::string::npos) << child.err;
  for (const char* sub : {"cfg", "config", "temp", "patches"})
    EXPECT_TRUE(fs::is_directory(root / sub)) << sub;
  std::ifstream log(root / "logfile.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Stop signal 15"), std::string::npos) << text;
}

TEST_F(TeskTest, TheDemoStartsWithoutAFaultInItsDescriptionOrItsFiles) {
  // What the demo ships beside its description files lies in the working folder, as the
  // run script puts it: the start reads every file it needs and finds every member the
  // channels check.
  for (const char* f : {"defimage.bmp", "tesk_a_THU.ini"}) fs::copy_file(TESKDEMO / f, root / f);
  CHILD child;
  ASSERT_TRUE(start(child, {"-pab", "-X"}, root, "Console started")) << child.err;
  ASSERT_EQ(::kill(child.pid, SIGTERM), 0);
  EXPECT_EQ(child.wait(30), 0) << child.err;
  for (const char* fault : {"Assertion failed", "Can't open", "Compile error"})
    EXPECT_EQ(child.err.find(fault), std::string::npos) << fault << "\n" << child.err;
}

TEST_F(TeskTest, ACompileErrorStopsTheStartWithItsMessage) {
  std::ofstream(root / "x_THU" / "views.xmc") << "// broken\nVIEW ( name=v\n";
  CHILD child = spawn(root / "debug_thu" / "tesk", {}, root, root);
  EXPECT_EQ(child.wait(60), 1) << child.err;
  EXPECT_NE(child.err.find("Compile error -- "), std::string::npos) << child.err;
  EXPECT_NE(child.err.find("x_THU/views.xmc"), std::string::npos) << child.err;
  std::ifstream log(root / "logfile.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Compile error -- "), std::string::npos) << text;
}

TEST_F(TeskTest, WithoutAConfigurationFileTheStartEndsWithItsMessage) {
  fs::remove(root / "cfg" / "Default THU.cfg");
  CHILD child = spawn(root / "debug_thu" / "tesk", {"-pab"}, root, root);
  EXPECT_EQ(child.wait(60), 1) << child.err;
  EXPECT_NE(child.err.find("cfg/Default THU.cfg\nCan't open"), std::string::npos) << child.err;
  EXPECT_EQ(child.err.find("Started <"), std::string::npos) << child.err;
}

TEST_F(TeskTest, AnEngineThisBuildDoesNotDriveEndsTheStart) {
  std::ofstream(root / "other.txt") << "Engine type~ = Pro Tools (HUI)\n";
  writeconfiguration(root / "other.txt");
  CHILD child = spawn(root / "debug_thu" / "tesk", {"-pab"}, root, root);
  EXPECT_EQ(child.wait(60), 1) << child.err;
  // The file as the operator finds it in the working folder.
  EXPECT_NE(child.err.find("\ncfg/Default THU.cfg\nSubsystem only supports Tolmar + HUI\n"), std::string::npos)
      << child.err;
}

TEST_F(TeskTest, ASecondStartOfTheSameInstanceEndsAndAnotherInstanceRunsInactive) {
  CHILD first;
  ASSERT_TRUE(start(first, {"-pab", "-X"}, root, STARTED)) << first.err;

  CHILD again = spawn(root / "debug_thu" / "tesk", {"-pab"}, root, root);
  EXPECT_EQ(again.wait(60), 1) << again.err;
  EXPECT_NE(again.err.find("Korvo A/V tesk_thu.exe [0] already running !!"), std::string::npos)
      << again.err;
  EXPECT_EQ(again.err.find("Started <"), std::string::npos) << again.err;

  CHILD other = spawn(root / "debug_thu" / "tesk", {"-pab", "-I2"}, root, root);
  ASSERT_TRUE(other.waitfor(STARTED, 60)) << other.err;
  EXPECT_FALSE(holdssocket(other.pid, udpinodes(uint16_t(47526 + testports::current()))))
      << "an inactive instance leaves the console input port alone";

  ASSERT_EQ(::kill(other.pid, SIGTERM), 0);
  ASSERT_EQ(::kill(first.pid, SIGTERM), 0);
  EXPECT_EQ(other.wait(30), 0) << other.err;
  EXPECT_EQ(first.wait(30), 0) << first.err;
}

// The surface handed from a giving build (the test) to tesk: tesk starts inactive while the
// test holds the mutex and the console-input port, takes both over when NextEngine names it,
// and its panel outputs reach the unit whose position was handed over although the unit never
// said it was alive. A second, inactive instance ends itself once no slot offers its build.
TEST_F(TeskTest, TheSurfaceIsHandedOverBetweenProcesses) {
  const std::vector<std::string> net = {"QT_QPA_PLATFORM=offscreen"};
  const uint16_t port = uint16_t(47526 + testports::current());
  // The test shares the program's registry and runtime folder.
  ::setenv("KVX_REGISTRY_ROOT", (root / "registry").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  fs::create_directories(root / "run");
  auto coex = [](const char* name, const char* text) {
    plat::REGKEY key;
    ASSERT_TRUE(key.create(COEXISTENCEKEY));
    key.setstring(name, text);
  };
  auto coexread = [](const char* name) {
    plat::REGKEY key;
    std::string text = "<missing>";
    if (key.open(COEXISTENCEKEY)) key.getstring(name, text);
    return text;
  };
  coex("KEY0", "tesk_thu");
  coex("KEY1", "tesk_tlm");
  plat::NAMEDMUTEX giver;
  ASSERT_TRUE(giver.take("Korvo_A_V_Tesk_Unique_Instance"));  // the program's lock file
  const int held = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);  // not inherited by tesk
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = inet_addr("127.0.0.1");
  at.sin_port = htons(port);
  ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);

  paneltest::PEER unit;
  ASSERT_TRUE(unit.start("2.3", port, "127.0.0.1"));  // the demo's channel strip 3
  unit.command("silence all on");  // the unit never reports itself alive

  CHILD taker = spawn(root / "debug_thu" / "tesk", {"-pab", "-X"}, root, root, net);
  ASSERT_TRUE(taker.waitfor(STARTED, 60)) << taker.err;
  EXPECT_FALSE(holdssocket(taker.pid, udpinodes(port))) << "inactive: the port stays the giver's" << taker.err;

  // The giver lets go of both, hands its unit positions over and names the taker.
  ::close(held);
  giver.release();
  coex("HWPositions", "2=3 ");
  const auto handed = std::chrono::steady_clock::now();
  coex("NextEngine", "tesk_thu");
  bool bound = false;
  while (!bound && std::chrono::steady_clock::now() - handed < std::chrono::seconds(30)) {
    bound = holdssocket(taker.pid, udpinodes(port));
    if (!bound) ::usleep(2000);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              handed).count();
  ASSERT_TRUE(bound) << taker.err;
  std::printf("NextEngine written to port bound: %.1f ms\n", ms);
  EXPECT_EQ(coexread("NextEngine"), "");
  paneltest::JSON out = unit.waitrecord(
      [](const paneltest::JSON& j) { return j.has("to") && j["to"].text == "2.3"; }, 20000);
  EXPECT_TRUE(out.has("to")) << "the outputs are sent again to the handed-over unit";

  // A second instance of the build runs inactive and ends itself when no slot offers it.
  CHILD other = spawn(root / "debug_thu" / "tesk", {"-pab", "-X", "-I2"}, root, root, net);
  ASSERT_TRUE(other.waitfor(STARTED, 60)) << other.err;
  coex("KEY0", "");
  EXPECT_EQ(other.wait(60), 0) << other.err;

  ASSERT_EQ(::kill(taker.pid, SIGTERM), 0);
  EXPECT_EQ(taker.wait(30), 0) << taker.err;
  ::unsetenv("KVX_REGISTRY_ROOT");
  ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(DemoConsole, BuildsThroughXmcc) {
  ASSERT_TRUE(fs::exists(XMCC)) << XMCC;
  std::vector<std::string> args = {"--start"};
  for (const char* f : DEMOFILES) args.emplace_back(f);
  fs::path home = fs::temp_directory_path() / ("kvx_xmcc_" + std::to_string(::getpid()));
  CHILD child = spawn(XMCC, args, TESKDEMO, home);
  EXPECT_EQ(child.wait(60), 0) << child.err;
  fs::remove_all(home);
}

// On an empty settings store teskcfg --common shows the devices' start values: the mic
// preamps at the broadcast address, the monitor controller on COM1, no device chosen.
TEST_F(TeskTest, TeskcfgOnAnEmptyStoreShowsTheDevicesStartValues) {
  ASSERT_FALSE(fs::exists(root / "registry"));
  // The listing goes to standard output; the shell hands it to the captured error output.
  CHILD tool = spawn("/bin/sh", {"-c", "exec \"$0\" --common 1>&2", TESKCFG.string()}, root,
                     root);
  ASSERT_EQ(tool.wait(30), 0) << tool.err;
  EXPECT_EQ(tool.err,
            "ZemboExtensionBay = NONE\n"
            "RawModel = 0\n"
            "ExtBayIP = 00000000\n"
            "MonitorType = 0\n"
            "MonitorPort = 1\n"
            "VideoType = 0\n"
            "VideoIP = 00000000\n"
            "MicPreType = 0\n"
            "MicPreIP = ffffffff\n");
}

// The settings a user with real devices (and scripts/run for the scripted ones) gives through
// teskcfg land where the programs read them: the Common values as the console's start reads
// them, the serial port's device, the monitor program's hardware type. Bad values change
// nothing and say why.
TEST_F(TeskTest, TeskcfgSetsTheCommonValuesSerialPortsAndHardwareType) {
  struct CASE {
    std::vector<std::string> args;
    int code;
    const char* said;
  };
  const CASE cases[] = {
      {{"--common", "MonitorType=1", "MonitorPort=9", "VideoType=1", "VideoIP=127.0.0.3",
        "MicPreType=1", "MicPreIP=7f000004", "ZemboExtensionBay=rp", "ExtBayIP=127.0.0.5"},
       0, ""},
      {{"--common", "VideoIP=300.1.1.1"}, 2, "not a value of VideoIP"},
      {{"--common", "MonitorPort=COM3"}, 2, "not a value of MonitorPort"},
      {{"--common", "ZemboExtensionBay=UP"}, 2, "not a value of ZemboExtensionBay"},
      {{"--common", "Colour=1"}, 2, "not NAME=VALUE of a Common value"},
      {{"--common", "MonitorType"}, 2, "not NAME=VALUE of a Common value"},
      {{"--serial", "COM9=/dev/pts/77"}, 0, ""},
      {{"--serial", "COM0=/dev/pts/77"}, 2, "not COM<n>=DEVICE"},
      {{"--serial", "COM9="}, 2, "not COM<n>=DEVICE"},
      {{"--hardware-type", "3"}, 0, ""},
      {{"--hardware-type", "5"}, 2, "not a hardware type 0-4"},
      // Past the 32-bit range: no type, not the type it would wrap to (1 and 3).
      {{"--hardware-type", "4294967297"}, 2, "not a hardware type 0-4"},
      {{"--hardware-type", "-4294967293"}, 2, "not a hardware type 0-4"},
  };
  for (const CASE& c : cases) {
    CHILD tool = spawn(TESKCFG, c.args, root, root);
    EXPECT_EQ(tool.wait(30), c.code) << c.args[1] << tool.err;
    EXPECT_NE(tool.err.find(c.said), std::string::npos) << c.args[1] << tool.err;
  }
  ::setenv("KVX_REGISTRY_ROOT", (root / "registry").c_str(), 1);
  CONFIGVALUES read;
  read.loadcommon();
  EXPECT_EQ(read.monitorkind, 1);
  EXPECT_EQ(read.monitorport, 9);
  EXPECT_EQ(read.videokind, 1);
  EXPECT_EQ(read.videoaddr, 0x7F000003u);
  EXPECT_EQ(read.micprekind, 1);
  EXPECT_EQ(read.micpreaddr, 0x7F000004u);
  EXPECT_STREQ(extbaynames[read.extbaylayout], "RP");
  EXPECT_EQ(read.extbayaddr, 0x7F000005u);
  ASTRING device;
  EXPECT_TRUE(serialdevicepath("COM9", device));
  EXPECT_STREQ(static_cast<const char*>(device), "/dev/pts/77");
  plat::REGKEY monitor;
  uint32_t type = 0;
  EXPECT_TRUE(monitor.open(MONITORKEY) && monitor.getdword("HARDWARETYPE", type));
  EXPECT_EQ(type, 3u);
  ::unsetenv("KVX_REGISTRY_ROOT");
}

// A script standing in for the monitor program takes a console program's restart request as
// the monitor does: exit 0 when Restart was set, exit 1 when there was none (no key, no value,
// 0); either way the key exists afterwards with Restart 0, so that the console program can
// record its next request.
TEST_F(TeskTest, TeskcfgTakesARestartRequestOnce) {
  struct CASE {
    const char* what;
    int restart;  // -1: no key; -2: the key without the value
    int code;
  };
  const CASE cases[] = {{"no key", -1, 1}, {"no value", -2, 1}, {"none", 0, 1}, {"asked", 1, 0}, {"asked 7", 7, 0}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root / "registry");
    ::setenv("KVX_REGISTRY_ROOT", (root / "registry").c_str(), 1);
    plat::REGKEY key;
    if (c.restart != -1) {
      ASSERT_TRUE(key.create(COEXISTENCEKEY));
    }
    if (c.restart >= 0) {
      ASSERT_TRUE(key.setdword("Restart", uint32_t(c.restart)));
    }
    CHILD first = spawn(TESKCFG, {"--take-restart"}, root, root);
    EXPECT_EQ(first.wait(30), c.code) << first.err;
    EXPECT_EQ(first.err, "");
    uint32_t left = 99;
    ASSERT_TRUE(key.open(COEXISTENCEKEY) && key.getdword("Restart", left));
    EXPECT_EQ(left, 0u);
    CHILD again = spawn(TESKCFG, {"--take-restart"}, root, root);
    EXPECT_EQ(again.wait(30), 1) << "taken once";
    ::unsetenv("KVX_REGISTRY_ROOT");
  }
}
