// Scene tree editing: paste, move, insert, delete, the selective copy and the cue merge.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "objects/actions.h"
#include "objects/keypadjobs.h"
#include "objects/outside.h"
#include "objects/pages.h"
#include "tests/pages/scenepagesfixture.h"

namespace sceneentrytest {
namespace {

// Runs the scene pastes, deletes and cue merges against cue files written to disk, then compares
// the rebuilt scene index and the file texts with what is expected. A test writes its cues, sets
// scenelevel, puts the cursor on a source and fills the destination key before it starts the
// operation. That order matters, because the paste and delete calls take no arguments and read
// this shared state. The merge is also tested alone, on in-memory streams.
class SCENETREE : public ENTRYTEST {
 protected:
  // Splits the packed key into the three bytes the paste reads as its target: act, scene, cue.
  // Parts below the chosen scenelevel don't steer the paste: at level 0 the cues keep their own
  // scene and cue numbers.
  void destination(uint32_t key) {
    cs.scenedestkey[0] = static_cast<uint8_t>(sceneact(key));
    cs.scenedestkey[1] = static_cast<uint8_t>(scenescene(key));
    cs.scenedestkey[2] = static_cast<uint8_t>(scenecue(key));
  }
  // Rebuilds the index first, since a cursor is a position in it and an earlier paste or delete
  // may have shifted the entries. The ASSERTs leave this helper but not the calling test, which
  // goes on after recording the failure.
  void cursoron(uint32_t key) {
    cs.buildsceneindex(0);
    cs.scenecursor = cs.findscene(key);
    ASSERT_LT(cs.scenecursor, cs.scenecount);
    ASSERT_EQ(cs.sceneindex[cs.scenecursor].key, key);
  }
  // Rebuilding the index changes which entry a cursor position means, so a test that pastes or
  // deletes again calls cursoron() first.
  std::vector<std::pair<uint32_t, std::string>> entries() {
    cs.buildsceneindex(0);
    std::vector<std::pair<uint32_t, std::string>> out;
    for (int i = 0; i < cs.scenecount; i++)
      out.emplace_back(cs.sceneindex[i].key, static_cast<const char*>(cs.sceneindex[i].name));
    return out;
  }
};

TEST_F(SCENETREE, AnActIsCopiedUnderTheDestinationAct) {
  cue(scenekey(2, 3, 7), "Storm", "[RECALL]\nMc0O=1\n");
  cue(scenekey(2, 1, 0));
  cue(scenekey(5, 3, 7), "Old");  // replaced by the copy
  // Level 0 selects the whole act, so the cursor on 2/3/7 also brings 2/1/0 along. Act 2 becomes
  // act 5 and the rest of the key is kept: 2/3/7 goes to 5/3/7.
  cs.scenelevel = 0;
  cursoron(scenekey(2, 3, 7));
  destination(scenekey(5, 0, 0));
  cs.progress = 0;
  EXPECT_TRUE(cs.pastescenes());
  EXPECT_EQ(cs.progress, 2);
  const std::vector<std::pair<uint32_t, std::string>> expected = {
      {scenekey(2, 1, 0), ""}, {scenekey(2, 3, 7), "Storm"}, {scenekey(5, 1, 0), ""}, {scenekey(5, 3, 7), "Storm"}};
  // Cue 5/3/7 appears once, as "Storm". The name is part of the file name, so replacing "Old" has
  // to remove a file whose name differs from the new one.
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(readtext(folders->setscenes(1) / "act05" / "scene03" / "cue07 Storm.ccf"), "[RECALL]\nMc0O=1\n");
  EXPECT_EQ(cs.sceneindex[cs.scenecursor].key, scenekey(2, 3, 7));  // a copy: the cursor stays on the source

  // Onto its own key: nothing is copied, the progress still counts.
  cs.scenelevel = 0;
  cursoron(scenekey(2, 3, 7));
  destination(scenekey(2, 0, 0));
  cs.progress = 0;
  EXPECT_TRUE(cs.pastescenes());
  EXPECT_EQ(cs.progress, 2);
  EXPECT_EQ(entries(), expected);

  // A move of its own key keeps the cue.
  cs.scenelevel = 2;
  cursoron(scenekey(2, 3, 7));
  // Source and target are one file here. A move that removed its source after the copy would lose
  // the cue, so the entries must stay as they were while moveflag still drops back to 0.
  destination(scenekey(2, 3, 7));
  cs.moveflag = 1;
  EXPECT_TRUE(cs.pastescenes());
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(cs.moveflag, 0);
}

TEST_F(SCENETREE, AMoveWhoseCopyFailsKeepsThatSourceAndTheRest) {
  cue(scenekey(1, 1, 1), "", "[RECALL]\n");
  // The text is 9 + 8192 + 1 = 8202 bytes, over the 4096 limit set below, while its neighbours of
  // 9 bytes fit. The failure therefore falls on the second of three cues.
  cue(scenekey(1, 1, 2), "Big", "[RECALL]\n" + std::string(8192, 'x') + "\n");
  cue(scenekey(1, 1, 3), "", "[RECALL]\n");
  cs.scenelevel = 1;
  cursoron(scenekey(1, 1, 1));
  destination(scenekey(4, 4, 0));
  cs.moveflag = 1;
  // A file size limit makes the second copy fail as a full disk would.
  rlimit saved = {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error that the paste can report.
  void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  // The soft limit alone is lowered. The hard limit stays, so the saved value can be put back
  // without privileges.
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool pasted = cs.pastescenes();
  // Limit and handler are restored before the first EXPECT, so that neither the checks nor later
  // tests write under the limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, handler);
  EXPECT_FALSE(pasted);  // the caller shows "scene copy failed"
  const std::vector<std::pair<uint32_t, std::string>> expected = {
      {scenekey(1, 1, 2), "Big"}, {scenekey(1, 1, 3), ""}, {scenekey(4, 4, 1), ""}};
  // A source goes away once its own copy has succeeded: cue 1 has moved to 4/4/1, cue 2 failed and
  // stays, and cue 3 after it stays too.
  EXPECT_EQ(entries(), expected);
  EXPECT_EQ(readtext(folders->setscenes(1) / "act01" / "scene01" / "cue02 Big.ccf").size(), 8202u);
  // No half copy or temporary is left at the destination.
  int files = 0;
  for (const auto& f : fs::directory_iterator(folders->setscenes(1) / "act04" / "scene04")) {
    (void)f;
    files++;
  }
  EXPECT_EQ(files, 1);
}

TEST_F(SCENETREE, InsertOpensAGapAndFollowsTheMovedSource) {
  cue(scenekey(1, 0, 0), "A");
  cue(scenekey(1, 0, 1), "B");
  cue(scenekey(1, 0, 2), "C");
  cs.scenelevel = 2;
  cursoron(scenekey(1, 0, 2));
  destination(scenekey(1, 0, 0));
  // Inserting at 0 first shifts A to 1, B to 2 and C to 3. The source is now at 3 instead of 2,
  // and copying from the old number would put B at the front. C remains at 3 because moveflag
  // isn't set.
  cs.insertflag = 1;
  EXPECT_TRUE(cs.pastescenes());
  const std::vector<std::pair<uint32_t, std::string>> expected = {
      {scenekey(1, 0, 0), "C"}, {scenekey(1, 0, 1), "A"}, {scenekey(1, 0, 2), "B"}, {scenekey(1, 0, 3), "C"}};
  EXPECT_EQ(entries(), expected);
}

TEST_F(SCENETREE, InsertFailsWhenTheLastNumberIsTaken) {
  cue(scenekey(1, 1, 98), "X");
  cue(scenekey(1, 1, 99), "Y");
  cue(scenekey(2, 0, 0), "Z");
  const auto before = entries();
  cs.scenelevel = 2;
  cursoron(scenekey(2, 0, 0));
  // Making room at 98 would push Y from 99 past the last cue number. The paste must find this
  // before it shifts X, as the entries are expected unchanged.
  destination(scenekey(1, 1, 98));
  cs.insertflag = 1;
  EXPECT_FALSE(cs.pastescenes());  // the caller shows "scene copy failed"
  EXPECT_EQ(entries(), before);
  // At scene level the acts and scenes move as folders.
  cs.scenelevel = 0;
  cursoron(scenekey(2, 0, 0));
  // insertflag isn't set again, yet this paste inserts, so the failed one left it set. Act 1
  // becomes act 2 with its cues 98 and 99, the source act 2 becomes 3, and Z is copied into act 1.
  destination(scenekey(1, 0, 0));
  EXPECT_TRUE(cs.pastescenes());
  const std::vector<std::pair<uint32_t, std::string>> expected = {{scenekey(1, 0, 0), "Z"},
                                                                  {scenekey(2, 1, 98), "X"},
                                                                  {scenekey(2, 1, 99), "Y"},
                                                                  {scenekey(3, 0, 0), "Z"}};
  EXPECT_EQ(entries(), expected);
}

TEST_F(SCENETREE, DeleteTakesTheGroupAndItsEmptyFolders) {
  // A cue directly in the scenes folder has key 0, so it shares act 0 with cue 0/0/1.
  writetext(folders->scenes() / "cue00 Root.ccf", "[RECALL]\n");
  cue(scenekey(0, 0, 1));
  cue(scenekey(1, 2, 3));
  cue(scenekey(1, 2, 4));
  cue(scenekey(1, 3, 0));
  // Level 1 takes the scene under the cursor: 1/2/3 goes along with 1/2/4, and folder scene02 with
  // them. Cue 1/3/0 keeps act01 in place.
  cs.scenelevel = 1;
  cursoron(scenekey(1, 2, 4));
  cs.deletescenes();
  EXPECT_EQ(keys(), (std::vector<uint32_t>{0, scenekey(0, 0, 1), scenekey(1, 3, 0)}));
  EXPECT_FALSE(fs::exists(folders->setscenes(1) / "act01" / "scene02"));
  cs.scenelevel = 0;
  cursoron(0);
  cs.deletescenes();
  EXPECT_EQ(keys(), (std::vector<uint32_t>{0, scenekey(1, 3, 0)}));  // the root cue stays
}

TEST_F(SCENETREE, SectionsAreNamedExactly) {
  struct CASE {
    const char* line;
    int section;
  };
  // Section 5 stands for a line that names no section. Case and the closing bracket count, while
  // text after the bracket is ignored.
  const CASE cases[] = {{"[RECALL]", 0}, {"[ISOLATE]", 1}, {"[ACRONYM]", 2}, {"[ERGO]", 3},
                        {"[SETTING]", 4}, {"[recall]", 5}, {"[RECALLX]", 5}, {"[ERGO", 5},
                        {"RECALL", 5},   {"[ERGO] x", 3}};
  for (const CASE& c : cases) EXPECT_EQ(CONSOLESTATE::sectionindex(c.line), c.section) << c.line;
}

// Runs mergecue() on strings and returns the merged text, with the call's own result in *ok. The
// const_casts hold because both streams are opened for reading.
std::string merge(CONSOLESTATE& cs, const std::string& target, const std::string& source, int mask,
                  bool* ok) {
  FILE* t = fmemopen(const_cast<char*>(target.data()), target.size(), "r");
  FILE* s = fmemopen(const_cast<char*>(source.data()), source.size(), "r");
  char* out = nullptr;
  size_t size = 0;
  FILE* o = open_memstream(&out, &size);
  *ok = cs.mergecue(o, t, s, mask);
  // open_memstream sets out and size when the stream is flushed or closed, so this must come
  // before the string is built. The buffer then belongs to the caller, hence the free().
  fclose(o);
  fclose(t);
  fclose(s);
  std::string text(out, size);
  free(out);
  return text;
}

TEST_F(SCENETREE, TheMergeTakesTheMaskedPartsOfTheSource) {
  const std::string target =
      "$ remark\n[RECALL]\nMc0O=0\nBc0O=0\nZz9=1\n[ERGO]\nT ergo\n[ACRONYM]\nMc1O=0\n[SETTING]\nS=1\n";
  const std::string source = "early\n[RECALL]\nMc0O=1\n$ skipped\n[ERGO]\nS ergo\n[ACRONYM]\nBc1O=1\n";
  struct CASE {
    int mask;
    const char* expected;
  };
  // Selected lines leave the target even where the source has no substitute: mask 1 << 3 empties
  // [ACRONYM] of Mc1O, and 1 << 4 drops Bc0O from [RECALL]. The target's remark stays, while the
  // source's "early" and "$ skipped" don't come in.
  const CASE cases[] = {
      // The ERGO part only: unknown paths go, every section header stays.
      {0x2000, "$ remark\n[RECALL]\nMc0O=0\nBc0O=0\n[ERGO]\nS ergo\n[ACRONYM]\nMc1O=0\n[SETTING]\nS=1\n"},
      // The channels of type 3: the source's lines first, the target's others after.
      {1 << 3, "$ remark\n[RECALL]\nMc0O=1\nBc0O=0\n[ERGO]\nT ergo\n[ACRONYM]\n[SETTING]\nS=1\n"},
      {1 << 4, "$ remark\n[RECALL]\nMc0O=0\n[ERGO]\nT ergo\n[ACRONYM]\nBc1O=1\nMc1O=0\n[SETTING]\nS=1\n"},
  };
  for (const CASE& c : cases) {
    bool ok = false;
    EXPECT_EQ(merge(cs, target, source, c.mask, &ok), c.expected) << std::hex << c.mask;
    EXPECT_TRUE(ok);
  }
  char buffer[8];
  FILE* full = fmemopen(buffer, sizeof buffer, "w");
  // Without buffering, the 9 bytes of "$ remark\n" overflow the 8-byte buffer inside the merge.
  // Buffered, the error might not show until fclose(), after mergecue() had returned.
  setvbuf(full, nullptr, _IONBF, 0);
  FILE* t = fmemopen(const_cast<char*>(target.data()), target.size(), "r");
  FILE* s = fmemopen(const_cast<char*>(source.data()), source.size(), "r");
  EXPECT_FALSE(cs.mergecue(full, t, s, 0));  // a write that fails ends the merge
  EXPECT_FALSE(cs.mergecue(nullptr, t, s, 0));
  fclose(full);
  fclose(t);
  fclose(s);
}

TEST_F(SCENETREE, TheMergeKeepsLongLinesWhole) {
  std::string values;
  // 6000 pairs of digit and comma plus the last digit make 12001 characters, and "Mc0O=" brings
  // the line to 12006.
  for (int i = 0; i < 6000; i++) values += i % 2 != 0 ? "1," : "0,";
  values += "1";
  const std::string kept = "Bc0O=" + values;   // the target's, not selected: stays
  const std::string taken = "Mc0O=" + values;  // the source's, selected: comes in
  const std::string target = "[RECALL]\nMc0O=0\n" + kept + "\n";
  const std::string source = "[RECALL]\n" + taken + "\n";
  bool ok = false;
  EXPECT_EQ(merge(cs, target, source, 1 << 3, &ok), "[RECALL]\n" + taken + "\n" + kept + "\n");
  EXPECT_TRUE(ok);
  EXPECT_EQ(taken.size(), 12006u);  // longer than a reader's buffer of 10000
}

TEST_F(SCENETREE, SelectiveCopyMergesIntoTheRange) {
  for (uint32_t k : {scenekey(1, 0, 4), scenekey(1, 0, 5), scenekey(2, 0, 0), scenekey(2, 0, 1)})
    cue(k, "", "[RECALL]\nMc0O=0\nBc0O=0\n");
  cue(scenekey(1, 5, 0), "Src", "[RECALL]\nMc0O=1\nBc0O=1\n");
  cs.scenelevel = 2;
  cursoron(scenekey(1, 5, 0));
  destination(scenekey(2, 0, 0));
  // The range ends are given in descending order, 2/0/0 and 1/0/5, and both are included. The
  // source 1/5/0 lies between them but isn't counted, which leaves 2.
  cs.scenedest = static_cast<int32_t>(scenekey(1, 0, 5));
  EXPECT_EQ(cs.countrange(), 2);
  object("SELECT/SCENE/PASTEFILTER", 0)->change(1, SRC_UI);
  EXPECT_EQ(cs.pastemask(), 1 << 3);
  cs.progress = 0;
  EXPECT_TRUE(cs.selectivecopy());
  EXPECT_EQ(cs.progress, 2);
  const fs::path set = folders->setscenes(1);
  EXPECT_EQ(readtext(set / "act01" / "scene00" / "cue05.ccf"), "[RECALL]\nMc0O=1\nBc0O=0\n");
  EXPECT_EQ(readtext(set / "act02" / "scene00" / "cue00.ccf"), "[RECALL]\nMc0O=1\nBc0O=0\n");
  EXPECT_EQ(readtext(set / "act01" / "scene00" / "cue04.ccf"), "[RECALL]\nMc0O=0\nBc0O=0\n");
  EXPECT_EQ(readtext(set / "act02" / "scene00" / "cue01.ccf"), "[RECALL]\nMc0O=0\nBc0O=0\n");
  // The text a cue had before its merge is kept here, so Mc0O is still 0.
  EXPECT_EQ(readtext(folders->work / "temp" / "oldscene.ccf"), "[RECALL]\nMc0O=0\nBc0O=0\n");

  // Where the old cue cannot be kept, the walk ends with false and the cue is untouched.
  fs::remove_all(folders->work / "temp");
  // A plain file named temp stops the folder of that name from being created.
  writetext(folders->work / "temp", "not a folder");
  object("SELECT/SCENE/PASTEFILTER", 1)->change(1, SRC_UI);
  cursoron(scenekey(1, 5, 0));
  EXPECT_FALSE(cs.selectivecopy());
  EXPECT_EQ(readtext(set / "act01" / "scene00" / "cue05.ccf"), "[RECALL]\nMc0O=1\nBc0O=0\n");
}

// The selective copy's job shows its dialog for a second before the copy starts.
TEST_F(SCENETREE, TheSelectiveCopyLetsItsDialogShowFirst) {
  for (uint32_t k : {scenekey(1, 0, 4), scenekey(1, 0, 5)}) cue(k, "", "[RECALL]\nMc0O=0\n");
  cue(scenekey(1, 5, 0), "Src", "[RECALL]\nMc0O=1\n");
  cs.scenelevel = 2;
  cursoron(scenekey(1, 5, 0));
  destination(scenekey(1, 0, 4));
  cs.scenedest = static_cast<int32_t>(scenekey(1, 0, 5));
  object("SELECT/SCENE/PASTEFILTER", 0)->change(1, SRC_UI);
  installkeypadjobs();
  // Static because the lambda below captures nothing; cleared so that a repeated run starts empty.
  static std::vector<std::pair<uint32_t, int>> waits;  // (ms, cues copied by then)
  waits.clear();
  outsideclock().pause = [](uint32_t ms) { waits.emplace_back(ms, int(consolestate.progress)); };
  actionjobs[JOB_SCENESELECTIVE](nullptr, 1, SRC_UI);
  // One pause of 1000 ms, recorded instead of slept, with no cue copied yet.
  EXPECT_EQ(waits, (std::vector<std::pair<uint32_t, int>>{{1000, 0}}));
  EXPECT_EQ(cs.progress, 2);
  EXPECT_EQ(cs.page, PAGE_SELECTIVEDEST);
}

TEST_F(SCENETREE, NamesThatWouldBecomePathsAreRefused) {
  // An empty name and bytes above 0x7F are accepted. Separators, the colon, control characters and
  // 0x7F are refused.
  for (const char* name : {"Matinee", "Act 2 - Finale", "", "caf\xc3\xa9"}) EXPECT_TRUE(usablescenename(name)) << name;
  for (const char* name : {"a/b", "a\\b", "C:", "bell\x07", "tab\t", "del\x7f"})
    EXPECT_FALSE(usablescenename(name)) << name;
}

}  // namespace
}  // namespace sceneentrytest
