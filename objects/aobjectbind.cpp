// The console object's binding list: attach, copy for the expansion, release.
#include "objects/aobject.h"

#include "foundation/trace.h"

// The binding class is not part of the program yet: no binding can be made, so every list
// stays empty and there is nothing to copy or delete.
void AOBJECT::addsubobject(SUBOBJECT* binding) {
  if (binding != nullptr) trace("addsubobject: no binding class");
}

SUBOBJECT* AOBJECT::nextsubobject(const SUBOBJECT*) { return nullptr; }

void AOBJECT::clonebindings(const AOBJECT*) {
  subobjects = nullptr;
  lastsubobject = nullptr;
}

void AOBJECT::freebindings() {
  subobjects = nullptr;
  lastsubobject = nullptr;
}
