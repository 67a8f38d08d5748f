// How a channel's EQ shows on the work strips: which channel band each strip band position
// shows (by engine file kind and the shelf lamps), the shelf bands, and the EQMORE lamp that
// warns of active bands the strip cannot show.
//
// Threads: behaviour and key handlers; reads take no lock, the setters called take the
// console lock themselves.
#pragma once

#include "core/change.h"

class AOBJECT;
class AOBJECT_CHAN;

// The channel band that position i of the work strip shows (by the engine file kind), -1
// when it shows none or the channel has no bands.
int workband(AOBJECT_CHAN* chan, AOBJECT* strip, int i);
// The new value of a cut band's on key after its frequency moved, -1 to leave it: engine
// file kind 0: band 0 gives (frequency != 0), band 7 (frequency != range - 1); kind 3: band 0
// with EQTYPE 0 gives (frequency != 0), the last band (of count) with EQTYPE 4 gives
// (frequency != range - 1); kinds 10 and 13: band 0 with EQTYPE 0 gives (frequency != 0).
// Null members read as 0. Reads only.
// Free functions rather than channel or state members (workband named for the strip band it
// answers): they read several objects and need nothing private of any one.
int cutbandon(int band, int count, AOBJECT* frequency, AOBJECT* eqtype);
// The band type a work strip's shelf key sets: for engine file kind `kind`, the low (high false)
// or high key now on or off, with the option "Shelf buttons changes selected EQ band"; the
// band in *band. -1, *band untouched, where the key sets no band type (file kind 14 among
// them: there the keys only change the band mapping). Constant data.
int shelfbandtype(int kind, bool high, bool on, bool shelfoption, int* band);
// The EQ make-up gain value that means 0 dB: the first value of the value table
// EQMGAINZERO_TABLE (0 without one). Taken when the work strips' EQ keys resolve (core's
// start thread, before the tree is ready); read by the EQ reset.
extern int32_t eqgainzero;
// Takes eqgainzero from the core's tables; nothing without a core or that table.
void takeeqgainzero();
// The channel's low shelf band: 4 for PEA, -1 for KLZ, 0 otherwise.
int loshelfband(AOBJECT_CHAN* chan);
// The channel's high shelf band: -1 without bands or on PEA, GNX, STP and KLZ; otherwise
// the last band.
int hishelfband(AOBJECT_CHAN* chan);
// Shows a change of the channel's EQ on every work strip that shows it, except the origin's
// strip: cut lamps, the knob row, the band positions and their shapes. Mask bits: 1 band
// on, 2 gain, 4 frequency, 8 Q, 16 type; -1 for all.
void propagateeq(AOBJECT_CHAN* chan, CHANGE_ORIGIN origin, CHANGE_SOURCE source, int mask);
// The same without the knob row (WORK/CHAN/EQBANDK), which the channel's EQ members set on
// their own strips themselves (objects/spread.h).
void propagateeqbands(AOBJECT_CHAN* chan, CHANGE_ORIGIN origin, CHANGE_SOURCE source, int mask);
// Recomputes EQMORE of every work strip that shows the channel, except the origin's strip.
void updateeqmore(AOBJECT_CHAN* chan, CHANGE_ORIGIN origin, CHANGE_SOURCE source);
// The EQ part of a whole-strip copy of the channel onto the work strip (source COPY):
// EQEXIST and EQON with its flag, the shelf lamps on LGC, HUI and THU, then propagateeq
// and updateeqmore with a fresh origin of hop count 1.
void copyworkeq(AOBJECT_CHAN* chan, AOBJECT* strip);
