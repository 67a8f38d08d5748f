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

// A save killed half-way leaves its temporary; the next save into the folder removes it, and
// a leftover of an earlier process that had this one's pid, but never the temporary of a save
// still going on (in another process or in this one) nor a file of another pattern.
TEST(SaveFileModes, TheNextSaveRemovesWhatAKilledSaveLeftBehind) {
  SCRATCH dir;
  SAVINGCHILD killed(dir.path / "set01.gcf");
  killed.kill();
  ASSERT_EQ(dir.entries(), 1u) << "the killed save's temporary";
  SAVINGCHILD live(dir.path / "set02.gcf");
  const std::string ownleftover = "cue01.ccf.tmp" + std::to_string(::getpid()) + ".999999";
  for (const std::string& n : {ownleftover, std::string("notes.tmp"), std::string("a.tmp12"),
                               std::string("b.tmpx.1"), std::string(".tmp1.2")})
    std::ofstream(dir.path / n) << "x";
  SAVEFILE inprocess((dir.path / "set04.gcf").c_str());
  ASSERT_NE(inprocess.file(), nullptr);

  EXPECT_TRUE(save(dir.path / "set03.gcf", "three", SAVEMODE::REPLACE));
  const std::string livetemp = "set02.gcf.tmp" + std::to_string(live.pid) + ".";
  const std::vector<std::string> left = names(dir.path);
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [&](const std::string& n) { return n.starts_with(livetemp); }), 1)
      << "the live child's temporary stays";
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.starts_with("set04.gcf.tmp"); }), 1)
      << "this process's open save stays";
  EXPECT_EQ(std::count(left.begin(), left.end(), ownleftover), 0);
  for (const char* kept : {"notes.tmp", "a.tmp12", "b.tmpx.1", ".tmp1.2", "set03.gcf"})
    EXPECT_EQ(std::count(left.begin(), left.end(), kept), 1) << kept;
  EXPECT_EQ(left.size(), 7u);

  EXPECT_EQ(live.finish(), 0) << "the live save still commits";
  EXPECT_EQ(readtext(dir.path / "set02.gcf"), "from the child");
  fputs("four", inprocess.file());
  EXPECT_TRUE(inprocess.commit());
  EXPECT_EQ(names(dir.path), (std::vector<std::string>{".tmp1.2", "a.tmp12", "b.tmpx.1", "notes.tmp",
                                                        "set02.gcf", "set03.gcf", "set04.gcf"}));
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
