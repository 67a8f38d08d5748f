// Work queues: the intrusive first-in-first-out queues of the output and scene threads.
#include "core/workqueue.h"

#include "core/aobject.h"

namespace {

// Link access of the scene queue's elements: 0 not queued, 1 last, else the next element.
struct OBJLINK {
  static uintptr_t get(const AOBJECT* o) { return reinterpret_cast<uintptr_t>(o->scenenext); }
  static void set(AOBJECT* o, uintptr_t link) { o->scenenext = reinterpret_cast<AOBJECT*>(link); }
};

constexpr uintptr_t LINK_NONE = 0;
constexpr uintptr_t LINK_LAST = 1;

// Appends e unless it is linked already. Caller holds the queue lock.
template <class LINK, class ELEMENT>
void pushlinked(ELEMENT*& head, ELEMENT*& tail, ELEMENT* e) {
  if (e == nullptr || LINK::get(e) != LINK_NONE) return;
  if (head == nullptr) {
    head = e;
  } else {
    LINK::set(tail, reinterpret_cast<uintptr_t>(e));
  }
  tail = e;
  LINK::set(e, LINK_LAST);
}

// Unlinks the head (null when empty) without clearing its link. Caller holds the lock.
template <class LINK, class ELEMENT>
ELEMENT* takehead(ELEMENT*& head, ELEMENT*& tail) {
  ELEMENT* e = head;
  if (e == nullptr) return nullptr;
  uintptr_t link = LINK::get(e);
  if (link == LINK_LAST || link == LINK_NONE) {
    head = nullptr;
    tail = nullptr;
  } else {
    head = reinterpret_cast<ELEMENT*>(link);
  }
  return e;
}

}  // namespace

// ---- SUBOBJQUEUE ----

SUBOBJQUEUE::SUBOBJQUEUE() { clear(); }

SUBOBJQUEUE::~SUBOBJQUEUE() {
  clear();
  lock.destroy();
}

bool SUBOBJQUEUE::push(SUBOBJECT* s) {
  SCOPEDLOCK hold(lock);
  if (s == nullptr || s->queuelink != LINK_NONE) return false;
  if (head.load(std::memory_order_relaxed) == nullptr) {
    head.store(s, std::memory_order_release);
  } else {
    tail->queuelink = reinterpret_cast<uintptr_t>(s);
  }
  tail = s;
  s->queuelink = LINK_LAST;
  return true;
}

SUBOBJECT* SUBOBJQUEUE::pop(int32_t* value) {
  if (head.load(std::memory_order_acquire) == nullptr) return nullptr;
  SCOPEDLOCK hold(lock);
  SUBOBJECT* s = head.load(std::memory_order_relaxed);
  if (s == nullptr) return nullptr;  // cleared meanwhile
  const uintptr_t link = s->queuelink;
  if (link == LINK_LAST || link == LINK_NONE) {
    head.store(nullptr, std::memory_order_relaxed);
    tail = nullptr;
  } else {
    head.store(reinterpret_cast<SUBOBJECT*>(link), std::memory_order_relaxed);
  }
  if (value) *value = s->queuedvalue();
  s->latchowner();
  s->queuelink = LINK_NONE;
  return s;
}

void SUBOBJQUEUE::clear() {
  SCOPEDLOCK hold(lock);
  head.store(nullptr, std::memory_order_release);
  tail = nullptr;
}

// ---- OBJQUEUE ----

OBJQUEUE::OBJQUEUE() { clear(); }

OBJQUEUE::~OBJQUEUE() {
  clear();
  lock.destroy();
}

void OBJQUEUE::push(AOBJECT* o) {
  SCOPEDLOCK hold(lock);
  pushlinked<OBJLINK>(head, tail, o);
}

AOBJECT* OBJQUEUE::pop(int32_t* value) {
  SCOPEDLOCK hold(lock);
  AOBJECT* o = takehead<OBJLINK>(head, tail);
  if (o == nullptr) return nullptr;
  if (value) *value = o->getvalue();
  o->latchdelta();
  o->scenenext = nullptr;
  return o;
}

void OBJQUEUE::clear() {
  SCOPEDLOCK hold(lock);
  head = nullptr;
  tail = nullptr;
}

// ---- COREQUEUES ----

void COREQUEUES::init() { gpiochannels.inithashtable(GPIOCHANNEL_BUCKETS, false); }
