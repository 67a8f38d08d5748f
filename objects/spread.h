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

// Class codes of the classes the spread table drives.
enum SPREADCLASS : int {
  CLASS_CHNSELBTN = 129,
  CLASS_CHNONBTN = 131,
  CLASS_CHNARM = 132,
  CLASS_CHNPHASE = 133,
  CLASS_CHNAB = 134,
  CLASS_CHNSOLOBTN = 135,
  CLASS_CHNSOLOSAFE = 136,
  CLASS_CHNROUTEBTN = 137,
  CLASS_CHNEQBTN = 138,
  CLASS_CHNEQEXIST = 139,
  CLASS_CHNEQSHADE = 140,
  CLASS_CHNDYNEXIST = 141,
  CLASS_CHNFLDEXIST = 142,
  CLASS_CHNFLDOK = 143,
  CLASS_CHNAUXEXIST = 144,
  CLASS_CHNPAN = 148,
  CLASS_CHNSTEM = 149,
  CLASS_CHNAUX = 150,
  CLASS_CHNCURAUX = 151,
  CLASS_CHNCURAUXBANK = 152,
  CLASS_CHNATM = 153,
  CLASS_CHNMICPRE = 161,
  CLASS_CHANEQON = 164,
  CLASS_CHANEQGAIN = 165,
  CLASS_CHANEQKNOB = 166,
  CLASS_CHANDYNON = 167,
  CLASS_CHANDYN = 168,
};

// The places of a spread, in the order a row lists them.
enum SPREADSTEP : uint8_t {
  STEP_END = 0,  // ends the order list
  STEP_ORV,      // each recorder-bank strip that shows the channel
  STEP_SELECT,   // the selected-channel section, when the origin propagates and the
                 // channel is the selected one
  STEP_WORK,     // each work strip that shows the channel, the origin's strip excepted
  STEP_LOOK,     // element 3 of XPORT/CONTROLROOM/LED while the channel is the look channel
  STEP_GROUP,    // the group, by the row's rule
  STEP_FURTHER,  // the row's further step (SPREADROW::further)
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
// The target's numbered levels below its base take the member's indices below its channel
// (EQ band, dynamics band, send, field, speaker, element), matched from the innermost level
// out; levels left over take 0. Without it every numbered level takes 0.
constexpr uint8_t SPREAD_OWNINDEX = 0x2;
constexpr uint8_t SPREAD_NOSELTEST = 0x4;  // work strips: reached whatever SEL holds
constexpr uint8_t SPREAD_EVERYCHANGE = 0x8;  // work strips: every element of the target
                                             // gets change(requested value, source)
constexpr uint8_t SPREAD_ATMLAMPS = 0x10;    // work strips: then their automation lamps
constexpr uint8_t SPREAD_SAMEKEYWORD = 0x20; // SELECT and work strips: the target has the
                                             // member's own keyword below the same parent
// Recorder strips: the target is a bit mask over the member's outermost index (its band or
// send): that bit is set when the requested value is not 0 and cleared otherwise, the
// other bits kept. An index of 31 or more has no bit: the copy is skipped (traced once).
constexpr uint8_t SPREAD_BITMASK = 0x40;
// SELECT, value changes only: only when the channel has the member of the row's group role
// (the EQ key, for the EQ band knobs).
constexpr uint8_t SPREAD_IFROLE = 0x80;

// Bits of SPREADROW::flags.
constexpr uint8_t SPREADROW_GROUPLEDS = 0x1;  // after the base setter, the group lamps of
                                              // the channel's recorder strips
constexpr uint8_t SPREADROW_FLAGS = 0x2;      // the class spreads its flag byte too
constexpr uint8_t SPREADROW_CURFIELD = 0x4;   // SELECT only when the member's outermost
                                              // index is the section's current field
                                              // (CONSOLESTATE::fieldsel)
// Always, not only for propagating origins: the flag's value is the same, and setting it
// whatever the origin keeps it right after a non-propagating change.
constexpr uint8_t SPREADROW_SELECTALWAYS = 0x8;  // SELECT whenever the channel is selected,
                                                 // also for an origin that does not
                                                 // propagate (the aux existence's flag)

// Which state of the targets a spread sets.
enum SPREADKIND : uint8_t { SPREAD_VALUE = 0, SPREAD_FLAG = 1 };

// One member keyword and the target type it reaches; a list ends with a null keyword.
struct SPREADKEY {
  const char* keyword;
  int type;
};

// Most member indices a spread carries (dynamics band and parameter, field and speaker).
constexpr int SPREAD_MAXINDICES = 2;

// One spread under way, as the class steps of a row see it. Console lock held.
struct SPREADCALL {
  AOBJECT* member;
  AOBJECT_SCHAN* channel;
  SPREADKIND kind;
  int32_t requested;     // the value (or flag) asked for
  int32_t own;           // the member's value (or flag) after the base setter
  CHANGE_ORIGIN origin;  // the incoming origin
  CHANGE_ORIGIN copy;    // origin.usemx(channel)
  CHANGE_SOURCE source;
  int indices[SPREAD_MAXINDICES];  // the member's indices below its channel, outermost first
  int nindices;
  uint32_t options;
  // The member's outermost index (band, send, field), 0 for a member without one.
  int first() const { return nindices > 0 ? indices[0] : 0; }
  // Its innermost index (speaker, parameter), 0 for a member without one.
  int last() const { return nindices > 0 ? indices[nindices - 1] : 0; }
};
// A class step of a row; a strip step gets each work strip the row's WORK place reaches.
using SPREADFN = void (*)(const SPREADCALL& call);
using SPREADSTRIPFN = void (*)(const SPREADCALL& call, AOBJECT_WORKCHAN* strip);

// One class's spread. A type of 0 leaves that place out; a place whose target the console
// lacks is skipped. Copies carry the member's own value after the base setter (clamped, or
// the old one while a timed change holds it) unless the place's flags ask for the
// requested value; each goes through the target's own setvalue with the channel origin
// (CHANGE_ORIGIN::usemx) and the incoming source.
//
// A place with a key list reaches the target the list names for the member's keyword (no
// entry: the place is skipped for that member). The class steps: `first` runs right after
// the base setter, before any place; `further` where the order names STEP_FURTHER; `strip`
// on each work strip the WORK place reaches, before the WORK target is set. Each is told
// the spread's kind and does nothing for a kind it does not serve.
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
  const SPREADKEY* orvkeys = nullptr;
  const SPREADKEY* selectkeys = nullptr;
  const SPREADKEY* workkeys = nullptr;
  SPREADFN first = nullptr;
  SPREADFN further = nullptr;
  SPREADSTRIPFN strip = nullptr;
};

