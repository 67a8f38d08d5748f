#include "platform/debugout.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace plat {

namespace {
std::atomic<DEBUGSINK> installedsink{nullptr};

void stderrsink(const char* text) {
  // one write per text, so a text is never split by another thread's output
  size_t n = std::strlen(text);
  while (n > 0) {
    ssize_t w = ::write(2, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<size_t>(w);
  }
}
}  // namespace

void debugoutput(const char* text) {
  if (!text) return;
  DEBUGSINK s = installedsink.load(std::memory_order_acquire);
  (s ? s : stderrsink)(text);
}

DEBUGSINK setdebugsink(DEBUGSINK sink) {
  return installedsink.exchange(sink, std::memory_order_acq_rel);
}

}  // namespace plat
