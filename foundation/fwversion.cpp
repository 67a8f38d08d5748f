// Firmware versions (foundation/fwversion.h).
#include "foundation/fwversion.h"

namespace {

int comparever(const FWVERSION& a, const FWVERSION& b) {
  for (int i = 0; i < 4; ++i)
    if (a.part[i] != b.part[i]) return a.part[i] < b.part[i] ? -1 : 1;
  return 0;
}

bool isdigitc(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool versionless(const FWVERSION& a, const FWVERSION& b) { return comparever(a, b) < 0; }
bool versiongreater(const FWVERSION& a, const FWVERSION& b) { return comparever(a, b) > 0; }
bool versionequal(const FWVERSION& a, const FWVERSION& b) { return comparever(a, b) == 0; }
bool versionatmost(const FWVERSION& a, const FWVERSION& b) { return comparever(a, b) <= 0; }
bool versionzero(const FWVERSION& v) { return versionequal(v, FWVERSION{}); }

FWVERSION parsefwversion(const char* name) {
  if (!name) return {};
  const char* p = name;
  for (;;) {
    while (*p && !isdigitc(*p)) ++p;
    if (!*p) return {};
    FWVERSION v;
    int parts = 0;
    for (;;) {
      uint32_t part = 0;
      while (isdigitc(*p)) part = part * 10 + static_cast<uint32_t>(*p++ - '0');
      // Further parts are still counted, so 1.2.3.4.5 is refused as a whole and not cut to four.
      if (parts < 4) v.part[parts] = part;
      ++parts;
      if (*p != '.') break;
      ++p;
      // A '.' not followed by a digit ends the number; the scan goes on from there.
      if (!isdigitc(*p)) break;
    }
    if (parts == 4 && v.part[0] >= 1 && v.part[0] <= 49) return v;
  }
}
