// The console's archives and what is done with them: console software ("Dudedevuvor "
// name ".zip"), panel firmware images ("Zozadudirev " name ".bin") and edit-panel layouts
// ("Vezorezizivu " name ".zip") kept in one archive folder; their list with its sort keys,
// the import from drives, the size and install of a software archive over the program
// folder, the patch folders run after an install, and the export of the edit panel.
//
// Nothing here needs the console core: folders are paths of this file system, progress and
// stop requests go through ARCHIVEPROGRESS, failures are answered (and traced where the
// text says so), so the monitor program links this as well as the console program.
//
// Safety rules kept throughout:
//   - a file or folder name holding '\' or a control character is skipped (through the path
//     mapper it would lead elsewhere); symbolic links are never followed;
//   - an archive entry never writes outside the target folder (no "..", no absolute name,
//     no path through a symbolic link), and such an entry fails the whole install;
//   - an install extracts everything into a staging folder inside the target first and moves
//     it into place only when every entry extracted; a failure (or a stop) before that leaves
//     the installed files as they were, and a failed move puts back every move made before;
//   - an import copies to a temporary name and links the whole file into place without
//     overwriting; a failed copy leaves nothing;
//   - a patch script runs only from a real folder, as a real file of this user (or root)
//     that neither group nor others may write.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ---- Kinds, names and the list ----

enum ARCHIVEKIND : int { ARCHIVE_SOFTWARE = 0, ARCHIVE_FIRMWARE = 1, ARCHIVE_LAYOUT = 2 };

struct ARCHIVEKINDROW {
  const char* prefix;  // the file title's start, compared with case
  const char* suffix;  // the extension, compared without case
};
inline constexpr ARCHIVEKINDROW ARCHIVEKINDS[] = {
    {"Dudedevuvor ", ".zip"},
    {"Zozadudirev ", ".bin"},
    {"Vezorezizivu ", ".zip"},
};

// One archive of the list: the name (the file title after the kind's prefix, without its
// extension) and the key it sorts by.
struct ARCHIVEENTRY {
  std::string name;
  std::string key;
};

// True when a name found in a folder may be used: not empty, not "." or "..", no '\' and no
// control character (bytes below 0x20 and 0x7F).
bool safefilename(std::string_view name);

// The software key: the two version numbers the name holds (each up to four parts, every
// part counted in a field of 100000) as "%020llu %020llu " larger first (one version: it
// and 0; none: 0 and 0), then the rest of the name after the last version without leading
// blanks; at most 4096 characters.
std::string softwarekey(std::string_view name);
// The firmware key: the name with every number that follows a '.' written with at least
// six digits (leading zeros); at most 4094 characters.
std::string firmwarekey(std::string_view name);
// The list's comparator: the case-insensitive comparison of b's key with a's (descending
// key order); < 0 when a comes first.
int comparearchivenames(const ARCHIVEENTRY& a, const ARCHIVEENTRY& b);

// The archives of a kind in folder, newest first: files (not links) whose name begins with
// the kind's prefix and ends in its suffix. Layouts: only names holding " <enginecode> "
// (lower case, compared with case); their key is the name itself. A missing folder lists
// nothing.
std::vector<ARCHIVEENTRY> listarchives(const std::string& folder, ARCHIVEKIND kind,
                                       std::string_view enginecode = {});

// ---- Progress of the long operations ----

// Shared between the thread doing the work and the page that shows it: the counters are
// read by any thread; step and pause are called on the working thread.
struct ARCHIVEPROGRESS {
  std::atomic<uint64_t> total{0};  // bytes of an install, patches of a patch run
  std::atomic<uint64_t> done{0};
  std::atomic<int> items{0};  // archives imported, files installed
  // After every copied, extracted or run item (the page redraw and message pump).
  std::function<void()> step;
  // Waits up to ms milliseconds; true when a stop was asked for (the work then ends as soon
  // as it safely can). Without one: sleeps, never stopped.
  std::function<bool(uint32_t ms)> pause;

  void stepped() const {
    if (step) step();
  }
  bool stopped() const { return pause && pause(0); }
};

// ---- Import ----

struct IMPORTRESULT {
  int copied = 0;  // archives now in the archive folder
  int failed = 0;  // archives whose copy failed (nothing of them left behind)
};
// Copies the archives of folder (and, when recursive, of its sub-folders; links are not
// followed) whose name begins with prefix (with case) and ends in ".zip" or ".bin" (without
// case) into archivefolder (created when missing), never over a file of the same name: a
// file already there is neither copied nor counted. Each copy counts progress.items and
// calls progress.step. The working thread.
IMPORTRESULT importarchives(const std::string& folder, bool recursive, const std::string& prefix,
                            const std::string& archivefolder, ARCHIVEPROGRESS& progress);
