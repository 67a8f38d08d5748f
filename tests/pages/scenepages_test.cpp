// The set page and the scene pages drawn from the console state.
#include "objects/actions.h"
#include "tests/pages/scenepagesfixture.h"

namespace sceneentrytest {
namespace {

using SCENEPAGES = ENTRYTEST;

// Slot i stands for set i + 1, so "set02 Matinee.ecf" names slot 1. Only the last extension is cut
// from the file name, which is why "Late show.v2" keeps its dot. A file without a name (set05) and
// a slot without a file (set01) both read "No name".
TEST_F(SCENEPAGES, TheSetPageNamesTheSlotsAndMarksCurrentAndChosen) {
  writetext(folders->work / "Config" / "set05.ecf", "");
  writetext(folders->work / "Config" / "set02 Matinee.ecf", "");
  writetext(folders->work / "Config" / "set03 Late show.v2.ecf", "");
  cs.currentset = 1;
  cs.chosenset = 1;
  cs.page = 27;
  pageops().draw(DRAW_FILEPAGE, 0, SRC_UI);  // the page keys' drawing reaches the page
  EXPECT_EQ(label("FILEPAGE/SLOT", 1), "Matinee");
  EXPECT_EQ(label("FILEPAGE/SLOT", 2), "Late show.v2");
  EXPECT_EQ(label("FILEPAGE/SLOT", 4), "No name");
  EXPECT_EQ(label("FILEPAGE/SLOT", 0), "No name");
  EXPECT_EQ(viewstate("FILEPAGE/SLOT", 1), 2);  // chosen wins over current
  EXPECT_EQ(viewstate("FILEPAGE/SLOT", 2), 1);
  // Slot 4 has a file but reads 0, because set05 carries no name; the named set03 above reads 1.
  EXPECT_EQ(viewstate("FILEPAGE/SLOT", 4), 0);
  EXPECT_EQ(label("FILEPAGE/CLONE"), "Copy to");
  EXPECT_EQ(label("FILEPAGE/DELETE"), "");
  EXPECT_EQ(label("SYSPAGE/BACK"), "Cancel");
  // Drawing page 16 drops the choice: chosenset goes back to -1, and the current slot, which read
  // 2 while it was also chosen, now reads 3.
  cs.page = 16;
  core.showfilepage();
  EXPECT_EQ(cs.chosenset, -1);
  EXPECT_EQ(viewstate("FILEPAGE/SLOT", 1), 3);
  EXPECT_EQ(label("FILEPAGE/CLONE"), "Copy");
  EXPECT_EQ(label("FILEPAGE/DELETE"), "Clear");
  EXPECT_EQ(label("FILEPAGE/RENAME"), "Rename");
  EXPECT_EQ(label("SYSPAGE/BACK"), "Exit");
  cs.page = 26;
  core.showfilepage();
  EXPECT_EQ(label("FILEPAGE/DELETE"), "Confirm");
  EXPECT_EQ(label("FILEPAGE/RENAME"), "");
}

TEST_F(SCENEPAGES, TheCueListShowsOneGroupStartPerRow) {
  cue(scenekey(1, 0, 0), "Open");
  cue(scenekey(1, 0, 1));
  cue(scenekey(2, 3, 4), "Last");
  cs.buildsceneindex(0);
  cs.scenelevel = 2;
  cs.scenecursor = 1;
  cs.scrolllist();
  core.showcuelist();
  // 0xFFFFFF means the field shows nothing. Row 1 (1:0:1) repeats the act and scene of row 0, so
  // its ACTSCENE is blank; row 2 opens act 2 and gives its whole key; rows 3 to 5 lie past the
  // three cues.
  const int32_t blank = 0xFFFFFF;
  const std::vector<int32_t> actscene = {static_cast<int32_t>(scenekey(1, 0, 0)), blank,
                                         static_cast<int32_t>(scenekey(2, 3, 4)), blank, blank, blank};
  for (int row = 0; row < 6; row++) {
    EXPECT_EQ(value("SCENEPAGE/SCENELIST/ACTSCENE", row), actscene[size_t(row)]) << row;
    EXPECT_EQ(value("SCENEPAGE/SCENELIST/CURSOR", row), row == 1 ? 1 : 0) << row;
  }
  EXPECT_EQ(value("SCENEPAGE/SCENELIST/SUB", 2), static_cast<int32_t>(scenekey(2, 3, 4)));
  // The cursor is on 1:0:1, whose file has no name.
  EXPECT_STREQ(cs.scenename, "");
  EXPECT_EQ(label("SCENEPAGE/LABEL"), "Manage");
  EXPECT_EQ(label("SELECT/LABELS/ACTIVE", 0), "Select Cue");
  // At scene level one row per scene; a new scene in the same act shows scene and cue only.
  cue(scenekey(2, 5, 0));
  // The new file reaches the list only through this rebuild. The index is then 1:0:0, 1:0:1,
  // 2:3:4, 2:5:0, which makes three scene groups starting at entries 0, 2 and 3. Cursor 3 is
  // already a group start, so snapcursor leaves it there.
  cs.buildsceneindex(0);
  cs.scenelevel = 1;
  cs.scenecursor = 3;
  cs.snapcursor();
  cs.scrolllist();
  core.showcuelist();
  // The third group is in row 2. It shares act 2 with the row above (2:3:4), so the low byte of
  // its key is set to 0xFF instead of the whole key being given.
  EXPECT_EQ(value("SCENEPAGE/SCENELIST/ACTSCENE", 2), static_cast<int32_t>(scenekey(2, 5, 0) | 0xFF));
  EXPECT_EQ(value("SCENEPAGE/SCENELIST/CURSOR", 2), 1);
  EXPECT_EQ(value("SCENEPAGE/SCENELIST/ACTSCENE", 3), blank);
}

TEST_F(SCENEPAGES, TheManagePageListsDestinationsWithTheirCues) {
  for (int c : {0, 1, 5}) cue(scenekey(1, 2, c));
  cue(scenekey(1, 3, 4), "Solo");
  cs.buildsceneindex(0);
  cs.scenelevel = 1;
  cs.scenedestkey[0] = 1, cs.scenedestkey[1] = 2, cs.scenedestkey[2] = 0;
  // At scene level the window opens four scenes before the destination 1:2, back through 1:1, 1:0
  // and 0:99 to 0:98. That puts the destination in row 4 and 1:3 in row 5.
  cs.setdestwindow();
  ASSERT_EQ(static_cast<uint32_t>(cs.scenewindow[0]), scenekey(0, 98, 0));
  struct CASE {
    int page;
    uint8_t insert;
    int32_t range;
    std::vector<int32_t> cursor;
    const char* title;
  };
  // The destination's row is marked 1, or 2 when page 9 pastes without insertflag. A range of -1
  // marks no further rows; a range from 1:0:0 marks the rows before the destination, 1:0 and 1:1,
  // with 4.
  const CASE cases[] = {
      {7, 0, -1, {0, 0, 0, 0, 1, 0}, "Copy"},
      {9, 0, -1, {0, 0, 0, 0, 2, 0}, "  Paste"},
      {9, 1, -1, {0, 0, 0, 0, 1, 0}, " Insert"},
      {8, 0, static_cast<int32_t>(scenekey(1, 0, 0)), {0, 0, 4, 4, 1, 0}, "Selective"},
  };
  for (const CASE& c : cases) {
    cs.page = c.page;
    cs.insertflag = c.insert;
    cs.scenedest = c.range;
    core.showmanagepage();
    std::vector<int32_t> cursor;
    for (int row = 0; row < 6; row++) cursor.push_back(value("SCENEPAGE/SCENELIST/CURSOR", row));
    EXPECT_EQ(cursor, c.cursor) << c.page;
    EXPECT_EQ(label("SCENEPAGE/LABEL"), c.title);
  }
  // The window is the same in all four cases, so the last drawing can stand for them. Row 1 stays
  // in act 0 and gets the 0xFF low byte; row 2 opens act 1 and gives its whole key.
  EXPECT_EQ(value("SCENEPAGE/SCENELIST/ACTSCENE", 0), static_cast<int32_t>(scenekey(0, 98, 0)));
  EXPECT_EQ(value("SCENEPAGE/SCENELIST/ACTSCENE", 1), static_cast<int32_t>(scenekey(0, 99, 0) | 0xFF));
  EXPECT_EQ(value("SCENEPAGE/SCENELIST/ACTSCENE", 2), static_cast<int32_t>(scenekey(1, 0, 0)));
  EXPECT_EQ(value("SCENEPAGE/SCENELIST/SUB", 2), 0xFFFFFF);
  EXPECT_EQ(label("SELECT/LABELS/ACTIVE", 0), "Select Dest");
  // Each row names what lies under it: nothing, the one cue's name, or how many cues.
  const std::vector<std::string> names = {"<empty>", "<empty>", "<empty>", "<empty>", "<3 cues>", "Solo"};
  for (int row = 0; row < 6; row++) {
    SCOPED_TRACE(row);
    EXPECT_EQ(text("SCENEPAGE/SCENELIST/NAME", row), names[size_t(row)]);
  }
}

// With no cue at all the first row is the one marked, wherever the destination was moved
// to; the destination's own row shows nothing more than its "<empty>".
TEST_F(SCENEPAGES, AnEmptyTreeMarksTheFirstRow) {
  cs.buildsceneindex(0);
  ASSERT_EQ(cs.scenecount, 0);
  cs.scenelevel = 2;
  cs.insertflag = 0;
  cs.scenedestkey[0] = 1, cs.scenedestkey[1] = 2, cs.scenedestkey[2] = 3;
  struct CASE {
    int page;
    std::vector<int32_t> cursor;
  };
  // The mark keeps its kind, 1 on page 7 and 2 on pages 9 and 14, but sits in row 0 instead of the
  // destination's row.
  const CASE cases[] = {
      {7, {1, 0, 0, 0, 0, 0}},
      {9, {2, 0, 0, 0, 0, 0}},
      {14, {2, 0, 0, 0, 0, 0}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.page);
    cs.page = c.page;
    cs.scenedest = -1;
    // Four cue steps back from 1:2:3 borrow through the scene: 1:2:2, 1:2:1, 1:2:0, 1:1:99. The
    // destination is therefore in row 4, the row whose name is checked below.
    cs.setdestwindow();
    core.showmanagepage();
    std::vector<int32_t> cursor;
    for (int row = 0; row < 6; row++) cursor.push_back(value("SCENEPAGE/SCENELIST/CURSOR", row));
    EXPECT_EQ(cursor, c.cursor);
    EXPECT_EQ(text("SCENEPAGE/SCENELIST/NAME", 4), "<empty>");
  }
}

// This page has its own title, "Select"; page 8 drawn through showmanagepage is titled
// "Selective".
TEST_F(SCENEPAGES, TheSelectivePageIsTitled) {
  cs.scenedestkey[0] = 1, cs.scenedestkey[1] = 2, cs.scenedestkey[2] = 0;
  cs.scenedest = -1;
  core.showselectivepage();
  EXPECT_EQ(label("SCENEPAGE/LABEL"), "Select");
  EXPECT_EQ(label("SYSPAGE/CONFIRM"), "Confirm");
  EXPECT_EQ(label("SYSPAGE/BACK"), "Cancel");
}

TEST_F(SCENEPAGES, TheScenePageShowsTheCursorsCue) {
  cue(scenekey(1, 1, 1), "Intro");
  cs.buildsceneindex(0);
  cs.scenecursor = 0;
  pageops().draw(DRAW_SCENEPAGE, 0, SRC_UI);  // the page keys' drawing reaches the page
  EXPECT_STREQ(cs.scenename, "Intro");
  EXPECT_EQ(label("SCENEPAGE/EXTERNAL"), "INTERNAL");
  EXPECT_EQ(viewstate("SCENEPAGE/EXTERNAL"), 0);
  EXPECT_EQ(label("SCENEPAGE/LABEL"), "Scene");
  // The index has one entry, so cursor 5 points past its end. The name has to be emptied then, or
  // "Intro" would stay from the drawing before.
  cs.scenecursor = 5;
  core.showscenepage();
  EXPECT_STREQ(cs.scenename, "");
}

}  // namespace
}  // namespace sceneentrytest
