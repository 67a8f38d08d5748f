// "Local Engine Out": console changes to the engine. The thread creates the engine, then
// sleeps until an engine binding queued itself or an engine key was pushed, and passes each
// to the engine with no lock held. A binding carries only dirty bits; the value sent is the
// object's value when the binding is taken, so fast moves collapse into the latest value.
#include <atomic>
#include <cmath>

#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/devices.h"
#include "core/objectlayer.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "core/workqueue.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "platform/spin.h"

namespace {

// Debug-window categories of the engine calls.
constexpr int TRACE_VALUE = 15;
constexpr int TRACE_DIRECT = 17;
constexpr int TRACE_TOUCH = 18;

constexpr int TYPE_INSERTPARM = typeofpath("SELECT/INSERT/PARM");
constexpr int TYPE_INSERTIDENT = typeofpath("SELECT/INSERT/IDENT");
constexpr int TYPE_LOCATE = typeofpath("XPORT/TIMECODE/LOCATE");
constexpr int TYPE_POSTQUARN = typeofpath("POSTPANEL/ZEMBO/QUARN");

constexpr uint32_t MAXGROUPDELAY_MS = 1000;
constexpr uint32_t WAIT_MS = 1000;
constexpr uint32_t SPIN_US = 50;  // how long an idle pass looks for more before sleeping
constexpr uint32_t GATHER_NS = 2000;  // how long a burst gathers before it is taken

// Key codes of the engine ring: bit 29 set for a release, bit 28 for a held key; keys from
// 0x40000000 on are the video player's.
constexpr uint32_t KEY_RELEASE = 0x20000000u;
constexpr uint32_t KEY_HOLD = 0x10000000u;
constexpr uint32_t KEY_VIDEO = 0x40000000u;

// What one pass read of a binding's object, under the engine-out lock.
struct TAKEN {
  int32_t value;
  bool touched;
  uint32_t dirty;
};

}  // namespace

// The real value an ENGINE_INT binding sends for the object's value v.
static double enginevalue(VORTHANE& core, const SUBOBJECT_ENGINE_INT& b, int32_t v) {
  AOBJECT* o = b.owner;
  if (o->type == TYPE_INSERTPARM) {
    SCOPEDLOCK hold(core.consolelock);
    double r = v;
    AOBJECT* insert = o->parent;
    AOBJECT* ident = insert != nullptr ? core.getobject(TYPE_INSERTIDENT, insert->index) : nullptr;
    PLUGINDESCR* d = nullptr;
    if (ident != nullptr && core.plugins.lookup(ident->getvalue(), d) && d != nullptr &&
        b.p2 >= 0 && b.p2 < d->count && d->params != nullptr && d->params[b.p2] != nullptr) {
      r = d->params[b.p2]->toengine(static_cast<uint32_t>(v));
    }
    return r;
  }
  if (o->type == TYPE_LOCATE) return core.locatetarget.load(std::memory_order_acquire);
  if (b.table != nullptr) {
    const char* mode = b.format;
    switch (mode != nullptr ? mode[0] : 0) {
      case 'R': return b.table->nearest(v);
      case 'S': return b.table->indexof(v);
      default: return b.table->at(v);
    }
  }
  return v;
}

static void tracevalue(int category, const SUBOBJECT_ENGINE_INT& b, double r) {
  if (r == std::trunc(r) && std::fabs(r) < 2147483648.0) {
    debugprint(category, "fno=%d p1=%d p2=%d p3=%d p4=%d val=%d", b.function, b.p1, b.p2, b.p3,
               b.p4, static_cast<int>(r));
  } else {
    debugprint(category, "fno=%d p1=%d p2=%d p3=%d p4=%d val=%.4f", b.function, b.p1, b.p2,
               b.p3, b.p4, r);
  }
}

