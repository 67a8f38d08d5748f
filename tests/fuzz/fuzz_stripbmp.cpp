// Fuzz target of the strip picture file: the input is read as temp\vfd.bmp is read by "Image
// Send" and every strip of the pixel buffer is converted. No file may read or write out of
// bounds, change the buffer unless it was taken, or give other characters than '0' and '1'.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "links/striplink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t pixels[VFDPIXELS_SIZE];
  static uint8_t before[VFDPIXELS_SIZE];
  if (size == 0) return 0;
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  std::memset(pixels, 0x5A, sizeof pixels);
  std::memcpy(before, pixels, sizeof pixels);
  VFDBMPINFO info;
  const bool read = readvfdbmp(f, pixels, VFDPIXELS_SIZE, &info);
  std::fclose(f);
  if (!read && std::memcmp(before, pixels, sizeof pixels) != 0) std::abort();
  if (read && info.sizeimage > VFDPIXELS_SIZE) std::abort();
  // Eight characters to a word: each byte xor '0' is 0 or 1 exactly when the character is
  // '0' or '1', so the bits of all of them together stay within the low bit of each byte.
  // Every character is looked at; the words are copied out 64 characters at a time.
  constexpr uint64_t ZEROS = 0x3030303030303030u, LOWBITS = 0x0101010101010101u;
  constexpr int CHUNK = 8;  // words
  static_assert(STRIPCHARS % (8 * CHUNK) == 0);
  char out[STRIPCHARS];
  uint64_t seen = 0;
  for (int i = 0; i < STRIPS_MAX; i++) {
    stripcharacters(pixels, i, out);
    for (int at = 0; at < STRIPCHARS; at += 8 * CHUNK) {
      uint64_t words[CHUNK];
      std::memcpy(words, out + at, sizeof words);
      for (uint64_t word : words) seen |= word ^ ZEROS;
    }
  }
  if ((seen & ~LOWBITS) != 0) std::abort();
  return 0;
}
