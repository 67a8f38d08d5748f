// The channel-member spread: the row of each channel-member class, the one routine that
// runs a row for setvalue and setflag, the automation-mode spread of the on key, EQ key and
// fader, and the setters of the channel keys and indicators that the table drives.
#include "objects/spread.h"

#include <iterator>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "core/aobject.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/groups.h"
#include "objects/meterlists.h"
#include "objects/mirror.h"

namespace {

// Class codes of the rows.
constexpr int CLASS_CHNSELBTN = 129;
constexpr int CLASS_CHNONBTN = 131;
constexpr int CLASS_CHNARM = 132;
constexpr int CLASS_CHNPHASE = 133;
constexpr int CLASS_CHNAB = 134;
constexpr int CLASS_CHNSOLOBTN = 135;
constexpr int CLASS_CHNSOLOSAFE = 136;
constexpr int CLASS_CHNROUTEBTN = 137;
constexpr int CLASS_CHNEQBTN = 138;
constexpr int CLASS_CHNEQEXIST = 139;
constexpr int CLASS_CHNDYNEXIST = 141;
constexpr int CLASS_CHNFLDEXIST = 142;
constexpr int CLASS_CHNFLDOK = 143;
constexpr int CLASS_CHNATM = 153;
constexpr int CLASS_CHANEQGAIN = 165;

constexpr uint8_t REQ = SPREAD_REQUESTED;
constexpr uint8_t OWN = SPREAD_OWNINDEX;
constexpr uint8_t NOSEL = SPREAD_NOSELTEST;

// The rows, by class. The EQ-band, dynamics-band, shading and aux-existence members and the
// pan, send, stem and mic pre-amp members keep the generic mirroring (objects/mirror.h).
constexpr SPREADROW spreadrows[] = {
    {CLASS_CHNONBTN, {STEP_ORV, STEP_SELECT, STEP_WORK, STEP_LOOK, STEP_GROUP},
     typeofpath("ORV/CHAN/ON"), 0, typeofpath("SELECT/ON"), 0, typeofpath("WORK/CHAN/ON"), 0,
     SPREADGROUP_FIXED, -1, 0},
    {CLASS_CHNSOLOBTN, {STEP_ORV, STEP_SELECT, STEP_WORK, STEP_GROUP},
     typeofpath("ORV/CHAN/SOLO"), 0, typeofpath("SELECT/SOLO"), 0, typeofpath("WORK/CHAN/SOLO"),
     0, SPREADGROUP_FIXED, -1, 0},
    {CLASS_CHNARM, {STEP_ORV, STEP_SELECT, STEP_WORK}, typeofpath("ORV/CHAN/ARM"), 0,
     typeofpath("SELECT/ARM"), 0, typeofpath("WORK/CHAN/ARM"), SPREAD_EVERYCHANGE,
     SPREADGROUP_NONE, -1, 0},
    {CLASS_CHNPHASE, {STEP_WORK, STEP_SELECT}, 0, 0, typeofpath("SELECT/MIC/PHASE"), 0,
     typeofpath("WORK/CHAN/MIC/PHASE"), REQ | NOSEL, SPREADGROUP_NONE, -1, SPREADROW_FLAGS},
    {CLASS_CHNAB, {STEP_SELECT}, 0, 0, typeofpath("ANCIL/LOWER/AB"), 0, 0, 0,
     SPREADGROUP_NONE, -1, 0},
    {CLASS_CHNATM, {STEP_SELECT, STEP_WORK}, 0, 0, typeofpath("SELECT/AUTOMATE"), 0,
     typeofpath("WORK/CHAN/AUTOMATE"), SPREAD_ATMLAMPS, SPREADGROUP_NONE, -1,
     SPREADROW_GROUPLEDS | SPREADROW_FLAGS},
    {CLASS_CHNSOLOSAFE, {}, 0, 0, 0, 0, 0, 0, SPREADGROUP_NONE, -1, 0},
    {CLASS_CHNROUTEBTN, {STEP_WORK, STEP_SELECT}, 0, 0, typeofpath("SELECT/ROUTE"), OWN,
     typeofpath("WORK/CHAN/ROUTE"), OWN, SPREADGROUP_NONE, -1, 0},
    {CLASS_CHNSELBTN, {STEP_ORV}, typeofpath("ORV/CHAN/SEL"), 0, 0, 0, 0, 0, SPREADGROUP_NONE,
     -1, 0},
    {CLASS_CHNEQBTN, {STEP_WORK, STEP_SELECT, STEP_ORV, STEP_GROUP}, typeofpath("ORV/CHAN/EQON"), REQ,
     typeofpath("SELECT/EQON"), 0, typeofpath("WORK/CHAN/EQON"), 0, SPREADGROUP_FLAG, -1,
     SPREADROW_FLAGS},
    {CLASS_CHANEQGAIN, {STEP_SELECT, STEP_GROUP}, 0, 0, typeofpath("SELECT/EQGAIN"), 0, 0, 0,
     SPREADGROUP_FLAG, ROLE_EQON, 0},
    // The class also serves the field-existence lamps of buses, auxes and masters: each
    // reaches the member of its own keyword.
    {CLASS_CHNEQEXIST, {STEP_WORK, STEP_GROUP, STEP_SELECT}, 0, 0, typeofpath("SELECT/EQEXIST"),
     SPREAD_SAMEKEYWORD, typeofpath("WORK/CHAN/EQEXIST"), SPREAD_SAMEKEYWORD,
     SPREADGROUP_ENGINE, ROLE_LEVEL, 0},
    {CLASS_CHNDYNEXIST, {STEP_WORK, STEP_GROUP, STEP_SELECT}, 0, 0,
     typeofpath("SELECT/DYNEXIST"), OWN, typeofpath("WORK/CHAN/DYNEXIST"), OWN,
     SPREADGROUP_ENGINE, ROLE_LEVEL, 0},
    {CLASS_CHNFLDEXIST, {STEP_WORK, STEP_SELECT}, 0, 0, typeofpath("SELECT/FLDEXIST"), REQ,
     typeofpath("WORK/CHAN/FLDEXIST"), REQ, SPREADGROUP_NONE, -1, SPREADROW_FLAGS},
    {CLASS_CHNFLDOK, {STEP_WORK, STEP_SELECT}, 0, 0, typeofpath("SELECT/FLDOK"), REQ,
     typeofpath("WORK/CHAN/FLDOK"), REQ, SPREADGROUP_NONE, -1, 0},
};

const SPREADROW& rowof(int classcode) { return *spreadrow(classcode); }

constexpr int LOOKLAMP = typeofpath("XPORT/CONTROLROOM/LED");
constexpr int LOOKLAMP_ELEMENT = 3;

bool usersource(CHANGE_SOURCE source) {
  return source == SRC_INTERN || source == SRC_UI || source == SRC_GRC;
}

// Every other member of group g in list order; a chain closed into a ring ends at its head.
template <class FN>
void forpartners(int g, const AOBJECT* except, FN fn) {
  if (g < 0 || g >= GROUP_COUNT) return;
  AOBJECT* head = consolestate.groupheads[g];
  int steps = 0;
  for (AOBJECT* o = head; o != nullptr && steps < 100000; steps++) {
    if (o != except) fn(o);
    o = o->nextingroup;
    if (o == head) break;
  }
}

// The work strips that show the channel, the strip the origin names excepted.
template <class FN>
void forshowingstrips(AOBJECT_SCHAN* channel, CHANGE_ORIGIN origin, FN fn) {
  const int type = channel->chantype();
  int position = 0;
  while (AOBJECT_WORKCHAN* strip = consolestate.findworkstrip(type, channel->index, &position)) {
    if (origin.notfrom(strip)) fn(strip);
  }
}

// The type a place reaches for this member: the row's type, or with SPREAD_SAMEKEYWORD the
// sibling of that type with the member's own keyword (-1 when there is none).
int targettype(int type, uint8_t flags, const AOBJECT* member) {
  if ((flags & SPREAD_SAMEKEYWORD) == 0 || type <= 0) return type;
  if (member->type == 0 || member->type >= OBJTYPE_COUNT) return -1;
  return findobjtype(objtype(type).parent, objtype(member->type).keyword);
}

// Number of elements of the member of `base` of dictionary type `type`, 0 when absent.
int spreadcount(AOBJECT* base, int type) {
  if (base == nullptr || type <= 0 || type >= OBJTYPE_COUNT) return 0;
  const int parenttype = objtype(type).parent;
  AOBJECT* parent = parenttype == base->type ? base : spreadmember(base, parenttype);
  const int slot = objtype(type).slot;
  if (parent == nullptr || slot < 0 || slot >= parent->nmembers) return 0;
  return parent->membercount[slot];
}

int32_t copyvalue(uint8_t flags, int32_t requested, int32_t own) {
  return (flags & SPREAD_REQUESTED) != 0 ? requested : own;
}

// Which state of the targets a spread sets.
enum SPREADKIND { KIND_VALUE, KIND_FLAG };

void put(AOBJECT* target, SPREADKIND kind, int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (target == nullptr) return;
  if (kind == KIND_FLAG) {
    target->setflag(static_cast<uint8_t>(v), origin, source);
  } else {
    target->setvalue(v, origin, source);
  }
}

// The same member of another channel, null when that channel lacks it.
AOBJECT* inchannel(AOBJECT* member, AOBJECT_SCHAN* channel, AOBJECT* other) {
  return mirrorcounterpart(member, channel, other);
}

void spreadgroup(AOBJECT* member, AOBJECT_SCHAN* channel, const SPREADROW& row, int32_t own,
                 CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  switch (row.group) {
    case SPREADGROUP_NONE:
      return;
    case SPREADGROUP_FIXED:
      if (!usersource(source) || member->group < 0 || !consolestate.groupsenabled()) return;
      forpartners(member->group, member,
                  [&](AOBJECT* m) { m->setvalue(own, origin, SRC_GROUP); });
      return;
    case SPREADGROUP_FLAG:
    case SPREADGROUP_ENGINE: {
      if (row.group == SPREADGROUP_ENGINE && source != SRC_EXTERN) return;
      AOBJECT* along = row.grouprole < 0 ? member : chanmember(channel, row.grouprole);
      if (along == nullptr || !consolestate.groupapplies(along->group, source)) return;
      forpartners(along->group, along, [&](AOBJECT* m) {
        if (row.grouprole < 0) {
          m->setvalue(own, origin, SRC_GROUP);
          return;
        }
        AOBJECT_SCHAN* partner = spreadowner(m);
        if (partner == nullptr || partner == channel) return;
        if (AOBJECT* target = inchannel(member, channel, partner)) {
          target->setvalue(own, origin, SRC_GROUP);
        }
      });
      return;
    }
  }
}

// The places of the row, in its order (value: every place; flag: work strips and SELECT).
void spreadplaces(AOBJECT* member, AOBJECT_SCHAN* channel, const SPREADROW& row, SPREADKIND kind,
                  int32_t requested, int32_t own, CHANGE_ORIGIN origin, CHANGE_SOURCE source,
                  uint32_t options) {
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  for (const SPREADSTEP step : row.order) {
    switch (step) {
      case STEP_END:
        return;
      case STEP_ORV:
        if (kind != KIND_VALUE || row.orvtype <= 0) break;
        for (int s = 0; s < RECORDER_SECTIONS; s++) {
          AOBJECT* strip = consolestate.channelstrip(channel, s);
          put(spreadmember(strip, row.orvtype), kind, copyvalue(row.orvflags, requested, own),
              copy, source);
        }
        break;
      case STEP_SELECT: {
        if (row.selecttype <= 0 || !origin.propagates() || !channelselected(channel)) break;
        const int type = targettype(row.selecttype, row.selectflags, member);
        if (type <= 0) break;
        const int index = (row.selectflags & SPREAD_OWNINDEX) != 0 ? member->index : 0;
        put(thecore->getobject(type, index), kind, copyvalue(row.selectflags, requested, own),
            copy, source);
        break;
      }
      case STEP_WORK: {
        if (row.worktype <= 0) break;
        if ((row.workflags & SPREAD_NOSELTEST) == 0 && !channelshown(channel)) break;
        const int type = targettype(row.worktype, row.workflags, member);
        if (type <= 0) break;
        const int index = (row.workflags & SPREAD_OWNINDEX) != 0 ? member->index : 0;
        forshowingstrips(channel, origin, [&](AOBJECT_WORKCHAN* strip) {
          if (kind == KIND_VALUE && (row.workflags & SPREAD_EVERYCHANGE) != 0) {
            const int count = spreadcount(strip, type);
            for (int i = 0; i < count; i++) {
              if (AOBJECT* e = spreadmember(strip, type, i)) e->change(requested, source);
            }
          } else {
            put(spreadmember(strip, type, index), kind,
                copyvalue(row.workflags, requested, own), copy, source);
          }
          if (kind != KIND_VALUE) return;
          if ((row.workflags & SPREAD_ATMLAMPS) != 0) updateworkatm(strip);
          if ((options & SPREADOPT_AUXTOUCH) != 0) {
            if (AOBJECT* touch = spreadmember(strip, typeofpath("WORK/CHAN/AUX/TOUCH"))) {
              touch->change(0, SRC_UI);
              touch->touchtime = perfcounter();
            }
          }
        });
        break;
      }
      case STEP_LOOK:
        if (kind != KIND_VALUE || consolestate.lookchannel() != channel) break;
        if (AOBJECT* lamp = thecore->getobject(LOOKLAMP, LOOKLAMP_ELEMENT)) {
          lamp->change(requested, SRC_UI);
        }
        break;
      case STEP_GROUP:
        if (kind == KIND_VALUE) spreadgroup(member, channel, row, own, origin, source);
        break;
    }
  }
}

}  // namespace

