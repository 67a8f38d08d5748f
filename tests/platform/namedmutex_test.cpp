#include "platform/namedmutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class NamedMutex : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "kvxmutex.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string root;
};

}  // namespace

TEST_F(NamedMutex, TheProbeSeesAHolderWithoutTakingTheLock) {
  EXPECT_FALSE(plat::namedmutexheld("Probe-1")) << "never taken";
  EXPECT_FALSE(plat::namedmutexheld("../x")) << "not a valid name";
  {
    plat::NAMEDMUTEX m;
    ASSERT_TRUE(m.take("Probe-1"));
    EXPECT_TRUE(plat::namedmutexheld("Probe-1"));
    EXPECT_FALSE(plat::namedmutexheld("Probe-2"));
  }
  EXPECT_FALSE(plat::namedmutexheld("Probe-1")) << "released";

  // held by another process, which then dies
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  if (child == 0) {
    plat::NAMEDMUTEX m;
    char c = m.take("Probe-1") ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_TRUE(plat::namedmutexheld("Probe-1"));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_FALSE(plat::namedmutexheld("Probe-1"));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(NamedMutex, AnUnusableRuntimeFolderCountsAsHeld) {
  fs::path file = fs::path(root) / "file";
  { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
  ::setenv("XDG_RUNTIME_DIR", file.c_str(), 1);
  ::setenv("TMPDIR", file.c_str(), 1);
  EXPECT_TRUE(plat::namedmutexheld("Probe-1"));
  ::unsetenv("TMPDIR");
}

// A program taking its mutex while another probes in a loop always gets it.
TEST_F(NamedMutex, ProbingNeverMakesATakerFailMT) {
  std::atomic<bool> stop{false};
  std::thread prober([&] {
    while (!stop.load()) (void)plat::namedmutexheld("Probe-3");
  });
  int failures = 0;
  for (int i = 0; i < 2000; ++i) {
    plat::NAMEDMUTEX m;
    if (!m.take("Probe-3")) ++failures;
  }
  stop = true;
  prober.join();
  EXPECT_EQ(failures, 0);
}
