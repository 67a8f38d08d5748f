// The channel model: the member role table, its fill and configuration checks at resolve,
// the knob lookups by dictionary type and the guarded role accessors.
#include "objects/channel.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/objtype.h"
#include "foundation/astring.h"

namespace {

// Channel types that have a member (bit n: channel type n).
constexpr uint8_t ALL = 0x0f;
constexpr uint8_t ORD = 0x01;                // ordinary channels only
constexpr uint8_t OAM = 0x01 | 0x04 | 0x08;  // ordinary, aux and master

// The file name under which the configuration checks report.
constexpr const char* REPORTFILE = "aobjects";

// Dictionary type of the channels per specific channel type.
constexpr int sectionchans[4] = {typeofpath("MIX/CHAN"), typeofpath("BUS/CHAN"),
                                 typeofpath("AUX/CHAN"), typeofpath("MASTER/CHAN")};

}  // namespace

const CHANROLEDEF chanroles[CHANROLE_COUNT] = {
    {"SEL", -1, ALL},           {"MEMSTATE", -1, ALL},        {"INUSE", -1, ALL},
    {"RELIND", -1, ALL},        {"ON", -1, ALL},              {"SOLO", -1, ALL},
    {"SOLOSAFE", -1, ALL},      {"METER", -1, ALL},           {"PHASE", -1, ALL},
    {"AB", -1, ALL},            {"ARM", -1, ORD},             {"CURRENT", -1, ALL},
    {"LOCKED", -1, ALL},        {"LEVEL", -1, ALL},           {"FIELD", -1, ALL},
    {"ON", ROLE_FIELD, ALL},    {"STEM", ROLE_FIELD, ORD},    {"TYPE", ROLE_FIELD, ALL},
    {"XPAN", ROLE_FIELD, ALL},  {"YPAN", ROLE_FIELD, ALL},    {"DIVERGE", ROLE_FIELD, ALL},
    {"RADIUS", ROLE_FIELD, ALL}, {"ANGLE", ROLE_FIELD, ALL},  {"SUB", ROLE_FIELD, ALL},
    {"SPKRON", ROLE_FIELD, ALL}, {"CUREQ", -1, ALL},          {"EQWINDOW", -1, ORD},
    {"EQON", -1, ALL},          {"EQGAIN", -1, ALL},          {"EQBAND", -1, ALL},
    {"EQEXIST", -1, ALL},       {"EQSHADE", -1, ALL},         {"ON", ROLE_EQBAND, ALL},
    {"EQTYPE", ROLE_EQBAND, ALL}, {"GAIN", ROLE_EQBAND, ALL}, {"FREQUENCY", ROLE_EQBAND, ALL},
    {"Q", ROLE_EQBAND, ALL},    {"DYNEXIST", -1, ALL},        {"FLDEXIST", -1, ALL},
    {"FLDOK", -1, ALL},         {"DYN", -1, ALL},             {"ON", ROLE_DYN, ALL},
    {"PARM", ROLE_DYN, ALL},    {"METER", ROLE_DYN, ALL},     {"CURDYN", -1, ALL},
    {"AUXEXIST", -1, ORD},      {"ON", ROLE_AUXSEND, ORD},    {"INPL", ROLE_AUXSEND, ORD},
    {"PRE", ROLE_AUXSEND, ORD}, {"AUXSEND", -1, ORD},         {"LEVEL", ROLE_AUXSEND, ORD},
    {"DEST", ROLE_AUXSEND, ORD}, {"ROUTE", -1, ALL},          {"CURAUX", -1, ORD},
    {"CURAUXBANK", -1, ORD},    {"AUTOMATE", -1, ALL},        {"CURINSERT", -1, OAM},
    {"INSERT", -1, OAM},        {"CURINSPARMORG", -1, OAM},   {"IDENT", ROLE_INSERT, OAM},
    {"WINSHOW", ROLE_INSERT, OAM}, {"PARM", ROLE_INSERT, OAM}, {"EQSLOT", -1, OAM},
    {"DYNSLOT", -1, OAM},
    // 64..72 reserved
    {nullptr, -1, 0}, {nullptr, -1, 0}, {nullptr, -1, 0}, {nullptr, -1, 0}, {nullptr, -1, 0},
    {nullptr, -1, 0}, {nullptr, -1, 0}, {nullptr, -1, 0}, {nullptr, -1, 0},
    {"SCENE", -1, ALL},         {"FADING", ROLE_SCENE, ALL},  {"PANNING", ROLE_SCENE, ALL},
    {"FADETIME", ROLE_SCENE, ALL}, {"PANTIME", ROLE_SCENE, ALL}, {"RECALL", ROLE_SCENE, ALL},
    {"ISOLATE", ROLE_SCENE, ALL}, {"MIC", -1, ORD},           {"ANALGAIN", ROLE_MIC, ORD},
    {"IPHASE", ROLE_MIC, ORD},  {"IPAD", ROLE_MIC, ORD},      {"OPAD", ROLE_MIC, ORD},
    {"PHANTOM", ROLE_MIC, ORD}, {"PFL", ROLE_MIC, ORD},       {"LINEIN", ROLE_MIC, ORD},
    {"PHLEVEL", ROLE_MIC, ORD}, {"AGC", ROLE_MIC, ORD},       {"INAME", ROLE_MIC, ORD},
    {"TRIM", ROLE_MIC, ORD},    {"DELAY", ROLE_MIC, ORD},     {"CLIP", ROLE_MIC, ORD},
    {"SRCIND", ROLE_MIC, ORD},
};

