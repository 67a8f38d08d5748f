// The meter and request lists with the resolve overrides that fill them, the other small
// resolve overrides (dynamics link mask, jog scaling), and the ancestor walks.
#include "objects/meterlists.h"

#include "config/treeitem.h"
#include "core/objtype.h"
#include "core/aobject.h"
#include "objects/lamps.h"
#include "objects/pots.h"
#include "objects/consolestate.h"

namespace {

bool numbered(const AOBJECT* object) {
  return object->type >= 0 && object->type < OBJTYPE_COUNT &&
         (objtype(object->type).flags & OBJFLAG_NUMBERED) != 0;
}

constexpr double JOGSTEP_MIN = 0.001;

}  // namespace

// ---- Lists ----

// An object resolved a second time stays on its list once: pushing it again would close the
// list into a ring that no timer pass ever leaves.
void pushmeter(METERLIST list, AOBJECT_METER* meter) {
  if (meter->onmeterlist) return;
  meter->onmeterlist = true;
  AOBJECT*& head = consolestate.meterlists[list];
  meter->meternext = static_cast<AOBJECT_METER*>(head);
  head = meter;
}

void pushrequest(AOBJECT_HWREQUEST* request) {
  if (request->onrequestlist) return;
  request->onrequestlist = true;
  AOBJECT*& head = consolestate.meterlists[METERLIST_REQUEST];
  request->requestnext = static_cast<AOBJECT_HWREQUEST*>(head);
  head = request;
}

AOBJECT_METER* meterlisthead(METERLIST list) {
  return static_cast<AOBJECT_METER*>(consolestate.meterlists[list]);
}

AOBJECT_HWREQUEST* requestlisthead() {
  return static_cast<AOBJECT_HWREQUEST*>(consolestate.meterlists[METERLIST_REQUEST]);
}

void clearmeterlists() {
  for (AOBJECT*& head : consolestate.meterlists) head = nullptr;
}

// ---- Resolve overrides ----

void AOBJECT_CHNMETER::resolve() {
  AOBJECT::resolve();
  pushmeter(METERLIST_CHANNEL, this);
}

void AOBJECT_FLDMETER::resolve() {
  AOBJECT::resolve();
  pushmeter(METERLIST_FIELD, this);
}

void AOBJECT_MONMETER::resolve() {
  AOBJECT::resolve();
  pushmeter(METERLIST_FIELD, this);
}

void AOBJECT_CHNGAINMTR::resolve() {
  AOBJECT::resolve();
  pushmeter(METERLIST_GAIN, this);
}

void AOBJECT_WORKMETER::resolve() {
  AOBJECT::resolve();
  pushmeter(METERLIST_WORK, this);
}

void AOBJECT_HWREQUEST::resolve() {
  AOBJECT::resolve();
  pushrequest(this);
}

void AOBJECT_CHANDYN::resolve() {
  AOBJECT::resolve();
  if (item == nullptr) return;
  if (const EXPRNODE* v = item->expression(ATTR_VERSION)) linkmask = evalint(v);
}

void AOBJECT_JOGKNOB::resolve() {
  AOBJECT::resolve();
  if (item == nullptr) return;
  if (const EXPRNODE* p1 = item->expression(ATTR_P1)) jogscale = evaldouble(p1);
  if (const EXPRNODE* p2 = item->expression(ATTR_P2)) {
    jogstep = evaldouble(p2);
    // Below the floor (and a step that is not a number) the jog would never move.
    if (!(jogstep >= JOGSTEP_MIN)) jogstep = JOGSTEP_MIN;
  }
}

// ---- Ancestor walks ----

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
