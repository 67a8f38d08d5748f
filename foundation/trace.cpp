/*
 * Turns printf-style calls into finished text and passes it to the debugger output, the log file
 * or the debug window. Most entry points format into a buffer on their own stack and hand the
 * result to emit, logplain or a shell hook. The channel traces test tracemask before formatting,
 * so the switches must be parsed before those traces can appear. The window and key functions work
 * through the shell hooks and do nothing where a hook is absent.
 */
#include "foundation/trace.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <ctime>

#include "foundation/critsect.h"
#include "foundation/shellhooks.h"
#include "platform/debugout.h"
#include "platform/msgbox.h"

uint32_t tracemask = 0;
FILE* logfile = nullptr;

namespace {
constexpr int TRACEBUF = 4096;
constexpr const char* BOXCAPTION = "KVX Console / Engine";
constexpr unsigned BOXOK = 0;   // an OK button, no icon
constexpr int NOCATEGORY = 49;  // '1': what debugchannel answers while the window is hidden

struct CHANNELCODE {
  char code[3];
  int channel;
};
constexpr CHANNELCODE channelcodes[] = {{"NW", 0}, {"HP", 1}, {"HE", 2}, {"PC", 3}};

// struct tm counts years from 1900 and months from 0, so 106 and 0 become 2006 and 1.
STAMPTIME localclock() {
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

std::atomic<STAMPCLOCK> stampclock{nullptr};

// The array reference fixes the size at compile time; a null format gives an empty text.
void vformat(char (&buf)[TRACEBUF], const char* fmt, va_list ap) {
  vsnprintf(buf, TRACEBUF, fmt ? fmt : "", ap);
}

// Declares buf and formats the calling variadic function's arguments into it.
#define KVX_FORMATARGS(buf, fmt) \
  char buf[TRACEBUF];            \
  do {                           \
    va_list ap;                  \
    va_start(ap, fmt);           \
    vformat(buf, fmt, ap);       \
    va_end(ap);                  \
  } while (0)

// The line and its end in one write: lines that threads trace at once never run into each
// other (a text and its new line written apart let another thread's line in between).
void emit(const char* text) {
  // The longest formatted text, 4095 characters, plus the newline and the terminator needs exactly
  // these 4097 bytes.
  char line[TRACEBUF + 1];
  const int n = snprintf(line, sizeof line, "%s\n", text);
  if (n >= 0 && static_cast<size_t>(n) < sizeof line) {
    plat::debugoutput(line);
    return;
  }
  plat::debugoutput(text);
  plat::debugoutput("\n");
}

// A channel trace: nothing is formatted unless the channel's bit is set.
void vtracechan(int channel, const char* fmt, va_list ap) {
  if (!(tracemask & (1u << channel))) return;
  char buf[TRACEBUF];
  vformat(buf, fmt, ap);
  emit(buf);
}

void logplain(const char* text) {
  if (FILE* f = logfile) fprintf(f, "%s\n", text);
}

// On false the view may be unfilled, so callers test the result before reading it.
bool readdebugwindow(DEBUGVIEW& view) {
  const SHELLHOOKS* h = shellhooks();
  return h && h->readdebugwindow && h->readdebugwindow(&view);
}
}  // namespace

void trace(const char* fmt, ...) {
  KVX_FORMATARGS(buf, fmt);
  emit(buf);
}

void tracelocked(const char* fmt, ...) {
  // Work threads call this while holding their own lock, so code that holds tracelock must not
  // take a thread's lock.
  SCOPEDLOCK hold(tracelock);
  KVX_FORMATARGS(buf, fmt);
  emit(buf);
}

#define KVX_TRACECHAN(n)                  \
  void tracechan##n(const char* fmt, ...) { \
    va_list ap;                           \
    va_start(ap, fmt);                    \
    vtracechan(n, fmt, ap);               \
    va_end(ap);                           \
  }
KVX_TRACECHAN(0)
KVX_TRACECHAN(1)
KVX_TRACECHAN(2)
KVX_TRACECHAN(3)
#undef KVX_TRACECHAN

void logline(const char* fmt, ...) {
  KVX_FORMATARGS(buf, fmt);
  emit(buf);
  logplain(buf);
}

