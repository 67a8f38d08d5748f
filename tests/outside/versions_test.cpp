// The versions pages' keys: installs (with the clean-up of a Zembo console first), deletions
// and the cursor, imports from the drives, the edit-panel export and its archive name, and
// the firmware dialog's checks. The jobs run on the Utility Thread while the key waits.
#include <cstdlib>
#include <ctime>
#include <map>

#include "core/firmjobs.h"
#include "tests/outside/outsidefixture.h"

namespace {

using namespace outsidetest;

int run(const std::string& command) { return std::system(command.c_str()); }
std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

class VersionKeysMT : public OUTSIDETREE {
 protected:
  // The rows of a versions list as the page would show them, the cursor on row cursor.
  void showlist(const std::vector<std::string>& items, int cursor) {
    core.archives.list.clear();
    for (const std::string& i : items) core.archives.list.push_back(ARCHIVEENTRY{i, i});
    core.archives.top = 0;
    core.archives.cursor = cursor;
    for (int r = 0; r < 4; ++r)
      object("VERSIONPAGE/LIST/NAME", r)->changetext(r < int(items.size()) ? items[size_t(r)].c_str() : " ", SRC_UI);
  }
  // An archive in the archive folder (Info-ZIP zip) holding the files.
  void makearchive(const std::string& name, const std::map<std::string, std::string>& files,
                   const fs::path& into) {
    const fs::path src = tmp / ("src-" + std::to_string(archives++));
    for (const auto& [file, text] : files) writefile(src / file, text);
    fs::create_directories(into);
    ASSERT_EQ(run("cd " + quote(src) + " && zip -r -X -q " + quote(into / name) + " ."), 0);
  }
  void confirm() { press("DIALOGPAGE/CONFIRM"); }
  int archives = 0;
};

TEST_F(VersionKeysMT, InstallCleansTheZemboTabsFirst) {
  makearchive("Dudedevuvor 2.0.0.0 THU.zip", {{"tesk_thu", "new program"}}, tmp / "Archive");
  writefile(work / "Zembo" / "cfg" / "THU" / "edit00" / "~old.ecf", "old");
  writefile(work / "tesk_thu", "old program");
  setpage(PAGE_SOFTWARE, PAGE_SOFTWARE);
  showlist({"2.0.0.0 THU", "damaged"}, 1);
  writefile(tmp / "Archive" / "Dudedevuvor damaged.zip", "no archive");
  press("VERSIONPAGE/INSTALL");
  EXPECT_EQ(consolestate.page.load(), 57);
  confirm();
  EXPECT_EQ(consolestate.page.load(), 57) << "an archive that cannot be read: the dialog stays";
  EXPECT_EQ(readfile(work / "tesk_thu"), "old program");

  workingconfig.zembo = 1;
  showlist({"2.0.0.0 THU", "damaged"}, 0);
  confirm();
  EXPECT_EQ(consolestate.page.load(), PAGE_SOFTWARE);
  EXPECT_EQ(readfile(work / "tesk_thu"), "new program");
  EXPECT_FALSE(fs::exists(work / "Zembo" / "cfg" / "THU" / "edit00" / "~old.ecf"));
  EXPECT_EQ(core.utilityjob.number.load(), UTILJOB_NONE);

  // Not a Zembo console: the tabs stay.
  workingconfig.zembo = 0;
  writefile(work / "Zembo" / "cfg" / "THU" / "edit00" / "~old.ecf", "old");
  press("VERSIONPAGE/INSTALL");
  confirm();
  EXPECT_EQ(consolestate.page.load(), PAGE_SOFTWARE);
  EXPECT_TRUE(fs::exists(work / "Zembo" / "cfg" / "THU" / "edit00" / "~old.ecf"));

  // No item under the cursor: INSTALL and DELETE do nothing.
  showlist({}, 0);
  press("VERSIONPAGE/INSTALL");
  press("VERSIONPAGE/DELETE");
  EXPECT_EQ(consolestate.page.load(), PAGE_SOFTWARE);
}

TEST_F(VersionKeysMT, DeletingTheLastOfThreeMovesTheCursor) {
  for (const char* v : {"1.0 THU", "1.1 THU", "1.2 THU"}) writefile(tmp / "Archive" / (std::string("Dudedevuvor ") + v + ".zip"), "x");
  setpage(PAGE_SOFTWARE, PAGE_SOFTWARE);
  showlist({"1.2 THU", "1.1 THU", "1.0 THU"}, 2);
  press("VERSIONPAGE/DELETE");
  EXPECT_EQ(consolestate.page.load(), 59);
  confirm();
  EXPECT_FALSE(fs::exists(tmp / "Archive" / "Dudedevuvor 1.0 THU.zip"));
  EXPECT_TRUE(fs::exists(tmp / "Archive" / "Dudedevuvor 1.1 THU.zip"));
  EXPECT_EQ(core.archives.cursor, 1);
  EXPECT_EQ(consolestate.page.load(), PAGE_SOFTWARE);
  // The only item: the cursor stays.
  setpage(PAGE_EDITPANEL, PAGE_EDITPANEL);
  writefile(tmp / "Archive" / "Vezorezizivu tabs.zip", "x");
  showlist({"tabs"}, 0);
  press("VERSIONPAGE/DELETE");
  EXPECT_EQ(consolestate.page.load(), 78);
  confirm();
  EXPECT_FALSE(fs::exists(tmp / "Archive" / "Vezorezizivu tabs.zip"));
  EXPECT_EQ(core.archives.cursor, 0);
  EXPECT_EQ(consolestate.page.load(), PAGE_EDITPANEL);
}

TEST_F(VersionKeysMT, ImportCountsAndCopiesFromTheDrives) {
  setpage(PAGE_SOFTWARE, PAGE_SOFTWARE);
  press("VERSIONPAGE/IMPORT");
  EXPECT_EQ(consolestate.page.load(), 55);
  EXPECT_EQ(core.archives.onremovable + core.archives.oncdrom + core.archives.onnetwork, 0) << "no drive";

  makearchive("Dudedevuvor 3.0 THU.zip", {{"a", "a"}}, tmp / "usb" / "deep" / "er");
  makearchive("Dudedevuvor 3.1 THU.zip", {{"a", "a"}}, tmp / "net");
  makearchive("Dudedevuvor 3.2 THU.zip", {{"a", "a"}}, tmp / "net" / "sub");
  makearchive("Dudedevuvor 3.3 THU.zip", {{"a", "a"}}, tmp / "disk");
  setenv("KVX_DRIVE_E", (tmp / "usb").c_str(), 1);
  setenv("KVX_DRIVETYPE_E", "removable", 1);
  setenv("KVX_DRIVE_F", (tmp / "net").c_str(), 1);
  setenv("KVX_DRIVETYPE_F", "remote", 1);
  setenv("KVX_DRIVE_G", (tmp / "disk").c_str(), 1);
  setenv("KVX_DRIVETYPE_G", "fixed", 1);
  setpage(PAGE_SOFTWARE, PAGE_SOFTWARE);
  press("VERSIONPAGE/IMPORT");
  EXPECT_EQ(core.archives.onremovable.load(), 1);
  EXPECT_EQ(core.archives.oncdrom.load(), 0);
  EXPECT_EQ(core.archives.onnetwork.load(), 1) << "the network drive's top folder only";
  confirm();
  EXPECT_EQ(consolestate.page.load(), PAGE_SOFTWARE);
  EXPECT_TRUE(fs::exists(tmp / "Archive" / "Dudedevuvor 3.0 THU.zip"));
  EXPECT_TRUE(fs::exists(tmp / "Archive" / "Dudedevuvor 3.1 THU.zip"));
  EXPECT_FALSE(fs::exists(tmp / "Archive" / "Dudedevuvor 3.2 THU.zip"));
  EXPECT_FALSE(fs::exists(tmp / "Archive" / "Dudedevuvor 3.3 THU.zip"));
  // IMPORT outside the versions pages does nothing.
  setpage(PAGE_SYSTEM, PAGE_SYSTEM);
  press("VERSIONPAGE/IMPORT");
  EXPECT_EQ(consolestate.page.load(), PAGE_SYSTEM);

  // One folder, as the walk takes each drive: the prefix's archives of its top folder, then
  // with its sub-folders (the one already there neither copied nor counted again).
  writefile(tmp / "card" / "Zozadudirev 1.5.2.99.bin", "fw");
  writefile(tmp / "card" / "sub" / "Zozadudirev 1.5.3.0.BIN", "fw");
  writefile(tmp / "card" / "Vezorezizivu tabs.zip", "x");
  EXPECT_EQ(core.importarchives((tmp / "card").string(), false, "Zozadudirev ").copied, 1);
  EXPECT_TRUE(fs::exists(tmp / "Archive" / "Zozadudirev 1.5.2.99.bin"));
  EXPECT_FALSE(fs::exists(tmp / "Archive" / "Zozadudirev 1.5.3.0.BIN"));
  EXPECT_EQ(core.importarchives((tmp / "card").string(), true, "Zozadudirev ").copied, 1);
  EXPECT_TRUE(fs::exists(tmp / "Archive" / "Zozadudirev 1.5.3.0.BIN"));
  EXPECT_FALSE(fs::exists(tmp / "Archive" / "Vezorezizivu tabs.zip"));
}

TEST_F(VersionKeysMT, ExportNamesTheArchiveByTheLocalTime) {
  EXPECT_EQ(exportarchivename(2008, 5, 17, 14, 30, "THU"), "..\\Archive\\Vezorezizivu 2008.05.17 14.30 thu .zip");
  const char* oldtz = std::getenv("TZ");
  const std::string keep = oldtz != nullptr ? oldtz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 15;
  t.tm_hour = 9;
  t.tm_min = 5;
  fixedwalltime = timegm(&t);
  workingconfig.enginefilekind = 14;
  writefile(work / "Zembo" / "cfg" / "THU" / "edit00" / "a.ecf", "a");
  setpage(PAGE_EDITPANEL, PAGE_EDITPANEL);
  showlist({"x"}, 0);
  press("VERSIONPAGE/EXPORT");
  EXPECT_EQ(consolestate.page.load(), 66);
  confirm();
  EXPECT_EQ(consolestate.page.load(), PAGE_EDITPANEL);
  EXPECT_TRUE(fs::exists(tmp / "Archive" / "Vezorezizivu 2026.12.15 09.05 thu .zip"));
  // The export needs no list row under the cursor: a cursor past the four rows exports too.
  fixedwalltime += 60;
  setpage(PAGE_EDITPANEL, PAGE_EDITPANEL);
  showlist({"x"}, 0);
  core.archives.cursor = 6;
  press("VERSIONPAGE/EXPORT");
  EXPECT_EQ(consolestate.page.load(), 66);
  confirm();
  EXPECT_EQ(consolestate.page.load(), PAGE_EDITPANEL);
  EXPECT_TRUE(fs::exists(tmp / "Archive" / "Vezorezizivu 2026.12.15 09.06 thu .zip"));
  if (oldtz != nullptr) {
    setenv("TZ", keep.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(VersionKeysMT, FirmwareChecksAndDialogModes) {
  setpage(PAGE_FIRMWARE, PAGE_FIRMWARE);
  writefile(tmp / "Archive" / "Zozadudirev short.bin", "short");
  std::string image(3000000, '\0');
  image.replace(0, sizeof FWIMAGE_SIGNATURE, reinterpret_cast<const char*>(FWIMAGE_SIGNATURE), sizeof FWIMAGE_SIGNATURE);
  writefile(tmp / "Archive" / "Zozadudirev 1.5.2.98.bin", image);
  showlist({"short", "1.5.2.98"}, 0);
  press("VERSIONPAGE/INSTALL");
  EXPECT_EQ(consolestate.page.load(), 69);
  // Verify with a refused image: the errors page, no job.
  object("DIALOGPAGE/CONFIRMALT", 1)->press(SRC_UI);
  EXPECT_EQ(consolestate.page.load(), PAGE_ERRORS);
  EXPECT_EQ(core.firmwarejob.load(), 0);

  struct CASE {
    const char* key;
    int element;
    int dialog;
    int mode;
  };
  const CASE cases[] = {{"DIALOGPAGE/CONFIRM", 0, 73, 1}, {"DIALOGPAGE/CONFIRMALT", 0, 74, 2}, {"DIALOGPAGE/CONFIRMALT", 1, 74, 3}};
  for (const CASE& c : cases) {
    setpage(PAGE_FIRMWARE, PAGE_FIRMWARE);
    showlist({"short", "1.5.2.98"}, 1);
    press("VERSIONPAGE/INSTALL");
    object(c.key, c.element)->press(SRC_UI);
    EXPECT_EQ(consolestate.page.load(), c.dialog) << c.key << c.element;
    EXPECT_EQ(firmwaredialogmode(), c.mode) << c.key << c.element;
    // No panel to process: the job cannot start and the list comes back.
    confirm();
    EXPECT_EQ(consolestate.page.load(), PAGE_FIRMWARE);
    EXPECT_EQ(core.firmwarejob.load(), 0);
  }
}

}  // namespace
