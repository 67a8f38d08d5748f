// The main window: construction, the start-up in its fixed order and the configuration loop
// with its screen.
#include "app/vordlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/coexist.h"
#include "app/discovery.h"
#include "app/kvxconnect.h"
#include "app/debugdlg.h"
#include "app/parmdlg.h"
#include "app/parmwindow.h"
#include "app/programicon.h"
#include "foundation/numtext.h"
#include "hui/dialogs/huidialogs.h"
#include "hui/huiengine.h"
#include "app/shellbox.h"
#include "app/shellviews.h"
#include "app/stopsignals.h"
#include "config/comperr.h"
#include "config/expr.h"
#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/bindview.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/mailslot.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "foundation/version.h"
#include "links/hellokorvo.h"
#include "links/network.h"
#include "links/striplink.h"
#include "objects/actions.h"
#include "objects/workassign.h"
#include "objects/workeq.h"
#include "objects/consolestate.h"
#include "objects/optionshow.h"
#include "objects/outside.h"
#include "scenes/syspages.h"
#include "platform/mailslot.h"
#include "platform/msgbox.h"
#include "platform/namedmutex.h"
#include "platform/registry.h"
#include "platform/ticks.h"
#include "views/cornerplace.h"
#include "views/minimiseonshow.h"
#include "views/views.h"

namespace fs = std::filesystem;

plat::NAMEDMUTEX* uniquemutex = nullptr;
uint8_t smallscreensonly = 1;
int instancenumber = 0;
int forcedversion = 0;
int developertest = 0;
int lookstrip = 8;
int panelversion = 1002;
char programversion[64] = {};
VORDLG_IMPL* mainwindow = nullptr;

namespace {

constexpr const char* CAPTION = "KVX Console / Engine";
constexpr const char* CONTROLMAILSLOT = "\\\\.\\mailslot\\tesk\\control";
constexpr uint32_t ENGINEWAIT_MS = 250;
// The engine is made within a few seconds (the HUI engine waits at most 2 s for the threads
// of an earlier one); one not made after 240 rounds (60 s) is not coming, and the start
// goes on as without an engine.
constexpr int ENGINEWAIT_ROUNDS = 240;
constexpr uint32_t CONFIGWAIT_MS = 1000;
constexpr int TIMERPERIODS[4] = {2500, 250, 50, 30};

// The control mailslot of the main window (one per process).
plat::MAILSLOT controlmailslot;

int box(const char* text, unsigned flags = BOXOKONLY) {
  return plat::messagebox(text, CAPTION, flags);
}

// An integer of the own profile (a DWORD, or a text holding a number); the default when
// neither is there.
int readprofileint(const char* section, const char* entry, int fallback) {
  plat::REGKEY key;
  std::string path = std::string("Software\\Korvo AV Tesk\\") + TESK_BUILDNAME + "\\" + section;
  if (!key.open(path)) return fallback;
  uint32_t dword = 0;
  if (key.getdword(entry, dword)) return int32_t(dword);
  std::string text;
  if (key.getstring(entry, text) && !text.empty()) return decimal32(text.c_str());
  return fallback;
}

AOBJECT* object(VORTHANE& core, int type, int i1 = 0) { return core.getobject(type, i1); }

// The shell's hooks for the lower layers (filled once; the window is the one main window).
SHELLHOOKS windowhooks;

int hookclosestate() { return mainwindow != nullptr ? mainwindow->closestate : 0; }
bool hookcorecloses() {
  return thecore != nullptr && thecore->closing.load(std::memory_order_acquire) != 0;
}
void hookpump(uint32_t maxwaitms) {
  if (maxwaitms == 0) {
    QCoreApplication::processEvents();
    return;
  }
  // The event loop's own wait: messages are handled as they come for the whole time.
  QEventLoop loop;
  QTimer::singleShot(int(maxwaitms), &loop, &QEventLoop::quit);
  loop.exec();
}
void hookwindowmessage(int message, int param) {
  if (mainwindow != nullptr) mainwindow->configmessage(message, param);
}
// The page keys' operations that reach the main window: the parameter dialog's state and
// its values read back.
class SHELLPAGEOPS : public PAGEOPS {
 public:
  bool isparmdlgopen() override { return mainwindow != nullptr && mainwindow->isparmdlgopen(); }
  void reloadparms() override {
    if (mainwindow != nullptr) mainwindow->reloadparms();
  }
};
SHELLPAGEOPS shellpageops;

void hookplacemain(bool topmost) {
  if (mainwindow == nullptr) return;
  const bool shown = mainwindow->isVisible();
  mainwindow->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  if (shown) mainwindow->show();  // changing the flags hides the window
}

}  // namespace

