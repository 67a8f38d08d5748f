/*
 * Reduces a text key to the 32-bit number from which HASHTAB picks a bucket.
 */
#include "foundation/hashtab.h"

#include <algorithm>

uint32_t hashkey(const ASTRING& key) noexcept {
  const auto* text = reinterpret_cast<const unsigned char*>(static_cast<const char*>(key));
  // Keys of equal length differing only past byte 20 share a bucket; comparekeys separates them.
  int n = std::min(key.getlength(), 20);
  uint32_t hash = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4)
    hash ^= uint32_t{text[i]} | uint32_t{text[i + 1]} << 8 | uint32_t{text[i + 2]} << 16 |
            uint32_t{text[i + 3]} << 24;
  for (int shift = 0; i < n; ++i, shift += 8) hash ^= uint32_t{text[i]} << shift;
  return hash;
}