void logstamped(const char* fmt, ...) {
  KVX_FORMATARGS(buf, fmt);
  emit(buf);
  if (FILE* f = logfile) {
    STAMPCLOCK clock = stampclock.load(std::memory_order_acquire);
    STAMPTIME t = clock ? clock() : localclock();
    char stamp[64];
    // 5 March 2006, 9:07:02 gives "20060305 09:07:02".
    snprintf(stamp, sizeof stamp, "%02d%02d%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
             t.minute, t.second);
    fprintf(f, "%s\t%s\n", stamp, buf);
    fflush(f);
  }
}

void logfileonly(const char* fmt, ...) {
  if (!logfile) return;
  KVX_FORMATARGS(buf, fmt);
  logplain(buf);
}

void errorbox(const char* fmt, ...) {
  KVX_FORMATARGS(buf, fmt);
  // Only -1 leads to the fallback. There the caption and ": " take 22 of the 4095 characters, so a
  // message is cut after 4073.
  if (plat::messagebox(buf, BOXCAPTION, BOXOK) != -1) return;
  // Without a message box the text must not get lost: it goes to the trace and the log.
  logline("%s: %s", BOXCAPTION, buf);
}

void tracewsaerror(const char* fmt) {
  // Saved first, because the output calls may change errno. It is cleared below even when channel
  // 0 is off.
  int error = errno;
  tracechan0(fmt, error);
  errno = 0;
}

int debugchannel() {
  DEBUGVIEW view;
  if (readdebugwindow(view) && view.shown) return view.category;
  return NOCATEGORY;
}

void debugprint(int category, const char* fmt, ...) {
  const SHELLHOOKS* h = shellhooks();
  if (!h) return;
  if (h->closestate && h->closestate() != 0) return;
  DEBUGVIEW view;
  // The cheap tests come before formatting, so a line for another category costs little.
  if (!readdebugwindow(view) || !view.shown || !view.enabled || view.category != category) return;
  if (!h->debugaddline) return;
  KVX_FORMATARGS(buf, fmt);
  h->debugaddline(category, buf);
}

void debugkey(char key) {
  const SHELLHOOKS* h = shellhooks();
  if (!h) return;
  if (key == 'd') {
    if (h->raisedebugwindow) h->raisedebugwindow();
    return;
  }
  // For 'v' the page command runs between placemainwindow(true) and placemainwindow(false); other
  // keys except 'd' go straight to it.
  if (key == 'v' && h->placemainwindow) h->placemainwindow(true);
  if (h->pagecommand) h->pagecommand(key);
  if (key == 'v' && h->placemainwindow) h->placemainwindow(false);
}

void enginecommand() {
  const SHELLHOOKS* h = shellhooks();
  if (h && h->enginecommand) h->enginecommand(0);
}

bool settraceswitch(const char* arg) {
  if (!arg || arg[0] != '-' || (arg[1] != 'P' && arg[1] != 'p')) return false;
  const char* code = arg + 2;
  // The length must match exactly, since the comparison below looks at two characters only:
  // "-PNWX" is refused.
  if (strlen(code) != 2) return false;
  for (const CHANNELCODE& c : channelcodes) {
    if (strncasecmp(code, c.code, 2) == 0) {
      // "-PHP" sets 2 and "-phe" adds 4, leaving 6.
      tracemask |= 1u << c.channel;
      return true;
    }
  }
  return false;
}

STAMPCLOCK setstampclock(STAMPCLOCK clock) {
  return stampclock.exchange(clock, std::memory_order_acq_rel);
}

LIMITTEXT::LIMITTEXT(uint32_t ms) {
  // 120000 gives "2 min", but 60000 falls through to "60 s" and 1500 to "1500 ms".
  if (ms >= 120000 && ms % 60000 == 0)
    snprintf(buffer, sizeof buffer, "%u min", ms / 60000);
  else if (ms >= 1000 && ms % 1000 == 0)
    snprintf(buffer, sizeof buffer, "%u s", ms / 1000);
  else
    snprintf(buffer, sizeof buffer, "%u ms", ms);
}
