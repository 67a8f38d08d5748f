// Work-strip EQ display: band positions by engine kind, shelf bands and the EQMORE lamp.
#include "objects/workeq.h"

#include <cstring>

#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "core/aobject.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"

namespace {

// Shows a channel's EQ on the work strips assigned to it, choosing by engine file kind which
// channel band stands behind each strip position. propagateeq, propagateeqbands and copyworkeq all
// run through showeq, which asks workband for the band and bandshape for its picture shape.
// updateeqmore uses the same mapping in reverse, lighting EQMORE when an active band lies behind
// no position. For some kinds the mapping reads the strip's own shelf lamps, so these must be set
// before bands are shown or EQMORE is worked out; copyworkeq keeps that order.
enum ENGINEKIND : int {
  ENGINE_LGC = 0,
  ENGINE_PMX = 3,
  ENGINE_KLZ = 5,
  ENGINE_PEA = 6,
  ENGINE_HUI = 8,
  ENGINE_NUE = 9,
  ENGINE_GNX = 10,
  ENGINE_STP = 13,
  ENGINE_THU = 14,
};

// Band positions 0, 1, 2 of one row of the position table: the band without and with the
// shelf lamp of positions 0 and 2, and the rule for positions from 3 on (offset added to
// i, or -1 for none).
struct BANDROW {
  int lo[2];
  int mid;
  int hi[2];
  int beyond;  // 0: i, 1: i + 1, -1: none
};
constexpr BANDROW rowlgc = {{2, 1}, 3, {5, 6}, -1};
constexpr BANDROW rowhui = {{2, 1}, 3, {4, 5}, -1};
constexpr BANDROW rownue = {{0, 0}, 1, {3, 3}, 0};
// Band 0 is passed over: positions 0, 1, 2 and 3 show bands 1, 2, 3 and 4. Both entries of each
// shelf pair are equal, so the lamps can change without moving a position.
constexpr BANDROW rowshift = {{1, 1}, 2, {3, 3}, 1};
// With the option on, the lamps choose the band: lighting the low one moves position 0 from band 1
// to 0, the high one position 2 from band 3 to 4. Positions from 3 on show nothing.
constexpr BANDROW rowpmxshelf = {{1, 0}, 2, {3, 4}, -1};
// Only the low lamp moves a position here; position 2 stays on band 3 either way.
constexpr BANDROW rowgnxshelf = {{1, 0}, 2, {3, 3}, -1};
constexpr BANDROW rowother = {{0, 0}, 1, {2, 2}, 0};

const BANDROW& bandrow(int kind, bool shelfoption) {
  switch (kind) {
    case ENGINE_LGC:
    case ENGINE_KLZ: return rowlgc;
    case ENGINE_HUI:
    case ENGINE_THU: return rowhui;
    case ENGINE_NUE: return rownue;
    case ENGINE_PMX: return shelfoption ? rowpmxshelf : rowshift;
    case ENGINE_GNX:
    case ENGINE_STP: return shelfoption ? rowgnxshelf : rowshift;
    default: return rowother;
  }
}

// Finds the child by keyword through the object type table. A null object or unknown keyword gives
// null, so calls can be nested, and valueof and setto accept the result unchecked.
AOBJECT* submember(AOBJECT* object, const char* keyword, int j = 0) {
  if (object == nullptr) return nullptr;
  const int type = findobjtype(object->type, keyword);
  return type < 0 ? nullptr : object->member(objtype(type).slot, j);
}

int32_t valueof(AOBJECT* object) { return object != nullptr ? object->getvalue() : 0; }

int bandcount(AOBJECT_CHAN* chan) { return changroupcount(chan, ROLE_EQBAND); }

// Number of EQBAND positions of the work strip.
int positions(AOBJECT* strip) {
  if (strip == nullptr) return 0;
  const int type = findobjtype(strip->type, "EQBAND");
  if (type < 0) return 0;
  const int slot = objtype(type).slot;
  // A type's slot can lie beyond this strip's member array, so it is checked before membercount is
  // indexed.
  return slot < strip->nmembers ? strip->membercount[slot] : 0;
}

}  // namespace