VORDLG_IMPL::VORDLG_IMPL(SHELLSETUP given) : QDialog(nullptr), setup(std::move(given)) {
  if (setup.rows == nullptr) {
    setup.rows = parmrows;
    setup.rowcount = PARMROWS;
  }
  mainwindow = this;
  setWindowTitle(QString::fromUtf8(TESK_TITLE));
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);
  auto* layout = new QHBoxLayout(this);
  configurebutton = new QPushButton(QStringLiteral("Configure"), this);
  debugbuttonwidget = new QPushButton(QStringLiteral("Debug"), this);
  configurebutton->setDefault(true);
  configurebutton->setFixedSize(84, 30);
  debugbuttonwidget->setFixedSize(84, 30);
  layout->addWidget(configurebutton);
  layout->addStretch();
  layout->addWidget(debugbuttonwidget);
  resize(356, 46);
  connect(debugbuttonwidget, &QPushButton::clicked, this, [this] { debugbutton(); });
  connect(configurebutton, &QPushButton::clicked, this, [this] { configurebuttonpressed(); });
  setWindowIcon(programicon());
  auto* about = new QAction(QStringLiteral("About TESK"), this);
  connect(about, &QAction::triggered, this, [this] {
    std::unique_ptr<QMessageBox> box = makeaboutbox();
    if (!setup.headless) box->exec();
  });
  addAction(about);
  setContextMenuPolicy(Qt::ActionsContextMenu);

  for (int n = 0; n < 4; n++) {
    timers[n].setInterval(TIMERPERIODS[n]);
    timers[n].setTimerType(n >= 2 ? Qt::PreciseTimer : Qt::CoarseTimer);
    connect(&timers[n], &QTimer::timeout, this, [this, n] { ontimer(n); });
  }

  windowhooks = teskhooks();
  windowhooks.closestate = hookclosestate;
  windowhooks.corecloses = hookcorecloses;
  windowhooks.pumpmessages = hookpump;
  windowhooks.windowmessage = hookwindowmessage;
  windowhooks.placemainwindow = hookplacemain;
  windowhooks.readdebugwindow = debughookread;
  windowhooks.debugaddline = debughookaddline;
  windowhooks.raisedebugwindow = debughookraise;
  setshellhooks(&windowhooks);
  setpageops(&shellpageops);
  // The page actions that reach outside the program: the instance, the close and power-off.
  static const OUTSIDEHOOKS outside = [] {
    OUTSIDEHOOKS h;
    h.isactive = [] { return uniquemutex != nullptr; };
    h.giveaway = [] {
      if (mainwindow == nullptr) return;
      mainwindow->setactive(false, false);
      if (uniquemutex == &mainwindow->uniqueholder) {
        setinstancemutex(nullptr);
        uniquemutex = nullptr;
        mainwindow->uniqueholder.release();
      }
    };
    h.mutexheld = [](const char* name) { return plat::namedmutexheld(mutexfilename(name).c_str()); };
    h.showcoexkeys = [] {
      if (thecore != nullptr) showcoexkeys(*thecore, buildname);
    };
    h.saveparms = [] {
      if (mainwindow != nullptr) mainwindow->saveparms();
    };
    h.closeunasked = [] {
      if (mainwindow == nullptr) return;
      mainwindow->confirmclose = false;
      mainwindow->postclose();
    };
    h.poweroffafterclose = [] {
      if (mainwindow != nullptr) mainwindow->poweroff = true;
    };
    h.messagebox = [](const char* text) { errorbox("%s", text); };
    return h;
  }();
  setoutsidehooks(&outside);
  // The Qt view windows and controls; the shell's plain windows stay only as the fallback
  // when no window maker is installed.
  static const VIEWHOST viewhost{[]() -> QWidget* { return mainwindow; },
                                 [] { return uniquemutex != nullptr; }};
  installviewfactories(viewhost);
  // The touch controller's reports reach the view shown on the touch screen through the GUI
  // thread.
  striphooks.movecursor = posttouchcursor;
  striphooks.screenleft = touchscreenleft;
  striphooks.postbutton = [](int x, int y, bool down) {
    posttouchbutton([] { return currentpageview != nullptr ? currentpageview() : -1; }, x, y,
                    down);
  };
  pagehooks.saveparms = [] {
    if (mainwindow != nullptr) mainwindow->saveparms();
  };
  installshellviews();

  const int fd = installstopsignals();
  if (fd >= 0) {
    signalnotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(signalnotifier.get(), &QSocketNotifier::activated, this, [this] {
      while (int signal = takestopsignal()) stopsignal(signal);
    });
  }
  qApp->installEventFilter(this);
  watchmounts();
}

