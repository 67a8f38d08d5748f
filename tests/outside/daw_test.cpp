// The DAW choice, the DAW list entries, the configuration pages' reset and leave, and the
// console network page's apply through its program.
#include <cstring>
#include <sstream>

#include "foundation/shellhooks.h"
#include "tests/outside/outsidefixture.h"
#include "tests/support/eventually.h"
#include "tests/support/hookscope.h"
#include "tests/support/tracecapture.h"

namespace {

using namespace outsidetest;

// Lays the octets out in memory in reading order, the first at the lowest address, whatever the
// byte order of the host. Copying with memcpy avoids shifts that would depend on it.
uint32_t ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t bytes[4] = {a, b, c, d};
  uint32_t v;
  std::memcpy(&v, bytes, 4);
  return v;
}

// Fixture with a SETUP key for two builds, so a test can tell a write to this build's profile from
// one to another's. The engine and DAW addresses differ on purpose: the address in use afterwards
// shows which one was picked.
class DAWKEYS : public OUTSIDETREE {
 protected:
  void SetUp() override {
    OUTSIDETREE::SetUp();
    for (const char* build : {"tesk_thu", "tesk_hui"}) {
      plat::REGKEY k;
      ASSERT_TRUE(k.create(std::string("Software\\Korvo AV Tesk\\") + build + "\\SETUP"));
    }
    consoleoptions.engineip = ip(10, 0, 0, 9);
    consoleoptions.dawip = ip(10, 0, 0, 5);
  }
  std::string setup(const char* build, const char* name) {
    return regtext((std::string("Software\\Korvo AV Tesk\\") + build + "\\SETUP").c_str(), name);
  }
  // Fills a list entry without pressing it. The index has to name a DAW entry, as the result of
  // the cast is used at once.
  AOBJECT_DAW* entry(int i, const char* text, uint32_t address, const uint8_t (&mac)[6]) {
    auto* daw = dynamic_cast<AOBJECT_DAW*>(object("ENGINEPAGE/DAWS", i));
    daw->changetext(text, SRC_UI);
    daw->address = address;
    std::memcpy(daw->mac, mac, 6);
    return daw;
  }
};

TEST_F(DAWKEYS, ChooserOpensThenChooses) {
  press("SYSPAGE/ENGINES");
  press("ENGINEPAGE/CHOOSER", 2);
  EXPECT_EQ(consolestate.page.load(), PAGE_DAWCHOOSER) << "the first press only opens the page";
  EXPECT_EQ(setup("tesk_thu", "DAWCHOICE"), "<missing>");
  // Reset between the presses, so that the wait(0) below can be satisfied by the second press
  // alone.
  core.corethreads.engineipevent.reset();
  press("ENGINEPAGE/CHOOSER", 2);
  EXPECT_EQ(consoleoptions.dawchoice, 2);
  EXPECT_EQ(core.dawip.load(), ip(10, 0, 0, 9)) << "the fixed address";
  EXPECT_TRUE(core.corethreads.engineipevent.wait(0));
  EXPECT_EQ(setup("tesk_thu", "DAWCHOICE"), "2");
  EXPECT_EQ(takehooks(), std::vector<std::string>{"saveparms"});
  // The same choice again: written again, neither saved nor signalled.
  core.corethreads.engineipevent.reset();
  // The stored value is changed behind the console's back while the choice in memory stays 2.
  // Finding "2" again shows that the press writes the key even when the choice is unchanged.
  putsetting("tesk_thu", "SETUP", "DAWCHOICE", "0");
  press("ENGINEPAGE/CHOOSER", 2);
  EXPECT_EQ(setup("tesk_thu", "DAWCHOICE"), "2");
  EXPECT_TRUE(takehooks().empty());
  EXPECT_FALSE(core.corethreads.engineipevent.wait(0));
}

