#include "config/treeitem.h"
#include "core/vorthane.h"

// Acronym indexes are built over the runtime objects' member slots; with no runtime
// objects there is nothing to index.
void VORTHANE::buildacronyms(TREEITEM*) {}
