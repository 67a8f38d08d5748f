// Decimal integers of outside texts (description files, stored settings, the registry, a
// peer's line) read as atoi reads them: leading blanks, a sign, the digits, anything after
// ignored, 0 without a digit. Unlike atoi a number past the 32-bit range is held at the
// range's end instead of wrapping, so no later sum or product starts from a wrapped value.
#pragma once

#include <cstdint>
#include <cstdlib>

inline int32_t decimal32(const char* text) {
  if (text == nullptr) return 0;
  const long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}
