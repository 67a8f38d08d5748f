// Work-strip assignment and the strip-assignment undo ring: the CONSOLESTATE operations
// assignstrip, refreshworkstrips, refreshstrippicture, beginstrip, endstrip, pushundo,
// closeundo, markundo, undo, redo, flashholds, injectstrip, refreshholds and holdmasters
// are CONSOLESTATE members; this header holds what they need from the layers that
// are built around them.
//
// Threads: the operations run on the threads that run the behaviour, the timers and the
// engine host; each holds the console lock for its whole run (the ring and the strip fields
// of the console state change only under it). The engine's look-up of holdmasters is made
// before the lock is taken.
#pragma once

#include <cstdint>

class AOBJECT;
class AOBJECT_CHAN;
class ENGINE_IFACE;

// Services of neighbouring layers the strip assignment calls. Each is installed by its
// owner at start-up (or by a test); a null entry gives the answer noted.
struct WORKASSIGNHOOKS {
  // A one-shot timed change of the object back to value after delay seconds (kind 0).
  // Null: CONSOLESTATE::addblink (the timed-change list).
  void (*addblink)(AOBJECT* object, int kind, int value, double delay) = nullptr;
  // The engine's first index for (kind, key) with the number of entries in *count, -1 when
  // it has none. Null: -1 (the engine of this build keeps no such table).
  int (*lookupindex)(ENGINE_IFACE* engine, int kind, int key, int* count) = nullptr;
  // Number of the work strip that inject works on, kept by the main window (8 when none
  // was stored).
  int injectstrip = 8;
};
extern WORKASSIGNHOOKS workassignhooks;

// The value a work strip's deferred-channel field holds for a channel: channel number + 1 +
// 240 x channel type (the strip picture's code), 0 for no channel.
int32_t deferredcode(AOBJECT* channel);
