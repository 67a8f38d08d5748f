// The "All Button" key queue: key presses and releases that arrive while the "All Button"
// thread steps through the recorder strips are queued (CONSOLESTATE::queuebutton) and
// replayed once that run is over.
//
// The queue is a chain through AOBJECT::buttonnext (null: not queued, QUEUE_LASTMARK: the
// last one) starting at CONSOLESTATE::queuehead; each queued object carries the key state
// asked for in buttonvalue. Chain and values change only under CONSOLESTATE::queuelock.
//
// Lock order: callers queue keys while holding the console lock, and a press takes the
// console lock inside its setters. So the drain never presses under queuelock: it detaches
// the whole chain under the lock, releases it and only then presses the keys.
#pragma once

#include <cstdint>

class AOBJECT;
class CONSOLESTATE;

// Replays the queue of the state: under queuelock takes every queued object with its value
// in queue order, clears each buttonnext and empties the queue; after releasing the lock
// presses each (value not 0) or releases it (value 0) with change source UI. A key queued
// again while the replay runs waits for the next drain. Returns the number of keys
// replayed. The "All Button" thread (tests: any thread); must not be called with
// queuelock held.
int drainbuttonqueue(CONSOLESTATE& state);
// The end of a sweep: clears the enable byte in the same hold of queuelock that takes the
// queue, then replays what it took as drainbuttonqueue does. The replayed presses find the
// queue closed, so the keys that queue themselves while it is open (the modifier, memory and
// automation keys) act instead of queuing again, and a key pressed on another thread after
// the take acts at once. Returns the number of keys replayed. The "All Button" thread; must
// not be called with queuelock held.
int replaybuttonqueue(CONSOLESTATE& state);
