// A console for the actions that reach outside the program: the system page's keys, the
// dialog page, the versions list rows, the engine page's slots (their label views name the
// programs), the DAW list, the configuration pages, the library keys with their lamps and
// the recorder strips' meters and panel states. Each test runs in a temporary program
// folder with its own registry root, runtime and autostart folders, records what the keys
// ask of the page layer and the main window, and has an injected clock and no real waits.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/outside.h"
#include "objects/pages.h"
#include "platform/debugout.h"
#include "platform/namedmutex.h"
#include "platform/registry.h"
#include "tests/actions/actionsfixture.h"
#include "tests/support/consoletree.h"
#include "tests/support/freshstate.h"
#include "tests/support/hookscope.h"

namespace outsidetest {

namespace fs = std::filesystem;

inline std::string outsidetree() {
  std::string syspage;
  for (const char* k : {"BACK", "ESCAPE", "ERRORS", "VERSIONS", "FIRMWARE", "EDITPANEL", "TOUCHSCREEN",
                        "IPCONFIG", "MONITORS", "CONFIG", "SHUTDOWN", "ENGINES", "CONFIRM", "UP", "DOWN",
                        "CRIPPLE"}) {
    syspage += "  OBJECT " + std::string(k) + "\n";
  }
  return "HIERARCHY {\n"
         " SECTION ORV ( count=2 ) {\n  SECTION CHAN ( count=4 ) {\n   OBJECT METER ( range=32 )\n"
         "   OBJECT PEAKX ( range=32 )\n   OBJECT OVERLOAD ( range=16 )\n  }\n"
         "  OBJECT METERMODE ( count=3 )\n  SECTION ACTIVE {\n   OBJECT STATE ( range=65536 )\n  }\n }\n"
         " SECTION ANCIL {\n  SECTION UPPER {\n   SECTION LIBRARY ( count=16 ) {\n    OBJECT KEY\n"
         "    OBJECT LED ( range=3 )\n   }\n  }\n }\n"
         " SECTION SYSPAGE {\n" + syspage + "  OBJECT SELECT ( count=2 )\n }\n"
         " SECTION DIALOGPAGE {\n  OBJECT CONFIRM\n  OBJECT CONFIRMALT ( count=2 )\n  OBJECT ESCAPE\n"
         "  OBJECT PROGRESS ( count=3 range=100 )\n }\n"
         " SECTION VERSIONPAGE {\n  SECTION LIST ( count=4 ) {\n   OBJECT NAME\n   OBJECT CURSOR\n  }\n"
         "  OBJECT INSTALL\n  OBJECT IMPORT\n  OBJECT EXPORT\n  OBJECT DELETE\n }\n"
         " SECTION ENGINEPAGE {\n  OBJECT SLOT ( count=4 )\n  OBJECT RESTART\n  OBJECT CHOOSER ( count=3 )\n"
         "  OBJECT DAWS ( count=2 )\n  OBJECT DAWS2\n }\n"
         " SECTION CONFIGSELPAGE {\n  OBJECT SUBSECT ( count=7 )\n }\n"
         " SECTION CONFIGPAGE {\n  OBJECT RESET\n }\n"
         "}\n"
         "VIEW ( name=engines id=1 class=CHILDW format=F addr=19 x=0 y=0 w=10 h=10 ) {\n"
         " SECTION ENGINEPAGE {\n"
         "  OBJECT SLOT {\n   WIDGET ( class=LABEL x=0 y=0 id=\"tesk_thu.exe\" font=\"C:20\" cond=SLOT==0 )\n  }\n"
         "  OBJECT SLOT {\n   WIDGET ( class=LABEL x=0 y=0 id=\"tesk_hui.exe\" font=\"C:20\" cond=SLOT==1 )\n  }\n"
         "  OBJECT SLOT {\n   WIDGET ( class=LABEL x=0 y=0 id=\"TESK_PMX.exe\" font=\"C:20\" cond=SLOT==2 )\n  }\n"
         "  OBJECT SLOT {\n   WIDGET ( class=LABEL x=0 y=0 id=\"noextension\" font=\"C:20\" cond=SLOT==3 )\n  }\n"
         " }\n"
         "}\n";
}

// What the actions asked of the main window, in order.
inline std::mutex hooklock;
inline std::vector<std::string> hookcalls;
inline bool activeinstance = true;
inline std::vector<std::string> heldmutexes;  // system names a test holds
inline std::vector<uint32_t> pauses;
inline plat::NAMEDMUTEX* uniqueheld = nullptr;  // released by the give-away when set

inline void hook(const std::string& call) {
  std::lock_guard<std::mutex> g(hooklock);
  hookcalls.push_back(call);
}
inline std::vector<std::string> takehooks() {
  std::lock_guard<std::mutex> g(hooklock);
  std::vector<std::string> out;
  out.swap(hookcalls);
  return out;
}

inline const OUTSIDEHOOKS& recordinghooks() {
  static const OUTSIDEHOOKS h = [] {
    OUTSIDEHOOKS r;
    r.isactive = [] { return activeinstance; };
    r.giveaway = [] {
      hook("giveaway");
      activeinstance = false;
      if (uniqueheld != nullptr) uniqueheld->release();
    };
    r.mutexheld = [](const char* name) {
      hook(std::string("probe ") + name);
      for (const std::string& held : heldmutexes)
        if (held == name) return true;
      return false;
    };
    r.showcoexkeys = [] { hook("showcoexkeys"); };
    r.saveparms = [] { hook("saveparms"); };
    r.closeunasked = [] { hook("close"); };
    r.poweroffafterclose = [] { hook("poweroff"); };
    r.messagebox = [](const char* text) { hook(std::string("box ") + text); };
    return r;
  }();
  return h;
}

inline std::time_t fixedwalltime = 0;

class OUTSIDETREE : public FRESHSTATE {
 protected:
  void SetUp() override {
    FRESHSTATE::SetUp();
    char pattern[] = "/tmp/kvxoutside-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tmp = pattern;
    work = tmp / "release_thu";
    fs::create_directories(work);
    fs::create_directories(tmp / "Archive");
    oldcwd = fs::current_path();
    fs::current_path(work);
    setenv("KVX_REGISTRY_ROOT", (tmp / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (tmp / "runtime").c_str(), 1);
    setenv("KVX_MOUNTS", "/dev/null", 1);
    fs::create_directories(tmp / "runtime");
    {
      // The store exists (the Run key's view is read through it).
      plat::REGKEY software;
      ASSERT_TRUE(software.create("Software"));
    }
    hookcalls.clear();
    heldmutexes.clear();
    pauses.clear();
    activeinstance = true;
    uniqueheld = nullptr;
    thecore = &core;
    core.init();
    plat::setdebugsink([](const char*) {});
    ASSERT_TRUE(buildconsole(core, outsidetree()));
    buildname = "tesk_thu";
    actionnow = 1000 * perffrequency;
    actionsettings.clock = actiontestclock;
    setpageops(&pages);
    installoutsideactions();
    outsidescope.install(recordinghooks());
    outsideclock().pause = [](uint32_t ms) { pauses.push_back(ms); };
    outsideclock().wallclock = [] { return fixedwalltime; };
  }
  void TearDown() override {
    core.stopthreads();
    FRESHSTATE::TearDown();
    fs::current_path(oldcwd);
    for (const char* v : {"KVX_REGISTRY_ROOT", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "KVX_MOUNTS", "KVX_DRIVE_E",
                          "KVX_DRIVE_F", "KVX_DRIVE_G", "KVX_DRIVETYPE_E", "KVX_DRIVETYPE_F", "KVX_DRIVETYPE_G",
                          "KVX_NETAPPLY_COMMAND", "KVX_TOUCHTOOL_COMMAND", "KVX_DISPLAYTOOL_COMMAND"})
      unsetenv(v);
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }

  AOBJECT* object(const char* path, int i1 = 0, int i2 = 0, int i3 = 0) {
    return fixtureobject(core, path, i1, i2, i3);
  }
  int32_t value(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    return o != nullptr ? o->getvalue() : -999;
  }
  void press(const char* path, int i1 = 0, int i2 = 0) {
    AOBJECT* o = object(path, i1, i2);
    ASSERT_NE(o, nullptr) << path;
    o->press(SRC_UI);
  }
  void setpage(int page, int fmode) {
    consolestate.page = page;
    consolestate.fmode = fmode;
  }
  static void writefile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string readfile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // A registry value as text ("<missing>" when it is not there).
  static std::string regtext(const char* key, const char* name) {
    plat::REGKEY k;
    std::string text;
    if (!k.open(key) || !k.getstring(name, text)) return "<missing>";
    return text;
  }

  // Before the core: the records stay in place until it has stopped.
  SHELLHOOKSCOPE shellscope;
  OUTSIDEHOOKSCOPE outsidescope;
  VORTHANE core;
  RECORDINGPAGES pages;
  fs::path tmp, work, oldcwd;
};

}  // namespace outsidetest
