// Fuzz target of the mic preamps' OSC reader and key derivation. The input is taken as a
// received datagram: every report read from it must carry a terminated property path of at
// most 1023 characters and one of the applied value tags, and its key must derive without
// running past its buffer, the key and its indexes consistent with the path.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "links/devicelinks.h"

namespace {

void check(const OSCREPORT& r, void*) {
  const size_t length = strnlen(r.path, sizeof r.path);
  if (length >= sizeof r.path) abort();
  if (std::strchr("FTid", r.tag) == nullptr) abort();
  char key[1024];
  int32_t indexes[3] = {-1, -1, -1};
  int count = -1;
  if (micprekey(r.path, key, sizeof key, indexes, &count)) {
    if (strnlen(key, sizeof key) >= sizeof key) abort();
    if (count < 0 || count > 3) abort();
    for (int i = 0; i < count; i++)
      if (indexes[i] < 0) abort();
    // Every '$' of the key stands for digits of the path that were taken out.
    int dollars = 0;
    for (const char* p = key; *p; p++) dollars += *p == '$';
    if (dollars < count) abort();
  } else if (length >= 6) {  // a path below 1024 characters always has its key
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const int reports = oscreadpacket(data, int(size), check, nullptr);
  if (reports < 0) abort();
  // The key derivation on the input as a path of its own.
  char path[1100];
  const size_t n = size < sizeof path - 1 ? size : sizeof path - 1;
  std::memcpy(path, data, n);
  path[n] = '\0';
  char key[1024];
  int32_t indexes[3];
  int count;
  if (micprekey(path, key, sizeof key, indexes, &count) && strnlen(key, sizeof key) >= sizeof key)
    abort();
  return 0;
}
