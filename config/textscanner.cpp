/*
 * Cuts a line of text into tokens, words, quoted strings and numbers, and gives bounded copy,
 * append, line-read and digit conversion helpers. A scanner holds just a position: its readers
 * skip blanks, copy what they accept into the caller's buffer and leave the cursor behind it, so
 * the order of calls decides what is read next. Runs of characters are classified through one byte
 * table, which the token reader shares with tokenend. The readers report failure by returning
 * false or 0, while parsehex and parsedecimal throw.
 */
#include "config/textscanner.h"

#include <cstring>

#include "config/comperr.h"

// One cursor shared by the preprocessor's helpers: preparebodyline points it at the working line,
// and each helper goes on where the last one stopped. It points into that buffer, so overwriting
// the line changes what is read next.
TEXTSCANNER compilercursor;

namespace {

// "C" locale classes on bytes; bytes 128-255 are none of these and so read as word
// characters.
constexpr bool isblankchar(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool isdigitchar(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isletter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool ispunctchar(unsigned char c) {
  return c > ' ' && c < 0x7F && !isdigitchar(c) && !isletter(c);
}

// What ends a run, by byte: the end of the text and the blanks end both kinds of run, the
// punctuation but '_' ends a token run too.
constexpr uint8_t ENDSWORD = 1;
constexpr uint8_t ENDSTOKEN = 2;
// In "a_b-c" a token run stops at '-', giving "a_b", while a word run takes all five characters.
struct RUNENDS {
  uint8_t of[256] = {};
  constexpr RUNENDS() {
    for (int i = 0; i < 256; ++i) {
      auto c = static_cast<unsigned char>(i);
      if (c == 0 || isblankchar(c))
        of[i] = ENDSWORD | ENDSTOKEN;
      else if (ispunctchar(c) && c != '_')
        of[i] = ENDSTOKEN;
    }
  }
  // The cast keeps a byte of 128 or more from becoming a negative index where char is signed.
  bool inrun(char c, uint8_t ends) const { return (of[static_cast<unsigned char>(c)] & ends) == 0; }
};
constexpr RUNENDS runends;
bool ishexchar(unsigned char c) {
  return isdigitchar(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Valid only after ishexchar: setting bit 0x20 folds 'B' to 'b', which gives 11.
int hexvalue(unsigned char c) {
  if (isdigitchar(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// Characters a buffer of size bytes can keep besides its terminator.
size_t room(size_t size) { return size ? size - 1 : 0; }
void clear(char* buf, size_t size) {
  if (size) buf[0] = 0;
}

// Reads a run (tokens: no punctuation but '_'; words: no blanks) into buf after the
// blanks were skipped; false when the run did not fit and its rest was skipped.
bool readrun(const char*& p, char* buf, size_t size, bool token) {
  const uint8_t ends = token ? ENDSTOKEN : ENDSWORD;
  auto inrun = [ends](char c) { return runends.inrun(c, ends); };
  size_t keep = room(size), n = 0;
  while (n < keep && inrun(*p)) buf[n++] = *p++;
  if (size) buf[n] = 0;
  // The end of the text also ends a run, so this and the skip loop below cannot pass it.
  if (!inrun(*p)) return true;
  while (inrun(*p)) ++p;
  return false;
}

// A quoted text at p (p on the quote); see nextstring.
bool readquoted(const char*& p, char* buf, size_t size) {
  const char quote = *p++;
  size_t keep = room(size), n = 0;
  bool whole = false;
  for (;;) {
    if (!*p) break;  // no closing quote: the cursor stays at the end
    // Tested before the closing quote, so a text that exactly fills the buffer returns false too:
    // with size 4, "ab" is whole but "abc" is not, although buf holds abc. The cursor moves on to
    // the next blank, which may still lie inside the quotes.
    if (n == keep) {  // full before the closing quote
      while (*p && !isblankchar(*p)) ++p;
      break;
    }
    if (*p == quote) {
      if (p[1] != quote) {
        ++p;
        whole = true;
        break;
      }
      ++p;  // a doubled quote stands for one
    }
    buf[n++] = *p++;
  }
  if (size) buf[n] = 0;
  return whole;
}

}  // namespace

bool TEXTSCANNER::skipblanks() {
  while (isblankchar(*cursor)) ++cursor;
  return !*cursor;
}

// Finds where nexttoken would leave the cursor, without copying and so without a length limit. It
// does not skip blanks: the caller must do so first, or a blank counts as a one-character token.
const char* tokenend(const char* p) {
  if (!runends.inrun(*p, ENDSTOKEN)) return *p ? p + 1 : p;
  while (runends.inrun(*p, ENDSTOKEN)) ++p;
  return p;
}

bool TEXTSCANNER::nexttoken(char* buf, size_t size) {
  clear(buf, size);
  if (skipblanks()) return false;
  unsigned char c = *cursor;
  if (ispunctchar(c) && c != '_') {
    if (size < 2) {  // no room for it: skipped like an over-long run
      ++cursor;
      return false;
    }
    buf[0] = *cursor++;
    buf[1] = 0;
    return true;
  }
  return readrun(cursor, buf, size, true);
}

bool TEXTSCANNER::nextword(char* buf, size_t size) {
  clear(buf, size);
  if (skipblanks()) return false;
  return readrun(cursor, buf, size, false);
}

bool TEXTSCANNER::nextstring(char* buf, size_t size) {
  clear(buf, size);
  if (skipblanks()) return false;
  if (*cursor == '"' || *cursor == '\'') return readquoted(cursor, buf, size);
  return readrun(cursor, buf, size, false);
}

bool TEXTSCANNER::nextitem(char* buf, size_t size) {
  clear(buf, size);
  if (skipblanks()) return false;
  if (*cursor == '"' || *cursor == '\'') return readquoted(cursor, buf, size);
  return nexttoken(buf, size);
}

// The whole token must be hex digits: "1F" is accepted, while "1G" is refused and the cursor goes
// back to before the blanks. buf may then still hold the refused token.
bool TEXTSCANNER::nexthex(char* buf, size_t size) {
  const char* start = cursor;
  if (nexttoken(buf, size) && buf[0]) {
    const char* q = buf;
    while (ishexchar(*q)) ++q;
    if (!*q) return true;
  }
  cursor = start;
  return false;
}

bool TEXTSCANNER::nextnumber(char* buf, size_t size) { return nextnumberunit(buf, size, nullptr, 0); }

bool TEXTSCANNER::nextnumberunit(char* buf, size_t size, char* unit, size_t unitsize) {
  clear(unit, unit ? unitsize : 0);
  const char* start = cursor;
  if (skipblanks()) return false;
  const char* p = cursor;
  bool ok = true;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0, dots = 0;
  for (; isdigitchar(*p) || *p == '.'; ++p) (*p == '.' ? dots : digits)++;
  // ".5" and "5." pass, "." and "1.2.3" do not.
  if (!digits || dots > 1) ok = false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    int expdigits = 0;
    for (; isdigitchar(*p); ++p) ++expdigits;
    // An 'e' right after the digits is taken as an exponent, so "5em" fails instead of giving the
    // unit "em".
    if (expdigits < 1 || expdigits > 3) ok = false;
  }
  if (ok && unit && unitsize && isletter(*p)) {
    size_t keep = unitsize - 1, n = 0;
    while (n < keep && (isletter(*p) || isdigitchar(*p))) unit[n++] = *p++;
    unit[n] = 0;
  }
  size_t len = static_cast<size_t>(p - cursor);
  // A letter or digit left here means a unit that nobody asked for or that did not fit, as in
  // "12px" read by nextnumber.
  if (!ok || isletter(*p) || isdigitchar(*p) || len > room(size)) {
    clear(unit, unit ? unitsize : 0);
    cursor = start;
    return false;
  }
  memcpy(buf, cursor, len);
  buf[len] = 0;
  cursor = p;
  return true;
}

// Two bytes hold one character and the terminator, so a longer token such as "ab" does not fit:
// the cursor is put back and 0 returned.
char TEXTSCANNER::nextchar() {
  const char* start = cursor;
  char tok[2];
  if (nexttoken(tok, sizeof tok) && tok[0]) return tok[0];
  cursor = start;
  return 0;
}

// The offset counts from the cursor, so preparebodyline sets the cursor to the start of the line
// before using it as an index.
ptrdiff_t TEXTSCANNER::findcomment() const {
  const char* hit = strstr(cursor, "//");
  return hit ? hit - cursor : -1;
}

// True when all of src fitted: "abcd" into size 4 leaves "abc" and returns false.
bool safecopy(char* dst, const char* src, size_t size) {
  if (!src) src = "";
  if (!size) return !*src;
  size_t n = 0, keep = size - 1;
  while (n < keep && src[n]) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = 0;
  return !src[n];
}

bool safeappend(char* dst, const char* src, size_t size) {
  if (!src) src = "";
  if (!size) return false;
  size_t len = strnlen(dst, size);
  // dst is already full, or has no terminator within size; the latter is cut to fit and reported
  // as false.
  if (len >= size - 1) {
    bool cut = len > size - 1;
    dst[size - 1] = 0;
    return !cut && !*src;
  }
  return safecopy(dst + len, src, size - len);
}

bool readline(char* buf, FILE* file, size_t size) {
  size_t keep = room(size), n = 0;
  bool dropped = false;
  // c is an int so that byte 255 stays distinct from EOF. An over-long line is read to its end, so
  // the next call starts on a new line. At the end of the file buf is empty and the result is
  // still true.
  for (int c; (c = getc(file)) != EOF && c != '\n';) {
    if (n < keep)
      buf[n++] = static_cast<char>(c);
    else
      dropped = true;
  }
  if (size) buf[n] = 0;
  return !dropped;
}

// Stops at the first other character, so "1Fz" gives 31; beyond eight digits only the low 32 bits
// remain.
uint32_t hextoint(const char* text) {
  uint32_t v = 0;
  if (text)
    for (; ishexchar(*text); ++text) v = v * 16 + static_cast<uint32_t>(hexvalue(*text));
  return v;
}

uint64_t parsehex(const char* text) {
  uint64_t v = 0;
  if (text)
    for (; *text; ++text) {
      if (!ishexchar(*text)) throwcomperr(COMPERR_SYNTAX);
      v = v * 16 + static_cast<uint64_t>(hexvalue(*text));
    }
  return v;
}

// Signs and blanks throw as well; null or empty text gives 0, and values past 64 bits wrap around.
uint64_t parsedecimal(const char* text) {
  uint64_t v = 0;
  if (text)
    for (; *text; ++text) {
      if (!isdigitchar(*text)) throwcomperr(COMPERR_SYNTAX);
      v = v * 10 + static_cast<uint64_t>(*text - '0');
    }
  return v;
}
