// The engine programs' keys: the coexistence keys' hand-over, the engine page's slots and
// restart, and the console program's log-on entry.
#include <poll.h>
#include <sys/wait.h>

#include <map>

#include "tests/support/peerprocess.h"

#include "platform/runtime.h"
#include "tests/outside/outsidefixture.h"

namespace {

using namespace outsidetest;

constexpr const char* COEX = "Software\\Korvo AV Tesk\\Coexistence";

class ENGINEKEYS : public OUTSIDETREE {
 protected:
  void coexistence(const std::map<std::string, std::string>& values) {
    plat::REGKEY k;
    ASSERT_TRUE(k.create(COEX));
    for (const auto& [name, text] : values) k.setstring(name, text);
  }
  // Library key n pressed (and released).
  void library(int n) {
    AOBJECT* key = object("ANCIL/UPPER/LIBRARY/KEY", n);
    key->change(1, SRC_UI);
    key->change(0, SRC_UI);
  }
  void autostart(const std::string& file, const std::string& exec) {
    writefile(tmp / "config" / "autostart" / file, "[Desktop Entry]\nType=Application\nName=Tesk\nExec=" + exec + "\n");
  }
  std::string execof(const std::string& file) {
    plat::REGKEY run;
    std::string text;
    if (!run.open(plat::RUNKEYPATH) || !run.getstring(file, text)) return "<missing>";
    return text;
  }
};

TEST_F(ENGINEKEYS, CoexistenceKeyHandsTheSurfaceOver) {
  setpage(PAGE_SYSTEM, PAGE_SYSTEM);
  core.groupunit[3] = 7;
  core.groupunit[15] = 2;
  autostart("Tesk.desktop", "/opt/kvx/tesk_thu -x");
  coexistence({{"KEY0", "tesk_thu"}, {"KEY1", "tesk_hui"}});  // MaxEngines missing: 2
  library(13);
  EXPECT_EQ(takehooks(), std::vector<std::string>{"giveaway"});
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/LED", 12), 2) << "this build's own slot";
  EXPECT_EQ(execof("Tesk"), "/opt/kvx/tesk_hui");
  EXPECT_EQ(regtext(COEX, "NextEngine"), "tesk_hui");
  std::string positions;
  for (int g = 1; g <= 15; ++g)
    positions += std::to_string(g) + "=" + std::to_string(g == 3 ? 7 : g == 15 ? 2 : 0) + " ";
  EXPECT_EQ(regtext(COEX, "HWPositions"), positions);
}

// The taking build, another process, polls the key: when it sees its name in NextEngine the
// positions are written and the unique-instance lock is free.
class CoexistenceHandOverMT : public ENGINEKEYS {};

std::string readline(int fd, int timeoutms) {
  std::string line;
  char c;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutms) <= 0 || ::read(fd, &c, 1) != 1) return line + "<eof>";
    if (c == '\n') return line;
    line += c;
  }
}

TEST_F(CoexistenceHandOverMT, NextEngineIsWrittenLast) {
  plat::NAMEDMUTEX unique;
  ASSERT_TRUE(unique.take("Korvo_A_V_Tesk_Unique_Instance"));
  uniqueheld = &unique;
  core.groupunit[1] = 4;
  coexistence({{"KEY0", "tesk_thu"}, {"KEY1", "tesk_hui"}});
  PEERPROCESS peer;
  ASSERT_TRUE(startpython({KVX_PEERS "/coex_taker.py", "--registry", (tmp / "registry").string(), "--lock",
                           (tmp / "runtime" / "kvx" / "Korvo_A_V_Tesk_Unique_Instance.lock").string(), "--build",
                           "tesk_hui"},
                          peer));
  EXPECT_EQ(readline(peer.fromchild, 20000), "ready");
  setpage(PAGE_SYSTEM, PAGE_SYSTEM);
  library(13);
  const std::string answer = readline(peer.fromchild, 20000);
  EXPECT_EQ(answer.rfind("{\"took\": true, \"hwpositions\": \"1=4 2=0 ", 0), 0u) << answer;
  ::close(peer.tochild);
  ::close(peer.fromchild);
  int status = 0;
  ::waitpid(peer.pid, &status, 0);
}