// The strip's lamps decide, not the channel's values. On LGC with both lamps dark, positions 0, 1,
// 2 show bands 2, 3, 5; with both lit, 1, 3, 6. The result is not checked against the band count,
// so callers must cope with a band the channel lacks.
int workband(AOBJECT_CHAN* chan, AOBJECT* strip, int i) {
  if (bandcount(chan) <= 0 || i < 0) return -1;
  const BANDROW& row = bandrow(workingconfig.enginefilekind, consoleoptions.shelfband != 0);
  const bool lo = valueof(submember(strip, "EQLOSHELF")) != 0;
  const bool hi = valueof(submember(strip, "EQHISHELF")) != 0;
  switch (i) {
    case 0: return row.lo[lo ? 1 : 0];
    case 1: return row.mid;
    case 2: return row.hi[hi ? 1 : 0];
    default: return row.beyond < 0 ? -1 : i + row.beyond;
  }
}

namespace {

// What a shelf key sets by engine kind: per key (0 low, 1 high) the band and the band type
// with the key on and off; a key that only works while "Shelf buttons changes selected EQ
// band" is off. Kinds without a row change no band type.
struct SHELFROW {
  int kind;
  bool optionoff[2];
  int band[2];
  int typeon[2];
  int typeoff[2];
};
// A key marked in optionoff sets no type while the option is on. For PMX, GNX and STP these are
// the same keys whose lamp then moves a position in bandrow; the GNX and STP high key moves
// nothing and so still sets its type.
constexpr SHELFROW shelfrows[] = {
    {ENGINE_PMX, {true, true}, {1, 3}, {1, 3}, {2, 2}},
    {ENGINE_PEA, {false, false}, {0, 2}, {2, 0}, {1, 1}},
    {ENGINE_NUE, {true, false}, {0, 3}, {1, 1}, {2, 0}},
    {ENGINE_GNX, {true, false}, {1, 3}, {1, 3}, {2, 2}},
    {ENGINE_STP, {true, false}, {1, 3}, {1, 3}, {2, 2}},
};

}  // namespace

int shelfbandtype(int kind, bool high, bool on, bool shelfoption, int* band) {
  const int k = high ? 1 : 0;
  for (const SHELFROW& row : shelfrows) {
    if (row.kind != kind) continue;
    // Leaves before *band is written. For PMX with the option off, the high key going on gives
    // band 3 and type 3, going off band 3 and type 2.
    if (row.optionoff[k] && shelfoption) return -1;
    *band = row.band[k];
    return on ? row.typeon[k] : row.typeoff[k];
  }
  return -1;
}

int32_t eqgainzero = 0;

void takeeqgainzero() {
  if (thecore == nullptr) return;
  for (int i = 0; i < thecore->tablecount; i++) {
    VALUETABLE* t = thecore->tables[i];
    // The first table with this name wins and ends the search; without a match eqgainzero keeps
    // its earlier value.
    if (t != nullptr && std::strcmp(t->name, "EQMGAINZERO_TABLE") == 0) {
      eqgainzero = t->get(0);
      return;
    }
  }
}

int cutbandon(int band, int count, AOBJECT* frequency, AOBJECT* eqtype) {
  const int32_t f = valueof(frequency);
  // The highest frequency step, for example 127 for a range of 128. Without a frequency member
  // both f and top are 0, so the comparisons below all answer 0.
  const int32_t top = frequency != nullptr ? frequency->range - 1 : 0;
  const int32_t t = valueof(eqtype);
  switch (workingconfig.enginefilekind) {
    case ENGINE_LGC:
      if (band == 0) return f != 0 ? 1 : 0;
      if (band == 7) return f != top ? 1 : 0;
      return -1;
    case ENGINE_PMX:
      if (band == 0 && t == 0) return f != 0 ? 1 : 0;
      if (band == count - 1 && t == 4) return f != top ? 1 : 0;
      return -1;
    case ENGINE_GNX:
    case ENGINE_STP:
      if (band == 0 && t == 0) return f != 0 ? 1 : 0;
      return -1;
    default: return -1;
  }
}

// Unlike hishelfband, this does not look at the band count, so a channel without bands can still
// get 0 or 4; showeq has returned before that matters.
int loshelfband(AOBJECT_CHAN*) {
  const int kind = workingconfig.enginefilekind;
  if (kind == ENGINE_PEA) return 4;
  if (kind == ENGINE_KLZ) return -1;
  return 0;
}

