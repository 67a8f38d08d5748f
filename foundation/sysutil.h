// Small shared utilities: the high-resolution clock, a wait that keeps window messages
// flowing, a string hash, a pseudo-random number, single-quoted texts, the registry settings
// of the console programs, file write times, product versions, the count of archives waiting
// to be installed and the check of the configured engine kind.
//
// Every function turns failure into its neutral result (empty string, false, 0, null, -1)
// and reports nothing itself. File and folder names are the system's Windows-style names
// (mapped to this file system by the path mapper).
#pragma once

#include <cstdint>

#include "foundation/astring.h"

namespace plat {
class EVENT;
}

struct CONFIGVALUES;

// Performance-counter ticks per second; set once at start-up before any wait runs.
extern int64_t perffrequency;
// State of nextrandom; the main window seeds it with the low 32 bits of the counter.
extern uint32_t randomstate;
// The last result of productversion; each call overwrites it.
extern char versionbuffer[100];

// The current performance-counter value. Any thread.
int64_t perfcounter();

// Waits ms milliseconds while dispatching the calling thread's window messages (through the
// program's message hook; without one it only waits). With 0 it dispatches the waiting
// messages once and returns. Sleeps in the message wait, never spins. Main window's thread.
void waitpumping(uint32_t ms);

// Wakes the thread that waits on the event stored at `event` (nothing for a null pointer
// or a null event). Any thread.
void signalevent(plat::EVENT* const* event);

// Sum of the text's bytes, the n-th shifted left by n mod 28 (32-bit wrap-around); 0 for
// null and "". Any thread.
uint32_t stringhash(const char* text);

// The next pseudo-random value of randomstate. Main window's and utility thread, never at
// once.
uint32_t nextrandom();

// Copies a single-quoted text (two quotes stand for one; the text ends at a lone quote) or
// a plain text into buffer of size bytes. Returns the number of source characters used
// (both quotes included), or -1 when the buffer is too small or the closing quote is
// missing (the buffer is then not to be used). Any thread.
int copyquoted(char* buffer, const char* text, int size);

// The string value HKEY_CURRENT_USER\Software\Korvo AV Tesk\<profile>\<section>, value
// <entry>; empty when a key or the value is missing, not a string, empty or longer than
// 2047 characters. Any thread.
ASTRING getsetting(const char* profile, const char* section, const char* entry);
// Writes text as the string value at the same place; the keys must exist (nothing is
// created). True on success. Any thread.
bool putsetting(const char* profile, const char* section, const char* entry, const char* text);
// The string value entry of any key below HKEY_CURRENT_USER; empty on any failure.
ASTRING getregstring(const char* key, const char* entry);
// Writes text as the string value entry of the key, creating the key; failures are silent.
void putregstring(const char* key, const char* entry, const char* text);
// Writes an integer (DWORD) to the running build's own profile key, section created when
// missing; nothing without a profile name from the program's hooks.
void writeprofileint(const char* section, const char* entry, int value);
// The string value of the running build's own profile (key below the programs' registry
// key named by the program's hooks); empty without a profile name or value. Any thread.
ASTRING readprofilestring(const char* section, const char* entry);
// Writes a string value to the own profile, section created when missing; false without a
// profile name or when the store cannot be written. Any thread.
bool writeprofilestring(const char* section, const char* entry, const char* text);

// The file's last-write time in 100-nanosecond ticks since 1 January 1601 (UTC); 0 when
// the file cannot be opened for reading. Any thread.
int64_t filewritetime(const char* path);
// tracechan0 of "FILETIME <path> created y/m/d h:m" with the file's last-write time in UTC;
// nothing when the file cannot be opened. Any thread.
void tracefiletime(const char* path);

// The product version carried by a program file, commas turned into points, in
// versionbuffer (at most 99 characters); null when the file is missing or carries none.
// Main window's and utility thread, never at once.
const char* productversion(const char* path);

// Null when the configured engine file kind is one this build supports (14, the HUI
// engine), else the reason to show.
const char* configurationcheck(const CONFIGVALUES& values);
