// Nothing stored is lost: a process saving sets and cues in a loop, killed at any moment,
// leaves every set and cue file either as it was or as the new one, whole.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <map>
#include <random>

#include "tests/scenes/scenefixture.h"

namespace {

class LOSS : public SCENETEST {};

TEST_F(LOSS, AKilledSaverLeavesEveryFileOldOrNewAndWhole) {
  cs.changeset(0);
  cs.currentkey = scenekey(0, 1, 2);
  AOBJECT* level = object("MIX/CHAN/LEVEL", 0);
  auto variant = [&](int v) {
    int n = 0;
    setsettings(*core, core->rootobject, 3 + v, n);
    level->change(v != 0 ? 900 : 100, SRC_UI);
    for (int i = 0; i < 10; i++) cs.tcmemories[i] = v * 1000 + i;
  };
  const fs::path cuefolder = folders->setscenes(1) / "act00" / "scene01";
  // Every file the saves write, with its two versions.
  std::map<fs::path, std::string> versions[2];
  for (int v : {1, 0}) {
    variant(v);
    cs.changeset(-1);
    ASSERT_TRUE(cs.storecue());
    for (const fs::path& folder : {folders->work / "Config", cuefolder}) {
      for (const auto& e : fs::directory_iterator(folder)) versions[v][e.path()] = readtext(e.path());
    }
  }
  ASSERT_EQ(versions[0].size(), versions[1].size());
  for (const auto& [path, text] : versions[0]) {
    const std::string ext = path.extension().string();
    if (ext == ".xcf" || ext == ".tcf" || ext == ".ccf") {
      EXPECT_NE(text, versions[1][path]) << path;
    }
  }

  std::mt19937 random(12345);
  for (int round = 0; round < 12; round++) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const time_t end = time(nullptr) + 20;  // never outlives a parent that failed
      for (int i = 0; time(nullptr) < end; i++) {
        variant(i % 2);
        cs.changeset(-1);
        cs.storecue();
      }
      _exit(0);
    }
    const int ms = std::uniform_int_distribution<int>(1, 60)(random);
    struct timespec pause = {0, ms * 1000000L};
    nanosleep(&pause, nullptr);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    for (const auto& [path, old] : versions[0]) {
      const std::string now = readtext(path);
      EXPECT_TRUE(now == old || now == versions[1][path]) << "round " << round << " " << path;
    }
    int cues = 0;
    for (const auto& e : fs::directory_iterator(cuefolder))
      cues += e.path().extension() == ".ccf";
    EXPECT_EQ(cues, 1) << "round " << round;
  }
}

}  // namespace