int hishelfband(AOBJECT_CHAN* chan) {
  const int n = bandcount(chan);
  const int kind = workingconfig.enginefilekind;
  if (n <= 0 || kind == ENGINE_PEA || kind == ENGINE_GNX || kind == ENGINE_STP ||
      kind == ENGINE_KLZ) {
    return -1;
  }
  return n - 1;
}

void updateeqmore(AOBJECT_CHAN* chan, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  // Lamps are recomputed only while the channel is selected; for an unselected channel EQMORE
  // keeps its last value.
  if (chan == nullptr || valueof(chanmember(chan, ROLE_SEL)) == 0) return;
  if (chan->roles[ROLE_EQBAND] < 0) return;
  const int n = bandcount(chan);
  const int kind = workingconfig.enginefilekind;
  const bool pmx = kind == ENGINE_PMX;
  const bool firstcut = pmx || kind == ENGINE_GNX || kind == ENGINE_STP;
  int position = 0;
  // The loop ends only on a null strip, so it relies on findworkstrip moving position on, also
  // past a strip skipped as the origin.
  for (;;) {
    AOBJECT* strip = consolestate.findworkstrip(chan->chantype(), chan->index, &position);
    if (strip == nullptr) break;
    if (!origin.notfrom(strip)) continue;
    int32_t more = 0;
    // Visibility is worked out per strip, since strips can differ in number of positions and in
    // shelf lamps.
    const int shown = positions(strip);
    for (int j = 0; j < n && more == 0; j++) {
      const int t = valueof(channested(chan, ROLE_EQBAND_EQTYPE, j));
      // The first band can count only on PMX, GNX and STP, and there only when its type is not 0.
      // The next test treats the last band likewise: PMX only, type other than 4.
      if (j == 0 && !(firstcut && t != 0)) continue;
      if (j == n - 1 && !(pmx && t != 4)) continue;
      if (valueof(channested(chan, ROLE_EQBAND_ON, j)) == 0) continue;
      // PMX bands of type 0 or 4 count as soon as they are on. Others must also have their gain
      // off the centre step, which is 50 for a range of 101; a band without a gain member does not
      // count.
      if (!(pmx && (t == 0 || t == 4))) {
        AOBJECT* gain = channested(chan, ROLE_EQBAND_GAIN, j);
        if (gain == nullptr || gain->getvalue() == (gain->range - 1) / 2) continue;
      }
      bool visible = false;
      for (int i = 0; i < shown && !visible; i++) visible = workband(chan, strip, i) == j;
      if (!visible) more = 1;
    }
    AOBJECT* lamp = submember(strip, "EQMORE");
    if (lamp != nullptr) lamp->setvalue(more, origin, source);
  }
}

namespace {

// Band shape by EQTYPE for PMX, GNX and STP.
constexpr int32_t mixshapes[] = {4, 2, 0, 1, 3};

// Lets callers write to members a strip may not have; a null target is passed over.
void setto(AOBJECT* target, int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (target != nullptr) target->setvalue(value, origin, source);
}

// Value and flag of a channel band member onto a strip knob member.
void copywithflag(AOBJECT* target, AOBJECT* from, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (target == nullptr) return;
  target->setvalue(valueof(from), origin, source);
  target->setflag(from != nullptr ? from->flag : 0, origin, source);
}

// Besides returning the shape it may write the strip's shelf lamps. The index i is the strip
// position, t the type of the band shown there.
int32_t bandshape(AOBJECT_CHAN* chan, AOBJECT* strip, int i, int t, CHANGE_ORIGIN origin,
                  CHANGE_SOURCE source) {
  const int kind = workingconfig.enginefilekind;
  AOBJECT* lo = submember(strip, "EQLOSHELF");
  AOBJECT* hi = submember(strip, "EQHISHELF");
  int32_t shape = 0;
  if (kind == ENGINE_PMX || kind == ENGINE_GNX || kind == ENGINE_STP) {
    shape = t >= 0 && t < 5 ? mixshapes[t] : 0;
    // With the option on, the lamps select the band in workband, so writing them from the type
    // would move the position to another band. With it off, the mapping ignores them and they can
    // simply show the type.
    if (consoleoptions.shelfband == 0) {
      if (i == 0) setto(lo, t == 1, origin, source);
      if (i == 2) setto(hi, t == 3, origin, source);
    }
  } else if (kind == ENGINE_PEA) {
    if (i == 0) {
      setto(lo, t == 2, origin, source);
      if (t == 2) shape = 2;
    } else if (i == 2) {
      setto(hi, t == 0, origin, source);
      if (t == 0) shape = 1;
    }
    if (t == 3) shape = 3;
  } else if (kind == ENGINE_NUE) {
    if (i == 0) {
      setto(lo, t == 1, origin, source);
      if (t == 1) shape = 2;
      if (t == 0) shape = 4;
    } else if (i == 2) {
      setto(hi, t == 1, origin, source);
      if (t == 1) shape = 1;
      if (t == 2) shape = 3;
    }
  } else {
    // For the remaining kinds the direction is reversed: the lamps are read, not written, and give
    // the shape.
    if (i == 0 && valueof(lo) != 0) shape = 2;
    if (i == 2 && valueof(hi) != 0) shape = 1;
  }
  // Comes last so that a channel without EQ gets shape 0, while the shelf lamps set above stay.
  if (valueof(chanmember(chan, ROLE_EQEXIST)) == 0) shape = 0;
  return shape;
}

}  // namespace

