#include "platform/savefile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using plat::SAVEFILE;
using plat::SAVEMODE;

namespace {

struct SCRATCH {
  SCRATCH() {
    std::string tmpl = ::testing::TempDir() + "kvxsave.XXXXXX";
    EXPECT_NE(::mkdtemp(tmpl.data()), nullptr);
    path = tmpl;
  }
  ~SCRATCH() { fs::remove_all(path); }
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(path), fs::directory_iterator()));
  }
  fs::path path;
};

std::string readtext(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool save(const fs::path& target, const std::string& text, SAVEMODE mode) {
  SAVEFILE f(target.c_str(), mode);
  if (f.file() == nullptr) return false;
  fputs(text.c_str(), f.file());
  return f.commit();
}

}  // namespace

TEST(SaveFileModes, ReplaceOverwritesAndNoReplaceKeepsAnExistingTarget) {
  SCRATCH dir;
  const fs::path target = dir.path / "Archive.zip";
  EXPECT_TRUE(save(target, "first", SAVEMODE::NOREPLACE)) << "an absent target is created";
  EXPECT_EQ(readtext(target), "first");
  EXPECT_FALSE(save(target, "second", SAVEMODE::NOREPLACE));
  EXPECT_EQ(readtext(target), "first") << "the existing file is untouched";
  EXPECT_EQ(dir.entries(), 1u) << "the refused temporary is removed";
  EXPECT_TRUE(save(target, "third", SAVEMODE::REPLACE));
  EXPECT_EQ(readtext(target), "third");
  EXPECT_EQ(dir.entries(), 1u);
}

TEST(SaveFileModes, ATargetMadeWhileWritingIsNeverOverwrittenByNoReplace) {
  SCRATCH dir;
  const fs::path target = dir.path / "set01.gcf";
  SAVEFILE f(target.c_str(), SAVEMODE::NOREPLACE);
  ASSERT_NE(f.file(), nullptr);
  fputs("late", f.file());
  std::ofstream(target) << "early";
  EXPECT_FALSE(f.commit());
  EXPECT_EQ(readtext(target), "early");
  EXPECT_EQ(dir.entries(), 1u);
}

TEST(SaveFileModesMT, ConcurrentNoReplaceSavesLeaveExactlyOneWholeWinner) {
  SCRATCH dir;
  const fs::path target = dir.path / "cue01.ccf";
  constexpr int writers = 8;
  std::vector<int> won(writers, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < writers; i++) {
    threads.emplace_back([&, i] {
      won[i] = save(target, std::string(4096, static_cast<char>('a' + i)), SAVEMODE::NOREPLACE);
    });
  }
  for (std::thread& t : threads) t.join();
  int winners = 0;
  for (int i = 0; i < writers; i++) {
    if (won[i] == 0) continue;
    winners++;
    EXPECT_EQ(readtext(target), std::string(4096, static_cast<char>('a' + i)));
  }
  EXPECT_EQ(winners, 1);
  EXPECT_EQ(dir.entries(), 1u);
}

// Saves in a batch are each moved into place whole, and the batch's finish syncs once; a
// folder that is not there fails the finish.
TEST(SaveFileModes, ABatchPutsEveryFileInPlaceAndSyncsAtItsEnd) {
  SCRATCH dir;
  {
    plat::SAVEBATCH batch;
    for (int i = 0; i < 20; i++)
      EXPECT_TRUE(save(dir.path / ("cue" + std::to_string(i)), std::to_string(i), SAVEMODE::REPLACE));
    EXPECT_TRUE(batch.finish(dir.path.c_str()));
  }
  EXPECT_EQ(dir.entries(), 20u) << "no temporary left";
  EXPECT_EQ(readtext(dir.path / "cue7"), "7");
  {
    plat::SAVEBATCH batch;
    EXPECT_FALSE(batch.finish((dir.path / "missing").c_str()));
  }
  EXPECT_TRUE(save(dir.path / "after", "x", SAVEMODE::NOREPLACE)) << "saves after a batch sync again";
}

