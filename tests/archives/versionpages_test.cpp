// The versions pages: rows from the archive folder newest first, the cursor row and its
// scrolling, the blank rows, and the installed version of the program the cursor names.
#include <filesystem>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "scenes/syspages.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "tests/zip/ziptestutil.h"

namespace {

using namespace ziptest;

const char* VERSIONSCONSOLE = R"(
HIERARCHY {
  SECTION VERSIONPAGE {
    OBJECT CURRENT
    SECTION LIST ( count=2 ) {
      OBJECT NAME
      OBJECT CURSOR ( range=2 )
    }
  }
  SECTION SELECT {
    SECTION LABELS {
      OBJECT ACTIVE ( count=3 )
    }
  }
}
)";

class VersionPages : public FRESHSTATE {
 protected:
  VORTHANE core;
  fs::path tmp, oldcwd;
  void SetUp() override {
    FRESHSTATE::SetUp();
    thecore = &core;
    core.init();
    ASSERT_TRUE(buildconsole(core, VERSIONSCONSOLE));
    installsyspages(core);
    char templ[] = "/tmp/kvxverXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    tmp = templ;
    fs::create_directories(tmp / "release_thu");
    oldcwd = fs::current_path();
    fs::current_path(tmp / "release_thu");
  }
  void TearDown() override {
    fs::current_path(oldcwd);
    std::error_code ec;
    fs::remove_all(tmp, ec);
    FRESHSTATE::TearDown();
  }
  std::string text(const char* path, int i = 0) {
    AOBJECT* o = fixtureobject(core, path, i, 0, 0);
    return o != nullptr ? std::string(static_cast<const char*>(o->gettext())) : "?";
  }
  int value(const char* path, int i) {
    AOBJECT* o = fixtureobject(core, path, i, 0, 0);
    return o != nullptr ? o->getvalue() : -1;
  }
};

TEST_F(VersionPages, RowsCursorAndInstalledVersion) {
  for (const char* n : {"Dudedevuvor 1.0.0.0 1.0.0.0 THU.zip", "Dudedevuvor 2.0.0.0 2.0.0.0 THU.zip",
                        "Dudedevuvor 3.0.0.0 3.0.0.0 MONITOR.zip"})
    writefile(tmp / "Archive" / n, "x");
  core.showsoftwarepage(true, true);
  EXPECT_EQ(text("VERSIONPAGE/LIST/NAME", 0), "3.0.0.0 3.0.0.0 MONITOR");
  EXPECT_EQ(text("VERSIONPAGE/LIST/NAME", 1), "2.0.0.0 2.0.0.0 THU");
  EXPECT_EQ(value("VERSIONPAGE/LIST/CURSOR", 0), 1);
  EXPECT_EQ(value("VERSIONPAGE/LIST/CURSOR", 1), 0);
  EXPECT_TRUE(core.archives.versionsread);
  EXPECT_EQ(text("VERSIONPAGE/CURRENT"), " monitor");  // no program file: no version
  // The cursor below the last row scrolls the list; no re-scan for a cursor move.
  core.archives.cursor = 2;
  core.showsoftwarepage();
  EXPECT_EQ(core.archives.top, 1);
  EXPECT_EQ(text("VERSIONPAGE/LIST/NAME", 1), "1.0.0.0 1.0.0.0 THU");
  EXPECT_EQ(value("VERSIONPAGE/LIST/CURSOR", 1), 1);
  EXPECT_EQ(text("VERSIONPAGE/CURRENT"), " thu");
  // The firmware list: one image, a blank second row.
  writefile(tmp / "Archive" / "Zozadudirev 1.5.2.98.bin", "x");
  core.archives.cursor = core.archives.top = 0;
  core.showfirmwarepage(true);
  EXPECT_EQ(text("VERSIONPAGE/LIST/NAME", 0), "1.5.2.98");
  EXPECT_EQ(text("VERSIONPAGE/LIST/NAME", 1), " ");
  EXPECT_EQ(text("VERSIONPAGE/CURRENT"), "");
}

}  // namespace
