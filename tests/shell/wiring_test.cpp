// The program's own wiring: every record of function slots the layers read is filled by the
// console program's start on the demo console (nothing installed by this test), and the
// connections made there reach what they name.
#include <typeinfo>

#include "app/startup.h"
#include "core/bindview.h"
#include "core/engineiface.h"
#include "core/firmjobs.h"
#include "core/objectlayer.h"
#include "core/syslists.h"
#include "hui/huimanager.h"
#include "links/hellokorvo.h"
#include "links/linkhooks.h"
#include "links/panelcmd.h"
#include "links/striplink.h"
#include "objects/actions.h"
#include "objects/encoder.h"
#include "objects/knobs.h"
#include "objects/mirror.h"
#include "objects/select.h"
#include "objects/workassign.h"
#include "scenes/syspages.h"
#include "tests/shell/shellfixture.h"

namespace {

// The slots found empty, by name; a slot empty on purpose is named with its reason and not
// counted.
struct SLOTWALK {
  std::vector<std::string> empty;
  int listed = 0;
  template <class P>
  void slot(const char* name, P pointer) {
    listed++;
    if (pointer == nullptr) empty.emplace_back(name);
  }
  // A slot left empty by design: the reason is the documentation.
  template <class P>
  void onpurpose(const char* name, P, const char* reason) {
    (void)name;
    (void)reason;
    listed++;
  }
  // Every slot of a record of function pointers only is listed (a slot added later fails
  // here until the walk names it).
  void all(const char* record, size_t size, int first) {
    const int slots = int(size / sizeof(void*));
    if (listed - first != slots)
      empty.push_back(std::string(record) + ": " + std::to_string(slots) + " slots, " +
                      std::to_string(listed - first) + " walked");
  }
};

#define WALK(w, rec, f) (w).slot(#rec "::" #f, (rec).f)

// Stops nothing and records the commands it is sent.
std::vector<int> enginecommands;
struct COMMANDENGINE : ENGINE_IFACE {
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double) override {}
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int code) override { enginecommands.push_back(code); }
  void setserver(uint32_t) override {}
};
void commandcreator(ENGCONTEXT* host, int) { host->attachengine(new COMMANDENGINE); }

class WIRING : public SHELL {
 protected:
  // What the test program or an earlier test installed is taken away first, so that only
  // the program's start can fill it.
  void forget() {
    objectlayer = OBJECTLAYER{};
    linkhooks = LINKHOOKS{};
    hellohooks = HELLOHOOKS{};
    striphooks.movecursor = nullptr;
    striphooks.postbutton = nullptr;
    striphooks.screenleft = nullptr;
    pagehooks = PAGEHOOKS{};
    setviewfactories(nullptr);
    SetHuiErrorReport(nullptr);
    firmwareprogrammer = nullptr;
    debugwindowtitle = nullptr;
    debugselectviewset = nullptr;
  }
  // The program's window made and started as the program makes it (its own view windows).
  VORDLG_IMPL& start(SHELLSETUP s) {
    forget();
    window = std::make_unique<VORDLG_IMPL>(std::move(s));
    EXPECT_TRUE(window->initialise()) << tracedtext();
    return *window;
  }
};