TEST_F(DAWKEYS, ManualEntryForThisBuildAndForAnother) {
  const uint8_t mac[6] = {0x00, 0x0d, 0x93, 0x4c, 0xaa, 0x01};
  press("SYSPAGE/ENGINES");
  // Not manual: nothing.
  AOBJECT_DAW* daw = entry(0, "Studio A", ip(192, 168, 1, 30), mac);
  daw->press(SRC_UI);
  EXPECT_EQ(setup("tesk_thu", "DAWIP"), "<missing>");
  // Choice 1 is the manual one; it is put straight into the profile, and the same press that did
  // nothing before now stores the address.
  putsetting("tesk_thu", "SETUP", "DAWCHOICE", "1");
  core.corethreads.engineipevent.reset();
  daw->press(SRC_UI);
  EXPECT_EQ(setup("tesk_thu", "DAWIP"), "192.168.1.30");
  EXPECT_EQ(setup("tesk_thu", "DAWMAC"), "00:0d:93:4c:aa:01");
  EXPECT_EQ(core.dawip.load(), ip(192, 168, 1, 30));
  EXPECT_TRUE(core.corethreads.engineipevent.wait(0)) << "the address event";
  EXPECT_EQ(consoleoptions.dawip, ip(192, 168, 1, 30));
  // The six MAC bytes go to the lowest addresses of a 64-bit number, and the zero start value
  // keeps the other two bytes defined for the comparison.
  int64_t expected = 0;
  std::memcpy(&expected, mac, 6);
  EXPECT_EQ(consoleoptions.dawmac, expected);
  EXPECT_EQ(takehooks(), std::vector<std::string>{"saveparms"});
  EXPECT_EQ(daw->getvalue(), 0) << "no value is stored";
  // Another build chosen on the engine page: its profile only.
  setpage(PAGE_ENGINES, PAGE_ENGINES);
  // From here on entries are stored for the second build. Its DAWCHOICE has to be set as well,
  // because the manual choice is looked up per build.
  press("ENGINEPAGE/SLOT", 1);
  putsetting("tesk_hui", "SETUP", "DAWCHOICE", "1");
  AOBJECT_DAW* other = entry(1, "Studio B", ip(192, 168, 1, 31), mac);
  other->press(SRC_UI);
  EXPECT_EQ(setup("tesk_hui", "DAWIP"), "192.168.1.31");
  EXPECT_EQ(core.dawip.load(), ip(192, 168, 1, 30)) << "this build's address stays";
  EXPECT_TRUE(takehooks().empty());
  // An entry without text, and the second list, do nothing.
  AOBJECT_DAW* blank = entry(1, "", ip(192, 168, 1, 32), mac);
  blank->press(SRC_UI);
  EXPECT_EQ(setup("tesk_hui", "DAWIP"), "192.168.1.31");
}

// A parameter table of two rows: 0 an address, 1 a number.
double parmvalues[2][4] = {{192, 168, 1, 20}, {7, 0, 0, 0}};
// Serves as the shell's read hook. Type 8 marks the address row and 1 the number row, while a row
// outside the table gets type 0. The value returned is the first octet or the number itself.
double getparm(int row, const void**, int* type, double*, double*, uint32_t*, int*) {
  if (row < 0 || row > 1) {
    if (type) *type = 0;
    return 0.0;
  }
  if (type) *type = row == 0 ? 8 : 1;
  return parmvalues[row][0];
}
// Write hook: each octet of an address arrives in a call of its own, and a row or octet outside
// the table is ignored.
void setparm(int row, double v, int octet) {
  if (row >= 0 && row <= 1 && octet >= 0 && octet < 4) parmvalues[row][octet] = v;
}