VORDLG_IMPL::~VORDLG_IMPL() {
  qApp->removeEventFilter(this);
  for (QTimer& t : timers) t.stop();
  mountnotifier.reset();
  if (mountfd >= 0) ::close(mountfd);
  for (VIEWTEXTNC*& button : configbuttons) {
    delete button;
    button = nullptr;
  }
  delete configscreen;
  configscreen = nullptr;
  if (facade != nullptr) {
    // A window deleted without its close (a test): the core still goes in order.
    static_cast<KVXCONNECT_IMPL*>(facade)->shutdown();
    delete facade;
    facade = nullptr;
  }
  deletehello(hello, threadendlimit());  // its threads stopped with the core's (or stop now)
  hello = nullptr;
  // The HUI test windows, after the engine's threads have stopped.
  SetHuiDialogStart(nullptr);
  closehuidialogs();
  installparmdialog(nullptr);
  if (debugwindow != nullptr) {
    removedebugwindow();
    debugwindow = nullptr;
  }
  setinstancemutex(nullptr);
  setcommandmailslot(nullptr);
  controlmailslot.close();
  if (uniquemutex == &uniqueholder) uniquemutex = nullptr;
  if (mainwindow == this) {
    mainwindow = nullptr;
    pagehooks.saveparms = nullptr;
  }
  if (shellhooks() == &windowhooks) setshellhooks(nullptr);
  if (&pageops() == &shellpageops) setpageops(nullptr);
  setoutsidehooks(nullptr);
}

int64_t VORDLG_IMPL::now() const { return setup.clock != nullptr ? setup.clock() : perfcounter(); }

int VORDLG_IMPL::runmodal() {
  const bool keepgoing = initialise();
  startended = true;
  if (!keepgoing || closing) {
    // The window ends at once (WM_CLOSE was posted): nothing to show.
    if (!ended) finishclose();
    return exitcode;
  }
  if (ended) return exitcode;
  if (!switches.nominimise) minimiseonshow(this);
  runloop();
  return exitcode;
}

void VORDLG_IMPL::runloop() {
  // A dialog's loop, ended by done(), without making the window modal: a modal window would
  // hold the program's other windows back (the HUI test windows would not take the mouse),
  // and a window manager keeps a modal window's whole program with it (restoring them with
  // it, minimised or not).
  QEventLoop loop;
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  // The window stands at the bottom right of the screen, where the console's views leave room
  // for it: they are its own windows, which a window manager keeps above it.
  corneronshow(this);
  show();
  loop.exec(QEventLoop::DialogExec);
}

bool VORDLG_IMPL::isparmdlgopen() { return parmdialogopen(); }

int VORDLG_IMPL::showparmdialog() {
  // Nobody can answer a window in a run without a user.
  if (parmdialog == nullptr || setup.headless) return QDialog::Rejected;
  return runparmdialog(*parmdialog, this);
}

