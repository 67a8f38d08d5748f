// Ancestor walks: the owning channel of a member and the index of a numbered ancestor.
#include "objects/meterlists.h"

#include "core/objtype.h"
#include "objects/aobject.h"

namespace {

bool numbered(const AOBJECT* object) {
  return object->type >= 0 && object->type < OBJTYPE_COUNT &&
         (objtype(object->type).flags & OBJFLAG_NUMBERED) != 0;
}

}  // namespace

AOBJECT* ownerchannel(AOBJECT* object) {
  for (AOBJECT* o = object; o != nullptr; o = o->parent) {
    if (o->ischannel()) return o;
  }
  return nullptr;
}

int numberedindex(AOBJECT* object, int n) {
  for (AOBJECT* o = object; o != nullptr; o = o->parent) {
    if (!numbered(o)) continue;
    if (n == 0) return o->index;
    n--;
  }
  return 0;
}