namespace {

// A child process that opens a save of target, writes into it and then waits at a pipe: a
// byte from the parent lets it commit and exit 0 (1 when the commit failed).
struct SAVINGCHILD {
  explicit SAVINGCHILD(const fs::path& target) {
    int ready[2], go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    pid = ::fork();
    if (pid == 0) {
      SAVEFILE f(target.c_str());
      char c = f.file() != nullptr ? 'w' : 'x';
      if (f.file() != nullptr) fputs("from the child", f.file());
      if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
      ::_exit(f.commit() ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char c = 0;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'w') << "the child opened its save";
    ::close(ready[0]);
    gofd = go[1];
  }
  ~SAVINGCHILD() {
    ::close(gofd);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  void kill() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  int finish() {
    int status = -1;
    EXPECT_EQ(::write(gofd, "g", 1), 1);
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid = -1;
  int gofd = -1;
};

std::vector<std::string> names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// A save killed half-way leaves its temporary; the next save of that target removes it, and
// a leftover of an earlier process that had this one's pid, but never the temporary of a save
// still going on (in another process or in this one), another target's temporary, a
// temporary that a pending rename record names, nor a file another program made.
TEST(SaveFileModes, TheNextSaveOfATargetRemovesOnlyWhatItsKilledSavesLeftBehind) {
  SCRATCH dir;
  SAVINGCHILD killed(dir.path / "set01.gcf");
  killed.kill();
  ASSERT_EQ(dir.entries(), 1u) << "the killed save's temporary";
  const std::string killedtemp = names(dir.path).front();
  ASSERT_TRUE(killedtemp.starts_with("set01.gcf.kvxsave")) << killedtemp;
  SAVINGCHILD othertarget(dir.path / "set02.gcf");
  othertarget.kill();
  const std::string pid = std::to_string(::getpid());
  const std::string ownleftover = "set01.gcf.kvxsave" + pid + ".999999";
  const std::vector<std::string> strangers = {
      "holiday.tmp2024.12",          // another program's temporary
      "set01.gcf.tmp2024.12",        // the old form, and anyone's
      "set01.gcf.kvxsave12",         // not the exact form
      "set01.gcf.kvxsave1.2.bak",
      "set01.gcf.kvxsaveX.2",
      "set01.gcf.kvxsave.2",
      "xset01.gcf.kvxsave1.2",       // another target's
      "set01.gcf.kvxsave77.3",       // named by the pending record below
      "set01.kvxrenames",
  };
  for (const std::string& n : strangers) std::ofstream(dir.path / n) << "x";
  std::ofstream(dir.path / ownleftover) << "x";
  std::ofstream(dir.path / "set01.kvxrenames")
      << "KVXRENAMES 1\nset01.gcf.kvxsave77.3/set01.gcf\nEND\n";
  SAVINGCHILD live(dir.path / "set01.gcf");
  SAVEFILE inprocess((dir.path / "set01.gcf").c_str());
  ASSERT_NE(inprocess.file(), nullptr);
  const std::vector<std::string> before = names(dir.path);

  EXPECT_TRUE(save(dir.path / "set01.gcf", "one", SAVEMODE::REPLACE));
  std::vector<std::string> expected;
  for (const std::string& n : before)
    if (n != killedtemp && n != ownleftover) expected.push_back(n);
  expected.push_back("set01.gcf");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names(dir.path), expected);
  EXPECT_EQ(expected.size(), strangers.size() + 4) << "strangers, the other target's leftover, "
                                                      "the live and the open save, the target";

  EXPECT_EQ(live.finish(), 0) << "the live save still commits";
  EXPECT_EQ(readtext(dir.path / "set01.gcf"), "from the child");
  fputs("four", inprocess.file());
  EXPECT_TRUE(inprocess.commit());
  EXPECT_EQ(readtext(dir.path / "set01.gcf"), "four");
  for (const std::string& n : strangers) EXPECT_EQ(readtext(dir.path / n), n == "set01.kvxrenames"
      ? "KVXRENAMES 1\nset01.gcf.kvxsave77.3/set01.gcf\nEND\n" : "x") << n;
}

// A group moves its files into place only when every one was written: one that cannot be
// written (its folder is missing) leaves every target as it was and no temporary behind.
TEST(SaveFileModes, AGroupSavesAllItsFilesOrNone) {
  SCRATCH dir;
  for (const char* n : {"set01.gcf", "set01.xcf"}) std::ofstream(dir.path / n) << "old";
  auto savegroup = [&](const std::vector<fs::path>& targets) {
    plat::SAVEGROUP group;
    for (const fs::path& t : targets) {
      SAVEFILE& f = group.add(t.c_str());
      if (f.file() != nullptr) fputs("new", f.file());
    }
    return group.commit();
  };
  EXPECT_FALSE(savegroup({dir.path / "set01.gcf", dir.path / "gone" / "set01.mcf", dir.path / "set01.xcf"}));
  EXPECT_EQ(names(dir.path), (std::vector<std::string>{"set01.gcf", "set01.xcf"}));
  EXPECT_EQ(readtext(dir.path / "set01.gcf"), "old");
  EXPECT_EQ(readtext(dir.path / "set01.xcf"), "old");
  EXPECT_TRUE(savegroup({dir.path / "set01.gcf", dir.path / "set01.mcf", dir.path / "set01.xcf"}));
  EXPECT_EQ(names(dir.path), (std::vector<std::string>{"set01.gcf", "set01.mcf", "set01.xcf"}));
  EXPECT_EQ(readtext(dir.path / "set01.xcf"), "new");
}

namespace {

// The names of a group's targets in dir, each written with text, committed under the record
// set01.kvxrenames.
bool savewithrecord(const fs::path& dir, const std::vector<fs::path>& targets, const std::string& text,
                    SAVEMODE mode = SAVEMODE::REPLACE) {
  plat::SAVEGROUP group;
  for (const fs::path& t : targets) {
    SAVEFILE& f = group.add(t.c_str(), mode);
    if (f.file() != nullptr) fputs(text.c_str(), f.file());
  }
  return group.commit((dir / "set01.kvxrenames").c_str());
}

}  // namespace

// A group committed under a rename record moves every file and removes the record; one it
// cannot keep the promise for (a file in another folder, a no-replace file, a record name of
// another form) moves nothing and says EINVAL.
TEST(SaveFileRecords, ACommitWithARecordMovesAllOrRefusesWhatItCannotRecord) {
  SCRATCH dir;
  fs::create_directory(dir.path / "sub");
  for (const char* n : {"set01.gcf", "set01.xcf"}) std::ofstream(dir.path / n) << "old";
  EXPECT_TRUE(savewithrecord(dir.path, {dir.path / "set01.gcf", dir.path / "set01 Live show.ecf",
                                        dir.path / "set01.xcf"}, "new"));
  EXPECT_EQ(names(dir.path), (std::vector<std::string>{"set01 Live show.ecf", "set01.gcf", "set01.xcf", "sub"}));
  for (const char* n : {"set01.gcf", "set01 Live show.ecf", "set01.xcf"}) EXPECT_EQ(readtext(dir.path / n), "new") << n;

  struct CASE {
    const char* what;
    std::vector<fs::path> targets;
    SAVEMODE mode;
    const char* record;
  } cases[] = {
      {"a file in another folder", {dir.path / "set01.gcf", dir.path / "sub" / "set01.mcf"}, SAVEMODE::REPLACE, "set01.kvxrenames"},
      {"a no-replace file", {dir.path / "set01.gcf"}, SAVEMODE::NOREPLACE, "set01.kvxrenames"},
      {"a record of another name", {dir.path / "set01.gcf"}, SAVEMODE::REPLACE, "set01.record"},
      {"a record that is only the suffix", {dir.path / "set01.gcf"}, SAVEMODE::REPLACE, ".kvxrenames"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    plat::SAVEGROUP group;
    for (const fs::path& t : c.targets) fputs("refused", group.add(t.c_str(), c.mode).file());
    EXPECT_FALSE(group.commit((dir.path / c.record).c_str()));
    EXPECT_EQ(group.error(), EINVAL);
    EXPECT_EQ(group.failedtarget(), (dir.path / c.record).string());
    EXPECT_EQ(names(dir.path), (std::vector<std::string>{"set01 Live show.ecf", "set01.gcf", "set01.xcf", "sub"}));
    EXPECT_TRUE(fs::is_empty(dir.path / "sub"));
    EXPECT_EQ(readtext(dir.path / "set01.gcf"), "new");
  }
}

// A record left by a commit cut off among its moves: finishrenames moves what is still to
// move (a temporary already moved is skipped) and removes the record; a record it did not
// write, or one naming anything but a temporary of its target in its folder, moves nothing
// and stays.
TEST(SaveFileRecords, FinishRenamesCompletesOnlyAWholeRecordOfTemporaries) {
  SCRATCH dir;
  const fs::path record = dir.path / "set01.kvxrenames";
  EXPECT_TRUE(plat::finishrenames(record.c_str())) << "no record: nothing to do";

  std::ofstream(dir.path / "set01.gcf") << "new gcf";  // moved before the cut
  std::ofstream(dir.path / "set01.xcf") << "old xcf";
  std::ofstream(dir.path / "set01.xcf.kvxsave41.7") << "new xcf";
  std::ofstream(record) << "KVXRENAMES 1\nset01.gcf.kvxsave41.6/set01.gcf\nset01.xcf.kvxsave41.7/set01.xcf\nEND\n";
  EXPECT_TRUE(plat::finishrenames(record.c_str()));
  EXPECT_EQ(names(dir.path), (std::vector<std::string>{"set01.gcf", "set01.xcf"}));
  EXPECT_EQ(readtext(dir.path / "set01.gcf"), "new gcf");
  EXPECT_EQ(readtext(dir.path / "set01.xcf"), "new xcf");

  const char* refused[] = {
      "holiday plans\n",
      "KVXRENAMES 1\nset01.xcf.kvxsave41.7/set01.xcf\n",                  // no end: not whole
      "KVXRENAMES 1\nset01.xcf.kvxsave41.7/set01.xcf\nEND",               // last line cut
      "KVXRENAMES 2\nset01.xcf.kvxsave41.7/set01.xcf\nEND\n",
      "KVXRENAMES 1\nset01.xcf.kvxsave41.7/set01.gcf\nEND\n",             // another target's
      "KVXRENAMES 1\nset01.xcf.kvxsave41.7/../set01.xcf\nEND\n",
      "KVXRENAMES 1\nholiday.tmp2024.12/set01.xcf\nEND\n",
      "KVXRENAMES 1\nset01.xcf.kvxsave41.7\nEND\n",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    std::ofstream(dir.path / "set01.xcf.kvxsave41.7") << "new xcf 2";
    std::ofstream(dir.path / "holiday.tmp2024.12") << "holiday";
    std::ofstream(record) << text;
    errno = 0;
    EXPECT_FALSE(plat::finishrenames(record.c_str()));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(names(dir.path), (std::vector<std::string>{"holiday.tmp2024.12", "set01.gcf", "set01.kvxrenames",
                                                          "set01.xcf", "set01.xcf.kvxsave41.7"}));
    EXPECT_EQ(readtext(dir.path / "set01.xcf"), "new xcf");
    EXPECT_EQ(readtext(record), text);
  }
}
