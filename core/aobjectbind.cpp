// The console object's binding list: attach, copy for the expansion, release.
#include "core/subobject.h"
#include "core/aobject.h"

// Chains bindings through their own next links and keeps a tail pointer, so appending needs no
// walk; cloning reuses the append, which gives each clone its new owner.
void AOBJECT::addsubobject(SUBOBJECT* binding) {
  binding->owner = this;
  binding->next = nullptr;
  if (lastsubobject == nullptr) {
    subobjects = binding;
  } else {
    lastsubobject->next = binding;
  }
  lastsubobject = binding;
}

SUBOBJECT* AOBJECT::nextsubobject(const SUBOBJECT* binding) { return binding->next; }

void AOBJECT::clonebindings(const AOBJECT* prototype) {
  // Deletes nothing, so the list must own no bindings on entry.
  subobjects = nullptr;
  lastsubobject = nullptr;
  for (const SUBOBJECT* b = prototype->subobjects; b != nullptr; b = b->next) {
    addsubobject(b->clone());
  }
}

void AOBJECT::freebindings() {
  SUBOBJECT* b = subobjects;
  subobjects = nullptr;
  lastsubobject = nullptr;
  while (b != nullptr) {
    // Read before the delete ends the node that holds the link.
    SUBOBJECT* next = b->next;
    delete b;
    b = next;
  }
}

// An object of a class derived from SUBOBJECT_QUARN passes too.
SUBOBJECT_QUARN* toquarn(SUBOBJECT* binding) { return dynamic_cast<SUBOBJECT_QUARN*>(binding); }
