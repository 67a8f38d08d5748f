// Cue files: store, recall, the rewrite of [RECALL] and the recall-isolate file.
#include <signal.h>
#include <sys/resource.h>

#include "tests/scenes/scenefixture.h"

namespace {

// Checks cue files from both sides: the object values a recall produces and the exact bytes and
// file names a store or update leaves on disk. A test puts a key in cs.currentkey, prepares a file
// by hand or with storecue(), changes some objects, then calls the operation; updatecue() takes
// its key as an argument instead. No scene threads are installed here, so a value that a recall
// queues stays pending until the test calls applyqueued(). SetUp selects set 0, which is the
// folder set01 that the path helper builds on.
class CUES : public SCENETEST {
 protected:
  void SetUp() override {
    SCENETEST::SetUp();
    cs.currentset = 0;
  }
  // Numbers are padded to two digits, so (1, 2) gives set01/act01/scene02. The set is fixed and
  // must agree with the currentset chosen in SetUp.
  fs::path scenefolderpath(int act, int scene) {
    char a[16], s[16];
    snprintf(a, sizeof a, "act%02d", act);
    snprintf(s, sizeof s, "scene%02d", scene);
    return folders->setscenes(1) / a / s;
  }
  // Directory iteration has no defined order, so the names are sorted to let tests compare the
  // whole list, which also exposes stray files.
  std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(CUES, StoreWritesTheThreeSectionsAndKeepsTheName) {
  // Key 0 cannot be stored, and the refusal must come before any folder is created.
  cs.currentkey = 0;
  EXPECT_FALSE(cs.storecue());
  EXPECT_FALSE(fs::exists(folders->drive / "Korvo Scenes"));

  // Two files share key 5 here. The store must write to the named one and remove the plain one, so
  // one file remains for the key.
  cs.currentkey = scenekey(1, 2, 5);
  writetext(scenefolderpath(1, 2) / "cue05 Verse.ccf", "old\n");
  writetext(scenefolderpath(1, 2) / "cue05.ccf", "older\n");
  ASSERT_TRUE(cs.storecue());
  EXPECT_EQ(names(scenefolderpath(1, 2)), (std::vector<std::string>{"cue05 Verse.ccf"}));
  const std::string text = readtext(scenefolderpath(1, 2) / "cue05 Verse.ccf");
  const size_t recall = text.find("[RECALL]\n"), ergo = text.find("[ERGO]\n"),
               acronym = text.find("[ACRONYM]\n");
  EXPECT_EQ(recall, 0u);
  EXPECT_LT(recall, ergo);
  EXPECT_LT(ergo, acronym);
  // The header with its newline is 10 characters, so the search begins just after it and succeeds
  // only if another complete line follows.
  EXPECT_NE(text.find("\n", acronym + 10), std::string::npos);  // state lines follow

  cs.currentkey = scenekey(0, 0, 1);
  ASSERT_TRUE(cs.storecue());
  EXPECT_TRUE(fs::exists(scenefolderpath(0, 0) / "cue01.ccf"));
}

// A store that runs out of room (a file size limit) gives false and leaves the cue it was to
// replace as it was, with no other file beside it.
TEST_F(CUES, AFailedStoreKeepsTheOldCue) {
  cs.currentkey = scenekey(1, 2, 5);
  const std::string old = "[RECALL]\n[ERGO]\n[ACRONYM]\n";
  writetext(scenefolderpath(1, 2) / "cue05 Verse.ccf", old);
  rlimit saved = {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the oversized write fail with an error
  // that storecue() can report.
  void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges. The old cue is
  // 26 bytes and fits in 64.
  limit.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // The result is held back until the limit and handler are restored, because both apply to the
  // whole process, including the test's own output.
  const bool stored = cs.storecue();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, handler);
  EXPECT_FALSE(stored);
  EXPECT_EQ(names(scenefolderpath(1, 2)), (std::vector<std::string>{"cue05 Verse.ccf"}));
  EXPECT_EQ(readtext(scenefolderpath(1, 2) / "cue05 Verse.ccf"), old);
}

TEST_F(CUES, RecallSetsRecallValuesAtOnceAndQueuesTheRest) {
  AOBJECT* fading = object("MIX/CHAN/SCENE/FADING", 2);
  AOBJECT* level = object("MIX/CHAN/LEVEL", 2);
  ASSERT_NE(level, nullptr);
  level->change(100, SRC_UI);
  cs.currentkey = scenekey(0, 1, 2);
  ASSERT_TRUE(cs.storecue());
  level->change(700, SRC_UI);
  const int32_t fadingbefore = value(fading);
  cs.modified = 1;
  EXPECT_TRUE(cs.loadcue());
  EXPECT_EQ(cs.modified, 0);
  EXPECT_EQ(value(fading), fadingbefore);
  EXPECT_EQ(value(level), 700);  // queued for the scene threads
  // The cue holds 100 and the fader is at 700; values already equal to the stored ones are not
  // counted.
  EXPECT_EQ(cs.loadcount, 1) << "the one value that differs";
  applyqueued();
  EXPECT_EQ(value(level), 100);

  cs.currentkey = scenekey(0, 1, 3);
  EXPECT_FALSE(cs.loadcue());  // no file: nothing changes
}

// Key 0 recalls the root cue beside the sets, named or not.
TEST_F(CUES, KeyZeroRecallsTheRootCue) {
  AOBJECT* fading = object("MIX/CHAN/SCENE/FADING", 2);
  char path[256];
  core->pathname(path, sizeof path, fading);
  fading->change(0, SRC_UI);
  cs.currentkey = 0;
  EXPECT_FALSE(cs.loadcue());
  // A decoy: the set's own act 0, scene 0, cue 0 writes 0 while the root cue writes 1, so a final
  // 1 shows which file was read.
  writetext(folders->setscenes(1) / "act00" / "scene00" / "cue00.ccf",
            std::string("[RECALL]\n") + path + "=0\n");
  writetext(folders->scenes() / "cue00 Opening.ccf", std::string("[RECALL]\n") + path + "=1\n");
  EXPECT_TRUE(cs.loadcue());
  EXPECT_EQ(value(fading), 1);
}

TEST_F(CUES, UpdateRewritesRecallAndKeepsTheOtherSectionsByteForByte) {
  cs.currentkey = scenekey(2, 3, 4);
  const std::string ergo = "[ERGO]\r\nA0 x1,y2\nW a0\n";
  const std::string acronym = "[ACRONYM]\nMc0O=1,,1\n$ a remark\nQq=5";
  // The line ahead of [RECALL] belongs to no section. It must survive too, and ends up directly
  // after the rewritten [RECALL] block. The mixed line endings and the missing final newline
  // reveal any reformatting.
  writetext(scenefolderpath(2, 3) / "cue04 Keep.ccf",
            "Mc1O=1\n[RECALL]\nOLD=1\nOLD=2\n" + ergo + acronym);
  // An earlier backup is planted to show that refused updates leave it alone, while a successful
  // one replaces it with the cue's former text.
  writetext(folders->work / "temp" / "oldscene.ccf", "previous");

  EXPECT_FALSE(cs.updatecue(0));
  EXPECT_FALSE(cs.updatecue(scenekey(2, 3, 5)));  // no such cue
  EXPECT_EQ(readtext(folders->work / "temp" / "oldscene.ccf"), "previous");

  ASSERT_TRUE(cs.updatecue(scenekey(2, 3, 4)));
  const std::string text = readtext(scenefolderpath(2, 3) / "cue04 Keep.ccf");
  EXPECT_EQ(text.rfind("[RECALL]\n", 0), 0u);
  EXPECT_EQ(text.find("OLD="), std::string::npos);
  const std::string tail = "Mc1O=1\n" + ergo + acronym;
  // Guards the unsigned subtraction below, which would wrap if the text were shorter than the
  // tail.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(readtext(folders->work / "temp" / "oldscene.ccf"),
            "Mc1O=1\n[RECALL]\nOLD=1\nOLD=2\n" + ergo + acronym);
  EXPECT_EQ(names(scenefolderpath(2, 3)), (std::vector<std::string>{"cue04 Keep.ccf"}));
}

TEST_F(CUES, TheIsolateFileRoundTrips) {
  AOBJECT* isolate = object("MIX/CHAN/SCENE/ISOLATE", 3);
  isolate->change(1, SRC_UI);
  cs.modified = 1;
  // No isolate file yet: nothing read, the state and the modified flag left as they were.
  EXPECT_FALSE(cs.loadisolate());
  EXPECT_EQ(value(isolate), 1);
  EXPECT_EQ(cs.modified, 1);
  ASSERT_TRUE(cs.saveisolate());
  EXPECT_EQ(cs.modified, 0);
  EXPECT_EQ(readtext(folders->work / "Config" / "set01.rcf").rfind("[ISOLATE]\n", 0), 0u);
  // Moved away from the saved value, so that reading 1 again can only come from the file.
  isolate->change(0, SRC_UI);
  cs.modified = 1;
  EXPECT_TRUE(cs.loadisolate());
  EXPECT_EQ(value(isolate), 1);
  EXPECT_EQ(cs.modified, 0);
}

TEST_F(CUES, AGarbageCueIsReportedAndItsGoodLinesApplied) {
  AOBJECT* isolate = object("MIX/CHAN/SCENE/ISOLATE", 1);
  char path[256];
  core->pathname(path, sizeof path, isolate);
  cs.currentkey = scenekey(0, 0, 9);
  writetext(scenefolderpath(0, 0) / "cue09.ccf",
            std::string("[RECALL]\n") + path + "=1\n[NOSUCH]\nignored\n[RECALL]\n" +
                std::string("\0\0\0", 3) + "\n");
  EXPECT_TRUE(cs.loadcue());
  EXPECT_EQ(value(isolate), 1);
  const std::vector<std::string> damaged = errors(28);
  // Two unusable lines still give a single entry, which carries the count.
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_NE(damaged[0].find("cue09.ccf line 3 (2 unusable)"), std::string::npos) << damaged[0];
}

}  // namespace

namespace {

// The demo's scene tree (what scripts/run puts on drive C) indexes and recalls cleanly.
TEST_F(CUES, TheDemoCuesIndexAndRecall) {
  // The recursive copy creates its target folder but not missing parents, so the whole path is
  // made first.
  fs::create_directories(folders->scenes());
  fs::copy(fs::path(KVX_DEMO) / "scenes", folders->scenes(), fs::copy_options::recursive);
  cs.buildsceneindex(0);
  ASSERT_EQ(cs.scenecount, 4);
  EXPECT_STREQ(static_cast<const char*>(cs.sceneindex[0].name), "Start");
  EXPECT_STREQ(static_cast<const char*>(cs.sceneindex[2].name), "Verse");
  AOBJECT* level = object("MIX/CHAN/LEVEL", 5);
  // The key comes from the index rather than being written out, so this also shows that an indexed
  // entry leads loadcue() to its file.
  cs.currentkey = cs.sceneindex[2].key;
  ASSERT_TRUE(cs.loadcue());
  applyqueued();
  EXPECT_EQ(value(level), 500);
  EXPECT_TRUE(errors(28).empty());
}

}  // namespace