TEST_F(WIRING, EverySlotTheLayersReadIsFilledByTheProgramsStart) {
  start(setup());
  ASSERT_NE(thecore, nullptr);
  VORTHANE& core = *thecore;
  SLOTWALK w;

  const SHELLHOOKS* shellp = shellhooks();
  ASSERT_NE(shellp, nullptr);
  const SHELLHOOKS& shell = *shellp;
  int first = w.listed;
  WALK(w, shell, closestate);
  WALK(w, shell, readdebugwindow);
  WALK(w, shell, debugaddline);
  WALK(w, shell, raisedebugwindow);
  WALK(w, shell, placemainwindow);
  WALK(w, shell, pagecommand);
  WALK(w, shell, enginecommand);
  WALK(w, shell, corecloses);
  WALK(w, shell, pumpmessages);
  WALK(w, shell, windowmessage);
  WALK(w, shell, profilename);
  WALK(w, shell, parminfo);
  WALK(w, shell, getparm);
  WALK(w, shell, setparm);
  w.all("SHELLHOOKS", sizeof(SHELLHOOKS), first);

  const OBJECTLAYER& layer = objectlayer;
  first = w.listed;
  WALK(w, layer, classrow);
  WALK(w, layer, clearlists);
  WALK(w, layer, startconsolestate);
  WALK(w, layer, capturemode);
  WALK(w, layer, capturelearn);
  WALK(w, layer, insertshading);
  WALK(w, layer, selectchannel);
  WALK(w, layer, getpluginpage);
  WALK(w, layer, pluginpages);
  WALK(w, layer, setmode);
  WALK(w, layer, selectbank);
  WALK(w, layer, showbusypage);
  WALK(w, layer, jogstep);
  w.all("OBJECTLAYER", sizeof(OBJECTLAYER), first);

  // The thread roles: a body for every role but the two the core runs itself.
  const THREADROLES& roles = core.corethreads.roles;
  for (int r = 0; r < ROLE_COUNT; r++) {
    const std::string name = std::string("THREADROLES::bodies[") + roleinfo(THREADROLE(r)).name + "]";
    if (r == ROLE_VIEWDRAWING || r == ROLE_ENGINEOUT)
      w.onpurpose(name.c_str(), roles.bodies[r].run, "the core's own body");
    else
      w.slot(name.c_str(), roles.bodies[r].run);
  }
  WALK(w, roles, network);
  WALK(w, roles, hwrequest);
  WALK(w, roles, startxbay);

  const DEVICECREATORS& devices = core.devicecreators;
  first = w.listed;
  WALK(w, devices, createmoniface);
  WALK(w, devices, createvidiface);
  WALK(w, devices, createmicpreiface);
  WALK(w, devices, creategpio);
  w.all("DEVICECREATORS", sizeof(DEVICECREATORS), first);
  w.slot("VORTHANE::enginecreator", core.enginecreator);

  const VIEWFACTORIES* factoriesp = setviewfactories(nullptr);
  setviewfactories(factoriesp);
  ASSERT_NE(factoriesp, nullptr);
  const VIEWFACTORIES& views = *factoriesp;
  first = w.listed;
  WALK(w, views, button);
  WALK(w, views, chanpic);
  WALK(w, views, text);
  WALK(w, views, textbmp);
  WALK(w, views, textud);
  WALK(w, views, sf);
  WALK(w, views, eqpic);
  WALK(w, views, dynpic);
  WALK(w, views, slider);
  WALK(w, views, eq);
  WALK(w, views, vu);
  WALK(w, views, knob);
  WALK(w, views, window);
  WALK(w, views, textbmpnc);
  w.all("VIEWFACTORIES", sizeof(VIEWFACTORIES), first);

  const KNOBPAGES& knobs = *knobpages();
  first = w.listed;
  WALK(w, knobs, showconfigpage);
  w.all("KNOBPAGES", sizeof(KNOBPAGES), first);

  first = w.listed;
  WALK(w, mirrorhooks, sendname);
  w.all("MIRRORHOOKS", sizeof(MIRRORHOOKS), first);
  first = w.listed;
  WALK(w, selecthooks, reportinserts);
  WALK(w, selecthooks, drawpage);
  WALK(w, selecthooks, showpage);
  w.all("SELECTHOOKS", sizeof(SELECTHOOKS), first);
  w.onpurpose("WORKASSIGNHOOKS::addblink", workassignhooks.addblink,
              "null: the console state's timed-change list (a test's tap)");
  WALK(w, workassignhooks, lookupindex);
  first = w.listed;
  WALK(w, pagehooks, saveparms);
  w.all("PAGEHOOKS", sizeof(PAGEHOOKS), first);

  const OUTSIDEHOOKS& outside = outsidehooks();
  first = w.listed;
  WALK(w, outside, isactive);
  WALK(w, outside, giveaway);
  WALK(w, outside, mutexheld);
  WALK(w, outside, showcoexkeys);
  WALK(w, outside, saveparms);
  WALK(w, outside, closeunasked);
  WALK(w, outside, poweroffafterclose);
  WALK(w, outside, messagebox);
  w.all("OUTSIDEHOOKS", sizeof(OUTSIDEHOOKS), first);
  const OUTSIDECLOCK& clock = outsideclock();
  w.onpurpose("OUTSIDECLOCK::wallclock", clock.wallclock, "null: the system's clock (a test's stand-in)");
  w.onpurpose("OUTSIDECLOCK::pause", clock.pause, "null: the wait that handles window messages");

  // The links: the system's own services stand behind the null entries.
  w.onpurpose("LINKHOOKS::clock", linkhooks.clock, "null: the performance counter");
  w.onpurpose("LINKHOOKS::adapters", linkhooks.adapters, "null: the host's adapters");
  w.onpurpose("LINKHOOKS::dhcpquery", linkhooks.dhcpquery, "null: the network command's query");
  w.onpurpose("LINKHOOKS::hostbyaddress", linkhooks.hostbyaddress, "null: the resolver");
  WALK(w, linkhooks, setserver);
  WALK(w, linkhooks, progress);
  WALK(w, linkhooks, clearerror);
  WALK(w, linkhooks, showippage);
  w.onpurpose("HELLOHOOKS::adapters", hellohooks.adapters, "null: the host's adapters");
  w.onpurpose("HELLOHOOKS::clock", hellohooks.clock, "null: the performance counter");
  w.onpurpose("HELLOHOOKS::hostname", hellohooks.hostname, "null: the host's name");
  WALK(w, striphooks, movecursor);
  WALK(w, striphooks, postbutton);
  WALK(w, striphooks, screenleft);
  w.onpurpose("STRIPHOOKS::lumevard", striphooks.lumevard, "null: the program's mailslot");
  w.onpurpose("PANELCMDHOOKS::hexsend", panelcmdhooks.hexsend, "a tap for tests and benchmarks");
  w.slot("firmwareprogrammer", firmwareprogrammer);

  // The page keys: every job of the dispatcher, and the shell's page operations.
  for (int j = 0; j < JOB_COUNT; j++)
    w.slot(("actionjobs[" + std::to_string(j) + "]").c_str(), actionjobs[j]);
  if (typeid(pageops()) == typeid(PAGEOPS)) w.empty.emplace_back("PAGEOPS: the defaults");
  w.onpurpose("ACTIONSETTINGS::clock", actionsettings.clock, "null: the performance counter");

  // The parameter rows the encoder shows, the HUI layer's reports and the debug window.
  const PARMROWQUERY query = setparmrowquery(nullptr);
  setparmrowquery(query);
  w.slot("parmrowquery", query);
  const HUIERRORREPORT report = SetHuiErrorReport(nullptr);
  SetHuiErrorReport(report);
  w.slot("HUI error report", report);
  w.slot("debugwindowtitle", debugwindowtitle);
  w.slot("debugselectviewset", debugselectviewset);
  w.slot("currentpageview", currentpageview);

  std::string names;
  for (const std::string& n : w.empty) names += "\n  " + n;
  EXPECT_TRUE(w.empty.empty()) << "empty slots:" << names;
}

