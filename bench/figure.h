// A figure of a benchmark against its target, as one line that scripts/bench gathers into
// its closing table: "FIGURE|<what>|<value>|<unit>|<sense>|<target>", the sense being "<"
// (under the target), ">" (at least the target) or "=" (exactly the target).
#pragma once

#include <cstdio>

namespace benchfigure {

inline void print(const char* what, double value, const char* unit, char sense, double target) {
  std::printf("FIGURE|%s|%.3f|%s|%c|%g\n", what, value, unit, sense, target);
  std::fflush(stdout);
}

}  // namespace benchfigure
