// The meter and request lists, and the ancestor walks over the object tree.
//
// Meters fall back and hardware requests repeat on timers, not on value changes; so that
// the timer passes need not search the tree, the meter and request objects put themselves
// on five lists (heads in consolestate.meterlists) when they are resolved. Insertion is at
// the head, so a list runs in the reverse order of resolution; nothing is ever removed and
// the listed objects live as long as the object tree. The lists are written only while the
// tree resolves (the core's start thread, before the hierarchy is marked ready) and read
// afterwards without a lock by the timer passes.
#pragma once

#include <cstdint>

class AOBJECT;
class AOBJECT_METER;
class AOBJECT_HWREQUEST;

enum METERLIST {
  METERLIST_CHANNEL = 0,  // AOBJECT_CHNMETER
  METERLIST_FIELD = 1,    // AOBJECT_FLDMETER, AOBJECT_MONMETER
  METERLIST_GAIN = 2,     // AOBJECT_CHNGAINMTR
  METERLIST_WORK = 3,     // AOBJECT_WORKMETER
  METERLIST_REQUEST = 4,  // AOBJECT_HWREQUEST and its kind (pots, volume, version)
  METERLIST_COUNT = 5
};

// Pushes a meter at the head of meter list `list` (0..3) or a request on the request list.
// Core start thread only, during the resolve.
void pushmeter(METERLIST list, AOBJECT_METER* meter);
void pushrequest(AOBJECT_HWREQUEST* request);

// The heads; follow meternext / requestnext to the null link.
AOBJECT_METER* meterlisthead(METERLIST list);
AOBJECT_HWREQUEST* requestlisthead();

// Empties the five lists. The core does it before it resolves a new tree, so no list ever
// holds an object of a tree that is gone.
void clearmeterlists();

// The display index of a channel meter reading (half decibels, 200 = 0 dB) on a display
// meter (an LED bar, a segment meter) whose value table holds thresholds in half decibels
// relative to 0 dB: the number of thresholds not above reading - 200, minus one (-1 below
// the first). A display without a value table shows 0 (the first such is traced); a null
// display gives 0. Reads the table only; any thread.
int32_t meterdisplayindex(const AOBJECT* display, int32_t reading);

// The object itself or its nearest ancestor whose ischannel is true (a specific channel, a
// work strip or a recorder strip); null when there is none or for a null object.
AOBJECT* ownerchannel(AOBJECT* object);

// From the object itself upwards, the index of the numbered level (dictionary type flag
// OBJFLAG_NUMBERED) that has n numbered levels below it on the walk: n = 0 gives the nearest
// numbered level. 0 when the walk reaches the top (or a null object) first.
int numberedindex(AOBJECT* object, int n);
