// The console object factory: the root object of a HIERARCHY item and element 0 of the
// instance array of every SECTION and OBJECT item.
#include "core/objfactory.h"

#include "config/comperr.h"
#include "config/treeitem.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "core/objectlayer.h"

#undef COMPERR_SOURCE
#define COMPERR_SOURCE "hierarchy"

namespace {

// Forgets every item's runtime object (the tree they pointed into is gone).
void forgetruntimeobjects(TREEITEM* item) {
  for (; item != nullptr; item = item->next) {
    item->runtimeobject = nullptr;
    forgetruntimeobjects(item->firstchild);
  }
}

}  // namespace

// ---- HIERARCHY ----

AOBJECT* openhierarchy(VORTHANE& core, TREEITEM* item) {
  if (core.rootobject != nullptr) {
    delete core.rootobject;
    core.rootobject = nullptr;
    // Every object, view binding and widget binding of the old tree went with it.
    if (core.rootitem != nullptr) forgetruntimeobjects(core.rootitem->firstchild);
    core.clearviews();
  }
  AOBJECT_ROOT* root = new AOBJECT_ROOT;
  root->item = item;
  root->allocmembers(objtype(0).children);
  core.rootobject = root;
  item->runtimeobject = root;
  return root;
}

// ---- SECTION and OBJECT ----

AOBJECT* opensectobj(TREEITEM* item) {
  AOBJECT* parent = item->parent != nullptr ? item->parent->runtimeobject : nullptr;
  if (parent == nullptr) throwcomperr(COMPERR_UNDEFINED);

  int32_t count = item->integer(ATTR_COUNT);
  if (count < 1) count = 1;

  const int parenttype = parent->classcode == 0 ? 0 : parent->type;
  const char* name = item->name();
  const int type = name != nullptr ? findobjtype(parenttype, name) : -1;
  if (type < 0) throwcomperr(COMPERR_UNDEFINED);
  const OBJTYPE& row = objtype(type);

  const int slot = row.slot;
  if (slot < 0 || slot >= parent->nmembers) throwcomperr(COMPERR_UNDEFINED);
  if (parent->membercount[slot] != 0) throwcomperr(COMPERR_TOOMANY);
  const CLASSROW* cls =
      objectlayer.classrow != nullptr ? objectlayer.classrow(row.classcode) : nullptr;
  // The count is stored only with the block it counts (allocslot): an unknown class leaves the
  // slot empty and consistent.
  if (cls == nullptr || cls->make == nullptr) throwcomperr(COMPERR_UNDEFINED);
  // The slot counts its instances in 16 bits: a larger count would be cut, not refused.
  if (count > OBJFACTORY_MAXCOUNT) throwcomperr(COMPERR_ILLEGALVALUE);

  // Element 0 is constructed in place in the array's block; the others stay raw memory
  // (null pointers) until the expansion copies element 0 into them.
  void* block = parent->allocslot(slot, count, cls->size);
  AOBJECT* element = cls->make(block);
  parent->setelement(slot, 0, element);
  element->item = item;
  element->type = type;
  element->classcode = row.classcode;
  element->allocmembers(row.children);
  item->runtimeobject = element;
  return element;
}
