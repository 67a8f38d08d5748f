/*
 * Turns key paths into folders, and reads or rewrites one small text file per key under a
 * store-wide file lock. A path is split, checked against the Run key, and mapped to a relative
 * folder; reads then parse the whole key file, while writes parse it, change it in memory, format
 * it and swap it in by rename. Paths equal to the Run key branch off to helpers that apply the
 * same lock and rename steps to the autostart folder's desktop entries. Stale leftovers are
 * cleared only under the exclusive lock, and before the writer creates its own temporary name. A
 * per-thread counter decides whether a key's folder is synced after the swap.
 */
#include "platform/registry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>

namespace plat {

namespace fs = std::filesystem;

namespace {

// These names and the header text are part of the on-disk format, so changing one makes existing
// stores unreadable or their values invisible. Both file names start with a dot, which no key
// folder can, because componentfolder escapes a leading dot.
constexpr const char* KEYFILE = ".key";
constexpr const char* LOCKFILE = ".lock";
constexpr const char* HEADER = "KVXREG 1";
constexpr size_t MAXCOMPONENT = 255;

const char HEX[] = "0123456789ABCDEF";

// Folds ASCII letters only and ignores the locale, so bytes of 0x80 and above, as in UTF-8 text,
// pass through unchanged and two processes agree on folder names whatever their locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = lower(c);
  return r;
}

bool sameletters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Writes a percent sign and exactly two upper-case digits, for example 0x2E as %2E. Folder names
// depend on this form, so another digit case would point to a different folder.
void puthex(std::string& out, unsigned char c) {
  out += '%';
  out += HEX[c >> 4];
  out += HEX[c & 15];
}

int hexdigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A key component as a folder name: lower case, unsafe bytes as %XX.
std::string componentfolder(std::string_view name) {
  // "SETUP" becomes "setup" and ".key" becomes "%2Ekey", so a component can neither collide with
  // the store's own dot files nor step out through "..". Escaping the percent sign itself keeps
  // two different names from sharing a folder.
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(lower(name[i]));
    if (c < 0x20 || c == 0x7f || c == '%' || c == '/' || (i == 0 && c == '.'))
      puthex(out, c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

// A name or text as one field of a ".key" line.
std::string escapefield(std::string_view s) {
  // The lone percent sign stands for empty text. It cannot be confused with data, because a real
  // percent sign is written as %25. Spaces must be escaped since they separate the fields: "a b%"
  // becomes "a%20b%25".
  if (s.empty()) return "%";
  std::string out;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f || c == '%')
      puthex(out, c);
    else
      out += ch;
  }
  return out;
}

// Reverses escapefield, and also decodes folder names in subkeys. A percent sign without two hex
// digits after it fails the call, leaving out partly filled.
bool unescapefield(std::string_view s, std::string& out) {
  out.clear();
  if (s == "%") return true;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int h = hexdigit(s[i + 1]), l = hexdigit(s[i + 2]);
    if (h < 0 || l < 0) return false;
    out += static_cast<char>(h * 16 + l);
    i += 2;
  }
  return true;
}

