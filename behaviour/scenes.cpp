// Bodies of the scene members' own operations: the scene fade time in seconds.
#include "objects/scenes.h"

#include "config/expr.h"
#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/vorthane.h"

double AOBJECT_CHNSCENEFTIME::fadeseconds(int32_t value) {
  return steptable != nullptr ? steptable->at(value) : value * step + offset;
}

void AOBJECT_CHNSCENEFTIME::resolve() {
  AOBJECT::resolve();
  if (item == nullptr) return;
  if (const EXPRNODE* s = item->expression(ATTR_STEP)) step = evaldouble(s);
  if (const EXPRNODE* o = item->expression(ATTR_OFFSET)) offset = evaldouble(o);
  steptable = thecore != nullptr ? findtable(*thecore, item->text(ATTR_TABLE)) : nullptr;
}
