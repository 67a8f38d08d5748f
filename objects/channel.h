// The channel model: the member roles through which channel logic reaches a channel's
// fader, EQ band gain or aux send level without knowing the channel's section, the role
// table of each channel (AOBJECT_CHAN::roles, filled by AOBJECT_CHAN::resolve) and the
// guarded accessors that read a role's object.
//
// A flat role names a member of the channel; a nested role names a member inside the
// instances of a group member (field column, EQ band, dynamics band, aux send, plug-in,
// scene, mic pre-amp), whose own role is the group's role. A role's entry is the member
// slot of that member type, or -1 when the channel has no such member.
//
// Threads: the tables are written by resolve before the hierarchy is marked ready and read
// without a lock afterwards; the accessors read the tree the same way.
#pragma once

#include <cstdint>

#include "objects/channels.h"

// Member roles, one entry each in AOBJECT_CHAN::roles.
enum CHANROLE : int {
  ROLE_SEL = 0,
  ROLE_MEMSTATE,
  ROLE_INUSE,
  ROLE_RELIND,
  ROLE_ON,
  ROLE_SOLO,
  ROLE_SOLOSAFE,
  ROLE_METER,
  ROLE_PHASE,
  ROLE_AB,
  ROLE_ARM,  // 10
  ROLE_CURRENT,
  ROLE_LOCKED,
  ROLE_LEVEL,
  ROLE_FIELD,
  ROLE_FIELD_ON,
  ROLE_FIELD_STEM,
  ROLE_FIELD_TYPE,
  ROLE_FIELD_XPAN,
  ROLE_FIELD_YPAN,
  ROLE_FIELD_DIVERGE,  // 20
  ROLE_FIELD_RADIUS,
  ROLE_FIELD_ANGLE,
  ROLE_FIELD_SUB,
  ROLE_FIELD_SPKRON,
  ROLE_CUREQ,
  ROLE_EQWINDOW,
  ROLE_EQON,
  ROLE_EQGAIN,
  ROLE_EQBAND,
  ROLE_EQEXIST,  // 30
  ROLE_EQSHADE,
  ROLE_EQBAND_ON,
  ROLE_EQBAND_EQTYPE,
  ROLE_EQBAND_GAIN,
  ROLE_EQBAND_FREQUENCY,
  ROLE_EQBAND_Q,
  ROLE_DYNEXIST,
  ROLE_FLDEXIST,
  ROLE_FLDOK,
  ROLE_DYN,  // 40
  ROLE_DYN_ON,
  ROLE_DYN_PARM,
  ROLE_DYN_METER,
  ROLE_CURDYN,
  ROLE_AUXEXIST,
  ROLE_AUXSEND_ON,
  ROLE_AUXSEND_INPL,
  ROLE_AUXSEND_PRE,
  ROLE_AUXSEND,
  ROLE_AUXSEND_LEVEL,  // 50
  ROLE_AUXSEND_DEST,
  ROLE_ROUTE,
  ROLE_CURAUX,
  ROLE_CURAUXBANK,
  ROLE_AUTOMATE,
  ROLE_CURINSERT,
  ROLE_INSERT,
  ROLE_CURINSPARMORG,
  ROLE_INSERT_IDENT,
  ROLE_INSERT_WINSHOW,  // 60
  ROLE_INSERT_PARM,
  ROLE_EQSLOT,
  ROLE_DYNSLOT,
  ROLE_RESERVED_FIRST,  // 64..72 reserved, always -1
  ROLE_SCENE = 73,
  ROLE_SCENE_FADING,
  ROLE_SCENE_PANNING,
  ROLE_SCENE_FADETIME,
  ROLE_SCENE_PANTIME,
  ROLE_SCENE_RECALL,
  ROLE_SCENE_ISOLATE,
  ROLE_MIC,  // 80
  ROLE_MIC_ANALGAIN,
  ROLE_MIC_IPHASE,
  ROLE_MIC_IPAD,
  ROLE_MIC_OPAD,
  ROLE_MIC_PHANTOM,
  ROLE_MIC_PFL,
  ROLE_MIC_LINEIN,
  ROLE_MIC_PHLEVEL,
  ROLE_MIC_AGC,
  ROLE_MIC_INAME,  // 90
  ROLE_MIC_TRIM,
  ROLE_MIC_DELAY,
  ROLE_MIC_CLIP,
  ROLE_MIC_SRCIND,
};
static_assert(ROLE_MIC_SRCIND + 1 == CHANROLE_COUNT);

// One row of the role table: the member's keyword (null for a reserved role), the role of
// the group it lives in (-1 for a flat role) and the channel types that have it (bit n set:
// channel type n has the member).
struct CHANROLEDEF {
  const char* keyword;
  int8_t group;
  uint8_t present;
};
extern const CHANROLEDEF chanroles[CHANROLE_COUNT];

// The group role of a nested role, -1 for a flat role or a role outside 0..94.
int chanrolegroup(int role);

// The role entries a specific channel of the channel type (0..3) gets: entry r is the
// dictionary member slot of <section>/CHAN/<member of r>, -1 where the type lacks the
// member or the dictionary has no such type. Null for another channel type. Computed once
// from the dictionary (any thread); the table is shared and read only.
const int16_t* chanroleslots(int chantype);

// ---- Guarded accessors. A role's entry >= 0 says only that the dictionary has the member
// type; the configuration may still give it no instance (an empty member slot). Each
// accessor checks the entry, the slot and the instance count and gives null (or 0) rather
// than read an empty slot. Null channel gives null (0). ----

// Object of a flat role: element 0 of the role's member slot of the channel.
AOBJECT* chanmember(const AOBJECT_CHAN* channel, int role);
// Number of instances of a group role's member (0 when absent).
int changroupcount(const AOBJECT_CHAN* channel, int grouprole);
// Instance i of a group role's member.
AOBJECT* changroup(const AOBJECT_CHAN* channel, int grouprole, int i);
// Object of a nested role in instance i of its group: element 0 of the role's slot in
// changroup(channel, group of role, i). Null for a flat role.
AOBJECT* channested(const AOBJECT_CHAN* channel, int role, int i);
