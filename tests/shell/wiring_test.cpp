// The program's own wiring: every record of function slots the layers read is filled by the
// console program's start on the demo console (nothing installed by this test), and the
// connections made there reach what they name.
#include <iterator>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "app/startup.h"
#include "core/bindview.h"
#include "core/engineiface.h"
#include "core/firmjobs.h"
#include "core/objectlayer.h"
#include "core/objtype.h"
#include "core/pageiface.h"
#include "core/syslists.h"
#include "hui/huiengine.h"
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
#include "foundation/archives.h"
#include "scenes/syspages.h"
#include "tests/shell/shellfixture.h"
#include "views/views.h"

namespace {

// The number of fields of an aggregate record (an array member counts its elements): the
// longest brace list of "anything" it can be made from.
struct ANYFIELD {
  template <class T>
  operator T() const;  // never defined: only asked about
};
template <class T, class... A>
constexpr size_t fieldcount() {
  if constexpr (sizeof...(A) > 256)
    return size_t(-1);
  else if constexpr (requires { T{A{}..., ANYFIELD{}}; })
    return fieldcount<T, A..., ANYFIELD>();
  else
    return sizeof...(A);
}
// As the hook records mix them: slots, settings, an atomic value and an array of slots.
struct MIXEDRECORD {
  void (*a)() = nullptr;
  int b = 3;
  std::atomic<int> c{1};
  void (*d[2])(int) = {};
};
static_assert(fieldcount<MIXEDRECORD>() == 5);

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
  // A field of a record that holds a setting or a context, not a slot.
  void value(const char* name, const char* what) {
    (void)name;
    (void)what;
    listed++;
  }
  // Every field of the record is listed since `first` (a field added later fails here until
  // the walk names it).
  template <class R>
  void all(const char* record, int first) {
    constexpr int fields = int(fieldcount<R>());
    if (listed - first != fields)
      empty.push_back(std::string(record) + ": " + std::to_string(fields) + " fields, " +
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
    SetHuiDialogStart(nullptr);
    removeviewfactories();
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
  w.all<SHELLHOOKS>("SHELLHOOKS", first);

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
  w.all<OBJECTLAYER>("OBJECTLAYER", first);

  // The thread roles: a body for every role but the two the core runs itself.
  // The touch-screen receiver alone blocks where its stop event cannot reach it; no body
  // blocks where neither its stop event nor a shut socket reaches.
  const THREADROLES& roles = core.corethreads.roles;
  first = w.listed;
  for (int r = 0; r < ROLE_COUNT; r++) {
    const std::string name = std::string("ROLEBODY[") + roleinfo(THREADROLE(r)).name + "]::";
    const ROLEBODY& body = roles.bodies[r];
    int bodyfirst = w.listed;
    if (r == ROLE_VIEWDRAWING || r == ROLE_ENGINEOUT)
      w.onpurpose((name + "run").c_str(), body.run, "the core's own body");
    else
      w.slot((name + "run").c_str(), body.run);
    w.value((name + "context").c_str(), "the installer's context");
    if (r == ROLE_NETSERIALIN)
      w.slot((name + "stop").c_str(), body.stop);
    else
      w.onpurpose((name + "stop").c_str(), body.stop, "null: its stop event ends it");
    w.onpurpose((name + "wake").c_str(), body.wake,
                "null: its stop event and its shut sockets reach every wait");
    w.all<ROLEBODY>("ROLEBODY", bodyfirst);
    w.listed = bodyfirst + 1;  // one element of THREADROLES::bodies
  }
  WALK(w, roles, network);
  WALK(w, roles, hwrequest);
  WALK(w, roles, startxbay);
  w.all<THREADROLES>("THREADROLES", first);

  const DEVICECREATORS& devices = core.devicecreators;
  first = w.listed;
  WALK(w, devices, createmoniface);
  WALK(w, devices, createvidiface);
  WALK(w, devices, createmicpreiface);
  WALK(w, devices, creategpio);
  w.all<DEVICECREATORS>("DEVICECREATORS", first);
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
  w.all<VIEWFACTORIES>("VIEWFACTORIES", first);

  const KNOBPAGES& knobs = *knobpages();
  first = w.listed;
  WALK(w, knobs, showconfigpage);
  w.all<KNOBPAGES>("KNOBPAGES", first);

  first = w.listed;
  WALK(w, mirrorhooks, sendname);
  w.all<MIRRORHOOKS>("MIRRORHOOKS", first);
  first = w.listed;
  WALK(w, selecthooks, reportinserts);
  WALK(w, selecthooks, drawpage);
  WALK(w, selecthooks, showpage);
  w.all<SELECTHOOKS>("SELECTHOOKS", first);
  first = w.listed;
  w.onpurpose("WORKASSIGNHOOKS::addblink", workassignhooks.addblink,
              "null: the console state's timed-change list (a test's tap)");
  WALK(w, workassignhooks, lookupindex);
  w.value("WORKASSIGNHOOKS::injectstrip", "a setting");
  w.all<WORKASSIGNHOOKS>("WORKASSIGNHOOKS", first);
  first = w.listed;
  WALK(w, pagehooks, saveparms);
  w.all<PAGEHOOKS>("PAGEHOOKS", first);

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
  w.all<OUTSIDEHOOKS>("OUTSIDEHOOKS", first);
  const OUTSIDECLOCK& clock = outsideclock();
  first = w.listed;
  w.onpurpose("OUTSIDECLOCK::wallclock", clock.wallclock, "null: the system's clock (a test's stand-in)");
  w.onpurpose("OUTSIDECLOCK::pause", clock.pause, "null: the wait that handles window messages");
  w.all<OUTSIDECLOCK>("OUTSIDECLOCK", first);

  // The links: the system's own services stand behind the null entries.
  first = w.listed;
  w.onpurpose("LINKHOOKS::clock", linkhooks.clock, "null: the performance counter");
  w.onpurpose("LINKHOOKS::adapters", linkhooks.adapters, "null: the host's adapters");
  w.onpurpose("LINKHOOKS::dhcpquery", linkhooks.dhcpquery, "null: the network command's query");
  w.onpurpose("LINKHOOKS::hostbyaddress", linkhooks.hostbyaddress, "null: the resolver");
  WALK(w, linkhooks, setserver);
  WALK(w, linkhooks, progress);
  WALK(w, linkhooks, clearerror);
  WALK(w, linkhooks, showippage);
  w.value("LINKHOOKS::activesensems", "a setting");
  w.value("LINKHOOKS::monitorms", "a setting");
  w.all<LINKHOOKS>("LINKHOOKS", first);
  first = w.listed;
  w.onpurpose("HELLOHOOKS::adapters", hellohooks.adapters, "null: the host's adapters");
  w.onpurpose("HELLOHOOKS::clock", hellohooks.clock, "null: the performance counter");
  w.onpurpose("HELLOHOOKS::hostname", hellohooks.hostname, "null: the host's name");
  w.value("HELLOHOOKS::secondms", "a setting");
  w.all<HELLOHOOKS>("HELLOHOOKS", first);
  first = w.listed;
  for (const char* setting : {"programversion", "imagewaitms", "silencems", "readwaitms",
                              "inactivems", "nounitms", "failpausems", "firmwarequietms"})
    w.value(setting, "a setting");
  WALK(w, striphooks, movecursor);
  WALK(w, striphooks, postbutton);
  WALK(w, striphooks, screenleft);
  w.onpurpose("STRIPHOOKS::lumevard", striphooks.lumevard, "null: the program's mailslot");
  w.all<STRIPHOOKS>("STRIPHOOKS", first);
  first = w.listed;
  w.value("PANELCMDHOOKS::connectms", "a setting");
  w.value("PANELCMDHOOKS::rebootms", "a setting");
  for (const char* setting : {"PANELCMDHOOKS::replyms", "PANELCMDHOOKS::resultms", "PANELCMDHOOKS::sendms"})
    w.value(setting, "a setting");
  w.onpurpose("PANELCMDHOOKS::hexsend", panelcmdhooks.hexsend, "a tap for tests and benchmarks");
  w.all<PANELCMDHOOKS>("PANELCMDHOOKS", first);
  w.slot("firmwareprogrammer", firmwareprogrammer);

  // The page keys: every job of the dispatcher, and the shell's page operations.
  for (int j = 0; j < JOB_COUNT; j++)
    w.slot(("actionjobs[" + std::to_string(j) + "]").c_str(), actionjobs[j]);
  if (typeid(pageops()) == typeid(PAGEOPS)) w.empty.emplace_back("PAGEOPS: the defaults");
  first = w.listed;
  w.value("ACTIONSETTINGS::developertest", "a setting");
  w.value("ACTIONSETTINGS::panelversion", "a setting");
  w.onpurpose("ACTIONSETTINGS::clock", actionsettings.clock, "null: the performance counter");
  w.all<ACTIONSETTINGS>("ACTIONSETTINGS", first);

  // The view windows' host, and the HUI test windows the "-pab" start opens.
  const VIEWHOST* host = installedviewhost();
  w.slot("VIEWHOST", host);
  if (host != nullptr) {
    first = w.listed;
    const VIEWHOST& viewhost = *host;
    WALK(w, viewhost, mainwindow);
    WALK(w, viewhost, active);
    w.all<VIEWHOST>("VIEWHOST", first);
  }
  const HUIDIALOGSTART dialogstart = SetHuiDialogStart(nullptr);
  SetHuiDialogStart(dialogstart);
  w.slot("HUI dialog start", dialogstart);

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

// Stands between the core and the program's page layer: notes each call made on the test's
// own thread (the links' reports come on theirs), then hands every call on. The lists'
// reports, which a drawing may cause, are not noted.
class PAGENOTES : public PAGEIFACE {
 public:
  explicit PAGENOTES(PAGEIFACE& layer) : layer(layer) {}
  std::vector<std::string> calls;

  void showpage(int type) override { note("showpage", type), layer.showpage(type); }
  void pagecommand(char c) override { note("pagecommand", c), layer.pagecommand(c); }
  void holdpageview(int type, bool show) override {
    note("holdpageview", type, show), layer.holdpageview(type, show);
  }
  void resetsyspage() override { note("resetsyspage"), layer.resetsyspage(); }
  void showerrorpage() override { note("showerrorpage"), layer.showerrorpage(); }
  void showinfopage() override { note("showinfopage"), layer.showinfopage(); }
  void errorschanged(int code, bool added, bool reported) override {
    layer.errorschanged(code, added, reported);
  }
  void statuschanged() override { layer.statuschanged(); }
  void showmixformat() override { note("showmixformat"), layer.showmixformat(); }
  void showauxformat() override { note("showauxformat"), layer.showauxformat(); }
  void showmicpage(bool reset) override { note("showmicpage", reset), layer.showmicpage(reset); }
  void showinsertpage() override { note("showinsertpage"), layer.showinsertpage(); }
  void showparampage() override { note("showparampage"), layer.showparampage(); }
  void showpluginlist() override { note("showpluginlist"), layer.showpluginlist(); }
  void showmachinepage() override { note("showmachinepage"), layer.showmachinepage(); }
  void buildorvmap() override { note("buildorvmap"), layer.buildorvmap(); }
  void showversionpage(int kind, bool rescan, bool readversions) override {
    note("showversionpage", kind, rescan, readversions);
    layer.showversionpage(kind, rescan, readversions);
  }
  void showscenedrawing(int drawing) override {
    note("showscenedrawing", drawing), layer.showscenedrawing(drawing);
  }
  void showdialogpage() override { note("showdialogpage"), layer.showdialogpage(); }
  void showconfigpage(int step) override { note("showconfigpage", step), layer.showconfigpage(step); }
  void showippage() override { note("showippage"), layer.showippage(); }
  void showconnectpage() override { note("showconnectpage"), layer.showconnectpage(); }
  void showdawlist() override { note("showdawlist"), layer.showdawlist(); }
  void showenginepage(int source) override {
    note("showenginepage", source), layer.showenginepage(source);
  }

 private:
  template <class... A>
  void note(const char* name, A... args) {
    if (std::this_thread::get_id() != owner) return;
    std::string text = name;
    ((text += " " + std::to_string(int(args))), ...);
    calls.push_back(text);
  }
  PAGEIFACE& layer;
  const std::thread::id owner = std::this_thread::get_id();
};

std::string drawcall(const char* name, std::vector<int> args = {}) {
  std::string text = name;
  for (int a : args) text += " " + std::to_string(a);
  return text;
}

// Every drawing of a page state, through the page operations the program installed, reaches
// its own drawer of the program's page layer; the options' drawing shows SYSPAGE/MIXPIX's
// key, which is not a page of the layer.
TEST_F(WIRING, EveryPageDrawReachesItsOwnDrawer) {
  start(setup());
  ASSERT_NE(thecore, nullptr);
  VORTHANE& core = *thecore;
  PAGEIFACE* layer = core.pages.load();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(typeid(*layer), typeid(SYSPAGES));
  EXPECT_NE(typeid(pageops()), typeid(PAGEOPS)) << "the shell's page operations";
  PAGENOTES notes(*layer);
  core.pages.store(&notes);

  struct DRAWCASE {
    PAGEDRAW draw;
    std::vector<std::string> calls;
  };
  const DRAWCASE cases[] = {
      {DRAW_NONE, {}},
      {DRAW_SYSPAGE, {"resetsyspage"}},
      {DRAW_OPTIONS, {}},
      {DRAW_SCENEPAGE, {drawcall("showscenedrawing", {SCENEDRAW_SCENE})}},
      {DRAW_CUELIST, {drawcall("showscenedrawing", {SCENEDRAW_CUELIST})}},
      {DRAW_MANAGEPAGE, {drawcall("showscenedrawing", {SCENEDRAW_MANAGE})}},
      {DRAW_MICPAGE, {"showmicpage 1"}},
      {DRAW_FILEPAGE, {drawcall("showscenedrawing", {SCENEDRAW_FILE})}},
      {DRAW_NAMEPAGE, {drawcall("showscenedrawing", {SCENEDRAW_NAME})}},
      {DRAW_ERRORPAGE, {"showerrorpage"}},
      {DRAW_SOFTWAREPAGE, {drawcall("showversionpage", {ARCHIVE_SOFTWARE, 1, 1})}},
      {DRAW_FIRMWAREPAGE, {drawcall("showversionpage", {ARCHIVE_FIRMWARE, 1, 0})}},
      {DRAW_PANELPAGE, {drawcall("showversionpage", {ARCHIVE_LAYOUT, 1, 0})}},
      {DRAW_ENGINEPAGE, {drawcall("showenginepage", {SRC_UI})}},
      {DRAW_DAWLIST, {"showdawlist"}},
      {DRAW_DIALOGPAGE, {"showdialogpage"}},
      {DRAW_INFOPAGE, {"showinfopage"}},
      {DRAW_CONFIGPAGE, {"showconfigpage 1"}},
      {DRAW_IPPAGE, {"showippage"}},
      {DRAW_MIXFORMAT, {"showmixformat"}},
      {DRAW_AUXFORMAT, {"showauxformat"}},
      {DRAW_INSERTPAGE, {"showinsertpage"}},
      {DRAW_PARAMPAGE, {"showparampage"}},
      {DRAW_PLUGINLIST, {"showpluginlist"}},
      {DRAW_CONNECTPAGE, {"showconnectpage"}},
      {DRAW_SCENEKEYS, {}},  // the scene keys that open those states draw them
      {DRAW_MACHINEPAGE, {"showmachinepage"}},
      {DRAW_SOFTWARESCAN, {drawcall("showversionpage", {ARCHIVE_SOFTWARE, 1, 0})}},
      {DRAW_SOFTWAREREAD, {drawcall("showversionpage", {ARCHIVE_SOFTWARE, 0, 1})}},
  };
  static_assert(std::size(cases) == DRAW_COUNT, "a drawing added needs its case here");
  for (size_t i = 0; i < std::size(cases); i++) {
    const DRAWCASE& c = cases[i];
    SCOPED_TRACE(int(c.draw));
    ASSERT_EQ(int(c.draw), int(i)) << "the cases in the drawings' order";
    notes.calls.clear();
    pageops().draw(c.draw, 1, SRC_UI);
    EXPECT_EQ(notes.calls, c.calls);
  }

  // The options' drawing shows the strip-pictures key, but not on a Tolmar console (the
  // demo is one).
  AOBJECT* pix = core.getobject(typeofpath("SYSPAGE/MIXPIX"), 0, 0);
  ASSERT_NE(pix, nullptr);
  auto hiddenkeys = [] {
    pump();
    int n = 0;
    for (QWidget* widget : QApplication::allWidgets())
      if (widget->isHidden()) n++;
    return n;
  };
  const int tolmar = workingconfig.tolmar;
  EXPECT_EQ(tolmar, 1);
  for (int console : {1, 0}) {
    SCOPED_TRACE(console);
    workingconfig.tolmar = console;
    pix->setvisible(console != 0, nullptr);
    const int hidden = hiddenkeys();
    notes.calls.clear();
    pageops().draw(DRAW_OPTIONS, 0, SRC_UI);
    EXPECT_EQ(hiddenkeys() - hidden, console != 0 ? 1 : -1) << "the demo's one strip-pictures key";
    EXPECT_EQ(notes.calls, std::vector<std::string>{});
  }
  workingconfig.tolmar = tolmar;

  // A page view held over the page, and let go.
  notes.calls.clear();
  pageops().holdpageview(37, true);
  pageops().holdpageview(37, false);
  EXPECT_EQ(notes.calls, (std::vector<std::string>{"holdpageview 37 1", "holdpageview 37 0"}));
  core.pages.store(layer);
}

// "Configure": from the on-screen configuration page the console first returns to the
// system page; after the dialog the shared values are written, the edited values derived and
// the options shown; the working values wait for the next start.
TEST_F(WIRING, ConfigureLeavesTheConfigurationPageAndSettlesTheEditedValues) {
  VORDLG_IMPL& w = start(setup());
  ASSERT_NE(thecore, nullptr);
  VORTHANE& core = *thecore;
  PAGEIFACE* layer = core.pages.load();
  PAGENOTES notes(*layer);
  core.pages.store(&notes);
  struct CASE {
    int fmode, page;
    int fmodeafter, pageafter;
    std::vector<std::string> calls;
  };
  const CASE cases[] = {
      {33, 40, 1, 1, {"resetsyspage", "showpage 2"}},  // the configuration page is open
      {1, 7, 1, 7, {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.fmode);
    // The demo's configuration is a 24-strip console (model 2); the derived values and the
    // shared model are spoilt to see them settled again.
    const CONFIGVALUES working = workingconfig;
    editedconfig.consolesize = 0;
    editedconfig.faderstrips = 0;
    {
      plat::REGKEY common;
      ASSERT_TRUE(common.create("Software\\Korvo AV Tesk\\Common"));
      ASSERT_TRUE(common.setstring("RawModel", "9"));
    }
    consolestate.fmode = c.fmode;
    consolestate.page = c.page;
    core.lowdisk = 0;
    notes.calls.clear();
    const size_t shown = modals.size();
    w.configurebutton->click();
    EXPECT_EQ(modals.size(), shown + 1) << "the parameter dialog ran";
    EXPECT_EQ(notes.calls, c.calls);
    EXPECT_EQ(consolestate.fmode.load(), c.fmodeafter);
    EXPECT_EQ(int(consolestate.page), c.pageafter);
    plat::REGKEY common;
    std::string rawmodel;
    ASSERT_TRUE(common.open("Software\\Korvo AV Tesk\\Common"));
    ASSERT_TRUE(common.getstring("RawModel", rawmodel));
    EXPECT_EQ(rawmodel, "2");
    EXPECT_EQ(editedconfig.consolesize, 24);
    EXPECT_EQ(editedconfig.faderstrips, 24);
    EXPECT_EQ(workingconfig.consolesize, working.consolesize);
    EXPECT_EQ(workingconfig.model, working.model);
    EXPECT_EQ(workingconfig.faderstrips, working.faderstrips);
    EXPECT_EQ(core.lowdisk, -1) << "the options were shown";
  }
  core.pages.store(layer);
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
