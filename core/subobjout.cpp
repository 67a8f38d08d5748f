// Sub-object notifications: each binding hands itself to the output thread that serves its
// outside party (queue or ring, pending bits, wake event). Nothing here sends or waits.
#include <atomic>

#include "core/subobject.h"
#include "core/vorthane.h"
#include "core/workqueue.h"
#include "core/aobject.h"

namespace {

// The output queue and wake event of each kind; null members for the kinds without output.
struct OUTROUTE {
  SUBOBJQUEUE COREQUEUES::*queue;
  plat::EVENT VORTHANE::*event;
};

constexpr OUTROUTE NOROUTE = {nullptr, nullptr};
constexpr OUTROUTE VIEWROUTE = {&COREQUEUES::viewqueue, &VORTHANE::viewevent};
constexpr OUTROUTE HWROUTE = {&COREQUEUES::hwqueue, &VORTHANE::hwoutevent};
constexpr OUTROUTE GPIOROUTE = {&COREQUEUES::gpioqueue, &VORTHANE::gpiooutevent};
constexpr OUTROUTE ENGINEROUTE = {&COREQUEUES::enginequeue, &VORTHANE::engineoutevent};
constexpr OUTROUTE ORVROUTE = {&COREQUEUES::orvqueue, &VORTHANE::orvoutevent};
constexpr OUTROUTE GRCROUTE = {&COREQUEUES::grcqueue, &VORTHANE::grcoutevent};

constexpr OUTROUTE outroutes[SUBOBJKIND_COUNT] = {
    VIEWROUTE,   VIEWROUTE, VIEWROUTE, VIEWROUTE, VIEWROUTE, VIEWROUTE, VIEWROUTE,  // 0-6
    VIEWROUTE,   VIEWROUTE, VIEWROUTE, VIEWROUTE, VIEWROUTE, VIEWROUTE, VIEWROUTE,  // 7-13
    VIEWROUTE,   VIEWROUTE,                                                         // 14-15
    HWROUTE,     HWROUTE,   GPIOROUTE,                                              // 16-18
    NOROUTE,     NOROUTE,   NOROUTE,   NOROUTE,                                     // 19-22
    ENGINEROUTE, ENGINEROUTE, ENGINEROUTE,                                          // 23-25
    {&COREQUEUES::monitorqueue, &VORTHANE::monitorevent},                           // 26
    {&COREQUEUES::videoqueue, &VORTHANE::videoevent},                               // 27
    {&COREQUEUES::micprequeue, &VORTHANE::micpreevent},                             // 28
    ENGINEROUTE, NOROUTE,   NOROUTE,   ENGINEROUTE,                                 // 29-32
    ORVROUTE,    ORVROUTE,  ORVROUTE,                                               // 33-35
    GRCROUTE,    GRCROUTE,  NOROUTE,                                                // 36-38
    {&COREQUEUES::xbayqueue, &VORTHANE::xbaysendevent},                             // 39
};

}  // namespace

// ---- Base ----

void SUBOBJECT::queueout() {
  VORTHANE* core = thecore;
  if (core == nullptr || kind < 0 || kind >= SUBOBJKIND_COUNT) return;
  const OUTROUTE& route = outroutes[kind];
  if (route.queue == nullptr) return;
  // A binding queued already is taken by its thread anyway: no new wake.
  if ((core->queues.*route.queue).push(this)) (core->*route.event).set();
}

void SUBOBJECT::valueout(CHANGE_SOURCE) { queueout(); }

// ---- Views ----

void SUBOBJECT_VIEW::valueout(CHANGE_SOURCE) {
  if (hasoutput()) queueout();
}

bool SUBOBJECT_VIEW::hasoutput() const { return false; }

void SUBOBJECT_VIEW_LINK::valueout(CHANGE_SOURCE source) {
  if (linked != nullptr) linked->valueout(source);
}

