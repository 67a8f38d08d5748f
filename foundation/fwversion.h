// Panel firmware versions: four unsigned numbers compared part by part from the first, and
// the version a firmware image's file name carries. Pure functions; any thread.
#pragma once

#include <cstdint>

struct FWVERSION {
  uint32_t part[4] = {0, 0, 0, 0};  // major, minor, third, fourth
};

// a < b, a > b, a = b and a <= b, part by part from the first.
bool versionless(const FWVERSION& a, const FWVERSION& b);
bool versiongreater(const FWVERSION& a, const FWVERSION& b);
bool versionequal(const FWVERSION& a, const FWVERSION& b);
bool versionatmost(const FWVERSION& a, const FWVERSION& b);
// True for 0.0.0.0 (no version found).
bool versionzero(const FWVERSION& v);

// The first dotted number of the name with exactly four parts whose first part is 1..49;
// 0.0.0.0 when there is none (or for null). A number is a run of digit groups joined by
// single '.'; parts beyond the fourth are counted but not kept; a part too large for 32
// bits keeps its low 32 bits.
FWVERSION parsefwversion(const char* name);
