// Archive lists, import, install, patches and the edit-panel export (foundation/archives.h).
#include "foundation/archives.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "foundation/zipreader.h"
#include "foundation/zipwriter.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/savefile.h"

namespace {

// Compares against the ASCII digits directly, so the result does not depend on the locale and a
// negative char is simply not a digit.
bool isdigitc(char c) { return c >= '0' && c <= '9'; }

bool endswithnocase(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && strncasecmp(s.data() + s.size() - end.size(), end.data(), end.size()) == 0;
}

bool startswithnocase(std::string_view s, std::string_view start) {
  return s.size() >= start.size() && strncasecmp(s.data(), start.data(), start.size()) == 0;
}

// The entries of a folder with their kinds, links marked and never followed.
struct DIRITEM {
  std::string name;
  bool folder = false;
  bool file = false;  // a regular file
};

// Appends to out and leaves what is already there. "." and ".." fall out through safefilename, and
// a link, socket or device is dropped because AT_SYMLINK_NOFOLLOW reports the entry itself, which
// is then neither folder nor regular file. The recursive walks below rely on this: they cannot
// leave the tree or loop through a link. False means the folder could not be opened, which callers
// that ignore the result treat as an empty folder.
bool readfolder(const std::string& folder, std::vector<DIRITEM>& out) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return false;
  while (dirent* e = readdir(dir)) {
    std::string_view n = e->d_name;
    if (!safefilename(n)) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    DIRITEM item{std::string(n), S_ISDIR(st.st_mode), S_ISREG(st.st_mode)};
    if (item.folder || item.file) out.push_back(std::move(item));
  }
  closedir(dir);
  return true;
}

// An empty a gives b unchanged, so a relative path stays relative to the current folder instead of
// becoming "/b".
std::string joinpath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  return a.back() == '/' ? a + b : a + "/" + b;
}

// Uses lstat, so a link whose target is gone still counts as present and its name is not taken for
// free.
bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// Copies src into a new file dst written whole; false (nothing left) on any failure and
// when dst exists (mode NOREPLACE).
bool copywhole(const std::string& src, const std::string& dst, plat::SAVEMODE mode) {
  // O_NOFOLLOW makes the open fail when src itself is a link, in line with readfolder, which does
  // not list links.
  int in = open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  plat::SAVEFILE out(dst.c_str(), mode);
  bool ok = out.file() != nullptr;
  // From the heap, uninitialised: a buffer of every thread's own would be cleared at the
  // start of every thread of the process.
  constexpr size_t BUFFERSIZE = size_t{1} << 16;
  const auto buffer = std::make_unique_for_overwrite<char[]>(BUFFERSIZE);
  while (ok) {
    ssize_t got = read(in, buffer.get(), BUFFERSIZE);
    // An interrupted read has delivered nothing and is repeated. A result of 0 is the end of the
    // file and leaves ok true, while a negative one clears it, so a partly read source is
    // discarded rather than committed.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (fwrite(buffer.get(), 1, size_t(got), out.file()) != size_t(got)) ok = false;
  }
  close(in);
  if (!ok) {
    out.discard();
    return false;
  }
  return out.commit();
}

}  // namespace

// Checks a single path component: a '/' is not refused here, so callers split at it first, as
// safeentryname does. Bytes of 0x80 and above pass, which lets UTF-8 names through.
bool safefilename(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '\\') return false;
  return true;
}

// ---- Keys ----

