// Fuzz target of the touch controller's report stream: the input is cut into receives at
// the positions its first bytes name and parsed as "Net Serial In" parses them, with the
// unparsed rest carried to the next receive. No stream may read or write out of bounds,
// keep more than four bytes, or give a point off the 640 x 480 screen.
//
// Input: byte 0 gives the number of cuts (0-7) and the sensor's mounting (bit 7); the next
// that many bytes each give the length of one receive (at least 1); the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "links/striplink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int cuts = data[0] & 7;
  const bool upside = (data[0] & 0x80) != 0;
  size_t at = 1;
  int lengths[7];
  for (int i = 0; i < cuts; i++) lengths[i] = at < size ? (data[at++] | 1) : 1;
  static uint8_t buffer[TOUCHBUFFER_SIZE];
  int buffered = 0;
  auto check = [](int x, int y, bool) {
    if (x < 0 || x > TOUCH_WIDTH || y < 0 || y > TOUCH_HEIGHT) std::abort();
  };
  for (int i = 0; at < size; i++) {
    size_t n = i < cuts ? size_t(lengths[i]) : size - at;
    if (n > size - at) n = size - at;
    if (n > size_t(TOUCHBUFFER_SIZE - buffered)) n = size_t(TOUCHBUFFER_SIZE - buffered);
    std::memcpy(buffer + buffered, data + at, n);
    at += n;
    buffered = parsetouch(buffer, buffered + int(n), upside, check);
    if (buffered < 0 || buffered > 4) std::abort();
  }
  return 0;
}