// The row of a class code, null for a class the table does not drive. Constant data.
const SPREADROW* spreadrow(int classcode);
// The row a class's flag byte spreads by: a flag row of its own where the flag takes other
// places than the value (the sends, the aux existence), else its value row; null for a
// class the table does not drive.
const SPREADROW* spreadflagrow(int classcode);

// Extra work a class adds to the work-strip step.
constexpr uint32_t SPREADOPT_AUXTOUCH = 0x1;  // release each strip's WORK/CHAN/AUX/TOUCH
                                              // (change 0, UI) and stamp its time

// The setvalue of a row's class: under the console lock the base setter, then the row's
// first step and its places in order, then true (also when the base setter stored nothing).
bool spreadvalue(AOBJECT* member, const SPREADROW& row, int32_t value, CHANGE_ORIGIN origin,
                 CHANGE_SOURCE source, uint32_t options = 0);
// The setflag of a row's class: the base setflag, then the same work strips and SELECT
// member as the row's values get (no recorder strips, lamp or group) with setflag; the
// further and strip steps are told the flag.
bool spreadflag(AOBJECT* member, const SPREADROW& row, uint8_t flag, CHANGE_ORIGIN origin,
                CHANGE_SOURCE source);
// The setautomode of the channel's members: under the console lock the base setautomode
// and the group lamps of the channel's recorder strips; then, when the origin propagates
// and the channel is selected, the SELECT member `selecttype` (0: none) at the member's
// indices gets the mode, or 7 (Mixed) when `mixedrole` names a channel member whose
// automation mode differs (only for ordinary channels when `ordinaryonly`); then the
// automation lamps of every work strip that shows the channel (SEL not 0), the origin's
// strip excepted.
bool spreadautomode(AOBJECT* member, int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source,
                    int selecttype, int mixedrole, bool ordinaryonly);
// Recall of a memorised EQ, dynamics, pan or send value: changetouch(1, UI), then
// change(value, UI).
void spreadrecall(AOBJECT* member, int32_t value);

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
// The member's indices below the channel (the numbered levels between them, outermost
// first, at most SPREAD_MAXINDICES); returns how many.
int spreadindices(AOBJECT* member, AOBJECT* channel, int* indices);
// The member of `base` of dictionary type `type` whose numbered levels below base take the
// given indices, matched from the innermost level out (SPREAD_OWNINDEX); null when any
// level is missing.
AOBJECT* spreadmemberat(AOBJECT* base, int type, const int* indices, int n);
// Number of elements of the member of `base` of dictionary type `type`, 0 when absent.
int spreadcount(AOBJECT* base, int type);
// The same member (same keywords and indices below the channel) of another channel, null
// when that channel lacks it.
AOBJECT* spreadpartner(AOBJECT* member, AOBJECT_SCHAN* channel, AOBJECT_SCHAN* partner);
// From *position on, the next work strip that shows the channel and is not the strip the
// origin names; *position moves past it. Null at the end.
AOBJECT_WORKCHAN* nextshowingstrip(AOBJECT_SCHAN* channel, CHANGE_ORIGIN origin, int* position);
// fn(member, context) for every member of group g but `except`, in list order (a chain
// closed into a ring ends at its head; a group number outside 0..199 has none).
void forgroupmembers(int g, const AOBJECT* except, void (*fn)(AOBJECT* member, void* context),
                     void* context);
template <class FN>
void forgrouppartners(int g, const AOBJECT* except, FN fn) {
  forgroupmembers(
      g, except, [](AOBJECT* m, void* context) { (*static_cast<FN*>(context))(m); }, &fn);
}

// ---- Bounded reads and writes ----
// A spread that would read or write past a table (a field-link byte past the five, a bit
// past a mask word, a section past the bank table, a meter display without a value table,
// a send past the 18 modes SELECT/CURAUX keeps) skips that step and traces it, once per
// kind for the life of the process. Any thread.
enum SPREADBOUND : int {
  BOUND_FIELDLINK = 0,
  BOUND_MASKBIT,
  BOUND_BANKTABLE,
  BOUND_METERTABLE,
  BOUND_CURAUXSEND,
  BOUND_COUNT
};
void spreadbound(SPREADBOUND kind, const char* what, int index);
// Whether that kind has been traced (test support).
bool spreadboundtraced(SPREADBOUND kind);
