// Fuzz target of the cue merge of the selective copy. The input holds two cue texts, the
// target and the source, cut at its first NUL byte (no NUL: all target, empty source), and a
// mask taken from the source's first four bytes; the merge runs on one small console built
// once per process. No input may crash, read or write out of bounds or hang (long lines,
// stray sections, unknown paths), and the merge writes only lines of its two inputs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/vorthane.h"
#include "objects/consolestate.h"
#include "tests/fuzz/fuzzconsole.h"

namespace {

// root: MIX / CHAN x3 (type 3) / ON, LEVEL, SCENE (type 1) / FADING, RECALL x2;
//       BUS / CHAN x2 (type 4) / ON
constexpr const char* DESCRIPTION[] = {
    "HIERARCHY {",
    " SECTION MIX {",
    "  SECTION CHAN ( count=3 type=3 ) {",
    "   OBJECT ON ( range=2 )",
    "   OBJECT LEVEL ( range=1024 )",
    "   SECTION SCENE ( type=1 ) {",
    "    OBJECT FADING ( range=2 )",
    "    OBJECT RECALL ( count=2 range=2 )",
    "   }",
    "  }",
    " }",
    " SECTION BUS {",
    "  SECTION CHAN ( count=2 type=4 ) {",
    "   OBJECT ON ( range=2 )",
    "  }",
    " }",
    "}",
};

FILE* asfile(const uint8_t* data, size_t size) {
  static char nothing[1];
  void* bytes = size > 0 ? const_cast<uint8_t*>(data) : static_cast<void*>(nothing);
  FILE* f = fmemopen(bytes, size, "r");
  if (f == nullptr) abort();
  return f;
}

// Whether every output line is a line (cut to 10000 characters) of one of the inputs.
bool linesfrom(const std::string& out, const std::string& a, const std::string& b) {
  auto has = [](const std::string& text, const std::string& line) {
    size_t at = 0;
    while ((at = text.find(line, at)) != std::string::npos) {
      if (at == 0 || text[at - 1] == '\n') return true;
      at++;
    }
    return false;
  };
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) return false;  // every line is written with its end
    const std::string line = out.substr(start, end - start);
    if (!line.empty() && !has(a, line) && !has(b, line)) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VORTHANE& c = fuzzconsole::console(DESCRIPTION);
  const uint8_t* cut = static_cast<const uint8_t*>(memchr(data, 0, size));
  const size_t targetsize = cut != nullptr ? size_t(cut - data) : size;
  const uint8_t* source = cut != nullptr ? cut + 1 : data + size;
  const size_t sourcesize = size - targetsize - (cut != nullptr ? 1 : 0);
  int mask = 0;
  if (sourcesize >= 4) memcpy(&mask, source, 4);
  FILE* target = asfile(data, targetsize);
  FILE* from = asfile(source, sourcesize);
  char* out = nullptr;
  size_t outsize = 0;
  FILE* output = open_memstream(&out, &outsize);
  if (output == nullptr) abort();
  if (!consolestate.mergecue(output, target, from, mask)) abort();
  fclose(output);
  fclose(target);
  fclose(from);
  const std::string a(reinterpret_cast<const char*>(data), targetsize);
  const std::string b(reinterpret_cast<const char*>(source), sourcesize);
  if (!linesfrom(std::string(out, outsize), a, b)) abort();
  free(out);
  fuzzconsole::reset(c);
  return 0;
}
