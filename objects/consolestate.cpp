// The console state record: construction, destruction and the channel and strip lookups.
#include "objects/consolestate.h"

#include <array>
#include <atomic>
#include <cstdint>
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

// The lookups index the strips' and channels' own arrays: every section above them is a
// single object, but the recorder sections, which are numbered themselves.
constexpr bool numbered(int type) { return (OBJTYPE_ROWS[type].flags & OBJFLAG_NUMBERED) != 0; }
static_assert(numbered(lookuptypes.workchan) && !numbered(typeofpath("WORK")));
static_assert(numbered(lookuptypes.orvchan) && numbered(typeofpath("ORV")));
static_assert(numbered(lookuptypes.chan[0]) && !numbered(typeofpath("MIX")) &&
              numbered(lookuptypes.chan[1]) && !numbered(typeofpath("BUS")) &&
              numbered(lookuptypes.chan[2]) && !numbered(typeofpath("AUX")) &&
              numbered(lookuptypes.chan[3]) && !numbered(typeofpath("MASTER")));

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

namespace {

// The channels, recorder strips and work strips of the tree thecore holds, each array in
// index order as its objects' classes: taken once per tree (every mirrored change looks
// them up) and kept per thread, so that no reader waits for another. What a work strip
// shows is read live from its members, so whatever stores them, the search sees what a
// strip shows now.
class TREETABLE {
 public:
  // What a work strip shows: the value fields of its SELTYPE and SELNO (a member it lacks
  // reads as CHANTYPE_NONE and 0); an element of the array never built reads as UNBUILT.
  static constexpr int32_t UNBUILT = INT32_MIN;
  struct WORKROW {
    const int32_t* seltype;
    const int32_t* selno;
  };

  // The table of the core's tree as it stands now; null while the tree cannot be looked up
  // (no core, or not ready for this thread).
  static const TREETABLE* of(VORTHANE* core) {
    if (core == nullptr || core->hierarchyready == 0 || core->rootobject == nullptr) return nullptr;
    thread_local TREETABLE table;
    if (!table.current(core)) table.take(core);
    return &table;
  }

  std::vector<AOBJECT_SCHAN*> channels[4];                 // per channel type 0..3
  std::vector<AOBJECT_CHAN*> recorderstrips[RECORDER_SECTIONS];  // per recorder section
  // A value field as getvalue answers it (no class answers otherwise), read atomically.
  static int32_t read(const int32_t* field) {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(*field)).load(std::memory_order_acquire);
  }

  std::vector<WORKROW> workshows;
  std::vector<AOBJECT_WORKCHAN*> workstrips;  // null for one that is no work strip object

  // The first row from p on whose SELTYPE reads type, four rows at a time; the row count
  // when there is none.
  int nexttype(int p, int type) const {
    const int count = static_cast<int>(workshows.size());
    const WORKROW* t = workshows.data();
    for (; p + 4 <= count; p += 4) {
      const bool any = (read(t[p].seltype) == type) | (read(t[p + 1].seltype) == type) |
                       (read(t[p + 2].seltype) == type) | (read(t[p + 3].seltype) == type);
      if (any) break;
    }
    for (; p < count; p++) {
      if (read(t[p].seltype) == type) return p;
    }
    return count;
  }

 private:
  TREESTAMP stamp;

  bool current(const VORTHANE* c) const { return stamp.current(c, c->rootobject); }

  // The elements of the array that element (i1, ...) 0 of type opens, as getobject finds
  // them: empty when that element is missing.
  template <class T, class CAST>
  static void takearray(VORTHANE* c, int type, int i1, std::vector<T*>& into, CAST cast) {
    into.clear();
    AOBJECT* first = c->getobject(type, i1, 0);
    const AOBJECT* section = first != nullptr ? first->parent : nullptr;
    if (section == nullptr) return;
    const int slot = objtype(type).slot;
    const int count = slot < section->nmembers ? section->membercount[slot] : 0;
    for (int i = 0; i < count; i++) into.push_back(cast(section->members[slot][i]));
  }

