// The main window on the offscreen platform with scripted message boxes and an injected
// clock: the start-up on the demo console and its failures, the configuration screen, the
// timers' work, the close, the keys and the message boxes of other threads.
#include <algorithm>

#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "app/parmdlg.h"
#include "foundation/enginekinds.h"
#include "core/syslists.h"
#include "core/objtype.h"
#include "objects/pages.h"
#include "objects/scenefiles.h"
#include "platform/pathmap.h"
#include "foundation/critsect.h"
#include "hui/huimanager.h"
#include "links/grclink.h"
#include "tests/shell/shellfixture.h"

// The main window's icon is drawn with the help of Qt's own pooled threads, which share the
// buffers through Qt's uninstrumented atomics: the race detector cannot see them. Only those
// are left out (the accesses Qt makes itself); a race of the window's own handlers, called
// through Qt, is still reported.
extern "C" const char* __tsan_default_suppressions() {
  return "race:programicon\nrace:QThreadPoolPrivate\nrace:QArrayData::reallocateUnaligned\n"
         "race:QArrayData::allocate\ncalled_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n";
}

namespace {


// ---- Start-up ----

TEST_F(SHELL, TheDemoConsoleStartsAndClosesInTwoStages) {
  VORDLG_IMPL& w = make(setup({"-F1.5"}));
  ASSERT_TRUE(w.initialise()) << tracedtext();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_FALSE(w.closing);
  EXPECT_NE(uniquemutex, nullptr) << "the first instance is the active one";
  EXPECT_EQ(forcedversion, 1005);
  EXPECT_EQ(panelversion, 1005);
  EXPECT_TRUE(contains(tracedtext(), "Console error 0: Forced version 1.5 [was 1.2]"));
  EXPECT_EQ(consolestate.fieldmask, 1) << "the first source's field feeds the transport meters";
  for (const char* sub : {"cfg", "config", "temp", "patches"}) EXPECT_TRUE(fs::is_directory(sub));
  ASSERT_NE(thecore, nullptr);
  EXPECT_NE(thecore->running.load(), 0);

  // The close asks, saves and sets the core's flag; 2 s later the threads stop.
  w.onclose();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Close Korvo AV Interface ?");
  EXPECT_EQ(w.closestate, 1);
  EXPECT_NE(thecore->closing.load(), 0);
  fakenow += seconds(1.9);
  w.ontimer(3);
  EXPECT_EQ(w.closestate, 1);
  EXPECT_EQ(w.windowTitle(), "Stopping Queues");
  finishclose();
  EXPECT_EQ(w.closestate, 3);
  EXPECT_EQ(w.facade, nullptr);
  EXPECT_TRUE(w.ended);
  EXPECT_EQ(w.exitcode, 0);
}

// One start-up failure: what is set up, the switches, the box and how the start ends.
struct FAILURE {
  const char* name;
  std::function<void(SHELL&, SHELLSETUP&)> prepare;
  std::vector<std::string> args;
  const char* box;     // the box's text (part of it); null: no box
  bool result;         // what initialise answers
  bool closing;        // the window ends at once
  int closestate;      // 1: the two-stage close runs
};

TEST_F(SHELL, StartUpFailures) {
  static CONFIGPARM duplicate[PARMROWS];
  static const FAILURE cases[] = {
      {"accession duplicate",
       [](SHELL&, SHELLSETUP& s) {
         std::copy(std::begin(parmrows), std::end(parmrows), std::begin(duplicate));
         int first = -1;
         for (int i = 0; i < PARMROWS; i++) {
           if (duplicate[i].accession == 0) continue;
           if (first < 0) first = i;
           else { duplicate[i].accession = duplicate[first].accession; break; }
         }
         s.rows = duplicate;
         s.rowcount = PARMROWS;
       },
       {}, "Configuration parameter accession index not unique !!", false, true, 0},
      {"already running",
       [](SHELL&, SHELLSETUP&) {
         static plat::NAMEDMUTEX other;
         other.release();
         ASSERT_TRUE(other.take(
             mutexfilename("Korvo A/V Tesk Unique Engine Instance tesk_thu 2").c_str()));
       },
       {"-I2"}, "Korvo A/V tesk_thu.exe [2] already running !!", false, true, 0},
      {"engine failure",
       [](SHELL&, SHELLSETUP& s) {
         s.preparecore = [](VORTHANE& core) { core.enginecreator = noengine; };
       },
       {}, "Can't initialise engine !!!", true, false, 1},
      {"compile error",
       [](SHELL& t, SHELLSETUP&) {
         std::ofstream(t.root / "x_THU" / "views.xmc") << "// broken\nVIEW ( name=v\n";
       },
       {}, "Compile error -- ", true, false, 1},
      {"no EQMGAINZERO_TABLE",
       [](SHELL& t, SHELLSETUP&) {
         const fs::path file = t.root / "x_THU" / "korvoc01.xmc";
         std::ifstream in(file);
         std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         in.close();
         const size_t at = text.find("EQMGAINZERO_TABLE");
         ASSERT_NE(at, std::string::npos);
         text.replace(at, 17, "EQMGAINZERO_TABLX");
         std::ofstream(file) << text;
       },
       {}, "Compile error -- Undefined item: table EQMGAINZERO_TABLE\n", true, false, 1},
      {"scrambled file", nullptr, {}, "Console XMC file(s) corrupt", true, false, 1},
      {"scrambled file, -showerrs", nullptr, {"-showerrs"}, "Compile error -- ", true, false, 1},
  };
  for (const FAILURE& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SHELLSETUP s = setup(c.args);
    if (c.prepare) c.prepare(*this, s);
    if (std::strncmp(c.name, "scrambled", 9) == 0) {
      const std::string text = "// broken\nVIEW ( name=v\n";
      std::string bytes;
      scrambletext(text.data(), text.size(), 1, bytes);
      std::ofstream(root / "x_THU" / "views.xmc", std::ios::binary) << bytes;
    }
    VORDLG_IMPL& w = make(std::move(s));
    EXPECT_EQ(w.initialise(), c.result);
    ASSERT_GE(boxes.size(), 1u) << tracedtext();
    EXPECT_TRUE(contains(boxes[0], c.box)) << boxes[0];
    if (std::strcmp(c.name, "scrambled file") == 0) {
      EXPECT_FALSE(contains(boxes[0], "VIEW")) << "no line of a scrambled file is shown";
    }
    if (std::strcmp(c.name, "engine failure") == 0) {
      EXPECT_EQ(thecore->enginestarting.load(), 0) << "the mark is cleared after the failed attempt";
      EXPECT_EQ(thecore->running.load(), 0);
    }
    EXPECT_EQ(boxes.size(), 1u) << "the close after a failed start asks nothing";
    EXPECT_EQ(w.closing, c.closing);
    EXPECT_EQ(w.closestate, c.closestate);
    EXPECT_EQ(w.exitcode, 1);
    if (c.closestate == 1) {
      EXPECT_NE(thecore->closing.load(), 0);
      finishclose();
    } else {
      pump();
    }
    EXPECT_TRUE(w.ended);
    EXPECT_EQ(w.exitcode, 1);
  }
}

// An engine whose making does not end: the start waits 240 rounds of its sleep (60 s), says
// so and goes on as after a failed engine; the close ends as usual once the making has.
// While it still runs, the close cannot end "Local Engine Out": the thread is named, the
// core is left to it, and the program ends with the code that says so.
plat::EVENT* enginegate = nullptr;
void unendingengine(ENGCONTEXT*, int) { enginegate->wait(plat::INFINITE_WAIT); }

TEST_F(SHELL, AnEngineNotMadeWithinTheWaitCountsAsNone) {
  for (bool endsfirst : {true, false}) {
    SCOPED_TRACE(endsfirst);
    TearDown();
    SetUp();
    plat::EVENT gate(true, false);
    enginegate = &gate;
    SHELLSETUP s = setup();
    s.preparecore = [](VORTHANE& core) {
      core.enginecreator = unendingengine;
      core.stoptiming = STOPTIMING{2, 20};
    };
    VORDLG_IMPL& w = make(std::move(s));
    EXPECT_TRUE(w.initialise());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Can't initialise engine !!!");
    EXPECT_TRUE(contains(tracedtext(), "Engine creation did not end within 60 s; left running\n")) << tracedtext();
    VORTHANE* core = thecore;
    EXPECT_EQ(core->enginestarting.load(), 1) << "still being made";
    EXPECT_EQ(w.closestate, 1);
    if (endsfirst) {
      gate.set();
      EXPECT_TRUE(eventually([core] { return core->enginestarting.load() == 0; }));
    }
    finishclose();
    EXPECT_TRUE(w.ended);
    if (endsfirst) {
      EXPECT_EQ(w.exitcode, 1);
      continue;
    }
    EXPECT_EQ(w.exitcode, EXIT_THREADSLEFT);
    EXPECT_TRUE(contains(tracedtext(), "Thread(s) could not be killed !!\n"
                                       "Thread <Local Engine Out> did not end within 80 ms; left running\n"))
        << tracedtext();
    EXPECT_TRUE(contains(tracedtext(), "Threads did not stop: the core is left\n"));
    // Let go, the thread ends; the core the window left is the test's to delete.
    gate.set();
    EXPECT_TRUE(eventually([core] { return core->enginestarting.load() == 0; }));
    EXPECT_TRUE(core->stopthreads());
    delete core;
  }
}

TEST_F(SHELL, TheForcedVersionNeedsBothNumbersAndAMissingVideoSetIsReported) {
  editedconfig.videoset = 3;
  VORDLG_IMPL& w = make(setup({"-F1"}));
  ASSERT_TRUE(w.initialise());
  EXPECT_EQ(forcedversion, 0);
  EXPECT_EQ(panelversion, 1002);
  EXPECT_FALSE(contains(tracedtext(), "Forced version"));
  EXPECT_TRUE(contains(tracedtext(), "Console error 20: video_3.xmc")) << tracedtext();
  EXPECT_FALSE(contains(tracedtext(), "Compile error"));
}

// The program's icon on the main window and in the About box, as drawn.
TEST_F(SHELL, TheWindowAndTheAboutBoxShowTheProgramIcon) {
  VORDLG_IMPL& w = make(setup());
  ASSERT_FALSE(w.windowIcon().isNull());
  EXPECT_TRUE(matchespicture(w.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
                             "program-icon"));
  std::unique_ptr<QMessageBox> about = w.makeaboutbox();
  EXPECT_EQ(about->windowTitle(), "About Tesk");
  EXPECT_EQ(about->text(), "Tesk Version 2.3");
  EXPECT_EQ(about->standardButtons(), QMessageBox::Ok);
  EXPECT_TRUE(matchespicture(about->iconPixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                             "program-icon"));
}

// ---- The configuration screen ----

// Presses the button once the loop waits for one.
void pressonwait(VORDLG_IMPL& w, int message, std::function<void()> check = nullptr) {
  QTimer::singleShot(0, &w, [&w, message, check] {
    if (check) check();
    w.configmessage(message, 0);  // a release does nothing
    EXPECT_TRUE(w.configwait);
    w.configmessage(message, 1);
  });
}

TEST_F(SHELL, ManualConfigurationEndsTheStartAfterTheParameterDialog) {
  fs::remove(root / "cfg" / "Default THU.cfg");
  VORDLG_IMPL& w = make(setup());
  pressonwait(w, CFGMSG_MANUAL, [&w] {
    ASSERT_NE(w.configbuttons[0], nullptr);
    const QWidget* screen = shellviewwidget(w.configscreen);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(screen->pos(), QPoint(514, 258));
    EXPECT_EQ(screen->size(), QSize(480, 480));
    EXPECT_TRUE(screen->windowTitle().startsWith("Configuration error starting tesk"));
  });
  EXPECT_TRUE(w.initialise());
  EXPECT_TRUE(w.closing);
  EXPECT_EQ(w.windowTitle(), "Korvo A/V -- Please Configure");
  EXPECT_FALSE(w.debugbuttonwidget->isEnabled());
  EXPECT_FALSE(shellviewwidget(w.configscreen)->isVisible());
  EXPECT_EQ(modals, std::vector<std::string>{"Korvo AV Configuration Parameters"});
  EXPECT_EQ(thecore->running.load(), 0) << "nothing started";
  pump();
  EXPECT_TRUE(w.ended);
  EXPECT_EQ(w.exitcode, 1);
}

// A configuration that loads but fails the check, left through "Manual Configuration", while
// the build it names runs already: the already-running box ends the start, no parameter dialog.
TEST_F(SHELL, ManualConfigurationOfABuildRunningAlreadyEndsWithTheRunningBox) {
  writelist("Engine type~ = Pro Tools (HUI)\n", root / "cfg" / "Default THU.cfg");
  plat::NAMEDMUTEX other;
  ASSERT_TRUE(other.take(mutexfilename("Korvo A/V Tesk Unique Engine Instance tesk_hui").c_str()));
  VORDLG_IMPL& w = make(setup());
  pressonwait(w, CFGMSG_MANUAL);
  EXPECT_FALSE(w.initialise());
  EXPECT_EQ(boxes, std::vector<std::string>{"Korvo A/V tesk_hui.exe [0] already running !!"});
  EXPECT_TRUE(modals.empty()) << modals.front();
  EXPECT_TRUE(w.closing);
  EXPECT_EQ(w.exitcode, 1);
  pump();
  EXPECT_TRUE(w.ended);
}

// "Manual Configuration" after a file that did not load: the dialog starts from this build's
// engine, not from the start values' engine that the next start would refuse.
TEST_F(SHELL, ManualConfigurationStartsFromAnEngineThisBuildDrives) {
  fs::remove(root / "cfg" / "Default THU.cfg");
  VORDLG_IMPL& w = make(setup());
  pressonwait(w, CFGMSG_MANUAL);
  EXPECT_TRUE(w.initialise());
  EXPECT_EQ(modals, std::vector<std::string>{"Korvo AV Configuration Parameters"});
  EXPECT_EQ(editedconfig.engineguid, ENGINEGUID{14});
  EXPECT_STREQ(configurationcheck(editedconfig), nullptr);
  pump();
}

// The screen as the program draws it: the message rows in red on the message bitmap, the
// buttons on the button bitmap, over the screen's background.
TEST_F(SHELL, TheConfigurationScreenAsDrawn) {
  fs::remove(root / "cfg" / "Default THU.cfg");
  VORDLG_IMPL& w = make(setup(), true);
  QImage shown;
  pressonwait(w, CFGMSG_MANUAL, [&w, &shown] {
    auto* screen = dynamic_cast<MSWWINDOW*>(w.configscreen);
    ASSERT_NE(screen, nullptr);
    shown = renderwidget(screen->window.data());
  });
  w.initialise();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.size(), QSize(480, 480));
  // The first row's text is red on black.
  bool red = false;
  for (int y = 20; y < 60 && !red; y++)
    for (int x = 20; x < 460 && !red; x++) red = qRed(shown.pixel(x, y)) > 200 && qGreen(shown.pixel(x, y)) < 60;
  EXPECT_TRUE(red) << "the message is drawn in its red";
  EXPECT_TRUE(matchespicture(shown, "configuration-screen"));
}