// Splits a key path into its components; false for an empty or over-long component.
bool splitpath(std::string_view path, std::vector<std::string>& parts, std::string& trimmed) {
  // Outer backslashes are dropped and inner empty components refused: "\A\B\" gives A and B with
  // trimmed "A\B", while "A\\B" with two backslashes in the middle fails. An empty path succeeds
  // with no parts and means the root key, so callers that must not touch the root check for that
  // themselves.
  parts.clear();
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  trimmed = std::string(path);
  if (path.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
    if (part.empty() || part.size() > MAXCOMPONENT) return false;
    parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

// Gives a path relative to the root. REGKEY keeps this form and joins it with registryroot() on
// each operation.
std::string folderof(const std::vector<std::string>& parts) {
  std::string f;
  for (const auto& p : parts) {
    if (!f.empty()) f += '/';
    f += componentfolder(p);
  }
  return f;
}

std::string absfolder(const std::string& root, const std::string& rel) {
  return rel.empty() ? root : root + "/" + rel;
}

bool isfolder(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// REGDERIVEDWRITES scopes open on this thread.
thread_local int derivedwrites = 0;

// A rename is durable only once the folder that holds the name is synced. Errors are ignored here,
// because the change is already visible to other processes by then.
void syncfolder(const std::string& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// The process id separates processes and the atomic counter separates threads and calls, giving
// names such as ".tmp.4711.0". The prefix passed in must be one that cleanstale knows, or
// leftovers would stay for good.
std::string tempname(const char* kind) {
  static std::atomic<unsigned> counter{0};
  return std::string(kind) + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

// The store's advisory lock; held for one operation.
class STORELOCK {
 public:
  // Only a writer creates the root folder. A reader of a store that does not exist yet gets no
  // lock, and its caller reports the value or key as missing.
  STORELOCK(const std::string& root, bool exclusive) {
    if (exclusive) {
      std::error_code ec;
      fs::create_directories(root, ec);
    }
    std::string p = root + "/" + LOCKFILE;
    // Each object opens the file anew, and flock treats separate opens as rivals even inside one
    // process. That makes the lock work between threads, but it also means a thread holding the
    // exclusive lock must not construct a second STORELOCK on the same root, or it waits for
    // itself forever.
    fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    int r;
    // A signal can interrupt the wait, so it is started again; any other error leaves fd at -1 and
    // held() false.
    do r = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~STORELOCK() {
    if (fd >= 0) ::close(fd);  // closing releases the flock
  }
  STORELOCK(const STORELOCK&) = delete;
  STORELOCK& operator=(const STORELOCK&) = delete;
  bool held() const { return fd >= 0; }

 private:
  int fd = -1;
};

// One key file in memory. The name keeps the case given at creation, since the folder name has
// lost it, and the order of the values is the order of their lines.
struct KEYDATA {
  std::string name;
  std::vector<REGVALUE> values;
};

// False means that the open or a read failed. readkey looks at errno right after the call to tell
// a missing file from an unreadable one, so nothing that may change errno belongs between the two.
bool readwhole(const std::string& p, std::string& out) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out.clear();
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// Strict on purpose of safety for later writes: any malformed line rejects the whole text, so
// setvalue and deletevalue give up instead of writing back a file with the lines they could not
// understand dropped.
bool parsekey(const std::string& text, KEYDATA& kd) {
  kd.values.clear();
  size_t pos = 0;
  int lineno = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) return false;  // every line ends in "\n"
    std::string_view line(text.data() + pos, nl - pos);
    pos = nl + 1;
    if (lineno++ == 0) {
      if (line != HEADER) return false;
      continue;
    }
    std::string_view f[3];
    int n = 0;
    size_t s = 0;
    // Cuts the line at its first two spaces and puts the rest in the third field. A space left in
    // that rest is caught below, since formatkey escapes the spaces inside names and texts.
    while (n < 3) {
      size_t sp = line.find(' ', s);
      if (n == 2 || sp == std::string_view::npos) {
        f[n++] = line.substr(s);
        break;
      }
      f[n++] = line.substr(s, sp - s);
      s = sp + 1;
    }
    if (f[0] == "key" && n == 2) {
      if (!unescapefield(f[1], kd.name)) return false;
      continue;
    }
    if (n != 3 || f[2].find(' ') != std::string_view::npos) return false;
    REGVALUE v;
    if (!unescapefield(f[1], v.name)) return false;
    if (f[0] == "sz") {
      std::string t;
      if (!unescapefield(f[2], t)) return false;
      v.type = REGTYPE::SZ;
      v.data.assign(t.begin(), t.end());
    } else if (f[0] == "dword") {
      // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum, so the range test
      // after the loop is reliable: 4294967296 has ten digits too and is refused there.
      if (f[2].empty() || f[2].size() > 10) return false;
      uint64_t x = 0;
      for (char c : f[2]) {
        if (c < '0' || c > '9') return false;
        x = x * 10 + static_cast<uint64_t>(c - '0');
      }
      if (x > 0xFFFFFFFFu) return false;
      v.type = REGTYPE::DWORD;
      // Stored lowest byte first whatever the machine's byte order: 258 becomes 02 01 00 00.
      for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<uint8_t>(x >> (8 * i)));
    } else if (f[0] == "binary") {
      // A lone percent sign marks empty binary data, so that the line still has its three fields.
      if (f[2] == "%") {
        // no bytes
      } else {
        if (f[2].size() % 2) return false;
        for (size_t i = 0; i < f[2].size(); i += 2) {
          int h = hexdigit(f[2][i]), l = hexdigit(f[2][i + 1]);
          if (h < 0 || l < 0) return false;
          v.data.push_back(static_cast<uint8_t>(h * 16 + l));
        }
      }
      v.type = REGTYPE::BINARY;
    } else {
      return false;
    }
    kd.values.push_back(std::move(v));
  }
  // An empty file has no header line and counts as damaged, not as a key without values.
  return lineno > 0;
}

// Produces exactly what parsekey accepts, so a change to one needs the same change in the other. A
// key named "Setup" with a DWORD "Size" of 258 gives the lines "KVXREG 1", "key Setup" and "dword
// Size 258".
std::string formatkey(const KEYDATA& kd) {
  std::string out = HEADER;
  out += "\nkey " + escapefield(kd.name) + "\n";
  for (const REGVALUE& v : kd.values) {
    std::string name = escapefield(v.name);
    switch (v.type) {
      case REGTYPE::SZ:
        out += "sz " + name + " " + escapefield(std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size())) + "\n";
        break;
      case REGTYPE::DWORD: {
        uint32_t x = 0;
        // Relies on four bytes being present; validvalue checks this before a value is stored and
        // parsekey always builds four.
        for (int i = 0; i < 4; ++i) x |= static_cast<uint32_t>(v.data[i]) << (8 * i);
        out += "dword " + name + " " + std::to_string(x) + "\n";
        break;
      }
      default: {
        out += "binary " + name + " ";
        if (v.data.empty()) out += '%';
        for (uint8_t b : v.data) {
          out += HEX[b >> 4];
          out += HEX[b & 15];
        }
        out += "\n";
        break;
      }
    }
  }
  return out;
}

// Reads a key's folder; false when the key does not exist or its file cannot be read.
bool readkey(const std::string& folder, KEYDATA& kd) {
  if (!isfolder(folder)) return false;
  std::string text;
  if (!readwhole(folder + "/" + KEYFILE, text)) {
    // Only a missing file means an empty key. Treating other errors the same way would let the
    // next setvalue replace values that merely could not be read. The name is left as the caller
    // had it.
    if (errno != ENOENT) return false;
    kd.values.clear();  // a key without values (the root)
    return true;
  }
  return parsekey(text, kd);
}

// write may accept only part of the data, so the loop goes on from the count reached until all
// bytes are taken.
bool writeall(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes folder/.key whole: a synced temporary file renamed over the old one.
bool writekey(const std::string& folder, const KEYDATA& kd) {
  // The temporary file lies in the key's own folder, so the rename stays within one file system
  // and replaces the old file in a single step.
  std::string tmp = folder + "/" + tempname(".tmp.");
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The contents are synced before the rename; otherwise a power cut could leave the new name
  // pointing to a file whose data never reached the disk.
  bool ok = writeall(fd, formatkey(kd)) && ::fsync(fd) == 0;
  // close stands on the left so that it runs even when writing failed, and its own error still
  // counts.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), (folder + "/" + KEYFILE).c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // Inside a REGDERIVEDWRITES scope this second wait for the disk is skipped. The contents were
  // synced above, so at worst the old file is back after a power cut.
  if (derivedwrites == 0) syncfolder(folder);
  return true;
}

// Removes what a writer killed half-way left in folder. Caller holds the exclusive lock, so
// no live writer has anything there.
void cleanstale(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  // Names are collected first and removed after the folder is closed, because removing entries
  // during readdir may change what it returns.
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n.starts_with(".tmp.") || n.starts_with(".new.") || n.starts_with(".del."))
      stale.emplace_back(n);
  }
  ::closedir(d);
  for (const auto& n : stale) {
    std::error_code ec;
    fs::remove_all(folder + "/" + n, ec);
  }
}

// Guards the write path: formatkey reads four bytes of a DWORD without checking, and NONE has no
// line form in the key file.
bool validvalue(REGTYPE type, const std::vector<uint8_t>& data) {
  switch (type) {
    case REGTYPE::SZ:
    case REGTYPE::BINARY:
      return true;
    case REGTYPE::DWORD:
      return data.size() == 4;
    default:
      return false;
  }
}


// ---- The Run key's view of the autostart folder ----

std::string autostartdir() { return autostartfolder(); }

bool isrunpath(std::string_view trimmed) { return sameletters(trimmed, RUNKEYPATH); }

// A path below the Run key: the view has no sub-keys.
bool belowrunpath(std::string_view trimmed) {
  // The character after the prefix must be a backslash: a sub-key of Run matches, while a sibling
  // such as "RunOnce" does not and stays an ordinary key of the store.
  std::string_view run = RUNKEYPATH;
  return trimmed.size() > run.size() && trimmed[run.size()] == '\\' &&
         sameletters(trimmed.substr(0, run.size()), run);
}

// The name becomes a file name, so the list leaves out '/' and a leading dot, which the folder
// scans skip. The limit of 200 leaves room for ".desktop" within the usual 255 bytes.
bool plainentryname(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  for (char ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == ' ' || c == '_' || c == '-' || c == '.' || c == '+' || c == '@';
    if (!ok) return false;
  }
  return true;
}

// An entry's value as the desktop files escape it (\s \n \t \r \\).
std::string unescapeentry(std::string_view v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // A backslash at the very end is kept as it is, and an unknown pair such as \x keeps both of
    // its characters.
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    char n = v[++i];
    switch (n) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += n; break;
    }
  }
  return out;
}