std::string softwarekey(std::string_view name) {
  uint64_t versions[2] = {0, 0};
  int found = 0;
  size_t pos = 0, rest = 0;
  const size_t n = name.size();
  while (pos < n && found < 2) {
    if (!isdigitc(name[pos])) {
      ++pos;
      continue;
    }
    uint64_t acc = 0;
    int parts = 0;
    for (;;) {
      uint64_t part = 0;
      while (pos < n && isdigitc(name[pos])) part = part * 10 + uint64_t(name[pos++] - '0');
      if (parts < 4) {
        acc = acc * 100000 + part;
        ++parts;
      }
      if (pos >= n || name[pos] == ' ') break;
      ++pos;  // the separator
      // The character after a part is skipped whatever it is, and the version ends if no digit
      // follows. In "1.2-beta" the '-' is consumed, and the text kept for the key starts at
      // "beta".
      if (pos >= n || !isdigitc(name[pos])) break;
    }
    for (; parts < 4; ++parts) acc *= 100000;
    versions[found++] = acc;
    // Moves with each version found, so text before or between versions does not reach the key.
    // Without a version it stays 0 and the whole name is kept.
    rest = pos;
  }
  while (rest < n && name[rest] == ' ') ++rest;
  char head[48];
  // Twenty digits hold the largest uint64_t, and the zero padding makes a text comparison agree
  // with the numeric one. The larger version goes first, so the order of the two in the name does
  // not matter. The two numbers and two spaces take 42 characters, which fits head.
  snprintf(head, sizeof head, "%020" PRIu64 " %020" PRIu64 " ", std::max(versions[0], versions[1]),
           std::min(versions[0], versions[1]));
  std::string key = head;
  key.append(name.substr(rest));
  if (key.size() > 4096) key.resize(4096);
  return key;
}

// Pads a number that follows a '.' to six digits so that text order matches numeric order: "fw1.9"
// gives "fw1.000009" and "fw1.10" gives "fw1.000010", which compares higher, whereas the plain
// names would compare the other way round. Digits not preceded by a '.' are copied as they stand.
std::string firmwarekey(std::string_view name) {
  std::string key;
  size_t i = 0;
  while (i < name.size() && key.size() < 4094) {
    char c = name[i];
    key += c;
    ++i;
    if (c != '.' || i >= name.size() || !isdigitc(name[i])) continue;
    size_t end = i;
    while (end < name.size() && isdigitc(name[end])) ++end;
    size_t first = i;
    while (first + 1 < end && name[first] == '0') ++first;  // as a number prints
    // Leading zeros were dropped first, so "007" and "7" both end up as "000007". A number of more
    // than six digits is kept at its full length.
    for (size_t w = end - first; w < 6; ++w) key += '0';
    key.append(name.substr(first, end - first));
    i = end;
  }
  // The loop tests the length only between steps, so one padded number can run past the limit and
  // is cut here.
  if (key.size() > 4094) key.resize(4094);
  return key;
}

// The arguments are swapped on purpose: the higher key sorts first, which puts the newest version
// at the top of a list.
int comparearchivenames(const ARCHIVEENTRY& a, const ARCHIVEENTRY& b) {
  return strcasecmp(b.key.c_str(), a.key.c_str());
}

std::vector<ARCHIVEENTRY> listarchives(const std::string& folder, ARCHIVEKIND kind,
                                       std::string_view enginecode) {
  std::vector<ARCHIVEENTRY> out;
  std::vector<DIRITEM> items;
  if (!readfolder(folder, items)) return out;
  const ARCHIVEKINDROW& row = ARCHIVEKINDS[kind];
  const size_t prelen = strlen(row.prefix), suflen = strlen(row.suffix);
  std::string code;
  // The code is wrapped in spaces so that it matches a whole word: "ab" is found in "x ab y" but
  // not in "x abc y". It is lowered here while the file name is searched as written.
  if (kind == ARCHIVE_LAYOUT) {
    code = " ";
    for (char c : enginecode) code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    code += " ";
  }
  for (DIRITEM& item : items) {
    if (!item.file) continue;
    std::string_view n = item.name;
    // The length test comes first because prefix and suffix could otherwise overlap in a short
    // name, and the substr length below would wrap around. The prefix must match in case, the
    // suffix need not.
    if (n.size() < prelen + suflen || n.compare(0, prelen, row.prefix) != 0 ||
        !endswithnocase(n, row.suffix))
      continue;
    std::string name(n.substr(prelen, n.size() - prelen - suflen));
    if (kind == ARCHIVE_LAYOUT && name.find(code) == std::string::npos) continue;
    out.push_back({std::move(name), {}});
  }
  // Keys exist for sorting only, so a list of one entry comes back with its key empty.
  if (out.size() >= 2) {
    for (ARCHIVEENTRY& e : out)
      e.key = kind == ARCHIVE_SOFTWARE ? softwarekey(e.name)
              : kind == ARCHIVE_FIRMWARE ? firmwarekey(e.name)
                                         : e.name;
    // Names that differ only in case compare equal and keep the order in which the folder listed
    // them.
    std::stable_sort(out.begin(), out.end(), [](const ARCHIVEENTRY& a, const ARCHIVEENTRY& b) {
      return comparearchivenames(a, b) < 0;
    });
  }
  return out;
}

