// Fuzz target of the ERGO line reader. The input is taken as an ERGO file and read (from
// memory) into a small started console; whatever it set must then survive a round trip: the
// lines written from that state, read line by line into a cleared console and written again,
// give the same text. The console is built once per process and cleared before and after
// every input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/vorthane.h"
#include "tests/fuzz/fuzzconsole.h"
#include "objects/statetext.h"

namespace {

const char* const DESCRIPTION =
    "HIERARCHY {\n"
    " SECTION WORK {\n  SECTION CHAN ( count=6 ) {\n"
    "   OBJECT SELTYPE ( value=8 )\n   OBJECT SELNO\n   OBJECT HOLD\n   OBJECT FADERTOUCH\n"
    "   OBJECT DEFER\n   OBJECT INJECT\n   OBJECT PICTURE\n   OBJECT ON\n  }\n }\n"
    " SECTION MIX {\n  SECTION CHAN ( count=4 ) {\n   OBJECT SEL\n   OBJECT MEMSTATE\n"
    "   OBJECT INUSE\n   OBJECT RELIND\n   OBJECT CURRENT\n   OBJECT LOCKED\n   OBJECT ON\n"
    "   OBJECT LEVEL\n   OBJECT EQSLOT\n   OBJECT DYNSLOT ( count=2 )\n  }\n"
    "  SECTION WINDOW ( count=2 ) {\n   OBJECT ORIGIN\n  }\n }\n"
    " SECTION AUX {\n  SECTION CHAN ( count=2 ) {\n   OBJECT SEL\n   OBJECT ON\n   OBJECT LEVEL\n"
    "   OBJECT EQSLOT\n  }\n }\n"
    " SECTION POSTPANEL {\n  SECTION GROUP0 ( count=4 ) {\n   OBJECT SELTYPE\n   OBJECT SELNO\n"
    "  }\n }\n"
    " SECTION MONLOWER {\n  SECTION ERGO ( count=10 ) {\n   OBJECT LED\n  }\n }\n"
    "}\n";

void require(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "fuzz_ergo: %s\n", what);
    abort();
  }
}

// The console back to nothing stored: every object as the build left it (no strip shows a
// channel, post-panel and slots at 0), empty queues, the console state (records, undo ring)
// as a new process has it.
void clear(VORTHANE& core) { fuzzconsole::reset(core); }

VORTHANE& console() {
  return fuzzconsole::console(DESCRIPTION, strlen(DESCRIPTION),
                              [](VORTHANE& core) { core.rootobject->resolve(); });
}

void parselines(VORTHANE& core, const std::string& text) {
  static std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    line.assign(text, start, end - start);
    core.parseergo(line.c_str());
    start = end + 1;
  }
}

// The lines written from the console's state, into one of two texts kept from input to input
// (so that their storage is reused).
const std::string& written(VORTHANE& core, int which) {
  static WRITESINK_STRING sinks[2];
  WRITESINK_STRING& sink = sinks[which];
  sink.text.clear();
  require(core.writeergo(sink), "writing into a text failed");
  return sink.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VORTHANE& core = console();
  static char nothing[1];
  FILE* file = fmemopen(size > 0 ? const_cast<uint8_t*>(data) : reinterpret_cast<uint8_t*>(nothing),
                        size, "r");
  require(file != nullptr, "fmemopen");
  core.readergofile(file);
  fclose(file);
  const std::string& first = written(core, 0);
  clear(core);
  parselines(core, first);
  require(written(core, 1) == first, "written lines do not read back to the same state");
  clear(core);
  return 0;
}
