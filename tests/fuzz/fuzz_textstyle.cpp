// Fuzz target of the text widgets' style readers and formatter codes. The input holds four
// lines (format, colours, font, cursor) and then the value's four bytes; the pipeline runs
// on them with no binding and no core, then the readers run on each line alone. No input may
// crash, read out of bounds or leave a text without its terminator.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "views/textstyle.h"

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
  if (std::memchr(style.text, 0, sizeof style.text) == nullptr) abort();
  if (std::memchr(style.code, 0, sizeof style.code) == nullptr) abort();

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
  return 0;
}