namespace {

void showeq(AOBJECT_CHAN* chan, CHANGE_ORIGIN origin, CHANGE_SOURCE source, int mask,
            bool knobrow) {
  const int n = bandcount(chan);
  if (n <= 0) return;
  const int kind = workingconfig.enginefilekind;
  int position = 0;
  for (;;) {
    AOBJECT* strip = consolestate.findworkstrip(chan->chantype(), chan->index, &position);
    if (strip == nullptr) break;
    if (!origin.notfrom(strip)) continue;
    // 17 is bits 1 and 16: the cut lamps depend on both the band's on value and its type, so a
    // change of either recomputes them.
    if ((mask & 17) != 0) {
      const int lo = loshelfband(chan);
      // A kind without such a band gives -1, and the lamp is then left as it is, not cleared.
      if (lo >= 0) {
        int32_t v = valueof(channested(chan, ROLE_EQBAND_ON, lo));
        const int t = valueof(channested(chan, ROLE_EQBAND_EQTYPE, lo));
        if ((kind == ENGINE_PMX || kind == ENGINE_NUE || kind == ENGINE_GNX ||
             kind == ENGINE_STP) && t != 0) {
          v = 0;
        }
        if (kind == ENGINE_HUI || kind == ENGINE_THU) v = 0;
        setto(submember(strip, "EQLOCUT"), v, origin, source);
      }
      const int hi = hishelfband(chan);
      if (hi >= 0) {
        int32_t v = valueof(channested(chan, ROLE_EQBAND_ON, hi));
        const int t = valueof(channested(chan, ROLE_EQBAND_EQTYPE, hi));
        if ((kind == ENGINE_PMX && t != 4) || (kind == ENGINE_NUE && t != 2)) v = 0;
        if (kind == ENGINE_HUI || kind == ENGINE_GNX || kind == ENGINE_STP ||
            kind == ENGINE_THU) {
          v = 0;
        }
        setto(submember(strip, "EQHICUT"), v, origin, source);
      }
    }
    const int knobs = !knobrow ? 0 : [&] {
      const int type = findobjtype(strip->type, "EQBANDK");
      if (type < 0) return 0;
      const int slot = objtype(type).slot;
      return slot < strip->nmembers ? static_cast<int>(strip->membercount[slot]) : 0;
    }();
    for (int i = 0; i < knobs; i++) {
      AOBJECT* k = submember(strip, "EQBANDK", i);
      // The knob row shows band i at knob i, without workband. With 4 bands and 6 knobs, knobs 4
      // and 5 are set to 0.
      const bool has = i < n;
      if ((mask & 1) != 0) {
        setto(submember(k, "ON"), has ? valueof(channested(chan, ROLE_EQBAND_ON, i)) : 0,
              origin, source);
      }
      if ((mask & 2) != 0) {
        copywithflag(submember(k, "GAIN"), has ? channested(chan, ROLE_EQBAND_GAIN, i) : nullptr,
                     origin, source);
      }
      if ((mask & 4) != 0) {
        copywithflag(submember(k, "FREQ"),
                     has ? channested(chan, ROLE_EQBAND_FREQUENCY, i) : nullptr, origin, source);
      }
      if ((mask & 8) != 0) {
        copywithflag(submember(k, "Q"), has ? channested(chan, ROLE_EQBAND_Q, i) : nullptr,
                     origin, source);
      }
      if ((mask & 16) != 0) {
        copywithflag(submember(k, "TYPE"),
                     has ? channested(chan, ROLE_EQBAND_EQTYPE, i) : nullptr, origin, source);
      }
    }
    const int shown = positions(strip);
    for (int i = 0; i < shown; i++) {
      const int j = workband(chan, strip, i);
      // A position that shows no band keeps its old values.
      if (j < 0) continue;
      AOBJECT* w = submember(strip, "EQBAND", i);
      // A band index beyond the channel's bands reads as 0 (channested gives null).
      if ((mask & 1) != 0) setto(submember(w, "ON"), valueof(channested(chan, ROLE_EQBAND_ON, j)), origin, source);
      if ((mask & 2) != 0) setto(submember(w, "GAIN"), valueof(channested(chan, ROLE_EQBAND_GAIN, j)), origin, source);
      if ((mask & 4) != 0) {
        setto(submember(w, "FREQUENCY"), valueof(channested(chan, ROLE_EQBAND_FREQUENCY, j)),
              origin, source);
      }
      if ((mask & 8) != 0) setto(submember(w, "Q"), valueof(channested(chan, ROLE_EQBAND_Q, j)), origin, source);
      if ((mask & 16) != 0) {
        const int t = valueof(channested(chan, ROLE_EQBAND_EQTYPE, j));
        // bandshape runs first as an argument, so its shelf lamps are already set when the strip
        // picture is refreshed on the next line.
        setto(submember(w, "SHAPE"), bandshape(chan, strip, i, t, origin, source), origin, source);
        consolestate.refreshworkpicture(strip, false);
        // Shading is read by channel band j but written by strip position i.
        AOBJECT* shade = changroup(chan, ROLE_EQSHADE, j);
        setto(submember(strip, "EQSHADE", i), valueof(shade), origin, source);
      }
    }
  }
}

}  // namespace

