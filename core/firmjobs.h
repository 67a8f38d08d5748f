// The panel firmware job table: the connected panels with their reported versions, the
// panels the current job processes and the programming thread of each.
//
// The table is built and the threads started on the thread that handles the dialog key
// (VORTHANE::startfirmwareupdate); a programming thread sets only its own record's
// connected and failed flags and, under the record's lock, its programming object; the
// dialog page reads them while it redraws (from any thread). The reported versions are
// written by the panels' version reports and read by listpanels under versionlock. The
// job's end is taken once: the job mode is swapped to 0 and only the caller that swapped it acts.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/bindhw.h"
#include "foundation/critsect.h"
#include "foundation/fwversion.h"
#include "foundation/workthread.h"

struct FWPANEL;

// The work-thread data of one panel's programming ("Firmware Update %d.%d").
struct FIRMPROGDATA {
  FWPANEL* panel = nullptr;
  WORKTHREAD<FIRMPROGDATA> thread;
  // Programs the record's panel with its image in its mode. On the thread.
  unsigned run(WORKTHRD* thread);
  FIRMPROGDATA() = default;
  // Takes the thread out of the process's thread list; its member then stops and joins it.
  ~FIRMPROGDATA() { threadlist.remove(&thread); }
  FIRMPROGDATA(const FIRMPROGDATA&) = delete;
  FIRMPROGDATA& operator=(const FIRMPROGDATA&) = delete;
};

struct FWPANEL {
  std::atomic<uint8_t> selected{0};   // processed by the current job
  std::atomic<uint8_t> connected{0};  // its thread connected to the panel
  std::atomic<uint8_t> failed{0};     // its thread failed
  int mode = 0;                       // the job's mode
  uint8_t address[4] = {};            // 10.10.<group>.<unit>, network order
  FWVERSION version;                  // reported by the panel
  std::string path;                   // the image
  FIRMPROGDATA data;
  // The panel's programming while its thread programs it, and the reading of its state:
  // set and cleared by the programmer under lock (which it also holds while it deletes the
  // object), read through programstate under the same lock.
  CRITSECT lock;
  void* programming = nullptr;                                    // guarded by lock
  int (*readprogramming)(void* programming, float* progress) = nullptr;  // guarded by lock
  // The programming object's state (FWSTATE_*) and, in the busy states, its progress in
  // percent; 0 when the panel has none. Takes lock. Any thread.
  int programstate(float* progress);
};

// Programming states the progress page tells apart: the busy ones (connecting, writing,
// comparing); every other state of a programming object counts its panel as processed.
constexpr int FWSTATE_CONNECTED = 1, FWSTATE_PROGRAMMING = 5, FWSTATE_VERIFYING = 8;
inline bool fwstatebusy(int state) {
  return state == FWSTATE_CONNECTED || state == FWSTATE_PROGRAMMING || state == FWSTATE_VERIFYING;
}

// The end of a firmware job, as the caller that took it found it.
struct FIRMWAREEND {
  int mode = 0;  // the job's mode; 0 when the end was not taken
  // "Panel IP address %s  Version %d. %d. %d" (dotted address, the first three version
  // numbers) of every processed panel that failed, in table order.
  std::vector<std::string> failures;
};

constexpr int FWPANELS_MAX = 50;
constexpr int FWMODE_NONE = 0, FWMODE_UPDATE = 1, FWMODE_OVERWRITE = 2, FWMODE_VERIFY = 3;
// The image check: least size and the first 20 bytes.
constexpr uint64_t FWIMAGE_MINSIZE = 3000000;
inline constexpr uint8_t FWIMAGE_SIGNATURE[20] = {0x4E, 0x71, 0x46, 0xFC, 0x27, 0x00, 0x2E,
                                                  0x7C, 0x00, 0x00, 0x00, 0x00, 0x4E, 0x7B,
                                                  0xF8, 0x01, 0x23, 0xCF, 0x00, 0x0E};

// The programming of one panel, installed by the panel link before the start (null: the
// panel is marked failed). Runs on the panel's thread; sets the entry's connected and failed
// bytes and sets `programming` (under the entry's lock) while it programs.
extern unsigned (*firmwareprogrammer)(FWPANEL& panel, WORKTHRD* thread);

struct FIRMWAREJOBS {
  FWPANEL panels[FWPANELS_MAX];
  int count = 0;                   // panels in the table
  std::atomic<int> toprocess{0};   // panels the current job processes
  std::atomic<int64_t> lastjob{0}; // counter time the last job ended without failures
  // The versions the panels reported, by group and unit: the console's one table of them.
  CRITSECT versionlock;
  FWVERSION reported[HW_GROUPS][HW_UNITS];
};
