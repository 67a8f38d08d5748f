// The value requests to the panel units: sent by the panel link the program installs.
#include "core/corethreads.h"
#include "core/vorthane.h"

void VORTHANE::hwrequest(uint32_t address, uint16_t control, int count, int sizecode) {
  void (*send)(VORTHANE&, uint32_t, uint16_t, int, int) = corethreads.roles.hwrequest;
  if (send != nullptr) send(*this, address, control, count, sizecode);
}