void VORDLG_IMPL::configurebuttonpressed() {
  // The on-screen configuration page gives way to the system page first.
  if (consolestate.fmode.load() == 33) {
    consolestate.page = 1;
    consolestate.fmode = 1;
    if (VORTHANE* core = thecore) {
      core->resetsyspage();
      core->showpage(2);
    }
  }
  showparmdialog();
  editedconfig.savecommon();
  editedconfig.derive();
  showconsoleoptions();
}

std::unique_ptr<QMessageBox> VORDLG_IMPL::makeaboutbox() {
  auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("About Tesk"),
                                           QStringLiteral("Tesk Version 2.3"), QMessageBox::Ok, this);
  box->setIconPixmap(programicon().pixmap(32, 32));
  box->setWindowIcon(programicon());
  return box;
}

void VORDLG_IMPL::saveparms() {
  if (parmdialog) parmdialog->save(true);
}

bool VORDLG_IMPL::reloadparms() { return parmdialog && parmdialog->load("", nullptr); }

void VORDLG_IMPL::spare() {}

bool VORDLG_IMPL::initialise() {
  // 2. Working folder.
  std::error_code ec;
  fs::path program(setup.programpath);
  if (setup.changefolder) {
    std::string working = workingfolderof(program.parent_path().string() + "/");
    fs::current_path(working, ec);
  }
  makesubfolders(".");
  // 3. Switches.
  std::vector<const char*> argv;
  for (const std::string& a : setup.args) argv.push_back(a.c_str());
  switches = readswitches(int(argv.size()), argv.data());
  // "-pab": the HUI engine's first activation makes the HUI test windows.
  SetHuiDialogStart(switches.nomediasense ? starthuidialogs : nullptr);
  instancenumber = switches.instancenumber;
  forcedversion = switches.forcedversion;
  developertest = switches.developertest;
  setviewdevelopertest(developertest);
  actionsettings.developertest = developertest;
  showerrors = switches.showerrors;
  // 4. Program version.
  const char* version = productversion(setup.programpath.c_str());
  std::snprintf(programversion, sizeof programversion, "%s",
                version != nullptr ? version : KVX_PRODUCTVERSION);
  for (char* p = programversion; *p; ++p)
    if (*p == ',') *p = '.';
  // 5. Look strip.
  lookstrip = readprofileint("CONSOLE", "LOOKCHAN", lookstrip);
  workassignhooks.injectstrip = lookstrip;  // the strip the look and inject keys work on
  // 6. Monitors.
  std::vector<QSize> screens = setup.screens;
  if (screens.empty())
    for (QScreen* s : QGuiApplication::screens()) screens.push_back(s->geometry().size());
  smallscreensonly = 1;
  for (const QSize& s : screens)
    if (s.width() != 480 && s.height() != 480) smallscreensonly = 0;
  // 7. Counter and random seed.
  randomstate = uint32_t(now());
  // 8. Control mailslot.
  if (controlmailslot.create(CONTROLMAILSLOT)) setcommandmailslot(&controlmailslot);
  // 9, 10. Engine servers and the accession indexes of the parameter table.
  const int servers = loadengineservers();
  if (!accessionunique(setup.rows, setup.rowcount)) {
    box("Configuration parameter accession index not unique !!");
    closing = true;
    exitcode = 1;
    postclose();
    return false;
  }
  // 11. The facade and the core.
  facade = createkvxconnect(1001);
  facade->setwindow(this);
  // 12. Unique-instance mutex: its holder is the active instance.
  if (uniqueholder.take(mutexfilename(UNIQUEMUTEX).c_str())) {
    uniquemutex = &uniqueholder;
    setinstancemutex(&uniqueholder);
  } else {
    uniquemutex = nullptr;
  }
  // 13. Parameter dialog.
  parmdialog = createparmdlg(TESK_TITLE, TESK_ENGINECODE, PARMFORMTAG, setup.rows,
                             setup.rowcount, 1002);
  parmdialog->setlive(true);
  // The note names the one engine type this build runs by the name the "Engine type~" row
  // lists it under ("Tolmar + Pro Tools (HUI)"): the build's engine name appears nowhere in
  // that list.
  parmdialog->setspecialised(enginedisplayof(ENGINEKIND_THU));
  if (servers >= 0) parmdialog->table().setenginemaximum(servers);
  installparmdialog(parmdialog.get());
  // 14. Configuration loop.
  configurationloop();
  if (stoprequested() && !closing) endnow();
  if (closing && exitcode == 0 && !stoprequested()) exitcode = 1;
  if (closing && stoprequested()) {
    postclose();
    return false;
  }
  // 15. Engine-instance mutex, also after "Manual Configuration": a second start of a build
  // that runs already ends here rather than in the parameter dialog.
  {
    char name[200];
    if (instancenumber != 0)
      std::snprintf(name, sizeof name, "Korvo A/V Tesk Unique Engine Instance %s %d", buildname,
                    instancenumber);
    else
      std::snprintf(name, sizeof name, "Korvo A/V Tesk Unique Engine Instance %s", buildname);
    if (!engineholder.take(mutexfilename(name).c_str())) {
      char text[200];
      std::snprintf(text, sizeof text, "Korvo A/V %s.exe [%d] already running !!", buildname,
                    instancenumber);
      box(text);
      closing = true;
      exitcode = 1;
      postclose();
      return false;
    }
  }
  // 16. The active instance clears the build named next.
  if (uniquemutex != nullptr) coexclearnext();
  // 17. "Manual Configuration": the parameter dialog, then the window ends.
  if (closing) {
    setWindowTitle(QStringLiteral("Korvo A/V -- Please Configure"));
    debugbuttonwidget->setEnabled(false);
    // The dialog saves the values it starts from: an engine this build refuses (the start
    // values after a file that did not load, or a refused file's) would be refused again at
    // the next start, so the dialog starts from this build's engine.
    if (configurationcheck(editedconfig) != nullptr) {
      editedconfig.engineguid = ENGINEGUID{uint32_t(ENGINEKIND_THU)};
      editedconfig.derive();
    }
    if (!setup.headless) {
      // The program ends after the dialog either way: the user reads what came of it.
      if (showparmdialog() == QDialog::Accepted && !parmdialog->savedfile().empty()) {
        std::error_code absent;
        const fs::path file = fs::absolute(parmdialog->savedfile(), absent);
        std::fprintf(stderr, "Configuration saved to %s; it is used at the next start\n",
                     file.c_str());
        exitcode = 0;
      } else {
        std::fprintf(stderr, "No configuration saved; the program ends\n");
      }
    }
    postclose();
    return true;
  }
  // The views file follows the engine code the configuration loop settled.
  setviewsfile(enginecode);
  // 18. The debug window.
  debugwindow = createdebugwindow(this);
  // 19-21. The core's init, the symbols and the engine.
  if (!startcore()) return true;
  // 23, 24. Compile and start.
  try {
    VORTHANE& core = *thecore;
    std::string folder = descriptionfolder(setup.programpath, enginecode);
    core.configfolder = folder.c_str();
    for (const std::string& file : descriptionfiles(workingconfig, "."))
      facade->compilefile(file.c_str());
    facade->starthierarchy();
    int set = readprofileint("SETUP", "CURRENTSET", 0);
    // A stored set beyond the slots (a file from a larger console) starts at the first set: the
    // nearest slot is no better a guess, and the first is the one an operator looks at first.
    if (set < 0 || set >= core.countobjects(typeofpath("FILEPAGE/SLOT"))) set = 0;
    consolestate.changeset(set);
    if (workingconfig.laststate) facade->readsettings("config\\laststate.icf");
    facade->setready(true);
    showconsoleoptions();
    eqgainzero = truncatevalue(findtable(core, "EQMGAINZERO_TABLE")->at(0));
  } catch (PROTOCOMPERR code) {
    compileerror(code);
    return true;
  }
  afterstart();
  return true;
}