// ---- Import ----

namespace {

bool importable(std::string_view name, const std::string& prefix) {
  return name.compare(0, prefix.size(), prefix) == 0 && name.size() >= prefix.size() &&
         (endswithnocase(name, ".zip") || endswithnocase(name, ".bin"));
}

// Calls f with the full path and the bare name of each matching file, in the order the folder
// lists them. A folder that cannot be read is passed over without an error, and the rest of the
// walk goes on.
template <class F>
void walkimportable(const std::string& folder, bool recursive, const std::string& prefix, F&& f) {
  std::vector<DIRITEM> items;
  if (!readfolder(folder, items)) return;
  for (const DIRITEM& item : items) {
    const std::string path = joinpath(folder, item.name);
    if (item.folder) {
      if (recursive) walkimportable(path, true, prefix, f);
    } else if (item.file && importable(item.name, prefix)) {
      f(path, item.name);
    }
  }
}

}  // namespace

namespace {

// The names in the archive folder, lower-cased: a name there in any case counts as present
// (the archive folder's names match without regard to case, as the path mapper's do).
std::vector<std::string> presentnames(const std::string& archivefolder) {
  std::vector<DIRITEM> items;
  readfolder(archivefolder, items);
  std::vector<std::string> out;
  for (const DIRITEM& item : items) {
    std::string n = item.name;
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out.push_back(std::move(n));
  }
  // present() does a binary search, so the list must be sorted, and sorted after the lowering.
  std::sort(out.begin(), out.end());
  return out;
}

bool present(const std::vector<std::string>& names, std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::binary_search(names.begin(), names.end(), name);
}

}  // namespace

IMPORTRESULT importarchives(const std::string& folder, bool recursive, const std::string& prefix,
                            const std::string& archivefolder, ARCHIVEPROGRESS& progress) {
  IMPORTRESULT result;
  // The result is ignored because the folder usually exists already. If it could not be made, the
  // copies below fail and are counted as such.
  mkdir(archivefolder.c_str(), 0777);
  std::vector<std::string> names = presentnames(archivefolder);
  walkimportable(folder, recursive, prefix, [&](const std::string& path, const std::string& name) {
    const std::string target = joinpath(archivefolder, name);
    // Two tests: the list catches the name in another case, and exists catches an entry that
    // readfolder leaves out, such as a link. A name already present is neither copied nor reported
    // as failed.
    if (present(names, name) || exists(target)) return;
    if (copywhole(path, target, plat::SAVEMODE::NOREPLACE)) {
      ++result.copied;
      progress.items.fetch_add(1);
      // Listed again after a copy, so that a file of the same name found later in another
      // subfolder is skipped instead of tried again.
      names = presentnames(archivefolder);
    // Only archives that arrived whole count: the count and the bar tell what can be installed.
    } else if (!exists(target)) {
      // Reached only when the target is still absent. If the copy was refused because someone else
      // created the target meanwhile, the archive is there and this is no failure.
      ++result.failed;
      trace("Archive import failed: %s", path.c_str());
    }
    progress.stepped();
  });
  return result;
}

// Walks the same files with the same name test as importarchives but copies nothing, so it can run
// beforehand to size the work.
int countarchives(const std::string& folder, bool recursive, const std::string& prefix,
                    const std::string& archivefolder) {
  int count = 0;
  const std::vector<std::string> names = presentnames(archivefolder);
  walkimportable(folder, recursive, prefix, [&](const std::string&, const std::string& name) {
    if (!present(names, name)) ++count;
  });
  return count;
}

// ---- Install ----

