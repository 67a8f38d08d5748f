// Checked printf-style formatting: every conversion is parsed and matched with its argument
// before snprintf sees it, one conversion at a time.
#include "foundation/checkedformat.h"

#include <cstdio>
#include <cstring>

namespace {

// One parsed conversion: its text (for snprintf) and the argument kind it takes.
struct CONVERSION {
  // Rebuilt by parseconversion rather than copied from the format, so snprintf sees only text that
  // has passed the checks.
  char convtext[32];        // "%-08.3d" and the like, NUL-terminated
  FORMATARG::KIND kind;
  // When set, convtext and kind are left unfilled, so walk tests this before it looks at either.
  bool percent;         // "%%": no argument
};

constexpr char FLAGS[] = "-+ #0";
constexpr char INTCONV[] = "diuxXoc";
constexpr char DOUBLECONV[] = "fFeEgG";

// Reads digits at *p into *value; false when the value passes FORMAT_MAXWIDTH.
bool readnumber(const char*& p, int* value) {
  int v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    // Testing after each digit keeps v far below int overflow: 1024 passes, 1025 is refused. No
    // digits at all gives 0 and success, since width and precision are optional.
    if (v > FORMAT_MAXWIDTH) return false;
    ++p;
  }
  *value = v;
  return true;
}

// Parses the conversion starting at p (just after '%'); on success sets *next past it.
bool parseconversion(const char* p, const char** next, CONVERSION* c, const char** why) {
  const char* start = p;
  c->percent = false;
  if (*p == '%') {
    c->percent = true;
    *next = p + 1;
    return true;
  }
  while (*p && std::strchr(FLAGS, *p)) ++p;
  if (p - start > 8) { *why = "too many flags"; return false; }
  int width = 0, precision = 0;
  if (*p == '*') { *why = "'*' width"; return false; }
  const char* digits = p;
  if (!readnumber(p, &width)) { *why = "width too large"; return false; }
  if (*p == '$' && p != digits) { *why = "positional argument"; return false; }
  if (*p == '.') {
    ++p;
    if (*p == '*') { *why = "'*' precision"; return false; }
    if (!readnumber(p, &precision)) { *why = "precision too large"; return false; }
  }
  bool longmod = false;
  // Only an 'l' before a floating-point letter is skipped, as in "%lf"; the one in "%ld" stays and
  // is refused below as a length modifier.
  if (*p == 'l' && p[1] && std::strchr(DOUBLECONV, p[1])) {
    longmod = true;
    ++p;
  }
  char conv = *p;
  // Must come before the strchr tests: strchr also finds the terminating NUL, so the end of the
  // format would pass for a length modifier.
  if (conv == 0) { *why = "'%' at end of format"; return false; }
  if (std::strchr("hlLjztq", conv)) { *why = "length modifier"; return false; }
  if (conv == 'n') { *why = "%n"; return false; }
  if (std::strchr(INTCONV, conv)) c->kind = FORMATARG::INT;
  else if (std::strchr(DOUBLECONV, conv)) c->kind = FORMATARG::DOUBLE;
  else if (conv == 's') c->kind = FORMATARG::TEXT;
  else { *why = "unknown conversion"; return false; }
  // Counts what lies between '%' and the conversion letter, without a skipped 'l': "%-08.3lf"
  // gives 5 and is rebuilt as "%-08.3f".
  size_t len = size_t(p - start) - (longmod ? 1 : 0);
  // The 3 are '%', the letter and the NUL. Leading zeros in a precision pass readnumber in any
  // number, so the length needs its own limit.
  if (len + 3 > sizeof c->convtext) { *why = "conversion too long"; return false; }
  c->convtext[0] = '%';
  std::memcpy(c->convtext + 1, start, len);
  c->convtext[len + 1] = conv;
  c->convtext[len + 2] = 0;
  *next = p + 1;
  return true;
}