// How many archives importarchives would copy now. Any thread.
int countarchives(const std::string& folder, bool recursive, const std::string& prefix,
                    const std::string& archivefolder);

// ---- Install ----

// The sum of the uncompressed sizes of all entries (the install progress's total: the bytes
// the extraction writes, not the compressed sizes it reads); 0 when the archive cannot be
// opened.
uint64_t archivesize(const std::string& archive);

enum class INSTALLRESULT {
  DONE,       // every file is in place
  NOARCHIVE,  // the archive could not be opened: nothing changed
  FAILED,     // an entry could not be extracted or is unsafe: nothing changed
  STOPPED,    // a stop came before the files were moved into place: nothing changed
  UNDONE,     // a move into place failed: every move made was put back
};

struct INSTALLOPTIONS {
  bool keepnewer = false;  // keep the newer of an installed and an extracted file
  bool developer = false;  // write every file as "___" + its file name beside the installed one
  // The pseudo-random numbers of the spare names (low 15 bits used); null: nextrandom.
  std::function<uint32_t()> random;
};

struct INSTALLREPORT {
  INSTALLRESULT result = INSTALLRESULT::NOARCHIVE;
  std::string reason;  // what failed, for the error report; empty when done
};

// Extracts the archive over the program folder target. Folder entries are skipped. For
// each file, in the archive's order, once all extracted: an installed "*.exe" or "*.dll" of
// the entry's name is moved aside to "$$_" + its file name (an old one of that name removed);
// with keepnewer an installed file of the target name goes to target + "!!" while the new
// one takes its place, then the newer of the two keeps the name, the older goes to a spare
// name "<name without extension, cut at its last '^'>^NNNN.<extension>" (30 tries; with none
// free the older keeps its name) and equal times drop the backup. progress.total is the
// archive's size; each extracted file adds its size to progress.done, counts
// progress.items and calls progress.step. The working thread.
// Staged first and moved in only when every entry came out: a bad archive, an unsafe name
// or a stop must not leave a console half old and half new that may not start.
INSTALLREPORT installarchive(const std::string& archive, const std::string& target,
                             const INSTALLOPTIONS& options, ARCHIVEPROGRESS& progress);

// The spare name of path for number n (0..9999); see installarchive.
std::string sparename(const std::string& path, unsigned n);

// ---- Patches ----

struct PATCHREPORT {
  bool keyopen = false;  // the record key could be opened or created
  int run = 0;           // patches that ran and ended with exit status 0 (recorded)
  int failed = 0;        // patches refused, not started or ended otherwise (not recorded)
  bool stopped = false;  // a stop ended the run (the running patch was ended)
};
// Only a patch that succeeded is recorded, so a failed one runs again at the next install
// rather than being skipped for good.
// Runs the new patch folders of pattern "<folder>\<prefix>*" (the folder relative to
// workfolder): every real sub-folder whose name begins with prefix (without case) and has
// no value under the registry key regkey, at most 100, in descending name order. Each runs
// "/bin/sh patchexec.bat" in its own folder, waited for in steps of 10 s with the trace
// "waiting for patch exec" after each; only an exit status of 0 is recorded, as the value
// named after the folder with "Installed YYYY/MM/DD hh:mm:ss" (UTC). progress.total is the
// count + 1, progress.done the position of the running patch. A stop ends the running patch
// (its process group) and the run. The working thread.
PATCHREPORT installpatches(const std::string& workfolder, const std::string& pattern,
                           const std::string& regkey, ARCHIVEPROGRESS& progress);

// ---- Edit-panel export and configuration clean-up ----

// Packs the ".ecf" tabs of folder\edit00 to edit02 below root (not those whose name starts
// with '~', no links) into a new archive under the names "<folder>\editNN\<file>", written
// whole or not at all. False when the archive could not be written.
bool packeditpanel(const std::string& archive, const std::string& root, const std::string& folder);
// Copies a file to folder under its own name, replacing a file there, whole or not at all.
bool copyfileinto(const std::string& file, const std::string& folder);
// Removes the files matching "<prefix>*<suffix>" (prefix with case, suffix without) in folder
// and all its sub-folders (links not followed); the number removed.
int removematching(const std::string& folder, std::string_view prefix, std::string_view suffix);
