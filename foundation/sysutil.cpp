#include "foundation/sysutil.h"

#include "foundation/archives.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "foundation/trace.h"
#include "foundation/version.h"
#include "platform/pathmap.h"
#include "platform/registry.h"
#include "platform/event.h"
#include "platform/ticks.h"

int64_t perffrequency = 1'000'000'000;  // the platform counter's fixed rate
char versionbuffer[100];

namespace {

constexpr const char* PROGRAMKEY = "Software\\Korvo AV Tesk\\";
constexpr size_t VALUEBUFFER = 2048;  // a value and its terminator must fit

// 100-nanosecond ticks between 1 January 1601 and 1 January 1970.
constexpr int64_t EPOCHTICKS = 116444736000000000LL;

constexpr int VERSIONMAX = sizeof versionbuffer - 1;

// What each program file carries: the mark, the version text and a terminator.
#define KVX_VERSIONMARK "KVX-ProductVersion="
[[gnu::used]] const char carriedversion[] = KVX_VERSIONMARK KVX_PRODUCTVERSION;

const char* orempty(const char* s) { return s ? s : ""; }

std::string settingkey(const char* profile, const char* section) {
  return std::string(PROGRAMKEY) + orempty(profile) + "\\" + orempty(section);
}

// A string value of an open key, when it fits the value buffer.
// Empty rather than cut: a cut path or name would be taken for a whole one. Every caller
// reads string values, so other types are not converted.
ASTRING readstring(const plat::REGKEY& key, const char* entry) {
  std::string text;
  if (!key.getstring(orempty(entry), text)) return ASTRING();
  if (text.size() + 1 > VALUEBUFFER) return ASTRING();
  return ASTRING(text.c_str());
}

// Opens the mapped file for reading; -1 when it cannot be opened.
int openread(const char* path) {
  if (!path) return -1;
  std::string mapped = plat::mappath(path);
  if (mapped.empty()) return -1;
  // Without a wait: a pipe or device under the name must not hold the caller up.
  return open(mapped.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int64_t writeticks(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return 0;
  return EPOCHTICKS + int64_t(st.st_mtim.tv_sec) * 10'000'000 + st.st_mtim.tv_nsec / 100;
}

bool isversionchar(char c) { return (c >= '0' && c <= '9') || c == ',' || c == '.' || c == ' '; }

}  // namespace

int64_t perfcounter() { return plat::performancecounter(); }

void waitpumping(uint32_t ms) {
  const int64_t start = perfcounter();
  const int64_t span = int64_t(ms) * perffrequency / 1000;
  for (;;) {
    const int64_t elapsed = perfcounter() - start;
    if (ms != 0 && elapsed >= span) return;
    const SHELLHOOKS* h = shellhooks();
    if (ms == 0) {
      if (h && h->pumpmessages) h->pumpmessages(0);
      return;
    }
    // Left to wait, in whole milliseconds (rounded up, so the wait never falls short). The
    // wait sleeps in the message pump (or plainly) until a message or the end instead of
    // spinning: a busy loop would take a whole core from the console's own threads.
    const int64_t rest = span - elapsed;
    const uint32_t restms = uint32_t((rest * 1000 + perffrequency - 1) / perffrequency);
    if (h && h->pumpmessages)
      h->pumpmessages(restms ? restms : 1);
    else
      plat::sleepms(restms ? restms : 1);
  }
}

void signalevent(plat::EVENT* const* event) {
  if (event != nullptr && *event != nullptr) (*event)->set();
}

uint32_t stringhash(const char* text) {
  if (!text) return 0;
  uint32_t sum = 0;
  int shift = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    sum += uint32_t(*p) << shift;
    shift = shift == 27 ? 0 : shift + 1;
  }
  return sum;
}

int copyquoted(char* buffer, const char* text, int size) {
  if (!buffer || !text) return -1;
  if (text[0] != '\'') {
    size_t n = strlen(text);
    if (size < 0 || n + 1 > size_t(size)) return -1;
    memcpy(buffer, text, n + 1);
    return int(n);
  }
  if (size < 1) return -1;
  int out = 0;
  int i = 1;
  for (;;) {
    char c = text[i];
    if (c == 0) return -1;  // no closing quote
    if (c == '\'') {
      if (text[i + 1] != '\'') {
        buffer[out] = 0;
        return i + 1;
      }
      ++i;  // a doubled quote stands for one
    }
    if (out >= size - 1) return -1;  // buffer full
    buffer[out++] = c;
    ++i;
  }
}

ASTRING getsetting(const char* profile, const char* section, const char* entry) {
  plat::REGKEY key;
  if (!key.open(settingkey(profile, section))) return ASTRING();
  return readstring(key, entry);
}

bool putsetting(const char* profile, const char* section, const char* entry, const char* text) {
  plat::REGKEY key;
  if (!key.open(settingkey(profile, section))) return false;
  return key.setstring(orempty(entry), orempty(text));
}

ASTRING getregstring(const char* keypath, const char* entry) {
  plat::REGKEY key;
  if (!key.open(orempty(keypath))) return ASTRING();
  return readstring(key, entry);
}

void putregstring(const char* keypath, const char* entry, const char* text) {
  plat::REGKEY key;
  if (key.create(orempty(keypath))) key.setstring(orempty(entry), orempty(text));
}

namespace {

// The running build's profile name; null without one.
const char* ownprofile() {
  const SHELLHOOKS* h = shellhooks();
  const char* profile = h && h->profilename ? h->profilename() : nullptr;
  return profile != nullptr && *profile ? profile : nullptr;
}

}  // namespace

void writeprofileint(const char* section, const char* entry, int value) {
  const char* profile = ownprofile();
  if (!profile) return;
  plat::REGKEY key;
  if (key.create(settingkey(profile, section))) key.setdword(orempty(entry), uint32_t(value));
}

ASTRING readprofilestring(const char* section, const char* entry) {
  const char* profile = ownprofile();
  return profile ? getsetting(profile, section, entry) : ASTRING();
}

bool writeprofilestring(const char* section, const char* entry, const char* text) {
  const char* profile = ownprofile();
  if (!profile) return false;
  plat::REGKEY key;
  return key.create(settingkey(profile, section)) && key.setstring(orempty(entry), orempty(text));
}

int64_t filewritetime(const char* path) {
  int fd = openread(path);
  if (fd < 0) return 0;
  int64_t ticks = writeticks(fd);
  close(fd);
  return ticks;
}

void tracefiletime(const char* path) {
  if (!(tracemask & 1)) return;  // channel 0 is off: nothing to show
  int fd = openread(path);
  if (fd < 0) return;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  close(fd);
  if (!ok) return;
  struct tm t {};
  time_t seconds = st.st_mtim.tv_sec;
  gmtime_r(&seconds, &t);
  tracechan0("FILETIME %.256s created %d/%d/%d %d:%d", path, t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min);
}

const char* productversion(const char* path) {
  int fd = openread(path);
  if (fd < 0) return nullptr;
  // The mark, then 1 to 99 version characters and a terminator. The search keeps the last
  // mark-length + 100 bytes of the previous block so a text across two blocks is found.
  static constexpr char mark[] = KVX_VERSIONMARK;
  constexpr size_t marklen = sizeof mark - 1;
  constexpr size_t keep = marklen + VERSIONMAX + 1;
  std::string window;
  char block[65536];
  const char* found = nullptr;
  bool eof = false;
  while (!found && !eof) {
    ssize_t got = read(fd, block, sizeof block);
    if (got < 0) break;
    eof = got == 0;
    window.append(block, size_t(got));
    size_t from = 0;
    for (;;) {
      size_t at = window.find(mark, from, marklen);
      if (at == std::string::npos) break;
      size_t text = at + marklen;
      size_t end = text;
      while (end < window.size() && end - text <= size_t(VERSIONMAX) && isversionchar(window[end]))
        ++end;
      if (end == window.size() && !eof) break;  // the text may go on in the next block
      if (end < window.size() && window[end] == 0 && end > text && end - text <= size_t(VERSIONMAX)) {
        memcpy(versionbuffer, window.data() + text, end - text);
        versionbuffer[end - text] = 0;
        found = versionbuffer;
        break;
      }
      from = at + 1;
    }
    if (!found && window.size() > keep) window.erase(0, window.size() - keep);
  }
  close(fd);
  if (!found) return nullptr;
  for (char* p = versionbuffer; *p; ++p)
    if (*p == ',') *p = '.';
  return versionbuffer;
}

const char* configurationcheck(const CONFIGVALUES& values) {
  if (values.enginefilekind >= 20) return "Unsupported configuration or configuration not specified !!!";
  if (values.enginefilekind == 14) return nullptr;
  return "Subsystem only supports Tolmar + HUI";
}
