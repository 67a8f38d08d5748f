// Bodies of the selected-channel section's own operations: SELECT/CURAUX's construction
// and the phase key's release.
#include "objects/selected.h"

#include "objects/consolestate.h"

AOBJECT_SELCURAUX::AOBJECT_SELCURAUX() {
  for (int32_t& mode : sendmode) mode = AUTOMODE_OFF;
}

void AOBJECT_SELPHASEBTN::release(CHANGE_SOURCE) { consolestate.refreshleds(); }
