// Fuzz target of the description-file compiler: the input is compiled as a description text
// from memory (preprocessor, tag reader, expressions) on a core built once per process, then
// started (value tables, hierarchy check); afterwards the core goes back to how init left it
// and the rest of the global state to how a new process has it. Compile errors are expected
// results; anything else (crash, hang, leak) is a finding. The text has no include files to
// reach: an include is a compile error.
#include <cstdint>
#include <cstdlib>

#include "config/comperr.h"
#include "config/textsource.h"
#include "core/vorthane.h"
#include "objects/objectlayer.h"
#include "platform/debugout.h"
#include "tests/support/statereset.h"

namespace {

VORTHANE* builtcore = nullptr;

void quiet(const char*) {}

// At exit: the core's threads end before the process's records go.
void releasecore() {
  builtcore->stopthreads();
  delete builtcore;
  builtcore = nullptr;
}

VORTHANE& core() {
  static VORTHANE* c = [] {
    plat::setdebugsink(quiet);
    setenv("KVX_NET_BINDADDR", "127.0.0.1", 0);
    installobjectlayer();
    builtcore = new VORTHANE;
    thecore = builtcore;
    builtcore->mediasense = false;
    builtcore->init();
    std::atexit(releasecore);
    return builtcore;
  }();
  return *c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VORTHANE& c = core();
  MEMSOURCE source(reinterpret_cast<const char*>(data), size, "main.xmc");
  try {
    c.parse(source);
    c.start();
  } catch (PROTOCOMPERR) {
  }
  resetglobalstate(&c);
  plat::setdebugsink(quiet);
  return 0;
}
