// End to end on loopback: the shutdown tells the recorder panels, played by the scripted
// panel units, that the console goes away (0xDEAD on their STATE outputs), saves the set and
// closes once, with the power-off after it.
#include <algorithm>
#include <string>
#include <vector>

#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/outside.h"
#include "tests/panel/panelfixture.h"
#include "tests/panel/peer.h"
#include "tests/support/eventually.h"

namespace {

using namespace paneltest;

// Filled by the hooks and the pause below, in call order. They live at file scope, so the test
// clears both before it starts.
std::vector<std::string> calls;
std::vector<uint32_t> waits;

const OUTSIDEHOOKS& shellrecorder() {
  static const OUTSIDEHOOKS h = [] {
    OUTSIDEHOOKS r;
    r.closeunasked = [] { calls.push_back("close"); };
    r.poweroffafterclose = [] { calls.push_back("poweroff"); };
    return r;
  }();
  return h;
}

// The two STATE elements go out from ORV+40 on, so the panel sees them as indexes 40 and 41. The
// range of 65536 leaves room for 0xDEAD, which is 57005.
std::string recorderconsole() {
  return R"(
HIERARCHY {
  SECTION ORV ( count=2 ) {
    SECTION ACTIVE {
      OBJECT STATE ( range=65536 )
    }
  }
  SECTION SYSPAGE {
    OBJECT SHUTDOWN
    OBJECT CONFIRM
  }
}
HARDWARE {
  SECTION ORV {
    SECTION ACTIVE {
      OBJECT STATE {
        OUT ( class=INT ip="1.3" addr=ORV+40 )
      }
    }
  }
}
)";
}

class ShutdownPeerMT : public PANELFIXTURE {
 protected:
  void TearDown() override {
    peer.stop();
    PANELFIXTURE::TearDown();
  }
  PEER peer;
};

TEST_F(ShutdownPeerMT, RecorderPanelsHearTheConsoleGoAway) {
  linkhooks.activesensems = 60000;
  calls.clear();
  waits.clear();
  build(recorderconsole(), true);
  ASSERT_EQ(core->networkready, 1);
  ASSERT_TRUE(peer.start("1.3", port(PORT_CONSOLEIN), "127.0.0.1"));
  peer.command("alive 1.3");
  // Unit 3 of group 1 must be known before the shutdown starts; the test waits here for the alive
  // message of 1.3 to be taken in.
  ASSERT_TRUE(eventually([&] { return core->groupunit[1].load() == 3; }));
  installoutsideactions();
  outsidescope.install(shellrecorder());
  // Records the milliseconds instead of sleeping, so the 1000 and 2000 are checked without three
  // seconds passing.
  outsideclock().pause = [](uint32_t ms) { waits.push_back(ms); };
  consolestate.page = PAGE_SYSTEM;
  consolestate.fmode = PAGE_SYSTEM;
  object("SYSPAGE/SHUTDOWN")->change(1, SRC_UI);
  object("SYSPAGE/CONFIRM")->change(1, SRC_UI);
  std::vector<int> indexes;
  ASSERT_TRUE(eventually([&] {
    // Each poll walks all messages again. Without the clear, one index seen in two polls would
    // count as two.
    indexes.clear();
    for (const JSON& j : peer.all()) {
      if (j["to"].text != "1.3") continue;
      for (const JSON& m : j["messages"].items)
        if (m["values"].size() > 0 && m["values"][0].integer() == 57005) indexes.push_back(int(m["index"].integer()));
    }
    return indexes.size() >= 2;
  })) << [&] {
    std::string seen;
    for (const JSON& j : peer.all())
      for (const JSON& m : j["messages"].items)
        seen += std::to_string(m["index"].integer()) + "=" + std::to_string(m["values"][0].integer()) + " ";
    return seen;
  }();
  // The order in which the two outputs arrive is left open; only the order of close and power-off
  // is checked.
  std::sort(indexes.begin(), indexes.end());
  EXPECT_EQ(indexes, (std::vector<int>{40, 41}));
  EXPECT_EQ(waits, (std::vector<uint32_t>{1000, 2000}));
  EXPECT_EQ(calls, (std::vector<std::string>{"close", "poweroff"}));
}

}  // namespace