TEST_F(ENGINEKEYS, CoexistenceKeysThatDoNothing) {
  setpage(PAGE_SYSTEM, PAGE_SYSTEM);
  struct CASE {
    const char* why;
    std::map<std::string, std::string> values;
    int key;
    bool active;
  };
  const CASE cases[] = {
      {"MaxEngines 1", {{"MaxEngines", "1"}, {"KEY0", "tesk_thu"}, {"KEY1", "tesk_hui"}}, 13, true},
      {"slot beyond MaxEngines", {{"KEY0", "tesk_thu"}, {"KEY2", "tesk_hui"}}, 14, true},
      {"empty slot", {{"KEY0", "tesk_thu"}, {"KEY1", ""}}, 13, true},
      {"this build exactly", {{"KEY0", "tesk_hui"}, {"KEY1", "tesk_thu"}}, 13, true},
      {"inactive instance", {{"KEY0", "tesk_thu"}, {"KEY1", "tesk_hui"}}, 13, false},
  };
  for (const CASE& c : cases) {
    plat::regdeletekey(COEX);
    coexistence(c.values);
    activeinstance = c.active;
    library(c.key);
    EXPECT_TRUE(takehooks().empty()) << c.why;
    EXPECT_EQ(regtext(COEX, "NextEngine"), "<missing>") << c.why;
  }
  // Another letter case is another build for the coexistence keys: the hand-over happens.
  plat::regdeletekey(COEX);
  coexistence({{"KEY0", "tesk_thu"}, {"KEY1", "TESK_THU"}});
  activeinstance = true;
  library(13);
  EXPECT_EQ(regtext(COEX, "NextEngine"), "TESK_THU");
}

// The crippled engine mode the engine set is cleared when the user leaves the engine
// connection page (state 47), whichever way, and only then: the engine select page and its
// DAW chooser leave it set, as does the connection page's closing by itself.
TEST_F(ENGINEKEYS, LeavingTheEngineConnectionPageClearsTheCrippledEngineMode) {
  AOBJECT* cripple = object("SYSPAGE/CRIPPLE");
  ASSERT_NE(cripple, nullptr);
  struct CASE {
    const char* what;
    int from;  // the page state it starts in
    std::function<void()> leave;
    int page;  // the page state after it
    int32_t crippled;
  };
  const CASE cases[] = {
      {"its Ignore key", PAGE_CONNECTION, [&] { press("DIALOGPAGE/ESCAPE"); }, PAGE_SYSTEM, 0},
      {"BACK", PAGE_CONNECTION, [&] { press("SYSPAGE/BACK"); }, PAGE_SYSTEM, 0},
      {"another page's key", PAGE_CONNECTION, [&] { press("SYSPAGE/ERRORS"); }, PAGE_ERRORS, 0},
      {"the page closing once connected", PAGE_CONNECTION, [&] { consolestate.resetpage(); }, PAGE_SYSTEM,
       1},
      {"the engine select page, its chooser, and back to the system page", PAGE_SYSTEM,
       [&] {
         press("SYSPAGE/ENGINES");
         EXPECT_EQ(consolestate.page.load(), PAGE_ENGINES);
         press("ENGINEPAGE/CHOOSER");
         EXPECT_EQ(consolestate.page.load(), PAGE_DAWCHOOSER);
         press("SYSPAGE/BACK");
         EXPECT_EQ(consolestate.page.load(), PAGE_ENGINES);
         press("SYSPAGE/BACK");
       },
       PAGE_SYSTEM, 1},
  };
  workingconfig.startpage = 2;  // the reset page is the system page
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    // The connection page is set as the core's periodic call opens it.
    setpage(c.from, c.from);
    cripple->storevalue(1);
    c.leave();
    EXPECT_EQ(consolestate.page.load(), c.page);
    EXPECT_EQ(value("SYSPAGE/CRIPPLE"), c.crippled);
  }
}