  void take(VORTHANE* c) {
    stamp.take(c, c->rootobject);
    const LOOKUPTYPES& t = lookuptypes;
    for (int k = 0; k < 4; k++) takearray(c, t.chan[k], 0, channels[k], toschan);
    for (int s = 0; s < RECORDER_SECTIONS; s++) {
      takearray(c, t.orvchan, s, recorderstrips[s], tochan);
    }
    std::vector<AOBJECT*> strips;
    takearray(c, t.workchan, 0, strips, [](AOBJECT* o) { return o; });
    const int typeslot = objtype(t.seltype).slot;
    const int noslot = objtype(t.selno).slot;
    static constexpr int32_t NOTYPE = CHANTYPE_NONE, NONUMBER = 0;
    auto field = [](const AOBJECT* m, const int32_t& missing) {
      return m != nullptr ? &m->value : &missing;
    };
    workshows.clear();
    workstrips.clear();
    for (AOBJECT* strip : strips) {
      workshows.push_back(strip == nullptr ? WORKROW{&UNBUILT, &NONUMBER}
                                           : WORKROW{field(strip->member(typeslot, 0), NOTYPE),
                                                     field(strip->member(noslot, 0), NONUMBER)});
      workstrips.push_back(toworkchan(strip));
    }
  }
};

// Channel number of type (0..3) in the table; null outside it.
AOBJECT_SCHAN* channelin(const TREETABLE& table, int type, int number) {
  if (type < 0 || type > 3 || number < 0) return nullptr;
  const std::vector<AOBJECT_SCHAN*>& channels = table.channels[type];
  return size_t(number) < channels.size() ? channels[size_t(number)] : nullptr;
}

}  // namespace

AOBJECT_SCHAN* CONSOLESTATE::channel(int type, int number) {
  if (type < 0 || type > 3 || number < 0) return nullptr;
  const TREETABLE* table = TREETABLE::of(thecore);
  return table != nullptr ? channelin(*table, type, number) : nullptr;
}

AOBJECT_SCHAN* CONSOLESTATE::selectedchannel() { return channel(selchan.type, selchan.number); }

AOBJECT_SCHAN* CONSOLESTATE::lookchannel() {
  if (lookchan.number < 0) return nullptr;
  return channel(lookchan.type, lookchan.number);
}

AOBJECT_SCHAN* CONSOLESTATE::workchannel(AOBJECT* strip) {
  if (strip == nullptr) return nullptr;
  // A work strip of the tree: what it shows from the table's row.
  if (const TREETABLE* table = TREETABLE::of(thecore)) {
    const size_t i = static_cast<size_t>(strip->index);
    if (i < table->workstrips.size() && table->workstrips[i] == strip) {
      const TREETABLE::WORKROW& row = table->workshows[i];
      return channelin(*table, TREETABLE::read(row.seltype), TREETABLE::read(row.selno) - 1);
    }
  }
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
  COREHOLD hold;  // the bank table, under the lock its writers take
  if (banks.type[s] == CHANTYPE_CHANNEL) return channel(CHANTYPE_CHANNEL, i + banks.offset[s]);
  return channel(banks.type[s], i);
}

AOBJECT_CHAN* CONSOLESTATE::channelstrip(AOBJECT* chan, int section) {
  if (chan == nullptr || section < 0 || section >= RECORDER_SECTIONS || thecore == nullptr) {
    return nullptr;
  }
  const int type = chan->chantype();
  int n = 0;
  {
    COREHOLD hold;  // the bank table, under the lock its writers take
    if (type != banks.type[section]) return nullptr;
    n = type == CHANTYPE_CHANNEL ? chan->index - banks.offset[section] : chan->index;
  }
  if (n < 0) return nullptr;
  const TREETABLE* table = TREETABLE::of(thecore);
  if (table == nullptr) return nullptr;
  const std::vector<AOBJECT_CHAN*>& strips = table->recorderstrips[section];
  return size_t(n) < strips.size() ? strips[size_t(n)] : nullptr;
}

AOBJECT_WORKCHAN* CONSOLESTATE::findworkstrip(int type, int number, int* position) {
  const TREETABLE* table = TREETABLE::of(thecore);
  const int count = table != nullptr ? static_cast<int>(table->workshows.size()) : 0;
  int p = position != nullptr ? *position : 0;
  if (p < 0) p = 0;
  for (; p < count; p++) {
    p = table->nexttype(p, type);
    if (p >= count) break;
    const TREETABLE::WORKROW& row = table->workshows[size_t(p)];
    if (row.seltype == &TREETABLE::UNBUILT) continue;
    if (TREETABLE::read(row.selno) == number + 1) {
      if (position != nullptr) *position = p + 1;
      return table->workstrips[size_t(p)];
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
