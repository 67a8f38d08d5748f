// The set page on real files: a named set copied into another, a set cleared, set renames,
// the slot key while a copy target is chosen, and cue renames, a taken name among them.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "objects/keypadjobs.h"
#include "objects/scenefiles.h"
#include "tests/scenekeys/scenekeysfixture.h"
#include "tests/scenes/scenefixture.h"

namespace {

class SetPage : public SCENEKEYSTREE {
 protected:
  void SetUp() override {
    SCENEKEYSTREE::SetUp();
    folders = std::make_unique<SCENEFOLDERS>();  // after the state reset: drive C and the root
    fs::create_directories(folders->work / "temp");
    fs::create_directories(config());
  }
  fs::path config() const { return folders->work / "Config"; }
  void key(const char* path, int i = 0) { object(path, i)->change(1, SRC_UI); }

  std::unique_ptr<SCENEFOLDERS> folders;
};

TEST_F(SetPage, CopyOfANamedSetWritesEveryFileAndTheCues) {
  writetext(config() / "set02 Show.ecf", "");
  writetext(config() / "set02.bmp", "BM-strip-2");
  writetext(config() / "SET05 old.ECF", "old");  // letter case aside, the target's is replaced
  writetext(folders->setscenes(2) / "act01" / "scene01" / "cue01 Intro.ccf", "[RECALL]\n");
  consolestate.currentset = 1;
  setpage(PAGE_SETS, PAGE_SETS);
  key("FILEPAGE/CLONE");
  EXPECT_EQ(consolestate.page, PAGE_SETCOPY);
  key("FILEPAGE/SLOT", 1);
  EXPECT_EQ(consolestate.page, PAGE_SETCOPY) << "the current set is no target";
  key("FILEPAGE/SLOT", 4);
  EXPECT_EQ(consolestate.page, PAGE_SETCOPYTARGET);
  EXPECT_EQ(consolestate.chosenset, 4);
  key("FILEPAGE/CLONE");
  EXPECT_EQ(consolestate.page, PAGE_SETS);
  EXPECT_EQ(consolestate.currentset, 4) << "the console works on the copy";
  EXPECT_TRUE(fs::exists(config() / "set05 Show.ecf"));
  EXPECT_FALSE(fs::exists(config() / "SET05 old.ECF"));
  for (const char* f : {"set05.gcf", "set05.mcf", "set05.tcf"}) EXPECT_TRUE(fs::exists(config() / f)) << f;
  EXPECT_EQ(readtext(config() / "set05.xcf").rfind("[SETTING]\n", 0), 0u);
  EXPECT_EQ(readtext(config() / "set05.bmp"), "BM-strip-2");
  EXPECT_EQ(readtext(folders->setscenes(5) / "act01" / "scene01" / "cue01 Intro.ccf"), "[RECALL]\n");
  EXPECT_TRUE(fs::exists(folders->setscenes(2) / "act01" / "scene01" / "cue01 Intro.ccf"));
}

// Library key 1 saves the set already loaded before its page opens; on the set page it only
// resets the page.
TEST_F(SetPage, LibraryKeyOneSavesTheCurrentSetBeforeItsPage) {
  const char* files[] = {"set02.ecf", "set02.gcf", "set02.mcf", "set02.tcf", "set02.xcf"};
  const struct {
    int page;
    bool saved;
    int topage;
  } cases[] = {{PAGE_SETS, false, 0}, {PAGE_SYSTEM, true, PAGE_SETS}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    fs::remove_all(config());
    consolestate.currentset = 1;
    setpage(c.page, c.page);
    key("ANCIL/UPPER/LIBRARY/KEY", 1);
    EXPECT_EQ(consolestate.page.load(), c.topage);
    EXPECT_EQ(consolestate.currentset, 1);
    for (const char* f : files) EXPECT_EQ(fs::exists(config() / f), c.saved) << f;
  }
  EXPECT_EQ(readtext(config() / "set02.xcf").rfind("[SETTING]\n", 0), 0u);
}

TEST_F(SetPage, ClearEmptiesTheSet) {
  writetext(folders->work / "defimage.bmp", "BM-default");
  writetext(folders->work / "temp" / "vfd.bmp", "BM-mine");
  for (const char* f : {"set03 Matinee.ecf", "set03.gcf", "set03.mcf", "set03.tcf", "set03.xcf", "set03.bmp"})
    writetext(config() / f, "x");
  writetext(config() / "set04.gcf", "other");
  writetext(folders->setscenes(3) / "act01" / "scene01" / "cue01.ccf", "[RECALL]\n");
  consolestate.chanrecs[7].used = 1;
  consolestate.chanrecs[245].used = 1;
  consolestate.currentset = 2;
  setpage(PAGE_SETS, PAGE_SETS);
  key("FILEPAGE/DELETE");
  EXPECT_EQ(consolestate.page, PAGE_SETCLEAR);
  key("FILEPAGE/DELETE");
  EXPECT_EQ(consolestate.page, PAGE_SETS);
  for (const char* f : {"set03 Matinee.ecf", "set03.gcf", "set03.mcf", "set03.tcf", "set03.xcf", "set03.bmp"})
    EXPECT_FALSE(fs::exists(config() / f)) << f;
  EXPECT_TRUE(fs::exists(config() / "set04.gcf"));
  EXPECT_FALSE(fs::exists(folders->setscenes(3) / "act01" / "scene01" / "cue01.ccf"));
  EXPECT_EQ(readtext(folders->work / "temp" / "vfd.bmp"), "BM-default");
  EXPECT_EQ(consolestate.chanrecs[7].used, 0);
  EXPECT_EQ(consolestate.chanrecs[245].used, 0);
}

TEST_F(SetPage, RenameKeepsOrMakesTheErgoFile) {
  writetext(config() / "set02 Show.ecf", "layout");
  consolestate.currentset = 1;
  setpage(PAGE_SETS, PAGE_SETS);
  key("FILEPAGE/RENAME");
  EXPECT_EQ(consolestate.page, PAGE_SETNAME);
  EXPECT_STREQ(consolestate.dovraname, "Show");
  EXPECT_EQ(consolestate.namecursor, 4);
  consolestate.dovraname[0] = 0;
  key("SYSPAGE/BACK");
  EXPECT_EQ(consolestate.page, PAGE_SETS);
  EXPECT_EQ(readtext(config() / "set02.ecf"), "layout");
  EXPECT_FALSE(fs::exists(config() / "set02 Show.ecf"));
  // A set without an ERGO file gets one.
  EXPECT_TRUE(renameset(6, "Late"));
  EXPECT_TRUE(fs::exists(config() / "set07 Late.ecf"));
  // A name that would lead elsewhere is refused.
  EXPECT_FALSE(renameset(1, "a/b"));
  EXPECT_FALSE(renameset(1, "a\\b"));
  EXPECT_FALSE(renameset(1, "c:x"));
  EXPECT_FALSE(renameset(1, "tab\there"));
  EXPECT_TRUE(fs::exists(config() / "set02.ecf"));
  EXPECT_EQ(setname(1), "");
  EXPECT_EQ(setname(6), "Late");
}

// A set whose save was cut off among its moves (its rename record and the new files still
// under their temporary names) is completed before the set page clears or renames it, so no
// old file is mixed with a new one and nothing comes back after the clear.
TEST_F(SetPage, ClearAndRenameCompleteACutOffSaveFirst) {
  writetext(folders->work / "defimage.bmp", "BM-default");
  auto cutoff = [&] {
    fs::remove_all(config());
    writetext(config() / "set03 Show.ecf", "old layout");
    writetext(config() / "set03.gcf", "old groups");
    writetext(config() / "set03 Show.ecf.kvxsave9.1", "new layout");
    writetext(config() / "set03.gcf.kvxsave9.2", "new groups");
    writetext(config() / "set03.kvxrenames",
              "KVXRENAMES 1\nset03 Show.ecf.kvxsave9.1/set03 Show.ecf\nset03.gcf.kvxsave9.2/set03.gcf\nEND\n");
  };
  auto files = [&] {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(config())) out[e.path().filename().string()] = readtext(e.path());
    return out;
  };
  struct CASE {
    const char* what;
    std::function<void()> run;
    std::map<std::string, std::string> after;
  } cases[] = {
      {"clear", [] { clearset(2); }, {}},
      {"rename", [] { EXPECT_TRUE(renameset(2, "Late")); },
       {{"set03 Late.ecf", "new layout"}, {"set03.gcf", "new groups"}}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    cutoff();
    c.run();
    EXPECT_EQ(files(), c.after);
  }
}

TEST_F(SetPage, CueRenameKeepsATakenName) {
  consolestate.currentset = 0;
  const fs::path scene = folders->setscenes(1) / "act01" / "scene02";
  writetext(scene / "cue03 Old.ccf", "three");
  writetext(scene / "cue04 Taken.ccf", "four");
  SCENEDATA d;
  d.key = scenekey(1, 2, 3);
  consolestate.sceneindex.setatgrow(0, d);
  d.key = scenekey(1, 2, 4);
  consolestate.sceneindex.setatgrow(1, d);
  consolestate.scenecount = 2;
  consolestate.scenecursor = 0;
  strcpy(consolestate.dovraname, "New");
  setpage(PAGE_CUENAME, PAGE_CUENAME);
  key("SYSPAGE/BACK");
  EXPECT_EQ(consolestate.page, PAGE_CUELIST);
  EXPECT_EQ(readtext(scene / "cue03 New.ccf"), "three");
  EXPECT_FALSE(fs::exists(scene / "cue03 Old.ccf"));
  EXPECT_STREQ((const char*)consolestate.sceneindex[0].name, "New");
  // Onto a name the folder already holds: both files stay.
  writetext(scene / "cue04 Zed.ccf", "zed");
  EXPECT_FALSE(renamecue(1, "Zed"));
  EXPECT_EQ(readtext(scene / "cue04 Taken.ccf"), "four");
  EXPECT_EQ(readtext(scene / "cue04 Zed.ccf"), "zed");
  EXPECT_FALSE(renamecue(2, "x")) << "outside the index";
}

// A name page ends by its Back key or by its own Name key alike: the cue at the cursor (or
// the set) takes the name typed, and its list shows again. The cue list's Name starts the
// typing from the name the cue has, not from what was typed last, the cursor at its end.
TEST_F(SetPage, TheNamePagesNameKeyKeepsTheNameAsTheirBackKeyDoes) {
  consolestate.currentset = 0;
  const fs::path scene = folders->setscenes(1) / "act01" / "scene02";
  writetext(scene / "cue03 Old.ccf", "three");
  SCENEDATA d;
  d.key = scenekey(1, 2, 3);
  d.name = "Old";
  consolestate.sceneindex.setatgrow(0, d);
  consolestate.scenecount = 1;
  consolestate.scenecursor = 0;
  const std::vector<std::string> cuelist = {"draw " + std::to_string(int(DRAW_CUELIST)) + " 0", "view 9"};
  struct CASE {
    const char* end;  // the key that ends the typing
    const char* before, *after;
  } cases[] = {{"SYSPAGE/BACK", "Old", "Oldn"}, {"SCENEPAGE/NAME", "Oldn", "Oldnn"}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.end);
    strcpy(consolestate.dovraname, "Typed before");
    setpage(PAGE_CUELIST, PAGE_CUELIST);
    press("SCENEPAGE/NAME");
    EXPECT_EQ(consolestate.page, PAGE_CUENAME);
    EXPECT_STREQ(consolestate.dovraname, c.before);
    EXPECT_EQ(consolestate.namecursor, static_cast<int32_t>(strlen(c.before)));
    press("SCENEPAGE/KEYPAD", 23);  // n
    pages.take();
    if (std::string(c.end) == "SYSPAGE/BACK") {
      key(c.end);
    } else {
      press(c.end);
    }
    EXPECT_EQ(consolestate.page, PAGE_CUELIST);
    EXPECT_EQ(consolestate.fmode, PAGE_CUELIST);
    EXPECT_EQ(pages.take(), cuelist);
    EXPECT_EQ(readtext(scene / ("cue03 " + std::string(c.after) + ".ccf")), "three");
    EXPECT_FALSE(fs::exists(scene / ("cue03 " + std::string(c.before) + ".ccf")));
    EXPECT_STREQ((const char*)consolestate.sceneindex[0].name, c.after);
  }
  // The set's name page.
  writetext(config() / "set02 Show.ecf", "layout");
  consolestate.currentset = 1;
  setpage(PAGE_SETS, PAGE_SETS);
  key("FILEPAGE/RENAME");
  ASSERT_EQ(consolestate.page, PAGE_SETNAME);
  EXPECT_STREQ(consolestate.dovraname, "Show");
  press("SCENEPAGE/KEYPAD", 23);  // n
  pages.take();
  press("SCENEPAGE/NAME");
  EXPECT_EQ(consolestate.page, PAGE_SETS);
  EXPECT_EQ(consolestate.fmode, PAGE_SETS);
  EXPECT_EQ(pages.take(), (std::vector<std::string>{"draw " + std::to_string(int(DRAW_FILEPAGE)) + " 0", "view 13"}));
  EXPECT_EQ(readtext(config() / "set02 Shown.ecf"), "layout");
  EXPECT_FALSE(fs::exists(config() / "set02 Show.ecf"));
}

}  // namespace
