// Line sources of the description-file compiler. FILESOURCE reads a top-level file and the
// files it includes (a stack of the top-level file and up to 50 includes), plain or
// scrambled behind a "RIFX" header, keeping each file's name and line count for error
// reports. One source is used by the one compiling thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/astring.h"
#include "foundation/sysutil.h"

constexpr int SOURCE_LEVELS = 51;      // the top-level file and 50 nested include files
constexpr int SOURCE_LINESIZE = 4096;  // a line holds at most 4095 characters

class TEXTSOURCE {
 public:
  TEXTSOURCE() = default;
  virtual ~TEXTSOURCE() = default;
  TEXTSOURCE(const TEXTSOURCE&) = delete;
  TEXTSOURCE& operator=(const TEXTSOURCE&) = delete;

  // The next line into buf (size bytes with the terminator); false when none is left.
  // The base delivers the pending line once.
  virtual bool readline(char* buf, int size);
  // True while a line may still come.
  virtual bool moreinput();
  // Opens an include file as the new innermost level; false when it cannot be opened.
  virtual bool include(const char* name);
  // The innermost level (0: the top-level file).
  virtual int level();
  virtual bool isscrambled(int level);

  bool pending = false;
  char pendingline[SOURCE_LINESIZE] = {};
  int innermost = -1;
  ASTRING filenames[SOURCE_LEVELS];
};

class FILESOURCE : public TEXTSOURCE {
 public:
  FILESOURCE() = default;
  // Closes every file still open.
  ~FILESOURCE() override;

  // Opens the top-level file as level 0; false when it cannot be opened (or is no regular
  // file).
  bool open(const char* path);
  // Closes every open file (the stack is emptied).
  void closeall();

  // Throws PROTOCOMPERR 2 (plain line longer than 4095 characters) or 31 (scrambled file
  // unreadable).
  bool readline(char* buf, int size) override;
  bool moreinput() override;
  // Includes resolve next to the including include file, or in the configuration folder
  // (compilerstate->configfolder). Throws PROTOCOMPERR 1 when 51 files would be open.
  bool include(const char* name) override;
  int level() override;
  bool isscrambled(int level) override;

  int linecount[SOURCE_LEVELS] = {};
  uint8_t scrambled[SOURCE_LEVELS] = {};
  uint8_t started[SOURCE_LEVELS] = {};
  uint32_t generator[SOURCE_LEVELS] = {};

 private:
  // An open file of the stack, read a block at a time (a read error counts as its end).
  struct OPENFILE {
    int fd = -1;
    std::unique_ptr<char[]> block;  // SOURCE_BLOCKSIZE bytes, kept for the level's next file
    int pos = 0;                    // next unread byte of the block
    int len = 0;                    // bytes in the block
  };
  // Makes f the file of level lvl and opens the level (innermost = lvl).
  void push(int lvl, int fd, const char* name);
  // Reads the next block; false at the end of the file.
  static bool refill(OPENFILE& f);
  static bool atend(OPENFILE& f);
  // A plain line into buf (its line feed dropped); false when characters beyond size-1 were
  // dropped.
  static bool readplain(OPENFILE& f, char* buf, int size);
  // A scrambled line into buf. Throws PROTOCOMPERR 31.
  bool readscrambled(int lvl, char* buf, int size);

  OPENFILE files[SOURCE_LEVELS];
};

constexpr int SOURCE_BLOCKSIZE = 65536;  // bytes a file is read by

// A plain description text held in memory (not owned: the caller keeps it for the source's
// life), read as FILESOURCE reads a plain file: a line ends at '\n' (a last line without
// one counts), bytes are taken as they stand, and a line longer than 4095 characters throws
// PROTOCOMPERR 2. It has no include files: include gives false. Lets a caller compile a
// text without writing a file.
class MEMSOURCE : public TEXTSOURCE {
 public:
  // name is the text's name in error reports (filenames[0]).
  MEMSOURCE(const char* text, size_t length, const char* name = "");

  bool readline(char* buf, int size) override;
  bool moreinput() override;

  int linecount = 0;  // lines read so far

 private:
  const char* text;
  size_t length;
  size_t position = 0;
};

// The descrambler draws on the program's one pseudo-random generator (randomstate and
// nextrandom of foundation/sysutil.h: state = addend - state * multiplier); the simulated
// panel firmware programming draws random fractions from the same state. Compiler thread
// (start-up) only.
inline uint32_t& generatorstate = randomstate;
// The next generator value as a fraction in [0, 1).
double randomfraction();

// The scrambled file format: "RIFX", then the rest of a fixed header that holds the seed
// (32 bits, little-endian) at a fixed offset; after the header come padding bytes whose
// number the generator draws, then the text, every byte mixed with the generator. Lines are
// separated by one control code.
constexpr char SCRAMBLE_MAGIC[4] = {'R', 'I', 'F', 'X'};
constexpr long SCRAMBLE_HEADERSIZE = 16;   // bytes, "RIFX" included
constexpr long SCRAMBLE_SEEDOFFSET = 8;    // byte offset of the seed in the header
constexpr uint32_t SCRAMBLE_ADDEND = 12345u;          // the generator's constants, which
constexpr uint32_t SCRAMBLE_MULTIPLIER = 1103515245u;  // the file format depends on
constexpr int SCRAMBLE_STARTSTEPS = 11;    // steps after seeding, before the padding draw
constexpr double SCRAMBLE_PADSCALE = 48.0;
constexpr int SCRAMBLE_PADBASE = 8;        // padding: 8 to 55 bytes
constexpr unsigned char SCRAMBLE_LINESEP = 0x1E;

// Scrambles text (lines separated by '\n'; every other byte is taken as it is, so a text
// with characters the reader refuses makes an unreadable file) with the given seed, as the
// reader reads it, into out. The system writes no scrambled files: this serves the test
// tools. Saves and restores generatorstate. Compiler thread only.
void scrambletext(const char* text, size_t length, uint32_t seed, std::string& out);
