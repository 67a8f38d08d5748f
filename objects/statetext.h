// Console state as text: the two text outputs the state writers print through (WRITESINK,
// TEXTSINK) and the file form of the line sink. Sets and cues are saved through
// plat::SAVEFILE, so a set or cue on the disk is always either the old one or the complete
// new one.
//
// The state writers and readers themselves are VORTHANE operations (core/vorthane.h) that
// the object layer builds: dumpstate, readsettings, preparerecall, writememories,
// readmemories, writebase, readbase, writetimecodes and readtimecodes.
//
// Threads: a sink belongs to the one function that creates it; none has a lock. The sinks
// are whole in this header, so their users need nothing else linked.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/corethreads.h"
#include "foundation/trace.h"
#include "platform/savefile.h"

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
    return append(text, strlen(text));
  }
  // The same for the n characters of text (no NUL among them).
  bool append(const char* text, size_t n) {
    if (static_cast<size_t>(count) + n >= static_cast<size_t>(SIZE)) return false;
    memcpy(buffer + count, text, n);
    count += static_cast<int>(n);
    buffer[count] = '\0';
    return true;
  }
  virtual bool flush() {
    // logline alone: it traces the line and, while the log file is open, writes it there
    // too; a trace of its own before it showed every line twice on the debugger output.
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
// a user that closes it otherwise (plat::SAVEFILE::commit) sets stream back to null first.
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

// The clock the settings reader takes the start of a recall from (counter ticks): the
// scene clock of the core, which "Scene Cross Fade" reads too (core/corethreads.h);
// plat::performancecounter unless a test installs its own. Set before any reader runs.
using STATETEXTCLOCK = SCENECLOCK;
inline void setstatetextclock(STATETEXTCLOCK clock) { setsceneclock(clock); }
