#include "platform/savefile.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