// OK in the dialog of "Manual Configuration" saves the configuration (a factory name as
// its custom one), says where it went, and the program ends; cancelled, it says nothing
// was saved.
TEST_F(SHELL, ManualConfigurationOkSavesTheFileAndSaysWhere) {
  struct CASE {
    bool ok;
    const char* said;
    int exitcode;
  };
  for (const CASE& c : {CASE{true, "Configuration saved to ", 0}, CASE{false, "No configuration saved", 1}}) {
    SCOPED_TRACE(c.ok ? "OK" : "Cancel");
    fs::remove(root / "cfg" / "Default THU.cfg");
    fs::remove(root / "cfg" / "Custom THU.cfg");
    modalok = c.ok;
    VORDLG_IMPL& w = make(setup());
    pressonwait(w, CFGMSG_MANUAL);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(w.initialise());
    const std::string said = ::testing::internal::GetCapturedStderr();
    pump();
    EXPECT_TRUE(w.ended);
    EXPECT_EQ(w.exitcode, c.exitcode);
    EXPECT_TRUE(contains(said, c.said)) << said;
    const fs::path saved = fs::canonical(root) / "cfg" / "Custom THU.cfg";
    EXPECT_EQ(fs::exists(saved), c.ok);
    if (c.ok) {
      EXPECT_TRUE(contains(said, saved.string())) << said;
      EXPECT_FALSE(fs::exists(root / "cfg" / "Default THU.cfg")) << "the factory file stays as it was";
      plat::REGKEY key;
      std::string fname;
      ASSERT_TRUE(key.open("Software\\Korvo AV Tesk\\tesk_thu\\PARMCONFIG"));
      ASSERT_TRUE(key.getstring("FNAME", fname));
      EXPECT_EQ(fname, "Custom THU.cfg") << "the next start loads it";
    }
    window.reset();
  }
}

