// Checked printf-style formatting of configuration text. Labels, link paths and other
// formats come from description files, so a format is never handed to printf as it is: each
// conversion is checked against the kind of the argument supplied for it first.
//
// Accepted conversions, each with any of the flags "-+ #0", width and precision digits:
//   %d %i %u %x %X %o %c   an INT argument
//   %f %F %e %E %g %G      a DOUBLE argument ("l" may stand before them: no change of type)
//   %s                     a TEXT argument (null reads as "")
//   %%                     a percent sign, no argument
// Refused: a conversion whose argument is of another kind, more conversions than
// arguments, '*' widths or precisions, %n, %p and any other conversion, length modifiers
// (h, hh, l before an integer conversion, ll, L, j, z, t, q), positional arguments ("%1$d"),
// a width or precision above FORMAT_MAXWIDTH, and a lone '%' at the end. Arguments beyond
// the last conversion are ignored, as printf does.
#pragma once

#include <cstddef>
#include <initializer_list>

// Largest width or precision a format may ask for.
constexpr int FORMAT_MAXWIDTH = 1024;

// One argument for checkedformat: an integer, a double or a text.
struct FORMATARG {
  enum KIND { INT, DOUBLE, TEXT };
  KIND kind;
  long long i = 0;
  double d = 0;
  const char* s = nullptr;

  FORMATARG(int value) noexcept : kind(INT), i(value) {}
  FORMATARG(long value) noexcept : kind(INT), i(value) {}
  FORMATARG(unsigned value) noexcept : kind(INT), i(value) {}
  FORMATARG(double value) noexcept : kind(DOUBLE), d(value) {}
  FORMATARG(const char* value) noexcept : kind(TEXT), s(value) {}
};

// Checks the format, then writes the formatted text into out (size bytes, always
// NUL-terminated when size > 0; text that does not fit is cut). Returns false, with out
// holding "" and *why (when given) a short reason, when the format is refused; the caller
// reports that as a configuration error. Integer arguments are passed to the conversion as
// int. Any thread, no lock.
bool checkedformat(char* out, size_t size, const char* format,
                   std::initializer_list<FORMATARG> args, const char** why = nullptr);

// Checks only: true when checkedformat would accept the format with arguments of these
// kinds. Any thread, no lock.
bool checkformat(const char* format, std::initializer_list<FORMATARG::KIND> kinds,
                 const char** why = nullptr);