bool VORDLG_IMPL::startcore() {
  auto& impl = static_cast<KVXCONNECT_IMPL&>(*facade);
  VORTHANE& core = *impl.core;
  core.mediasense = !switches.nomediasense;
  if (setup.preparecore != nullptr) setup.preparecore(core);
  installroles(core);
  corestarted = true;
  try {
    core.init();
    defineconfiguration(*facade, workingconfig);
    facade->setshowerrors(showerrors);
  } catch (PROTOCOMPERR code) {
    compileerror(code);
    return false;
  }
  // 21. The engine wait: "Local Engine Out" clears the mark once it has tried. Stop signals
  // are looked at between the sleeps.
  setguiblocked(true);
  int rounds = 0;
  while (core.enginestarting.load(std::memory_order_acquire) != 0) {
    if (takependingsignal()) break;
    if (rounds++ == ENGINEWAIT_ROUNDS) {
      trace("Engine creation did not end within %s; left running",
            LIMITTEXT(ENGINEWAIT_ROUNDS * ENGINEWAIT_MS).text());
      break;
    }
    if (setup.sleep != nullptr)
      setup.sleep(ENGINEWAIT_MS);
    else
      plat::sleepms(ENGINEWAIT_MS);
  }
  setguiblocked(false);
  if (stoprequested()) {
    stopsignal(stopsignalnumber);
    return false;
  }
  // An engine still being made counts as none: the start does not wait for it any longer.
  if (core.enginestarting.load(std::memory_order_acquire) != 0 ||
      core.engine.load(std::memory_order_acquire) == nullptr) {
    box("Can't initialise engine !!!");
    // The close asks nothing after a failed start; timer 0 completes it.
    exitcode = 1;
    confirmclose = false;
    onclose();
    if (setup.armtimers) timers[0].start();
    return false;
  }
  return true;
}

