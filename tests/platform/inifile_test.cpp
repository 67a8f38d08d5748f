// Profile files: lookups without regard to case, defaults, and rewrites that keep the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/inifile.h"

namespace {

// Gives each test a folder named after the process and the test. path names a file that does not
// exist until a test writes it.
class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of this test's own: ctest runs the tests of the suite at the same time.
    folder = std::filesystem::path(::testing::TempDir()) /
             ("inifile_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An earlier run that was killed may have left a folder of the same name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    path = (folder / "views.ini").string();
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // Reads the file with a plain stream instead of plat, so the comparison sees the text on disk.
  std::string contents() {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path folder;
  std::string path;
};

}  // namespace

TEST_F(IniFile, MissingFileSectionAndKeyGiveTheDefault) {
  EXPECT_EQ(plat::getprofilestring(path.c_str(), "SETUP", "MOVELOCK", "d"), "d");
  std::ofstream(path) << "[SETUP]\nMOVELOCK=1\n";
  EXPECT_EQ(plat::getprofilestring(path.c_str(), "OTHER", "MOVELOCK", "d"), "d");
  EXPECT_EQ(plat::getprofilestring(path.c_str(), "SETUP", "ADDOPT", "d"), "d");
  EXPECT_EQ(plat::getprofilestring(path.c_str(), "setup", "movelock", "d"), "1");
}

// Starts from CRLF line ends and blanks around the equals sign. The replaced line takes the
// caller's spelling, the new key goes in before the blank line that ends its section, the new
// section goes last, and line ends come out as plain newlines.
TEST_F(IniFile, WritesReplaceAddAndKeepTheRest) {
  std::ofstream(path) << "; views\r\n[VIEWS_0_1280]\r\nScene_List = 1,2\r\n\r\n[SETUP]\r\n"
                         "MOVELOCK=0\r\n";
  ASSERT_TRUE(plat::writeprofilestring(path.c_str(), "views_0_1280", "scene_list", "0,20"));
  ASSERT_TRUE(plat::writeprofilestring(path.c_str(), "VIEWS_0_1280", "Mixer", "5,6"));
  ASSERT_TRUE(plat::writeprofilestring(path.c_str(), "VIEWS_1_1280", "Mixer", "7,8"));
  EXPECT_EQ(contents(),
            "; views\n[VIEWS_0_1280]\nscene_list=0,20\nMixer=5,6\n\n[SETUP]\nMOVELOCK=0\n"
            "[VIEWS_1_1280]\nMixer=7,8\n");
  // The key is now spelled scene_list in the file, and the old spelling still finds it.
  EXPECT_EQ(plat::getprofilestring(path.c_str(), "VIEWS_0_1280", "Scene_List"), "0,20");
  // No folder to save into: false, nothing made.
  const std::string nowhere = (folder / "none" / "x.ini").string();
  EXPECT_FALSE(plat::writeprofilestring(nowhere.c_str(), "A", "b", "c"));
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}