static void tracetouch(const SUBOBJECT_ENGINE_INT& b, bool touched) {
  debugprint(TRACE_TOUCH, "fno=%d p1=%d p2=%d p3=%d p4=%d touch=%d", b.function, b.p1, b.p2,
             b.p3, b.p4, touched ? 1 : 0);
}

// The state of one engine binding taken from the queue, read under the engine-out lock
// (the caller holds it). False for a binding without object or not of the engine family.
static bool takestate(SUBOBJECT* b, TAKEN& t) {
  AOBJECT* o = b->owner;
  SUBOBJECT_ENGINE* engineb = toengine(b);
  if (o == nullptr || engineb == nullptr) return false;
  // The bits are taken off before the state is read (the exchange reads markout's read-
  // modify-write of them), so a change whose bits a producer found pending is in the state
  // read here.
  t.dirty = std::atomic_ref<uint32_t>(engineb->dirty).exchange(0, std::memory_order_seq_cst);
  t.value = o->getvalue();
  t.touched = o->gettouched() != 0;
  if (objectlayer.jogstep != nullptr) objectlayer.jogstep(o, &t.value);
  return true;
}

// One engine binding's state, as takestate read it, to the engine with no lock held.
static void sendbinding(VORTHANE& core, SUBOBJECT* b, const TAKEN& t) {
  ENGINE_IFACE* engine = core.engine.load(std::memory_order_acquire);
  if (b->kind == SUBOBJ_ENGINE_INT) {
    const auto& e = static_cast<const SUBOBJECT_ENGINE_INT&>(*b);
    const int32_t params[4] = {e.p1, e.p2, e.p3, e.p4};
    const bool touchbit = (t.dirty & SUBOBJECT_ENGINE::DIRTY_TOUCH) != 0;
    // A touch goes before the value of the same pass, a release after it.
    if (t.touched && touchbit && engine != nullptr) {
      engine->touch(e.function, params, 1);
      tracetouch(e, true);
    }
    if ((t.dirty & SUBOBJECT_ENGINE::DIRTY_VALUE) != 0) {
      const double r = enginevalue(core, e, t.value);
      if (engine != nullptr) {
        tracevalue(TRACE_VALUE, e, r);
        engine->setvalue(e.function, params, r);
      }
    }
    if (!t.touched && touchbit && engine != nullptr) {
      engine->touch(e.function, params, 0);
      tracetouch(e, false);
    }
  } else if (b->kind == SUBOBJ_ENGINE_DIRECT && engine != nullptr) {
    const auto& e = static_cast<const SUBOBJECT_ENGINE_INT&>(*b);
    const int32_t params[4] = {e.p1, e.p2, e.p3, e.p4};
    const int32_t delta = b->owner->latcheddelta.load(std::memory_order_acquire);
    debugprint(TRACE_DIRECT, "fno=%d p1=%d p2=%d p3=%d p4=%d val=%d", e.function, e.p1, e.p2,
               e.p3, e.p4, delta);
    engine->setvalue2(e.function, params, static_cast<double>(delta));
  }
}

// One entry of the engine key ring: a post-panel key's code to the engine's presskey. The
// entries come from the engine bindings of the QUARN event control itself (a type with no
// members), so the binding's own object is the one looked at.
static void sendkey(VORTHANE& core, const OUTRING::ENTRY& entry) {
  const SUBOBJECT* b = entry.binding;
  if (b == nullptr || b->owner == nullptr || b->owner->type != TYPE_POSTQUARN) return;
  const uint32_t code = entry.word;
  const uint32_t key = code & ~(KEY_RELEASE | KEY_HOLD);
  const bool down = (code & KEY_RELEASE) == 0;
  const bool hold = (code & KEY_HOLD) != 0;
  if (key >= KEY_VIDEO) {
    // The video player's keys: queued in order for "Video Player Out", which connects and
    // sends, so a player that does not answer never holds this thread up.
    if (VIDIFACE* player = core.devices.video.get()) {
      player->setvalue(key, down ? 1 : 0, hold);
      core.videoevent.set();
    } else {
      // A video key means nothing to the engine: passed on it would act as some other key.
      trace("Video key 0x%X dropped: no video player", key);
    }
    return;
  }
  if (ENGINE_IFACE* engine = core.engine.load(std::memory_order_acquire)) {
    engine->presskey(static_cast<int32_t>(key), down ? 1 : 0, hold);
  }
}

