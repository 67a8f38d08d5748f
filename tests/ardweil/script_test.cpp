// scripts/ardweil as a user runs it, from a tree that holds no build folder: it lays out the
// demo installation and starts the monitor, whose console program comes up; run again, it
// ends the first run's programs and lays the installation out afresh; "--stop" ends this
// installation's programs and nothing else. The programs are the test build's (KVX_PROGRAMS),
// so nothing is compiled; every wait has its time limit.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/namedmutex.h"
#include "tests/ardweil/ardweilfixture.h"
#include "tests/support/programrun.h"
#include "tests/support/testports.h"

namespace {

using namespace ardweiltest;

class Script : public ARDWEILFIXTURE {
 protected:
  void SetUp() override {
    ARDWEILFIXTURE::SetUp();
    // The tree as a clone has it: the scripts and the demo console, no build folder.
    clone = tmp / "clone";
    fs::create_directories(clone);
    for (const char* part : {"scripts", "consoles"})
      fs::copy(fs::path(KVX_SOURCE_DIR) / part, clone / part, fs::copy_options::recursive);
    work = fs::canonical(clone) / "build" / "ardweil";
    setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);  // the installation's mutexes
    testports::claim();
  }
  void TearDown() override {
    // Whatever a failure left running.
    endprograms(tmp, 10000);
    for (pid_t p : children) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    ARDWEILFIXTURE::TearDown();
  }

  // True once the child has ended (it is then reaped and forgotten); status when given.
  bool ended(pid_t pid, int* status = nullptr) {
    int s = 0;
    const pid_t r = waitpid(pid, &s, WNOHANG);
    if (r == pid && status != nullptr) *status = s;
    if (r == pid || r < 0) std::erase(children, pid);
    return r == pid || r < 0;
  }

  // bash scripts/ardweil with args, its output into log; nothing of a display, every
  // socket on loopback.
  pid_t spawn(const std::vector<std::string>& args) {
    const std::string script = (clone / "scripts" / "ardweil").string();
    const std::string logfile = (tmp / "script.log").string();
    const std::string programs = KVX_BINARY_DIR;
    const pid_t pid = programrun::spawnscript(
        script, args, logfile, true, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
        {{"KVX_PROGRAMS", programs},
         {"KVX_NET_BINDADDR", "127.0.0.1"},
         {"KVX_NET_BROADCAST", "127.255.255.255"},
         {"KVX_NET_PANELNET", "127.10"},
         {"KVX_NET_PORTOFFSET", std::to_string(testports::current())}});
    if (pid > 0) children.push_back(pid);
    return pid;
  }
  std::string log() const {
    std::ifstream in(tmp / "script.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path console() const { return work / "Korvo Console" / "tesk_thu"; }
  fs::path monitor() const { return work / "Korvo Console" / "Ardweil" / "ardweil"; }
  // This installation's console program, once it runs and holds its mutex.
  pid_t consolerunning() const {
    const std::vector<pid_t> found = runningfrom(console());
    if (found.size() != 1 || !plat::namedmutexheld("Korvo_A_V_Tesk_Unique_Instance")) return 0;
    return found[0];
  }

  fs::path clone, work;
  std::vector<pid_t> children;
};

}  // namespace

TEST_F(Script, RunsTwiceFromACleanTreeAndStopsOnlyItsOwnPrograms) {
  pid_t consoles[2] = {0, 0};
  pid_t monitors[2] = {0, 0};
  for (int run = 0; run < 2; run++) {
    SCOPED_TRACE(run);
    monitors[run] = spawn({});
    ASSERT_GT(monitors[run], 0);
    // The run's own monitor (the script becomes it) and a console program it started: the
    // second run first ends the first run's.
    ASSERT_TRUE(within(120000, [&] {
      consoles[run] = consolerunning();
      return consoles[run] != 0 && (run == 0 || consoles[run] != consoles[0]) &&
             runningfrom(monitor()) == std::vector<pid_t>{monitors[run]};
    })) << log();
    EXPECT_FALSE(ended(monitors[run])) << "the monitor runs on: " << log();
    if (run == 1) {
      EXPECT_TRUE(ended(monitors[0])) << "the second run ended the first run's monitor";
      EXPECT_NE(kill(consoles[0], 0), 0) << "and its console program";
    }
  }
  // Beside the description files lie the files the console program reads at its start: the
  // current set's load copies the strip picture into temp without a word.
  EXPECT_TRUE(within(60000, [&] { return fs::exists(work / "Korvo Console" / "temp" / "vfd.bmp"); })) << log();
  // (both programs write to the installation's log, not to the script's terminal)
  std::string programs;
  {
    std::ifstream in(work / "ardweil.log");
    programs.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(programs.find("Started <"), std::string::npos) << programs;
  EXPECT_EQ(log().find("Started <"), std::string::npos) << log();
  for (const char* complaint : {"Can't open for read", "File copy failed", "Copy fail"})
    EXPECT_EQ(programs.find(complaint), std::string::npos) << complaint << "\n" << programs;
  // A program of another installation, under the same name, is left alone.
  const fs::path other = tmp / "other" / "tesk_thu";
  fs::create_directories(other.parent_path());
  fs::copy_file("/bin/sleep", other);
  const pid_t stranger = fork();
  if (stranger == 0) {
    execl(other.c_str(), "tesk_thu", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(stranger, 0);
  children.push_back(stranger);
  ASSERT_TRUE(within(10000, [&] { return runningfrom(other).size() == 1; }));
  const pid_t stop = spawn({"--stop"});
  int status = -1;
  ASSERT_TRUE(within(60000, [&] { return ended(stop, &status); })) << log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log();
  EXPECT_TRUE(within(5000, [&] { return ended(monitors[1]); }));
  EXPECT_TRUE(runningfrom(console()).empty());
  EXPECT_FALSE(ended(stranger)) << "another installation's program runs on";
}
