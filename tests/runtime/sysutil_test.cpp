#include "foundation/sysutil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "foundation/trace.h"
#include "platform/registry.h"
#include "tests/support/hookscope.h"
#include "tests/support/tracecapture.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own registry root and scratch folder.
class SysutilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kvx-sysutil-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    fs::create_directories(root / "registry");
    setenv("KVX_REGISTRY_ROOT", (root / "registry").c_str(), 1);
    savedcwd = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(savedcwd);
    unsetenv("KVX_REGISTRY_ROOT");
    fs::remove_all(root);
  }
  void writefile(const fs::path& p, const std::string& content = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }

  fs::path root;
  fs::path savedcwd;
};

TEST(Sysutil, StringHash) {
  EXPECT_EQ(stringhash(nullptr), 0u);
  EXPECT_EQ(stringhash(""), 0u);
  EXPECT_EQ(stringhash("a"), 97u);
  EXPECT_EQ(stringhash("ab"), 97u + (98u << 1));
  // Shifts run 0..27: the 28th character is shifted by 27, the 29th is added unshifted.
  std::string base(27, '\x01');
  EXPECT_EQ(stringhash((base + "\x01").c_str()) - stringhash(base.c_str()), 1u << 27);
  EXPECT_EQ(stringhash((base + "\x01" + "A").c_str()) - stringhash((base + "\x01").c_str()),
            uint32_t('A'));
  // Bytes count unsigned.
  EXPECT_EQ(stringhash("\xff"), 255u);
}

