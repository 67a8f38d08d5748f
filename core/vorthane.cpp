// The core object: construction, initialisation, type relations and the reader's hooks.
#include "core/vorthane.h"

#include <atomic>
#include <cstdio>

#include "config/treeitem.h"
#include "core/objfactory.h"
#include "core/objtype.h"
#include "core/subfactory.h"
#include "core/aobject.h"
#include "core/objectlayer.h"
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

OBJECTLAYER objectlayer;

VORTHANE::VORTHANE() {
  compilerstate = this;
  corethreads.owner = this;
}

VORTHANE::~VORTHANE() {
  // The object tree first (it owns every object and binding), then the item tree before the
  // tables its expressions name.
  // The lists name objects of the tree about to go (the program has one core; a test may
  // have cleared thecore already).
  if (objectlayer.clearlists != nullptr) objectlayer.clearlists();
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
  startthreads();
}

void VORTHANE::startthreads() {
  CORETHREADS& t = corethreads;
  auto standby = &CORETHREADS::standby;
  int layout = workingconfig.extbaylayout;
  t.grcinputs = grcinputcount(layout);
  t.xbay = hasxbaylink(layout);
  char name[64];

  t.viewdrawing.start(&t, standby, threadlist, "View Drawing");
  orvoutevent.reset();
  t.orvout.start(&t, standby, threadlist, "Remote Orv Out");
  grcoutevent.reset();
  t.grcout.start(&t, standby, threadlist, "Graphic Console Out");
  t.mediasenseevent.reset();
  if (mediasense) {
    t.mediasense.start(&t, standby, threadlist, "Disable Media Sense");
    t.netmonitor.start(&t, standby, threadlist, "Network Monitor");
  } else {
    nomediasense = 1;
  }
  for (int n = 0; n < CORETHREADS::ORV_COUNT; n++) {
    snprintf(name, sizeof name, "Remote Orv In %d", n);
    t.orvin[n].start(&t, standby, threadlist, name);
    t.orvchanselevent[n].reset();
    snprintf(name, sizeof name, "Remote Orv Chan Select %d", n);
    t.orvchansel[n].start(&t, standby, threadlist, name);
  }
  for (int n = 0; n < t.grcinputs; n++) {
    snprintf(name, sizeof name, "Graphic Console In %d", n);
    t.grcin[n].start(&t, standby, threadlist, name);
  }
  hwoutevent.reset();
  t.hwout.start(&t, standby, threadlist, "Hardware Out");
  t.scenechangeevent.reset();
  t.scenechange.start(&t, standby, threadlist, "Scene Change");
  t.crossfadeevent.reset();
  t.crossfade.start(&t, standby, threadlist, "Scene Cross Fade");
  engineoutevent.reset();
  std::atomic_ref<uint8_t>(enginestarting).store(1, std::memory_order_release);
  if (!t.engineout.start(&t, &CORETHREADS::localengineout, threadlist, "Local Engine Out"))
    std::atomic_ref<uint8_t>(enginestarting).store(0, std::memory_order_release);
  t.imagesendevent.reset();
  t.imagesend.start(&t, standby, threadlist, "Image Send");
  // The extension-bay link (message 8192, buffer 100000, socket buffer 200000 bytes, TCP
  // port 52222, keep-alive 5 s, silence 15 s) and the touch-screen receiver hold their
  // places until the link layer is part of the program.
  if (t.xbay) t.xbaylink.start(&t, standby, threadlist, "Ext bay");
  t.netserialin.start(&t, standby, threadlist, "Net Serial In");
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
