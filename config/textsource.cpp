/*
 * Hands the compiler its text one line at a time, from a file with nested includes, from memory,
 * or from a single pending line that is delivered before either. A file read first drops the
 * levels that have reached their end, then counts the line at the level that remains and reads it
 * plain or descrambled. The scrambling writer and reader must step the one shared generator in the
 * same order, or the text decodes to garbage. As that state is shared, a scrambled level stores
 * its own copy between lines.
 */
#include "config/textsource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <string>

#include "config/comperr.h"
#include "config/compstate.h"
#include "config/textscanner.h"
#include "platform/pathmap.h"

double randomfraction() { return nextrandom() * (1.0 / 4294967296.0); }

namespace {

constexpr int PATHCHARS = 260;  // an include path keeps at most this many characters

// The padding length that follows the header, drawn from the generator just seeded.
long drawpadding(uint32_t seed) {
  // Replaces the shared state and leaves it where the first text byte needs it. The steps must
  // match those in scrambletext.
  generatorstate = seed;
  for (int i = 0; i < SCRAMBLE_STARTSTEPS; ++i) nextrandom();
  // The cast drops the fraction: a draw of 0.5 gives 24 + 8 = 32 bytes, and the largest draw gives
  // 47 + 8 = 55.
  long pad = static_cast<long>(randomfraction() * SCRAMBLE_PADSCALE) + SCRAMBLE_PADBASE;
  for (long i = 0; i < pad; ++i) nextrandom();
  return pad;
}

// Opens a file of the system's naming for reading; -1 for anything but a readable regular
// file (not blocking on a pipe).
int openfile(const char* name) {
  std::string path = plat::mappath(name);
  if (path.empty()) return -1;
  // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before fstat can reject
  // it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when the file starts with "RIFX".
bool startsscrambled(int fd) {
  // pread leaves the file offset at 0, so a plain file is still read from its first byte.
  char head[4] = {};
  return pread(fd, head, 4, 0) == 4 && memcmp(head, SCRAMBLE_MAGIC, 4) == 0;
}

}  // namespace

void scrambletext(const char* text, size_t length, uint32_t seed, std::string& out) {
  uint32_t saved = generatorstate;
  out.assign(SCRAMBLE_MAGIC, 4);
  out.resize(SCRAMBLE_HEADERSIZE, '\0');
  for (int i = 0; i < 4; ++i) {
    // Length and seed are stored low byte first: a length of 300 (0x12C) gives 2C 01 00 00. The
    // reader uses only the seed.
    out[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    out[SCRAMBLE_SEEDOFFSET + i] = static_cast<char>((seed >> (8 * i)) & 0xFF);
  }
  generatorstate = seed;
  for (int i = 0; i < SCRAMBLE_STARTSTEPS; ++i) nextrandom();
  long pad = static_cast<long>(randomfraction() * SCRAMBLE_PADSCALE) + SCRAMBLE_PADBASE;
  for (long i = 0; i < pad; ++i) out += static_cast<char>(nextrandom() >> 16);
  for (size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Replaced before mixing, because the reader adds the decoded separator, not a line feed, to
    // its state.
    if (c == '\n') c = SCRAMBLE_LINESEP;
    uint32_t v = nextrandom();
    out += static_cast<char>(c ^ (v >> 24));
    // The unmixed byte feeds the state, so each later byte depends on all the text before it.
    generatorstate += c;
  }
  generatorstate = saved;
}

// ---- TEXTSOURCE ----

bool TEXTSOURCE::readline(char* buf, int size) {
  if (!pending) return false;
  pending = false;
  safecopy(buf, pendingline, static_cast<size_t>(size));
  return true;
}

bool TEXTSOURCE::moreinput() { return pending; }

bool TEXTSOURCE::include(const char*) { return false; }

int TEXTSOURCE::level() { return 0; }

bool TEXTSOURCE::isscrambled(int) { return false; }

// ---- MEMSOURCE ----

MEMSOURCE::MEMSOURCE(const char* t, size_t n, const char* name) : text(t), length(n) {
  filenames[0] = name;
}

bool MEMSOURCE::moreinput() { return pending || position < length; }

bool MEMSOURCE::readline(char* buf, int size) {
  if (pending) return TEXTSOURCE::readline(buf, size);
  if (size > 0) buf[0] = 0;
  if (position >= length) return false;
  const char* start = text + position;
  const void* end = memchr(start, '\n', length - position);
  size_t n = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - start)
                            : length - position;
  // With "ab\ncd" the position goes to 3, then to 5, the end. A final line feed adds no empty line
  // after it.
  position += n + (end != nullptr ? 1 : 0);
  ++linecount;
  size_t keep = size > 0 ? static_cast<size_t>(size) - 1 : 0;
  // Position and count have already moved on, so the error falls on this line and a further read
  // would start at the next.
  if (n > keep) throwcomperr(COMPERR_LINETOOLONG);
  if (size > 0) {
    memcpy(buf, start, n);
    buf[n] = 0;
  }
  return true;
}

// ---- FILESOURCE ----

FILESOURCE::~FILESOURCE() { closeall(); }

// Works from the innermost level down and ends with innermost at -1. The blocks stay allocated for
// reuse by push.
void FILESOURCE::closeall() {
  for (; innermost >= 0; --innermost) {
    OPENFILE& f = files[innermost];
    if (f.fd >= 0) ::close(f.fd);
    f.fd = -1;
    f.pos = f.len = 0;
  }
}

void FILESOURCE::push(int lvl, int fd, const char* name) {
  OPENFILE& f = files[lvl];
  f.fd = fd;
  f.pos = f.len = 0;
  if (!f.block) f.block.reset(new char[SOURCE_BLOCKSIZE]);  // not cleared: read() fills it
  innermost = lvl;
  filenames[lvl] = name;
  linecount[lvl] = 0;
  scrambled[lvl] = startsscrambled(fd);
  started[lvl] = 0;
  generator[lvl] = 0;
}

bool FILESOURCE::open(const char* path) {
  // The old stack is gone even when the new file cannot be opened.
  closeall();
  int fd = openfile(path);
  if (fd < 0) return false;
  push(0, fd, path);
  return true;
}

// An open level may have nothing left to read, so readline can still give false after this gave
// true.
bool FILESOURCE::moreinput() { return pending || innermost >= 0; }

int FILESOURCE::level() { return innermost; }

bool FILESOURCE::isscrambled(int lvl) {
  return lvl >= 0 && lvl < SOURCE_LEVELS && scrambled[lvl] != 0;
}

bool FILESOURCE::refill(OPENFILE& f) {
  // Emptied first, so that after a failed read the level still counts as used up.
  f.pos = f.len = 0;
  ssize_t n;
  do {
    n = ::read(f.fd, f.block.get(), SOURCE_BLOCKSIZE);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  f.len = static_cast<int>(n);
  return true;
}

bool FILESOURCE::atend(OPENFILE& f) { return f.pos == f.len && !refill(f); }

// Copies block by block, as a line may span several. With size 4, "abcdef" keeps "abc" and gives
// false, but the rest is still consumed up to the line feed.
bool FILESOURCE::readplain(OPENFILE& f, char* buf, int size) {
  size_t keep = size > 0 ? static_cast<size_t>(size) - 1 : 0, n = 0;
  bool dropped = false;
  for (;;) {
    if (f.pos == f.len && !refill(f)) break;
    const char* start = f.block.get() + f.pos;
    size_t avail = static_cast<size_t>(f.len - f.pos);
    const auto* feed = static_cast<const char*>(memchr(start, '\n', avail));
    size_t run = feed ? static_cast<size_t>(feed - start) : avail;
    size_t take = run < keep - n ? run : keep - n;
    memcpy(buf + n, start, take);
    n += take;
    if (take < run) dropped = true;
    f.pos += static_cast<int>(run);
    if (feed) {
      ++f.pos;
      break;
    }
  }
  if (size > 0) buf[n] = 0;
  return !dropped;
}

bool FILESOURCE::readscrambled(int lvl, char* buf, int size) {
  OPENFILE& f = files[lvl];
  if (!started[lvl]) {
    unsigned char seedbytes[4];
    if (pread(f.fd, seedbytes, 4, SCRAMBLE_SEEDOFFSET) != 4) throwcomperr(COMPERR_BINARYDATA);
    uint32_t seed = seedbytes[0] | seedbytes[1] << 8 | seedbytes[2] << 16 |
                    static_cast<uint32_t>(seedbytes[3]) << 24;
    long pad = drawpadding(seed);
    if (lseek(f.fd, SCRAMBLE_HEADERSIZE + pad, SEEK_SET) < 0) throwcomperr(COMPERR_BINARYDATA);
    // The end check in readline has already filled the block from the start of the file. Those
    // header bytes are discarded so that reading resumes at the offset just set, after the
    // padding.
    f.pos = f.len = 0;
    started[lvl] = 1;
  } else {
    // An included file or another user of the generator may have moved the shared state since this
    // level's last line.
    generatorstate = generator[lvl];
  }
  int n = 0;
  for (;;) {
    if (f.pos == f.len && !refill(f)) break;
    uint32_t v = nextrandom();
    auto c = static_cast<unsigned char>(static_cast<unsigned char>(f.block[f.pos++]) ^ (v >> 24));
    generatorstate += c;
    if (c == SCRAMBLE_LINESEP) break;
    // Tabs and other control codes are refused too, so a wrong seed or damaged data tends to fail
    // here soon.
    if (c < 32 || c > 127 || n >= size - 1) throwcomperr(COMPERR_BINARYDATA);
    buf[n++] = static_cast<char>(c);
  }
  buf[n] = 0;
  generator[lvl] = generatorstate;
  return true;
}

bool FILESOURCE::readline(char* buf, int size) {
  if (pending) return TEXTSOURCE::readline(buf, size);
  if (size > 0) buf[0] = 0;
  // Ended includes are closed here, so the including file resumes at its next line. An empty
  // include yields no line at all.
  while (innermost >= 0 && atend(files[innermost])) {
    ::close(files[innermost].fd);
    files[innermost].fd = -1;
    --innermost;
  }
  if (innermost < 0) return false;
  // The line counts before it is read, so an unreadable line is reported at its own number.
  ++linecount[innermost];
  if (scrambled[innermost]) return readscrambled(innermost, buf, size);
  if (!readplain(files[innermost], buf, size)) throwcomperr(COMPERR_LINETOOLONG);
  return true;
}

bool FILESOURCE::include(const char* name) {
  // Checked before opening: at level 50 all 51 levels are in use.
  if (innermost >= SOURCE_LEVELS - 1) throwcomperr(COMPERR_TOOMANYINCLUDES);
  char path[PATHCHARS + 1];
  path[0] = 0;
  if (innermost >= 1 && !(name[0] && name[1] == ':')) {
    // Next to the including include file: its path up to and including the last separator.
    const char* inner = filenames[innermost];
    const char* cut = nullptr;
    for (const char* p = inner; *p; ++p)
      if (*p == '\\' || *p == '/') cut = p + 1;
    // From "lib\io\a.txt" this keeps the 7 characters "lib\io\"; without a separator it keeps none
    // and the name stands alone.
    size_t keep = cut ? static_cast<size_t>(cut - inner) : 0;
    if (keep > PATHCHARS) keep = PATHCHARS;
    memcpy(path, inner, keep);
    path[keep] = 0;
  } else if (compilerstate) {
    safecopy(path, compilerstate->configfolder, sizeof path);
  }
  safeappend(path, name, sizeof path);

  int fd = openfile(path);
  if (fd < 0) return false;
  push(innermost + 1, fd, path);
  return true;
}
