// The open files of the machine's processes, as /proc shows them.
#pragma once

#include <functional>

namespace plat {

// Calls each with the folder of every open descriptor of every process this one may look at
// ("/proc/<pid>/fd/<n>": another user's processes and ones that end meanwhile are passed
// over), in /proc's order, until it returns true. The process id as /proc names it, and the
// descriptor's number, are passed with the folder's path. True when a call returned true.
// Any thread.
bool findopenfile(const std::function<bool(const char* pid, const char* fd, const char* path)>& each);

}  // namespace plat