TEST_F(SHELL, EveryFailedPassShowsItsOwnReason) {
  // First pass: no file; "Use Factory Defaults" retries; second pass: engine type 8.
  fs::remove(root / "cfg" / "Default THU.cfg");
  VORDLG_IMPL& w = make(setup());
  std::vector<std::string> shown;
  auto text = [&w] {
    return static_cast<QWidget*>(dynamic_cast<QObject*>(w.configbuttons[0]))
        ->property("text").toString().toStdString();
  };
  // One action a pass, taken while the loop waits for a button.
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (!w.configwait) return;
    shown.push_back(text());
    if (shown.size() == 1) {
      writelist("Engine type~ = Pro Tools (HUI)\n", root / "cfg" / "Default THU.cfg");
      w.configmessage(CFGMSG_FACTORY, 1);
    } else {
      w.configmessage(CFGMSG_MANUAL, 1);
    }
  });
  driver.start(5);
  w.initialise();
  // Both name the file as the operator finds it in the working folder.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "cfg/Default THU.cfg\nCan't open");
  EXPECT_EQ(shown[1], "cfg/Default THU.cfg\nSubsystem only supports Tolmar + HUI");
}

TEST_F(SHELL, UsePreviousVersionTakesTheBackupOnce) {
  // The profile names Custom THU.cfg; its backup holds the demo's values.
  writelist("Engine type~ = Pro Tools (HUI)\n", root / "cfg" / "Custom THU.cfg");
  fs::copy_file(root / "cfg" / "Default THU.cfg", root / "cfg" / "Custom THU.cfb");
  plat::REGKEY key;
  ASSERT_TRUE(key.create("Software\\Korvo AV Tesk\\tesk_thu\\PARMCONFIG"));
  ASSERT_TRUE(key.setstring("FNAME", "Custom THU.cfg"));
  VORDLG_IMPL& w = make(setup());
  pressonwait(w, CFGMSG_PREVIOUS);
  ASSERT_TRUE(w.initialise());
  EXPECT_FALSE(w.closing) << "the previous version loads";
  EXPECT_FALSE(fs::exists(root / "cfg" / "Custom THU.cfb")) << "the backup is used up";
  EXPECT_TRUE(fs::exists(root / "cfg" / "Custom THU.cfg"));
}

TEST_F(SHELL, UsePreviousVersionWithoutABackupRetriesAndSmallScreensPlaceAtTheCorner) {
  writelist("Engine type~ = Pro Tools (HUI)\n", root / "cfg" / "Default THU.cfg");
  SHELLSETUP s = setup();
  s.screens = {QSize(480, 800), QSize(800, 480)};
  VORDLG_IMPL& w = make(std::move(s));
  int passes = 0;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (!w.configwait) return;
    passes++;
    EXPECT_EQ(shellviewwidget(w.configscreen)->pos(), QPoint(0, 0));
    w.configmessage(passes == 1 ? CFGMSG_PREVIOUS : passes == 2 ? CFGMSG_RETRY : CFGMSG_MANUAL,
                    1);
  });
  driver.start(5);
  w.initialise();
  EXPECT_EQ(passes, 3);
  EXPECT_TRUE(w.closing);
}

// The first failed pass places the screen (a 1024 x 768 desktop: at 514, 258); every later
// pass shows it again where it is, as a window manager or the operator left it, rather than
// placing it anew (a window manager that frames it would show it a frame lower each time).
TEST_F(SHELL, LaterPassesShowTheScreenWhereItIs) {
  writelist("Engine type~ = Pro Tools (HUI)\n", root / "cfg" / "Default THU.cfg");
  SHELLSETUP s = setup();
  s.screens = {QSize(1024, 768)};
  VORDLG_IMPL& w = make(std::move(s));
  std::vector<QPoint> shownat;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (!w.configwait) return;
    QWidget* screen = shellviewwidget(w.configscreen);
    EXPECT_TRUE(screen->isVisible());
    shownat.push_back(screen->pos());
    if (shownat.size() == 1) screen->move(100, 60);  // where the window manager put it
    w.configmessage(shownat.size() < 3 ? CFGMSG_PREVIOUS : CFGMSG_MANUAL, 1);
  });
  driver.start(5);
  w.initialise();
  EXPECT_EQ(shownat, (std::vector<QPoint>{QPoint(514, 258), QPoint(100, 60), QPoint(100, 60)}));
  EXPECT_TRUE(w.closing);
}

TEST_F(SHELL, HeadlessTheConfigurationScreenEndsTheStart) {
  fs::remove(root / "cfg" / "Default THU.cfg");
  SHELLSETUP s = setup();
  s.headless = true;
  VORDLG_IMPL& w = make(std::move(s));
  EXPECT_TRUE(w.initialise());
  EXPECT_TRUE(w.closing);
  EXPECT_EQ(w.configscreen, nullptr);
  EXPECT_EQ(w.exitcode, 1);
}

// ---- Timers ----


// The debug window is made hidden at the start and the "Debug" button shows it; the move
// lock of the views file reaches the "Lock" box; Alt+c and "Configure" run the parameter
// dialog.
TEST_F(STARTED, TheDebugWindowAndTheHuiTestWindows) {
  DEBUGDLG* debug = window->debugwindow;
  ASSERT_NE(debug, nullptr);
  EXPECT_FALSE(debug->isVisible());
  DEBUGVIEW view;
  ASSERT_TRUE(shellhooks()->readdebugwindow(&view));
  EXPECT_FALSE(view.shown);
  EXPECT_EQ(debugchannel(), 49) << "hidden: no category";
  window->debugbutton();
  EXPECT_TRUE(debug->isVisible());
  ASSERT_TRUE(shellhooks()->readdebugwindow(&view));
  EXPECT_TRUE(view.shown);
  EXPECT_EQ(debugchannel(), debug->category.load());
  EXPECT_FALSE(debug->lockbox->isChecked());
  // An Alt-letter typed in the window is the main window's pending command.
  QKeyEvent alte(QEvent::KeyPress, Qt::Key_E, Qt::AltModifier, QStringLiteral("e"));
  QApplication::sendEvent(debug->filteredit, &alte);
  EXPECT_EQ(window->altletter, 'e');
  EXPECT_FALSE(debug->enabledbox->isChecked());
  window->altletter = 0;
  pump();
  // (The HUI test windows come with the process's first engine activation only, which an
  // earlier test of this program may have had; tests/huidlg covers their start.)
  EXPECT_FALSE(window->isparmdlgopen());
  window->altcommand('c');
  EXPECT_EQ(modals, std::vector<std::string>{"Korvo AV Configuration Parameters"});
  EXPECT_FALSE(window->isparmdlgopen());
  window->configurebutton->click();
  EXPECT_EQ(modals.size(), 2u);
}

