// The action keys' page model: the page states with the function mode, page view and
// drawing of each, the moves between them ("go to", "open the dialog", "reset the page"),
// the page layer's operations the keys call (replaceable, so a test records them), the
// jobs other families of keys fill in, and the settings the keys read.
//
// Threads: the keys run on their caller's thread ("Hardware In" for panel keys, the main
// window's for touches and timers). The page state and the function mode are atomics in
// CONSOLESTATE; the moves take no lock of their own. The page operations and the jobs are
// installed before the start and not changed while keys can arrive.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/change.h"
#include "foundation/critsect.h"

class AOBJECT;

// Page states (CONSOLESTATE::page) the keys name.
constexpr int PAGE_NONE = 0;
constexpr int PAGE_SYSTEM = 1;
constexpr int PAGE_OPTIONS = 2;
constexpr int PAGE_SCENEMAIN = 3;
constexpr int PAGE_CUELIST = 6;
constexpr int PAGE_MOVEDEST = 7;
constexpr int PAGE_SELECTIVEDEST = 8;
constexpr int PAGE_PASTECONFIRM = 9;
constexpr int PAGE_SELECTIVECONFIRM = 12;
constexpr int PAGE_CUENAME = 13;
constexpr int PAGE_DELETECONFIRM = 14;
constexpr int PAGE_MICPRE = 15;
constexpr int PAGE_SETS = 16;
constexpr int PAGE_SETNAME = 17;
constexpr int PAGE_ERRORS = 18;
constexpr int PAGE_SOFTWARE = 19;
constexpr int PAGE_FIRMWARE = 20;
constexpr int PAGE_EDITPANEL = 21;
constexpr int PAGE_ENGINES = 22;
constexpr int PAGE_DAWCHOOSER = 23;
constexpr int FMODE_DIALOG = 24;
constexpr int PAGE_SCAN = 25;
constexpr int PAGE_SETCLEAR = 26;
constexpr int PAGE_SETCOPY = 27;
constexpr int PAGE_SETCOPYTARGET = 28;
constexpr int PAGE_SHUTDOWNARMED = 29;
constexpr int PAGE_INFO = 31;
constexpr int PAGE_CONFIGSELECT = 32;
constexpr int PAGE_CONFIGURE = 33;
constexpr int PAGE_OPSYS = 34;
constexpr int PAGE_NETWORK = 35;
constexpr int PAGE_MONITORSETUP = 36;
constexpr int PAGE_TOUCHCALIBRATE = 37;
constexpr int PAGE_MIXFORMAT = 38;
constexpr int PAGE_AUXFORMAT = 39;
constexpr int PAGE_PLUGINS = 40;
constexpr int PAGE_PLUMBING = 41;
constexpr int PAGE_PLUGPARMS = 42;
constexpr int PAGE_PLUGADD = 43;
constexpr int PAGE_SCANOUTPUTS = 44;
constexpr int PAGE_RESYNC = 45;
constexpr int PAGE_RESYNCSTUCK = 46;
constexpr int PAGE_CONNECTION = 47;
constexpr int PAGE_EQCLOSEUP = 51;
constexpr int PAGE_SOLOSAFE = 54;
constexpr int PAGE_MACHINE = 79;
constexpr int PAGE_STATES = 80;
// The dialog page's view.
constexpr int VIEW_DIALOG = 25;
// A table entry that leaves the function mode or the page view as it is.
constexpr int PAGE_KEEP = -1;

