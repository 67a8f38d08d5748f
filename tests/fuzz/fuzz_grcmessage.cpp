// Fuzz target of what a graphic console sends: the input is cut into receives at the
// positions its first bytes name and split into messages by the companions' framing, each
// handled as console 0's message (assignments, knob lists, keys, keep-alives) on a small
// console built once per process and put back after every input: no stream may crash, read
// or write out of bounds, or hang.
//
// Input: byte 0 gives the number of cuts (0-7), its bit 3 puts the console on the scene-name
// page (13); the next that many bytes each give the length of one receive (at least 1); the
// rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/vorthane.h"
#include "links/companion.h"
#include "links/grclink.h"
#include "objects/consolestate.h"
#include "tests/fuzz/fuzzconsole.h"

namespace {

constexpr const char* DESCRIPTION[] = {
    "HIERARCHY {",
    " SECTION WORK {",
    "  SECTION CHAN ( count=2 ) {",
    "   OBJECT LEVEL ( range=1024 )",
    "   SECTION AUX ( count=2 ) {",
    "    OBJECT AUXLEVEL ( range=128 )",
    "    OBJECT AUXSEL ( range=8 )",
    "   }",
    "  }",
    " }",
    " SECTION SCENEPAGE {",
    "  OBJECT SCENENAME ( range=101 )",
    " }",
    " SECTION HKILPANEL {",
    "  SECTION CTRL ( count=2 ) {",
    "   OBJECT KNOB ( range=128 )",
    "  }",
    "  SECTION WORKCTRL ( count=2 ) {",
    "   OBJECT KNOB ( range=128 )",
    "  }",
    " }",
    " SECTION SELECT {",
    "  SECTION INSERT {",
    "   OBJECT PARM ( count=4 range=128 )",
    "  }",
    " }",
    "}",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VORTHANE& c = fuzzconsole::console(DESCRIPTION);
  if (size == 0) return 0;
  const size_t cuts = data[0] % 8;
  consolestate.page = (data[0] & 8) != 0 ? 13 : 0;
  size_t at = 1;
  size_t lengths[8];
  size_t n = 0;
  for (; n < cuts && at < size; n++, at++) lengths[n] = size_t(data[at]) + 1;
  const char* stream = reinterpret_cast<const char*>(data + at);
  size_t rest = size - at;
  auto framer = std::make_unique<COMMANDFRAMER>();
  for (size_t i = 0; i <= n && rest > 0; i++) {
    const size_t piece = i < n && lengths[i] < rest ? lengths[i] : rest;
    framer->feed(stream, int(piece), [&](char* text) { grcmessage(c, 0, text); });
    stream += piece;
    rest -= piece;
  }
  c.grclinks.consoles[0].announced.store(0);
  fuzzconsole::reset(c);
  return 0;
}
