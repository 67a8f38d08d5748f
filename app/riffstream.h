// The chunk stream of parameter files: a tree of chunks, each a 4-character tag, its payload
// length as an unsigned 32-bit little-endian number and the payload, without padding.
//
// A malformed file throws RIFFERROR with the system's text ("Header error", "Count error 1",
// ...); a failed read or write of the file itself throws RIFFIOERROR. A stream belongs to
// the one caller that reads or writes a file with it (the parameter table, under the
// parameter lock).
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/astring.h"
#include "foundation/records.h"

// A malformed parameter file: "Header error", "Count error 1" (a chunk reaching past the
// one around it), "Count error 2" / "Count error 3" (a header cut short), "Invalid tag",
// "Too nested", "Bad data size", "Can't allocate string".
struct RIFFERROR {
  const char* text;
};
// The file could not be read or written (a short read, a failed write, seek or flush).
struct RIFFIOERROR {};

class RIFFSTREAM {
 public:
  // Chunks open at most while writing; "Too nested" when reading descends with 19 open.
  static constexpr int MAXDEPTH = 20;

  // ---- Writing ----
  // Starts writing at the file's current position: no chunk open.
  void beginwrite(FILE* file);
  // Opens a chunk: writes the tag (its first four characters) and a length of 0 to be filled
  // by end. False, writing nothing, while MAXDEPTH chunks are open.
  bool begin(const char* tag);
  // Closes the innermost chunk: its length field receives the payload length. Always false.
  bool end();
  void write(const void* bytes, size_t size);
  void writeint(int32_t v);
  void writeint64(int64_t v);
  void writeshort(int16_t v);
  void writebyte(uint8_t v);
  void writeguid(const ENGINEGUID& v);

  // ---- Reading ----
  // Starts reading at the file's current position and reads the first chunk header
  // ("Header error" when the file holds fewer than 8 bytes there).
  void beginread(FILE* file);
  // Enters the chunk whose header was read last when its tag equals tag (4 characters,
  // case-sensitive); false otherwise. Entering the first chunk when its length reaches past
  // the file's end is "Count error 1".
  bool descend(const char* tag);
  // Reads the next chunk header inside the open chunk and returns its payload length; at
  // the end of the open chunk leaves it and returns -1. A header or payload that reaches
  // past the open chunk is "Count error 1"; nothing of it is read.
  int64_t next();
  // The tag of the header next() read last (4 characters and a terminator).
  const char* tag() const { return tags[depth]; }
  // Passes over size payload bytes.
  void skip(int64_t size);
  void read(void* bytes, size_t size);
  int32_t readint();
  int64_t readint64();
  int16_t readshort();
  uint8_t readbyte();
  ENGINEGUID readguid();
  // length bytes as a text (it ends at a NUL among them); "Can't allocate string" when the
  // memory cannot be had.
  ASTRING readstring(int64_t length);

  int opendepth() const { return depth; }

 private:
  // Reads a header's 8 bytes; the errors name which part was short.
  void readheader(char* tag, uint32_t& length, const char* tagerror, const char* lengtherror);

  FILE* file = nullptr;
  int depth = 0;
  int64_t position = 0;  // the file position the stream is at
  int64_t filesize = 0;  // reading: the size of the file
  // Writing: the length field of the chunk open at each depth. Reading: the end of the
  // chunk open at each depth (index depth + 1 for the header read last at depth).
  int64_t marks[MAXDEPTH + 1] = {};
  char tags[MAXDEPTH + 1][5] = {};
};
