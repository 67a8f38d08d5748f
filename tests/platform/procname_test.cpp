/*
 * Covers finding processes by program name, with or without .exe, and ending them. The name rule
 * is checked from a table; the rest works on real children, started from a copy of sleep.
 * PROCKILLER answers a kill by name with SIGTERM and keeps the process as pending. SIGKILL follows
 * from a tick() after the grace, so somebody has to go on calling tick().
 */
#include "platform/procname.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(ProcName, NamesMatchWithOrWithoutExe) {
  struct CASE {
    const char* comm;
    const char* argv0;
    const char* file;
    bool match;
  };
  // Either comm or the last part of argv0 may match, and neither case nor .exe counts.
  // orvane_helper_program is cut to orvane_helper_p before it is compared with comm. A file name
  // that is empty, or empty once .exe is gone, matches nothing.
  const CASE cases[] = {
      {"tesk_thu", "", "tesk_thu.exe", true},
      {"tesk_thu", "", "tesk_thu", true},
      {"tesk_thu.exe", "", "TESK_THU", true},
      {"tesk_nue", "", "tesk_thu.exe", false},
      {"wine64-preload", "C:/x/tesk_thu.exe", "tesk_thu.exe", true},
      {"python3", "/usr/bin/python3", "tesk_thu.exe", false},
      {"", "/opt/Korvo Console/orvane", "orvane.exe", true},
      {"orvane_helper_p", "", "orvane_helper_program.exe", true},  // comm keeps 15 characters
      {"orvane", "", "", false},
      {"", "", ".exe", false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.comm) + " | " + c.argv0 + " | " + c.file);
    EXPECT_EQ(plat::processnamematches(c.comm, c.argv0, c.file), c.match);
  }
}

// Children started from a copy of sleep under a name of their own, so that no other test's
// process shares it.
class ProcKill : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "kvxkill.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    // Two letters and a pid stay below 15 characters, so comm holds the name whole.
    name = "kk" + std::to_string(::getpid());
    fs::copy_file("/bin/sleep", root / name);
  }
  void TearDown() override {
    // Only children not yet reaped are in this list; ended() takes the others out, because their
    // pids may already belong to another process.
    for (pid_t p : children) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Returns the pid once findprocesses lists it, or -1 after about 5 s. Until its exec the child
  // still runs as the test program, and a kill by name would miss it.
  pid_t start(bool ignoreterm) {
    const std::string prog = (root / name).string();
    pid_t pid = ::fork();
    if (pid == 0) {
      if (ignoreterm) ::signal(SIGTERM, SIG_IGN);  // stays ignored across exec
      ::execl(prog.c_str(), name.c_str(), "300", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    children.push_back(pid);
    // wait until the program runs under its name
    for (int i = 0; i < 1000; ++i) {
      for (pid_t p : plat::findprocesses(name))
        if (p == pid) return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  // Waits for the child to end; its waitpid status, or -1 when it did not end in 20 s.
  int ended(pid_t pid, plat::PROCKILLER* killer) {
    for (int i = 0; i < 4000; ++i) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        std::erase(children, pid);
        return status;
      }
      // Without a killer nothing goes beyond SIGTERM, and the child has to end from that alone.
      if (killer) killer->tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  fs::path root;
  std::string name;
  std::vector<pid_t> children;
};

}  // namespace

TEST_F(ProcKill, TermEndsTheProgramByItsNameWithOrWithoutExe) {
  plat::PROCKILLER killer(60000);
  for (const std::string& file : {name + ".exe", name, name + ".EXE"}) {
    SCOPED_TRACE(file);
    pid_t a = start(false);
    ASSERT_GT(a, 0);
    EXPECT_EQ(killer.killbyname(file), 1);
    int status = ended(a, nullptr);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
  }
  EXPECT_EQ(killer.killbyname(name + "x.exe"), 0);
  EXPECT_EQ(killer.killbyname(name), 0) << "none left";
}

TEST_F(ProcKill, AProgramIgnoringTermIsKilledAfterTheGrace) {
  // The killer's clock is this variable, so the test passes the grace of 10000 by assignment
  // instead of waiting.
  int64_t now = 0;
  plat::PROCKILLER killer(10000, [&] { return now; });
  pid_t a = start(true);
  ASSERT_GT(a, 0);
  EXPECT_EQ(killer.killbyname(name + ".exe"), 1);
  // One short of the end of the grace, which began at 0: tick() has to hold back here and may kill
  // at 10000.
  now = 9999;
  killer.tick();
  EXPECT_EQ(killer.pending(), 1u) << "still within its grace";
  int status = 0;
  EXPECT_EQ(::waitpid(a, &status, WNOHANG), 0) << "SIGTERM was ignored";
  now = 10000;
  status = ended(a, &killer);
  ASSERT_NE(status, -1);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // The child has been reaped by now, and one more tick gives the killer the chance to forget it.
  killer.tick();
  EXPECT_EQ(killer.pending(), 0u);
}