void VORDLG_IMPL::compileerror(int code) {
  reportcompileerror(*thecore, PROTOCOMPERR(code), showerrors);
  exitcode = 1;
  confirmclose = false;
  onclose();
  if (setup.armtimers) timers[0].start();
}

void VORDLG_IMPL::afterstart() {
  VORTHANE& core = *thecore;
  // 25. Forced panel version.
  if (forcedversion != 0 && forcedversion != panelversion) {
    char text[100];
    std::snprintf(text, sizeof text, "Forced version %d.%d [was %d.%d]", forcedversion / 1000,
                  forcedversion % 1000, panelversion / 1000, panelversion % 1000);
    core.reporterror(0, text, 0);
    panelversion = forcedversion;
  }
  striphooks.programversion.store(panelversion, std::memory_order_relaxed);
  actionsettings.panelversion = panelversion;
  // 26. The engine and the DAW address of the DAW choice.
  if (ENGINE_IFACE* engine = core.engine.load(std::memory_order_acquire)) {
    engine->activate();
    startdaw(core);
  }
  // 27. In scene mode the current cue is checked and the keypad takes whole cue numbers.
  if (consolestate.scenemode != 0) {
    consolestate.checkcue();
    consolestate.setkeypadmode(3);
  }
  // 28. The instance's state.
  setactive(uniquemutex != nullptr, true);
  // 29. The move lock of the views file.
  if (debugwindow != nullptr) debugwindow->readmovelock();
  // 30. Timers.
  if (setup.armtimers)
    for (QTimer& t : timers) t.start();
  // 31. The meter holds; the DAW counts as heard now.
  consolestate.setmeterholds();
  core.dawlastseen.store(now(), std::memory_order_release);
  // 32. The first transport source.
  if (AOBJECT* source = object(core, typeofpath("XPORT/SOURCE"))) {
    source->force = 1;
    source->change(0, SRC_UI);
  }
  // The transport meters follow the first source's sound field until a source key is
  // pressed or the engine names its own fields.
  consolestate.fieldmask = 1;
  // 33. A Zembo console shows the ordinary channels on recorder section 1.
  if (workingconfig.zembo) {
    if (AOBJECT* seltype = object(core, typeofpath("ORV/SELTYPE"), 1)) seltype->change(0, SRC_UI);
    COREHOLD hold;  // the bank table is the console lock's
    consolestate.banks.offset[1] = 0;
  }
  // The recorder strips show their channels from the start: each takes its channel's state
  // as a bank change gives it. Until then a strip holds the description's start values (an
  // ON of 0, a lit Mute, beside a channel that is on) until the engine happens to report
  // that channel.
  const int sections = core.countobjects(typeofpath("ORV"));
  for (int s = 0; s < sections && s < RECORDER_SECTIONS; s++) consolestate.refreshorvstrips(s, SRC_UI);
  // 34. Aux-send layout.
  const bool aux18 = consoleoptions.aux18 != 0;
  const int sends = core.countobjects(typeofpath("SELECT/AUXSEND"));
  for (int n = 6; n < sends; n++)
    if (AOBJECT* send = object(core, typeofpath("SELECT/AUXSEND"), n))
      send->setvisible(!aux18 && n < 9, nullptr);
  if (AOBJECT* bank = object(core, typeofpath("SELECT/AUXSEND/BANK"))) bank->setvisible(aux18, nullptr);
  if (AOBJECT* pages = object(core, typeofpath("SYSPAGE/PAGESELECT"), 2)) {
    pages->setvisible(aux18, "B");
    pages->setvisible(!aux18, "b");
  }
  // 35, 36.
  if (AOBJECT* bright = object(core, typeofpath("MONLOWER/VFDBRITE")))
    bright->change(consoleoptions.brightness, SRC_UI);
  for (int type : {typeofpath("XPORT/DIM"), typeofpath("XPORT/VOLUMEDB"), typeofpath("MONLOWER/SNAP")})
    if (AOBJECT* o = object(core, type)) o->setvisible(false, nullptr);
  // 37. The configured video file is missing.
  if (workingconfig.videoset != 0) {
    char name[64];
    std::snprintf(name, sizeof name, "video_%d.xmc", workingconfig.videoset);
    std::error_code ec;
    if (!fs::exists(name, ec)) core.reporterror(20, name, 0);
  }
  // 38. The discovery announcer, announcing this build's engine code until the first pass.
  createhello(&hello, &threadlist);
  char own[16];
  std::snprintf(own, sizeof own, "T_%.3s", enginecode);
  hello->setftext(own);
  hello->setmagic(HELLO_MAGICTAGGED);
  hello->startsend();
  hello->startrecv();
  logstamped("Console started");
}

