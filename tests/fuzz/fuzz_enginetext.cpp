// Fuzz target of the engine's texts that the console takes apart itself: the input is the
// text of the mic source list (MIX/SRCLIST, items counted at ";", patch indices and ranges
// set from the count) and of a post-panel display (POSTPANEL/GROUP0[j]/VFD, cut into four
// lines for the work strip under it), given once straight to the objects and once as the
// engine's text lines for them, on one small console built once per process and put back
// after every input: no text may crash, read or write out of bounds, or hang.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/addressing.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/consolestate.h"
#include "tests/fuzz/fuzzconsole.h"

namespace {

// root: MIX / SRCLIST, CHAN x3 / channel members, MIC / SRCIND, ANALGAIN, PHANTOM;
//       INPUT / CHAN x4 / ANALGAIN, PHANTOM, INAME; WORK / CHAN x2 / SELTYPE, SELNO, PICTURE,
//       MIC / SRCIND, ANALGAIN; POSTPANEL / GROUP0 x2 / SELTYPE, SELNO, VFD
constexpr const char* DESCRIPTION[] = {
    "HIERARCHY {",
    " SECTION MIX {",
    "  OBJECT SRCLIST",
    "  SECTION CHAN ( count=3 ) {",
    "   OBJECT SEL ( range=2 )",
    "   OBJECT MEMSTATE",
    "   OBJECT INUSE ( range=2 )",
    "   OBJECT RELIND",
    "   OBJECT CURRENT",
    "   OBJECT LOCKED",
    "   OBJECT ON ( range=2 )",
    "   OBJECT LEVEL ( range=1024 )",
    "   SECTION MIC {",
    "    OBJECT SRCIND ( range=8 value=3 )",
    "    OBJECT ANALGAIN ( range=64 )",
    "    OBJECT PHANTOM ( range=2 )",
    "   }",
    "  }",
    " }",
    " SECTION INPUT {",
    "  SECTION CHAN ( count=4 ) {",
    "   OBJECT ANALGAIN ( range=64 )",
    "   OBJECT PHANTOM ( range=2 )",
    "   OBJECT INAME",
    "  }",
    " }",
    " SECTION WORK {",
    "  SECTION CHAN ( count=2 ) {",
    "   OBJECT SELTYPE ( value=0 )",
    "   OBJECT SELNO ( value=1 )",
    "   OBJECT PICTURE",
    "   SECTION MIC {",
    "    OBJECT SRCIND ( range=8 )",
    "    OBJECT ANALGAIN ( range=64 )",
    "   }",
    "  }",
    " }",
    " SECTION POSTPANEL {",
    "  SECTION GROUP0 ( count=2 ) {",
    "   OBJECT SELTYPE",
    "   OBJECT SELNO",
    "   OBJECT VFD",
    "  }",
    " }",
    "}",
};

VORTHANE& console() {
  return fuzzconsole::console(DESCRIPTION, [](VORTHANE& core) {
    // Channel 0 is shown on both work strips.
    if (AOBJECT* sel = core.getobject(typeofpath("MIX/CHAN/SEL"), 0)) sel->storevalue(1);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VORTHANE& c = console();
  // The text as an engine hands it over: up to its first NUL.
  const std::string text(reinterpret_cast<const char*>(data), size);
  consolestate.postwindow = 0;  // display j lies over work strip j
  if (AOBJECT* list = c.getobject(typeofpath("MIX/SRCLIST"))) {
    list->changetext(text.c_str(), SRC_EXTERN);
  }
  for (int j = 0; j < 2; j++) {
    if (AOBJECT* vfd = c.getobject(typeofpath("POSTPANEL/GROUP0/VFD"), j)) {
      vfd->changetext(text.c_str(), SRC_EXTERN);
    }
  }
  for (const char* path : {"Mi\"", "Ppg1V\""}) {
    const std::string line = path + text;
    posttextline(c, line.c_str(), SRC_EXTERN);
  }
  fuzzconsole::reset(c);
  return 0;
}
