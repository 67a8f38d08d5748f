#include "platform/namedmutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// The cases that start threads (run again under the thread sanitizer).
class NamedMutexMT : public NamedMutex {};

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
TEST_F(NamedMutexMT, ProbingNeverMakesATakerFail) {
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

// The kernel's lock table is read a page at a time; while other locks of the machine come and
// go between two pages, a holder is still seen, every time.
TEST_F(NamedMutexMT, AHolderIsSeenWhileOtherLocksComeAndGo) {
  // Locks enough for a table of several pages, and locks taken and let go all the while.
  std::vector<int> kept;
  for (int i = 0; i < 300; ++i) {
    const int fd = ::open((root + "/kept" + std::to_string(i)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    kept.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> churners;
  for (int t = 0; t < 3; ++t) {
    churners.emplace_back([&, t] {
      std::vector<int> fds;
      for (int i = 0; i < 20; ++i)
        fds.push_back(::open((root + "/churn" + std::to_string(t) + "-" + std::to_string(i)).c_str(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600));
      while (!stop.load()) {
        for (int fd : fds) (void)::flock(fd, LOCK_EX);
        for (int fd : fds) (void)::flock(fd, LOCK_UN);
      }
      for (int fd : fds) ::close(fd);
    });
  }
  plat::NAMEDMUTEX m;
  ASSERT_TRUE(m.take("Probe-4"));
  int missed = 0;
  for (int i = 0; i < 300; ++i)
    if (!plat::namedmutexheld("Probe-4")) ++missed;
  m.release();
  const bool afterwards = plat::namedmutexheld("Probe-4");
  stop = true;
  for (std::thread& t : churners) t.join();
  for (int fd : kept) ::close(fd);
  EXPECT_EQ(missed, 0) << "of 300 looks at a held mutex";
  EXPECT_FALSE(afterwards) << "let go";
}