namespace {

// The member slot of a keyword below a parent type, -1 when the parent is -1 or lacks it.
int16_t slotbelow(int parent, const char* keyword) {
  if (parent < 0 || keyword == nullptr) return -1;
  const int type = findobjtype(parent, keyword);
  return type < 0 ? int16_t{-1} : static_cast<int16_t>(objtype(type).slot);
}

using ROLESLOTS = std::array<int16_t, CHANROLE_COUNT>;

ROLESLOTS buildroleslots(int chantype) {
  ROLESLOTS slots;
  slots.fill(-1);
  const int chan = sectionchans[chantype];
  const uint8_t bit = static_cast<uint8_t>(1u << chantype);
  for (int r = 0; r < CHANROLE_COUNT; r++) {
    const CHANROLEDEF& def = chanroles[r];
    if (def.keyword == nullptr || (def.present & bit) == 0) continue;
    if (def.group < 0) {
      slots[r] = slotbelow(chan, def.keyword);
    } else {
      const int grouptype = findobjtype(chan, chanroles[def.group].keyword);
      slots[r] = slotbelow(grouptype, def.keyword);
    }
  }
  return slots;
}

// True when the object's member slot at entry holds at least one instance.
bool hasinstance(const AOBJECT* object, int entry) {
  return object != nullptr && entry >= 0 && entry < object->nmembers &&
         object->membercount != nullptr && object->membercount[entry] > 0;
}

// The configuration checks of a group: the roles it makes absent with itself when it has
// no instances, the roles required on the channel and those required in its first
// instance (each list ends at -1).
struct GROUPCHECK {
  int8_t group;
  int8_t absentalso[3];
  int8_t onchannel[6];
  int8_t ininstance[15];
};

constexpr GROUPCHECK groupchecks[] = {
    {ROLE_FIELD,
     {-1},
     {ROLE_FLDEXIST, ROLE_FLDOK, -1},
     {ROLE_FIELD_ON, ROLE_FIELD_TYPE, ROLE_FIELD_XPAN, ROLE_FIELD_YPAN, ROLE_FIELD_DIVERGE,
      ROLE_FIELD_SUB, ROLE_FIELD_SPKRON, -1}},
    {ROLE_EQBAND,
     {ROLE_EQEXIST, ROLE_CUREQ, -1},
     {ROLE_EQEXIST, ROLE_EQSHADE, ROLE_EQON, ROLE_EQGAIN, ROLE_CUREQ, -1},
     {ROLE_EQBAND_ON, ROLE_EQBAND_EQTYPE, ROLE_EQBAND_GAIN, ROLE_EQBAND_FREQUENCY, ROLE_EQBAND_Q,
      -1}},
    {ROLE_DYN,
     {ROLE_DYNEXIST, ROLE_CURDYN, -1},
     {ROLE_DYNEXIST, ROLE_CURDYN, -1},
     {ROLE_DYN_ON, ROLE_DYN_PARM, ROLE_DYN_METER, -1}},
    {ROLE_AUXSEND,
     {-1},
     {ROLE_AUXEXIST, ROLE_CURAUX, ROLE_CURAUXBANK, -1},
     {ROLE_AUXSEND_ON, ROLE_AUXSEND_PRE, ROLE_AUXSEND_LEVEL, ROLE_AUXSEND_DEST, -1}},
    {ROLE_INSERT,
     {-1},
     {ROLE_CURINSPARMORG, ROLE_EQSLOT, ROLE_DYNSLOT, -1},
     {ROLE_INSERT_IDENT, ROLE_INSERT_WINSHOW, ROLE_INSERT_PARM, -1}},
    {ROLE_SCENE,
     {-1},
     {-1},
     {ROLE_SCENE_FADING, ROLE_SCENE_PANNING, ROLE_SCENE_FADETIME, ROLE_SCENE_PANTIME,
      ROLE_SCENE_RECALL, ROLE_SCENE_ISOLATE, -1}},
    {ROLE_MIC,
     {-1},
     {-1},
     {ROLE_MIC_ANALGAIN, ROLE_MIC_IPHASE, ROLE_MIC_IPAD, ROLE_MIC_OPAD, ROLE_MIC_PHANTOM,
      ROLE_MIC_PFL, ROLE_MIC_LINEIN, ROLE_MIC_PHLEVEL, ROLE_MIC_AGC, ROLE_MIC_INAME,
      ROLE_MIC_SRCIND, ROLE_MIC_TRIM, ROLE_MIC_DELAY, ROLE_MIC_CLIP, -1}},
};

// Members every specific channel must have, in the order they are checked.
constexpr int8_t requiredroles[] = {ROLE_SEL,    ROLE_INUSE, ROLE_RELIND, ROLE_CURRENT,
                                    ROLE_LOCKED, ROLE_ON,    ROLE_LEVEL};

// Knob and field types of the work strips and SELECT, and the role each maps to.
struct TYPEROLE {
  int type;
  int8_t role;
};
constexpr TYPEROLE eqknobtypes[] = {
    {typeofpath("WORK/CHAN/EQBAND/GAIN"), ROLE_EQBAND_GAIN},
    {typeofpath("WORK/CHAN/EQBANDK/GAIN"), ROLE_EQBAND_GAIN},
    {typeofpath("SELECT/EQBAND/GAIN"), ROLE_EQBAND_GAIN},
    {typeofpath("WORK/CHAN/EQBAND/FREQUENCY"), ROLE_EQBAND_FREQUENCY},
    {typeofpath("WORK/CHAN/EQBANDK/FREQ"), ROLE_EQBAND_FREQUENCY},
    {typeofpath("SELECT/EQBAND/FREQUENCY"), ROLE_EQBAND_FREQUENCY},
    {typeofpath("WORK/CHAN/EQBAND/Q"), ROLE_EQBAND_Q},
    {typeofpath("WORK/CHAN/EQBANDK/Q"), ROLE_EQBAND_Q},
    {typeofpath("SELECT/EQBAND/Q"), ROLE_EQBAND_Q},
    {typeofpath("WORK/CHAN/EQBANDK/TYPE"), ROLE_EQBAND_EQTYPE},
    {typeofpath("SELECT/EQBAND/EQTYPE"), ROLE_EQBAND_EQTYPE},
};
constexpr TYPEROLE fieldtypes[] = {
    {typeofpath("SELECT/FIELD/ON"), ROLE_FIELD_ON},
    {typeofpath("SELECT/FIELD/TYPE"), ROLE_FIELD_TYPE},
    {typeofpath("SELECT/FIELD/XPAN"), ROLE_FIELD_XPAN},
    {typeofpath("SELECT/FIELD/YPAN"), ROLE_FIELD_YPAN},
    {typeofpath("SELECT/FIELD/DIVERGE"), ROLE_FIELD_DIVERGE},
    {typeofpath("SELECT/FIELD/RADIUS"), ROLE_FIELD_RADIUS},
    {typeofpath("SELECT/FIELD/ANGLE"), ROLE_FIELD_ANGLE},
    {typeofpath("SELECT/FIELD/SUB"), ROLE_FIELD_SUB},
    {typeofpath("SELECT/FIELD/SPKRON"), ROLE_FIELD_SPKRON},
};

// The role a type maps to by a table, -1 when it maps to none.
template <size_t N>
int roleoftype(const TYPEROLE (&table)[N], int type) {
  for (const TYPEROLE& entry : table) {
    if (entry.type == type) return entry.role;
  }
  return -1;
}

}  // namespace

