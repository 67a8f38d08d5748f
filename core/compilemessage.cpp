// The compile error text of the console program and of the compiler's test driver.
#include "core/compilemessage.h"

#include <cstdio>
#include <cstring>

#include "config/errorsubject.h"
#include "config/textscanner.h"
#include "core/vorthane.h"

namespace {

constexpr size_t SHOWNLINE_MAX = 2048;

// The shown line (at most 2048 characters) with "<--!! " where the compiler cursor stands,
// when it stands inside it.
std::string markedline(const VORTHANE& core) {
  size_t length = strnlen(core.shownline, SHOWNLINE_MAX);
  std::string line(core.shownline, length);
  const char* at = compilercursor.cursor;
  if (at != nullptr && at >= core.shownline && at <= core.shownline + length)
    line.insert(static_cast<size_t>(at - core.shownline), "<--!! ");
  return line;
}

}  // namespace

std::string compileerrortext(const VORTHANE& core, PROTOCOMPERR code, bool showscrambled) {
  if (code == COMPERR_HANDLED) return {};
  char text[4096];
  if (code == COMPERR_CANTOPEN && core.errorline < 0 && !core.errorfile.isempty() &&
      strcmp(comperrsubject, core.errorfile) == 0) {
    // The file the driver could not open: it is the error's file, at line -1, and no line
    // of it was read.
    std::snprintf(text, sizeof text, "Compile error -- %.256s in line %d of %s\n%.512s",
                  comperrmessage(code), core.errorline,
                  static_cast<const char*>(core.errorfile), "");
    return text;
  }
  if (core.errorline < 0) {
    // No line caused it (an error of the start): no line or file of the compile is named,
    // but what the error is about.
    const char* subject = comperrsubject;
    std::snprintf(text, sizeof text, "Compile error -- %.256s%s%.512s\n", comperrmessage(code),
                  *subject != 0 ? ": " : "", subject);
    return text;
  }
  bool ininclude = !core.errorinclude.isempty();
  bool scrambled = ininclude ? core.errorincludescrambled != 0 : core.errorfilescrambled != 0;
  if (scrambled && !showscrambled) return {};
  std::string line = markedline(core);
  const char* file = core.errorfile;
  if (!ininclude)
    std::snprintf(text, sizeof text, "Compile error -- %.256s in line %d of %s\n%.512s",
                  comperrmessage(code), core.errorline, file, line.c_str());
  else
    std::snprintf(text, sizeof text, "Compile error -- %.256s in line %d of %s from %s\n%.512s",
                  comperrmessage(code), core.errorline,
                  static_cast<const char*>(core.errorinclude), file, line.c_str());
  return text;
}