TEST_F(ENGINEKEYS, HeldCoexistenceKeyAndASlotAssignTheProgram) {
  coexistence({{"KEY0", "Tesk_Hui"}, {"KEY1", "tesk_thu"}, {"KEY2", "TESK_HUI"}, {"KEY3", "tesk_pmx"}});
  press("SYSPAGE/ENGINES");
  EXPECT_EQ(consolestate.page.load(), PAGE_ENGINES);
  EXPECT_STREQ(static_cast<const char*>(consolestate.enginebuild), "tesk_thu");
  // Library key 13 held on the engine page only stores its value.
  object("ANCIL/UPPER/LIBRARY/KEY", 13)->change(1, SRC_UI);
  EXPECT_EQ(value("ANCIL/UPPER/LIBRARY/KEY", 13), 1);
  pages.take();
  press("ENGINEPAGE/SLOT", 1);
  EXPECT_EQ(regtext(COEX, "KEY1"), "tesk_hui");
  EXPECT_EQ(regtext(COEX, "KEY0"), "");
  EXPECT_EQ(regtext(COEX, "KEY2"), "");
  EXPECT_EQ(regtext(COEX, "KEY3"), "tesk_pmx");
  EXPECT_EQ(takehooks(), std::vector<std::string>{"showcoexkeys"});
  EXPECT_EQ(consolestate.engineslot, -1) << "no slot chosen while a key is held";
  // Released: the slot is chosen.
  object("ANCIL/UPPER/LIBRARY/KEY", 13)->change(0, SRC_UI);
  press("ENGINEPAGE/SLOT", 2);
  EXPECT_EQ(consolestate.engineslot, 2);
  EXPECT_STREQ(static_cast<const char*>(consolestate.enginebuild), "TESK_PMX");
}

TEST_F(ENGINEKEYS, RestartOfItselfOfARunningBuildAndOfAStoppedOne) {
  autostart("Tesk.desktop", "/opt/kvx/tesk_thu -x");
  coexistence({{"KEY0", "tesk_thu"}});
  press("SYSPAGE/ENGINES");
  // A running build: its engine mutex is held.
  heldmutexes = {"Korvo A/V Tesk Unique Engine Instance tesk_hui"};
  press("ENGINEPAGE/SLOT", 1);
  press("ENGINEPAGE/RESTART");
  EXPECT_EQ(consolestate.page.load(), 61);
  EXPECT_EQ(consolestate.engineslot, -1);
  EXPECT_EQ(takehooks(), std::vector<std::string>{"probe Korvo A/V Tesk Unique Engine Instance tesk_hui"});
  EXPECT_EQ(execof("Tesk"), "/opt/kvx/tesk_thu -x");
  // A program named without a '.' (as the programs of this platform are) is probed and
  // started under its whole name.
  press("SYSPAGE/ENGINES");
  press("ENGINEPAGE/SLOT", 3);
  press("ENGINEPAGE/RESTART");
  EXPECT_EQ(takehooks(),
            (std::vector<std::string>{"probe Korvo A/V Tesk Unique Engine Instance noextension", "close"}));
  EXPECT_EQ(execof("Tesk"), "/opt/kvx/noextension");
  // A name that is running is refused the same way.
  heldmutexes = {"Korvo A/V Tesk Unique Engine Instance noextension"};
  press("SYSPAGE/ENGINES");
  press("ENGINEPAGE/SLOT", 3);
  press("ENGINEPAGE/RESTART");
  EXPECT_EQ(consolestate.page.load(), 61);
  EXPECT_EQ(takehooks(), std::vector<std::string>{"probe Korvo A/V Tesk Unique Engine Instance noextension"});
  // Itself, named in another letter case: always allowed, no probe.
  buildname = "TESK_thu";
  press("SYSPAGE/ENGINES");
  press("ENGINEPAGE/SLOT", 0);
  press("ENGINEPAGE/RESTART");
  EXPECT_EQ(takehooks(), std::vector<std::string>{"close"});
  EXPECT_EQ(execof("Tesk"), "/opt/kvx/tesk_thu");
  plat::REGKEY k;
  uint32_t restart = 0;
  ASSERT_TRUE(k.open(COEX));
  EXPECT_TRUE(k.getdword("Restart", restart));
  EXPECT_EQ(restart, 1u);
  // A stopped build: allowed, the log-on entry names it.
  heldmutexes.clear();
  press("SYSPAGE/ENGINES");
  press("ENGINEPAGE/SLOT", 1);
  press("ENGINEPAGE/RESTART");
  EXPECT_EQ(takehooks(),
            (std::vector<std::string>{"probe Korvo A/V Tesk Unique Engine Instance tesk_hui", "close"}));
  EXPECT_EQ(execof("Tesk"), "/opt/kvx/tesk_hui");
  // RESTART without a chosen slot does nothing.
  press("SYSPAGE/ENGINES");
  setpage(PAGE_ENGINES, PAGE_ENGINES);
  press("ENGINEPAGE/RESTART");
  EXPECT_EQ(consolestate.page.load(), PAGE_ENGINES);
}

