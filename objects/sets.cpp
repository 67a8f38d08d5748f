// The configuration sets and the file copies of the system pages are not part of the
// program yet: a set change saves and loads nothing, a file copy copies nothing.
#include "objects/consolestate.h"

bool CONSOLESTATE::copyfile(const char*, const char*) { return false; }

void CONSOLESTATE::changeset(int) {}
