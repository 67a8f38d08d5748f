// The monitor program's work without windows: which console programs run, starting them
// again from their autostart entries, the restart countdown, the settings kept in step
// between the sibling programs, the hardware type and its Run entry, the coexistence count.
//
// Everything runs on one thread (the program's GUI thread: its timers and buttons call in);
// the processes it watches are reached only through MONITORHOST, which the program fills with
// the platform's named-mutex probe, Exec-line start and kill by name, and tests with their
// own. The registry is the platform's store (its root from the environment).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/configvalues.h"
#include "platform/namedmutex.h"

// The processes and the clock as the monitor sees them. Called on the monitor's thread only.
struct MONITORHOST {
  virtual ~MONITORHOST() = default;
  // True when a program holding the system mutex of that name runs.
  virtual bool running(const char* mutexname) = 0;
  // Starts a Run entry's command line (an Exec line) without waiting; false when it could not.
  virtual bool run(const std::string& commandline) = 0;
  // Asks every process of this program file (with or without ".exe") to end.
  virtual void kill(const char* file) = 0;
  // Milliseconds of a monotonic clock.
  virtual int64_t now() = 0;
  virtual void trace(const std::string& line) = 0;
};

// Registry places the monitor reads and writes (below HKEY_CURRENT_USER).
inline constexpr const char* COEXISTKEY = "Software\\Korvo AV Tesk\\Coexistence";
inline constexpr const char* TESKLETKEY = "Software\\Korvo AV Tesklet\\Config";
inline constexpr const char* ORVANEKEY = "Software\\KorvoAV Orvane";
inline constexpr const char* ORVANENETKEY = "Software\\KorvoAV Orvane\\orvane\\NETWORK";
inline constexpr const char* ZEMBOKEY = "Software\\KorvoAV Zembo";
inline constexpr const char* DOVRASETUPKEY = "Software\\KorvoAV Zembo\\dovra\\SETUP";

enum MONPROGRAM : int { PROG_TESK = 0, PROG_TESKLET = 1, PROG_ORVANE = 2, PROG_DOVRA = 3 };

struct MONPROGRAMROW {
  const char* mutex;    // the system mutex the program holds while it runs
  const char* runword;  // what its Run entry's data holds (lower case)
  const char* label;
};
inline constexpr MONPROGRAMROW MONPROGRAMS[] = {
    {"Korvo A/V Tesk Unique Instance", "tesk", "Tesk"},
    {"Korvo A/V Tesklet Unique Instance", "tesklet", "Tesklet"},
    {"Korvo A/V Orvane Unique Instance", "orvane", "Orvane"},
    {"Korvo A/V Dovra Unique Instance", "dovra", "Dovra"},
};

struct HARDWAREROW {
  const char* button;
  const char* title;
  int slots;          // watched programs: slot 0 the console program, 1 Orvane, 2 Dovra
  bool tesklet;       // slot 0 is Tesklet, else Tesk
  int rawmodel;
  const char* runfile;  // the console program's file its Run entry names
};
inline constexpr HARDWAREROW HARDWARETYPES[] = {
    {"Zembo", "Ardweil", 3, false, 9, "tesk_nue.exe"},
    {"Extension Bay", "Ardweil - EB ", 3, true, 9, "tesklet.exe"},
    {"Quillon", "Ardweil - Quillon ", 1, false, 4, "tesk_nue.exe"},
    {"Tolmar", "Ardweil - TLM ", 1, false, 0, "tesk_tlm.exe"},
    {"Meter Bridge", "Ardweil - MBr ", 3, true, 9, "tesklet.exe"},
};
inline constexpr int HARDWARETYPECOUNT = 5;

// The console program's builds, killed in this order.
inline constexpr const char* TESKBUILDS[] = {
    "tesk_hui.exe", "tesk_nue.exe", "tesk_lgc.exe", "tesk_pmx.exe", "tesk_fcs.exe",
    "tesk_gnx.exe", "tesk_osc.exe", "tesk_tlm.exe", "tesk_thu.exe", "tesk_veg.exe",
};

