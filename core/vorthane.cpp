// The core object: construction, initialisation, type relations and the reader's hooks.
#include "core/vorthane.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/objfactory.h"
#include "core/objtype.h"
#include "core/subfactory.h"
#include "core/aobject.h"
#include "core/objectlayer.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"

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
  corethreads.bind(*this);
  autosavetime = perfcounter();
}

// The threads go first, then the engine they called, then what the core owns, objects
// before the compiled items they point at.
VORTHANE::~VORTHANE() {
  // No thread may run on what goes now: every thread of the core and every engine thread
  // ends first (stopthreads normally stopped them), then the sockets they read and wrote
  // close. A later core of the process starts with a thread list that is not stopping.
  corethreads.stopall();
  xbaylink.reset();
  enginehost.stopthreads();
  threadlist.stopping.store(0, std::memory_order_release);
  delete engine.exchange(nullptr, std::memory_order_acq_rel);
  delete pages.exchange(nullptr, std::memory_order_acq_rel);
  for (int& s : sockets) {
    if (s >= 0) ::close(s);
    s = -1;
  }
  for (SOFTORVTHREAD& d : softorv.displays) {
    if (d.clientsock >= 0) ::close(d.clientsock);
    d.clientsock = -1;
  }
  for (GRCTHREAD& g : grclinks.consoles) {
    if (g.clientsock >= 0) ::close(g.clientsock);
    g.clientsock = -1;
  }
  // The queues and rings name bindings and objects of the tree: emptied without touching
  // them, which go with their objects.
  for (SUBOBJQUEUE* q : {&queues.viewqueue, &queues.orvqueue, &queues.grcqueue, &queues.hwqueue,
                         &queues.gpioqueue, &queues.xbayqueue, &queues.enginequeue,
                         &queues.monitorqueue, &queues.videoqueue, &queues.micprequeue}) {
    q->clear();
  }
  for (OBJQUEUE* q : {&queues.scenequeue, &queues.fadequeue, &queues.requeue}) q->clear();
  enginering.clear();
  grcring.clear();
  // The lists name objects of the tree about to go (the program has one core; a test may
  // have cleared thecore already).
  if (objectlayer.clearlists != nullptr) objectlayer.clearlists();
  clearviews();
  hwinmap.clear();
  // The object tree first (it owns every object and binding, and objects point at their
  // items), then the item tree before the tables its expressions name.
  delete rootobject;
  rootobject = nullptr;
  delete rootitem;
  rootitem = nullptr;
  plugins.removeall();
  micprepaths.removeall();
  queues.gpiochannels.removeall();
  for (VALUETABLE*& table : tables) {
    delete table;
    table = nullptr;
  }
  tablecount = 0;
  // thecore never outlives the core it names: a caller after the shutdown (a late timer or
  // hook, the next core a test builds) finds no core rather than a freed one.
  if (thecore == this) thecore = nullptr;
}

void VORTHANE::setready(bool ready) {
  running.store(ready ? 1 : 0, std::memory_order_release);
  if (ready) {
    enginehost.readyevent.set();
  } else {
    enginehost.readyevent.reset();
  }
}

void VORTHANE::init() {
  initreader();
  startthreads();
}

void VORTHANE::initreader() {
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

void VORTHANE::startthreads() {
  preparethreads();
  launchthreads();
}

void VORTHANE::preparethreads() {
  CORETHREADS& t = corethreads;
  int layout = workingconfig.extbaylayout;
  t.grcinputs = grcinputcount(layout);
  t.xbay = hasxbaylink(layout);
  orvoutevent.reset();
  grcoutevent.reset();
  t.mediasenseevent.reset();
  if (!mediasense) {
    // Without the network monitor nobody looks: the network counts as usable.
    nomediasense = 1;
    networkusable.store(1, std::memory_order_release);
  }
  for (plat::EVENT& e : t.orvchanselevent) e.reset();
  hwoutevent.reset();
  t.scenechangeevent.reset();
  t.crossfadeevent.reset();
  engineoutevent.reset();
  t.imageevent.reset();
  xbaysendevent.reset();
}

// Outputs start before the inputs so an input's first message finds its answer's thread
// running; media sense starts early so link states are known before inputs open; the
// extension bay's link posts scene work, so it starts after the scene threads.
void VORTHANE::launchthreads() {
  CORETHREADS& t = corethreads;
  t.start(ROLE_VIEWDRAWING);
  t.start(ROLE_ORVOUT);
  t.start(ROLE_GRCOUT);
  if (mediasense) {
    t.start(ROLE_MEDIASENSE);
    t.start(ROLE_NETMONITOR);
  }
  for (int n = 0; n < CORETHREADS::ORV_COUNT; n++) {
    t.start(ROLE_ORVIN, n);
    t.start(ROLE_ORVCHANSEL, n);
  }
  for (int n = 0; n < t.grcinputs; n++) t.start(ROLE_GRCIN, n);
  t.start(ROLE_HWOUT);
  t.start(ROLE_SCENECHANGE);
  t.start(ROLE_CROSSFADE);
  enginestarting.store(1, std::memory_order_release);
  if (!t.start(ROLE_ENGINEOUT)) enginestarting.store(0, std::memory_order_release);
  t.start(ROLE_IMAGESEND);
  // The extension-bay link runs its own two threads; the links make it.
  t.writestarted();  // the link traces its own threads' starts after these
  if (t.xbay && t.roles.startxbay != nullptr && !xbaylink) xbaylink.reset(t.roles.startxbay(*this));
  t.start(ROLE_NETSERIALIN);
  t.writestarted();
}

void VORTHANE::setenginehostname(const char* name) {
  SCOPEDLOCK hold(enginehostlock);
  enginehostname = name != nullptr ? name : "";
}

ASTRING VORTHANE::getenginehostname() {
  SCOPEDLOCK hold(enginehostlock);
  return ASTRING(static_cast<const char*>(enginehostname));
}

bool VORTHANE::startnetwork() {
  bool (*start)(VORTHANE&) = corethreads.roles.network;
  return start != nullptr && start(*this);
}

bool VORTHANE::stopthreads() {
  corethreads.stophooks();
  return stopallthreads(threadlist, stoptiming);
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
  // The widgets went with the tree too: no press or selection may point at them.
  pressedwindow = nullptr;
  pressedwidget = nullptr;
  for (VIEWOBJECT*& w : ctrlselection) w = nullptr;
  ctrlcount = 0;
}

bool VORTHANE::dynamicincludes() const {
  return workingconfig.enginefilekind == ENGINEFILE_COM &&
         engine.load(std::memory_order_acquire) != nullptr;
}
