// Fuzz target of a panel controller's replies: the input is one reply as the command link
// receives it (at most 100 bytes, terminated), whose firmware word is taken as Find takes
// it, and the rest is hexadecimal text made as the image is sent. No reply may read or write
// out of bounds or give an identification longer than 19 characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "links/panelcmd.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char reply[PANELREPLY_MAX + 1];
  const size_t n = size < PANELREPLY_MAX ? size : PANELREPLY_MAX;
  std::memcpy(reply, data, n);
  reply[n] = 0;
  char word[20];
  firmwareword(reply, word, sizeof word);
  if (std::strlen(word) > 19) std::abort();
  static char text[2 * 4096];
  const size_t rest = size - n < 4096 ? size - n : 4096;
  hextext(data + n, int(rest), text);
  for (size_t i = 0; i < 2 * rest; i++)
    if (!((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'A' && text[i] <= 'F'))) std::abort();
  return 0;
}
