#include "platform/pathmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A folder tree with mixed-case names, made the working folder for the test.
class Pathmap : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "kvxpath.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    for (const char* d : {"Cfg", "Data/Sets", "Folder"}) fs::create_directories(root + "/" + d);
    for (const char* f : {"Cfg/Name.CFG", "Tesk_A_thu.INI", "Data/Sets/base.SET", "Folder/X", "Twice.txt",
                          "twice.TXT"})
      std::ofstream(root + "/" + f) << "x";
    oldcwd = fs::current_path();
    fs::current_path(root);
    for (const char* v : {"KVX_DRIVE_C", "KVX_DRIVE_D"}) ::unsetenv(v);
  }
  void TearDown() override {
    fs::current_path(oldcwd);
    for (const char* v : {"KVX_DRIVE_C", "KVX_DRIVE_D"}) ::unsetenv(v);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  std::string root;
  fs::path oldcwd;
};

}  // namespace

TEST_F(Pathmap, RelativeNamesResolveWithoutCase) {
  struct CASE {
    const char* name;
    const char* want;
  };
  const CASE cases[] = {
      {"cfg\\name.cfg", "Cfg/Name.CFG"},
      {".\\tesk_a_THU.ini", "./Tesk_A_thu.INI"},
      {"DATA\\sets\\BASE.set", "Data/Sets/base.SET"},
      {"data/SETS\\\\base.set", "Data/Sets/base.SET"},       // either separator, repeats count once
      {"cfg\\new.cfg", "Cfg/new.cfg"},                       // a new file keeps its given case
      {"CFG\\NewDir\\Name.CFG", "Cfg/NewDir/Name.CFG"},      // nothing is looked up below a miss
      {"Data\\..\\cfg\\NAME.cfg", "Data/../Cfg/Name.CFG"},   // "." and ".." kept
      {"data\\sets\\", "Data/Sets/"},                        // a trailing separator stays
      {"twice.txt", "Twice.txt"},                            // two matches: the first in byte order
      {"twice.TXT", "twice.TXT"},                            // an exact match wins
      {"", ""},
  };
  for (const CASE& c : cases) EXPECT_EQ(plat::mappath(c.name), c.want) << c.name;
}

TEST_F(Pathmap, DrivesMapToConfiguredRoots) {
  EXPECT_EQ(plat::driveroot('C'), "/");
  EXPECT_EQ(plat::driveroot('c'), "/");
  EXPECT_EQ(plat::driveroot('D'), "");
  EXPECT_EQ(plat::driveroot('1'), "");
  EXPECT_EQ(plat::mappath("C:\\"), "/");
  EXPECT_EQ(plat::mappath("D:\\folder\\x"), "");  // no such drive

  ::setenv("KVX_DRIVE_C", (root + "/").c_str(), 1);
  ::setenv("KVX_DRIVE_D", (root + "/Data").c_str(), 1);
  struct CASE {
    std::string name;
    std::string want;
  };
  const CASE cases[] = {
      {"C:\\folder\\x", root + "/Folder/X"},
      {"c:/FOLDER/x", root + "/Folder/X"},
      {"\\folder\\x", root + "/Folder/X"},  // rooted without a drive: drive C:
      {"d:\\sets\\BASE.SET", root + "/Data/Sets/base.SET"},
      {"D:", root + "/Data"},
      {"C:\\missing\\Folder", root + "/missing/Folder"},
      {root + "/cfg/name.cfg", root + "/Cfg/Name.CFG"},  // a path of this system
      {"\\\\server\\share\\x", ""},  // network names have no place here
      {"\\\\.\\mailslot\\tesk\\control", ""},
  };
  for (const CASE& c : cases) EXPECT_EQ(plat::mappath(c.name), c.want) << c.name;
}
