// Fuzz target of what the extension bay sends: the input is cut into receives at the
// positions its first bytes name and taken by the bay link's framing, which hands every
// terminated message to the bay's item handler on a small console built once per process
// and put back after every input: no stream may crash, read or write out of bounds, or hang.
//
// Input: byte 0 gives the number of cuts (0-7); the next that many bytes each give the length
// of one receive (at least 1); the rest is the stream.
#include <cstddef>
#include <cstdint>

#include "core/vorthane.h"
#include "links/extbay.h"
#include "tests/fuzz/fuzzconsole.h"

namespace {

// root: WORK / CHAN x2 / LEVEL; MIX / CHAN x3 / LEVEL, ON
constexpr const char* DESCRIPTION[] = {
    "HIERARCHY {",
    " SECTION WORK {",
    "  SECTION CHAN ( count=2 ) {",
    "   OBJECT LEVEL ( range=1024 )",
    "  }",
    " }",
    " SECTION MIX {",
    "  SECTION CHAN ( count=3 ) {",
    "   OBJECT LEVEL ( range=1024 )",
    "   OBJECT ON ( range=2 )",
    "  }",
    " }",
    "}",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VORTHANE& c = fuzzconsole::console(DESCRIPTION);
  if (size == 0) return 0;
  const size_t cuts = data[0] % 8;
  size_t at = 1;
  size_t lengths[8];
  size_t n = 0;
  for (; n < cuts && at < size; n++, at++) lengths[n] = size_t(data[at]) + 1;
  const char* stream = reinterpret_cast<const char*>(data + at);
  size_t rest = size - at;
  {
    // Small sizes, so that over-long rests and full buffers are reached.
    EXTBAY bay(c);
    bay.setsizes(64, 128, 128);
    for (size_t i = 0; i <= n && rest > 0; i++) {
      const size_t piece = i < n && lengths[i] < rest ? lengths[i] : rest;
      bay.receivebytes(stream, int(piece));
      stream += piece;
      rest -= piece;
    }
  }
  fuzzconsole::reset(c);
  return 0;
}
