// The programs' own font configuration: beside the program file, else the build's; a
// configuration the user named stays.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fontsetup.h"

namespace {

namespace fs = std::filesystem;

const std::string BUILT = (fs::path(KVX_BINARY_DIR) / "fonts" / "fonts.conf").string();

// One folder has the file, one has nothing, and one has a folder named fonts.conf. The program
// files themselves are never created, so the answer rests on the path given and what lies beside
// it.
TEST(FontSetup, TheConfigurationBesideTheProgramElseTheBuilds) {
  std::string pattern = (fs::path(::testing::TempDir()) / "fontsetup.XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "shipped" / "fonts");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // lookup.
  std::ofstream(root / "shipped" / "fonts" / "fonts.conf") << "<fontconfig/>\n";
  fs::create_directories(root / "bare");
  fs::create_directories(root / "folder" / "fonts" / "fonts.conf");  // a folder, not a file
  struct CASE {
    std::string program, expected;
  } cases[] = {
      {(root / "shipped" / "tesk_thu").string(), (root / "shipped" / "fonts" / "fonts.conf").string()},
      {(root / "bare" / "tesk_thu").string(), BUILT},
      {(root / "folder" / "tesk_thu").string(), BUILT},
      {"", BUILT},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(plat::ownfontconfig(c.program), c.expected);
  }
  fs::remove_all(root);
}

// useownfonts() returns the path in force and leaves the same path in FONTCONFIG_FILE, so one
// expected value serves for both checks.
TEST(FontSetup, TheUsersConfigurationStays) {
  const char* before = std::getenv("FONTCONFIG_FILE");
  // Copied, because the pointer from getenv may no longer hold once the variable is set again.
  const std::string saved = before ? before : "";
  struct CASE {
    const char* set;  // nullptr: unset
    std::string expected;
  } cases[] = {
      {"/home/user/fonts.conf", "/home/user/fonts.conf"},
      {"", BUILT},  // empty is no choice: this test program has no fonts folder beside it
      {nullptr, BUILT},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.set ? c.set : "(unset)");
    if (c.set) {
      ::setenv("FONTCONFIG_FILE", c.set, 1);
    } else {
      ::unsetenv("FONTCONFIG_FILE");
    }
    EXPECT_EQ(plat::useownfonts(), c.expected);
    // A null pointer cannot become a std::string, so an unset variable gets a text that no case
    // expects.
    const char* now = std::getenv("FONTCONFIG_FILE");
    EXPECT_EQ(std::string(now ? now : "(unset)"), c.expected);
  }
  // The variable belongs to the whole process and would reach later tests. before is only tested
  // for null here; the text comes from the copy.
  if (before) {
    ::setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  } else {
    ::unsetenv("FONTCONFIG_FILE");
  }
}

}  // namespace
