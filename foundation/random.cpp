// The pseudo-random numbers of the software installation (backup-file suffixes).
#include "foundation/sysutil.h"

uint32_t randomstate = 0;

namespace {
// state = ADDEND - state * MULTIPLIER, in 32-bit wrap-around arithmetic.
constexpr uint32_t RANDOMMULTIPLIER = 1103515245u;
constexpr uint32_t RANDOMADDEND = 12345u;
}  // namespace

uint32_t nextrandom() {
  randomstate = RANDOMADDEND - randomstate * RANDOMMULTIPLIER;
  return randomstate;
}
