// Bodies of the rotary controls' input: the encoder arithmetic (signed 16-bit steps, the
// carried fraction, detents and the clamp) with the dim and graphic-console dim knobs, the
// pots with the snapshot popup, the filtered volume pot and its reference memories, the
// knob lock of the function knobs, the label hide mask and the knobs' timer pass.
#include "objects/knobs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "config/expr.h"
#include "config/treeitem.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/mirror.h"
#include "objects/pots.h"

namespace {

int64_t defaultclock() { return perfcounter(); }
std::atomic<KNOBCLOCK> knobclock{defaultclock};
std::atomic<const KNOBPAGES*> pagerecord{nullptr};

struct KNOBTYPES {
  int dim = typeofpath("XPORT/DIM");
  int grcdim = typeofpath("XPORT/GRCDIM");
  int dimon = typeofpath("XPORT/DIMON");
  int volume = typeofpath("XPORT/VOLUME");
  int volumedb = typeofpath("XPORT/VOLUMEDB");
  int refval = typeofpath("XPORT/REF/REFVAL");
  int workxpan = typeofpath("WORK/CHAN/XPAN");
  int monkorvo = typeofpath("MONLOWER/KORVO");
  int ancilkorvo = typeofpath("ANCIL/LOWER/KORVO");
  int decaytime = typeofpath("ANCIL/UPPER/DECAYTIME");
  int snap = typeofpath("MONLOWER/SNAP");
  int chnum = typeofpath("SELECT/CHNUM");
  int chanlock = typeofpath("SELECT/CHANLOCK");
  int labels = typeofpath("SELECT/LABELS/ACTIVE");
};
constexpr KNOBTYPES knobtypes{};

AOBJECT* object(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}
int32_t valueof(int type, int i1 = 0) {
  AOBJECT* o = object(type, i1);
  return o != nullptr ? o->getvalue() : 0;
}

// The raw value of an input binding read as a signed 16-bit step.
int32_t signedstep(int32_t raw) { return static_cast<int16_t>(static_cast<uint16_t>(raw)); }

// Shows a monitor popup: the popup time, its hide bit, the object's popup views.
void showpopup(AOBJECT* knob, int32_t bit) {
  consolestate.hidetime = knobnow();
  consolestate.hidelabels(bit, true);
  knob->setvisible(true, nullptr);
}

}  // namespace

KNOBCLOCK setknobclock(KNOBCLOCK clock) {
  return knobclock.exchange(clock != nullptr ? clock : defaultclock, std::memory_order_acq_rel);
}
int64_t knobnow() { return knobclock.load(std::memory_order_acquire)(); }

const KNOBPAGES* setknobpages(const KNOBPAGES* pages) {
  return pagerecord.exchange(pages, std::memory_order_acq_rel);
}
const KNOBPAGES* knobpages() {
  static const KNOBPAGES none{};
  const KNOBPAGES* p = pagerecord.load(std::memory_order_acquire);
  return p != nullptr ? p : &none;
}

int32_t knobstep(int32_t newvalue, int32_t oldvalue, int32_t range) {
  if (range < 2) return 0;
  const int64_t half = range / 2;
  int64_t d = (static_cast<int64_t>(newvalue) - oldvalue + half) % range;
  if (d < 0) d += range;
  return static_cast<int32_t>(d - half);
}

// ---- The label hide mask ----

void CONSOLESTATE::hidelabels(int32_t bits, bool on) {
  COREHOLD hold;
  hidemask = on ? (hidemask | bits) : (hidemask & ~bits);
  if (thecore == nullptr) return;
  const int n = thecore->countobjects(knobtypes.labels);
  for (int i = 0; i < n; i++) {
    if (AOBJECT* o = object(knobtypes.labels, i)) o->setvisible(hidemask == 0, nullptr);
  }
}

// ---- Encoders ----

void AOBJECT_DELTAKNOB::resolve() {
  AOBJECT::resolve();
  if (item == nullptr) return;
  if (const EXPRNODE* s = item->expression(ATTR_STEP)) step = evalint(s);
  if (const EXPRNODE* o = item->expression(ATTR_OFFSET)) offset = evalint(o);
}

