// Work-strip EQ display: band positions by engine kind, shelf bands and the EQMORE lamp.
#include "objects/workeq.h"

#include "core/objtype.h"
#include "foundation/records.h"
#include "objects/aobject.h"
#include "objects/channel.h"
#include "objects/classes.h"
#include "objects/consolestate.h"

namespace {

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
constexpr BANDROW rowshift = {{1, 1}, 2, {3, 3}, 1};
constexpr BANDROW rowpmxshelf = {{1, 0}, 2, {3, 4}, -1};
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
  return slot < strip->nmembers ? strip->membercount[slot] : 0;
}

}  // namespace

int workband(AOBJECT_CHAN* chan, AOBJECT* strip, int i) {
  if (bandcount(chan) <= 0 || i < 0) return -1;
  const BANDROW& row = bandrow(workingconfig.enginekind, consoleoptions.shelfband != 0);
  const bool lo = valueof(submember(strip, "EQLOSHELF")) != 0;
  const bool hi = valueof(submember(strip, "EQHISHELF")) != 0;
  switch (i) {
    case 0: return row.lo[lo ? 1 : 0];
    case 1: return row.mid;
    case 2: return row.hi[hi ? 1 : 0];
    default: return row.beyond < 0 ? -1 : i + row.beyond;
  }
}

int loshelfband(AOBJECT_CHAN*) {
  const int kind = workingconfig.enginekind;
  if (kind == ENGINE_PEA) return 4;
  if (kind == ENGINE_KLZ) return -1;
  return 0;
}

int hishelfband(AOBJECT_CHAN* chan) {
  const int n = bandcount(chan);
  const int kind = workingconfig.enginekind;
  if (n <= 0 || kind == ENGINE_PEA || kind == ENGINE_GNX || kind == ENGINE_STP ||
      kind == ENGINE_KLZ) {
    return -1;
  }
  return n - 1;
}

void updateeqmore(AOBJECT_CHAN* chan, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (chan == nullptr || valueof(chanmember(chan, ROLE_SEL)) == 0) return;
  if (chan->roles[ROLE_EQBAND] < 0) return;
  const int n = bandcount(chan);
  const int kind = workingconfig.enginekind;
  const bool pmx = kind == ENGINE_PMX;
  const bool firstcut = pmx || kind == ENGINE_GNX || kind == ENGINE_STP;
  int position = 0;
  for (;;) {
    AOBJECT* strip = consolestate.findworkstrip(chan->chantype(), chan->index, &position);
    if (strip == nullptr) break;
    if (!origin.notfrom(strip)) continue;
    int32_t more = 0;
    const int shown = positions(strip);
    for (int j = 0; j < n && more == 0; j++) {
      const int t = valueof(channested(chan, ROLE_EQBAND_EQTYPE, j));
      if (j == 0 && !(firstcut && t != 0)) continue;
      if (j == n - 1 && !(pmx && t != 4)) continue;
      if (valueof(channested(chan, ROLE_EQBAND_ON, j)) == 0) continue;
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
