// Fuzz target of the engine's plug-in parameter lines, "number,text": the input is taken
// apart by the parse alone (its number never below -1, the text after the comma inside the
// input) and then set as the text of the selected channel's parameter member, whose number
// picks the SELECT parameter that takes the text, on one small console built once per
// process and put back after every input: no line may crash, read or write out of bounds,
// or hang.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/consolestate.h"
#include "objects/plugins.h"
#include "tests/fuzz/fuzzconsole.h"

namespace {

// root: MIX / CHAN x2 / SEL, INSERT x2 / IDENT, PARM x2; WORK / CHAN / SELTYPE, SELNO,
//       INSERT x2 / IDENT; SELECT / INSERT x2 / IDENT, PARM x4; INSVIEW / INSPARM x2 / PARM
constexpr const char* DESCRIPTION[] = {
    "HIERARCHY {",
    " SECTION MIX {",
    "  SECTION CHAN ( count=2 ) {",
    "   OBJECT SEL ( range=2 )",
    "   SECTION INSERT ( count=2 ) {",
    "    OBJECT IDENT ( range=1000 )",
    "    OBJECT PARM ( count=2 range=1000 )",
    "   }",
    "  }",
    " }",
    " SECTION WORK {",
    "  SECTION CHAN {",
    "   OBJECT SELTYPE ( value=0 )",
    "   OBJECT SELNO ( value=1 )",
    "   SECTION INSERT ( count=2 ) {",
    "    OBJECT IDENT",
    "   }",
    "  }",
    " }",
    " SECTION SELECT {",
    "  SECTION INSERT ( count=2 ) {",
    "   OBJECT IDENT ( range=1000 )",
    "   OBJECT PARM ( count=4 range=1000 )",
    "  }",
    "  SECTION INSVIEW {",
    "   SECTION INSPARM ( count=2 ) {",
    "    OBJECT PARM",
    "    OBJECT VALUE",
    "   }",
    "  }",
    " }",
    "}",
};

VORTHANE& console() { return fuzzconsole::console(DESCRIPTION); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VORTHANE& c = console();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* rest = nullptr;
  const int32_t n = parseparmline(text.c_str(), &rest);
  if (n < -1) abort();
  if (rest != nullptr && (rest <= text.c_str() || rest > text.c_str() + text.size())) abort();
  // Channel 0 selected, its insert 1 current, the parameter page open at offset 2.
  consolestate.selchan = {0, 0};
  consolestate.insertsel = 1;
  consolestate.parmoffset = 2;
  consolestate.fmode = 42;
  for (int row = 0; row < 2; row++) {
    if (AOBJECT* parm = c.getobject(typeofpath("MIX/CHAN/INSERT/PARM"), 0, row, 0)) {
      parm->changetext(text.c_str(), SRC_EXTERN);
    }
  }
  fuzzconsole::reset(c);
  return 0;
}