// ---- The configuration loop ----

bool VORDLG_IMPL::configurationloop() {
  bool passed = false;
  while (!passed && !closing && !stoprequested()) {
    std::string message;
    passed = configure(*parmdialog, message);
    if (passed) break;  // the names, the scene root and the chosen DAW are settled
    if (setup.headless) {
      // Nobody can press a button: the start ends like "Manual Configuration".
      std::fprintf(stderr, "Configuration error starting %s\n%s\n",
                   fs::path(setup.programpath).filename().c_str(), message.c_str());
      configmessage(CFGMSG_MANUAL, 1);
      break;
    }
    showconfigscreen(message);
    configwait = true;
    while (configwait && !stoprequested()) waitpumping(CONFIGWAIT_MS);
    configwait = false;
  }
  hideconfigscreen();
  return passed;
}

void VORDLG_IMPL::showconfigscreen(const std::string& message) {
  const std::string second =
      message.find('\n') != std::string::npos ? message.substr(message.find('\n') + 1) : "";
  if (configscreen == nullptr) {
    char title[300];
    std::snprintf(title, sizeof title, "Configuration error starting %.256s",
                  fs::path(setup.programpath).filename().c_str());
    try {
      configscreen =
          createviewwindow(title, VIEWRECT{0, 0, 480, 480}, "BMP_CFGDLG", nullptr, nullptr);
    } catch (PROTOCOMPERR) {
      // The screen's own bitmap did not load: the screen is shown on black, so the choices
      // stay reachable.
      configscreen = createviewwindow(title, VIEWRECT{0, 0, 480, 480}, nullptr, nullptr, nullptr);
    }
    struct ROW {
      int y;
      const char* bitmap;
      int message;
      const char* text;
      const char* font;
    };
    static constexpr ROW rows[] = {
        {20, "BMP_CFGMSG_481_51", CFGMSG_RETRY, nullptr, "H:20,X:0,Y:4,A:C,F:Arial"},
        {70, "BMP_CFGMSG_481_51", CFGMSG_RETRY, nullptr, "H:16,X:0,Y:8,A:C,F:Arial"},
        {160, "BMP_MACHBOX_481_51", CFGMSG_RETRY, "Retry", "H:20,X:0,Y:4,A:C,F:Arial"},
        {240, "BMP_MACHBOX_481_51", CFGMSG_PREVIOUS, "Use Previous Version",
         "H:20,X:0,Y:4,A:C,F:Arial"},
        {320, "BMP_MACHBOX_481_51", CFGMSG_FACTORY, "Use Factory Defaults",
         "H:20,X:0,Y:4,A:C,F:Arial"},
        {400, "BMP_MACHBOX_481_51", CFGMSG_MANUAL, "Manual Configuration",
         "H:20,X:0,Y:4,A:C,F:Arial"},
    };
    int n = 0;
    for (const ROW& r : rows) {
      VIEWTEXTNC* button =
          createviewtextbmpnc(configscreen, 20, r.y, 440, 40, r.bitmap, r.message);
      configbuttons[n++] = button;
      if (button == nullptr) continue;
      if (r.text != nullptr)
        button->settext(r.text);
      else
        button->setcolours("f:ff0000,b:0");
      button->setfont(r.font);
    }
  }
  // Both texts on every failed pass, so that each pass shows its own reason.
  if (configbuttons[0] != nullptr) configbuttons[0]->settext(message.c_str());
  if (configbuttons[1] != nullptr) configbuttons[1]->settext(second.c_str());
  if (configscreen == nullptr) return;
  std::vector<QSize> screens = setup.screens;
  if (screens.empty())
    if (QScreen* primary = QGuiApplication::primaryScreen())
      screens.push_back(primary->geometry().size());
  const QSize desktop = screens.empty() ? QSize(480, 480) : screens.front();
  if (configplaced) {
    // Every pass places it at the same point, where the first pass left it: shown again
    // where it is. A window manager that frames it puts the window itself at the point
    // when it first shows it, and its frame there once it knows the frame, so a second
    // placing would show it a frame's height lower.
    configscreen->move(-1, -1, true);
  } else if (smallscreensonly) {
    configscreen->move(0, 0, true);
  } else {
    configscreen->move(desktop.width() - 510, desktop.height() - 510, true);
  }
  configplaced = true;
  configscreen->settopmost(true);
}

