// Powering the machine off. The system switches the PC off through a privileged command,
// configured by the environment variable KVX_SHUTDOWN_COMMAND (default "systemctl
// poweroff"). The text is split at blanks into a program and its arguments and started
// directly, never through a shell. Nothing here runs the command unless poweroff is called.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The configured command split into its words; empty when the setting holds only blanks.
// Any thread.
std::vector<std::string> shutdowncommand();

// True when the command's program can be found and run by this user (searched in PATH
// unless it names a path). Runs nothing. Any thread.
bool canpoweroff();

// What poweroff gives for a command still running when its wait ended.
constexpr int POWEROFF_RUNNING = -2;

// Runs the command and waits for it at most waitms; its exit status, -1 when it could not be
// started or did not exit normally, POWEROFF_RUNNING when it still ran after waitms (it is
// then left to end by itself, reaped on a thread of its own). Blocks the calling thread
// while it waits.
int poweroff(uint32_t waitms);

}  // namespace plat
