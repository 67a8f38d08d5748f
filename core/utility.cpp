// The Utility Thread and what it runs: software installs with the patch run, extractions
// keeping newer files, the edit-panel export and commands; the archive import from drives.
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <climits>

#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "platform/drives.h"
#include "platform/pathmap.h"
#include "platform/process.h"
#include "platform/ticks.h"

#ifndef KVX_DEVFOLDER
#define KVX_DEVFOLDER "kvxdevelop"
#endif

namespace {

constexpr const char* PATCHKEY = "Software\\Korvo AV Tesk\\Patches";

// The program folder as a path of this file system (the working folder).
std::string programfolder() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? cwd : ".";
}

// The running program's path contains the developer folder as one of its folders.
bool developerbuild() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  std::string path(exe, size_t(n));
  for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string segment = std::string("/") + KVX_DEVFOLDER + "/";
  for (char& c : segment) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return segment.size() > 2 && path.find(segment) != std::string::npos;
}

// The progress callbacks of work on a thread: a redraw of the dialog page per item, and
// the thread's stop event as the stop request (none without a thread).
void setprogress(VORTHANE& core, ARCHIVEPROGRESS& p, WORKTHRD* thread, bool pump) {
  p.step = [&core, pump] {
    core.showdialogpage();
    if (pump) waitpumping(0);
  };
  if (thread)
    p.pause = [thread](uint32_t ms) { return thread->stopevent()->wait(ms); };
  else
    p.pause = nullptr;
}

// A job not started is said as the failures of the jobs themselves are: traced, and entered on
// the errors page as error 4 with what it was to work on.
void refusejob(VORTHANE& core, int n, const char* text, const char* reason) {
  const char* what = text != nullptr ? text : "";
  trace("Utility job %d (%.512s) not started: %s", n, what, reason);
  char entry[sizeof(LISTROW::text)];
  snprintf(entry, sizeof entry, "%.160s: not started, %s", what, reason);
  core.reporterror(4, entry, 1);
}

}  // namespace

unsigned UTILITYJOB::run(WORKTHRD* thread) { return core->utilitythread(thread); }

bool VORTHANE::startutilityjob(int n, const char* text, std::vector<std::string> args) {
  if (n == UTILJOB_NONE) return false;
  int pending = UTILJOB_NONE;
  if (!utilityjob.number.compare_exchange_strong(pending, n)) {
    // A job left running by an earlier starter's wait keeps the thread until it ends.
    refusejob(*this, n, text, "an earlier job still runs");
    return false;
  }
  utilityjob.text = text ? text : "";
  utilityjob.args = std::move(args);
  utilityjob.core = this;
  utilityjob.cleared.reset();
  // The thread of the last job has cleared it and is at its end (the number is the last it
  // writes); it is freed first.
  if (!utilityjob.thread.endwithin(threadendlimit()) ||
      !utilityjob.thread.start(&utilityjob, &UTILITYJOB::run, threadlist, "Utility Thread")) {
    utilityjob.number.store(UTILJOB_NONE);
    refusejob(*this, n, text, "the Utility Thread cannot start");
    return false;
  }
  // The job's end sets cleared, so the wait ends with the job rather than a full second
  // later; the second stays as the longest the messages go unpumped.
  const uint32_t limit = utilityjob.waitlimitms;
  const int64_t begin = plat::performancecounter();
  const int64_t tickspermilli = plat::performancefrequency() / 1000;
  while (utilityjob.number.load() == n) {
    waitpumping(0);
    const int64_t waited = (plat::performancecounter() - begin) / tickspermilli;
    if (waited >= limit) {
      trace("Utility job %d did not end within %s; left running", n, LIMITTEXT(limit).text());
      break;
    }
    utilityjob.cleared.wait(uint32_t(std::min<int64_t>(1000, limit - waited)));
  }
  return true;
}

unsigned VORTHANE::utilitythread(WORKTHRD* thread) {
  // Marked blocking for the whole job: a stop of the thread list takes the forced path (traced
  // "Forced stop thread", exit code 1) instead of waiting for the job to end by itself. The
  // thread is not killed: every wait of an install and of a patch run looks at the stop event,
  // so the job ends at its next file or within 100 ms of its patch's wait.
  if (thread != nullptr) thread->setblocking(true);
  const int job = utilityjob.number.load();
  const std::string& text = utilityjob.text;
  switch (job) {
    case UTILJOB_INSTALL:
      // Patches are written for the new programs: after a failed install they would patch the old ones.
      if (installsoftware(text.c_str(), false, thread)) installpatches("patches\\patch*", thread);
      break;
    case UTILJOB_EXTRACT:
      installsoftware(text.c_str(), true, thread);
      break;
    case UTILJOB_EXPORT: {
      const ENGINEKINDNAMES* names = enginekindnames(workingconfig.enginefilekind);
      char folder[300];
      snprintf(folder, sizeof folder, "Zembo\\cfg\\%.256s", names ? names->code : "");
      exporteditpanel(text.c_str(), folder);
      break;
    }
    case UTILJOB_COMMAND: {
      const std::vector<std::string>& args = utilityjob.args;
      if (args.empty()) {
        // The one command without an argument vector: the clean-up of old tabs, done here.
        if (strncasecmp(text.c_str(), "del ", 4) == 0 && text.find("~*.ecf") != std::string::npos) {
          int removed = removeoldconfigs();
          trace("Utility command %s: %d files removed", text.c_str(), removed);
        } else {
          trace("Utility command %s not run: no argument vector", text.c_str());
        }
        break;
      }
      pid_t pid = plat::spawnprocess(args, "", false);
      if (pid < 0) {
        trace("Utility command %s could not be started", args[0].c_str());
        break;
      }
      trace("Utility command %s started, process %d", args[0].c_str(), int(pid));
      plat::reapprocess(pid, [name = args[0]](int status) {
        logstamped("Utility command %s ended with exit status %d", name.c_str(), plat::exitcodeof(status));
      });
      break;
    }
    default:
      break;
  }
  if (thread != nullptr) thread->setblocking(false);
  utilityjob.number.store(UTILJOB_NONE);
  utilityjob.cleared.set();
  return 0;
}

