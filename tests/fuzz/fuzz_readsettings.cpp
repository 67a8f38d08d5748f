// Fuzz target of the state-file readers. The input is taken as a settings or cue file, a
// mode-memory file, a time-code file and a group file, in turn, on one small console
// built once: no reader may crash, read or write out of bounds, or hang, whatever the lines
// hold (long lines, bad paths, huge indices and values, stray sections).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/comperr.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/consolestate.h"
#include "objects/objectlayer.h"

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

class DESCRIPTIONSOURCE : public TEXTSOURCE {
 public:
  bool readline(char* buf, int size) override {
    if (next >= std::size(DESCRIPTION)) return false;
    safecopy(buf, DESCRIPTION[next++], static_cast<size_t>(size));
    return true;
  }
  bool moreinput() override { return next < std::size(DESCRIPTION); }

 private:
  size_t next = 0;
};

VORTHANE* builtconsole = nullptr;

// At exit: the core's threads end before the process's records go.
void releaseconsole() {
  builtconsole->stopthreads();
  delete builtconsole;
  builtconsole = nullptr;
  thecore = nullptr;
}

VORTHANE* console() {
  static VORTHANE* core = [] {
    installobjectlayer();
    auto* c = new VORTHANE;
    thecore = c;
    c->mediasense = false;
    c->init();
    DESCRIPTIONSOURCE source;
    try {
      c->parse(source);
      c->start();
    } catch (PROTOCOMPERR) {
      abort();
    }
    builtconsole = c;
    std::atexit(releaseconsole);
    return c;
  }();
  return core;
}

FILE* asfile(const uint8_t* data, size_t size) {
  FILE* f = tmpfile();
  if (f == nullptr) abort();
  if (size > 0 && fwrite(data, 1, size, f) != size) abort();
  rewind(f);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VORTHANE* core = console();
  FILE* f = asfile(data, size);
  core->readsettings(f);
  rewind(f);
  core->readmemories(f);
  rewind(f);
  core->readtimecodes(f);
  rewind(f);
  core->readbase(f);
  fclose(f);
  // The scene threads of this console do nothing: empty their queues for the next input.
  while (core->queues.scenequeue.pop() != nullptr) {}
  while (core->queues.fadequeue.pop() != nullptr) {}
  {
    SCOPEDLOCK lock(consolestate.memlock);
    for (auto& set : consolestate.modememories) {
      for (auto& memory : set) memory.removeall();
    }
  }
  return 0;
}
