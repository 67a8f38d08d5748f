// Fuzz target of what the discovery takes from the network: the input is read as a
// discovery record by both receivers (untagged and tagged), and its texts as they arrive
// (and the whole input as one text) by the announcement-item reader. No input may crash,
// read out of bounds or hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/discovery.h"
#include "links/hellokorvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (uint16_t magic : {HELLO_MAGIC, HELLO_MAGICTAGGED}) {
    HELLORECORD record;
    if (parsehellorecord(data, size, magic, record)) {
      announcedtypes(record.texts.ftext.c_str());
      announcedtypes(record.texts.description.c_str());
    }
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  announcedtypes(text.c_str());
  return 0;
}
