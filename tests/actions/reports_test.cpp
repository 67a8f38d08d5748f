// The panel state and version reports: the version words with their times, the status line,
// the too-old report once per restart, stale words, the version table and the lower panel's
// options.
#include <arpa/inet.h>

#include <optional>

#include "foundation/trace.h"
#include "objects/casts.h"
#include "objects/pots.h"
#include "tests/actions/actionsfixture.h"
#include "tests/support/tracecapture.h"

namespace {

class PanelReports : public ACTIONTREE {
 protected:
  void SetUp() override {
    ACTIONTREE::SetUp();
    tracemask |= 1u;  // the network channel: the error list's lines
    capture.emplace();
  }
  // The status lines and errors reported since the last call, one a line. The lists trace
  // only entries they did not hold, so they are emptied here: a report repeated after the
  // call shows again.
  std::string take() {
    core.errorlist.clearall();
    core.statuslist.clearall();
    const std::string reported = capture->take();
    std::string out;
    size_t at = 0;
    while (at < reported.size()) {
      size_t end = reported.find('\n', at);
      if (end == std::string::npos) end = reported.size();
      const std::string line = reported.substr(at, end - at);
      if (line.rfind("Status", 0) == 0 || line.rfind("Console error", 0) == 0) out += line + "\n";
      at = end + 1;
    }
    return out;
  }
  // The panel's version words sent `ago` seconds before now.
  void words(const char* panel, int element, std::initializer_list<int32_t> values,
             double ago = 2) {
    const int64_t now = actionnow;
    actionnow = now - int64_t(ago * double(perffrequency));
    int k = 0;
    for (int32_t v : values) version(panel, element, k++)->input(v, 1.0, 0.0);
    actionnow = now;
  }
  // Version element k of the panel's ACTIVE element (an unnumbered ACTIVE has one).
  AOBJECT* version(const char* panel, int element, int k) {
    const std::string active = std::string(panel) + "/ACTIVE";
    const bool numbered = (objtype(findtypepath(active.c_str())).flags & OBJFLAG_NUMBERED) != 0;
    const std::string path = active + "/VERSION";
    return numbered ? object(path.c_str(), element, k) : object(path.c_str(), k);
  }
  void state(const char* panel, int element, int32_t v) {
    std::string path = std::string(panel) + "/ACTIVE/STATE";
    object(path.c_str(), element)->input(v, 1.0, 0.0);
  }
  AOBJECT_ACTIVE* active(const char* panel, int element = 0) {
    std::string path = std::string(panel) + "/ACTIVE";
    return toactive(object(path.c_str(), element));
  }

