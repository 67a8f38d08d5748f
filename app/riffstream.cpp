// The chunk stream of parameter files.
#include "app/riffstream.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

namespace {

// Writes and reads a nested tree of tagged chunks through a FILE, with the byte order fixed by
// shifts and not by the machine. Writing runs from beginwrite through nested pairs of begin and
// end, and end seeks back to fill in the length that begin left at zero. Reading runs from
// beginread to descend, then next until it returns -1; the caller descends into, reads or skips
// each payload in between. Both directions share position, counted here and not asked of the file
// each time, and marks, which holds length-field offsets when writing and chunk ends when reading.
void putle(uint8_t* out, uint64_t v, int n) {
  for (int i = 0; i < n; i++) out[i] = uint8_t(v >> (8 * i));
}

// Starts at the last byte so that the first ends up lowest: the bytes 34 12 (hex) give 0x1234.
uint64_t getle(const uint8_t* in, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; i--) v = (v << 8) | in[i];
  return v;
}

bool printable(const char* tag) {
  for (int i = 0; i < 4; i++)
    if (!std::isprint(static_cast<unsigned char>(tag[i]))) return false;
  return true;
}

}  // namespace

// ---- Writing ----

void RIFFSTREAM::beginwrite(FILE* f) {
  file = f;
  depth = 0;
  const off_t at = ftello(f);
  if (at < 0) throw RIFFIOERROR{};
  position = at;
}

bool RIFFSTREAM::begin(const char* tag) {
  if (depth >= MAXDEPTH) return false;
  char four[4] = {' ', ' ', ' ', ' '};
  for (int i = 0; i < 4 && tag[i] != 0; i++) four[i] = tag[i];
  write(four, 4);
  // The length field starts here, just after the tag; end seeks back to this offset.
  marks[depth] = position;
  writeint(0);
  depth++;
  return true;
}

bool RIFFSTREAM::end() {
  if (depth <= 0) return false;
  depth--;
  const int64_t here = position;
  const int64_t field = marks[depth];
  uint8_t length[4];
  // The payload starts 4 bytes after the field: with the field at 4 and the position at 18, the
  // length is 18 - 4 - 4 = 10.
  putle(length, uint64_t(here - field - 4), 4);
  // This goes around write, since overwriting the field must not advance position. The second seek
  // returns to the end, so that the next chunk is appended there.
  if (fseeko(file, field, SEEK_SET) != 0 || fwrite(length, 1, 4, file) != 4 ||
      fseeko(file, here, SEEK_SET) != 0)
    throw RIFFIOERROR{};
  return false;
}

void RIFFSTREAM::write(const void* bytes, size_t size) {
  if (size > 0 && fwrite(bytes, 1, size, file) != size) throw RIFFIOERROR{};
  position += int64_t(size);
}

void RIFFSTREAM::writeint(int32_t v) {
  uint8_t b[4];
  putle(b, uint32_t(v), 4);
  write(b, 4);
}

void RIFFSTREAM::writeint64(int64_t v) {
  uint8_t b[8];
  putle(b, uint64_t(v), 8);
  write(b, 8);
}

void RIFFSTREAM::writeshort(int16_t v) {
  uint8_t b[2];
  putle(b, uint16_t(v), 2);
  write(b, 2);
}

void RIFFSTREAM::writebyte(uint8_t v) { write(&v, 1); }

void RIFFSTREAM::writeguid(const ENGINEGUID& v) {
  uint8_t b[16];
  putle(b, v.data1, 4);
  putle(b + 4, v.data2, 2);
  putle(b + 6, v.data3, 2);
  std::memcpy(b + 8, v.data4, 8);
  write(b, 16);
}

// ---- Reading ----

void RIFFSTREAM::readheader(char* tag, uint32_t& length, const char* tagerror,
                            const char* lengtherror) {
  uint8_t b[4];
  // A file that ends early is malformed; a read that fails is the file system's error.
  if (fread(tag, 1, 4, file) != 4) {
    if (ferror(file)) throw RIFFIOERROR{};
    throw RIFFERROR{tagerror};
  }
  tag[4] = 0;
  if (fread(b, 1, 4, file) != 4) {
    if (ferror(file)) throw RIFFIOERROR{};
    throw RIFFERROR{lengtherror};
  }
  if (!printable(tag)) throw RIFFERROR{"Invalid tag"};
  length = uint32_t(getle(b, 4));
  position += 8;
}

