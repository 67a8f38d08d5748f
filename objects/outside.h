// The page actions that reach outside the console program: the versions pages' archive
// jobs, the engine coexistence keys and the restart, the DAW choice, the configuration and
// network pages, the strip scan mode, the two desktop tools and the shutdown. Their bodies
// are jobs of the action-key dispatcher (objects/actions.h), installed by
// installoutsideactions; what they need of the main window comes through OUTSIDEHOOKS.
//
// Threads: every action runs on the key's thread; the waits (the Utility Thread's jobs,
// the pauses) pump the window's messages and hold no lock.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/change.h"
#include "core/vorthane.h"

class AOBJECT;

// The main window's services the actions call. The shell installs its own before keys can
// arrive; a test installs recorders. A null member does what its comment says.
struct OUTSIDEHOOKS {
  // True while this instance holds the unique-instance mutex (is the active one). Null:
  // false.
  bool (*isactive)() = nullptr;
  // Turns this instance inactive (setactive(false, false)) and lets the unique-instance
  // mutex go, so that another build can take it. Null: nothing.
  void (*giveaway)() = nullptr;
  // True when a process holds the system mutex of that name (the shell's mutex-name
  // mapping, probed without taking it). Null: true (the holder cannot be ruled out).
  bool (*mutexheld)(const char* systemname) = nullptr;
  // Lights the library LEDs of the coexistence slots that name this build. Null: nothing.
  void (*showcoexkeys)() = nullptr;
  // Saves the configuration parameters (VORDLG::saveparms). Null: nothing.
  void (*saveparms)() = nullptr;
  // The main window closes without asking (confirmclose := 0, WM_CLOSE posted). Null:
  // nothing.
  void (*closeunasked)() = nullptr;
  // After the close the PC is powered off (the main window's poweroff := 1). Null: nothing.
  void (*poweroffafterclose)() = nullptr;
  // A message box (errorbox). Null: the text goes to the trace.
  void (*messagebox)(const char* text) = nullptr;
};
// Installs hooks (null: none); the record must outlive its installation. Returns the one
// before. Before keys can arrive, or in a test.
const OUTSIDEHOOKS* setoutsidehooks(const OUTSIDEHOOKS* hooks);
const OUTSIDEHOOKS& outsidehooks();

// The wall clock and the waits of the actions: the local time of the export name, and the
// pauses (message pumping and plain waits). Null members: time() and waitpumping. Set
// before keys can arrive, or in a test.
struct OUTSIDECLOCK {
  std::time_t (*wallclock)() = nullptr;
  void (*pause)(uint32_t ms) = nullptr;
  std::time_t now() const;
  void wait(uint32_t ms) const;
};
OUTSIDECLOCK& outsideclock();

// Fills the dispatcher's jobs of these actions (actionjobs). Before keys can arrive.
void installoutsideactions();

// ---- Settings, read from the environment on every use ----
// KVX_TOUCHTOOL_COMMAND and KVX_DISPLAYTOOL_COMMAND: the command lines of the touch-screen
// calibration tool and the display-scheme tool, split at blanks into a program and its
// arguments (the display tool gets the scheme name as one more argument). The touch tool's
// default is xinput_calibrator; the display tool has none. A blank setting (and the unset
// display tool) makes the key act as on a failed start.
std::vector<std::string> toolcommand(bool touch);
// KVX_NETAPPLY_COMMAND: the program that applies the console's network settings, split at
// blanks; default the netapply script of the installation (scripts/netapply).
std::vector<std::string> netapplycommand();

// ---- The network page's record (VORTHANE::netpage) ----
// Every reader and writer of the core's record goes through these, under one lock (a leaf:
// nothing else is taken while it is held). Nothing while there is no core. Any thread.
// A copy of the record (a default record without a core).
NETPAGE netrecord();
// Runs edit on the record under the lock and returns its answer; when it answers true, the
// record is marked edited. The caller redraws the page afterwards (outside the lock).
bool editnetrecord(const std::function<bool(NETPAGE&)>& edit);
// Runs fn on the record under the lock, marking nothing.
void withnetrecord(const std::function<void(NETPAGE&)>& fn);

// ---- The desktop tools' child processes ----
// One started tool: our child's process id until it has been reaped. end() signals it only
// while it is still our unreaped child (never a process id the system gave to another
// program since); ended() reaps it when it has ended. Any thread.
class TOOLPROCESS {
 public:
  // Takes over a child just started (pid > 0); a previous one is ended first.
  void adopt(pid_t pid);
  // True once the child has ended (it is reaped then) or when there is none.
  bool ended();
  // Ends the child (SIGTERM) when it still runs, reaps it when it has gone, and forgets it.
  void end();
  // The child's id, 0 when none.
  pid_t pid();

 private:
  std::mutex lock;
  pid_t child = 0;
};
// The touch-screen tool (dialog 37) and the display-scheme tool (dialog 36).
TOOLPROCESS& touchtool();
TOOLPROCESS& displaytool();

// ---- Pieces other parts call ----
// Makes the build the console program's log-on program: the first text value of the Run
// key whose lower-cased data contains "tesk" and names a program (with or without ".exe")
// gets the data <folder of that program>/<build>, without arguments. A build that is not
// a plain file name (letters, digits, '_', '-', '.') changes nothing. Any thread.
void setautostartengine(const char* build);
// The console program's own Run entry, the value "Tesk" (read up to 4096 characters), names
// the program file (".exe" or not, written without it) in the folder of the program it
// names now; its arguments are dropped. A missing value is not created; a command without a
// folder, or a name that is not a plain file name, changes nothing. Any thread.
void setautorun(const char* program);
// The DAW choice (0 automatic, 1 manual, 2 fixed) in SETUP/DAWCHOICE of the build's profile
// (a text, or a number), clamped to 0..2; 0 when missing or empty. Any thread.
// A free function named for the build it reads: it needs no page state.
int dawchoiceof(const char* build);
// The program file an engine page slot names: the text of the configuration item of its
// first label binding whose condition holds for the slot; empty without one. Console lock
// held, or the slot's bindings not changing.
std::string engineslotfile(AOBJECT* slot);
// The mode the firmware dialog counts its panels with: 1 update (dialog 73), 2 overwrite
// or 3 verify (dialog 74, by the key that opened it).
int firmwaredialogmode();
// The export archive's name for the local time and the engine code (lower-cased):
// "..\Archive\Vezorezizivu 2008.05.17 14.30 thu .zip".
std::string exportarchivename(int year, int month, int day, int hour, int minute, const char* code);