// The debug window's "Sync" reaches the engine's command 0; Alt+j writes the hierarchy and
// removes the status lines of code 12; the page keys ask the shell whether the parameter
// dialog is open.
TEST_F(WIRING, TheShellsConnectionsReachTheEngineTheStatusListAndTheDialog) {
  enginecommands.clear();
  SHELLSETUP s = setup();
  s.preparecore = [](VORTHANE& core) { core.enginecreator = commandcreator; };
  VORDLG_IMPL& w = start(std::move(s));
  ASSERT_NE(w.debugwindow, nullptr);
  QPushButton* button = nullptr;
  for (QPushButton* b : w.debugwindow->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("Sync")) button = b;
  ASSERT_NE(button, nullptr);
  enginecommands.clear();
  button->click();
  EXPECT_EQ(enginecommands, std::vector<int>{0});

  thecore->setstatus(12, "Hierarchy", 0);
  thecore->setstatus(11, "DAW", 0);
  w.altcommand('j');
  LISTROW rows[ENTRYLIST::SIZE];
  int total = 0;
  const int n = thecore->statuslist.copyrows(0, ENTRYLIST::SIZE, rows, &total);
  bool daw = false;
  for (int i = 0; i < n; i++) {
    EXPECT_NE(rows[i].code, 12) << rows[i].text;
    daw = daw || rows[i].code == 11;
  }
  EXPECT_TRUE(daw) << "the other codes stay";
  EXPECT_TRUE(fs::exists("hierarchy_dump.txt"));

  // The page keys see the parameter dialog while it is open, and read the file back.
  EXPECT_FALSE(pageops().isparmdlgopen());
  bool seenopen = false;
  QTimer::singleShot(0, [&] { seenopen = pageops().isparmdlgopen(); });
  w.altcommand('c');
  EXPECT_EQ(modals.size(), 1u);
  EXPECT_TRUE(seenopen);
  EXPECT_FALSE(pageops().isparmdlgopen());
  const SHELLHOOKS& shell = *shellhooks();
  int row = -1;
  double low = 0, high = 0;
  const int rowcount = shell.parminfo(0, nullptr, nullptr, nullptr);
  for (int r = 0; r < rowcount && row < 0; r++) {
    int type = -1;
    shell.getparm(r, nullptr, &type, &low, &high, nullptr, nullptr);
    if (type >= 0 && type <= 3 && high > low) row = r;
  }
  ASSERT_GE(row, 0);
  const double saved = shell.getparm(row, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  shell.setparm(row, saved == low ? high : low, 0);
  ASSERT_NE(shell.getparm(row, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), saved);
  pageops().reloadparms();
  EXPECT_EQ(shell.getparm(row, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), saved)
      << "the edit dropped";
}

}  // namespace

namespace {

// The start checks the cue and sets the keypad to whole cue numbers only in scene mode.
TEST_F(WIRING, WithoutSceneModeTheKeypadStaysAsItWas) {
  start(setup());
  EXPECT_EQ(consolestate.keypadmode, 1);
}

TEST_F(WIRING, InSceneModeTheKeypadTakesWholeCueNumbers) {
  SHELLSETUP s = setup();
  s.preparecore = [](VORTHANE&) { consolestate.scenemode = 1; };
  start(std::move(s));
  EXPECT_EQ(consolestate.keypadmode, 3);
}

}  // namespace
