// The firmware update of the demo console, walked as an operator walks it: the system page's
// Firmware key, the image the demo's Archive holds, Update, Confirm; the demo's peers serve
// the panel units' command service, so the job programs the one unit with version words
// (1.24) to the end: its flash takes the whole image, it is rebooted and the page says the
// panels are loaded.
#include "tests/demo/walk.h"

namespace firmwarewalk {

using namespace demowalk;

// The demo's start for the firmware page.
class FIRMWAREWALK : public DEMO_RUN {
 protected:
  // A click on the control of the object that shows.
  void click(const char* path) {
    VIEWCONTROL* c = control<VIEWCONTROL>(path, 0);
    ASSERT_NE(c, nullptr) << path;
    personclick(c);
  }
  // The text of the object's label.
  static std::string label(const char* path, int index) {
    AOBJECT* o = thecore->getobject(findtypepath(path), index);
    for (SUBOBJECT* b = o != nullptr ? o->subobjects : nullptr; b != nullptr; b = b->next)
      if (auto* l = dynamic_cast<SUBOBJECT_VIEW_LABEL*>(b)) return l->label != nullptr ? l->label : "";
    return "<none>";
  }
};

TEST_F(FIRMWAREWALK, UpdateThenConfirmProgramsThePanelUnitToTheEnd) {
  ASSERT_NO_FATAL_FAILURE(startpeers());
  ASSERT_NO_FATAL_FAILURE(startconsole());
  ASSERT_TRUE(guiuntil([&] { return shown("SYSPAGE/FIRMWARE"); }, 10000)) << "the system page";
  ASSERT_TRUE(guiuntil(
      [] { return versionequal(thecore->panelversion(1, 24), FWVERSION{{1, 5, 2, 97}}); }, 30000))
      << "unit 1.24 reports its version";
  click("SYSPAGE/FIRMWARE");
  ASSERT_TRUE(guiuntil([&] { return shown("VERSIONPAGE/INSTALL"); }, 5000)) << "the firmware page";
  click("VERSIONPAGE/INSTALL");
  ASSERT_TRUE(guiuntil([&] { return consolestate.page.load() == 69; }, 5000)) << consolestate.page.load();
  click("DIALOGPAGE/CONFIRM");
  ASSERT_TRUE(guiuntil([&] { return consolestate.page.load() == 73; }, 5000)) << consolestate.page.load();
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 0), "Process 1 panels ?");
  click("DIALOGPAGE/CONFIRM");
  ASSERT_TRUE(guiuntil([&] { return consolestate.page.load() == 75; }, 5000)) << consolestate.page.load();
  // The unit's command service: asked for its firmware, its panel application stopped, the
  // whole image (3,000,000 bytes as 6,000,000 characters) written, the pass closed, the unit
  // rebooted.
  const std::vector<std::string> commands = {
      R"({"command":"FIRMWARE","unit":"1.24"})",
      R"({"command":"EXECUTE killpan","unit":"1.24"})",
      R"({"command":"FLASHWRITE /dev/mtd1 0","unit":"1.24"})",
      R"({"flash":"FLASHWRITE /dev/mtd1 0","hexchars":6000000,"upper":true,"end":true,"faults":[],"trailing":0,"unit":"1.24"})",
      R"({"command":"PRINT Programming Complete","unit":"1.24"})",
      R"({"command":"EXECUTE reboot","unit":"1.24"})"};
  for (const std::string& line : commands) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(peers.printed("services", line, 60000)) << peers.said("services");
  }
  // The reboot waits 10 s before the page may count the unit done.
  ASSERT_TRUE(guiuntil([&] { return consolestate.page.load() == 76; }, 30000)) << consolestate.page.load();
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 0), "Loaded 1 panels");
  EXPECT_EQ(label("DIALOGPAGE/TEXT", 1), " with version  1.  5.  2. 98");
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  // The unit's programming thread says that it started and, its work done, that it ended.
  const std::string traced = tracedtext();
  EXPECT_NE(traced.find("Started <Firmware Update 1.24> thread -> 0x"), std::string::npos) << traced;
  EXPECT_TRUE(guiuntil([] { return tracedtext().find(" --> <Firmware Update 1.24> time=") != std::string::npos; }, 5000))
      << tracedtext();
  EXPECT_EQ(tracedtext().find("Forced stop thread"), std::string::npos);
}

}  // namespace firmwarewalk
