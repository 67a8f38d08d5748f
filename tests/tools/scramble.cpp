// kvxscramble IN OUT [seed]: writes IN as a scrambled description file OUT, as the compiler
// reads it. Carriage returns before line feeds are dropped; any other character is written
// as it is (the reader refuses characters outside 32 to 127). The seed is a decimal or 0x
// hexadecimal number (default 1).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "config/textsource.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    fprintf(stderr, "usage: kvxscramble IN OUT [seed]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    fprintf(stderr, "kvxscramble: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  uint32_t seed = argc == 4 ? static_cast<uint32_t>(strtoul(argv[3], nullptr, 0)) : 1;
  std::string bytes;
  scrambletext(plain.data(), plain.size(), seed, bytes);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    fprintf(stderr, "kvxscramble: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
