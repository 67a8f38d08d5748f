// Numbers from outside (description files, stored settings, the registry, a peer's line, the
// DAW's texts) as 32-bit integers. Each rule holds a number past the 32-bit range at the
// range's end instead of wrapping it, so no later sum or product starts from a wrapped value.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

// A decimal integer of a text read as atoi reads it: leading blanks, a sign, the digits,
// anything after ignored, 0 without a digit.
inline int32_t decimal32(const char* text) {
  if (text == nullptr) return 0;
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// A real number as an integer: truncated toward zero; beyond the 32-bit range (infinities
// included) the range's nearest end; not-a-number 0. The one conversion of every real number
// that comes from outside or is computed from one (a text read by strtod or strtof, an
// expression of a description file, a value mapped through a table, a factor and an offset):
// a plain conversion of a value past the range is undefined.
inline int32_t truncatevalue(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

// An IPv4 address kept as a number (a parameter row's value, in the byte order it was
// stored): its low 32 bits; a value that is no number, or one past 64 bits, is the address 0.
inline uint32_t addressvalue(double x) {
  if (!std::isfinite(x) || std::fabs(x) >= 9.2e18) return 0;
  return static_cast<uint32_t>(static_cast<int64_t>(x));
}
