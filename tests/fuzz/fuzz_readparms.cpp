// Fuzz target of the parameter-file reader. The input is read as a parameter file into the
// configuration-parameter table: every input must end in a clean read or one of the
// reader's error texts, never a crash, an out-of-bounds access or a huge allocation. A clean
// read is written back, read again and written again: both writes must give the same bytes.
// The configuration records are put back to their start values after every input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/parmtable.h"
#include "foundation/records.h"

namespace {

constexpr const char* TEXTS[] = {"Header error",  "Count error 1", "Count error 2",
                                 "Count error 3", "Invalid tag",   "Too nested",
                                 "Bad data size", "Can't allocate string"};

// The input as a file read from memory.
FILE* asfile(const uint8_t* data, size_t size) {
  static char nothing[1];
  void* bytes = size > 0 ? const_cast<uint8_t*>(data) : static_cast<void*>(nothing);
  FILE* f = fmemopen(bytes, size, "r");
  if (f == nullptr) abort();
  return f;
}

// Reads the file; true for a clean read. An error text the reader does not have aborts.
bool read(PARMTABLE& table, FILE* f) {
  try {
    table.readwrite(f, false);
    return true;
  } catch (const RIFFERROR& e) {
    for (const char* t : TEXTS)
      if (std::strcmp(e.text, t) == 0) return false;
    abort();
  } catch (const RIFFIOERROR&) {
    return false;
  }
}

std::vector<uint8_t> write(PARMTABLE& table) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buffer, &size);
  if (f == nullptr) abort();
  table.readwrite(f, true);
  std::fclose(f);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PARMTABLE table(PARMFORMTAG, parmrows, PARMROWS);
  FILE* f = asfile(data, size);
  const bool clean = read(table, f);
  std::fclose(f);
  if (clean) {
    const std::vector<uint8_t> first = write(table);
    FILE* again = asfile(first.data(), first.size());
    if (!read(table, again)) abort();
    std::fclose(again);
    if (write(table) != first) abort();
  }
  editedconfig = CONFIGVALUES{};
  consoleoptions = CONSOLEOPTIONS{};
  return 0;
}