std::string escapeentry(std::string_view v) {
  std::string out;
  for (char c : v) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
  return out;
}

// Also drops a carriage return at the end, so files with CRLF line ends give the same keys and
// values.
std::string_view trimmedspace(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits "Key = Value" of a line; false for a line that is no entry.
bool entryline(std::string_view line, std::string_view& key, std::string_view& value) {
  // Splits at the first equals sign only: "Exec = env A=b prog" gives the key "Exec" and the value
  // "env A=b prog".
  size_t eq = line.find('=');
  if (eq == std::string_view::npos || line.empty() || line.front() == '#' || line.front() == '[')
    return false;
  key = trimmedspace(line.substr(0, eq));
  value = trimmedspace(line.substr(eq + 1));
  return !key.empty();
}

struct RUNENTRY {
  std::string file;   // the file's name in the folder
  std::string name;   // the value's name
  bool hasexec = false;
  bool hidden = false;
  std::string exec;   // unescaped
};

// Reads the main group of one autostart file; false when it cannot be read as a regular
// file of reasonable size.
bool readentry(const std::string& dir, const std::string& file, RUNENTRY& e, std::string* text) {
  std::string p = dir + "/" + file;
  struct stat st {};
  // The type and size are checked before reading, so that a pipe cannot block the caller, who
  // holds the store lock, and a file above 1 MiB is not loaded.
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (1 << 20)) return false;
  std::string t;
  if (!readwhole(p, t)) return false;
  e.file = file;
  // Removes the eight characters of ".desktop"; callers pass only longer names with that ending.
  e.name = file.substr(0, file.size() - 8);
  e.hasexec = false;
  e.hidden = false;
  bool ingroup = false;
  size_t pos = 0;
  while (pos < t.size()) {
    size_t nl = t.find('\n', pos);
    std::string_view line(t.data() + pos, (nl == std::string::npos ? t.size() : nl) - pos);
    pos = nl == std::string::npos ? t.size() : nl + 1;
    std::string_view l = trimmedspace(line);
    if (l.starts_with('[')) {
      // Any other group header ends the main group, so an Exec line in an action group further
      // down is not taken for the entry's own.
      ingroup = l == "[Desktop Entry]";
      continue;
    }
    std::string_view k, v;
    if (!ingroup || !entryline(l, k, v)) continue;
    // The first Exec line wins, whereas for Hidden the last line decides.
    if (k == "Exec" && !e.hasexec) {
      e.hasexec = true;
      e.exec = unescapeentry(v);
    } else if (k == "Hidden") {
      e.hidden = v == "true";
    }
  }
  if (text) *text = std::move(t);
  return true;
}

