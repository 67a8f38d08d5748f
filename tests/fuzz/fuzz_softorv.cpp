// Fuzz target of what a soft recorder display sends: the input is cut into receives at the
// positions its first bytes name and split into commands by the displays' framing, each
// handled as display 0's command on a small recorder console built once per process and put
// back after every input: no stream may crash, read or write out of bounds, or hang.
//
// Input: byte 0 gives the number of cuts (0-7); the next that many bytes each give the length
// of one receive (at least 1); the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/vorthane.h"
#include "links/companion.h"
#include "links/softorv.h"
#include "tests/fuzz/fuzzconsole.h"

namespace {

constexpr const char* DESCRIPTION[] = {
    "HIERARCHY {",
    " SECTION ORV ( count=2 ) {",
    "  SECTION CHAN ( count=8 ) {",
    "   OBJECT SEL ( range=2 )",
    "   OBJECT LEVEL ( range=1024 )",
    "  }",
    "  OBJECT LAYER ( count=3 range=2 )",
    "  OBJECT GROUPMODE ( range=16 )",
    " }",
    " SECTION MONORV {",
    "  OBJECT SCROLL ( count=3 range=100 )",
    " }",
    " SECTION MONLOWER {",
    "  OBJECT CHAIR ( range=2 value=1 )",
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
  auto framer = std::make_unique<COMMANDFRAMER>();
  for (size_t i = 0; i <= n && rest > 0; i++) {
    const size_t piece = i < n && lengths[i] < rest ? lengths[i] : rest;
    framer->feed(stream, int(piece), [&](char* text) { return softorvcommand(c, 0, text); });
    stream += piece;
    rest -= piece;
  }
  // The display forgets its announcement; the maps are cleared.
  SOFTORVTHREAD& d = c.softorv.displays[0];
  d.active.store(0);
  d.rangecount = 0;
  {
    SCOPEDLOCK hold(d.selectlock);
    d.pendingsection = -1;
  }
  for (auto& section : c.softorv.valuemap)
    for (auto& e : section) e.store(-1);
  for (auto& section : c.softorv.selectmap)
    for (auto& e : section) e.store(-1);
  fuzzconsole::reset(c);
  return 0;
}