bool VORTHANE::installsoftware(const char* path, bool keepnewer, WORKTHRD* thread) {
  const std::string archive = plat::mappath(path ? path : "");
  INSTALLOPTIONS options;
  options.keepnewer = keepnewer;
  options.developer = developerbuild();
  ARCHIVEPROGRESS& p = archives.progress;
  p.items.store(0);
  setprogress(*this, p, thread, false);
  INSTALLREPORT r = installarchive(archive, programfolder(), options, p);
  if (r.result == INSTALLRESULT::DONE) {
    trace("Installed %s", archive.c_str());
    return true;
  }
  trace("Install of %s failed: %s", archive.c_str(), r.reason.c_str());
  reporterror(4, (std::string(path ? path : "") + ": " + r.reason).c_str(), 1);
  return false;
}

bool VORTHANE::installpatches(const char* pattern, WORKTHRD* thread) {
  ARCHIVEPROGRESS& p = archives.progress;
  setprogress(*this, p, thread, false);
  PATCHREPORT r = ::installpatches(programfolder(), pattern ? pattern : "", PATCHKEY, p);
  if (r.failed > 0) reporterror(4, "Patch failed", 1);
  return r.keyopen;
}

uint64_t VORTHANE::archivesize(const char* path) { return ::archivesize(plat::mappath(path ? path : "")); }

std::string VORTHANE::archivefolder() const {
  std::string folder = plat::mappath("..\\Archive");
  return folder.empty() ? "../Archive" : folder;
}

// False after a failure, so a caller can tell the drive holds no copy; failures of the
// install, patch, import and export work are entered on the errors page for the user.
bool VORTHANE::exporteditpanel(const char* archive, const char* folder) {
  const std::string target = plat::mappath(archive ? archive : "");
  if (target.empty() || !packeditpanel(target, ".", folder ? folder : "")) {
    trace("Edit panel export to %s failed", archive ? archive : "");
    reporterror(4, archive ? archive : "", 1);
    return false;
  }
  for (const plat::DRIVE& d : plat::listdrives()) {
    if (d.kind != plat::DRIVEKIND::REMOVABLE) continue;
    if (!copyfileinto(target, d.root)) {
      trace("Edit panel copy to %c: failed", d.letter);
      reporterror(4, archive, 1);
      return false;
    }
    break;
  }
  return true;
}

void VORTHANE::countdrivearchives(ARCHIVEKIND kind) {
  int removable = 0, cdrom = 0, network = 0;
  const std::string into = archivefolder();
  for (const plat::DRIVE& d : plat::listdrives()) {
    const char* prefix = ARCHIVEKINDS[kind].prefix;
    switch (d.kind) {
      case plat::DRIVEKIND::REMOVABLE: removable += countarchives(d.root, true, prefix, into); break;
      case plat::DRIVEKIND::CDROM: cdrom += countarchives(d.root, true, prefix, into); break;
      case plat::DRIVEKIND::REMOTE: network += countarchives(d.root, false, prefix, into); break;
      default: break;
    }
  }
  archives.onremovable.store(removable);
  archives.oncdrom.store(cdrom);
  archives.onnetwork.store(network);
}

IMPORTRESULT VORTHANE::importarchives(const std::string& folder, bool recursive,
                                      const char* prefix) {
  ARCHIVEPROGRESS& p = archives.progress;
  setprogress(*this, p, nullptr, true);
  return ::importarchives(folder, recursive, prefix != nullptr ? prefix : "", archivefolder(), p);
}

int VORTHANE::importdrives(ARCHIVEKIND kind) {
  archives.progress.items.store(0);
  int copied = 0, failed = 0;
  for (const plat::DRIVE& d : plat::listdrives()) {
    if (d.kind == plat::DRIVEKIND::FIXED) continue;
    const IMPORTRESULT r =
        importarchives(d.root, d.kind != plat::DRIVEKIND::REMOTE, ARCHIVEKINDS[kind].prefix);
    copied += r.copied;
    failed += r.failed;
  }
  archives.imported.store(copied);
  if (failed > 0) reporterror(4, "Archive import", 1);
  return copied;
}

int VORTHANE::removeoldconfigs() {
  const std::string folder = plat::mappath("Zembo\\cfg");
  return folder.empty() ? 0 : removematching(folder, "~", ".ecf");
}