// The folder's entries with an Exec line and not hidden, in name order.
std::vector<RUNENTRY> runentries(const std::string& dir) {
  std::vector<RUNENTRY> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  std::vector<std::string> files;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n.size() > 8 && n.front() != '.' && n.ends_with(".desktop")) files.emplace_back(n);
  }
  ::closedir(d);
  // readdir returns names in no fixed order; sorting by bytes makes the enumeration stable and
  // decides which entry findrunentry meets first when two names differ only in case.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    RUNENTRY e;
    if (readentry(dir, f, e, nullptr) && e.hasexec && !e.hidden) out.push_back(std::move(e));
  }
  return out;
}

bool findrunentry(const std::string& dir, std::string_view name, RUNENTRY& out) {
  for (auto& e : runentries(dir))
    if (sameletters(e.name, name)) {
      out = std::move(e);
      return true;
    }
  return false;
}

// Writes dir/file whole through a synced temporary file.
bool writeentryfile(const std::string& dir, const std::string& file, const std::string& text) {
  std::string tmp = dir + "/" + tempname(".tmp.");
  // Readable by others, subject to the umask, unlike the 0600 used for the store's own files.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeall(fd, text) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), (dir + "/" + file).c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  syncfolder(dir);
  return true;
}

// The file's text with the main group's Exec line set and any Hidden line of it dropped.
std::string withexec(const std::string& text, const std::string& name, const std::string& exec) {
  std::string execline = "Exec=" + escapeentry(exec);
  std::string out;
  bool ingroup = false, sawgroup = false, placed = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, (nl == std::string::npos ? text.size() : nl) - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    std::string_view l = trimmedspace(line);
    if (l.starts_with('[')) {
      // The main group ends without an Exec line, so the line goes in before the next header;
      // placed later it would belong to the other group.
      if (ingroup && !placed) {
        out += execline + "\n";
        placed = true;
      }
      ingroup = l == "[Desktop Entry]";
      sawgroup = sawgroup || ingroup;
      out += line + "\n";
      continue;
    }
    std::string_view k, v;
    if (ingroup && entryline(l, k, v)) {
      if (k == "Hidden") continue;
      if (k == "Exec") {
        // The new line takes the place of the first Exec line, and further ones in the group are
        // dropped. For "Exec=a", "Hidden=true", "Icon=i" and the new command b, the result is
        // "Exec=b", "Icon=i".
        if (!placed) out += execline + "\n";
        placed = true;
        continue;
      }
    }
    out += line + "\n";
  }
  if (ingroup && !placed) {
    out += execline + "\n";
    placed = true;
  }
  // Covers a new entry, whose text is empty, and a file without the main group: a complete group
  // is put in front and any old lines follow it.
  if (!sawgroup)
    out = "[Desktop Entry]\nType=Application\nName=" + name + "\n" + execline + "\n" + out;
  return out;
}

