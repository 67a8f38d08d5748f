// The console program's main window VORDLG_IMPL: a dialog run modally whose initialisation
// does the whole start-up (working folder, switches, parameters, the configuration loop
// with its screen, the instance mutexes, the core's start on the demo or any console),
// whose four timers are the program's clock, and whose close stops the program in two
// stages. Everything here runs on the GUI thread (the thread of the QApplication) unless
// noted.
#pragma once

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/namedmutex.h"

class DEBUGDLG;
class HELLOKORVO;
class KVXCONNECT;
class KVXCONNECT_IMPL;
class PARMDLGCORE;
class QMessageBox;
class QPushButton;
class QSocketNotifier;
class VIEWWINDOW;
class VORTHANE;
class VIEWTEXTNC;
struct CONFIGPARM;

// The main window's interface; every operation but the destructor is abstract.
class VORDLG {
 public:
  virtual ~VORDLG() = default;
  // Runs the main window modally (its start-up first) and returns when it has ended: the
  // program's exit code (0 a clean stop, 1 a start that failed, 2 threads that would not
  // stop).
  virtual int runmodal() = 0;
  // True while the parameter dialog has a window.
  virtual bool isparmdlgopen() = 0;
  // Saves the configuration parameters (a "Default" name is saved as "Custom").
  virtual void saveparms() = 0;
  // Loads the current configuration file again (an error appears in a message box).
  virtual bool reloadparms() = 0;
  virtual void spare() = 0;
};

// What the program or a test gives the main window. The defaults are the program's.
struct SHELLSETUP {
  std::string programpath;            // full path of the program file
  std::vector<std::string> args;      // the command line, program name first
  const CONFIGPARM* rows = nullptr;   // parameter rows (null: the program's table)
  int rowcount = 0;
  // The counter clock (ticks of perffrequency); null: perfcounter.
  int64_t (*clock)() = nullptr;
  // The sleep of the engine wait; null: a real sleep.
  void (*sleep)(uint32_t ms) = nullptr;
  // Sizes of the display monitors, the desktop's first; empty: the platform's screens.
  std::vector<QSize> screens;
  // Nobody can answer: the configuration screen ends the start like "Manual
  // Configuration".
  bool headless = false;
  // Arms the four timers (tests call ontimer themselves).
  bool armtimers = true;
  // Changes the working folder to the program's (tests keep their own).
  bool changefolder = true;
  // Called with the new core before its thread bodies are installed (tests give their own
  // engine creator); null: nothing.
  void (*preparecore)(VORTHANE& core) = nullptr;
};

// Window messages of the configuration screen's buttons (WM_USER + 400..403).
constexpr int CFGMSG_RETRY = 0x400 + 400;
constexpr int CFGMSG_PREVIOUS = 0x400 + 401;
constexpr int CFGMSG_FACTORY = 0x400 + 402;
constexpr int CFGMSG_MANUAL = 0x400 + 403;

// The system name of the unique-instance mutex: its holder is the active instance.
constexpr const char* UNIQUEMUTEX = "Korvo A/V Tesk Unique Instance";
// The unique-instance mutex's holder, null while this instance is inactive. Any thread.
extern plat::NAMEDMUTEX* uniquemutex;
// Whether any monitor is 480 pixels in neither direction clears it (set at start-up).
extern uint8_t smallscreensonly;
// Start-up globals of the switches and the configuration (set once by the main window).
extern int instancenumber;
extern int forcedversion;
extern int developertest;
extern int lookstrip;
extern int panelversion;
extern char programversion[64];

// The lock-file name of a system mutex name (platform/namedmutex.h).
using plat::mutexfilename;

class VORDLG_IMPL final : public QDialog, public VORDLG {
 public:
  explicit VORDLG_IMPL(SHELLSETUP setup);
  ~VORDLG_IMPL() override;

  // ---- VORDLG ----
  int runmodal() override;
  // Shows the window and runs its loop until done(); other windows stay usable.
  void runloop();
  bool isparmdlgopen() override;
  void saveparms() override;
  bool reloadparms() override;
  void spare() override;

