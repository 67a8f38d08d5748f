// Words the panel input writes while other threads read them: the version table's entries
// are read whole, the page state and the lower panel's options are read as they were written.
#include <atomic>
#include <thread>

#include "objects/panelversions.h"
#include "tests/actions/actionsfixture.h"

namespace {

TEST(PanelVersionsMT, AReaderNeverSeesHalfAVersion) {
  PANELVERSIONS table;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int32_t i = 1; i <= 20000; i++) {
      const int32_t words[4] = {i, i, i, i};
      table.set(2, 5, words);
    }
    done = true;
  });
  int mixed = 0;
  int32_t last = 0;
  while (!done.load()) {
    int32_t words[4] = {};
    table.get(2, 5, words);
    if (words[0] != words[1] || words[1] != words[2] || words[2] != words[3]) mixed++;
    last = words[0];
  }
  writer.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_LE(last, 20000);
}

class PageWordsMT : public ACTIONTREE {};

TEST_F(PageWordsMT, PageStateAndOptionsAreReadWhileKeysWriteThem) {
  std::atomic<bool> done{false};
  std::thread reader([&] {
    int seen = 0;
    while (!done.load()) {
      seen += consolestate.page.load() + consolestate.fmode.load();
      seen += consoleoptions.panref.load() + consoleoptions.orvlayerkeys.load();
    }
    EXPECT_GE(seen, 0);
  });
  for (int i = 0; i < 2000; i++) {
    consolestate.page = i % 2 == 0 ? PAGE_ERRORS : PAGE_SYSTEM;
    gotostate(i % 2 == 0 ? PAGE_INFO : PAGE_SYSTEM);
    consoleoptions.panref = uint8_t(i & 1);
    consoleoptions.orvlayerkeys = uint8_t(~i & 1);
  }
  done = true;
  reader.join();
  EXPECT_EQ(consolestate.page.load(), PAGE_SYSTEM);
}

}  // namespace