const SPREADROW* spreadrow(int classcode) {
  for (const SPREADROW& row : spreadrows) {
    if (row.classcode == classcode) return &row;
  }
  return nullptr;
}

AOBJECT_SCHAN* spreadowner(AOBJECT* member) {
  AOBJECT* owner = ownerchannel(member);
  return owner != nullptr && owner->isspecificchannel() ? static_cast<AOBJECT_SCHAN*>(owner)
                                                        : nullptr;
}

bool channelshown(AOBJECT_SCHAN* channel) {
  AOBJECT* sel = chanmember(channel, ROLE_SEL);
  return sel != nullptr && sel->getvalue() != 0;
}

bool channelselected(AOBJECT_SCHAN* channel) {
  return channel != nullptr && consolestate.selchan.number >= 0 &&
         consolestate.selchan.number == channel->index &&
         consolestate.selchan.type == channel->chantype();
}

AOBJECT* spreadmember(AOBJECT* base, int type, int index) {
  if (base == nullptr || type <= 0 || type >= OBJTYPE_COUNT) return nullptr;
  // The chain of types from `type` up to base's type, at most four levels.
  int chain[4];
  int depth = 0;
  for (int t = type; t != base->type; t = objtype(t).parent) {
    if (t <= 0 || depth == 4) return nullptr;
    chain[depth++] = t;
  }
  AOBJECT* o = base;
  for (int k = depth - 1; k >= 0 && o != nullptr; k--) {
    o = o->member(objtype(chain[k]).slot, k == 0 ? index : 0);
  }
  return o;
}