// The drawing operation of a page state (the page layer's).
enum PAGEDRAW : uint8_t {
  DRAW_NONE,
  DRAW_SYSPAGE,       // VORTHANE::resetsyspage
  DRAW_OPTIONS,       // SYSPAGE/MIXPIX widgets shown unless the console is a Tolmar
  DRAW_SCENEPAGE,     // showscenepage
  DRAW_CUELIST,       // showcuelist
  DRAW_MANAGEPAGE,    // showmanagepage
  DRAW_MICPAGE,       // showmicpage(1)
  DRAW_FILEPAGE,      // showfilepage
  DRAW_NAMEPAGE,      // shownamepage
  DRAW_ERRORPAGE,     // showerrorpage
  DRAW_SOFTWAREPAGE,  // showsoftwarepage(1, 1)
  DRAW_FIRMWAREPAGE,  // showfirmwarepage(1)
  DRAW_PANELPAGE,     // showpanelpage(1)
  DRAW_ENGINEPAGE,    // showenginepage(source)
  DRAW_DAWLIST,       // showdawlist
  DRAW_DIALOGPAGE,    // showdialogpage
  DRAW_INFOPAGE,      // showinfopage
  DRAW_CONFIGPAGE,    // showconfigpage(row step)
  DRAW_IPPAGE,        // showippage
  DRAW_MIXFORMAT,     // showmixformat
  DRAW_AUXFORMAT,     // showauxformat
  DRAW_INSERTPAGE,    // showinsertpage
  DRAW_PARAMPAGE,     // showparampage
  DRAW_PLUGINLIST,    // showpluginlist
  DRAW_CONNECTPAGE,   // showconnectpage
  DRAW_SCENEKEYS,     // drawn by the scene keys that open the state
  DRAW_MACHINEPAGE,   // showmachinepage
  DRAW_SOFTWARESCAN,  // showsoftwarepage(1, 0): re-scanned, installed versions not read
  DRAW_SOFTWAREREAD,  // showsoftwarepage(0, 1): installed versions read when not read yet
  DRAW_COUNT
};

// One page state: the function mode and page view it sets (PAGE_KEEP: unchanged) and its
// drawing. `known` is false for numbers no page uses (going there changes nothing).
struct PAGEROW {
  bool known;
  int8_t fmode;
  int8_t view;
  PAGEDRAW draw;
};
// The row of a page state; an unknown row for a number outside 0..79.
const PAGEROW& pagerow(int state);

// The page layer's operations as the keys call them. The defaults call the core (page
// views, drawings, the engine) and the parameter dialog's hooks; a test installs its own to
// record the calls. Caller's thread; no lock held by the caller.
class PAGEOPS {
 public:
  virtual ~PAGEOPS() = default;
  // VORTHANE::showpage(view).
  virtual void showpage(int view);
  // The drawing of a page state; arg is the row step of the configuration page, else 0.
  virtual void draw(PAGEDRAW which, int arg, CHANGE_SOURCE source);
  // CONSOLESTATE::resetpage.
  virtual void resetpage();
  // ENGINE_IFACE::command(n) on the core's engine; nothing without one.
  virtual void enginecommand(int n);
  // The parameter dialog is open (false while no dialog is installed).
  virtual bool isparmdlgopen();
  // The parameter dialog's values read back from the parameter file (drops the edits).
  virtual void reloadparms();
  // Shows (or hides) the first page view of the page type in its place, over the current
  // page (the library's key 11 while held); nothing while the views do not offer it.
  virtual void holdpageview(int pagetype, bool show);
};
// The installed operations (the defaults when none is installed).
PAGEOPS& pageops();
// Installs ops (null: the defaults again). Before keys can arrive, or in a test.
void setpageops(PAGEOPS* ops);

// The moves between page states (caller's thread, no lock of their own):
// page := state, function mode and page view by the row, then the drawing, then the view.
void gotostate(int state, CHANGE_SOURCE source = SRC_UI);
// page := state, function mode 24, the dialog drawn, page view 25.
void opendialog(int state);
// CONSOLESTATE::resetpage through the page operations.
void resetpagestate();
// The name pages' way out that keeps the name (their BACK key, and the NAME key pressed on
// them): the cue at the list cursor (function mode 13) or the chosen set (17) takes the name
// typed, and its list is shown again (state 6 or 16). False, doing nothing, on any other
// page. Caller's thread.
bool keepname(AOBJECT* key, CHANGE_SOURCE source = SRC_UI);

