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
#include "platform/namedmutex.h"
#include "platform/registry.h"
#include "tests/panel/peer.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path DEMO =
    fs::path(KVX_TEST_DATA).parent_path().parent_path().parent_path() / "consoles" / "demo";
const fs::path TESK = fs::path(KVX_BINARY_DIR) / "app" / "tesk";
const fs::path XMCC = fs::path(KVX_BINARY_DIR) / "tests" / "tools" / "xmcc";
const fs::path TESKCFG = fs::path(KVX_BINARY_DIR) / "app" / "teskcfg";
constexpr const char* DEMOFILES[] = {"korvoc01.xmc", "hardware.xmc", "THUengine.xmc",
                                     "monitor.xmc",  "video.xmc",    "views.xmc",
                                     "micpre.xmc",   "gpio.xmc"};
// The last thread the start starts.
constexpr const char* STARTED = "Started <Monitor Out> thread";

// A running program with its standard error read through a pipe.
struct CHILD {
  pid_t pid = -1;
  int errfd = -1;
  std::string err;

  // Reads standard error until the text appears, the program ends or the time is up.
  bool waitfor(const std::string& text, int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (err.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{errfd, POLLIN, 0};
      if (::poll(&p, 1, int(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = ::read(errfd, buf, sizeof buf);
      if (n <= 0) return err.find(text) != std::string::npos;
      err.append(buf, size_t(n));
    }
    return true;
  }
  // Waits for the end; the exit code, -1 when it did not end in time (then killed).
  int wait(int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      waitfor("\x01never", 0);
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
      }
      ::usleep(20000);
    }
    char buf[4096];
    ssize_t n;
    while ((n = ::read(errfd, buf, sizeof buf)) > 0) err.append(buf, size_t(n));
    ::close(errfd);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

CHILD spawn(const fs::path& program, const std::vector<std::string>& args, const fs::path& cwd,
            const fs::path& home, const std::vector<std::string>& extra = {}) {
  int pipefd[2];
  EXPECT_EQ(::pipe2(pipefd, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + (home / "run").string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string(),
                                  "KVX_REGISTRY_ROOT=" + (home / "registry").string(),
                                  "HOME=" + home.string(), "ASAN_OPTIONS=detect_leaks=1",
                                  // broadcasts stay on the host
                                  "KVX_NET_BROADCAST=127.255.255.255"};
  env.insert(env.end(), extra.begin(), extra.end());
  fs::create_directories(home / "run");
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> all = {program.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  CHILD child;
  EXPECT_EQ(::posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(),
                          envp.data()),
            0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[1]);
  child.errfd = pipefd[0];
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
    for (const char* f : DEMOFILES) fs::copy_file(DEMO / f, root / "x_THU" / f);
    fs::create_directories(root / "cfg");
    writeconfiguration(DEMO / "configuration.txt");
  }
  // Writes cfg/Default THU.cfg from a parameter list with the configuration tool.
  void writeconfiguration(const fs::path& list) {
    CHILD tool = spawn(TESKCFG, {list.string(), (root / "cfg" / "Default THU.cfg").string()},
                       root, root);
    ASSERT_EQ(tool.wait(30), 0) << tool.err;
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

}  // namespace

TEST_F(TeskTest, StartsOnTheDemoConsoleAndStopsOnSigterm) {
  // Started from another folder: the working folder follows the program file.
  CHILD child = spawn(root / "debug_thu" / "tesk", {"-pab", "-X"}, fs::temp_directory_path(),
                      root);
  ASSERT_TRUE(child.waitfor(STARTED, 60)) << child.err;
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
  EXPECT_NE(child.err.find("cfg\\Default THU.cfg\nCan't open"), std::string::npos) << child.err;
  EXPECT_EQ(child.err.find("Started <"), std::string::npos) << child.err;
}

TEST_F(TeskTest, AnEngineThisBuildDoesNotDriveEndsTheStart) {
  std::ofstream(root / "other.txt") << "Engine type~ = Pro Tools (HUI)\n";
  writeconfiguration(root / "other.txt");
  CHILD child = spawn(root / "debug_thu" / "tesk", {"-pab"}, root, root);
  EXPECT_EQ(child.wait(60), 1) << child.err;
  EXPECT_NE(child.err.find("Default THU\nSubsystem only supports Tolmar + HUI"),
            std::string::npos)
      << child.err;
}

// The inodes of the UDP sockets bound to the port (from /proc/net/udp).
std::vector<std::string> udpinodes(uint16_t port) {
  std::ifstream table("/proc/net/udp");
  std::vector<std::string> inodes;
  std::string line;
  std::getline(table, line);
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
        timeout >> inode;
    if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0)
      inodes.push_back(inode);
  }
  return inodes;
}

// Whether the process holds a socket of one of the inodes.
bool holdssocket(pid_t pid, const std::vector<std::string>& inodes) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::string target = fs::read_symlink(fd.path(), ec).string();
    for (const std::string& inode : inodes)
      if (target == "socket:[" + inode + "]") return true;
  }
  return false;
}

TEST_F(TeskTest, ASecondStartOfTheSameInstanceEndsAndAnotherInstanceRunsInactive) {
  CHILD first = spawn(root / "debug_thu" / "tesk", {"-pab", "-X"}, root, root);
  ASSERT_TRUE(first.waitfor(STARTED, 60)) << first.err;

  CHILD again = spawn(root / "debug_thu" / "tesk", {"-pab"}, root, root);
  EXPECT_EQ(again.wait(60), 1) << again.err;
  EXPECT_NE(again.err.find("Korvo A/V tesk_thu.exe [0] already running !!"), std::string::npos)
      << again.err;
  EXPECT_EQ(again.err.find("Started <"), std::string::npos) << again.err;

  CHILD other = spawn(root / "debug_thu" / "tesk", {"-pab", "-I2"}, root, root);
  ASSERT_TRUE(other.waitfor(STARTED, 60)) << other.err;
  EXPECT_FALSE(holdssocket(other.pid, udpinodes(47526)))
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
  const int offset = -(10000 + (::getpid() % 1000) * 8);
  const std::vector<std::string> net = {"KVX_NET_BINDADDR=127.0.0.1", "KVX_NET_PANELNET=127.10",
                                        "KVX_NET_PORTOFFSET=" + std::to_string(offset),
                                        "QT_QPA_PLATFORM=offscreen"};
  const uint16_t port = uint16_t(47526 + offset);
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
  ASSERT_TRUE(unit.start("1.3", port, "127.0.0.1"));
  unit.command("silence all on");  // the unit never reports itself alive

  CHILD taker = spawn(root / "debug_thu" / "tesk", {"-pab", "-X"}, root, root, net);
  ASSERT_TRUE(taker.waitfor(STARTED, 60)) << taker.err;
  EXPECT_FALSE(holdssocket(taker.pid, udpinodes(port))) << "inactive: the port stays the giver's" << taker.err;

  // The giver lets go of both, hands its unit positions over and names the taker.
  ::close(held);
  giver.release();
  coex("HWPositions", "1=3 ");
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
      [](const paneltest::JSON& j) { return j.has("to") && j["to"].text == "1.3"; }, 20000);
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
  CHILD child = spawn(XMCC, args, DEMO, home);
  EXPECT_EQ(child.wait(60), 0) << child.err;
  fs::remove_all(home);
}