bool spreadvalue(AOBJECT* member, const SPREADROW& row, int32_t value, CHANGE_ORIGIN origin,
                 CHANGE_SOURCE source, uint32_t options) {
  COREHOLD hold;
  member->AOBJECT::setvalue(value, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(member) : nullptr;
  if (channel == nullptr) return true;
  if ((row.flags & SPREADROW_GROUPLEDS) != 0) consolestate.refreshgroupleds(channel);
  spreadplaces(member, channel, row, KIND_VALUE, value, member->getvalue(), origin, source,
               options);
  return true;
}

bool spreadflag(AOBJECT* member, const SPREADROW& row, uint8_t flag, CHANGE_ORIGIN origin,
                CHANGE_SOURCE source) {
  COREHOLD hold;
  member->AOBJECT::setflag(flag, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(member) : nullptr;
  if (channel == nullptr) return true;
  spreadplaces(member, channel, row, KIND_FLAG, flag, member->flag, origin, source, 0);
  return true;
}

bool spreadautomode(AOBJECT* member, int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source,
                    int selecttype, int mixedrole, bool ordinaryonly) {
  COREHOLD hold;
  member->AOBJECT::setautomode(mode, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(member) : nullptr;
  if (channel == nullptr) return true;
  consolestate.refreshgroupleds(channel);
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  if (origin.propagates() && channelselected(channel)) {
    int32_t shown = mode;
    if (mixedrole >= 0 && (!ordinaryonly || channel->chantype() == CHANTYPE_CHANNEL)) {
      AOBJECT* other = chanmember(channel, mixedrole);
      if (other != nullptr && other->automode != mode) shown = AUTOMODE_MIXED;
    }
    if (AOBJECT* target = thecore->getobject(selecttype)) target->setautomode(shown, copy, source);
  }
  if (channelshown(channel)) {
    forshowingstrips(channel, origin, [](AOBJECT_WORKCHAN* strip) { updateworkatm(strip); });
  }
  return true;
}

// ---- The setters of the table's classes ----

bool AOBJECT_CHNONBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNONBTN), value, origin, source);
}
bool AOBJECT_CHNONBTN::setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadautomode(this, mode, origin, source, typeofpath("SELECT/LEVEL"), ROLE_LEVEL,
                        false);
}

