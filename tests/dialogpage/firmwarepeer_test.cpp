// A firmware job end to end on loopback: a scripted panel unit at 127.10.4.7 reports its
// version through the panel protocol, the firmware dialog counts it from that report, and
// the job programs it through the unit's scripted command service.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "links/linkhooks.h"
#include "links/linkroles.h"
#include "links/network.h"
#include "links/panelcmd.h"
#include "platform/namedmutex.h"
#include "tests/dialogpage/dialogfixture.h"
#include "tests/panel/peer.h"
#include "tests/striplink/servicespeer.h"
#include "tests/support/testports.h"
#include "tests/support/eventually.h"

namespace dialogtest {
namespace {

using ROWS = std::vector<std::string>;
using paneltest::JSON;

// The dialog console with a fader panel at 4.7: its state (the alive message) and its five
// version words.
std::string panelconsole() {
  std::string text = dialogtree(8);
  const auto after = [&text](const char* head, const char* body) {
    text.insert(text.find(head) + std::strlen(head), body);
  };
  after("HIERARCHY {\n", R"(  SECTION FADERPANEL {
    SECTION ACTIVE ( count=1 ) {
      OBJECT STATE ( range=2 )
      OBJECT VERSION ( count=5 range=65536 )
    }
  }
)");
  after("HARDWARE {\n", R"(  SECTION FADERPANEL {
    SECTION ACTIVE {
      OBJECT STATE {
        IN ( class=INT ip="4.7" addr=0 )
      }
      OBJECT VERSION {
        IN ( class=INT ip="4.7" addr=VERSION+65280 )
      }
    }
  }
)");
  return text;
}

class FirmwarePanelPeerMT : public DIALOGTREE {
 protected:
  std::string console() override { return panelconsole(); }
  // The links on loopback, this instance the active one: the panel input runs.
  void beforeinit() override {
    offset = testports::claim();
    setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
    setenv("KVX_NET_BINDADDR", "127.0.0.1", 1);
    setenv("KVX_NET_BROADCAST", "127.255.255.255", 1);
    setenv("KVX_NET_PANELNET", "127.10", 1);
    setenv("KVX_NET_PORTOFFSET", std::to_string(offset).c_str(), 1);
    linkhooks = LINKHOOKS{};
    linkhooks.activesensems = 60000;  // the unit speaks only when told
    loadpanelnet();
    panelcmdhooks = PANELCMDHOOKS{};
    panelcmdhooks.rebootms = 20;
    core.mediasense = false;
    installlinks(core.corethreads.roles);
    ASSERT_TRUE(mutex.take("tesk-instance"));
    setinstancemutex(&mutex);
  }
  void TearDown() override {
    unit.stop();
    core.closing.store(1);
    DIALOGTREE::TearDown();
    setinstancemutex(nullptr);
    mutex.release();
    linkhooks = LINKHOOKS{};
    panelcmdhooks = PANELCMDHOOKS{};
    for (const char* v : {"KVX_NET_BINDADDR", "KVX_NET_BROADCAST", "KVX_NET_PANELNET", "KVX_NET_PORTOFFSET"})
      unsetenv(v);
  }
  // The unit's version words, one message each, then its state.
  void report(std::initializer_list<int> words) {
    int k = 0;
    for (int w : words) unit.command("value 4.7 " + std::to_string(0xFF00 + k++) + " 1 " + std::to_string(w));
    AOBJECT* last = fixtureobject(core, "FADERPANEL/ACTIVE/VERSION", 0, k - 1, 0);
    const int want = *(words.end() - 1);
    ASSERT_TRUE(eventually([&] { return last->getvalue() == want; }));
    unit.command("alive 4.7 1");
  }

  int offset = 0;
  plat::NAMEDMUTEX mutex;
  paneltest::PEER unit;
  striptest::SERVICES services;
};

TEST_F(FirmwarePanelPeerMT, AReportedPanelIsCountedAndProgrammed) {
  ASSERT_TRUE(unit.start("4.7", uint16_t(PORT_CONSOLEIN + offset), "127.0.0.1"));
  ASSERT_TRUE(services.start(4, 7, offset, (tmp / "flash").string()));
  writeimage("1.5.2.98");
  setpage(PAGE_FIRMWARE, PAGE_FIRMWARE);
  showlist({"1.5.2.98"}, 0);

  // Before the unit has said which version it runs, nothing is to be processed.
  press("VERSIONPAGE/INSTALL");
  ASSERT_EQ(consolestate.page.load(), 69);
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 3), "  No panels");
  press("DIALOGPAGE/ESCAPE");

  report({1, 5, 2, 97, 0});
  ASSERT_TRUE(eventually([&] { return versionequal(core.panelversion(4, 7), fw(1, 5, 2, 97)); }));
  setpage(PAGE_FIRMWARE, PAGE_FIRMWARE);
  showlist({"1.5.2.98"}, 0);
  press("VERSIONPAGE/INSTALL");
  ASSERT_EQ(consolestate.page.load(), 69);
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 3), "   1.  5.  2. 97");
  press("DIALOGPAGE/CONFIRM");  // update
  ASSERT_EQ(consolestate.page.load(), 73);
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 0), "Process 1 panels ?");
  press("DIALOGPAGE/CONFIRM");
  ASSERT_EQ(consolestate.page.load(), 75);
  EXPECT_EQ(core.firmware.toprocess.load(), 1);

  const JSON flash = services.waitrecord("flash", 60000);
  EXPECT_EQ(flash["flash"].text, "FLASHWRITE /dev/mtd1 0");
  EXPECT_EQ(flash["hexchars"].integer(), 2 * 3000000);
  EXPECT_EQ(flash["faults"].size(), 0u);
  ASSERT_TRUE(eventually(
      [&] {
        core.showdialogpage();
        return consolestate.page.load() == 76;
      },
      60000));
  EXPECT_EQ(rows(), (ROWS{"Loaded 1 panels", " with version  1.  5.  2. 98", "", "", "", "", "", ""}));
  EXPECT_NE(services.waitrecord("command", [](const JSON& j) { return j["command"].text == "EXECUTE reboot"; }).kind,
            JSON::NONE);
  // The image the unit received is the file's.
  std::ifstream sent(tmp / "flash.0", std::ios::binary), image(tmp / "Archive" / "Zozadudirev 1.5.2.98.bin",
                                                                  std::ios::binary);
  EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(sent), std::istreambuf_iterator<char>(),
                         std::istreambuf_iterator<char>(image), std::istreambuf_iterator<char>()));
}

}  // namespace
}  // namespace dialogtest