// What a HUI unit sends, as hex texts of whole messages. Any thread.
class SENTMIDI : public IHUICommsCallback {
 public:
  int SendMidi(int, const uint8_t* bytes, int length) override {
    std::string hex;
    for (int i = 0; i < length; i++) {
      char b[4];
      std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
      hex += b;
    }
    std::lock_guard<std::mutex> hold(lock);
    sent.push_back(hex);
    return length;
  }
  // Whether want came in this order (others between them allowed).
  bool has(const std::vector<std::string>& want) {
    std::lock_guard<std::mutex> hold(lock);
    size_t at = 0;
    for (const std::string& m : sent)
      if (at < want.size() && m == want[at]) at++;
    return at == want.size();
  }
  std::mutex lock;
  std::vector<std::string> sent;
};

// A click or drag through the window system, as a person's mouse gives it: windows that a
// modal loop blocks never see it. Point p is in w's own coordinates.
void systemmouse(QWidget* w, QEvent::Type type, QPoint p) {
  QWindow* window = w->window()->windowHandle();
  ASSERT_NE(window, nullptr);
  const QPoint at = w->mapTo(w->window(), p);
  if (type == QEvent::MouseButtonPress) QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
  if (type == QEvent::MouseMove) QTest::mouseMove(window, at);
  if (type == QEvent::MouseButtonRelease) QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
}
void systemclick(QWidget* w) {
  systemmouse(w, QEvent::MouseButtonPress, w->rect().center());
  systemmouse(w, QEvent::MouseButtonRelease, w->rect().center());
}

// While the main window runs its loop, the HUI test windows (made minimised, each at a place
// of its own) answer the mouse: a key and a fader of a unit window reach the unit's wire, its
// "Mackie C4" button shows the owned window, and "Refresh Data" fills the manager window.
// The parameter dialog's note names the one engine type this build runs by the name the
// engine-type row lists it under; the build's engine name is no entry of that list.
TEST_F(STARTED, TheParameterDialogsNoteNamesAnEngineTypeOfTheList) {
  ASSERT_NE(window->parmdialog, nullptr);
  EXPECT_EQ(window->parmdialog->specialised(), "Tolmar + Pro Tools (HUI)");
  int listed = 0;
  for (const ENGINEENTRY& e : enginetable) {
    if (e.name == nullptr) continue;
    if (window->parmdialog->specialised() == e.name) listed++;
    EXPECT_STRNE(e.name, "DEDODEREV");
  }
  EXPECT_EQ(listed, 1);
}

TEST_F(STARTED, TheHuiTestWindowsAnswerTheMouseWhileTheMainWindowRuns) {
  HUIManager* manager = TheHuiManager();
  ASSERT_NE(manager, nullptr) << "the demo console runs the HUI engine";
  starthuidialogs(manager);
  pump();
  const std::vector<CHuiGuiDlg*> units = huiunitdialogs();
  ASSERT_EQ(units.size(), 4u);
  CHuiManagerDlg* managerwindow = huimanagerdialog();
  ASSERT_NE(managerwindow, nullptr);
  std::vector<QPoint> places;
  for (QWidget* w : std::initializer_list<QWidget*>{units[0], units[1], units[2], units[3], managerwindow}) {
    EXPECT_TRUE(w->isMinimized()) << w->windowTitle().toStdString();
    EXPECT_EQ(std::count(places.begin(), places.end(), w->pos()), 0) << "on another's spot";
    places.push_back(w->pos());
  }
  SENTMIDI wire;
  manager->GetUnit(0)->SetCommsCallback(&wire, 0);
  CHuiGuiDlg* unit = units[0];
  bool ran = false;
  QTimer::singleShot(0, window.get(), [&] {
    ran = true;
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal()) << "a modal window holds the others back";
    unit->showNormal();  // as the user restores it
    managerwindow->showNormal();
    pump();
    // Strip 1's mute: a tap.
    systemclick(unit->button(0 * 256 + 2));
    EXPECT_TRUE(eventually([&] { return wire.has({"B0 0F 00 B0 2F 42", "B0 0F 00 B0 2F 02"}); }, 3000))
        << "the key's press and release";
    // Strip 1's fader, dragged from its handle at the bottom to the top: touch, 511, release.
    QSlider* fader = unit->fader(0);
    QStyleOptionSlider opt;
    opt.initFrom(fader);
    opt.orientation = Qt::Vertical;
    opt.minimum = fader->minimum();
    opt.maximum = fader->maximum();
    opt.sliderPosition = opt.sliderValue = fader->value();
    opt.upsideDown = !fader->invertedAppearance();
    opt.subControls = QStyle::SC_SliderHandle;
    const QRect handle = fader->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, fader);
    systemmouse(fader, QEvent::MouseButtonPress, handle.center());
    EXPECT_TRUE(fader->isSliderDown()) << "the press took the handle";
    systemmouse(fader, QEvent::MouseMove, QPoint(handle.center().x(), handle.center().y() - 40));
    systemmouse(fader, QEvent::MouseMove, QPoint(handle.center().x(), -50));
    systemmouse(fader, QEvent::MouseButtonRelease, QPoint(handle.center().x(), -50));
    EXPECT_TRUE(eventually([&] {
      return wire.has({"B0 0F 00 B0 2F 40", "B0 00 7F B0 20 60", "B0 0F 00 B0 2F 00"});
    }, 3000)) << "touch, 511, release";
    systemclick(unit->c4button);
    pump();
    EXPECT_TRUE(unit->extension()->isVisible());
    systemclick(managerwindow->refreshbutton);
    pump();
    EXPECT_EQ(managerwindow->offsets[1]->text().toStdString(), std::to_string(manager->GetTrackOffset(1)));
    static_cast<QDialog*>(window.get())->done(0);
  });
  window->runloop();
  manager->GetUnit(0)->SetCommsCallback(manager, 0);
  EXPECT_TRUE(ran);
}

// The main window, shown as its loop starts, stands with its frame at the bottom right corner
// of the screen's free area: where the console's views, its own windows (kept above it by a
// window manager), leave room for it.
TEST_F(STARTED, TheMainWindowShowsAtTheScreensBottomRightCorner) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect free = screen->availableGeometry();
  QRect shown;
  QTimer::singleShot(1000, window.get(), [&] {
    shown = window->frameGeometry();
    static_cast<QDialog*>(window.get())->done(0);
  });
  window->runloop();
  auto text = [](const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + "+" + std::to_string(r.x()) + "+" +
           std::to_string(r.y());
  };
  // The offscreen platform's screen is 800 x 800; its frame adds 2 pixels on each side.
  EXPECT_EQ(text(free), "800x800+0+0");
  EXPECT_EQ(text(shown), "360x56+440+744");
  EXPECT_EQ(window->size(), QSize(356, 52));
}

TEST_F(STARTED, ControlMailslotCommandsOneATick) {
  consolestate.loadingimages = 1;
  ASSERT_GT(plat::mailslotwrite("\\\\.\\mailslot\\tesk\\control", "NEWIMAGE", 9), 0);
  ASSERT_GT(plat::mailslotwrite("\\\\.\\mailslot\\tesk\\control", "VFDUPDATE", 10), 0);
  window->ontimer(0);
  EXPECT_EQ(consolestate.newstripimage, 1);
  EXPECT_EQ(consolestate.loadingimages, 1) << "one message a tick";
  window->ontimer(0);
  EXPECT_EQ(consolestate.loadingimages, 0);
}

