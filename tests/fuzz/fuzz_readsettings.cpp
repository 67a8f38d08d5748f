// Fuzz target of the state-file readers. The input is taken as a settings or cue file, a
// mode-memory file, a time-code file and a group file, in turn (read from memory), on one
// small console built once per process and put back as it was after every input: no reader
// may crash, read or write out of bounds, or hang, whatever the lines hold (long lines, bad
// paths, huge indices and values, stray sections), and the settings reader's count of
// unusable lines names a line of the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/vorthane.h"
#include "tests/fuzz/fuzzconsole.h"

namespace {

// root: MIX / CHAN x3 (type 5) / channel members, AUXSEND x4 / ON, LEVEL,
//                                SCENE (type 1) / FADING, FADETIME, RECALL x4, ISOLATE x4
//       MONORV / SCROLL x3; SCENEPAGE / ERGOENAB (on), ERGOISOL; MONLOWER / ERGO x10 / LED
constexpr const char* DESCRIPTION[] = {
    "HIERARCHY {",
    " SECTION MIX {",
    "  SECTION CHAN ( count=3 type=5 ) {",
    "   OBJECT SEL ( range=2 )",
    "   OBJECT MEMSTATE ( range=4 )",
    "   OBJECT INUSE ( range=2 )",
    "   OBJECT RELIND ( range=2 )",
    "   OBJECT CURRENT ( range=2 )",
    "   OBJECT LOCKED ( range=2 )",
    "   OBJECT ON ( range=2 )",
    "   OBJECT LEVEL ( range=1024 )",
    "   SECTION AUXSEND ( count=4 ) {",
    "    OBJECT ON ( range=2 )",
    "    OBJECT LEVEL ( range=1024 )",
    "   }",
    "   SECTION SCENE ( type=1 ) {",
    "    OBJECT FADING ( range=2 )",
    "    OBJECT FADETIME ( range=100 )",
    "    OBJECT RECALL ( count=4 range=2 value=1 )",
    "    OBJECT ISOLATE ( count=4 range=2 )",
    "   }",
    "  }",
    " }",
    " SECTION MONORV {",
    "  OBJECT SCROLL ( count=3 range=1000 )",
    " }",
    " SECTION SCENEPAGE {",
    "  OBJECT ERGOENAB ( range=2 value=1 )",
    "  OBJECT ERGOISOL ( range=2 )",
    " }",
    " SECTION MONLOWER {",
    "  SECTION ERGO ( count=10 ) {",
    "   OBJECT LED ( range=2 )",
    "  }",
    " }",
    "}",
};

VORTHANE& console() {
  return fuzzconsole::console(DESCRIPTION);
}

// The input as a file read from memory.
FILE* asfile(const uint8_t* data, size_t size) {
  static char nothing[1];
  void* bytes = size > 0 ? const_cast<uint8_t*>(data) : static_cast<void*>(nothing);
  FILE* f = fmemopen(bytes, size, "r");
  if (f == nullptr) abort();
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VORTHANE& c = console();
  FILE* f = asfile(data, size);
  // The damage count names a line of the input when it counts one.
  READDAMAGE damage;
  c.readsettings(f, &damage);
  size_t lines = 1;
  for (size_t i = 0; i < size; i++) lines += data[i] == '\n';
  if (damage.lines < 0 || (damage.lines > 0 && (damage.first < 1 || size_t(damage.first) > lines)))
    abort();
  rewind(f);
  c.readmemories(f);
  rewind(f);
  c.readtimecodes(f);
  rewind(f);
  c.readbase(f);
  fclose(f);
  fuzzconsole::reset(c);
  return 0;
}
