// Work queues: how changes travel to the output threads. A binding that must send its
// owner's new state puts itself on the first-in-first-out queue of its output thread and
// sets that thread's wake event; the thread later pops it and reads the owner's current
// state. Scene recall queues objects the same way for the two scene threads.
//
// Both queues are intrusive: they are linked through the queued element's own link field
// (SUBOBJECT::queuelink, AOBJECT::scenenext): 0 not queued, 1 queued last, otherwise the
// next queued element. So an element is in at most one queue at a time and at most once:
// a push of a queued element does nothing, and any number of changes before the consumer
// runs give one entry, handled with the latest state. The queues do not own their elements.
//
// Threads and locks: push, pop and clear hold the queue's own lock (re-entrant, so a caller
// that holds it may push); a SUBOBJQUEUE's pop first looks at the head without the lock and
// returns at once from an empty queue (only its one consumer pops, and producers only
// append, so a head it saw stays the head until it takes it). Producers run on any thread, usually under the console lock
// (the console lock is taken before a queue lock, never after); each queue has one consumer
// thread. A producer that writes payload the consumer reads (the scene fields) holds the
// queue's lock around both the payload and the push.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/subobject.h"
#include "foundation/critsect.h"
#include "foundation/hashtab.h"

class AOBJECT;

class SUBOBJQUEUE {
 public:
  // An empty queue.
  SUBOBJQUEUE();
  // Empties the queue under its lock; the elements and their links are left as they are.
  // A queue deletes nothing it still holds: each binding belongs to its object, which
  // deletes it with the object tree before the queues go, so a delete here would free it a
  // second time.
  ~SUBOBJQUEUE();
  SUBOBJQUEUE(const SUBOBJQUEUE&) = delete;
  SUBOBJQUEUE& operator=(const SUBOBJQUEUE&) = delete;

  // Appends s unless it is queued already (here or anywhere else); then s is the tail
  // and its link is 1. True when it was appended (false: null, or queued already, so the
  // consumer will take it anyway).
  bool push(SUBOBJECT* s);
  // Takes the head off: stores its queuedvalue into *value when value is given, calls its
  // latchowner, clears its link and returns it. Null, without taking the lock, when the
  // queue is empty. The queue's one consumer thread.
  SUBOBJECT* pop(int32_t* value = nullptr);
  // head and tail := null; the links of queued elements are not touched.
  void clear();

  std::atomic<SUBOBJECT*> head{nullptr};  // first queued; written under the lock
  SUBOBJECT* tail = nullptr;              // last queued; under the lock
  CRITSECT lock;
};

class OBJQUEUE {
 public:
  OBJQUEUE();
  ~OBJQUEUE();
  OBJQUEUE(const OBJQUEUE&) = delete;
  OBJQUEUE& operator=(const OBJQUEUE&) = delete;

  // As SUBOBJQUEUE, linked through AOBJECT::scenenext.
  void push(AOBJECT* o);
  // As SUBOBJQUEUE::pop; *value gets the object's current value (getvalue), and the
  // object's latchdelta runs.
  AOBJECT* pop(int32_t* value = nullptr);
  void clear();

  AOBJECT* head = nullptr;
  AOBJECT* tail = nullptr;
  CRITSECT lock;
};

// The core's output and scene queues and its GPIO channel map, created with the core and
// destroyed after its object tree. Each output queue has one consumer thread, woken by that
// thread's event after a push.
class COREQUEUES {
 public:
  // Bucket count of the GPIO channel map, set by init.
  static constexpr uint32_t GPIOCHANNEL_BUCKETS = 257;

  COREQUEUES() = default;
  COREQUEUES(const COREQUEUES&) = delete;
  COREQUEUES& operator=(const COREQUEUES&) = delete;

  // With the core's init, before any compile: sets the GPIO channel map's bucket count.
  void init();

  SUBOBJQUEUE viewqueue;     // "View Drawing": view bindings
  SUBOBJQUEUE orvqueue;      // "Remote Orv Out": recorder output bindings
  SUBOBJQUEUE grcqueue;      // "Graphic Console Out": graphic console bindings
  SUBOBJQUEUE hwqueue;       // "Hardware Out": panel output bindings
  SUBOBJQUEUE gpioqueue;     // "GPIO Out": GPIO output bindings
  SUBOBJQUEUE xbayqueue;     // the extension-bay link: extension-bay output bindings
  SUBOBJQUEUE enginequeue;   // "Local Engine Out": engine bindings
  SUBOBJQUEUE monitorqueue;  // "Monitor Out": monitor bindings
  SUBOBJQUEUE videoqueue;    // "Video Player Out": video bindings
  SUBOBJQUEUE micprequeue;   // "Mic/Pre Engine Out": mic-pre bindings
  OBJQUEUE scenequeue;       // "Scene Change": objects queued by the settings reader
  OBJQUEUE fadequeue;        // "Scene Cross Fade": objects queued to fade
  // "Scene Cross Fade" only: during one tick, the fades still short of their target; they
  // follow the cross-fade queue's last at the end of the tick.
  OBJQUEUE requeue;

  // Channel "id" -> its channel record (owned by the map). Node blocks of 10.
  HASHTAB<GPIOCHANNEL*> gpiochannels{10};
};