uint64_t archivesize(const std::string& archive) {
  // Gives the sum of the uncompressed sizes. An archive that cannot be opened gives 0, just like
  // an empty one, and entries that cannot be read add nothing.
  ZIPHANDLE* zip = openzipfile(archive.c_str(), nullptr);
  if (!zip) return 0;
  ZIPENTRY entry{};
  uint64_t sum = 0;
  // Index -1 asks about the archive as a whole, and the entry's index field then holds the number
  // of entries.
  if (getzipentry(zip, -1, &entry) == ZIPRES_OK) {
    const int count = entry.index;
    for (int i = 0; i < count; ++i)
      if (getzipentry(zip, i, &entry) == ZIPRES_OK) sum += entry.unsize;
  }
  // Opened for reading only, so the handle is always a reader: no need to ask which kind.
  closezip(zip);
  return sum;
}

// Puts "^" and four digits before the extension and replaces an earlier such mark: "/t/a^0012.txt"
// with n = 7 gives "/t/a^0007.txt". A dot or caret in a folder name is left alone, and a name
// without an extension gets the mark at its end.
std::string sparename(const std::string& path, unsigned n) {
  const size_t slash = path.rfind('/');
  const size_t filestart = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < filestart) dot = path.size();
  std::string stem = path.substr(0, dot);
  const size_t caret = stem.rfind('^');
  if (caret != std::string::npos && caret >= filestart) stem.resize(caret);
  char number[16];
  snprintf(number, sizeof number, "^%04u", n % 10000);
  return stem + number + path.substr(dot);
}

namespace {

// One file of an install: its relative name in the archive and the staged copy.
struct STAGED {
  std::string name;    // '/'-separated, checked
  uint32_t unixmode = 0;
};

// A checked relative name: components neither empty, "." nor "..", none a control
// character or '\'; the first not the staging folder's.
bool safeentryname(const std::string& name, std::string_view reserved) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  bool first = true;
  // The bound is <= so that a trailing '/' yields one more, empty component, which is refused: for
  // "a/" the second round starts at 2, the size of the name.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string_view part(name.data() + start, end - start);
    if (!safefilename(part)) return false;
    // Compared as a prefix and on the first component only, since the staging folder lies directly
    // below the target.
    if (first && part.substr(0, reserved.size()) == reserved) return false;
    first = false;
    start = end + 1;
  }
  return true;
}

// Creates the folders of rel's parent below root, refusing any existing component that is
// not a real folder (a link would lead out). created gets the folders made, in order.
bool makeparents(const std::string& root, const std::string& rel, std::vector<std::string>& created) {
  // For "a/b/c.txt" this checks or makes "a", then "a/b"; the last component is left to the
  // caller. On failure the folders already made remain in created, so the caller's undo can remove
  // them.
  size_t at = 0;
  for (;;) {
    size_t slash = rel.find('/', at);
    if (slash == std::string::npos) return true;
    const std::string folder = joinpath(root, rel.substr(0, slash));
    struct stat st {};
    if (lstat(folder.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
    } else {
      if (mkdir(folder.c_str(), 0777) != 0) return false;
      created.push_back(folder);
    }
    at = slash + 1;
  }
}

// The moves of an install's commit, put back in reverse order when one fails.
class MOVELOG {
 public:
  explicit MOVELOG(std::string trash) : trash(std::move(trash)) {}
  // Logs a move only once the rename has succeeded, so undo reverses exactly what happened. Rename
  // does not cross file systems, which is why staging and trash lie inside the target folder.
  bool move(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0) return false;
    moves.emplace_back(from, to);
    return true;
  }
  // A file to be removed goes to the trash folder, so that it can come back.
  bool discard(const std::string& path) {
    // Nothing to remove counts as success, so callers can discard a name without testing it first.
    if (!exists(path)) return true;
    char name[32];
    // The number of logged moves serves as the name in the trash. It grows with each successful
    // move, so two discarded files cannot collide.
    snprintf(name, sizeof name, "%zu", moves.size());
    return move(path, joinpath(trash, name));
  }
  // The order must be reversed. After final went to the trash and the staged file took its place,
  // the staged file has to leave first, or the old one would be renamed over it. Folders go
  // deepest first, and rmdir leaves one that is not empty.
  void undo(const std::vector<std::string>& created) {
    for (auto it = moves.rbegin(); it != moves.rend(); ++it) rename(it->second.c_str(), it->first.c_str());
    for (auto it = created.rbegin(); it != created.rend(); ++it) rmdir(it->c_str());
  }

 private:
  std::string trash;
  // Pairs of old and new path, in the order the moves were made.
  std::vector<std::pair<std::string, std::string>> moves;
};