  std::optional<TRACECAPTURE> capture;  // from the end of SetUp
};

TEST_F(PanelReports, FreshVersionGivesTheStatusLineAndTheVersionTable) {
  core.lastsender = inet_addr("127.10.3.4");
  words("FADERPANEL", 0, {1, 2, 3, 4});
  state("FADERPANEL", 0, 1);
  EXPECT_EQ(take(), "Status 12: Fader Panel 1 : 1.2.3.4\n") << "1002 is not below 1002";
  EXPECT_EQ(active("FADERPANEL")->firmware, 1002u);
  EXPECT_EQ(active("FADERPANEL")->lastseen, actionnow);
  const FWVERSION table = core.panelversion(3, 4);
  EXPECT_EQ(std::vector<uint32_t>(table.part, table.part + 4), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(PanelReports, AnOldPanelIsReportedOncePerRestart) {
  words("FADERPANEL", 1, {1, 1, 0});
  state("FADERPANEL", 1, 1);
  EXPECT_EQ(take(),
            "Status 12: Fader Panel 2 : 1.1.0.1\n"
            "Console error 1: Fader Panel 2 : 1.1 [required 1.2]\n");
  state("FADERPANEL", 1, 1);
  EXPECT_EQ(take(), "") << "reported already";
  state("FADERPANEL", 1, 0);
  EXPECT_EQ(take(), "");
  state("FADERPANEL", 1, 1);
  EXPECT_EQ(take(),
            "Status 12: Fader Panel 2 : 1.1.0.1\n"
            "Console error 1: Fader Panel 2 : 1.1 [required 1.2]\n");
  // The required version follows the setting.
  actionsettings.panelversion = 1001;
  state("FADERPANEL", 1, 0);
  state("FADERPANEL", 1, 1);
  EXPECT_EQ(take(), "Status 12: Fader Panel 2 : 1.1.0.1\n");
}

TEST_F(PanelReports, StaleWordsReportNothing) {
  words("FADERPANEL", 0, {1, 2, 3, 4}, 11);
  state("FADERPANEL", 0, 1);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(active("FADERPANEL")->firmware, 0u);
  EXPECT_EQ(active("FADERPANEL")->lastseen, actionnow) << "still a sign of life";
  // Ten seconds exactly is stale too; word 3 alone stale shows as 1.
  words("FADERPANEL", 0, {1, 2, 3}, 10);
  state("FADERPANEL", 0, 1);
  EXPECT_EQ(take(), "");
  words("FADERPANEL", 0, {1, 2, 3}, 9);
  state("FADERPANEL", 0, 1);
  EXPECT_EQ(take(), "Status 12: Fader Panel 1 : 1.2.3.1\n");
}

TEST_F(PanelReports, PanelsWithoutANameGoByTheirTraceNameAndElementFiveIsIgnored) {
  words("HKILPANEL", 0, {1, 3, 0, 0});
  version("HKILPANEL", 0, 4)->input(9, 1.0, 0.0);
  state("HKILPANEL", 0, 1);
  const std::string line = take();
  EXPECT_EQ(line.rfind("Status 12: ", 0), 0u) << line;
  EXPECT_NE(line.find("HKILPANEL"), std::string::npos) << line;
  EXPECT_NE(line.find(" 1 : 1.3.0.0"), std::string::npos) << line;
  object("FADERPANEL/ACTIVE/VERSION", 0, 5)->input(7, 1.0, 0.0);
  for (int32_t w : active("FADERPANEL")->version) EXPECT_EQ(w, 0);
}

TEST_F(PanelReports, LowerPanelFirmwareSetsThePickupAndLayerOptions) {
  struct ROW {
    int32_t minor, build;
    int32_t word4;  // -1: stale
    uint8_t pickup, layers;
  };
  const ROW rows[] = {
      {4, 49, 3, 0, 1},
      {4, 50, 1, 1, 1},
      {4, 50, 0, 0, 1},
      {4, 51, 2, 0, 0},
      {4, 51, 0, 0, 1},
      {4, 51, -1, 1, 0},
  };
  AOBJECT_SELPAN* pan = toselpan(object("SELECT/FIELD/XPAN"));
  ASSERT_NE(pan, nullptr);
  for (const ROW& r : rows) {
    state("ANCIL/LOWER", 0, 0);
    consoleoptions.panref = r.pickup ? 0 : 1;  // always a change
    pan->caught = 5;
    words("ANCIL/LOWER", 0, {1, r.minor, r.build, 0});
    version("ANCIL/LOWER", 0, 4)->input(r.word4 < 0 ? 0 : r.word4, 1.0, 0.0);
    if (r.word4 < 0) active("ANCIL/LOWER")->versiontime[4] = actionnow - 11 * perffrequency;
    state("ANCIL/LOWER", 0, 1);
    const std::string what = "1." + std::to_string(r.minor) + "." + std::to_string(r.build) +
                             " word 4 " + std::to_string(r.word4);
    EXPECT_EQ(consoleoptions.panref.load(), r.pickup) << what;
    EXPECT_EQ(consoleoptions.orvlayerkeys.load(), r.layers) << what;
    EXPECT_EQ(pan->caught.load(), r.pickup ? 0 : 1) << what;
  }
}

TEST_F(PanelReports, VersionTableEntriesWrapToTheTable) {
  core.lastsender = inet_addr("127.10.17.33");  // group 1, unit 1
  words("FADERPANEL", 0, {1, 2, 3, 4});
  state("FADERPANEL", 0, 1);
  const FWVERSION out = core.panelversion(1, 1);
  EXPECT_EQ(std::vector<uint32_t>(out.part, out.part + 4), (std::vector<uint32_t>{1, 2, 3, 4}));
}

}  // namespace
