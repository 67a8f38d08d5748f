// The scene index: the scan of a set's folders, the lookups and the tree operations.
#include <cstring>

#include "platform/filefind.h"
#include "tests/scenes/scenefixture.h"
#include "tests/support/tracecapture.h"

namespace {

// Exercises the scene index and the folder operations around it on cue files written into
// temporary sets. The scan turns folder and file names into entries sorted by key, and findscene()
// searches that order, so its expected positions depend on the files written before the scan. The
// checkcue, delete and copy tests work on the tree without building the index first. Paths appear
// in two forms for the same folders: host paths for writing and checking, and backslash paths
// under sceneroot for the calls under test. The wildcard test at the end needs no console.
class SCENEINDEX : public SCENETEST {
 protected:
  void cue(const fs::path& file) { writetext(file, "[RECALL]\n[ERGO]\n[ACRONYM]\n"); }
  // Reads just the first scenecount entries. Comparing the resulting list checks count, order,
  // keys and names together.
  std::vector<std::pair<uint32_t, std::string>> entries() {
    std::vector<std::pair<uint32_t, std::string>> out;
    for (int i = 0; i < cs.scenecount; i++)
      out.emplace_back(cs.sceneindex[i].key, static_cast<const char*>(cs.sceneindex[i].name));
    return out;
  }
};

TEST_F(SCENEINDEX, TheScanTakesWhatFollowsThePatternInKeyOrder) {
  const fs::path set = folders->setscenes(1);
  cue(folders->scenes() / "cue00 Opening.ccf");
  // One digit is enough: cue7 and cue07 both give number 7, so this file and the next share a key
  // and both stay in the index.
  cue(set / "act01" / "scene02" / "cue7.ccf");
  cue(set / "act01" / "scene02" / "cue07 Intro.CCF");
  cue(set / "act01" / "scene02" / "cue05 Verse.txt");
  // A backslash is legal in a host file name but separates folders in the console's paths; this
  // file and the one with a control character must be left out.
  cue(set / "act01" / "scene02" / "cue03 Back\\slash.ccf");
  cue(set / "act01" / "scene02" / "cue04 Bell\x07.ccf");
  cue(set / "act00" / "scene03" / "cue01.ccf");
  // Three digits are too many for an act, so this folder yields no entry.
  cue(set / "act100" / "scene00" / "cue01.ccf");
  // Letter case does not matter, and text after the number is tolerated in a folder name:
  // ACT02/Scene00 and act02/scene00x both count as act 2, scene 0.
  cue(set / "ACT02" / "Scene00" / "CUE09 Loud.ccf");
  cue(set / "act02" / "scene00x" / "cue99 End of act.ccf");
  cue(set / "act" / "scene00" / "cue01.ccf");  // no number
  cue(folders->setscenes(2) / "act00" / "scene00" / "cue01 Other set.ccf");
  cs.buildsceneindex(0);
  const std::vector<std::pair<uint32_t, std::string>> expected = {
      {0, "Opening"},
      {scenekey(0, 3, 1), ""},
      {scenekey(1, 2, 7), ""},
      {scenekey(1, 2, 7), "Intro"},
      {scenekey(2, 0, 9), "Loud"},
      {scenekey(2, 0, 99), "End of act"},
  };
  EXPECT_EQ(entries(), expected);

  struct FIND {
    uint32_t key;
    int index;
  };
  // The result is the first entry whose key is not below the one sought. For (2, 0, 50), entry 4
  // has cue 9 and entry 5 has cue 99, so the answer is 5. A result equal to scenecount is no
  // entry, so it must be checked before indexing.
  const FIND finds[] = {
      {0, 0},                    // the root cue
      {scenekey(1, 2, 7), 2},    // the first of two entries of one key
      {scenekey(0, 5, 0), 2},    // between: the greater one
      {scenekey(2, 0, 50), 5},
      {scenekey(3, 0, 0), 6},    // above all: the count
  };
  for (const FIND& f : finds) EXPECT_EQ(cs.findscene(f.key), f.index) << std::hex << f.key;
}

TEST_F(SCENEINDEX, CheckCueLooksForTheCurrentKey) {
  cs.currentset = 0;
  cs.currentkey = scenekey(1, 1, 1);
  cs.checkcue();
  EXPECT_EQ(cs.cueexists, 0);
  cue(folders->setscenes(1) / "act01" / "scene01" / "cue01 Here.ccf");
  cs.checkcue();
  EXPECT_EQ(cs.cueexists, 1);
  // No root cue was written in this test, yet key 0 still counts as existing.
  cs.currentkey = 0;
  cs.checkcue();
  EXPECT_EQ(cs.cueexists, 1);
}

TEST_F(SCENEINDEX, TheTreeDeleteKeepsTheNamedFirstCue) {
  const fs::path set = folders->setscenes(1);
  cue(set / "act00" / "scene00" / "cue00 Start.ccf");
  cue(set / "act00" / "scene00" / "cue01.ccf");
  // The same file name in another scene gives no protection; only the one in act 0, scene 0 is
  // kept.
  cue(set / "act00" / "scene01" / "cue00 Start.ccf");
  cue(set / "act01" / "scene00" / "cue03.ccf");
  cue(set / "act01" / "scene04" / "cue05 A.ccf");
  cs.deletescenetree(setfolder(0).c_str(), 0);
  EXPECT_TRUE(fs::exists(set / "act00" / "scene00" / "cue00 Start.ccf"));
  EXPECT_FALSE(fs::exists(set / "act00" / "scene00" / "cue01.ccf"));
  EXPECT_FALSE(fs::exists(set / "act00" / "scene01"));
  EXPECT_FALSE(fs::exists(set / "act01"));
}

// The folders that hold the kept cue are the last of their listings: their removal is still
// tried, fails, and is traced.
TEST_F(SCENEINDEX, TheTreeDeleteTracesTheFoldersOfTheKeptCue) {
  const fs::path set = folders->setscenes(1);
  cue(set / "act00" / "scene00" / "cue00 Start.ccf");
  cue(set / "act00" / "scene00" / "cue01.ccf");
  std::vector<std::string> traced;
  {
    TRACECAPTURE capture;
    cs.deletescenetree(setfolder(0).c_str(), 0);
    // The lines are copied out while the capture is still alive, since it ends with this block.
    traced = capture.lines();  // each without its new line
  }
  EXPECT_TRUE(fs::exists(set / "act00" / "scene00" / "cue00 Start.ccf"));
  EXPECT_FALSE(fs::exists(set / "act00" / "scene00" / "cue01.ccf"));
  // The inner folder is tried before its parent. The set folder itself has no line, nor does the
  // cue that was deleted.
  const std::vector<std::string> expected = {
      "rmdir failed C:\\Korvo Scenes\\thu\\set01\\act00\\scene00 39 !!",
      "rmdir failed C:\\Korvo Scenes\\thu\\set01\\act00 39 !!",
  };
  EXPECT_EQ(traced, expected);
}

TEST_F(SCENEINDEX, TheTreeCopyCopiesEveryCueAndEmptyFoldersGo) {
  const fs::path set = folders->setscenes(1);
  cue(set / "act00" / "scene01" / "cue02 Two.ccf");
  cue(set / "act03" / "scene04" / "cue05.ccf");
  const std::string to = std::string(sceneroot) + "\\set09";
  ASSERT_TRUE(makefolder(to));
  // The destination comes first, then the source. The destination folder was made beforehand.
  EXPECT_TRUE(cs.copyscenetree(to.c_str(), setfolder(0).c_str(), 0));
  // readtext() gives an empty string for a missing file, so equality with the non-empty source
  // also proves that the copy exists.
  EXPECT_EQ(readtext(folders->setscenes(9) / "act03" / "scene04" / "cue05.ccf"),
            readtext(set / "act03" / "scene04" / "cue05.ccf"));
  EXPECT_TRUE(fs::exists(folders->setscenes(9) / "act00" / "scene01" / "cue02 Two.ccf"));

  fs::remove(folders->setscenes(9) / "act03" / "scene04" / "cue05.ccf");
  // Removal starts at the emptied scene folder and climbs: act03 goes as well, while act00 stays
  // because it still holds a cue.
  cs.removeemptydir((to + "\\act03\\scene04").c_str());
  EXPECT_FALSE(fs::exists(folders->setscenes(9) / "act03"));
  EXPECT_TRUE(fs::exists(folders->setscenes(9) / "act00"));
}

TEST(FILEFIND, WildcardsMatchWithoutRegardToCaseInNameOrder) {
  struct CASE {
    const char* pattern;
    const char* name;
    bool match;
  };
  // A star may stand for nothing, a question mark for exactly one character, and the pattern must
  // cover the whole name, so a suffix after .ccf fails. The pattern *.* also accepts a name
  // without a dot.
  const CASE cases[] = {
      {"cue07*.ccf", "cue07 Intro.CCF", true}, {"cue07*.ccf", "cue07.ccf", true},
      {"cue07*.ccf", "cue7.ccf", false},       {"cue07*.ccf", "cue07.ccf.tmp1.0", false},
      {"*.*", "noextension", true},            {"act*", "ACT01", true},
      {"set0?.gcf", "SET03.GCF", true},        {"set0?.gcf", "set003.gcf", false},
  };
  for (const CASE& c : cases) EXPECT_EQ(plat::wildmatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
