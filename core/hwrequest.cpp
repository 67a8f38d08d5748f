// The value requests to the panel units belong to the panel link; until it is part of the
// program, a request goes nowhere.
#include "core/vorthane.h"

void VORTHANE::hwrequest(uint32_t, uint16_t, int, int) {}