// A lock that could not be entered is shown as console error 23 at the next tick, once.
TEST_F(STARTED, ALockFaultIsReportedAsError23) {
  const auto rows = [] {
    std::vector<std::pair<int, std::string>> out;
    LISTROW r[ENTRYLIST::SIZE];
    const int n = thecore->errorlist.copyrows(0, ENTRYLIST::SIZE, r, nullptr);
    for (int i = 0; i < n; i++) out.emplace_back(r[i].code, r[i].text);
    return out;
  };
  window->ontimer(0);
  const std::vector<std::pair<int, std::string>> before = rows();
  lockfault = 1;
  window->ontimer(0);
  EXPECT_EQ(lockfault.load(), 0);
  std::vector<std::pair<int, std::string>> expect = before;
  expect.emplace_back(23, "Internal error -- please report.");
  EXPECT_EQ(rows(), expect);
  window->ontimer(0);
  EXPECT_EQ(rows(), expect) << "cleared with the report: no second entry";
}

TEST_F(STARTED, TheWakeKeyAtMostOnceAMinute) {
  ::unsetenv("DISPLAY");  // no key is pressed without an X display; the state still moves
  consolestate.requestwake();
  window->ontimer(0);
  EXPECT_EQ(consolestate.wakesent, 1);
  EXPECT_EQ(consolestate.wakerequest.load(), 0);
  const int64_t pressed = consolestate.waketime;
  EXPECT_EQ(pressed, fakenow);
  fakenow += seconds(30);
  consolestate.requestwake();  // 30 s later: waits
  window->ontimer(0);
  EXPECT_EQ(consolestate.wakerequest.load(), 1);
  EXPECT_EQ(consolestate.waketime, pressed);
  fakenow += seconds(30.5);  // more than 60 s after the press
  window->ontimer(0);
  EXPECT_EQ(consolestate.wakerequest.load(), 0);
  EXPECT_EQ(consolestate.waketime, fakenow);
}

TEST_F(STARTED, PopUpsMeterHoldAndTheKnobLockExpire) {
  consolestate.hidemask = 2 | 1;
  consolestate.hidetime = fakenow;
  consolestate.meterhold = 1;
  consolestate.meterholdtime = fakenow;
  consolestate.chanlock = 2 | 1;
  consolestate.chanlocktime = fakenow;
  fakenow += seconds(0.999);
  window->ontimer(3);
  EXPECT_EQ(consolestate.chanlock.load(), 3);
  fakenow += seconds(0.001);
  window->ontimer(3);
  EXPECT_EQ(consolestate.chanlock.load(), 1) << "only the knob's bit goes";
  fakenow += seconds(1.0);
  window->ontimer(1);
  EXPECT_EQ(consolestate.hidemask, 3) << "not before 2 s";
  fakenow += seconds(0.01);
  window->ontimer(1);
  EXPECT_EQ(consolestate.hidemask, 1);
  EXPECT_EQ(consolestate.meterhold.load(), 1);
  fakenow += seconds(1.0);
  window->ontimer(1);
  EXPECT_EQ(consolestate.meterhold.load(), 0);
}

TEST_F(STARTED, AnEndedToolBringsBackTheSystemPage) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  touchtool().adopt(child);
  consolestate.page = 37;
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
  window->ontimer(0);
  EXPECT_EQ(touchtool().pid(), 0);
  EXPECT_EQ(consolestate.page, 1);
  EXPECT_EQ(consolestate.fmode, 1);
}

TEST_F(STARTED, ThePendingAltLetterRunsOnTimerTwo) {
  window->altletter = 'h';
  window->ontimer(2);
  EXPECT_EQ(window->altletter, 0);
  EXPECT_TRUE(fs::exists(root / "hierarchy_dump.txt"));
  EXPECT_GT(fs::file_size(root / "hierarchy_dump.txt"), 0u);
}

TEST_F(SHELL, AnInactiveInstanceOnlyPolls) {
  plat::NAMEDMUTEX active;
  ASSERT_TRUE(active.take(mutexfilename("Korvo A/V Tesk Unique Instance").c_str()));
  VORDLG_IMPL& w = make(setup({"-I3"}));
  ASSERT_TRUE(w.initialise());
  EXPECT_EQ(uniquemutex, nullptr);
  w.altletter = 'h';
  consolestate.requestwake();
  consolestate.chanlock = 2;
  consolestate.chanlocktime = fakenow;
  fakenow += seconds(5);
  for (int t = 0; t < 4; t++) w.ontimer(t);
  EXPECT_EQ(w.altletter, 'h');
  EXPECT_EQ(consolestate.wakerequest.load(), 1);
  EXPECT_EQ(consolestate.chanlock.load(), 2);
  EXPECT_FALSE(fs::exists(root / "hierarchy_dump.txt"));
}

// ---- Close ----

TEST_F(STARTED, CancelKeepsRunningAndASecondRequestPostponesTheStop) {
  answers = {BOXANSWERCANCEL};
  window->onclose();
  EXPECT_EQ(window->closestate, 0);
  EXPECT_EQ(thecore->closing.load(), 0);
  window->onclose();  // OK
  EXPECT_EQ(window->closestate, 1);
  fakenow += seconds(1.5);
  window->onclose();  // OK again: the 2 s start anew
  fakenow += seconds(1.9);
  window->ontimer(0);
  EXPECT_EQ(window->closestate, 1);
  fakenow += seconds(0.2);
  window->ontimer(2);
  EXPECT_EQ(window->closestate, 3);
  pump();
  EXPECT_TRUE(window->ended);
  EXPECT_EQ(boxes.size(), 3u);
}

// Cancel on the close question saves no set; OK saves the current one, and the threads'
// stage shows its own title while they stop.
TEST_F(STARTED, CancelSavesNoSetAndTheStopShowsStoppingThreads) {
  ASSERT_GE(consolestate.currentset, 0);
  const std::string setfile = plat::mappath(setfilename(consolestate.currentset, ".ecf"));
  ASSERT_FALSE(setfile.empty());
  std::error_code ec;
  fs::remove(setfile, ec);
  answers = {BOXANSWERCANCEL};
  window->onclose();
  EXPECT_EQ(boxes, std::vector<std::string>{"Close Korvo AV Interface ?"});
  EXPECT_FALSE(fs::exists(setfile)) << "Cancel: nothing saved";
  EXPECT_EQ(window->closestate, 0);
  window->onclose();
  EXPECT_TRUE(fs::exists(setfile)) << "OK: the current set is saved";
  // Before the 2 s the queues stop; then the threads, under their own title.
  fakenow += seconds(1);
  window->ontimer(0);
  EXPECT_EQ(window->windowTitle().toStdString(), "Stopping Queues");
  fakenow += seconds(1);
  window->ontimer(0);
  EXPECT_EQ(window->closestate, 3);
  EXPECT_EQ(window->facade, nullptr);
  EXPECT_EQ(window->windowTitle().toStdString(), "Stopping Threads");
}