void RIFFSTREAM::beginread(FILE* f) {
  file = f;
  depth = 0;
  const off_t start = ftello(f);
  if (start < 0 || fseeko(f, 0, SEEK_END) != 0) throw RIFFIOERROR{};
  const off_t size = ftello(f);
  if (size < 0 || fseeko(f, start, SEEK_SET) != 0) throw RIFFIOERROR{};
  position = start;
  uint32_t length = 0;
  readheader(tags[0], length, "Header error", "Header error");
  // Kept one level down, where it becomes the open chunk's end once descend raises depth.
  marks[1] = position + length;
  filesize = size;
}

bool RIFFSTREAM::descend(const char* tag) {
  // next fills marks[depth + 1], so depth stops at 19 and the highest index used is 20, the last
  // one in the array.
  if (depth >= MAXDEPTH - 1) throw RIFFERROR{"Too nested"};
  if (std::memcmp(tags[depth], tag, 4) != 0) return false;
  // The file is the chunk around the first one: once that chunk is entered, nothing of it
  // may reach past the file's end. A file of another kind is never entered, whatever its
  // first header says.
  if (depth == 0 && marks[1] > filesize) throw RIFFERROR{"Count error 1"};
  depth++;
  return true;
}

int64_t RIFFSTREAM::next() {
  if (depth <= 0) return -1;
  const int64_t end = marks[depth];
  // The caller must have read or skipped the previous payload by now, as the next header is taken
  // from the current position.
  if (position >= end) {
    depth--;
    return -1;
  }
  // A header needs 8 bytes: at position 95 in a chunk ending at 100, 103 > 100 is an error.
  if (position + 8 > end) throw RIFFERROR{"Count error 1"};
  uint32_t length = 0;
  readheader(tags[depth], length, "Count error 2", "Count error 3");
  if (position + int64_t(length) > end) throw RIFFERROR{"Count error 1"};
  marks[depth + 1] = position + length;
  return length;
}

void RIFFSTREAM::skip(int64_t size) {
  if (size <= 0) return;
  if (fseeko(file, off_t(size), SEEK_CUR) != 0) throw RIFFIOERROR{};
  position += size;
}

void RIFFSTREAM::read(void* bytes, size_t size) {
  // Unlike in readheader, a short read is RIFFIOERROR here even when the file merely ended.
  if (size > 0 && fread(bytes, 1, size, file) != size) throw RIFFIOERROR{};
  position += int64_t(size);
}

int32_t RIFFSTREAM::readint() {
  uint8_t b[4];
  read(b, 4);
  return int32_t(uint32_t(getle(b, 4)));
}

int64_t RIFFSTREAM::readint64() {
  uint8_t b[8];
  read(b, 8);
  return int64_t(getle(b, 8));
}

int16_t RIFFSTREAM::readshort() {
  uint8_t b[2];
  read(b, 2);
  return int16_t(uint16_t(getle(b, 2)));
}

uint8_t RIFFSTREAM::readbyte() {
  uint8_t b = 0;
  read(&b, 1);
  return b;
}

ENGINEGUID RIFFSTREAM::readguid() {
  uint8_t b[16];
  read(b, 16);
  ENGINEGUID g;
  g.data1 = uint32_t(getle(b, 4));
  g.data2 = uint16_t(getle(b + 4, 2));
  g.data3 = uint16_t(getle(b + 6, 2));
  std::memcpy(g.data4, b + 8, 8);
  return g;
}

ASTRING RIFFSTREAM::readstring(int64_t length) {
  if (length < 0 || length >= INT32_MAX) throw RIFFERROR{"Can't allocate string"};
  std::string text;
  try {
    text.resize(size_t(length));
  } catch (const std::bad_alloc&) {
    throw RIFFERROR{"Can't allocate string"};
  }
  // The whole length is consumed even when a NUL cuts the text short, so position stays in step
  // with the chunk.
  read(text.data(), text.size());
  try {
    return ASTRING(text.c_str());
  } catch (const std::bad_alloc&) {
    throw RIFFERROR{"Can't allocate string"};
  }
}