void propagateeq(AOBJECT_CHAN* chan, CHANGE_ORIGIN origin, CHANGE_SOURCE source, int mask) {
  showeq(chan, origin, source, mask, true);
}

void propagateeqbands(AOBJECT_CHAN* chan, CHANGE_ORIGIN origin, CHANGE_SOURCE source, int mask) {
  showeq(chan, origin, source, mask, false);
}

// The strip must already be assigned to the channel, since propagateeq and updateeqmore find their
// strips by channel type and index. A channel without bands clears EQEXIST and EQON, and
// propagateeq then writes nothing.
void copyworkeq(AOBJECT_CHAN* chan, AOBJECT* strip) {
  if (chan == nullptr || strip == nullptr) return;
  const CHANGE_ORIGIN origin(1);
  const bool bands = bandcount(chan) > 0;
  setto(submember(strip, "EQEXIST"), bands ? valueof(chanmember(chan, ROLE_EQEXIST)) : 0, origin,
        SRC_COPY);
  copywithflag(submember(strip, "EQON"), bands ? chanmember(chan, ROLE_EQON) : nullptr, origin,
               SRC_COPY);
  const int kind = workingconfig.enginefilekind;
  int lo = -1;
  int hi = -1;
  if (kind == ENGINE_LGC) {
    lo = 1;
    hi = 6;
  } else if (kind == ENGINE_HUI || kind == ENGINE_THU) {
    lo = 1;
    hi = 5;
  }
  if (lo >= 0) {
    // On LGC with band 1 on, the low lamp lights and position 0 shows band 1; with it off, band 2.
    // Both lamps must be stored before propagateeq asks workband.
    setto(submember(strip, "EQLOSHELF"), valueof(channested(chan, ROLE_EQBAND_ON, lo)), origin,
          SRC_COPY);
    setto(submember(strip, "EQHISHELF"), valueof(channested(chan, ROLE_EQBAND_ON, hi)), origin,
          SRC_COPY);
  }
  propagateeq(chan, CHANGE_ORIGIN(1), SRC_COPY, -1);
  updateeqmore(chan, CHANGE_ORIGIN(1), SRC_COPY);
}
