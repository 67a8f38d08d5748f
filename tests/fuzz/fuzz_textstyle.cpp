// Fuzz target of the text widgets' style readers and formatter codes. The input holds four
// lines (format, colours, font, cursor) and then the value's four bytes; the pipeline runs
// on them with no binding and no core, then the readers run on each line alone. When the
// input goes on, the pipeline runs once more through a text binding whose factor and offset
// are the next 8 + 8 bytes (doubles as the machine holds them: infinities, not-a-number and
// the largest numbers reach the pipeline as a description's may) and whose value table has
// the count the next byte gives (at most 16) of the doubles after it. No input may crash, read
// out of bounds, convert a number that does not fit, or leave a text without its terminator.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/valuetable.h"
#include "core/subobject.h"
#include "views/textstyle.h"

namespace {

bool takedouble(const uint8_t* data, size_t size, size_t& at, double& out) {
  if (size - at < sizeof out) return false;
  std::memcpy(&out, data + at, sizeof out);
  at += sizeof out;
  return true;
}

void checkterminated(const TEXTSTYLE& style) {
  if (std::memchr(style.text, 0, sizeof style.text) == nullptr) abort();
  if (std::memchr(style.code, 0, sizeof style.code) == nullptr) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string lines[4];
  size_t at = 0;
  for (std::string& line : lines) {
    while (at < size && data[at] != '\n') line.push_back(static_cast<char>(data[at++]));
    if (at < size) ++at;
  }
  int32_t value = 0;
  for (int k = 0; k < 4 && at < size; ++k) value = (value << 8) | data[at++];

  TEXTSTYLE style;
  style.value = value;
  STYLEINPUT in;
  in.format = lines[0].c_str();
  in.colours = lines[1].c_str();
  in.font = lines[2].c_str();
  in.cursor = lines[3].c_str();
  runtextpipeline(style, in);
  runtextpipeline(style, in);
  checkterminated(style);

  COLOURTABLES tables = defaultcolours();
  TEXTSTYLE alone;
  char code[100];
  const char* print = nullptr;
  for (const std::string& line : lines) {
    readcolours(line.c_str(), tables);
    readfont(line.c_str(), alone);
    splitformat(line.c_str(), code, &print);
    if (std::memchr(code, 0, sizeof code) == nullptr) abort();
    printspec(line.c_str());
  }

  // The binding: factor, offset and a table of extreme numbers.
  SUBOBJECT_VIEW_TEXT binding;
  if (!takedouble(data, size, at, binding.factor)) return 0;
  if (!takedouble(data, size, at, binding.offset)) return 0;
  const int count = at < size ? data[at++] % 17 : 0;
  VALUETABLE table("FUZZ", count);
  int filled = 0;
  while (filled < count && takedouble(data, size, at, table.values[filled])) ++filled;
  table.count = filled;
  if (filled > 0) binding.table = &table;
  TEXTSTYLE bound;
  bound.value = value;
  in.binding = &binding;
  runtextpipeline(bound, in);
  checkterminated(bound);
  return 0;
}
