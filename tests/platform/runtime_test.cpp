/*
 * Checks which folder plat::runtimefolder() picks from XDG_RUNTIME_DIR and TMPDIR, with what mode
 * it creates it, and that it returns an empty string when the candidate is unusable. The fixture
 * saves both variables and restores them, so a test may set them freely.
 */
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test points the environment at a temp folder of its own.
class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so it needs a writable string.
    std::string tmpl = ::testing::TempDir() + "kvxrun.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    base = tmpl;
    // An unset variable is not recorded, so TearDown leaves it unset.
    for (const char* v : {"XDG_RUNTIME_DIR", "TMPDIR"})
      if (const char* o = std::getenv(v)) saved.emplace_back(v, o);
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("TMPDIR");
    for (auto& [k, v] : saved) ::setenv(k.c_str(), v.c_str(), 1);
    std::error_code ec;
    fs::permissions(base, fs::perms::owner_all, ec);
    fs::remove_all(base, ec);
  }
  // lstat reports on a link itself, not its target; a missing path yields 0 from the zeroed
  // struct.
  static unsigned mode(const std::string& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
  }
  std::string base;
  std::vector<std::pair<std::string, std::string>> saved;
};

}  // namespace

TEST_F(Runtime, UnderTheUsersRuntimeFolderCreatedPrivate) {
  ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
  EXPECT_EQ(plat::runtimefolder(), base + "/kvx");
  EXPECT_EQ(mode(base + "/kvx"), 0700u);
  EXPECT_EQ(plat::runtimefolder(), base + "/kvx");  // existing: found again
}

TEST_F(Runtime, ElseAPerUserFolderInTheTempFolder) {
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", (base + "/").c_str(), 1);
  // TMPDIR ends in a slash here, and the result must not double it.
  std::string want = base + "/kvx-" + std::to_string(::geteuid());
  EXPECT_EQ(plat::runtimefolder(), want);
  EXPECT_EQ(mode(want), 0700u);
}

// A folder that others can write to, or a link to somewhere else, is not used.
TEST_F(Runtime, RefusesAFolderOthersCouldUse) {
  ::setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
  ASSERT_EQ(::mkdir((base + "/kvx").c_str(), 0700), 0);
  // mkdir's mode is cut by the umask, so chmod sets the write bits.
  ASSERT_EQ(::chmod((base + "/kvx").c_str(), 0777), 0);
  EXPECT_EQ(plat::runtimefolder(), "");
  fs::remove(base + "/kvx");
  fs::create_directory(base + "/elsewhere");
  fs::create_directory_symlink(base + "/elsewhere", base + "/kvx");
  EXPECT_EQ(plat::runtimefolder(), "");
  // nowhere to create it
  ::setenv("XDG_RUNTIME_DIR", (base + "/missing/deeper").c_str(), 1);
  EXPECT_EQ(plat::runtimefolder(), "");
}
