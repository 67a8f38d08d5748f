// Fuzz target of the ERGO line reader. The input is taken as ERGO lines and read into a small
// started console (once line by line, once as a file); whatever it set must then survive a
// round trip: the lines written from that state, read into a cleared console and written
// again, give the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/comperr.h"
#include "core/objtype.h"
#include "objects/statetext.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/consolestate.h"
#include "platform/debugout.h"
#include "tests/support/linesource.h"
#include "objects/objectlayer.h"

namespace {

constexpr int STRIPS = 6;
constexpr int POSTS = 4;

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

VORTHANE& console() {
  static VORTHANE* core = [] {
    plat::setdebugsink([](const char*) {});
    installobjectlayer();
    auto* c = new VORTHANE;
    thecore = c;
    c->init();
    LINESOURCE source(DESCRIPTION);
    try {
      c->parse(source);
      c->start();
    } catch (PROTOCOMPERR) {
      require(false, "the console does not compile");
    }
    c->rootobject->resolve();
    return c;
  }();
  return *core;
}

void setall(VORTHANE& core, const char* path, int count, int32_t v, int i2 = 0) {
  const int type = findtypepath(path);
  for (int i = 0; i < count; i++) {
    if (AOBJECT* o = core.getobject(type, i, i2)) o->storevalue(v);
  }
}

// The console back to nothing stored: no records, empty strips, post-panel and slots at 0.
void clear(VORTHANE& core) {
  memset(consolestate.chanrecs, 0, sizeof consolestate.chanrecs);
  consolestate.undohead = consolestate.undotail = 0;
  consolestate.undoend = 1;
  for (int s = 0; s < STRIPS; s++) consolestate.assignstrip(8, 0, s, 1, 1, 1);
  setall(core, "POSTPANEL/GROUP0/SELTYPE", POSTS, 0);
  setall(core, "POSTPANEL/GROUP0/SELNO", POSTS, 0);
  setall(core, "MIX/CHAN/EQSLOT", 4, 0);
  setall(core, "MIX/CHAN/DYNSLOT", 4, 0, 0);
  setall(core, "MIX/CHAN/DYNSLOT", 4, 0, 1);
  setall(core, "AUX/CHAN/EQSLOT", 2, 0);
}

void parselines(VORTHANE& core, const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    core.parseergo(text.substr(start, end - start).c_str());
    start = end + 1;
  }
}

std::string written(VORTHANE& core) {
  WRITESINK_STRING sink;
  require(core.writeergo(sink), "writing into a text failed");
  return sink.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VORTHANE& core = console();
  const std::string input(reinterpret_cast<const char*>(data), size);
  clear(core);
  parselines(core, input);
  if (size > 0) {
    FILE* file = fmemopen(const_cast<char*>(input.data()), size, "r");
    require(file != nullptr, "fmemopen");
    core.readergofile(file);
    fclose(file);
  }
  const std::string first = written(core);
  clear(core);
  parselines(core, first);
  require(written(core) == first, "written lines do not read back to the same state");
  return 0;
}