TEST_F(DAWKEYS, ConfigurationResetSectionsAndLeave) {
  SHELLHOOKS hooks;
  hooks.getparm = getparm;
  hooks.setparm = setparm;
  shellscope.install(hooks);
  setpage(PAGE_CONFIGSELECT, PAGE_CONFIGSELECT);
  object("CONFIGSELPAGE/SUBSECT", 3)->change(1, SRC_UI);
  EXPECT_EQ(consolestate.page.load(), PAGE_CONFIGURE);
  EXPECT_EQ(consolestate.configpage[0], 3);
  EXPECT_EQ(pages.take(), (std::vector<std::string>{"draw " + std::to_string(DRAW_CONFIGPAGE) + " 1", "view 30"}));
  // Changing to the section already shown draws again with 0 in place of 1, while the view stays
  // 30.
  object("CONFIGSELPAGE/SUBSECT", 3)->change(1, SRC_UI);
  EXPECT_EQ(pages.take(), (std::vector<std::string>{"draw " + std::to_string(DRAW_CONFIGPAGE) + " 0", "view 30"}));
  // The second entry of configpage picks the row that RESET works on: row 1 keeps its 7, row 0 has
  // all four octets cleared.
  consolestate.configpage[1] = 1;
  object("CONFIGPAGE/RESET")->change(1, SRC_UI);
  EXPECT_EQ(parmvalues[1][0], 7) << "a number row only redraws";
  consolestate.configpage[1] = 0;
  object("CONFIGPAGE/RESET")->change(1, SRC_UI);
  EXPECT_EQ(std::vector<double>(parmvalues[0], parmvalues[0] + 4), (std::vector<double>{0, 0, 0, 0}));

  // BACK keeps the edits, but not an engine type this build does not support.
  auto filekind = [](uint32_t type) {
    CONFIGVALUES v;
    v.engineguid.data1 = type;
    v.derive();
    return configurationcheck(v) == nullptr;
  };
  // Searches the types 0 to 19 for one that the check accepts and one that it refuses, so the test
  // does not depend on which types this build supports. A result of 20 means none was found, which
  // the two asserts catch.
  uint32_t good = 0, bad = 0;
  while (good < 20 && !filekind(good)) good++;
  while (bad < 20 && filekind(bad)) bad++;
  ASSERT_LT(good, 20u);
  ASSERT_LT(bad, 20u);
  workingconfig.engineguid.data1 = good;
  // The refused type sits in the edited configuration and the accepted one in the working
  // configuration, so after BACK the edited one has to hold the working type again.
  editedconfig.engineguid.data1 = bad;
  core.running = 1;
  consoleoptions.mixpix = 1;
  press("SYSPAGE/BACK");
  EXPECT_EQ(consolestate.page.load(), PAGE_CONFIGSELECT);
  EXPECT_EQ(consoleoptions.mixpix.load(), 0) << "the option lamps were shown again";
  EXPECT_EQ(editedconfig.engineguid.data1, good);
  EXPECT_EQ(takehooks(), std::vector<std::string>{"saveparms"});
}

class NetworkPageMT : public OUTSIDETREE {
 protected:
  void SetUp() override {
    OUTSIDETREE::SetUp();
    // The apply program: a recorder of its arguments.
    recorder = tmp / "netapply";
    // The script appends its arguments as one line per run, so the number of lines is the number
    // of runs. It ends with status 3, and the tests still expect the record to say applied.
    writefile(recorder, "#!/bin/sh\necho \"$*\" >> '" + (tmp / "applied").string() + "'\nexit 3\n");
    fs::permissions(recorder, fs::perms::owner_all);
    setenv("KVX_NETAPPLY_COMMAND", recorder.c_str(), 1);
  }
  // Polls, because the program runs apart from the key press. The lines are rebuilt on each try to
  // avoid duplicates, and if the wait runs out the lines found so far are returned, so the
  // caller's comparison shows what is missing.
  std::vector<std::string> applied(size_t n) {
    std::vector<std::string> lines;
    eventually([&] {
      lines.clear();
      std::istringstream in(readfile(tmp / "applied"));
      for (std::string l; std::getline(in, l);) lines.push_back(l);
      return lines.size() >= n;
    });
    return lines;
  }
  fs::path recorder;
};