// One step of the shared state: the new state is the value, and it is an addend minus the
// old state times a multiplier in 32-bit wrap-around, so the steps from 0 and 1 fix every
// other step.
TEST(Sysutil, NextRandomStepsTheSharedState) {
  randomstate = 0;
  const uint32_t addend = nextrandom();
  EXPECT_EQ(randomstate, addend);
  randomstate = 1;
  const uint32_t multiplier = addend - nextrandom();
  EXPECT_NE(multiplier, 0u);
  for (uint32_t seed : {2u, 5u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    randomstate = seed;
    const uint32_t first = nextrandom();
    EXPECT_EQ(first, uint32_t(addend - seed * multiplier)) << seed;
    EXPECT_EQ(nextrandom(), uint32_t(addend - first * multiplier)) << "the next step starts from the value";
  }
}

TEST(Sysutil, CopyQuoted) {
  struct CASE {
    const char* text;
    int size;
    int result;
    const char* copied;  // checked when result >= 0
  } const cases[] = {
      {"'it''s',x", 10, 7, "it's"},
      {"'xyz", 10, -1, nullptr},
      {"xyz", 3, -1, nullptr},
      {"xyz", 4, 3, "xyz"},
      {"''", 1, 2, ""},
      {"'ab')", 3, 4, "ab"},
      {"'abc'", 3, -1, nullptr},  // no room for the third character
      {"''''", 2, 4, "'"},
      {"'a'", 0, -1, nullptr},
      {"'a''", 10, -1, nullptr},
      {"", 1, 0, ""},
  };
  for (const CASE& c : cases) {
    char buf[16];
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(copyquoted(buf, c.text, c.size), c.result) << c.text << " size " << c.size;
    if (c.result >= 0) {
      EXPECT_STREQ(buf, c.copied) << c.text;
    }
  }
}

TEST(Sysutil, ConfigurationCheckAcceptsOnlyTheHuiEngine) {
  struct CASE {
    int kind;
    const char* reason;
  } const cases[] = {
      {14, nullptr},
      {0, "Subsystem only supports Tolmar + HUI"},
      {13, "Subsystem only supports Tolmar + HUI"},
      {19, "Subsystem only supports Tolmar + HUI"},
      {-1, "Subsystem only supports Tolmar + HUI"},
      {20, "Unsupported configuration or configuration not specified !!!"},
      {77, "Unsupported configuration or configuration not specified !!!"},
  };
  for (const CASE& c : cases) {
    CONFIGVALUES v;
    v.enginefilekind = c.kind;
    const char* r = configurationcheck(v);
    if (c.reason)
      EXPECT_STREQ(r, c.reason) << c.kind;
    else
      EXPECT_EQ(r, nullptr) << c.kind;
  }
  EXPECT_NE(configurationcheck(workingconfig), nullptr);  // nothing configured yet
}

TEST_F(SysutilTest, SettingsLiveBelowTheProgramKey) {
  EXPECT_STREQ(getsetting("tesk_thu", "SETUP", "ENGINEIP"), "");
  // The section key does not exist: nothing is written or created.
  EXPECT_FALSE(putsetting("tesk_thu", "SETUP", "ENGINEIP", "10.10.0.1"));
  EXPECT_FALSE(plat::regkeyexists("Software\\Korvo AV Tesk\\tesk_thu"));

  plat::REGKEY key;
  ASSERT_TRUE(key.create("Software\\Korvo AV Tesk\\tesk_thu\\SETUP"));
  EXPECT_STREQ(getsetting("tesk_thu", "SETUP", "ENGINEIP"), "");
  EXPECT_TRUE(putsetting("tesk_thu", "SETUP", "ENGINEIP", "10.10.0.1"));
  std::string stored;
  ASSERT_TRUE(key.getstring("ENGINEIP", stored));
  EXPECT_EQ(stored, "10.10.0.1");
  EXPECT_STREQ(getsetting("tesk_thu", "SETUP", "ENGINEIP"), "10.10.0.1");
  // Names match without regard to case, as the registry's do.
  EXPECT_STREQ(getsetting("TESK_THU", "setup", "engineip"), "10.10.0.1");
  EXPECT_STREQ(getsetting("tesk_thu", "CONSOLE", "ENGINEIP"), "");
}

TEST_F(SysutilTest, OverlongOrNonStringValuesReadAsEmpty) {
  plat::REGKEY key;
  ASSERT_TRUE(key.create("Software\\Korvo AV Tesk\\tesk\\SETUP"));
  std::string fits(2047, 'v'), toolong(2048, 'v');
  key.setstring("FITS", fits);
  key.setstring("LONG", toolong);
  key.setdword("NUMBER", 3);
  EXPECT_EQ(std::string(getsetting("tesk", "SETUP", "FITS")), fits);
  EXPECT_STREQ(getsetting("tesk", "SETUP", "LONG"), "");
  EXPECT_STREQ(getsetting("tesk", "SETUP", "NUMBER"), "");
  EXPECT_STREQ(getregstring("Software\\Korvo AV Tesk\\tesk\\SETUP", "LONG"), "");
}

TEST_F(SysutilTest, RegistryStringsOfAnyKey) {
  EXPECT_STREQ(getregstring("Software\\Korvo AV Lumevard\\lumevard\\EXECPATH", ""), "");
  putregstring("Software\\Korvo AV Lumevard\\lumevard\\EXECPATH", "", "C:\\scan\\lumevard.exe");
  EXPECT_STREQ(getregstring("Software\\Korvo AV Lumevard\\lumevard\\EXECPATH", ""),
               "C:\\scan\\lumevard.exe");
}

TEST_F(SysutilTest, ProfileIntegersGoToTheRunningBuildsKey) {
  writeprofileint("SETUP", "CURRENTSET", 3);  // no profile name: nothing
  EXPECT_FALSE(plat::regkeyexists("Software\\Korvo AV Tesk"));

  {
    SHELLHOOKS hooks;
    hooks.profilename = [] { return "tesk_thu"; };
    SHELLHOOKSCOPE scope(hooks);
    writeprofileint("SETUP", "CURRENTSET", 3);
  }
  plat::REGKEY key;
  ASSERT_TRUE(key.open("Software\\Korvo AV Tesk\\tesk_thu\\SETUP"));
  uint32_t v = 0;
  ASSERT_TRUE(key.getdword("CURRENTSET", v));
  EXPECT_EQ(v, 3u);
}

TEST_F(SysutilTest, FileWriteTimes) {
  fs::path file = root / "cfg" / "console.xmc";
  writefile(file);
  // 4 July 2006 9:05:03 UTC
  timespec times[2] = {{1152003903, 0}, {1152003903, 500}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(filewritetime(file.c_str()), 116444736000000000LL + 1152003903LL * 10000000LL + 5);
  EXPECT_EQ(filewritetime((root / "cfg" / "missing.xmc").c_str()), 0);
  EXPECT_EQ(filewritetime(nullptr), 0);

  // Windows-style relative names are mapped, letter case as on the original file system.
  fs::current_path(root);
  EXPECT_EQ(filewritetime("CFG\\Console.XMC"), filewritetime(file.c_str()));

  std::string out;
  {
    TRACECAPTURE capture;
    tracefiletime(file.c_str());
    EXPECT_EQ(capture.text(), "");  // channel 0 off
    tracemask = 1;
    tracefiletime(file.c_str());
    tracefiletime("cfg\\missing.xmc");
    tracemask = 0;
    out = capture.text();
  }
  EXPECT_EQ(out, "FILETIME " + file.string() + " created 2006/7/4 9:5\n");
}

TEST_F(SysutilTest, ProductVersionOfAProgramFile) {
  EXPECT_EQ(productversion((root / "missing").c_str()), nullptr);

  std::string blob(100000, 'z');
  writefile(root / "none", blob);
  EXPECT_EQ(productversion((root / "none").c_str()), nullptr);

  // A bare mark, or one followed by other bytes, carries no version.
  writefile(root / "bare", blob + std::string("KVX-ProductVersion=\0", 20) +
                               "KVX-ProductVersion=1,2abc" + std::string(1, '\0'));
  EXPECT_EQ(productversion((root / "bare").c_str()), nullptr);

  // The mark across the boundary of two read blocks (65536 bytes).
  // (Built from parts, so this program's own constants carry no valid mark.)
  std::string carried = std::string(65530, 'z') + "KVX-ProductVersion=" + std::string("2,1,0,17") +
                        std::string(1, '\0') + "tail";
  writefile(root / "prog", carried);
  const char* v = productversion((root / "prog").c_str());
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, "2.1.0.17");
  EXPECT_EQ(v, versionbuffer);

  // This test program carries the build's own version.
  v = productversion("/proc/self/exe");
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, "1.0.0.0");
}

TEST(Sysutil, WaitPumpingWithZeroDispatchesOnce) {
  static std::vector<uint32_t> calls;
  calls.clear();
  {
    SHELLHOOKS hooks;
    hooks.pumpmessages = [](uint32_t maxwait) { calls.push_back(maxwait); };
    SHELLHOOKSCOPE scope(hooks);
    waitpumping(0);
  }
  EXPECT_EQ(calls, std::vector<uint32_t>{0});
}

TEST(Sysutil, WaitPumpingWaitsInTheMessageWait) {
  using CLOCK = std::chrono::steady_clock;
  static int calls;
  calls = 0;
  SHELLHOOKS hooks;
  hooks.pumpmessages = [](uint32_t maxwait) {
    ++calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(maxwait));  // no messages arrive
  };
  auto start = CLOCK::now();
  {
    SHELLHOOKSCOPE scope(hooks);
    waitpumping(30);
  }
  auto waited = CLOCK::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(30));
  EXPECT_LE(calls, 3);  // it sleeps in the hook rather than spinning round it

  start = CLOCK::now();
  waitpumping(20);  // without hooks it only waits
  EXPECT_GE(CLOCK::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