int chanrolegroup(int role) {
  return role < 0 || role >= CHANROLE_COUNT ? -1 : chanroles[role].group;
}

const int16_t* chanroleslots(int chantype) {
  static const std::array<ROLESLOTS, 4> tables = {buildroleslots(0), buildroleslots(1),
                                                  buildroleslots(2), buildroleslots(3)};
  if (chantype < 0 || chantype > 3) return nullptr;
  return tables[chantype].data();
}

void AOBJECT_CHAN::resolve() {
  AOBJECT::resolve();
  std::fill(std::begin(roles), std::end(roles), int16_t{-1});
  // Work strips, recorder-bank strips and every other channel-family object keep -1.
  const int16_t* slots = chanroleslots(chantype());
  if (slots == nullptr) return;
  std::copy(slots, slots + CHANROLE_COUNT, roles);

  // Configuration checks: each failure is reported and the checks go on.
  for (int8_t role : requiredroles) {
    if (!hasinstance(this, roles[role])) assertreport(REPORTFILE, __LINE__);
  }
  if (roles[ROLE_MEMSTATE] >= 0 && !hasinstance(this, roles[ROLE_MEMSTATE])) {
    assertreport(REPORTFILE, __LINE__);
  }
  for (const GROUPCHECK& check : groupchecks) {
    const int entry = roles[check.group];
    if (entry < 0) continue;
    if (!hasinstance(this, entry)) {
      // A group configured with no instances counts as not configured at all.
      roles[check.group] = -1;
      for (int8_t role : check.absentalso) {
        if (role < 0) break;
        roles[role] = -1;
      }
      continue;
    }
    for (int8_t role : check.onchannel) {
      if (role < 0) break;
      if (!hasinstance(this, roles[role])) assertreport(REPORTFILE, __LINE__);
    }
    const AOBJECT* first = member(entry, 0);
    for (int8_t role : check.ininstance) {
      if (role < 0) break;
      if (!hasinstance(first, roles[role])) assertreport(REPORTFILE, __LINE__);
    }
  }
}