TEST_F(NetworkPageMT, ApplyRunsTheProgramOncePerEdit) {
  press("SYSPAGE/IPCONFIG");
  EXPECT_EQ(consolestate.fmode.load(), PAGE_NETWORK);
  // Nothing has been edited yet, so this UP has nothing to apply.
  press("SYSPAGE/UP");
  EXPECT_FALSE(fs::exists(tmp / "applied")) << "nothing edited";
  EXPECT_TRUE(editnetrecord([](NETPAGE& r) {
    const uint8_t a[4] = {192, 168, 1, 20};
    std::memcpy(r.address, a, 4);
    return true;
  }));
  press("SYSPAGE/UP");
  EXPECT_EQ(applied(1), std::vector<std::string>{"static 192.168.1.20 255.255.255.0 192.168.1.254"});
  NETPAGE r = netrecord();
  EXPECT_EQ(r.applied, 1);
  EXPECT_EQ(r.applying, 0);
  EXPECT_EQ(r.loaded, 0);
  EXPECT_EQ(r.address[0], 0) << "the page's fields are reset";
  EXPECT_EQ(r.gateway[3], 254);
  // A second UP within the 30 s (applied still set) does nothing, even after an edit.
  editnetrecord([](NETPAGE& rec) {
    rec.dhcp = 1;
    return true;
  });
  press("SYSPAGE/UP");
  withnetrecord([](NETPAGE& rec) { rec.applied = 0; });  // the 30 s are over
  press("SYSPAGE/UP");
  // Two lines after three presses with an edit or a pending state: the middle UP started nothing,
  // but its dhcp edit was kept and went out with the last one.
  EXPECT_EQ(applied(2), (std::vector<std::string>{"static 192.168.1.20 255.255.255.0 192.168.1.254", "dhcp"}));
}

// While the Utility Thread holds a job an earlier wait left running, the apply is not done and
// not shown as done: error 4 says so, the edit stays as it was (to be applied later) and the
// page is drawn from it; once the job has ended the same UP applies it.
TEST_F(NetworkPageMT, AnApplyTheUtilityThreadDoesNotTakeKeepsTheEdit) {
  press("SYSPAGE/IPCONFIG");
  EXPECT_TRUE(editnetrecord([](NETPAGE& r) {
    r.dhcp = 0;
    const uint8_t a[4] = {192, 168, 1, 20};
    std::memcpy(r.address, a, 4);
    std::memset(r.gateway, 0, 4);
    return true;
  }));
  const NETPAGE before = netrecord();
  // Setting the job number is enough to make the thread look busy; no job really runs.
  core.utilityjob.number = UTILJOB_INSTALL;  // left running by an earlier starter's wait
  // Drops the draws caused by opening the page, so the later check sees those of the UP key alone.
  pages.take();
  TRACECAPTURE capture;
  press("SYSPAGE/UP");
  const NETPAGE r = netrecord();
  EXPECT_EQ((std::vector<int>{r.edited, r.applied, r.applying, r.loaded, r.dhcp}),
            (std::vector<int>{1, 0, 0, before.loaded, 0}));
  EXPECT_EQ(std::vector<uint8_t>(r.address, r.address + 4), (std::vector<uint8_t>{192, 168, 1, 20}));
  EXPECT_EQ(std::vector<uint8_t>(r.mask, r.mask + 4), (std::vector<uint8_t>{255, 255, 255, 0}));
  EXPECT_EQ(std::vector<uint8_t>(r.gateway, r.gateway + 4), (std::vector<uint8_t>{192, 168, 1, 254}));
  EXPECT_EQ(pages.take(), std::vector<std::string>{"draw " + std::to_string(int(DRAW_IPPAGE)) + " 0"});
  LISTROW row;
  int total = 0;
  // Asks for one row at most; total counts the whole list, so 1 there shows that a single error
  // was raised.
  ASSERT_EQ(core.errorlist.copyrows(0, 1, &row, &total), 1);
  EXPECT_EQ(total, 1);
  EXPECT_EQ(row.code, 4);
  EXPECT_STREQ(row.text, "static 192.168.1.20 255.255.255.0 192.168.1.254: not started, an earlier job still runs");
  EXPECT_TRUE(capture.contains("Network settings not applied: static 192.168.1.20 255.255.255.0 192.168.1.254\n"))
      << capture.text();
  EXPECT_FALSE(capture.contains("Network settings applied")) << capture.text();
  EXPECT_FALSE(fs::exists(tmp / "applied"));

  // With the job gone, the kept edit goes out on the next UP without being entered again.
  core.utilityjob.number = UTILJOB_NONE;
  press("SYSPAGE/UP");
  EXPECT_EQ(applied(1), std::vector<std::string>{"static 192.168.1.20 255.255.255.0 192.168.1.254"});
  EXPECT_EQ(netrecord().applied, 1);
}

}  // namespace