TEST_F(STARTED, EscapeAndEnterDoNothing) {
  for (int k : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &press);
  }
  static_cast<QDialog*>(window.get())->reject();
  static_cast<QDialog*>(window.get())->accept();
  pump();
  EXPECT_FALSE(window->ended);
  EXPECT_EQ(window->closestate, 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(STARTED, AStopSignalClosesWithoutAsking) {
  ::raise(SIGTERM);
  pump();
  EXPECT_EQ(window->stopsignalnumber, SIGTERM);
  EXPECT_EQ(window->closestate, 1);
  EXPECT_TRUE(boxes.empty());
  ::raise(SIGINT);  // ignored
  pump();
  EXPECT_EQ(window->stopsignalnumber, SIGTERM);
  finishclose();
  EXPECT_TRUE(window->ended);
  EXPECT_EQ(window->exitcode, 0);
}

// ---- Keys ----

void key(QWidget* target, int code, const QString& text = {},
         Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
  QCoreApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
  QCoreApplication::sendEvent(target, &release);
}

TEST_F(STARTED, NameEntry) {
  consolestate.page = 13;
  std::strcpy(consolestate.dovraname, "Set");
  consolestate.namecursor = 3;
  QWidget* w = window.get();
  key(w, Qt::Key_A, "A");
  EXPECT_STREQ(consolestate.dovraname, "SetA");
  EXPECT_EQ(consolestate.namecursor, 4);
  key(w, Qt::Key_Question, "?");
  EXPECT_STREQ(consolestate.dovraname, "SetA");
  key(w, Qt::Key_Backspace, "\b");
  EXPECT_STREQ(consolestate.dovraname, "Set");
  EXPECT_EQ(consolestate.namecursor, 3);
  for (int i = 0; i < 5; i++) key(w, Qt::Key_Left);
  EXPECT_EQ(consolestate.namecursor, 0);
  key(w, Qt::Key_Right);
  EXPECT_EQ(consolestate.namecursor, 1);
  key(w, Qt::Key_unknown, QString(QChar(0xE9)));  // beyond 0x7F: ignored
  EXPECT_STREQ(consolestate.dovraname, "Set");
  // 100 characters take no more; backspace still works.
  consolestate.page = 17;
  std::memset(consolestate.dovraname, 'x', 100);
  consolestate.dovraname[100] = 0;
  consolestate.namecursor = 100;
  key(w, Qt::Key_B, "b");
  EXPECT_EQ(std::strlen(consolestate.dovraname), 100u);
  key(w, Qt::Key_Right);
  EXPECT_EQ(consolestate.namecursor, 100);
  key(w, Qt::Key_Backspace, "\b");
  EXPECT_EQ(std::strlen(consolestate.dovraname), 99u);
  // Outside the name-entry pages typing changes nothing.
  consolestate.page = 0;
  key(w, Qt::Key_C, "c");
  EXPECT_EQ(std::strlen(consolestate.dovraname), 99u);
}

// The main window's arrow keys move the name's cursor under the console lock while a graphic
// console's keyboard types into the name on its own thread: every arrow and every character
// takes effect on the cursor the other left, none is lost. Each Left is followed by a Right,
// so the cursor ends at the name's end.
class NameCursorMT : public SHELL {};

TEST_F(NameCursorMT, ArrowKeysAndAGraphicConsolesKeyboardTakeTurns) {
  VORTHANE core;  // its console lock; no console is built
  thecore = &core;
  QWidget* w = &make(setup());
  consolestate.page = 13;
  std::strcpy(consolestate.dovraname, "xxxxxxxxxx");
  consolestate.namecursor = 10;
  constexpr int TYPED = 40;
  std::atomic<bool> go{false};
  std::thread console([&] {
    while (!go.load()) {
    }
    for (int i = 0; i < TYPED; i++) {
      char line[] = "Kpress 67";  // 'g'
      grcmessage(core, 0, line);
    }
  });
  go = true;
  for (int i = 0; i < 2 * TYPED; i++) {
    key(w, Qt::Key_Left);
    key(w, Qt::Key_Right);
  }
  console.join();
  const std::string name = consolestate.dovraname;
  EXPECT_EQ(name.size(), 10u + TYPED) << name;
  EXPECT_EQ(std::count(name.begin(), name.end(), 'g'), TYPED) << name;
  EXPECT_EQ(consolestate.namecursor, 10 + TYPED) << name;
  window.reset();
  thecore = nullptr;
}

TEST_F(STARTED, AltLetters) {
  QWidget* w = window.get();
  std::string keys;
  for (int i = 0; i < 3; i++) {
    key(w, Qt::Key_V, "v", Qt::AltModifier);
    EXPECT_EQ(window->altletter, 'v');
    window->ontimer(2);
    keys += window->lastdebugkey;
  }
  EXPECT_EQ(keys, "fhv");
  // Alt+Q presses library key 3 (its press opens the system page, or the errors page while
  // errors wait to be seen) and releases it: on the engine connection page the key keeps
  // the value it is given, so a key left held there reads 0 afterwards only if the release
  // came.
  AOBJECT* library3 = thecore->getobject(typeofpath("ANCIL/UPPER/LIBRARY/KEY"), 3);
  ASSERT_NE(library3, nullptr);
  struct QCASE {
    int page;
    uint8_t errors;
    int fmode;  // the function mode after Alt+Q
  };
  for (const QCASE& c : {QCASE{0, 0, 1}, QCASE{0, 1, 18}, QCASE{22, 0, 22}}) {
    SCOPED_TRACE(c.page * 10 + c.errors);
    consolestate.page = c.page;
    consolestate.fmode = c.page;
    thecore->errorspresent = c.errors;
    static_cast<AOBJECT_ACTION*>(library3)->basechange(1, SRC_UI);
    ASSERT_EQ(library3->getvalue(), 1);
    key(w, Qt::Key_Q, "Q", Qt::AltModifier);
    EXPECT_EQ(window->altletter, 'q');
    window->ontimer(2);
    EXPECT_EQ(window->altletter, 0);
    EXPECT_EQ(consolestate.fmode, c.fmode);
    if (c.page == 22) {
      EXPECT_EQ(library3->getvalue(), 0) << "released";
    }
  }
  key(w, Qt::Key_Z, "z", Qt::AltModifier);
  window->ontimer(2);
  pump();
  ASSERT_EQ(boxes.size(), 1u) << "Alt+Z asks for the close";
  EXPECT_EQ(boxes[0], "Close Korvo AV Interface ?");
}

// ---- Boxes of other threads ----

TEST(ShellBoxMT, OtherThreadsWaitForTheGuiThreadUnlessItIsBlocked) {
  application();
  installshellboxes(false);
  static std::atomic<bool> onmain{false};
  static const std::thread::id mainthread = std::this_thread::get_id();
  setboxrunner([](const char*, const char*, unsigned) {
    onmain = std::this_thread::get_id() == mainthread;
    return BOXANSWERCANCEL;
  });
  std::atomic<int> answer{0};
  std::thread poster([&] { answer = plat::messagebox("text", "caption", BOXOKCANCEL); });
  while (answer.load() == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  poster.join();
  EXPECT_EQ(answer.load(), BOXANSWERCANCEL);
  EXPECT_TRUE(onmain.load());

  // Blocked: the default button answers without the GUI thread.
  onmain = false;
  setguiblocked(true);
  std::thread blocked([&] { answer = plat::messagebox("text", "caption", BOXOKCANCEL); });
  blocked.join();
  setguiblocked(false);
  EXPECT_EQ(answer.load(), BOXANSWEROK);
  QCoreApplication::processEvents();
  EXPECT_FALSE(onmain.load()) << "the dropped box is not shown later";
  setboxrunner(nullptr);
  removeshellboxes();
}

TEST(ShellBox, DefaultButtons) {
  EXPECT_EQ(boxdefault(BOXOKONLY), BOXANSWEROK);
  EXPECT_EQ(boxdefault(BOXOKCANCEL), BOXANSWEROK);
  EXPECT_EQ(boxdefault(BOXOKCANCEL | BOXDEFBUTTON2), BOXANSWERCANCEL);
  EXPECT_EQ(mutexfilename("Korvo A/V Tesk Unique Engine Instance tesk_thu 2"),
            "Korvo_A_V_Tesk_Unique_Engine_Instance_tesk_thu_2");
}

}  // namespace

// Qt's font setup keeps fontconfig's caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// ---- DAW discovery and choice ----

namespace {

// The announcer's table as the discovery pass reads it.
class FAKEHELLO : public HELLOKORVO {
 public:
  void startsend() override {}
  void startrecv() override {}
  void setsendinterval(int) override {}
  void setadapterinterval(int) override {}
  void setport(uint16_t) override {}
  void setmagic(uint16_t) override {}
  bool setftext(const char* text) override {
    ftext = text;
    return true;
  }
  bool setqtext(const char*) override { return true; }
  void clear() override { hosts.clear(); }
  bool getentry(int index, HELLOKORVOENTRY3& out) override {
    if (index < 0 || size_t(index) >= hosts.size()) return false;
    out = hosts[size_t(index)];
    return true;
  }
  void stop() override {}
  bool stopped() override { return true; }

  // A host with one adapter (or two) that announces text and was heard agems ago.
  HELLOKORVOENTRY3& add(const char* host, const char* text, const char* address, uint8_t mac,
                        int64_t agems = 0) {
    HELLOKORVOENTRY3 e;
    e.host = host;
    e.ftext = text;
    e.count = 1;
    e.address[0] = inet_addr(address);
    e.mask[0] = inet_addr("255.255.0.0");
    e.mac[0][0] = 0x02;
    e.mac[0][5] = mac;
    e.descriptiontext = std::string("label ") + host;
    e.connections[0] = "eth0";
    e.age = agems;
    hosts.push_back(e);
    return hosts.back();
  }
  std::vector<HELLOKORVOENTRY3> hosts;
  std::string ftext;
};

bool localadapters(std::vector<HELLOADAPTER>& list) {
  HELLOADAPTER panel, own;
  panel.address = inet_addr("127.10.0.1");  // the panel network comes first and is passed over
  panel.mask = inet_addr("255.255.0.0");
  own.address = inet_addr("127.20.0.5");
  own.mask = inet_addr("255.255.0.0");
  list = {panel, own};
  return true;
}

int saves = 0;
void countsave() { saves++; }

std::string setup_(const char* entry) {
  plat::REGKEY key;
  std::string text;
  if (key.open(std::string("Software\\Korvo AV Tesk\\") + buildname + "\\SETUP"))
    key.getstring(entry, text);
  return text;
}
void setupdword(const char* entry, uint32_t value) {
  plat::REGKEY key;
  ASSERT_TRUE(key.create(std::string("Software\\Korvo AV Tesk\\") + buildname + "\\SETUP"));
  key.setdword(entry, value);
}

}  // namespace

TEST(DAWDISCOVERY, AnnouncedEngineKinds) {
  const struct {
    const char* text;
    uint32_t types;
  } cases[] = {
      {"E_THU(1);E_HUI(2)", 0x900},
      {"E_PMX(x)", 0x8},
      {"E_THU", 0},
      {"E_THU();ZZ;E_HUI()", 0x800},
      {"E_THU('it''s, quoted)',x);E_HUI()", 0x900},
      {"X_THU();E_OSC()", 0x4000},
      {"E_THU(1)", 0x800},
      {"E_MONITOR();E_ZEMBO();E_NOPE()", 0x3},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(announcedtypes(c.text), c.types) << c.text;
}

class DISCOVERY : public STARTED {
 protected:
  void SetUp() override {
    STARTED::SetUp();
    hellohooks.adapters = localadapters;
    saves = 0;
    consolestate.dawcount = 0;
  }
  void TearDown() override {
    hellohooks = HELLOHOOKS{};
    STARTED::TearDown();
  }
  void pass() { discoverypass(*thecore, hello, fakenow, countsave); }
  FAKEHELLO hello;
};

TEST_F(DISCOVERY, TheAutomaticChoiceMovesOnAfterTheDawFellSilent) {
  ASSERT_EQ(ownenginebit(), 0x800u);
  thecore->dawip = inet_addr("127.20.0.7");
  thecore->dawlastseen = fakenow;
  hello.add("DAWA", "E_THU(1)", "127.20.0.7", 7);
  hello.add("DAWB", "E_THU(1);E_HUI(2)", "127.20.0.8", 8);
  hello.add("MIXER", "E_PMX(1)", "127.20.0.9", 9);
  hello.add("CONSOLE2", "T_THU(127.20.0.7)", "127.20.0.11", 11);
  HELLOKORVOENTRY3& twice = hello.add("DAWC", "E_THU(1)", "127.20.0.12", 12);
  twice.count = 2;
  twice.address[1] = inet_addr("127.10.3.4");  // in the panel network: never in the table
  twice.mac[1][5] = 13;
  pass();
  ASSERT_EQ(consolestate.dawcount, 4);
  EXPECT_EQ(consolestate.dawtable[1].types, 0x900u);
  EXPECT_EQ(consolestate.dawtable[2].types, 0x8u);
  EXPECT_EQ(consolestate.dawtable[1].samesubnet, 1);
  EXPECT_STREQ(static_cast<const char*>(consolestate.dawtable[1].label), "label DAWB");
  EXPECT_STREQ(static_cast<const char*>(consolestate.dawtable[1].connection), "eth0");
  for (int n = 0; n < consolestate.dawcount; n++)
    EXPECT_NE(consolestate.dawtable[n].address, inet_addr("127.10.3.4"));
  EXPECT_EQ(hello.ftext.rfind("T_THU(127.20.0.7)", 0), 0u) << hello.ftext;

  // DAWA is heard for the last time now; its record still counts while at most 30 s old.
  const int64_t last = fakenow;
  hello.hosts.erase(hello.hosts.begin() + 4);  // the others keep announcing
  for (int step = 1; step <= 25; step++) {
    fakenow = last + seconds(2.5 * step);
    hello.hosts[0].age = (fakenow - last) / (perffrequency / 1000);
    pass();
    SCOPED_TRACE(step);
    if (fakenow - last <= seconds(60)) {
      ASSERT_EQ(thecore->dawip.load(), inet_addr("127.20.0.7")) << "still the silent DAW";
    } else {
      EXPECT_EQ(thecore->dawip.load(), inet_addr("127.20.0.8")) << "62.5 s after its last";
      break;
    }
  }
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(consoleoptions.dawip, inet_addr("127.20.0.8"));
  EXPECT_EQ(setup_("DAWIP"), "127.20.0.8");
  EXPECT_EQ(setup_("DAWMAC"), "02:00:00:00:00:08");
  EXPECT_TRUE(contains(tracedtext(), "Status 11: 127.20.0.8"));
  EXPECT_EQ(hello.ftext.rfind("T_THU(127.20.0.8)", 0), 0u) << hello.ftext;
  pass();
  EXPECT_EQ(saves, 1) << "no change, no save";
}

TEST_F(DISCOVERY, ManualFollowsTheChosenMacAndFixedNeverMoves) {
  setupdword("DAWCHOICE", 1);
  ASSERT_EQ(getdawchoice(), 1);
  consoleoptions.dawmac = int64_t(0x080000000002ull);  // 02:00:00:00:00:08
  thecore->dawip = inet_addr("127.20.0.8");
  thecore->dawlastseen = fakenow;
  hello.add("DAWA", "E_THU(1)", "127.20.0.7", 7);
  hello.add("DAWB", "E_THU(1)", "127.20.0.18", 8);  // the chosen MAC at a new address
  pass();
  EXPECT_EQ(thecore->dawip.load(), inet_addr("127.20.0.18"));
  EXPECT_EQ(saves, 1);

  setupdword("DAWCHOICE", 2);
  thecore->dawip = 0;
  pass();
  fakenow += seconds(100);
  pass();
  EXPECT_EQ(thecore->dawip.load(), 0u) << "fixed: discovery never moves it";
  consoleoptions.engineip = inet_addr("127.20.0.99");
  startdaw(*thecore);
  EXPECT_EQ(thecore->dawip.load(), inet_addr("127.20.0.99"));
}

// At a start the DAW address stored last time is in use before its DAW is heard, and the
// network monitor's first lookup found no name for it. The pass that hears the DAW gives the
// DAW in use the name it announces (the host the engine connection page lists it by), while
// no name is known; a name that is known stays, and another DAW's name is not taken.
TEST_F(DISCOVERY, TheDawInUseIsNamedByItsAnnouncementWhileNoNameIsKnown) {
  thecore->dawip = inet_addr("127.20.0.7");
  thecore->dawlastseen = fakenow;
  thecore->setenginehostname("");
  auto name = [] { return std::string(static_cast<const char*>(thecore->getenginehostname())); };
  hello.add("DAWB", "E_THU(1)", "127.20.0.8", 8);
  pass();
  EXPECT_EQ(name(), "") << "only the DAW in use names it";
  hello.add("DAWA", "E_THU(1)", "127.20.0.7", 7);
  pass();
  EXPECT_EQ(name(), "DAWA");
  thecore->setenginehostname("daw.studio");  // the name service's
  pass();
  EXPECT_EQ(name(), "daw.studio");
}

TEST_F(DISCOVERY, TheTableHolds200Adapters) {
  for (int n = 0; n < 201; n++) {
    HELLOKORVOENTRY3& e = hello.add(("H" + std::to_string(n)).c_str(), "E_HUI(1)", "127.20.1.1", 0);
    e.mac[0][4] = uint8_t(n >> 8);
    e.mac[0][5] = uint8_t(n);
    e.address[0] = htonl(0x7F140000u + uint32_t(n) + 1);
  }
  pass();
  EXPECT_EQ(consolestate.dawcount, DAWTABLE_SIZE);
  EXPECT_EQ(consolestate.dawtable[199].physical[5], 199);
  for (int n = 0; n < consolestate.dawcount; n++) EXPECT_NE(consolestate.dawtable[n].host, "H200");
}

TEST_F(DISCOVERY, TheProfileValuesAreRead) {
  plat::REGKEY key;
  ASSERT_TRUE(key.create(std::string("Software\\Korvo AV Tesk\\") + buildname + "\\SETUP"));
  key.setstring("DAWIP", "127.20.0.8");
  key.setstring("DAWMAC", "1:2:3:4:5:6:7:8:9");
  readdawsettings();
  EXPECT_EQ(consoleoptions.dawip, inet_addr("127.20.0.8"));
  EXPECT_EQ(uint64_t(consoleoptions.dawmac), 0x060504030201ull);
  key.setstring("DAWIP", "");
  key.setstring("DAWMAC", "ab:cd");
  readdawsettings();
  EXPECT_EQ(consoleoptions.dawip, 0u);
  EXPECT_EQ(uint64_t(consoleoptions.dawmac), 0xCDABull);
}

// ---- Coexistence of builds ----

namespace {

void coexvalue(const char* name, const char* text) {
  plat::REGKEY key;
  ASSERT_TRUE(key.create(COEXISTENCEKEY));
  if (text == nullptr)
    key.deletevalue(name);
  else
    key.setstring(name, text);
}
std::string coexread(const char* name) {
  plat::REGKEY key;
  std::string text = "<missing>";
  if (key.open(COEXISTENCEKEY)) key.getstring(name, text);
  return text;
}

}  // namespace

TEST(COEXISTENCE, MaxEnginesAndTheWelcomeRules) {
  const struct {
    const char* text;
    int max;
  } maxima[] = {{nullptr, 2}, {"", 2}, {"1", 1}, {"5", 4}, {"x", 1}, {"0", 1}, {"3", 3}};
  for (const auto& m : maxima) {
    std::string text = m.text != nullptr ? m.text : "";
    EXPECT_EQ(coexmaxengines(m.text != nullptr ? &text : nullptr), m.max) << text;
  }
}

class COEX : public SHELL {
 protected:
  // An inactive tesk_thu: the test holds the unique-instance mutex as the other build.
  VORDLG_IMPL& startinactive(std::vector<std::string> args = {}) {
    EXPECT_TRUE(giver.take(mutexfilename(UNIQUEMUTEX).c_str()));
    VORDLG_IMPL& w = make(setup(std::move(args)));
    EXPECT_TRUE(w.initialise()) << tracedtext();
    EXPECT_EQ(uniquemutex, nullptr);
    return w;
  }
  plat::NAMEDMUTEX giver;
};

TEST_F(COEX, TheSlotsDecideWhetherAnInactiveBuildStays) {
  struct CASE {
    const char* max;
    const char* key0;
    const char* key1;
    bool stays;
  };
  const CASE cases[] = {
      {nullptr, "tesk_thu", "tesk_tlm", true},  {nullptr, "tesk_tlm", "tesk_thu", true},
      {"1", "tesk_tlm", "tesk_thu", false},    {nullptr, "tesk_tlm", "", false},
      {"4", "TESK_THU", "tesk_tlm", false},    {"x", "tesk_thu", nullptr, true},
  };
  for (const CASE& c : cases) {
    coexvalue("MaxEngines", c.max);
    coexvalue("KEY0", c.key0);
    coexvalue("KEY1", c.key1);
    EXPECT_EQ(coexpoll("tesk_thu"), c.stays ? COEX_STAY : COEX_LEAVE)
        << (c.max ? c.max : "-") << " " << c.key0 << " " << (c.key1 ? c.key1 : "-");
  }
  ASSERT_TRUE(plat::regdeletekey(COEXISTENCEKEY));
  EXPECT_EQ(coexpoll("tesk_thu"), COEX_NOKEY);
}

TEST_F(COEX, AnInactiveBuildShowsItsStateAndClosesWhenNoLongerOffered) {
  coexvalue("KEY0", "tesk_thu");
  coexvalue("KEY1", "tesk_tlm");
  VORDLG_IMPL& w = startinactive({"-I3"});
  const std::string version = programversion;
  EXPECT_EQ(w.windowTitle().toStdString(),
            std::string("Korvo AV [") + enginename + " " + version + "] (3)");
  EXPECT_TRUE(w.configurebutton->isHidden());
  EXPECT_TRUE(w.debugbuttonwidget->isHidden());
  w.ontimer(2);
  pump();
  EXPECT_EQ(w.closestate, 0) << "still offered";
  coexvalue("KEY0", "tesk_nue");
  w.ontimer(2);
  pump();
  EXPECT_EQ(w.closestate, 1) << "closes without asking";
  EXPECT_TRUE(boxes.empty());
  finishclose();
  EXPECT_TRUE(w.ended);
}

TEST_F(COEX, TheTakeOverBindsTheInputAndTakesTheUnitPositions) {
  coexvalue("KEY0", "tesk_thu");
  VORDLG_IMPL& w = startinactive();
  // The giver still holds the mutex across a poll: the take-over waits, and NextEngine stays
  // for the next poll.
  coexvalue("HWPositions", "1=3 2=0 16=5 ");
  coexvalue("NextEngine", "tesk_thu");
  w.ontimer(2);
  EXPECT_EQ(uniquemutex, nullptr);
  EXPECT_EQ(coexread("NextEngine"), "tesk_thu");
  EXPECT_TRUE(contains(tracedtext(), "the unique instance is still held, trying again"));

  // The giver lets go, but its port is still bound: the next poll takes over all the same,
  // with error 5 and the bind error.
  giver.release();
  const int blocker = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = inet_addr("127.0.0.1");
  at.sin_port = htons(plat::netport(47526));
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  fakenow += seconds(1);
  w.ontimer(2);
  ::close(blocker);
  ASSERT_NE(uniquemutex, nullptr);
  EXPECT_EQ(coexread("NextEngine"), "");
  EXPECT_TRUE(contains(tracedtext(), "Console error 5: Console input, code 98")) << tracedtext();
  EXPECT_EQ(w.windowTitle().toStdString(),
            std::string("Korvo AV for ") + enginename + " " + programversion);
  EXPECT_FALSE(w.configurebutton->isHidden());
  EXPECT_EQ(thecore->groupunit[1].load(), 3);
  EXPECT_EQ(thecore->groupalive[1].load(), fakenow);
  EXPECT_EQ(thecore->groupunit[2].load(), 0) << "a unit of 0 is not taken";
  EXPECT_EQ(thecore->lastalive.load(), fakenow);

  // Going inactive again frees the port at once; becoming active binds it.
  w.setactive(false, false);
  const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  EXPECT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << errno;
  ::close(probe);
  w.setactive(true, false);
  const int again = ::socket(AF_INET, SOCK_DGRAM, 0);
  EXPECT_NE(::bind(again, reinterpret_cast<sockaddr*>(&at), sizeof at), 0) << "bound by the window";
  ::close(again);
}