bool runset(std::string_view name, REGTYPE type, const std::vector<uint8_t>& data) {
  if (type != REGTYPE::SZ || !plainentryname(name)) return false;
  std::string exec(data.begin(), data.end());
  // Desktop entries are text files, so a command holding a zero byte is refused.
  if (exec.find('\0') != std::string::npos) return false;
  std::string root = registryroot();
  // The store's lock also serves the autostart folder, so Run key writers in different processes
  // take turns. setvalue and the other REGKEY methods hand over to the run helpers before locking,
  // which avoids taking the lock twice.
  STORELOCK lock(root, true);
  if (!lock.held()) return false;
  std::string dir = autostartdir();
  if (!isfolder(dir)) return false;
  cleanstale(dir);
  // a hidden entry of that name is made present again
  std::string file, text;
  // Scans the folder directly because findrunentry passes over hidden entries. Reusing the file
  // found keeps its spelling and its other lines, where a second file differing only in case could
  // otherwise appear.
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n.size() > 8 && n.front() != '.' && n.ends_with(".desktop") &&
        sameletters(n.substr(0, n.size() - 8), name)) {
      file = n;
      break;
    }
  }
  ::closedir(d);
  if (!file.empty()) {
    RUNENTRY e;
    // An existing entry that cannot be read makes the call fail rather than be replaced by a bare
    // new one.
    if (!readentry(dir, file, e, &text)) return false;
  } else {
    file = std::string(name) + ".desktop";
  }
  return writeentryfile(dir, file, withexec(text, std::string(name), exec));
}

