// The core object: construction, initialisation, type relations and the reader's hooks.
#include "core/vorthane.h"

#include "config/treeitem.h"
#include "core/objfactory.h"
#include "core/objtype.h"
#include "core/subfactory.h"
#include "objects/aobject.h"
#include "foundation/records.h"

VORTHANE* thecore = nullptr;

namespace {

constexpr uint32_t NAMETABLE_BUCKETS = 257;
constexpr int TYPE_MAXSTEPS = 100;
// Engine file kind of the registered-server engine (the COM engine).
constexpr int ENGINEFILE_COM = 19;

constexpr const char* builtinfunctions[] = {"FLOOR", "CEIL", "SIN", "COS", "SQRT", "LN", "EXP"};

bool validtype(int type) { return type >= 0 && type < OBJTYPE_COUNT; }

}  // namespace

VORTHANE::VORTHANE() { compilerstate = this; }

VORTHANE::~VORTHANE() {
  // The object tree first (it owns every object and binding), then the item tree before the
  // tables its expressions name.
  delete rootobject;
  rootobject = nullptr;
  delete rootitem;
  rootitem = nullptr;
  if (thecore == this) thecore = nullptr;
}

void VORTHANE::init() {
  if (rootitem == nullptr) {
    rootitem = new TREEITEM_CONTAINER;
    rootitem->kind = TAG_CONTAINER;
    rootitem->context = this;
  }
  initobjtypes();
  symbols.inithashtable(NAMETABLE_BUCKETS, false);
  macros.inithashtable(NAMETABLE_BUCKETS, false);
  functions.inithashtable(NAMETABLE_BUCKETS, false);
  queues.init();
  for (const char* name : builtinfunctions) addfunction(name);
}

bool VORTHANE::isancestortype(int a, int b) const {
  if (!validtype(a)) return false;
  int type = a;
  for (int step = 0; step < TYPE_MAXSTEPS; step++) {
    type = objtype(type).parent;
    if (!validtype(type)) return false;
    if (type == b) return true;
    if (type == 0) return false;
  }
  return false;
}

int VORTHANE::typedepth(int type) const {
  if (!validtype(type)) return 0;
  int depth = 0;
  int parent = objtype(type).parent;
  while (validtype(parent) && parent != 0 && depth < TYPE_MAXSTEPS) {
    depth++;
    parent = objtype(parent).parent;
  }
  return depth;
}

// HIERARCHY builds the root object, SECTION and OBJECT their console objects, the binding
// items their sub-objects; the other items build nothing.
void VORTHANE::openitem(TREEITEM* item, uint32_t) {
  switch (item->kind) {
    case TAG_HIERARCHY:
      openhierarchy(*this, item);
      break;
    case TAG_SECTION:
    case TAG_OBJECT:
      opensectobj(item);
      break;
    default:
      if (item->kind == TAG_VIEW || (item->kind >= TAG_WIDGET && item->kind <= TAG_XBAY)) {
        openbinding(*this, item);
      }
      break;
  }
}

void VORTHANE::clearviews() {
  for (VIEWENTRY& entry : viewtable) entry = VIEWENTRY{};
  viewcount = 0;
}

bool VORTHANE::dynamicincludes() const {
  return workingconfig.enginefilekind == ENGINEFILE_COM && engine != nullptr;
}