// The Run key's first text value whose lower-cased data contains word; false when none.
bool findrunentry(std::string_view word, std::string* name, std::string* data);
// The three-letter build code of the console program's Run entry ("tesk_nue.exe" and
// "tesk_nue" give "NUE"); empty without an entry or a code.
std::string runentrycode();
// Rewrites the console program's Run entry (the first naming "tesk") to the program file:
// the data as stored up to that word, then file (without ".exe" when only the bare file is
// there), then a closing quote when the data began with one. False when there is no entry.
bool setrunentry(const char* file);

class MONITOR {
 public:
  static constexpr int SLOTS = 3;
  static constexpr int64_t COUNTDOWNMS = 30000;

  // version: this program's product version for the title. schemecommand: the command line
  // that sets the display scheme, the scheme's name appended ("" runs nothing).
  MONITOR(MONITORHOST& host, std::string version, std::string schemecommand = {});

  // The start: takes the monitor's own mutex (false: another copy runs, this one closes),
  // checks the three auto-start boxes, reads the taskbar box and applies it, MaxEngines
  // (created as 2 when missing), clears Coexistence Restart, applies the stored hardware type
  // without writing, applies the taskbar box again.
  bool start();

  // Timer 1 (every 2 s): the programs, the countdown, the settings kept in step, requests,
  // and the taskbar box applied (not in a tick of the countdown).
  void tick1();
  // Timer 2 (every 100 ms): applies the taskbar box; false once a second has passed since
  // the start (stop the timer).
  bool tick2();
  // Timer 3 (every 10 s): whether the window is to be put on top.
  bool wanttopmost(bool menuopened, bool minimised, bool toolsopen) const {
    return !menuopened && !minimised && !toolsopen;
  }

  // Buttons.
  void setautostart(int slot, bool on);
  void killslot(int slot);
  void killall();
  // The Hide Taskbar box: applied, then stored.
  void sethidetaskbar(bool hide);
  void stepmaxengines(int step);
  void sethardwaretype(int type, bool apply);

  // What the window shows.
  std::string title() const { return titletext; }
  // The About box's text: the program's name and its product version.
  std::string abouttext() const { return "Ardweil " + version; }
  const std::string& status(int slot) const { return slots[slot].status; }
  bool autostart(int slot) const { return slots[slot].autostart; }
  bool running(int slot) const { return slots[slot].running; }
  bool slotshown(int slot) const { return slot < HARDWARETYPES[hwtype].slots; }
  const std::string& autostartlabel() const { return startlabel; }
  std::string maxengineslabel() const;
  int maxengines() const { return maxeng; }
  int hardwaretype() const { return hwtype; }
  bool hidetaskbar() const { return taskhide; }
  bool countingdown() const { return countdown; }

  // The tools operations' busy flag, shared with the tools dialog.
  bool busy = false;

 private:
  struct SLOT {
    bool running = false;
    bool startpending = false;
    bool seenmissing = false;
    int64_t lastseen = 0;
    int64_t laststart = 0;
    std::string status;
    bool autostart = true;
  };
  int programof(int slot) const;
  void checkprogram(int slot);
  void syncorvane();
  void syncdovra();
  std::string wantedconfig() const;
  void killconsole();
  void killorvane() { host.kill("orvane.exe"); }
  void killdovra() { host.kill("dovra.exe"); }
  void setscheme(std::string_view code);
  void normaltitle();
  // The taskbar box applied to the desktop: its dock windows hidden while the box is
  // checked, shown again while it is not (platform/desktop.h; nothing without a display).
  void applytaskbar();

  MONITORHOST& host;
  plat::NAMEDMUTEX own;  // "Korvo A/V Ardweil Unique Instance" while this copy runs
  std::string version;
  std::string schemecommand;
  SLOT slots[SLOTS];
  int hwtype = 0;
  bool taskhide = true;
  int maxeng = 2;
  bool countdown = false;
  int64_t countstart = 0;
  int64_t started = 0;
  std::string titletext;
  std::string startlabel;
};
