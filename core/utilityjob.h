// The core's long background work: the one pending Utility Thread job (install software then
// patches, install an archive keeping newer files, export the edit panel, run a command),
// the archive list the versions pages show with its import counters and progress, and the
// program codes whose installed versions the software page lists.
//
// The job number and text are written by the starting thread before the thread starts and
// read by the Utility Thread, which clears the number when the job is done; the starter waits
// for that (VORTHANE::startutilityjob). The archive list, its top and cursor belong to the
// thread that handles the page keys.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "foundation/archives.h"
#include "foundation/workthread.h"
#include "platform/event.h"

class VORTHANE;

constexpr int UTILJOB_NONE = 0;
constexpr int UTILJOB_INSTALL = 1;  // install software (job text: the archive), then patches
constexpr int UTILJOB_EXTRACT = 2;  // install an archive keeping newer files
constexpr int UTILJOB_EXPORT = 3;   // export the edit panel (job text: the new archive)
constexpr int UTILJOB_COMMAND = 4;  // run a command (argument vector), not awaited

// How long the starter waits for a job: an install or an export takes a few minutes at most
// (a patch that takes long is traced every 10 s meanwhile); a job still running after 30 min
// is stuck, and the starter goes on without it.
constexpr uint32_t UTILITYWAIT_MS = 30 * 60 * 1000;

struct UTILITYJOB {
  std::atomic<int> number{UTILJOB_NONE};
  // The starter's longest wait for the job (UTILITYWAIT_MS; tests set less). Read by the
  // starter only.
  uint32_t waitlimitms = UTILITYWAIT_MS;
  std::string text;               // the archive path (jobs 1-3) or the command text (job 4)
  std::vector<std::string> args;  // job 4: the program and its arguments, run without a shell
  plat::EVENT cleared{true, false};  // set when the thread cleared the job
  WORKTHREAD<UTILITYJOB> thread;     // "Utility Thread", started again for every job
  VORTHANE* core = nullptr;
  unsigned run(WORKTHRD* thread);
  UTILITYJOB() = default;
  // Takes the thread out of the process's thread list; its member then stops and joins it.
  ~UTILITYJOB() { threadlist.remove(&thread); }
  UTILITYJOB(const UTILITYJOB&) = delete;
  UTILITYJOB& operator=(const UTILITYJOB&) = delete;
};

// The program codes and their program files below the program folder (index order).
constexpr int PROGRAMCODES = 15;
struct PROGRAMCODE {
  const char* code;
  const char* file;  // a printf form taking the code for "tesk_%.10s.exe"
};
inline constexpr PROGRAMCODE PROGRAMFILES[PROGRAMCODES] = {
    {"MONITOR", "Ardweil\\ardweil.exe"}, {"ZEMBO", "tesk_nue.exe"}, {"MONORV", "MonOrv\\orvane.exe"},
    {"PMX", "tesk_%.10s.exe"},           {"LGC", "tesk_%.10s.exe"}, {"TLM", "tesk_%.10s.exe"},
    {"STP", "tesk_%.10s.exe"},           {"NUE", "tesk_%.10s.exe"}, {"HUI", "tesk_%.10s.exe"},
    {"GNX", "tesk_%.10s.exe"},           {"PEA", "tesk_%.10s.exe"}, {"THU", "tesk_%.10s.exe"},
    {"FCS", "tesk_%.10s.exe"},           {"VEG", "tesk_%.10s.exe"}, {"OSC", "tesk_%.10s.exe"},
};

// The archive list with its top and cursor and the import counters are one record: the
// versions pages and the import job share it, the counters atomic for the job's thread.
struct ARCHIVESTATE {
  std::vector<ARCHIVEENTRY> list;  // the list last scanned, newest first
  int top = 0;                     // first entry shown
  int cursor = 0;                  // selected entry (absolute index)
  std::string installed[PROGRAMCODES];  // installed version per program code
  bool versionsread = false;
  // Archives found on removable, CD-ROM and network drives, and archives imported.
  std::atomic<int> onremovable{0}, oncdrom{0}, onnetwork{0}, imported{0};
  ARCHIVEPROGRESS progress;  // installs, extractions and patch runs
};
