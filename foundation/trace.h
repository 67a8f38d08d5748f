// The trace facility: printf-style lines to the debugger output, four trace channels, the
// log file, the error box and the on-screen debug window. Every function may be called from
// any thread, formats into a 4096-byte buffer of its own (texts are cut after 4095
// characters) and never reports a failure to its caller.
#pragma once

#include <cstdint>
#include <cstdio>

#define KVX_PRINTF(f, a) __attribute__((format(printf, f, a)))

// Bits 0-3 switch trace channels 0-3 on; set once at start-up from the -P switches.
extern uint32_t tracemask;
// The log file "logfile.log" when open, else nullptr (opened and closed by the main window).
extern FILE* logfile;

// The text, then a separate "\n", to the debugger output.
void trace(const char* fmt, ...) KVX_PRINTF(1, 2);
// As trace, holding tracelock across both writes so its lines never interleave.
void tracelocked(const char* fmt, ...) KVX_PRINTF(1, 2);
// As trace, only when bit n of tracemask is set; nothing is formatted otherwise.
void tracechan0(const char* fmt, ...) KVX_PRINTF(1, 2);
void tracechan1(const char* fmt, ...) KVX_PRINTF(1, 2);
void tracechan2(const char* fmt, ...) KVX_PRINTF(1, 2);
void tracechan3(const char* fmt, ...) KVX_PRINTF(1, 2);
// As trace; also "%s\n" into the log file when it is open.
void logline(const char* fmt, ...) KVX_PRINTF(1, 2);
// As trace; also "<stamp>\t%s\n" into the log file when open, then flushes it.
void logstamped(const char* fmt, ...) KVX_PRINTF(1, 2);
// Only "%s\n" into the log file, when it is open.
void logfileonly(const char* fmt, ...) KVX_PRINTF(1, 2);
// A modal box captioned "KVX Console / Engine" through the installed message-box hook;
// returns when the operator closed it (without a hook the text goes to the trace and log).
void errorbox(const char* fmt, ...) KVX_PRINTF(1, 2);
// tracechan0 of fmt with the last socket error code as its one argument; clears the error.
void tracewsaerror(const char* fmt);
// The category selected in the debug window while it is shown, else 49 ('1').
int debugchannel();
// A line for the on-screen debug window, when it is shown, enabled and on this category.
void debugprint(int category, const char* fmt, ...) KVX_PRINTF(2, 3);
// A debug keyboard command ('d' raises the debug window; others go to the page views).
void debugkey(char key);
// Calls the attached engine's command operation with 0.
void enginecommand();

// A -P (or -p) command-line switch directly followed by a two-letter channel code, compared
// without regard to case: "NW" network, sockets and device links (channel 0), "HP" HUI
// protocol (1), "HE" HUI engine (2), "PC" panel controller (3). Sets that channel's bit in
// tracemask (bits accumulate over several switches); false for any other text. Start-up only.
bool settraceswitch(const char* arg);

// A time limit as the traces say it: "30 min" for whole minutes from two on, "30 s" for
// whole seconds, else "250 ms". Pure.
struct LIMITTEXT {
  explicit LIMITTEXT(uint32_t ms);
  const char* text() const { return buffer; }
  char buffer[24];
};

// Local calendar time of a logstamped line.
struct STAMPTIME {
  int year;    // full year, e.g. 2006
  int month;   // 1-12
  int day;     // 1-31
  int hour;    // 0-23
  int minute;  // 0-59
  int second;  // 0-60
};
using STAMPCLOCK = STAMPTIME (*)();
// Test support: replaces the clock of logstamped (nullptr: the local time); returns the
// previous one.
STAMPCLOCK setstampclock(STAMPCLOCK clock);