// Jobs of other key families that the dispatcher starts; each is null until its family is
// built, and a null job does nothing. The key, its value and the change source are passed.
enum ACTIONJOB : uint8_t {
  JOB_KEYPAD,           // XPORT/KEYPAD/KEY
  JOB_COEXISTENCE,      // library keys 12 to 15
  JOB_STRIPSCAN,        // SYSPAGE/SELECT
  JOB_TOUCHTOOL,        // SYSPAGE/TOUCHSCREEN
  JOB_MONITORTOOL,      // SYSPAGE/MONITORS
  JOB_SHUTDOWNARM,      // SYSPAGE/SHUTDOWN
  JOB_SHUTDOWN,         // SYSPAGE/CONFIRM in 29
  JOB_SCENEPASTE,       // SYSPAGE/CONFIRM in 9
  JOB_SCENESELECTIVE,   // SYSPAGE/CONFIRM in 12
  JOB_SCENEDELETE,      // SYSPAGE/CONFIRM in 14
  JOB_CUERENAME,        // BACK on the cue name page (commit, then state 6)
  JOB_SETRENAME,        // BACK on the set name page (commit, then state 16)
  JOB_CONFIGLEAVE,      // BACK on the configuration page (keep the edits)
  JOB_NETWORKAPPLY,     // UP on the console network page
  JOB_FILESLOT,         // FILEPAGE/SLOT
  JOB_FILEDELETE,       // FILEPAGE/DELETE
  JOB_FILECLONE,        // FILEPAGE/CLONE
  JOB_FILERENAME,       // FILEPAGE/RENAME
  JOB_ENGINESLOT,       // ENGINEPAGE/SLOT
  JOB_ENGINERESTART,    // ENGINEPAGE/RESTART
  JOB_ENGINECHOOSER,    // ENGINEPAGE/CHOOSER
  JOB_SCENELABEL,       // SCENEPAGE/LABEL
  JOB_SCENEEXTERNAL,    // SCENEPAGE/EXTERNAL
  JOB_CONFIGSECTION,    // CONFIGSELPAGE/SUBSECT
  JOB_CONFIGRESET,      // CONFIGPAGE/RESET
  JOB_VERSIONINSTALL,   // VERSIONPAGE/INSTALL
  JOB_VERSIONIMPORT,    // VERSIONPAGE/IMPORT
  JOB_VERSIONEXPORT,    // VERSIONPAGE/EXPORT
  JOB_VERSIONDELETE,    // VERSIONPAGE/DELETE
  JOB_DIALOGCONFIRM,    // DIALOGPAGE/CONFIRM in 55, 57, 59, 64, 65, 66, 69, 70, 73, 74, 77, 78
  JOB_FIRMWAREOVERWRITE,  // DIALOGPAGE/CONFIRMALT element 0 in 69 (check, then dialog 74)
  JOB_FIRMWAREVERIFY,   // DIALOGPAGE/CONFIRMALT element 1 in 69 (never an overwrite)
  JOB_SCENEMODE,        // DOVRASTATE/SCENEMODE took a value other than the scene mode
  JOB_COUNT
};
using ACTIONJOBFN = void (*)(AOBJECT* key, int32_t value, CHANGE_SOURCE source);
// Filled by the families before the start; read by the keys.
extern ACTIONJOBFN actionjobs[JOB_COUNT];

// Settings the action keys and the panel reports read, copied in by the program at its
// start (and by tests): the developer test number of the -dev= switch, the panel version
// the console works with (major x 1000 + minor), and the counter clock (ticks; the
// platform's performance counter unless a test installs its own).
struct ACTIONSETTINGS {
  std::atomic<int> developertest{0};
  std::atomic<int> panelversion{1002};
  int64_t (*clock)() = nullptr;
};
extern ACTIONSETTINGS actionsettings;
// actionsettings.clock(), or the performance counter when none is installed.
int64_t actionclock();
// The developer test number at which the ALL key clears the recorder drag.
constexpr int DEVTEST_ALLDRAG = 59;

// Every job null, the settings, the page operations, the error and status lists' view,
// the panel version table, the outside actions' hooks and clock back to their start
// values, and the desktop tools ended. While no key can arrive (tests).
void resetactions();
