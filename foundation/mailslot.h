// The console program's command mailslot, the strip-scanner program Lumevard (its command
// mailslot and its folder) and the right to switch the PC off.
#pragma once

#include <cstdint>

namespace plat {
class MAILSLOT;
}

// The last message read from the command mailslot: 500 bytes and a terminator. Main
// window's thread only.
extern char commandbuffer[501];
// The Lumevard program's folder as lumevardfolder found it. Main window's thread only.
extern char lumevardpath[4096];

// The main window registers the command mailslot "\\.\mailslot\tesk\control" it created
// (nullptr when it could not, or when it closes it). Any thread.
void setcommandmailslot(plat::MAILSLOT* slot);

// The next message of the command mailslot in commandbuffer (at most 500 bytes, traced on
// channel 0 as "CMD %.128s"); the empty text when none waits or the read failed (a longer
// message is dropped from the slot); null when the main window holds no mailslot. Main
// window's thread.
const char* readcommandmailslot();

// Writes the command and its terminating NUL as one message to the mailslot
// "\\.\mailslot\lumevard\scancmd"; nothing when the program is not running; traces
// "Mailslot write failed" when the write went wrong. Any thread.
void sendlumevardcommand(const char* command);

// The Lumevard program's folder from the default value of
// HKEY_CURRENT_USER\Software\Korvo AV Lumevard\lumevard\EXECPATH: the executable's folder with
// its trailing separator, a last "Debug" or "Release" folder cut off, behind the drive
// ("D:") when the path has one. Null when the value is missing or empty (not installed).
// Main window's thread (writes lumevardpath).
const char* lumevardfolder();

// Makes sure the process may switch the PC off: the configured power-off command (see
// platform/power.h) must be set and runnable. Shows "Unable to open process token" when no
// command is configured and "Unable to adjust token privileges" when it cannot be run.
// Runs nothing.
void enableshutdownprivilege();

// How long the power-off waits for its command: the command hands the request to the
// system's service manager and returns within a second; one still running after 30 s
// waits for something (an authorisation, a hung service manager) that is not coming.
constexpr uint32_t POWEROFF_WAIT_MS = 30000;

// Runs the configured power-off command (platform/power.h) and waits for it at most waitms;
// a command still running then is left and traced "Power-off command did not end within
// <limit>; left running". The command's result as plat::poweroff gives it. Blocks the
// calling thread while it waits (the main window's, after the threads have stopped).
int runpoweroff(uint32_t waitms = POWEROFF_WAIT_MS);
