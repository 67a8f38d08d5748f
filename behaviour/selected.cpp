// Bodies of the selected-channel section's own operations: SELECT/CURAUX's construction and
// its automation summary, and the phase key's release.
#include "objects/selected.h"

#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/consolestate.h"
#include "objects/spread.h"

AOBJECT_SELCURAUX::AOBJECT_SELCURAUX() {
  for (int32_t& mode : sendmode) mode = AUTOMODE_OFF;
}

void AOBJECT_SELCURAUX::updatestate(CHANGE_SOURCE source) {
  constexpr int SENDS = typeofpath("SELECT/AUXSEND");
  constexpr int DEST = typeofpath("SELECT/AUXSEND/DEST");
  int32_t summary = -1;
  const int sends = thecore != nullptr ? thecore->countobjects(SENDS) : 0;
  for (int i = 0; i < sends; i++) {
    if (i >= SELCURAUX_SENDS) {
      spreadbound(BOUND_CURAUXSEND, "SELECT/CURAUX send", i);
      break;
    }
    AOBJECT* dest = thecore->getobject(DEST, i);
    if (dest == nullptr || dest->gettext().isempty() || sendmode[i] == AUTOMODE_OFF) continue;
    if (sendmode[i] == summary) continue;
    summary = summary == -1 ? sendmode[i] : AUTOMODE_MIXED;
  }
  changeautomode(summary == -1 ? AUTOMODE_OFF : summary, source);
}

void AOBJECT_SELPHASEBTN::release(CHANGE_SOURCE) { consolestate.refreshleds(); }
