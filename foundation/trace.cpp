#include "foundation/trace.h"

#include <cstdarg>

#include "foundation/critsect.h"
#include "platform/debugout.h"

uint32_t tracemask = 0;
FILE* logfile = nullptr;

namespace {
constexpr int TRACEBUF = 4096;

void vformat(char (&buf)[TRACEBUF], const char* fmt, va_list ap) {
  vsnprintf(buf, TRACEBUF, fmt ? fmt : "", ap);
}
}  // namespace

void trace(const char* fmt, ...) {
  char buf[TRACEBUF];
  va_list ap;
  va_start(ap, fmt);
  vformat(buf, fmt, ap);
  va_end(ap);
  plat::debugoutput(buf);
  plat::debugoutput("\n");
}

void tracelocked(const char* fmt, ...) {
  SCOPEDLOCK hold(tracelock);
  char buf[TRACEBUF];
  va_list ap;
  va_start(ap, fmt);
  vformat(buf, fmt, ap);
  va_end(ap);
  plat::debugoutput(buf);
  plat::debugoutput("\n");
}