void VORDLG_IMPL::hideconfigscreen() {
  if (configscreen != nullptr) configscreen->move(0, 0, false);
}

void VORDLG_IMPL::configmessage(int message, int param) {
  if (param == 0) return;  // a release does nothing
  switch (message) {
    case CFGMSG_RETRY:
      break;
    case CFGMSG_PREVIOUS: {
      std::string name = static_cast<const char*>(readprofilestring(PARMCONFIGSECTION, PARMCONFIGFNAME));
      std::string path = "cfg/" + name;
      const size_t dot = path.rfind('.');
      if (!name.empty() && dot != std::string::npos && dot > 3) {
        const std::string backup = path.substr(0, dot) + ".cfb";
        std::error_code ec;
        if (fs::exists(backup, ec)) {
          fs::remove(path, ec);
          fs::rename(backup, path, ec);
        }
      }
      break;
    }
    case CFGMSG_FACTORY:
      writeprofilestring(PARMCONFIGSECTION, PARMCONFIGFNAME, "");
      break;
    case CFGMSG_MANUAL:
      closing = true;
      break;
    default:
      return;
  }
  hideconfigscreen();
  configwait = false;
}

void createvordlg(VORDLG** out, int identifier, SHELLSETUP setup) {
  *out = identifier == 1001 ? new VORDLG_IMPL(std::move(setup)) : nullptr;
}
