// The channel-member spread: a member of a specific channel (MIX/CHAN, BUS/CHAN, AUX/CHAN,
// MASTER/CHAN) is the master copy of what the recorder-bank strips, the selected-channel
// section, the work strips and the look-channel lamp show of it. Its setter stores the
// change and then copies it to each of those places and to its group, once each, with an
// origin that keeps the copy from coming back (usemx). Which places a class reaches, in
// which order, under which member, with which value and by which group rule is one
// constant row per class (SPREADROW); one routine runs every row.
//
// Threads and locks: every operation here takes the re-entrant console lock of the core
// and holds it for the whole spread, copies included; the copies are nested setter calls
// on the caller's thread. Without a core only the member itself is stored.
#pragma once

#include <cstdint>

#include "core/change.h"

class AOBJECT;
class AOBJECT_SCHAN;
class AOBJECT_WORKCHAN;

// The places of a spread, in the order a row lists them.
enum SPREADSTEP : uint8_t {
  STEP_END = 0,  // ends the order list
  STEP_ORV,      // each recorder-bank strip that shows the channel
  STEP_SELECT,   // the selected-channel section, when the origin propagates and the
                 // channel is the selected one
  STEP_WORK,     // each work strip that shows the channel, the origin's strip excepted
  STEP_LOOK,     // element 3 of XPORT/CONTROLROOM/LED while the channel is the look channel
  STEP_GROUP,    // the group, by the row's rule
};

// Which changes follow a group, and how far.
enum SPREADGROUP : uint8_t {
  SPREADGROUP_NONE = 0,
  // Sources INTERN, UI and GRC, the member in a group, MONLOWER/GROUP/SUB not held; the
  // other members of the member's group get the own value with the incoming origin and
  // source GROUP.
  SPREADGROUP_FIXED,
  // CONSOLESTATE::groupapplies on the group of the row's group role (the member's own
  // group when none); partners as above, or, along another member's group, the same
  // member of each partner channel.
  SPREADGROUP_FLAG,
  // Source EXTERN only, along the group of the channel's LEVEL member while that group
  // lets engine changes follow: the same member of each partner channel.
  SPREADGROUP_ENGINE,
};

// Bits of SPREADROW::orvflags, selectflags and workflags.
constexpr uint8_t SPREAD_REQUESTED = 0x1;  // the copy carries the requested value
constexpr uint8_t SPREAD_OWNINDEX = 0x2;   // the target element has the member's own index
constexpr uint8_t SPREAD_NOSELTEST = 0x4;  // work strips: reached whatever SEL holds
constexpr uint8_t SPREAD_EVERYCHANGE = 0x8;  // work strips: every element of the target
                                             // gets change(requested value, source)
constexpr uint8_t SPREAD_ATMLAMPS = 0x10;    // work strips: then their automation lamps
constexpr uint8_t SPREAD_SAMEKEYWORD = 0x20; // SELECT and work strips: the target has the
                                             // member's own keyword below the same parent

// Bits of SPREADROW::flags.
constexpr uint8_t SPREADROW_GROUPLEDS = 0x1;  // after the base setter, the group lamps of
                                              // the channel's recorder strips
constexpr uint8_t SPREADROW_FLAGS = 0x2;      // the class spreads its flag byte too

// One class's spread. A type of 0 leaves that place out; a place whose target the console
// lacks is skipped. Copies carry the member's own value after the base setter (clamped, or
// the old one while a timed change holds it) unless the place's flags ask for the
// requested value; each goes through the target's own setvalue with the channel origin
// (CHANGE_ORIGIN::usemx) and the incoming source.
struct SPREADROW {
  int classcode;              // the class this row drives
  SPREADSTEP order[6];        // the places in order, STEP_END after the last
  int orvtype;                // ORV/CHAN member
  uint8_t orvflags;
  int selecttype;             // the SELECT (or other section's) member, by dictionary type
  uint8_t selectflags;
  int worktype;               // WORK/CHAN member
  uint8_t workflags;
  SPREADGROUP group;
  int grouprole;              // channel member role whose group is followed, -1 own group
  uint8_t flags;
};

// The row of a class code, null for a class the table does not drive. Constant data.
const SPREADROW* spreadrow(int classcode);

// Extra work a class adds to the work-strip step.
constexpr uint32_t SPREADOPT_AUXTOUCH = 0x1;  // release each strip's WORK/CHAN/AUX/TOUCH
                                              // (change 0, UI) and stamp its time

// The setvalue of a row's class: under the console lock the base setter, then the places
// of the row in order, then true (also when the base setter stored nothing).
bool spreadvalue(AOBJECT* member, const SPREADROW& row, int32_t value, CHANGE_ORIGIN origin,
                 CHANGE_SOURCE source, uint32_t options = 0);
// The setflag of a row's class: the base setflag, then the same work strips and SELECT
// member as the row's values get (no recorder strips, lamp or group) with setflag.
bool spreadflag(AOBJECT* member, const SPREADROW& row, uint8_t flag, CHANGE_ORIGIN origin,
                CHANGE_SOURCE source);
// The setautomode of the channel's on key, EQ key and fader: under the console lock the
// base setautomode and the group lamps of the channel's recorder strips; then, when the
// origin propagates and the channel is selected, the SELECT member `selecttype` gets the
// mode, or 7 (Mixed) when `mixedrole` names a channel member whose automation mode
// differs (only for ordinary channels when `ordinaryonly`); then the automation lamps of
// every work strip that shows the channel (SEL not 0), the origin's strip excepted.
bool spreadautomode(AOBJECT* member, int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source,
                    int selecttype, int mixedrole, bool ordinaryonly);

// ---- Helpers shared by the channel-member setters (console lock held by the caller) ----

// The specific channel that owns the member (its nearest channel ancestor), null for a
// member of no specific channel.
AOBJECT_SCHAN* spreadowner(AOBJECT* member);
// True when the channel's SEL member is not 0 (some work strip shows it).
bool channelshown(AOBJECT_SCHAN* channel);
// True when the channel is the selected channel.
bool channelselected(AOBJECT_SCHAN* channel);
// The member of `base` of dictionary type `type` (a type below base's type), element
// `index` at the type's own level and 0 above it; null when any level is missing.
AOBJECT* spreadmember(AOBJECT* base, int type, int index = 0);