unsigned VORTHANE::localengineout(ROLETHREAD& thread) {
  // The pending mark is cleared after every attempt, also a failed one: the start-up that
  // waits for it then reports the missing engine.
  if (enginecreator != nullptr) enginecreator(&enginehost, ENGINE_IFACEVERSION);
  const bool made = engine.load(std::memory_order_acquire) != nullptr;
  enginestarting.store(0, std::memory_order_release);
  if (!made) return 1;

  plat::EVENT* wake = thread.event();
  plat::EVENT* events[] = {thread.stopevent(), wake};
  for (;;) {
    // A stop ends the thread at once; the engine stays attached, since other threads (the
    // engine's own among them) may still call it: the shutdown deletes it once they ended.
    if (thread.stoprequested()) return 0;
    uint32_t delay = consoleoptions.groupdelay;
    if (delay > MAXGROUPDELAY_MS) delay = MAXGROUPDELAY_MS;
    if (delay == 0) {
      // Changes come in bursts (a fader moving, a bank of them set): the next is usually
      // queued within microseconds of the last pass, and taking it then spares the thread a
      // sleep and its waker the wake-up. Its wake event is set by then, so the wait returns
      // at once and the pass below runs as after any wake-up.
      plat::spinfor(SPIN_US, [this, &thread] {
        return queues.enginequeue.head.load(std::memory_order_acquire) != nullptr ||
               enginering.count() != 0 || thread.stoprequested();
      });
      if (plat::waitany(events, wake != nullptr ? 2 : 1, WAIT_MS) == 0) return 0;
    } else if (thread.stopevent()->wait(delay)) {
      return 0;  // changes collect for one grouping period
    }
    if (ENGINE_IFACE* e = engine.load(std::memory_order_acquire)) e->command(1);
    // A burst (a bank of faders set one after the other) is let gather for a moment before
    // each take: taken binding by binding, the thread would race its producer for the
    // queue's lock at every push.
    plat::pausefor(GATHER_NS);
    while (engineoutpasses()) plat::pausefor(GATHER_NS);
  }
}

bool VORTHANE::engineoutpasses(int passes) {
  // The bindings of up to PASS_BATCH passes leave the queue under one hold of its lock (a
  // producer pushing meanwhile waits for one hold, not for every pop); each is then sent
  // as its own pass would, with its key, in the order of the passes.
  SUBOBJECT* taken[PASS_BATCH];
  const int most = passes < PASS_BATCH ? passes : PASS_BATCH;
  int count = 0;
  {
    SUBOBJQUEUE& queue = queues.enginequeue;
    if (queue.head.load(std::memory_order_acquire) != nullptr) {
      SCOPEDLOCK hold(queue.lock);
      while (count < most && (taken[count] = queue.pop()) != nullptr) count++;
    }
  }
  OUTRING::ENTRY entry;
  if (count == 0) {
    if (!enginering.take(&entry)) return false;
    sendkey(*this, entry);
    return true;
  }
  // The states of the whole batch are read under one hold of the engine-out lock: a
  // producer marking a binding waits for one hold, not for one per binding.
  TAKEN states[PASS_BATCH];
  bool usable[PASS_BATCH];
  {
    SCOPEDLOCK hold(enginelock);
    for (int i = 0; i < count; i++) usable[i] = takestate(taken[i], states[i]);
  }
  for (int i = 0; i < count; i++) {
    if (usable[i]) sendbinding(*this, taken[i], states[i]);
    if (enginering.take(&entry)) sendkey(*this, entry);
  }
  return true;
}

bool VORTHANE::engineoutpass() { return engineoutpasses(1); }
