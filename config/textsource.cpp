#include "config/textsource.h"

#include <sys/stat.h>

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
  generatorstate = seed;
  for (int i = 0; i < SCRAMBLE_STARTSTEPS; ++i) nextrandom();
  long pad = static_cast<long>(randomfraction() * SCRAMBLE_PADSCALE) + SCRAMBLE_PADBASE;
  for (long i = 0; i < pad; ++i) nextrandom();
  return pad;
}

// Opens a file of the system's naming in binary mode; nullptr for anything but a readable
// regular file.
FILE* openbinary(const char* name) {
  std::string path = plat::mappath(name);
  if (path.empty()) return nullptr;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return nullptr;
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
    fclose(file);
    return nullptr;
  }
  return file;
}

// True when the file starts with "RIFX"; the file is rewound.
bool startsscrambled(FILE* file) {
  char head[4] = {};
  bool yes = fread(head, 1, 4, file) == 4 && memcmp(head, SCRAMBLE_MAGIC, 4) == 0;
  rewind(file);
  return yes;
}

bool atend(FILE* file) {
  int c = getc(file);
  if (c == EOF) return true;
  ungetc(c, file);
  return false;
}

}  // namespace

void scrambletext(const char* text, size_t length, uint32_t seed, std::string& out) {
  uint32_t saved = generatorstate;
  out.assign(SCRAMBLE_MAGIC, 4);
  out.resize(SCRAMBLE_HEADERSIZE, '\0');
  for (int i = 0; i < 4; ++i) {
    out[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    out[SCRAMBLE_SEEDOFFSET + i] = static_cast<char>((seed >> (8 * i)) & 0xFF);
  }
  generatorstate = seed;
  for (int i = 0; i < SCRAMBLE_STARTSTEPS; ++i) nextrandom();
  long pad = static_cast<long>(randomfraction() * SCRAMBLE_PADSCALE) + SCRAMBLE_PADBASE;
  for (long i = 0; i < pad; ++i) out += static_cast<char>(nextrandom() >> 16);
  for (size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') c = SCRAMBLE_LINESEP;
    uint32_t v = nextrandom();
    out += static_cast<char>(c ^ (v >> 24));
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
  position += n + (end != nullptr ? 1 : 0);
  ++linecount;
  size_t keep = size > 0 ? static_cast<size_t>(size) - 1 : 0;
  if (n > keep) throwcomperr(COMPERR_LINETOOLONG);
  if (size > 0) {
    memcpy(buf, start, n);
    buf[n] = 0;
  }
  return true;
}

// ---- FILESOURCE ----

FILESOURCE::~FILESOURCE() { closeall(); }

void FILESOURCE::closeall() {
  for (; innermost >= 0; --innermost) {
    if (files[innermost]) fclose(files[innermost]);
    files[innermost] = nullptr;
  }
}

bool FILESOURCE::open(const char* path) {
  closeall();
  FILE* file = openbinary(path);
  if (!file) return false;
  innermost = 0;
  files[0] = file;
  filenames[0] = path;
  linecount[0] = 0;
  scrambled[0] = startsscrambled(file);
  started[0] = 0;
  generator[0] = 0;
  return true;
}

bool FILESOURCE::moreinput() { return pending || innermost >= 0; }

int FILESOURCE::level() { return innermost; }

bool FILESOURCE::isscrambled(int lvl) {
  return lvl >= 0 && lvl < SOURCE_LEVELS && scrambled[lvl] != 0;
}

bool FILESOURCE::readline(char* buf, int size) {
  if (pending) return TEXTSOURCE::readline(buf, size);
  if (size > 0) buf[0] = 0;
  while (innermost >= 0 && atend(files[innermost])) {
    fclose(files[innermost]);
    files[innermost] = nullptr;
    --innermost;
  }
  if (innermost < 0) return false;
  FILE* file = files[innermost];
  // The line counts before it is read, so an unreadable line is reported at its own number.
  ++linecount[innermost];
  if (!scrambled[innermost]) {
    if (!::readline(buf, file, static_cast<size_t>(size))) throwcomperr(COMPERR_LINETOOLONG);
    return true;
  }

  if (!started[innermost]) {
    unsigned char seedbytes[4];
    if (fseek(file, SCRAMBLE_SEEDOFFSET, SEEK_SET) != 0 || fread(seedbytes, 1, 4, file) != 4)
      throwcomperr(COMPERR_BINARYDATA);
    uint32_t seed = seedbytes[0] | seedbytes[1] << 8 | seedbytes[2] << 16 |
                    static_cast<uint32_t>(seedbytes[3]) << 24;
    long pad = drawpadding(seed);
    if (fseek(file, SCRAMBLE_HEADERSIZE + pad, SEEK_SET) != 0) throwcomperr(COMPERR_BINARYDATA);
    started[innermost] = 1;
  } else {
    generatorstate = generator[innermost];
  }
  int n = 0;
  for (int b; (b = getc(file)) != EOF;) {
    uint32_t v = nextrandom();
    auto c = static_cast<unsigned char>(b ^ (v >> 24));
    generatorstate += c;
    if (c == SCRAMBLE_LINESEP) break;
    if (c < 32 || c > 127 || n >= size - 1) throwcomperr(COMPERR_BINARYDATA);
    buf[n++] = static_cast<char>(c);
  }
  buf[n] = 0;
  generator[innermost] = generatorstate;
  return true;
}

bool FILESOURCE::include(const char* name) {
  if (innermost >= SOURCE_LEVELS - 1) throwcomperr(COMPERR_TOOMANYINCLUDES);
  char path[PATHCHARS + 1];
  path[0] = 0;
  if (innermost >= 1 && !(name[0] && name[1] == ':')) {
    // Next to the including include file: its path up to and including the last separator.
    const char* inner = filenames[innermost];
    const char* cut = nullptr;
    for (const char* p = inner; *p; ++p)
      if (*p == '\\' || *p == '/') cut = p + 1;
    size_t keep = cut ? static_cast<size_t>(cut - inner) : 0;
    if (keep > PATHCHARS) keep = PATHCHARS;
    memcpy(path, inner, keep);
    path[keep] = 0;
  } else if (compilerstate) {
    safecopy(path, compilerstate->configfolder, sizeof path);
  }
  safeappend(path, name, sizeof path);

  FILE* file = openbinary(path);
  if (!file) return false;
  ++innermost;
  files[innermost] = file;
  filenames[innermost] = path;
  linecount[innermost] = 0;
  scrambled[innermost] = startsscrambled(file);
  started[innermost] = 0;
  generator[innermost] = 0;
  return true;
}