// The solo count moves only when the stored value goes between 0 and another value: a set
// that the range clamps or a timed change holds changes nothing and counts nothing.
bool AOBJECT_CHNSOLOBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  const bool before = getvalue() != 0;
  spreadvalue(this, rowof(CLASS_CHNSOLOBTN), value, origin, source);
  const bool after = getvalue() != 0;
  if (before == after) return true;
  CONSOLESTATE& cs = consolestate;
  if (after) {
    if (cs.soloflag <= 0) cs.setsololeds(1);
    cs.soloflag = cs.soloflag < 0 ? 1 : cs.soloflag + 1;
  } else {
    if (cs.soloflag > 0) cs.soloflag--;
    if (cs.soloflag < 1) cs.setsololeds(0);
  }
  return true;
}

bool AOBJECT_CHNARM::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNARM), value, origin, source);
}

bool AOBJECT_CHNPHASE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNPHASE), value, origin, source);
}
bool AOBJECT_CHNPHASE::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, rowof(CLASS_CHNPHASE), flag, origin, source);
}

bool AOBJECT_CHNAB::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNAB), value, origin, source);
}

// A track moved from Write or Touch to Read releases the aux touch of the strips showing it.
bool AOBJECT_CHNATM::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  const int32_t stored = getvalue();
  const bool toread = (stored == AUTOMODE_WRITE || stored == AUTOMODE_TOUCH) &&
                      value == AUTOMODE_READ;
  return spreadvalue(this, rowof(CLASS_CHNATM), value, origin, source,
                     toread ? SPREADOPT_AUXTOUCH : 0);
}
bool AOBJECT_CHNATM::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, rowof(CLASS_CHNATM), flag, origin, source);
}

