#include "config/comperr.h"

#include <cstring>

#include "foundation/trace.h"

void tracethrow(const char* sourcefile, int line) {
  const char* name = sourcefile ? sourcefile : "";
  // The name only: leave out the folders (either separator) and the extension.
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  const char* dot = strrchr(name, '.');
  int len = static_cast<int>(dot && dot != name ? dot - name : strlen(name));
  trace("==> Throw at %.*s %d", len, name, line);
}

void throwcomperrat(PROTOCOMPERR code, const char* sourcefile, int line) {
  tracethrow(sourcefile, line);
  throw code;
}