void AOBJECT_DELTAKNOB::input(int32_t raw, double factor, double inputoffset) {
  const KNOBTYPES& t = knobtypes;
  consolestate.requestwake();
  if (type == t.grcdim && valueof(t.dimon) != 0) {
    if (AOBJECT* dim = object(t.dim)) dim->input(65536 - raw, 1.0, inputoffset);
    return;
  }
  {
    // The arithmetic and the store under the console lock: the panel and the graphic
    // consoles may turn one knob from two threads.
    COREHOLD hold;
    int32_t h = 0;
    int32_t n = step;
    const int32_t d = signedstep(raw);
    if (type == t.workxpan && (valueof(t.monkorvo) != 0 || valueof(t.ancilkorvo) != 0)) n = 1;
    const double e = n * (factor * d + inputoffset);
    // A binding whose factor or offset gives no number makes no step.
    if (e == 0.0 || std::isnan(e)) return;
    const int32_t before = getvalue();
    // The fraction rides with the turn: the whole part of e and the carried remainder
    // moves the value, the rest is kept. A turn beyond the 32-bit range holds the value at
    // the range's end and carries nothing.
    const double turn = e + remainder;
    const double whole = std::trunc(turn);
    remainder = std::isfinite(turn) ? turn - whole : 0.0;
    h = truncatevalue(before + whole);
    laststeps = static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(h) - before, INT32_MIN, INT32_MAX));
    // The grid of the step is worked out in 64 bits: a value near an end of the 32-bit
    // range, a step or an offset of the description's may take a sum past it.
    const int64_t p = offset;
    int64_t snapped = h;
    if (n > 2) {
      const int64_t r = (snapped + n - p) % n;
      if (r > n / 2) {
        snapped += n - r;
      } else {
        snapped -= r;
      }
    } else if (n == 2 && (snapped + 2 - p) % 2 != 0) {
      snapped += e > 0 ? 1 : -1;
    }
    h = static_cast<int32_t>(std::clamp<int64_t>(snapped, INT32_MIN, INT32_MAX));
    if (range > 1) {
      if (h < 0) h = 0;
      if (h > range - 1) h = range - 1;
    }
    operate(h, SRC_INTERN);
  }
}

bool AOBJECT_DELTAKNOB::operate(int32_t v, CHANGE_SOURCE source) {
  const KNOBTYPES& t = knobtypes;
  if (type == t.dim) {
    if (valueof(t.dimon) != 0) {
      change(v, source);
      consolestate.volumeknob(SRC_UI);
    }
    showpopup(this, HIDE_DIMPOPUP);
    return true;
  }
  if (type == t.grcdim) {
    int32_t k = 0;
    {
      COREHOLD hold;
      k = v - getvalue();
      storevalue(range / 2);
    }
    if (k != 0) {
      if (AOBJECT* volume = object(t.volume)) volume->change(volume->getvalue() - k, source);
    }
    return true;
  }
  return change(v, source);
}

// ---- Pots ----

void AOBJECT_POT::input(int32_t raw, double factor, double inputoffset) {
  if (type == knobtypes.decaytime && consoleoptions.notmtrknob != 0) return;
  forceupdate(this);
  operate(truncatevalue(factor * raw + inputoffset), SRC_INTERN);
}

bool AOBJECT_POT::operate(int32_t v, CHANGE_SOURCE source) {
  if (type == knobtypes.snap && v != getvalue()) showpopup(this, HIDE_SNAPPOPUP);
  return change(v, source);
}

void AOBJECT_VOLUME::input(int32_t raw, double factor, double inputoffset) {
  int32_t accepted = 0;
  {
    COREHOLD hold;
    // The distance in 64 bits: a raw value from the wire may lie anywhere in 32 bits.
    const int64_t moved = static_cast<int64_t>(raw) - lastraw;
    if (lastraw < 0 || moved >= 16 || moved <= -16) lastraw = raw;
    accepted = lastraw;
  }
  AOBJECT_POT::input(accepted, factor, inputoffset);
  consolestate.requestwake();
}

bool AOBJECT_VOLUME::setvalue(int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(v, origin, source);
  if (AOBJECT* ref = object(knobtypes.refval, consolestate.refindex)) {
    ref->setvalue(2, origin, source);
  }
  // An engine report of the volume (XPORT/VOLSUM on a Zembo console) has set the volume
  // sums from the engine's own level already; the knob's table level would replace it.
  if (source != SRC_EXTERN) consolestate.volumeknob(source);
  return true;
}

bool AOBJECT_REFVAL::setvalue(int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  if (source == SRC_RECALL) {
    AOBJECT::setvalue(v, origin, source);
  } else {
    if (v < 2) lastset = static_cast<uint8_t>(v);
    if (lastset != 0) {
      const int32_t volume = valueof(knobtypes.volume);
      AOBJECT::setvalue(volume, origin, source);
      tracechan0("refval %d", volume);
    }
  }
  if (workingconfig.zembo == 0 || lastset != 0) consolestate.volumeknob(source);
  return true;
}

// ---- The knob lock ----

// Turned function knobs lock the selected channel for a while (the timer pass ends it).
void knoblock() {
  CONSOLESTATE& cs = consolestate;
  cs.chanlocktime = knobnow();
  const int32_t before = cs.chanlock.fetchor(CHANLOCK_KNOB);
  if ((before & CHANLOCK_KNOB) != 0) return;
  const int32_t lock = before | CHANLOCK_KNOB;
  if (AOBJECT* chnum = object(knobtypes.chnum)) chnum->setviewstate(SRC_INTERN, 2);
  if (AOBJECT* key = object(knobtypes.chanlock)) key->change(1, SRC_UI);
  if (AOBJECT* locked = chanmember(cs.selectedchannel(), ROLE_LOCKED)) {
    locked->change(lock, SRC_UI);
  }
}
