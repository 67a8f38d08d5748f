// The binding factories: the kind of a binding item and the open that makes its sub-object.
#include "core/subfactory.h"

#include "config/comperr.h"
#include "config/textscanner.h"
#include "config/treeitem.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "core/aobject.h"

#undef COMPERR_SOURCE
#define COMPERR_SOURCE "hierarchy"

namespace {

// How a binding item finds its kind: by the prefix joined with its class, or a fixed kind.
struct BINDINGROW {
  int tag;
  const char* prefix;  // null: the kind is fixed
  int fixedkind;
};

constexpr BINDINGROW bindingrows[] = {
    {TAG_VIEW, "VIEW_", -1},     {TAG_WIDGET, "VIEW_", -1},   {TAG_IN, "HWIN_", -1},
    {TAG_OUT, "HWOUT_", -1},     {TAG_ENGINE, "ENGINE_", -1}, {TAG_QUARN, "QUARN", -1},
    {TAG_XORV, "XORV_", -1},     {TAG_GRC, "GRC_", -1},       {TAG_XBAY, "XBAY_", -1},
    {TAG_MONITOR, nullptr, SUBOBJ_MONITOR},
    {TAG_VIDEO, nullptr, SUBOBJ_VIDEO},
    {TAG_MICPRE, nullptr, SUBOBJ_MICPRE},
};

const BINDINGROW* bindingrowof(int tag) {
  for (const BINDINGROW& row : bindingrows) {
    if (row.tag == tag) return &row;
  }
  return nullptr;
}

}  // namespace

int bindingkind(const TREEITEM* item) {
  const BINDINGROW* row = item != nullptr ? bindingrowof(item->kind) : nullptr;
  if (row == nullptr) return -1;
  if (row->prefix == nullptr) return row->fixedkind;
  char name[SUBFACTORY_NAMESIZE];
  safecopy(name, row->prefix, sizeof name);
  const char* cls = item->text(ATTR_CLASS);
  // QUARN alone stands without a class; with one (even an empty one) it is "QUARN_" + class.
  if (item->kind == TAG_QUARN && cls != nullptr) safeappend(name, "_", sizeof name);
  if (cls != nullptr) safeappend(name, cls, sizeof name);
  // Found by the keyword search in kind order, letter case ignored, not through a map of
  // binding names: such a map matches its keys case for case, and the description files
  // write a class in any case (QUARN class=plugwin is a plug-in window binding).
  return findsubobjkind(name, false);
}

SUBOBJECT* openbinding(VORTHANE& core, TREEITEM* item) {
  const int kind = bindingkind(item);
  if (kind < 0) throwcomperr(COMPERR_UNDEFINED);

  AOBJECT* owner;
  if (item->kind == TAG_VIEW) {
    owner = core.rootobject;
    if (owner == nullptr) throwcomperr(COMPERR_NOHIERARCHY);
    // A full table is refused before anything is made, so no view is left attached to the root
    // without a table entry.
    if (core.viewcount >= VIEWTABLE_MAX) throwcomperr(COMPERR_TOOMANY);
  } else {
    owner = item->parent != nullptr ? item->parent->runtimeobject : nullptr;
    if (owner == nullptr) throwcomperr(COMPERR_UNDEFINED);
  }

  SUBOBJECT* binding = newsubobject(kind);
  if (binding == nullptr) throwcomperr(COMPERR_NOMEMORY);
  binding->item = item;
  if (item->kind == TAG_WIDGET) {
    // The view read last; a widget read before any view keeps no view number (-1) and so
    // names no entry of the view table.
    static_cast<SUBOBJECT_VIEW*>(binding)->view = core.viewcount - 1;
  }
  owner->addsubobject(binding);

  if (item->kind == TAG_VIEW) {
    core.viewtable[core.viewcount].view = binding;
    core.viewcount++;
    item->runtimeobject = owner;
  }
  return binding;
}