bool SUBOBJECT_VIEW_CHILDW::hasoutput() const { return window.get() != nullptr; }
bool SUBOBJECT_VIEW_BUTTON::hasoutput() const { return widget.get() != nullptr; }
bool SUBOBJECT_VIEW_CHANPIC::hasoutput() const { return widget.get() != nullptr; }
bool SUBOBJECT_VIEWTEXTLIKE::hasoutput() const { return widget.get() != nullptr; }
bool SUBOBJECT_VIEW_TEXTUD::hasoutput() const { return widget.get() != nullptr; }
bool SUBOBJECT_VIEW_SLIDER::hasoutput() const { return widget.get() != nullptr; }
bool SUBOBJECT_VIEW_EQ::hasoutput() const { return widget.get() != nullptr; }
bool SUBOBJECT_VIEW_VU::hasoutput() const { return widget.get() != nullptr; }
bool SUBOBJECT_VIEW_SF::hasoutput() const { return widget.get() != nullptr; }
bool SUBOBJECT_VIEW_EQPIC::hasoutput() const { return widget.get() != nullptr; }
bool SUBOBJECT_VIEW_DYNPIC::hasoutput() const { return widget.get() != nullptr; }
bool SUBOBJECT_VIEW_KNOB::hasoutput() const { return widget.get() != nullptr; }

// ---- Engine family ----

void SUBOBJECT_ENGINE::markout(uint32_t bits) {
  VORTHANE* core = thecore;
  if (core == nullptr) return;
  // The caller stored the object's new state before this. Bits already pending belong to a
  // binding that is queued (or being pushed); "Local Engine Out" takes them off with an
  // exchange before it reads the object's state. The bits are read here by a read-modify-
  // write that changes nothing: if the exchange comes after it, the exchange reads it and so
  // sees the new state; if before, the bits read here are clear and the binding is queued
  // again. So nothing more to do, and no lock taken, while a fader moves faster than it sends.
  std::atomic_ref<uint32_t> pendingbits(dirty);
  if ((pendingbits.fetch_or(0, std::memory_order_seq_cst) & bits) == bits) return;
  bool pending;
  {
    SCOPEDLOCK hold(core->enginelock);
    pending = pendingbits.fetch_or(bits, std::memory_order_seq_cst) != 0;
  }
  if (!pending) queueout();
}

void SUBOBJECT_ENGINE::valueout(CHANGE_SOURCE) { markout(DIRTY_VALUE); }
void SUBOBJECT_ENGINE::touchout(CHANGE_SOURCE) { markout(DIRTY_TOUCH); }
void SUBOBJECT_ENGINE::automodeout(CHANGE_SOURCE) { markout(DIRTY_AUTOMODE); }
void SUBOBJECT_ENGINE::show(bool) { markout(DIRTY_SHOW); }

void SUBOBJECT_ENGINE_INT::eventout(int32_t event) {
  VORTHANE* core = thecore;
  if (core == nullptr) return;
  bool appended;
  {
    // Producers of the ring are serialised by the console lock (re-entrant for the caller
    // that holds it already).
    SCOPEDLOCK hold(core->consolelock);
    appended = core->enginering.append(static_cast<uint32_t>(event), this);
  }
  if (appended) core->engineoutevent.set();
}

void SUBOBJECT_ENGINE_DIRECT::deltaout() { queueout(); }

// ---- Recorder and graphic-console outputs ----

void SUBOBJECT_XORV_RCOUT::valueout(CHANGE_SOURCE source) {
  if (source != SRC_RECALL) return;
  if (owner == nullptr || !owner->takerecallmark()) return;
  queueout();
}

void SUBOBJECT_GRC_OUT::valueout(CHANGE_SOURCE) {
  VORTHANE* core = thecore;
  if (core == nullptr) return;
  {
    SCOPEDLOCK hold(core->grclock);
    dirty |= DIRTY_VALUE;
  }
  queueout();
}

void SUBOBJECT_GRC_OUT::flagout(CHANGE_SOURCE) {
  VORTHANE* core = thecore;
  if (core == nullptr) return;
  {
    SCOPEDLOCK hold(core->grclock);
    dirty |= DIRTY_FLAG;
  }
  queueout();
}

void SUBOBJECT_GRC_OUTRPT::valueout(CHANGE_SOURCE) {
  VORTHANE* core = thecore;
  if (core == nullptr || owner == nullptr) return;
  bool appended;
  {
    SCOPEDLOCK hold(core->consolelock);
    appended = core->grcring.append(static_cast<uint32_t>(owner->value), this);
  }
  if (appended) core->grcoutevent.set();
}
