// Console state as text: the two text outputs the state writers print through (WRITESINK,
// TEXTSINK), the file form of the line sink, and a file saved under a temporary name so that
// a set or cue on the disk is always either the old one or the complete new one.
//
// The state writers and readers themselves are VORTHANE operations (core/vorthane.h) that
// the object layer builds: dumpstate, readsettings, preparerecall, writememories,
// readmemories, writebase, readbase, writetimecodes and readtimecodes.
//
// Threads: a sink or a saved file belongs to the one function that creates it; none has a
// lock. The sinks and the saved file are whole in this header, so their users need nothing
// else linked.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/trace.h"

// A printf-style text output.
class WRITESINK {
 public:
  virtual ~WRITESINK() = default;
  // Prints the formatted text; true when all of it was written.
  virtual bool print(const char* fmt, ...) KVX_PRINTF(2, 3) = 0;
  // Ends the output; true when that succeeded.
  virtual bool close() = 0;
};

// Prints to a C file it is given and does not own: false without a file or on a write
// error. close closes the file (true when the close succeeded) and forgets it; the
// destructor leaves the file open.
class WRITESINK_FILE : public WRITESINK {
 public:
  explicit WRITESINK_FILE(FILE* file) : file(file) {}
  KVX_PRINTF(2, 3) bool print(const char* fmt, ...) override {
    if (file == nullptr) return false;
    va_list args;
    va_start(args, fmt);
    const int n = vfprintf(file, fmt, args);
    va_end(args);
    return n >= 0 && ferror(file) == 0;
  }
  bool close() override {
    if (file == nullptr) return false;
    const int result = fclose(file);
    file = nullptr;
    return result == 0;
  }

  FILE* file;
};

// Prints into a text it appends to (no length limit); close does nothing and answers true.
class WRITESINK_STRING : public WRITESINK {
 public:
  KVX_PRINTF(2, 3) bool print(const char* fmt, ...) override {
    char small[2048];
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    const int n = vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
      text.append(small, static_cast<size_t>(n));
    } else if (n >= 0) {
      std::string big(static_cast<size_t>(n) + 1, '\0');
      vsnprintf(big.data(), big.size(), fmt, again);
      text.append(big.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return n >= 0;
  }
  bool close() override { return true; }

  std::string text;
};

// A one-line buffer of TEXTSINK::SIZE bytes. append keeps a text only while the buffered
// total stays below SIZE bytes; flush ends the line. The base flush writes
// "Textsink %.2048s" to the trace and the log, empties the buffer and answers true.
class TEXTSINK {
 public:
  static constexpr int SIZE = 4096;

  TEXTSINK() { buffer[0] = '\0'; }
  virtual ~TEXTSINK() = default;
  TEXTSINK(const TEXTSINK&) = delete;
  TEXTSINK& operator=(const TEXTSINK&) = delete;

  // Appends the text when the buffer then holds at most SIZE - 1 characters; otherwise
  // nothing is appended and the answer is false.
  bool append(const char* text) {
    if (text == nullptr) return true;
    const size_t n = strlen(text);
    if (static_cast<size_t>(count) + n >= static_cast<size_t>(SIZE)) return false;
    memcpy(buffer + count, text, n + 1);
    count += static_cast<int>(n);
    return true;
  }
  virtual bool flush() {
    trace("Textsink %.2048s", buffer);
    logline("Textsink %.2048s", buffer);
    clear();
    return true;
  }

  const char* text() const { return buffer; }
  int length() const { return count; }

 protected:
  // Empties the buffer.
  void clear() {
    count = 0;
    buffer[0] = '\0';
  }

  char buffer[SIZE];
  int count = 0;
};

// The file form: flush writes the buffered line and a new line ("%s\n") to the stream and
// answers whether that wrote something; the buffer is emptied either way. Without a stream
// flush answers false and keeps the text. The destructor closes the stream when one is set;
// a user that closes it otherwise (SAVEFILE::commit) sets stream back to null first.
class TEXTSINK_SAVEFILE : public TEXTSINK {
 public:
  TEXTSINK_SAVEFILE() = default;
  ~TEXTSINK_SAVEFILE() override {
    if (stream != nullptr) fclose(stream);
  }
  bool flush() override {
    if (stream == nullptr) return false;
    const int n = fprintf(stream, "%s\n", buffer);
    clear();
    return n > 0 && ferror(stream) == 0;
  }

  FILE* stream = nullptr;
};

// A file written under a temporary name in the target's folder ("<path>.tmp<pid>.<n>") and
// renamed over the target only when commit succeeds: the written data is flushed and synced
// to the disk before the rename, and the folder after it. Until then the target keeps its
// old contents; a crash, a full disk or a failed write never leaves half a file under the
// target's name. Destroying an uncommitted file closes and removes the temporary.
class SAVEFILE {
 public:
  // Creates the temporary file for writing ("w"); file() is null when that failed.
  explicit SAVEFILE(const char* path) : target(path != nullptr ? path : "") {
    if (target.empty()) return;
    temporary = target + ".tmp" + std::to_string(getpid()) + "." +
                std::to_string(counter().fetch_add(1, std::memory_order_relaxed));
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      temporary.clear();
      return;
    }
    stream = fdopen(fd, "w");
    if (stream == nullptr) {
      ::close(fd);
      unlink(temporary.c_str());
      temporary.clear();
    }
  }
  ~SAVEFILE() { discard(); }
  SAVEFILE(const SAVEFILE&) = delete;
  SAVEFILE& operator=(const SAVEFILE&) = delete;

  // The open temporary file, null when it could not be created or after commit.
  FILE* file() const { return stream; }
  // Flushes, syncs and closes the temporary and renames it over the target. False when any
  // step failed or a write error is pending on the stream: the temporary is removed and the
  // target left as it was.
  bool commit() {
    if (stream == nullptr) return false;
    bool ok = fflush(stream) == 0 && ferror(stream) == 0;
    ok = ok && fsync(fileno(stream)) == 0;
    const bool closed = fclose(stream) == 0;
    stream = nullptr;
    ok = ok && closed && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
      discard();
      return false;
    }
    temporary.clear();
    syncfolder();
    return true;
  }
  // Abandons the temporary: closed and removed; the target is left as it was.
  void discard() {
    if (stream != nullptr) {
      fclose(stream);
      stream = nullptr;
    }
    if (!temporary.empty()) {
      unlink(temporary.c_str());
      temporary.clear();
    }
  }

 private:
  static std::atomic<unsigned>& counter() {
    static std::atomic<unsigned> next{0};
    return next;
  }
  // Makes the rename itself durable; a folder that cannot be opened or synced is not an
  // error of the save (the data is in place).
  void syncfolder() const {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : target.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
  }

  std::string target;
  std::string temporary;
  FILE* stream = nullptr;
};

// The clock the settings reader takes the start of a recall from (counter ticks);
// plat::performancecounter unless a test installs its own. Set before any reader runs.
using STATETEXTCLOCK = int64_t (*)();
void setstatetextclock(STATETEXTCLOCK clock);