// The restart probes the engine mutex as the shell maps its name: another process holding
// it keeps this program running (dialog 61); once that process has gone the restart goes on.
TEST_F(ENGINEKEYS, RestartWhileAnotherProcessHoldsTheEngineMutex) {
  OUTSIDEHOOKS probing = recordinghooks();
  probing.mutexheld = [](const char* name) { return plat::namedmutexheld(plat::mutexfilename(name).c_str()); };
  outsidescope.install(probing);
  autostart("Tesk.desktop", "/opt/kvx/tesk_thu");
  const std::string lockfile =
      plat::runtimefolder() + "/" + plat::mutexfilename("Korvo A/V Tesk Unique Engine Instance tesk_hui") + ".lock";
  PEERPROCESS holder;
  ASSERT_TRUE(startpython({"-c",
                           "import fcntl, sys\n"
                           "f = open(sys.argv[1], 'a')\n"
                           "fcntl.flock(f, fcntl.LOCK_EX)\n"
                           "print('held', flush=True)\n"
                           "sys.stdin.read()\n",
                           lockfile},
                          holder));
  ASSERT_EQ(readline(holder.fromchild, 20000), "held");
  press("SYSPAGE/ENGINES");
  press("ENGINEPAGE/SLOT", 1);
  press("ENGINEPAGE/RESTART");
  EXPECT_EQ(consolestate.page.load(), 61);
  EXPECT_TRUE(takehooks().empty()) << "the program is not closed";
  EXPECT_EQ(execof("Tesk"), "/opt/kvx/tesk_thu");
  ::close(holder.tochild);
  int status = 0;
  ::waitpid(holder.pid, &status, 0);
  ::close(holder.fromchild);
  press("SYSPAGE/ENGINES");
  press("ENGINEPAGE/SLOT", 1);
  press("ENGINEPAGE/RESTART");
  EXPECT_EQ(takehooks(), std::vector<std::string>{"close"});
  EXPECT_EQ(execof("Tesk"), "/opt/kvx/tesk_hui");
}

TEST_F(ENGINEKEYS, LogOnEntryRewrites) {
  struct CASE {
    const char* exec;
    const char* build;
    const char* after;
  };
  const CASE cases[] = {
      {"/opt/kvx/tesk_thu.exe -x", "tesk_hui", "/opt/kvx/tesk_hui"},
      {"/opt/kvx/tesk_thu -x", "tesk_hui", "/opt/kvx/tesk_hui"},
      {"tesk_thu", "tesk_pmx", "tesk_pmx"},
      {"\"/opt/my kvx/tesk_thu\" -x", "tesk_hui", "\"/opt/my kvx/tesk_hui\""},
      // Not a plain program name: nothing changes.
      {"/opt/kvx/tesk_thu", "../evil", "/opt/kvx/tesk_thu"},
      {"/opt/kvx/tesk_thu", "a b", "/opt/kvx/tesk_thu"},
      {"/opt/kvx/tesk_thu", "x;rm", "/opt/kvx/tesk_thu"},
      {"/opt/kvx/tesk_thu", "", "/opt/kvx/tesk_thu"},
  };
  for (const CASE& c : cases) {
    autostart("Tesk.desktop", c.exec);
    setautostartengine(c.build);
    EXPECT_EQ(execof("Tesk"), c.after) << c.exec << " / " << c.build;
  }
  // The first entry naming the console program is the one; others and hidden ones stay.
  fs::remove(tmp / "config" / "autostart" / "Tesk.desktop");
  autostart("Another.desktop", "/usr/bin/other");
  writefile(tmp / "config" / "autostart" / "Hidden.desktop", "[Desktop Entry]\nExec=/old/tesk_thu\nHidden=true\n");
  autostart("Tesk.desktop", "/opt/kvx/tesk_thu");
  setautostartengine("tesk_hui");
  EXPECT_EQ(execof("Another"), "/usr/bin/other");
  EXPECT_EQ(execof("Tesk"), "/opt/kvx/tesk_hui");
  EXPECT_NE(readfile(tmp / "config" / "autostart" / "Tesk.desktop").find("Name=Tesk\n"), std::string::npos)
      << "its other lines are kept";
  EXPECT_NE(readfile(tmp / "config" / "autostart" / "Hidden.desktop").find("/old/tesk_thu"), std::string::npos);
}

}  // namespace
