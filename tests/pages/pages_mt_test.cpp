// The lists and the strip map under threads: reporters on many threads, one of them holding
// the console lock, while the errors page is drawn; group changes while the map is read.
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "objects/channels.h"
#include "pagesfixture.h"

namespace pagestest {
namespace {

class PagesMT : public PAGESTREE {
 protected:
  std::string path(AOBJECT* o) {
    char text[256];
    core.pathname(text, sizeof text, o);
    return text;
  }
};

TEST_F(PagesMT, ReportersDrawerAndConsoleLockHolderNeverDeadlock) {
  consolestate.page = PAGESTATE_ERRORS;
  constexpr int REPORTERS = 8;
  constexpr int ROUNDS = 300;
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < REPORTERS; t++) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < ROUNDS; i++) {
        core.reporterror(t % 2 == 0 ? 16 : 5, std::to_string(t * 1000 + i % 150).c_str(), 0);
        if (i % 50 == 49) core.clearerror(5);
      }
      finished++;
    });
  }
  // An engine text line's thread: it reports while it holds the console lock.
  threads.emplace_back([&] {
    for (int i = 0; i < ROUNDS; i++) {
      COREHOLD hold;
      core.reporterror(12, "Write to MIX/CHAN", 0);
    }
    finished++;
  });
  threads.emplace_back([&] {
    while (finished.load() < REPORTERS + 1) {
      core.showerrorpage();
      core.resetsyspage();
    }
  });
  for (std::thread& t : threads) t.join();
  EXPECT_LE(core.errorlist.size(), ENTRYLIST::SIZE);
  EXPECT_GT(core.errorlist.size(), 0);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/LED", 3), 2);
  // Every code cleared: the lamp is out, whatever order the last sets took.
  core.clearerror(16);
  core.clearerror(5);
  core.clearerror(12);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/LED", 3), 0);
}

TEST_F(PagesMT, TheStripMapIsNeverSeenHalfBuilt) {
  consolestate.banks = {{CHANTYPE_CHANNEL, CHANTYPE_MIXBUS}, {0, 0}, {0, 0}};
  core.buildorvmap();
  const std::string one = "[BASE]\n" + path(object("MIX/CHAN/ON", 1)) + ";" +
                          path(object("MIX/CHAN/ON", 2)) + ";" +
                          path(object("MIX/CHAN/ON", 3)) + ";";
  const std::string two = "[BASE]\n" + path(object("MIX/CHAN/ON", 5)) + ";" +
                          path(object("MIX/CHAN/ON", 7)) + ";";
  std::atomic<bool> done{false};
  std::thread loader([&] {
    for (int i = 0; i < 200; i++) consolestate.parsegroups((i % 2 ? two : one).c_str());
    done.store(true);
  });
  // The maps a reader may meet: none grouped, the first text's or the second's.
  const std::set<std::vector<int32_t>> whole = {
      {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 4, 5, 6, 7, -1, -1}, {0, 1, 2, 3, 4, 5, 6, -1}};
  int seen = 0;
  int bad = 0;
  while (!done.load() || seen == 0) {
    std::shared_ptr<const ORVMAP> map = core.getorvmap();
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->surfaces.size(), 1u);
    const std::vector<int32_t> first(map->surfaces[0].begin(), map->surfaces[0].begin() + 8);
    if (whole.count(first) == 0) bad++;
    for (size_t k = 8; k < ORVMAP_STRIPS; k++) {
      if (map->surfaces[0][k] != -1) bad++;
    }
    seen++;
  }
  loader.join();
  EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace pagestest