  // The start-up in its fixed order; false when the window must end at once (the accession
  // duplicate, a second start of the same engine instance), true otherwise (also after
  // "Manual Configuration", the engine failure and a compile error, which close the window).
  bool initialise();
  // The timer handler: the close step while a close runs, else the timer's work.
  void ontimer(int timer);
  // WM_CLOSE: the final close when closing is set or closestate is 3, else a close request
  // (confirmed when confirmclose is set).
  void onclose();
  // Posts WM_CLOSE to the window (handled after the current message).
  void postclose();
  // The second stage: shuts the core down through the facade and posts the final close.
  void stopall();
  // The configuration screen's messages (WM_USER + 400..403); each acts on a press only.
  void configmessage(int message, int param);
  // The Alt-letter command of a letter (run by timer 2).
  void altcommand(char letter);
  // Runs the parameter dialog modally (none in a headless run); its result.
  int showparmdialog();
  // The "Configure" button: the parameter dialog, then the shared values and the options.
  void configurebuttonpressed();
  // The "Debug" button (and Alt+d).
  void debugbutton();
  // The About box (command "About TESK"): caption "About Tesk", the program icon, the text
  // "Tesk Version 2.3" and OK.
  std::unique_ptr<QMessageBox> makeaboutbox();
  // A stop signal (SIGTERM, SIGINT) taken from the signal pipe.
  void stopsignal(int signal);
  // Every event of the application before it is delivered; true consumes it.
  bool prefilter(QObject* target, QEvent* event);
  // Switches this instance between active and inactive: the title, the two buttons, the
  // view windows (only the current page view shown, and only while active), the debug
  // window's view set and, unless atstart, the console-input socket (bound with the unit
  // positions handed over and the activity times renewed, or released); the library LEDs
  // when active.
  void setactive(bool active, bool atstart);
  // Timer 2 of an inactive instance: the Coexistence key's poll, then the take-over or the
  // instance's own close.
  void coexistencepoll();
  // Takes the surface over: the unique-instance mutex (while another still holds it the
  // instance stays inactive for this poll, NextEngine kept for the next), then NextEngine
  // cleared, setactive, every hardware output again and the work strips' pictures. True when
  // the instance is now active.
  bool takeover();

  // ---- Fields ----
  KVXCONNECT* facade = nullptr;
  // The discovery announcer, made at the end of the start (threads in the core's list).
  HELLOKORVO* hello = nullptr;
  bool leaving = false;  // the coexistence poll has begun this instance's close
  bool takeoverwaiting = false;  // a take-over found the unique instance still held
  std::unique_ptr<PARMDLGCORE> parmdialog;
  DEBUGDLG* debugwindow = nullptr;  // owned; made at start-up, hidden or shown afterwards
  int viewset = 0;
  int closestate = 0;  // 0 running, 1 close requested, 2 stopping, 3 stopped
  int64_t closetime = 0;
  bool closing = false;
  bool showerrors = false;
  bool confirmclose = true;
  bool poweroff = false;
  VIEWWINDOW* configscreen = nullptr;
  bool configplaced = false;  // the screen was placed at its first showing
  // The screen's six buttons: the two message texts, then the four choices.
  VIEWTEXTNC* configbuttons[6] = {};
  bool configwait = false;
  char altletter = 0;
  char lastdebugkey = 'v';
  int exitcode = 0;       // what runmodal returns
  bool ended = false;     // the final close ended the dialog
  bool corestarted = false;  // the core's init has run (signals go the two-stage way)
  int stopsignalnumber = 0;  // the first stop signal taken, 0 none
  bool handledsignal = false;  // the stop signal's close has begun
  std::atomic<int> stopcount{0};  // stopall's runs (the stopping stage runs once)
  TESKSWITCHES switches;
  SHELLSETUP setup;
  QTimer timers[4];
  QPushButton* configurebutton = nullptr;
  QPushButton* debugbuttonwidget = nullptr;

  int64_t now() const;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;  // Escape: ends the dialog only in the final close
  void accept() override;  // Enter: nothing

 private:
  bool configurationloop();
  void showconfigscreen(const std::string& message);
  void hideconfigscreen();
  bool startcore();
  void compileerror(int code);
  void afterstart();
  void finishclose();
  void timer0(int64_t now);
  void timer1(int64_t now);
  void timer2();
  void timer3(int64_t now);
  void endnow();
  bool takependingsignal();
  void watchmounts();
  bool stoprequested() const { return stopsignalnumber != 0; }

  plat::NAMEDMUTEX uniqueholder;
  plat::NAMEDMUTEX engineholder;
  std::unique_ptr<QSocketNotifier> signalnotifier;
  std::unique_ptr<QSocketNotifier> mountnotifier;
  int mountfd = -1;
  std::vector<std::string> mounts;
  bool startended = false;  // the start-up has ended (its result is known)
  int64_t firstmessage = 0;  // counter time of the first logged event
  bool textphase = false;    // Alt+f's two texts alternate
};

// createvordlg(out, 1001) makes the program's main window; any other identifier stores
// null.
void createvordlg(VORDLG** out, int identifier, SHELLSETUP setup);

// The debug window's title and view-set selection (the debug window installs them; null:
// no debug window). GUI thread.
extern void (*debugwindowtitle)(const char* title);
extern void (*debugselectviewset)(int viewset, bool hide, bool place);
// The current full-screen page view's number in the view table: the page layer's shown page,
// view 0 before the first page switch. Tests install their own.
extern int (*currentpageview)();

// The main window, while one exists. GUI thread.
extern VORDLG_IMPL* mainwindow;

// The exit code of a close whose shutdown could not end every thread: the core is left to
// the threads still running on it.
constexpr int EXIT_THREADSLEFT = 2;

// The program: QApplication on the display (or the offscreen platform, said on standard
// error, when there is none), the main window run modally, exit code 0, 1 or 2
// (EXIT_THREADSLEFT: the process then ends without its static destructors, which would
// free what those threads still use).
int teskshell(int argc, char** argv);
