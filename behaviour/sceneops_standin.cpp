// Least bodies of the keypad entry, scene-list and scene-tree operations and of the set,
// name and selective-copy page drawings, until their own bodies are built: each does
// nothing and answers "nothing to do".
#include "core/vorthane.h"
#include "objects/consolestate.h"

void VORTHANE::showselectivepage() {}
void VORTHANE::clamptimecode() {}
void VORTHANE::locatetimecode() {}
void VORTHANE::shownamepage() {}
void VORTHANE::showfilepage() {}
void CONSOLESTATE::maskdest() {}
int CONSOLESTATE::countrange() { return 0; }
void CONSOLESTATE::cleardigits() {}
void CONSOLESTATE::showcuepoints() {}
void VORTHANE::cleartimecode() {}
void VORTHANE::entertcdigit(int) {}
void VORTHANE::enterscenedigit(int) {}
void VORTHANE::stepscenecode(int) {}
void CONSOLESTATE::destup(int) {}
void CONSOLESTATE::destdown(int) {}
int CONSOLESTATE::countgroup() { return 0; }
bool CONSOLESTATE::pastescenes() { return true; }
bool CONSOLESTATE::selectivecopy() { return true; }
void CONSOLESTATE::deletescenes() {}
