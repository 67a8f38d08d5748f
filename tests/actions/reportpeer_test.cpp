// End to end on loopback: the demo console's fader panel 127.10.1.24, played by the scripted
// panel unit, sends its version words and its state; the status line and the too-old report
// follow from what it sent.
#include <string>

#include "foundation/trace.h"
#include "objects/actions.h"
#include "objects/casts.h"
#include "objects/pages.h"
#include "tests/panel/panelfixture.h"
#include "tests/panel/peer.h"
#include "tests/support/eventually.h"

namespace {

using namespace paneltest;

class PanelReportPeerMT : public PANELFIXTURE {
 protected:
  void SetUp() override {
    PANELFIXTURE::SetUp();
    tracemask |= 1u;  // the network channel: the error list's lines
  }
  void TearDown() override {
    peer.stop();
    PANELFIXTURE::TearDown();
  }
  // Version words 0.. of unit 1.24, one message each, then its state; waits until the
  // state has been taken.
  void send(std::initializer_list<int> words, int state) {
    int k = 0;
    for (int w : words) {
      peer.command("value 1.24 " + std::to_string(0xFF00 + k++) + " 1 " + std::to_string(w));
    }
    if (k > 0) {
      AOBJECT* last = object("FADERPANEL/ACTIVE/VERSION", 0, k - 1);
      const int want = *(words.end() - 1);
      ASSERT_TRUE(eventually([&] { return last->getvalue() == want; }));
    }
    AOBJECT_ACTIVE* a = toactive(object("FADERPANEL/ACTIVE"));
    // The lists trace only entries they do not hold: emptied, a report repeated by this
    // state shows again in the trace.
    core->errorlist.clearall();
    core->statuslist.clearall();
    // One tick on, so the state's arrival shows in the last-seen time.
    fakenow = fakenow + 1;
    const int64_t seen = a->lastseen;
    peer.command("alive 1.24 " + std::to_string(state));
    ASSERT_TRUE(eventually([&] { return a->lastseen != seen; }));
  }
  int count(const std::string& text) {
    const std::string all = nettest::traced();
    int n = 0;
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) n++;
    return n;
  }
  PEER peer;
};

TEST_F(PanelReportPeerMT, FaderPanelVersionIsListedAndAnOldOneReportedOnce) {
  linkhooks.activesensems = 60000;
  actionsettings.clock = fakeclock;
  buildfolder(KVX_DEMO, true);
  ASSERT_TRUE(peer.start("1.24", port(PORT_CONSOLEIN), "127.0.0.1"));

  fakenow = seconds(1000);
  send({1, 2, 3, 4}, 1);
  // The last-seen time is set before the report is made: the report is waited for.
  EXPECT_TRUE(eventually([&] { return count("Status 12: Fader Panel 1 : 1.2.3.4\n") == 1; }));
  EXPECT_EQ(count("Console error 1:"), 0) << "1002 is not below 1002";
  EXPECT_EQ(core->panelversion(1, 24).part[3], 4u);

  send({1, 1}, 1);
  EXPECT_TRUE(eventually(
      [&] { return count("Console error 1: Fader Panel 1 : 1.1 [required 1.2]\n") == 1; }));
  send({}, 1);
  EXPECT_EQ(count("Console error 1: Fader Panel 1 : 1.1 [required 1.2]\n"), 1) << "once";
  send({}, 0);
  send({}, 1);
  EXPECT_TRUE(eventually(
      [&] { return count("Console error 1: Fader Panel 1 : 1.1 [required 1.2]\n") == 2; }))
      << "again after the panel's restart";

  // Words 11 s old: a sign of life, nothing reported.
  send({}, 0);
  const int lines = count("Status 12:");
  fakenow = fakenow + seconds(11);
  send({}, 1);
  EXPECT_EQ(count("Status 12:"), lines);
  EXPECT_TRUE(eventually([&] { return toactive(object("FADERPANEL/ACTIVE"))->firmware == 0u; }));
  peer.sync();
  for (const JSON& r : peer.all()) EXPECT_EQ(r["faults"].size(), 0u);
}

}  // namespace