void removetree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);  // never follows links
}

}  // namespace

// Works in two phases. First every file is extracted into a staging folder inside the target,
// where a failure or stop leaves the installed files untouched. Then the files are renamed into
// place with each move logged, so a failure halfway can be reversed. The target folder must exist,
// since mkdir makes a single level.
INSTALLREPORT installarchive(const std::string& archive, const std::string& target,
                             const INSTALLOPTIONS& options, ARCHIVEPROGRESS& progress) {
  INSTALLREPORT report;
  ZIPHANDLE* zip = openzipfile(archive.c_str(), nullptr);
  if (!zip) {
    report.reason = "cannot open " + archive;
    return report;
  }
  static std::atomic<unsigned> serial{0};
  char stagename[64];
  // The process id and the counter keep concurrent installs apart. The start of the name is the
  // one safeentryname reserves below, so no entry can be written into a staging folder; change
  // both together.
  snprintf(stagename, sizeof stagename, ".kvxinstall.%d.%u", int(getpid()), serial.fetch_add(1));
  const std::string staging = joinpath(target, stagename);
  const std::string trash = staging + ".old";
  // Runs on each return from here on. It holds zip by reference, so setting zip to null after the
  // early close prevents a second one. Emptying the trash is final, which is why an undo has to
  // happen before the function returns.
  struct CLEANUP {
    ZIPHANDLE*& zip;
    const std::string &a, &b;
    ~CLEANUP() {
      if (zip) closezip(zip);
      removetree(a);
      removetree(b);
    }
  } cleanup{zip, staging, trash};

  report.result = INSTALLRESULT::FAILED;
  if (mkdir(staging.c_str(), 0700) != 0 || mkdir(trash.c_str(), 0700) != 0) {
    report.reason = "cannot create " + staging;
    return report;
  }
  ZIPENTRY entry{};
  if (getzipentry(zip, -1, &entry) != ZIPRES_OK || setunzipbasefolder(zip, staging.c_str()) != ZIPRES_OK) {
    report.reason = "damaged archive " + archive;
    return report;
  }
  const int count = entry.index;
  // The total first, so that the page shows the share done.
  uint64_t total = 0;
  std::vector<ZIPENTRY> entries;
  entries.reserve(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    if (getzipentry(zip, i, &entry) != ZIPRES_OK) {
      report.reason = "damaged archive " + archive;
      return report;
    }
    // Folder entries are skipped; every file is installed, also one without a '.' in its
    // name: the programs of this platform (tesk_thu, ardweil) carry no extension.
    if (entry.attr & ZIPATTR_FOLDER) continue;
    // Must come before the name check: with '\' turned into '/', a name such as "..\x" splits into
    // components and its ".." is found.
    for (char* c = entry.name; *c; ++c)
      if (*c == '\\') *c = '/';
    if (entry.renamed || !safeentryname(entry.name, ".kvxinstall.")) {
      report.reason = std::string("unsafe entry name ") + entry.name;
      return report;
    }
    // Progress counts uncompressed bytes, what the extraction writes, so the share done
    // grows with the files written and ends at the whole.
    total += entry.unsize;
    entries.push_back(entry);
  }
  progress.total.store(total);
  progress.done.store(0);

  // Stage: every file extracted below the staging folder.
  std::vector<STAGED> staged;
  staged.reserve(entries.size());
  for (const ZIPENTRY& e : entries) {
    // A stop is honoured between files during staging only. Once the commit has begun, it either
    // runs to its end or is undone.
    if (progress.stopped()) {
      report.result = INSTALLRESULT::STOPPED;
      report.reason = "stopped";
      return report;
    }
    ZIPRESULT r = unzipentrytofile(zip, e.index, e.name);
    if (r != ZIPRES_OK) {
      char text[128];
      zipresulttext(r, text, sizeof text);
      report.reason = std::string("cannot extract ") + e.name + ": " + text;
      return report;
    }
    // Only regular files with an execute bit get their mode from the archive. The mask drops the
    // set-id bits and write access for group and others, so 0100775 becomes 0755.
    if ((e.unixmode & 0170000) == 0100000 && (e.unixmode & 0111))
      chmod(joinpath(staging, e.name).c_str(), (e.unixmode & 0777) & ~mode_t(022));
    staged.push_back({e.name, e.unixmode});
    progress.done.fetch_add(e.unsize);
    progress.items.fetch_add(1);
    progress.stepped();
  }
  closezip(zip);
  zip = nullptr;

  // Commit: each staged file moved into place, everything logged to be put back.
  MOVELOG log(trash);
  std::vector<std::string> created;
  // Every failure of the commit must leave through here: the undo needs the staging and trash
  // folders, which the cleanup deletes on return.
  auto fail = [&](const std::string& why) {
    log.undo(created);
    report.result = INSTALLRESULT::UNDONE;
    report.reason = why;
    return report;
  };
  for (const STAGED& s : staged) {
    // The folder part keeps its '/', so a mark can be put before the file name: "bin/x.dll" is set
    // aside as "bin/$$_x.dll".
    const size_t slash = s.name.rfind('/');
    const std::string folderpart = slash == std::string::npos ? "" : s.name.substr(0, slash + 1);
    const std::string filepart = s.name.substr(folderpart.size());
    if (!makeparents(target, s.name, created)) return fail("cannot make the folders of " + s.name);
    const std::string installed = joinpath(target, s.name);
    // Programs and libraries are kept aside: an entry whose name holds ".exe" or ".dll", as
    // written and anywhere in its path.
    if (s.name.find(".exe") != std::string::npos || s.name.find(".dll") != std::string::npos) {
      struct stat st {};
      if (lstat(installed.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        const std::string aside = joinpath(target, folderpart + "$$_" + filepart);
        if (!log.discard(aside) || !log.move(installed, aside)) return fail("cannot move aside " + s.name);
      }
    }
    const std::string final = options.developer ? joinpath(target, folderpart + "___" + filepart) : installed;
    struct stat st {};
    // Needed because discard renames whatever it finds: a folder of this name would go to the
    // trash with its contents and be deleted at the end.
    if (lstat(final.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail("a folder is in the way of " + s.name);
    std::string backup;
    // Without the developer option, a program set aside above no longer exists under this name, so
    // it gets no "!!" backup and the comparison of times is skipped.
    if (options.keepnewer && exists(final)) {
      backup = final + "!!";
      if (!log.discard(backup) || !log.move(final, backup)) return fail("cannot back up " + s.name);
    }
    // What the new file replaces goes to the trash first, so that an undo brings it back.
    if (!log.discard(final) || !log.move(joinpath(staging, s.name), final))
      return fail("cannot move " + s.name + " into place");
    if (backup.empty()) continue;
    const int64_t told = filewritetime(backup.c_str()), tnew = filewritetime(final.c_str());
    // Equal write times are taken to mean the same file, so the backup is dropped and just the new
    // copy stays.
    if (told == tnew) {
      if (!log.discard(backup)) return fail("cannot remove " + backup);
      continue;
    }
    // The newer copy ends up under the plain name. If the backup is newer, the file just installed
    // moves to the spare name and the backup returns to final; otherwise the backup takes the
    // spare name.
    const bool backupnewer = told > tnew;
    const std::string& older = backupnewer ? final : backup;
    std::string spare;
    // The random value is reduced to 0 to 9999, the range sparename can show in four digits. The
    // limit of 30 keeps the loop finite when most of those names are taken.
    for (int tries = 0; tries < 30 && spare.empty(); ++tries) {
      uint32_t r = options.random ? options.random() : nextrandom();
      std::string candidate = sparename(final, (r & 0x7FFF) % 10000);
      if (!exists(candidate)) spare = candidate;
    }
    if (spare.empty()) continue;  // the older copy keeps its name
    if (!log.move(older, spare)) return fail("cannot move " + older + " to a spare name");
    if (backupnewer && !log.move(backup, final)) return fail("cannot restore " + s.name);
  }
  report.result = INSTALLRESULT::DONE;
  report.reason.clear();
  return report;
}

// ---- Patches ----

namespace {

// The script runs with this user's rights: one another user can change would run their
// commands as ours.
// A patch may run only as a real folder and script that no one but its owner (this user
// or root) can change.
bool trustedpatch(const std::string& folder, const std::string& script, std::string* why) {
  struct stat st {};
  const uid_t me = geteuid();
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *why = "not a folder";
    return false;
  }
  // The folder's write bits matter as much as the script's: whoever can write to a folder can
  // replace a file in it, whatever the file's own mode is.
  if ((st.st_uid != me && st.st_uid != 0) || (st.st_mode & 022)) {
    *why = "folder writable by others";
    return false;
  }
  if (lstat(script.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "no patchexec.bat";
    return false;
  }
  if ((st.st_uid != me && st.st_uid != 0) || (st.st_mode & 022)) {
    *why = "patchexec.bat writable by others";
    return false;
  }
  return true;
}

}  // namespace

PATCHREPORT installpatches(const std::string& workfolder, const std::string& pattern,
                           const std::string& regkey, ARCHIVEPROGRESS& progress) {
  PATCHREPORT report;
  plat::REGKEY key;
  // With keyopen still false the caller can tell that the record of installed patches was
  // unavailable, as opposed to there being nothing to run.
  if (!key.create(regkey)) return report;
  report.keyopen = true;

  // "<folder>\<prefix>*": the folder part and the name prefix ('/' counts as '\').
  std::string pat = pattern;
  // "Patches\KV*" gives the folder "Patches" and the prefix "KV". One trailing '*' is removed, and
  // one elsewhere is matched literally. The prefix is compared without regard to case.
  std::replace(pat.begin(), pat.end(), '\\', '/');
  const size_t slash = pat.rfind('/');
  const std::string folderpart = slash == std::string::npos ? "" : pat.substr(0, slash);
  std::string prefix = slash == std::string::npos ? pat : pat.substr(slash + 1);
  if (!prefix.empty() && prefix.back() == '*') prefix.pop_back();
  const std::string folder = folderpart.empty() ? workfolder : joinpath(workfolder, folderpart);

  std::vector<DIRITEM> items;
  readfolder(folder, items);
  std::vector<std::string> names;
  for (const DIRITEM& item : items) {
    if (!item.folder || !startswithnocase(item.name, prefix)) continue;
    std::string recorded;
    // The mere presence of a value named after the folder marks the patch as installed; its text
    // is not looked at.
    if (key.getstring(item.name, recorded)) continue;
    // At most 100 patches run per call. The cut is made in folder order, before sorting, and those
    // left over have no record, so a later call finds them.
    if (names.size() >= 100) break;
    names.push_back(item.name);
  }
  if (names.empty()) return report;
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) > 0; });

  // One more than the number of patches, because done is raised before a patch runs: with three
  // patches it goes 1, 2, 3 of 4, so the bar is not full while the last one is still working.
  progress.total.store(names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i) {
    progress.done.store(i + 1);
    progress.stepped();
    if (progress.stopped()) {
      report.stopped = true;
      return report;
    }
    const std::string patchfolder = joinpath(folder, names[i]);
    const std::string script = joinpath(patchfolder, "patchexec.bat");
    std::string why;
    if (!trustedpatch(patchfolder, script, &why)) {
      trace("Patch %s refused: %s", names[i].c_str(), why.c_str());
      ++report.failed;
      continue;
    }
    pid_t pid = plat::spawnprocess({"/bin/sh", "patchexec.bat"}, patchfolder, true);
    if (pid < 0) {
      trace("Patch %s could not be started", names[i].c_str());
      ++report.failed;
      continue;
    }
    int status = 0;
    int waited = 0;
    for (;;) {
      // Steps of 10 s, each cut into short waits so that a stop is seen at once.
      int r = 0;
      for (int slice = 0; slice < 100 && r == 0; ++slice) {
        r = plat::waitprocess(pid, 100, &status);
        if (r == 0 && progress.stopped()) {
          // The patch ended here gets no record, so the next call runs it again from its start.
          plat::endprocessgroup(pid, 1000);
          trace("Patch %s ended by a stop", names[i].c_str());
          report.stopped = true;
          return report;
        }
      }
      if (r != 0) break;
      ++waited;
      trace("waiting for patch exec");
    }
    const int code = plat::exitcodeof(status);
    if (code != 0) {
      trace("Patch %s failed with exit status %d", names[i].c_str(), code);
      ++report.failed;
      continue;
    }
    time_t now = time(nullptr);
    struct tm t {};
    gmtime_r(&now, &t);
    char text[64];
    snprintf(text, sizeof text, "Installed %04d/%02d/%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    // Written only after exit status 0. A patch that failed or was refused has no value and is
    // tried again next time.
    key.setstring(names[i], text);
    ++report.run;
  }
  return report;
}

// ---- Export and clean-up ----

bool packeditpanel(const std::string& archive, const std::string& root, const std::string& folder) {
  plat::SAVEFILE out(archive.c_str(), plat::SAVEMODE::REPLACE);
  if (!out.file()) return false;
  ZIPHANDLE* zip = createziphandle(fileno(out.file()), nullptr);
  if (!zip) return false;
  // Two spellings of the folder are needed: '/' for reading from disk and the caller's own for the
  // entry names. With folder "a\b" the file root/a/b/edit00/x.ecf is stored as "a\b\edit00\x.ecf".
  std::string fsfolder = folder;
  std::replace(fsfolder.begin(), fsfolder.end(), '\\', '/');
  bool ok = true;
  for (int tab = 0; tab < 3 && ok; ++tab) {
    char sub[16];
    snprintf(sub, sizeof sub, "edit%02d", tab);
    const std::string tabfolder = joinpath(joinpath(root, fsfolder), sub);
    std::vector<DIRITEM> items;
    // A tab folder that is missing adds no entries and is not an error.
    readfolder(tabfolder, items);
    // Sorted so that the order of entries does not depend on how the file system lists the folder.
    std::sort(items.begin(), items.end(), [](const DIRITEM& a, const DIRITEM& b) { return a.name < b.name; });
    for (const DIRITEM& item : items) {
      if (!item.file || item.name[0] == '~' || !endswithnocase(item.name, ".ecf")) continue;
      const std::string name = folder + "\\" + sub + "\\" + item.name;
      if (zipaddfile(zip, name.c_str(), joinpath(tabfolder, item.name).c_str()) != ZIPRES_OK) {
        ok = false;
        break;
      }
    }
  }
  // Closing finishes the archive, so it must come before the commit and its result counts too. It
  // also runs after a failed add, to release the handle.
  if (closezipwriter(zip) != ZIPRES_OK) ok = false;
  if (!ok) {
    out.discard();
    return false;
  }
  return out.commit();
}

bool copyfileinto(const std::string& file, const std::string& folder) {
  // The copy keeps the bare file name and replaces a file of that name in the folder. A path
  // ending in '/' leaves an empty name, which is refused.
  const size_t slash = file.rfind('/');
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  if (!safefilename(name)) return false;
  return copywhole(file, joinpath(folder, name), plat::SAVEMODE::REPLACE);
}

// Goes down into subfolders but removes files only, so emptied folders stay. The listing is
// complete before the first unlink, so deleting does not disturb the reading. The prefix must
// match in case and the suffix need not; a file that cannot be removed is not counted.
int removematching(const std::string& folder, std::string_view prefix, std::string_view suffix) {
  std::vector<DIRITEM> items;
  if (!readfolder(folder, items)) return 0;
  int removed = 0;
  for (const DIRITEM& item : items) {
    const std::string path = joinpath(folder, item.name);
    if (item.folder)
      removed += removematching(path, prefix, suffix);
    else if (item.name.compare(0, prefix.size(), prefix) == 0 && endswithnocase(item.name, suffix) &&
             unlink(path.c_str()) == 0)
      ++removed;
  }
  return removed;
}
