// Starting programs without a shell: an argument vector run by posix_spawnp, optionally in
// another folder and its own process group, waited for in steps or reaped by a thread of
// its own. Nothing here traces; callers report.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include <functional>
#include <string>
#include <vector>

namespace plat {

// Starts argv[0] (looked up on PATH when it has no '/') with the arguments argv, the
// calling process's environment, standard input from /dev/null and, when folder is not
// empty, that folder as its current folder. newgroup puts it in a process group of its own
// (so a stop can end the program and everything it started). The pid, or -1 when it could
// not be started (empty argv, no such program or folder). Any thread.
pid_t spawnprocess(const std::vector<std::string>& argv, const std::string& folder, bool newgroup);

// Waits up to ms milliseconds for the process to end. 1 and *status (the waitpid status)
// when it ended, 0 while it still runs, -1 when there is no such child. Any thread.
int waitprocess(pid_t pid, uint32_t ms, int* status);

// Ends a process group started with newgroup: SIGTERM, up to gracems for its leader to end,
// then SIGKILL; reaps the leader. Any thread.
void endprocessgroup(pid_t pid, uint32_t gracems);

// Hands the child to a thread of its own that waits for it and then calls done with the
// waitpid status (-1 when the wait failed); the thread ends with the call. done must stay
// callable for as long as the child may run. Any thread.
void reapprocess(pid_t pid, std::function<void(int status)> done);

// Runs argv to its end as spawnprocess does (no shell, standard input from /dev/null) with
// its standard output read into out (at most maxbytes kept; standard error is the caller's).
// A program still running after ms milliseconds is killed (SIGKILL) and reaped. The exit
// code (exitcodeof), or -1 when it could not be started or was killed. Any thread.
int runforoutput(const std::vector<std::string>& argv, uint32_t ms, std::string& out,
                 size_t maxbytes = 4096);

// The exit code of a waitpid status: the code of a normal exit, 128 + signal for a program
// ended by a signal, -1 otherwise.
int exitcodeof(int status);

}  // namespace plat