bool runget(std::string_view name, REGVALUE& out) {
  std::string root = registryroot();
  STORELOCK lock(root, false);
  if (!lock.held()) return false;
  RUNENTRY e;
  if (!findrunentry(autostartdir(), name, e)) return false;
  out.name = e.name;
  out.type = REGTYPE::SZ;
  out.data.assign(e.exec.begin(), e.exec.end());
  return true;
}

bool rundelete(std::string_view name) {
  std::string root = registryroot();
  STORELOCK lock(root, true);
  if (!lock.held()) return false;
  std::string dir = autostartdir();
  RUNENTRY e;
  // Hidden entries and files without an Exec line are not found here, so deleting such a name
  // fails and leaves the file alone.
  if (!findrunentry(dir, name, e)) return false;
  if (::unlink((dir + "/" + e.file).c_str()) != 0) return false;
  syncfolder(dir);
  return true;
}

std::vector<REGVALUE> runvalues() {
  std::string root = registryroot();
  STORELOCK lock(root, false);
  if (!lock.held()) return {};
  std::vector<REGVALUE> out;
  for (auto& e : runentries(autostartdir()))
    out.push_back(REGVALUE{e.name, REGTYPE::SZ, std::vector<uint8_t>(e.exec.begin(), e.exec.end())});
  return out;
}

}  // namespace

std::string autostartfolder() {
  const char* e = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path is accepted; a relative or empty setting falls through to the home
  // folder, then to the password database, and last to /tmp.
  if (e && *e == '/') return std::string(e) + "/autostart";
  e = std::getenv("HOME");
  std::string home = e && *e ? e : "";
  if (home.empty())
    if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  if (home.empty()) home = "/tmp";
  return home + "/.config/autostart";
}

std::string registryroot() {
  const char* e = std::getenv("KVX_REGISTRY_ROOT");
  // Unlike XDG_CONFIG_HOME below, this override is taken as given, so a relative path is resolved
  // against the current directory on each use.
  if (e && *e) return e;
  e = std::getenv("XDG_CONFIG_HOME");
  if (e && *e == '/') return std::string(e) + "/kvx/registry";
  e = std::getenv("HOME");
  std::string home = e && *e ? e : "";
  if (home.empty())
    if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  if (home.empty()) home = "/tmp";
  return home + "/.config/kvx/registry";
}

bool REGKEY::open(std::string_view path) {
  // The handle is reset first, so a failed open leaves it closed instead of still naming the
  // former key. create does the same.
  close();
  std::vector<std::string> parts;
  std::string trimmed;
  if (!splitpath(path, parts, trimmed) || belowrunpath(trimmed)) return false;
  if (isrunpath(trimmed)) {
    if (!isfolder(autostartdir())) return false;
    keypath = trimmed;
    opened = runview = true;
    return true;
  }
  // Looks for the folder without taking the lock, so another process may delete the key right
  // afterwards; each later operation therefore checks again under the lock.
  if (!regkeyexists(trimmed)) return false;
  keypath = trimmed;
  folder = folderof(parts);
  opened = true;
  return true;
}