bool AOBJECT_CHNSOLOSAFE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNSOLOSAFE), value, origin, source);
}

bool AOBJECT_CHNROUTEBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNROUTEBTN), value, origin, source);
}
void AOBJECT_CHNROUTEBTN::recall(AOBJECT*, int32_t value) { change(value, SRC_UI); }

bool AOBJECT_CHNSELBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNSELBTN), value, origin, source);
}

bool AOBJECT_CHNEQBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNEQBTN), value, origin, source);
}
bool AOBJECT_CHNEQBTN::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, rowof(CLASS_CHNEQBTN), flag, origin, source);
}
bool AOBJECT_CHNEQBTN::setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadautomode(this, mode, origin, source, typeofpath("SELECT/EQON"), -1, false);
}

bool AOBJECT_CHANEQGAIN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHANEQGAIN), value, origin, source);
}

bool AOBJECT_CHNEQEXIST::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNEQEXIST), value, origin, source);
}

bool AOBJECT_CHNDYNEXIST::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNDYNEXIST), value, origin, source);
}

bool AOBJECT_CHNFLDEXIST::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNFLDEXIST), value, origin, source);
}
bool AOBJECT_CHNFLDEXIST::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, rowof(CLASS_CHNFLDEXIST), flag, origin, source);
}

bool AOBJECT_CHNFLDOK::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNFLDOK), value, origin, source);
}
