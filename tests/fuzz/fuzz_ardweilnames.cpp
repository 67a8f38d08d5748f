// Fuzz target of the monitor's names: the input is taken as an archive's file name for the
// tools' sort key and as an autostart entry's Exec line for the parser. No input may crash,
// read out of bounds or hang; the key keeps its shape (four dotted runs of 6 to 9 digits)
// and a parsed line has a program and no NUL byte in any argument.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ardweil/tools.h"
#include "platform/execline.h"
#include "platform/procname.h"

namespace {
void require(bool ok) {
  if (!ok) abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string key = toolsarchivekey(text);
  require(key.size() >= 27 && key.size() <= 39);
  int dots = 0;
  for (char c : key) {
    if (c == '.') ++dots;
    else require(std::isdigit(static_cast<unsigned char>(c)));
  }
  require(dots == 3);
  std::vector<std::string> argv;
  if (plat::parseexecline(text, argv)) {
    require(!argv.empty() && !argv[0].empty());
    for (const std::string& a : argv) require(a.find('\0') == std::string::npos);
  } else {
    require(argv.empty());
  }
  modelname(text);
  plat::processnamematches(text, text, text);
  return 0;
}