bool REGKEY::create(std::string_view path) {
  close();
  std::vector<std::string> parts;
  std::string trimmed;
  if (!splitpath(path, parts, trimmed) || belowrunpath(trimmed)) return false;
  if (isrunpath(trimmed)) {
    std::error_code ec;
    fs::create_directories(autostartdir(), ec);
    if (!isfolder(autostartdir())) return false;
    keypath = trimmed;
    opened = runview = true;
    return true;
  }
  std::string root = registryroot();
  STORELOCK lock(root, true);
  if (!lock.held()) return false;
  // Walks down from the root one component at a time. Parents that exist keep the name case they
  // were created with, and those already made stay if a deeper one fails. An empty path makes no
  // key, only the root folder that the lock needs.
  std::string cur = root;
  for (const auto& part : parts) {
    std::string target = cur + "/" + componentfolder(part);
    if (!isfolder(target)) {
      // build the key whole under a temporary name, then let it appear at once
      cleanstale(cur);
      // Must come after cleanstale, which would remove a folder with this prefix. Readers never
      // see the key without its name file, as the folder gets its final name only when complete.
      std::string tmp = cur + "/" + tempname(".new.");
      if (::mkdir(tmp.c_str(), 0700) != 0) return false;
      KEYDATA kd;
      kd.name = part;
      if (!writekey(tmp, kd) || ::rename(tmp.c_str(), target.c_str()) != 0) {
        std::error_code ec;
        fs::remove_all(tmp, ec);
        return false;
      }
      // Syncs the parent, which now holds the new name, before going one level down.
      syncfolder(cur);
    }
    cur = target;
  }
  keypath = trimmed;
  folder = folderof(parts);
  opened = true;
  return true;
}

void REGKEY::close() {
  opened = runview = false;
  keypath.clear();
  folder.clear();
}

bool REGKEY::setvalue(std::string_view name, REGTYPE type, const std::vector<uint8_t>& data) {
  if (!opened || !validvalue(type, data)) return false;
  if (runview) return runset(name, type, data);
  std::string root = registryroot();
  STORELOCK lock(root, true);
  if (!lock.held()) return false;
  std::string dir = absfolder(root, folder);
  KEYDATA kd;
  // A missing folder fails here, so writing through a handle does not bring a deleted key back.
  if (!readkey(dir, kd)) return false;
  cleanstale(dir);
  auto it = std::find_if(kd.values.begin(), kd.values.end(),
                         [&](const REGVALUE& v) { return sameletters(v.name, name); });
  if (it == kd.values.end()) {
    kd.values.push_back(REGVALUE{std::string(name), type, data});
  } else {
    // The stored name and its place in the list are left alone: setting "size" over an existing
    // "Size" changes only type and data.
    it->type = type;
    it->data = data;
  }
  return writekey(dir, kd);
}

bool REGKEY::setstring(std::string_view name, std::string_view text) {
  return setvalue(name, REGTYPE::SZ, std::vector<uint8_t>(text.begin(), text.end()));
}

bool REGKEY::setdword(std::string_view name, uint32_t value) {
  std::vector<uint8_t> d(4);
  // Lowest byte first, the same layout that getdword and formatkey read back: 258 gives 02 01 00
  // 00.
  for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(value >> (8 * i));
  return setvalue(name, REGTYPE::DWORD, d);
}

bool REGKEY::setbinary(std::string_view name, const std::vector<uint8_t>& data) {
  return setvalue(name, REGTYPE::BINARY, data);
}

// Reads the file afresh on every call, so changes by other processes show at once. out is changed
// only on success.
bool REGKEY::getvalue(std::string_view name, REGVALUE& out) const {
  if (!opened) return false;
  if (runview) return runget(name, out);
  std::string root = registryroot();
  STORELOCK lock(root, false);
  if (!lock.held()) return false;
  KEYDATA kd;
  if (!readkey(absfolder(root, folder), kd)) return false;
  for (auto& v : kd.values)
    if (sameletters(v.name, name)) {
      out = std::move(v);
      return true;
    }
  return false;
}

bool REGKEY::getstring(std::string_view name, std::string& out) const {
  REGVALUE v;
  // A value of another type counts as missing and is not converted; a number kept as text has to
  // be read with getstring.
  if (!getvalue(name, v) || v.type != REGTYPE::SZ) return false;
  out.assign(v.data.begin(), v.data.end());
  return true;
}

bool REGKEY::getdword(std::string_view name, uint32_t& out) const {
  REGVALUE v;
  if (!getvalue(name, v) || v.type != REGTYPE::DWORD) return false;
  out = 0;
  for (int i = 0; i < 4; ++i) out |= static_cast<uint32_t>(v.data[i]) << (8 * i);
  return true;
}

