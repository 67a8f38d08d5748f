// The console state record: construction, destruction and the channel and strip lookups.
#include "objects/consolestate.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/channels.h"
#include "objects/casts.h"
#include "objects/membertypes.h"

CONSOLESTATE consolestate;

namespace {

// Dictionary types the lookups use.
struct LOOKUPTYPES {
  int chan[4] = {typeofpath("MIX/CHAN"), typeofpath("BUS/CHAN"), typeofpath("AUX/CHAN"),
                 typeofpath("MASTER/CHAN")};
  int workchan = typeofpath("WORK/CHAN");
  int seltype = typeofpath("WORK/CHAN/SELTYPE");
  int selno = typeofpath("WORK/CHAN/SELNO");
  int orvchan = typeofpath("ORV/CHAN");
};
constexpr LOOKUPTYPES lookuptypes{};

}  // namespace

CONSOLESTATE::CONSOLESTATE() {
  // The scene index keeps storage for 1000 entries and grows by 1000.
  sceneindex.reserve(1000, 1000);
  for (int i = 0; i < TIMEDLIST_SIZE; i++) {
    timedlist.nodes[i].next = i + 1 < TIMEDLIST_SIZE ? &timedlist.nodes[i + 1] : nullptr;
  }
  timedlist.free = &timedlist.nodes[0];
  timedlist.head = nullptr;
  timedlist.count = 0;
  for (AOBJECT*& head : groupheads) head = nullptr;
}

CONSOLESTATE::~CONSOLESTATE() {
  std::free(grouptext);
  grouptext = nullptr;
  grouptextsize = 0;
}

AOBJECT_SCHAN* CONSOLESTATE::channel(int type, int number) {
  if (type < 0 || type > 3 || number < 0 || thecore == nullptr) return nullptr;
  return toschan(thecore->getobject(lookuptypes.chan[type], number));
}

AOBJECT_SCHAN* CONSOLESTATE::selectedchannel() { return channel(selchan.type, selchan.number); }

AOBJECT_SCHAN* CONSOLESTATE::lookchannel() {
  if (lookchan.number < 0) return nullptr;
  return channel(lookchan.type, lookchan.number);
}

AOBJECT_SCHAN* CONSOLESTATE::workchannel(AOBJECT* strip) {
  if (strip == nullptr) return nullptr;
  static MEMBERTYPES seltypes("SELTYPE");
  static MEMBERTYPES selnos("SELNO");
  return channel(seltypes.value(strip, CHANTYPE_NONE), selnos.value(strip, 0) - 1);
}

AOBJECT_SCHAN* CONSOLESTATE::stripchannel(AOBJECT* strip) {
  if (strip == nullptr || strip->parent == nullptr) return nullptr;
  const int s = strip->parent->index;
  // The bank table covers the recorder sections it was made for; a strip of any further
  // section shows no channel rather than read past the table.
  if (s < 0 || s >= RECORDER_SECTIONS) return nullptr;
  const int i = strip->index;
  if (banks.type[s] == CHANTYPE_CHANNEL) return channel(CHANTYPE_CHANNEL, i + banks.offset[s]);
  return channel(banks.type[s], i);
}

AOBJECT_CHAN* CONSOLESTATE::channelstrip(AOBJECT* chan, int section) {
  if (chan == nullptr || section < 0 || section >= RECORDER_SECTIONS || thecore == nullptr) {
    return nullptr;
  }
  const int type = chan->chantype();
  if (type != banks.type[section]) return nullptr;
  const int n = type == CHANTYPE_CHANNEL ? chan->index - banks.offset[section] : chan->index;
  if (n < 0) return nullptr;
  return tochan(thecore->getobject(lookuptypes.orvchan, section, n));
}

namespace {

// The work strips of the tree thecore holds, in index order, each with the members that
// tell what it shows: taken once per tree (every mirrored change searches them) and kept
// per thread, so that no reader waits for another. The members' values are read live, so
// whatever stores them, the search sees what a strip shows now.
struct WORKSTRIPTABLE {
  struct ROW {
    const AOBJECT* seltype;  // the strip's SELTYPE, null when it has none
    const AOBJECT* selno;    // its SELNO, null when it has none
    AOBJECT_WORKCHAN* strip;  // null for a strip that is no work strip object
    bool built;               // false for an element of the array never built
  };
  const VORTHANE* core = nullptr;
  const AOBJECT* root = nullptr;
  uint64_t shape = ~uint64_t{0};
  std::vector<ROW> rows;  // one per element of the strips' array
  int count = 0;          // elements of the strips' array

  // True while the table is the one of the core's tree as it stands.
  bool current(const VORTHANE* c) const {
    return c == core && c->rootobject == root && shape == treeshape();
  }
  void take(VORTHANE* c) {
    core = c;
    root = c->rootobject;
    shape = treeshape();
    rows.clear();
    count = 0;
    const LOOKUPTYPES& t = lookuptypes;
    AOBJECT* first = c->getobject(t.workchan, 0);
    const AOBJECT* section = first != nullptr ? first->parent : nullptr;
    const int slot = objtype(t.workchan).slot;
    count = section != nullptr && slot < section->nmembers ? section->membercount[slot] : 0;
    const int typeslot = objtype(t.seltype).slot;
    const int noslot = objtype(t.selno).slot;
    rows.reserve(size_t(count));
    for (int p = 0; p < count; p++) {
      AOBJECT* strip = section->members[slot][p];
      rows.push_back(strip == nullptr ? ROW{nullptr, nullptr, nullptr, false}
                                      : ROW{strip->member(typeslot, 0), strip->member(noslot, 0),
                                            toworkchan(strip), true});
    }
  }
};

}  // namespace

AOBJECT_WORKCHAN* CONSOLESTATE::findworkstrip(int type, int number, int* position) {
  VORTHANE* core = thecore;
  if (core == nullptr || core->hierarchyready == 0 || core->rootobject == nullptr) {
    if (position != nullptr) *position = 0;
    return nullptr;
  }
  thread_local WORKSTRIPTABLE table;
  if (!table.current(core)) table.take(core);
  const int count = table.count;
  int p = position != nullptr ? *position : 0;
  if (p < 0) p = 0;
  for (; p < count; p++) {
    const WORKSTRIPTABLE::ROW& row = table.rows[size_t(p)];
    if (!row.built) continue;
    // No class answers getvalue other than from the stored value.
    if ((row.seltype != nullptr ? row.seltype->storedvalue() : CHANTYPE_NONE) == type &&
        (row.selno != nullptr ? row.selno->storedvalue() : 0) == number + 1) {
      if (position != nullptr) *position = p + 1;
      return row.strip;
    }
  }
  if (position != nullptr) *position = count;
  return nullptr;
}

int CONSOLESTATE::channelcount(int type) {
  if (type < 0 || type > 3 || thecore == nullptr) return 0;
  return thecore->countobjects(lookuptypes.chan[type]);
}

int CONSOLESTATE::latchedtype() const { return latched != nullptr ? latched->type : 0; }
