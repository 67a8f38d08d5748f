// The console state record: construction, destruction and the channel and strip lookups.
#include "objects/consolestate.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/channels.h"
#include "objects/casts.h"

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

// The member type of a keyword under each strip type, found once per strip type: the strip
// lookups run on every work-strip change. -2: not looked up yet.
class MEMBERTYPES {
 public:
  explicit MEMBERTYPES(const char* keyword) : keyword(keyword) {
    for (auto& t : types) t.store(-2, std::memory_order_relaxed);
  }
  int of(int parent) {
    if (parent < 0 || parent >= OBJTYPE_COUNT) return -1;
    int type = types[size_t(parent)].load(std::memory_order_relaxed);
    if (type == -2) {
      type = findobjtype(parent, keyword);
      types[size_t(parent)].store(int16_t(type), std::memory_order_relaxed);
    }
    return type;
  }

 private:
  const char* keyword;
  std::array<std::atomic<int16_t>, OBJTYPE_COUNT> types;
};

// Value of a strip's member of the keyword (element 0); `missing` when it has none.
int32_t membervalue(AOBJECT* strip, MEMBERTYPES& keyword, int32_t missing) {
  const int type = keyword.of(strip->type);
  if (type < 0) return missing;
  AOBJECT* m = strip->member(objtype(type).slot, 0);
  return m != nullptr ? m->getvalue() : missing;
}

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
  return channel(membervalue(strip, seltypes, CHANTYPE_NONE), membervalue(strip, selnos, 0) - 1);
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
  return dynamic_cast<AOBJECT_CHAN*>(thecore->getobject(lookuptypes.orvchan, section, n));
}

AOBJECT_WORKCHAN* CONSOLESTATE::findworkstrip(int type, int number, int* position) {
  // The strips are read straight from their section's member array: every mirrored change
  // walks them.
  const LOOKUPTYPES& t = lookuptypes;
  AOBJECT* first = thecore != nullptr ? thecore->getobject(t.workchan, 0) : nullptr;
  const AOBJECT* section = first != nullptr ? first->parent : nullptr;
  const int slot = objtype(t.workchan).slot;
  const int count = section != nullptr && slot < section->nmembers ? section->membercount[slot] : 0;
  const int typeslot = objtype(t.seltype).slot;
  const int noslot = objtype(t.selno).slot;
  int p = position != nullptr ? *position : 0;
  if (p < 0) p = 0;
  for (; p < count; p++) {
    AOBJECT* strip = section->members[slot][p];
    if (strip == nullptr) continue;
    AOBJECT* seltype = strip->member(typeslot, 0);
    AOBJECT* selno = strip->member(noslot, 0);
    if ((seltype != nullptr ? seltype->getvalue() : CHANTYPE_NONE) == type &&
        (selno != nullptr ? selno->getvalue() : 0) == number + 1) {
      if (position != nullptr) *position = p + 1;
      return toworkchan(strip);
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