int AOBJECT_CHAN::memberindex(int type) const {
  const int role = roleoftype(eqknobtypes, type);
  return role < 0 ? -1 : roles[role];
}

int AOBJECT_CHAN::fieldmemberindex(int type) const {
  const int role = roleoftype(fieldtypes, type);
  return role < 0 ? -1 : roles[role];
}

AOBJECT* chanmember(const AOBJECT_CHAN* channel, int role) {
  if (channel == nullptr || role < 0 || role >= CHANROLE_COUNT) return nullptr;
  if (chanroles[role].group >= 0) return nullptr;
  // member() answers null for a slot outside the arrays or without instances.
  return channel->member(channel->roles[role], 0);
}

int changroupcount(const AOBJECT_CHAN* channel, int grouprole) {
  if (channel == nullptr || grouprole < 0 || grouprole >= CHANROLE_COUNT) return 0;
  const int entry = channel->roles[grouprole];
  return hasinstance(channel, entry) ? channel->membercount[entry] : 0;
}

AOBJECT* changroup(const AOBJECT_CHAN* channel, int grouprole, int i) {
  if (channel == nullptr || grouprole < 0 || grouprole >= CHANROLE_COUNT) return nullptr;
  return channel->member(channel->roles[grouprole], i);
}

AOBJECT* channested(const AOBJECT_CHAN* channel, int role, int i) {
  const int group = chanrolegroup(role);
  if (group < 0) return nullptr;
  const AOBJECT* instance = changroup(channel, group, i);
  return instance != nullptr ? instance->member(channel->roles[role], 0) : nullptr;
}
