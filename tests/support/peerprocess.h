// A scripted peer as a child process: python3 running a script with its standard input and
// output on pipes to the caller (the child's other descriptors are its own).
#pragma once

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// The child's pid and the caller's ends of its pipes: write to tochild, read from fromchild.
struct PEERPROCESS {
  pid_t pid = -1;
  int tochild = -1;
  int fromchild = -1;
};

// Starts python3 with args (the script first); false, with nothing left open, when the pipes
// or the process cannot be made.
inline bool startpython(const std::vector<std::string>& args, PEERPROCESS& peer) {
  int in[2], out[2];
  if (pipe(in) != 0) return false;
  if (pipe(out) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<const char*> argv = {"python3"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "python3", &actions, nullptr,
                              const_cast<char**>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return false;
  }
  peer.pid = pid;
  peer.tochild = in[1];
  peer.fromchild = out[0];
  return true;
}
