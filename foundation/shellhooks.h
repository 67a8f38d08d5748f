// The program's hooks for the lower layers. The foundation and the core reach the main
// window, the debug window, the page views and the engine only through this record, which
// the program fills and installs once at start-up (before it starts any work thread). A
// null hook, or no record at all, reads as the quiet answer noted beside each field.
#pragma once

#include <atomic>
#include <cstdint>

// What the trace facility reads of the debug window (read without a lock).
struct DEBUGVIEW {
  bool shown = false;    // the window is on screen
  bool enabled = false;  // its output is switched on
  int category = 0;      // the one debug-print category it shows
};

struct SHELLHOOKS {
  // The main window's close state: 0 while the program runs normally. Null: 0.
  int (*closestate)() = nullptr;
  // Fills the debug window's fields; false when there is no debug window. Null: false.
  bool (*readdebugwindow)(DEBUGVIEW* out) = nullptr;
  // Hands a line to the debug window, which filters it and queues a copy to its own
  // thread. Any thread. Null: the line is dropped.
  void (*debugaddline)(int category, const char* text) = nullptr;
  // Brings the debug window, when it exists, to the top without moving or sizing it.
  void (*raisedebugwindow)() = nullptr;
  // Places the main window topmost (true, without activating it) or at the top of the
  // normal window order (false); never moves or sizes it.
  void (*placemainwindow)(bool topmost) = nullptr;
  // A debug command on the page views ('f', 'v': show or hide them all; 'h': redraw).
  void (*pagecommand)(char key) = nullptr;
  // The attached engine's command operation; does nothing while no engine is attached.
  void (*enginecommand)(int code) = nullptr;
  // True once the core has begun to close (the flag only ever goes from false to true).
  // Null: false.
  bool (*corecloses)() = nullptr;
  // Dispatches every window message waiting for the calling thread; when maxwaitms is not
  // 0 and none is waiting, first waits up to maxwaitms for one. Null: no messages.
  void (*pumpmessages)(uint32_t maxwaitms) = nullptr;
  // Delivers a window message of the program's own screens (the configuration screen's
  // buttons) to the main window with its parameter (1 press, 0 release). Main window's
  // thread. Null: dropped.
  void (*windowmessage)(int message, int param) = nullptr;
  // The profile name of the running build (its key below the programs' registry key).
  // Null: no profile, so writes to the own profile do nothing.
  const char* (*profilename)() = nullptr;

  // ---- The parameter dialog's single-parameter operations, for the settings pages. Any
  // thread; they take the parameter lock (a leaf after the console lock). ----
  // The row count; for a row below it fills each given out-parameter: the description, the
  // settings-page type text and the value text (256 bytes). Null: 0.
  int (*parminfo)(int row, const char** description, const char** typetext,
                  char* value) = nullptr;
  // For a row below the row count fills each given out-parameter (the bound variable's
  // address, the type, bounds, flags and page) and returns the value as a double; 0.0
  // otherwise. Null: 0.0.
  double (*getparm)(int row, const void** value, int* type, double* minimum, double* maximum,
                    uint32_t* flags, int* page) = nullptr;
  // Stores a double into a row below the row count (octet: the byte of an IP Address
  // row). Null: nothing.
  void (*setparm)(int row, double value, int octet) = nullptr;
};

// The installed record, or nullptr. Any thread.
inline std::atomic<const SHELLHOOKS*> installedhooks{nullptr};

// Installs hooks (nullptr removes them); the record must outlive its installation. Returns
// the previous record.
inline const SHELLHOOKS* setshellhooks(const SHELLHOOKS* hooks) {
  return installedhooks.exchange(hooks, std::memory_order_acq_rel);
}

inline const SHELLHOOKS* shellhooks() { return installedhooks.load(std::memory_order_acquire); }
