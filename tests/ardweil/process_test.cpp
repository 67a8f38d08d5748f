// The monitor program as real processes: a second copy ends at once, and a watched program
// killed from outside is started again from its autostart entry.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/namedmutex.h"
#include "tests/ardweil/ardweilfixture.h"
#include "tests/support/testports.h"

namespace {

using namespace ardweiltest;

const std::string ARDWEIL = std::string(KVX_BINARY_DIR) + "/ardweil/ardweil";
const std::string HOLD = std::string(KVX_BINARY_DIR) + "/tests/tools/kvxhold";

pid_t spawn(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

class Process : public ARDWEILFIXTURE {
 protected:
  void SetUp() override {
    ARDWEILFIXTURE::SetUp();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KVX_KILL_GRACE", "2", 1);
  }
  void TearDown() override {
    for (pid_t p : children) {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
    // a program started by the monitor is not our child: ended by its program file, which
    // lies in this test's folder (a kill by name would end other tests' programs too)
    endprograms(tmp, 3000);
    for (const char* v : {"KVX_KILL_GRACE", "KVX_DRIVE_C", "KVX_NET_BINDADDR", "KVX_NET_PANELNET", "KVX_NET_PORTOFFSET"})
      unsetenv(v);
    ARDWEILFIXTURE::TearDown();
  }
  // Ends first, the one program running from file (found by this test's program file: other
  // tests, of this suite or another clone's, run programs of the same name at the same time),
  // from outside; the monitor starts it again as another process holding mutex.
  void endedcomesback(const fs::path& file, pid_t first, const char* mutex) {
    kill(first, SIGTERM);
    std::vector<pid_t> now;
    EXPECT_TRUE(within(60000, [&] {
      now = runningfrom(file);
      return now.size() == 1 && now[0] != first && plat::namedmutexheld(mutex);
    })) << "running from the test's folder: " << testing::PrintToString(now) << ", the first " << first;
  }
  std::vector<pid_t> children;
};

}  // namespace

TEST_F(Process, ASecondCopyEndsAtOnce) {
  pid_t first = spawn({ARDWEIL});
  ASSERT_GT(first, 0);
  children.push_back(first);
  ASSERT_TRUE(within(60000, [] { return plat::namedmutexheld(plat::mutexfilename("Korvo A/V Ardweil Unique Instance").c_str()); }));
  pid_t second = spawn({ARDWEIL});
  ASSERT_GT(second, 0);
  int status = -1;
  ASSERT_TRUE(within(60000, [&] { return waitpid(second, &status, WNOHANG) == second; }));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  int still = 0;
  EXPECT_EQ(waitpid(first, &still, WNOHANG), 0) << "the first copy runs on";
}

TEST_F(Process, AKilledProgramComesBackFromItsAutostartEntry) {
  // The watched Orvane is the holder under a name of its own, so no other test's process
  // shares it; the Run entry starts it holding Orvane's mutex.
  const fs::path bin = tmp / "bin";
  fs::create_directories(bin);
  fs::copy_file(HOLD, bin / "orvane");
  setrun("Orvane", (bin / "orvane").string() + " \"Korvo A/V Orvane Unique Instance\"");
  const char* mutex = "Korvo_A_V_Orvane_Unique_Instance";
  pid_t mon = spawn({ARDWEIL});
  ASSERT_GT(mon, 0);
  children.push_back(mon);
  // Not running at first: started within two ticks of timer 1.
  ASSERT_TRUE(within(60000, [&] { return plat::namedmutexheld(mutex); }));
  const std::vector<pid_t> first = runningfrom(bin / "orvane");
  ASSERT_EQ(first.size(), 1u);
  endedcomesback(bin / "orvane", first[0], mutex);
}

TEST_F(Process, TheConsoleProgramEndedFromOutsideIsStartedAgain) {
  // The demo console installed as scripts/ardweil lays it out: the program under its build
  // name in the program folder, with the demo's description files and configuration.
  const fs::path prog = tmp / "root" / "Korvo Console";
  fs::create_directories(prog / "x_THU");
  fs::create_directories(prog / "cfg");
  fs::create_hard_link(std::string(KVX_BINARY_DIR) + "/app/tesk", prog / "tesk_thu");
  for (const auto& e : fs::directory_iterator(std::string(KVX_SOURCE_DIR) + "/consoles/demo"))
    if (e.path().extension() == ".xmc") fs::copy_file(e.path(), prog / "x_THU" / e.path().filename());
  ASSERT_EQ(ziptest::run(ziptest::quote(std::string(KVX_BINARY_DIR) + "/app/teskcfg") + " " +
                         ziptest::quote(std::string(KVX_SOURCE_DIR) + "/consoles/demo/configuration.txt") +
                         " " + ziptest::quote(prog / "cfg" / "Default THU.cfg")),
            0);
  setenv("KVX_DRIVE_C", (tmp / "drive_c").c_str(), 1);
  fs::create_directories(tmp / "drive_c" / "Korvo Scenes");
  setrun("Tesk", "\"" + (prog / "tesk_thu").string() + "\"");
  // The console the monitor starts (with the monitor's environment) takes this test's ports on
  // loopback, never another console's. It needs none of them here: a port another program
  // takes after the check is only traced by the console.
  setenv("KVX_NET_BINDADDR", "127.0.0.1", 1);
  setenv("KVX_NET_PANELNET", "127.10", 1);
  setenv("KVX_NET_PORTOFFSET", std::to_string(testports::claim()).c_str(), 1);
  const char* mutex = "Korvo_A_V_Tesk_Unique_Instance";
  pid_t mon = spawn({ARDWEIL});
  ASSERT_GT(mon, 0);
  children.push_back(mon);
  const fs::path file = prog / "tesk_thu";
  std::vector<pid_t> now;
  ASSERT_TRUE(within(60000, [&] {
    now = runningfrom(file);
    return plat::namedmutexheld(mutex) && now.size() == 1;
  })) << "running from the test's folder: " << testing::PrintToString(now);
  endedcomesback(file, now[0], mutex);
}