// Walks the format; for each piece calls emit(literal, n) or convert(conversion, index).
template <class LITERAL, class CONVERT>
bool walk(const char* format, size_t nargs, const FORMATARG::KIND* kinds, const char** why,
          LITERAL literal, CONVERT convert) {
  static const char* dummy;
  if (!why) why = &dummy;
  if (!format) format = "";
  size_t argi = 0;
  const char* p = format;
  while (*p) {
    const char* pct = std::strchr(p, '%');
    if (!pct) {
      literal(p, std::strlen(p));
      break;
    }
    literal(p, size_t(pct - p));
    CONVERSION c;
    const char* next = nullptr;
    if (!parseconversion(pct + 1, &next, &c, why)) return false;
    if (c.percent) {
      literal("%", 1);
    } else {
      // argi moves only past conversions that take an argument, so "%%" uses none up.
      if (argi >= nargs) { *why = "more conversions than values"; return false; }
      if (kinds[argi] != c.kind) {
        *why = kinds[argi] == FORMATARG::INT      ? "conversion does not take an integer"
               : kinds[argi] == FORMATARG::DOUBLE ? "conversion does not take a number"
                                                  : "conversion does not take a text";
        return false;
      }
      convert(c, argi);
      ++argi;
    }
    p = next;
  }
  return true;
}

}  // namespace

bool checkformat(const char* format, std::initializer_list<FORMATARG::KIND> kinds,
                 const char** why) {
  // With callbacks that do nothing, only walk's parsing and kind matching remain.
  return walk(format, kinds.size(), kinds.begin(), why, [](const char*, size_t) {},
              [](const CONVERSION&, size_t) {});
}

bool checkedformat(char* out, size_t size, const char* format,
                   std::initializer_list<FORMATARG> args, const char** why) {
  FORMATARG::KIND kinds[16];
  // Caps the count at the size of kinds; a format that needs a 17th argument is refused by walk.
  size_t nargs = args.size() < 16 ? args.size() : 16;
  for (size_t k = 0; k < nargs; ++k) kinds[k] = args.begin()[k].kind;
  // A dry run over the whole format, so a bad conversion near the end is found before any output
  // is written. The second walk gets the same input and its result needs no test.
  if (!walk(format, nargs, kinds, why, [](const char*, size_t) {},
            [](const CONVERSION&, size_t) {})) {
    if (size) out[0] = 0;
    return false;
  }
  // Without this, size - 1 in room would wrap around.
  if (!size) return true;
  size_t pos = 0;
  // Characters that still fit before the NUL; both callbacks keep pos at size - 1 or less.
  auto room = [&]() { return size - 1 - pos; };
  walk(
      format, nargs, kinds, why,
      [&](const char* text, size_t n) {
        if (n > room()) n = room();
        std::memcpy(out + pos, text, n);
        pos += n;
        out[pos] = 0;
      },
      [&](const CONVERSION& c, size_t k) {
        const FORMATARG& a = args.begin()[k];
        int n = 0;
        switch (c.kind) {
          // Length modifiers are refused, so the integer conversions expect an int, not the stored
          // long long.
          case FORMATARG::INT: n = std::snprintf(out + pos, size - pos, c.convtext, int(a.i)); break;
          case FORMATARG::DOUBLE: n = std::snprintf(out + pos, size - pos, c.convtext, a.d); break;
          case FORMATARG::TEXT:
            n = std::snprintf(out + pos, size - pos, c.convtext, a.s ? a.s : "");
            break;
        }
        // snprintf returns the length it wanted, not what it wrote. With size 8 and pos 5, "12345"
        // returns 5 but only 2 fit, so pos stops at 7. A negative result leaves pos alone.
        if (n > 0) pos += size_t(n) > room() ? room() : size_t(n);
        out[pos] = 0;
      });
  // An empty format runs neither callback, so the terminator is written here.
  out[pos] = 0;
  return true;
}
