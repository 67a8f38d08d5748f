// Words the panel input writes while other threads read them: the core's panel version
// table's entries are read whole, the page state and the lower panel's options are read as they were written.
#include <atomic>
#include <thread>

#include "tests/actions/actionsfixture.h"

namespace {

class PageWordsMT : public ACTIONTREE {};

TEST_F(PageWordsMT, AVersionTableReaderNeverSeesHalfAVersion) {
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (uint32_t i = 1; i <= 20000; i++) core.setpanelversion(2, 5, FWVERSION{{i, i, i, i}});
    done = true;
  });
  int mixed = 0;
  uint32_t last = 0;
  while (!done.load()) {
    const FWVERSION v = core.panelversion(2, 5);
    if (v.part[0] != v.part[1] || v.part[1] != v.part[2] || v.part[2] != v.part[3]) mixed++;
    last = v.part[0];
  }
  writer.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_LE(last, 20000u);
}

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
