// What the program says on the terminal (stderr, descriptor 2) while an object of this
// class lives: the descriptor goes into a file of its own, read at any time with text();
// the terminal is given back when the object ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

class TERMINALCAPTURE {
 public:
  TERMINALCAPTURE() {
    static int made = 0;
    path = testing::TempDir() + "terminal_" + std::to_string(::getpid()) + "_" + std::to_string(made++);
    file = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::fflush(stderr);
    saved = ::dup(2);
    if (file >= 0) ::dup2(file, 2);
  }
  ~TERMINALCAPTURE() { release(); ::unlink(path.c_str()); }
  TERMINALCAPTURE(const TERMINALCAPTURE&) = delete;
  TERMINALCAPTURE& operator=(const TERMINALCAPTURE&) = delete;

  // Everything said so far.
  std::string text() const {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The terminal back (what was said stays readable).
  void release() {
    if (saved < 0) return;
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    saved = -1;
    if (file >= 0) ::close(file);
    file = -1;
  }

 private:
  std::string path;
  int file = -1;
  int saved = -1;
};