bool REGKEY::getbinary(std::string_view name, std::vector<uint8_t>& out) const {
  REGVALUE v;
  if (!getvalue(name, v) || v.type != REGTYPE::BINARY) return false;
  out = std::move(v.data);
  return true;
}

bool REGKEY::deletevalue(std::string_view name) {
  if (!opened) return false;
  if (runview) return rundelete(name);
  std::string root = registryroot();
  STORELOCK lock(root, true);
  if (!lock.held()) return false;
  std::string dir = absfolder(root, folder);
  KEYDATA kd;
  if (!readkey(dir, kd)) return false;
  auto it = std::find_if(kd.values.begin(), kd.values.end(),
                         [&](const REGVALUE& v) { return sameletters(v.name, name); });
  // A missing name returns before anything is written, so the key file is left untouched.
  if (it == kd.values.end()) return false;
  kd.values.erase(it);
  cleanstale(dir);
  return writekey(dir, kd);
}

std::vector<std::string> REGKEY::subkeys() const {
  std::vector<std::string> names;
  if (!opened || runview) return names;
  std::string root = registryroot();
  STORELOCK lock(root, false);
  if (!lock.held()) return names;
  std::string dir = absfolder(root, folder);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  // Dot names are skipped, which hides the key file, the lock and temporary items. No key is lost
  // by this, as a leading dot in a key name is stored as %2E.
  std::vector<std::string> entries;
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') entries.emplace_back(e->d_name);
  ::closedir(d);
  for (const auto& e : entries) {
    KEYDATA kd;
    std::string sub = dir + "/" + e;
    if (!isfolder(sub)) continue;
    if (!readkey(sub, kd) || kd.name.empty()) {
      // no readable name: fall back to the folder's own
      if (!unescapefield(e, kd.name)) kd.name = e;
    }
    names.push_back(kd.name);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Compares without case first and by exact bytes only on a tie, which keeps the order well
    // defined for names differing only in case.
    std::string la = lowered(a), lb = lowered(b);
    return la != lb ? la < lb : a < b;
  });
  return names;
}

std::vector<REGVALUE> REGKEY::values() const {
  if (!opened) return {};
  if (runview) return runvalues();
  std::string root = registryroot();
  STORELOCK lock(root, false);
  if (!lock.held()) return {};
  KEYDATA kd;
  if (!readkey(absfolder(root, folder), kd)) return {};
  return kd.values;
}

bool regkeyexists(std::string_view path) {
  std::vector<std::string> parts;
  std::string trimmed;
  if (!splitpath(path, parts, trimmed) || belowrunpath(trimmed)) return false;
  if (isrunpath(trimmed)) return isfolder(autostartdir());
  return isfolder(absfolder(registryroot(), folderof(parts)));
}

bool regdeletekey(std::string_view path) {
  std::vector<std::string> parts;
  std::string trimmed;
  // The root key has no parts and is refused; otherwise the rename below would move the whole
  // store.
  if (!splitpath(path, parts, trimmed) || parts.empty()) return false;
  if (isrunpath(trimmed) || belowrunpath(trimmed)) return false;  // the desktop's own folder
  std::string root = registryroot();
  STORELOCK lock(root, true);
  if (!lock.held()) return false;
  std::string target = absfolder(root, folderof(parts));
  if (!isfolder(target)) return false;
  // Has to run before the rename, since it would also remove names with the prefix used there.
  cleanstale(root);
  // out of sight at once, then removed; a crash in between leaves only a stale folder
  std::string away = root + "/" + tempname(".del.");
  if (::rename(target.c_str(), away.c_str()) != 0) return false;
  // Cuts the last component off the target to sync the parent it vanished from. The slow removal
  // of the tree follows, when the key is already out of reach.
  syncfolder(target.substr(0, target.rfind('/')));
  std::error_code ec;
  fs::remove_all(away, ec);
  return true;
}

// The counter belongs to the thread, so a scope must end on the thread where it began; a count
// instead of a flag lets an inner scope close without ending the outer one.
REGDERIVEDWRITES::REGDERIVEDWRITES() { ++derivedwrites; }
REGDERIVEDWRITES::~REGDERIVEDWRITES() { --derivedwrites; }

}  // namespace plat
