// The channel-member spread: the row of each channel-member class, the one routine that
// runs a row for setvalue and setflag, the automation-mode spread of the on key, EQ key and
// fader, and the setters of the channel keys and indicators that the table drives.
#include "objects/spread.h"

#include <atomic>
#include <cstring>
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
#include "objects/spreadsteps.h"
#include "foundation/trace.h"

namespace {

// These short names keep the rows below readable. REQ makes a place receive the value asked for
// instead of the one the member holds after its own store; copyvalue makes that choice.
constexpr uint8_t REQ = SPREAD_REQUESTED;
// OWN sends the member's own indices along, so that element 3 of a member reaches element 3 of the
// place. Without it, numbered levels are entered at index 0.
constexpr uint8_t OWN = SPREAD_OWNINDEX;
// NOSEL lifts the test in STEP_WORK that the channel's ROLE_SEL member is on, so the work strips
// are reached whatever its value.
constexpr uint8_t NOSEL = SPREAD_NOSELTEST;
constexpr uint8_t SAME = SPREAD_SAMEKEYWORD;

// ---- Key lists: the target of each member keyword where a class's members differ ----

// EQ band knobs on the work strips' knob row.
constexpr SPREADKEY eqknobwork[] = {
    {"GAIN", typeofpath("WORK/CHAN/EQBANDK/GAIN")},
    {"FREQUENCY", typeofpath("WORK/CHAN/EQBANDK/FREQ")},
    {"Q", typeofpath("WORK/CHAN/EQBANDK/Q")},
    {"EQTYPE", typeofpath("WORK/CHAN/EQBANDK/TYPE")},
    {nullptr, 0},
};
// Field members in SELECT/FIELD.
constexpr SPREADKEY fieldselect[] = {
    {"ON", typeofpath("SELECT/FIELD/ON")},           {"TYPE", typeofpath("SELECT/FIELD/TYPE")},
    {"XPAN", typeofpath("SELECT/FIELD/XPAN")},       {"YPAN", typeofpath("SELECT/FIELD/YPAN")},
    {"RADIUS", typeofpath("SELECT/FIELD/RADIUS")},   {"ANGLE", typeofpath("SELECT/FIELD/ANGLE")},
    {"DIVERGE", typeofpath("SELECT/FIELD/DIVERGE")}, {"SUB", typeofpath("SELECT/FIELD/SUB")},
    {"SPKRON", typeofpath("SELECT/FIELD/SPKRON")},   {nullptr, 0},
};
// A send's on state in the recorder strips' mask.
constexpr SPREADKEY sendorv[] = {{"ON", typeofpath("ORV/CHAN/AUXON")}, {nullptr, 0}};
// A send's flag byte: in SELECT/AUXSEND[s] (the destination's on the send's BANK) and on
// the work strips' per-send element s (the destination's on ONH).
constexpr SPREADKEY sendflagselect[] = {
    {"LEVEL", typeofpath("SELECT/AUXSEND/LEVEL")}, {"ON", typeofpath("SELECT/AUXSEND/ON")},
    {"PRE", typeofpath("SELECT/AUXSEND/PRE")},     {"DEST", typeofpath("SELECT/AUXSEND/BANK")},
    {nullptr, 0},
};
// The keyword is the member's, the path is the strip's, and the two need not match: LEVEL goes to
// LEVELS, PRE to PRES and DEST to ONH. The null entry ends the search in keyedtype, so it must
// stay last.
constexpr SPREADKEY sendflagwork[] = {
    {"LEVEL", typeofpath("WORK/CHAN/AUX/LEVELS")}, {"ON", typeofpath("WORK/CHAN/AUX/ON")},
    {"PRE", typeofpath("WORK/CHAN/AUX/PRES")},     {"DEST", typeofpath("WORK/CHAN/AUX/ONH")},
    {nullptr, 0},
};
// Mic pre-amp members on the work strips and in SELECT (the input side is the class's own
// step). The names, the clip lamps and (on the strips) the delay have no counterpart.
constexpr SPREADKEY micwork[] = {
    {"ANALGAIN", typeofpath("WORK/CHAN/MIC/ANALGAIN")}, {"IPHASE", typeofpath("WORK/CHAN/MIC/IPHASE")},
    {"IPAD", typeofpath("WORK/CHAN/MIC/IPAD")},         {"OPAD", typeofpath("WORK/CHAN/MIC/OPAD")},
    {"PHANTOM", typeofpath("WORK/CHAN/MIC/PHANTOM")},   {"PFL", typeofpath("WORK/CHAN/MIC/PFL")},
    {"LINEIN", typeofpath("WORK/CHAN/MIC/LINEIN")},     {"PHLEVEL", typeofpath("WORK/CHAN/MIC/PHLEVEL")},
    {"AGC", typeofpath("WORK/CHAN/MIC/AGC")},           {"SRCIND", typeofpath("WORK/CHAN/MIC/SRCIND")},
    {"TRIM", typeofpath("WORK/CHAN/MIC/TRIM")},         {nullptr, 0},
};
// The strips' list above has no DELAY. A DELAY member therefore gets type 0 there and skips the
// work strips, but still reaches SELECT/MIC/DELAY through this list.
constexpr SPREADKEY micselect[] = {
    {"ANALGAIN", typeofpath("SELECT/MIC/ANALGAIN")}, {"IPHASE", typeofpath("SELECT/MIC/IPHASE")},
    {"IPAD", typeofpath("SELECT/MIC/IPAD")},         {"OPAD", typeofpath("SELECT/MIC/OPAD")},
    {"PHANTOM", typeofpath("SELECT/MIC/PHANTOM")},   {"PFL", typeofpath("SELECT/MIC/PFL")},
    {"LINEIN", typeofpath("SELECT/MIC/LINEIN")},     {"PHLEVEL", typeofpath("SELECT/MIC/PHLEVEL")},
    {"AGC", typeofpath("SELECT/MIC/AGC")},           {"SRCIND", typeofpath("SELECT/MIC/SRCIND")},
    {"TRIM", typeofpath("SELECT/MIC/TRIM")},         {"DELAY", typeofpath("SELECT/MIC/DELAY")},
    {nullptr, 0},
};

// The rows, by class. The plug-in, insert and scene members keep the generic mirroring
// (objects/mirror.h); the fader, meters and texts have setters of their own.
//
// Each row reaches its places in its class's own order. The general order of a channel
// member's copies (recorder strips, SELECT, work strips, then the group: the generic
// mirroring's and the on, solo and arm keys') is not forced on the others: the phase, route
// and existence rows reach the work strips first, the EQ key reaches its recorder strip last.
// The order decides only which place's outputs are queued first within one change; every
// place is reached once, with the same value, either way.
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

    // ---- EQ, dynamics and the engine indicators ----
    {CLASS_CHNEQBTN, {STEP_WORK, STEP_SELECT, STEP_ORV, STEP_GROUP}, typeofpath("ORV/CHAN/EQON"), REQ,
     typeofpath("SELECT/EQON"), 0, typeofpath("WORK/CHAN/EQON"), 0, SPREADGROUP_FLAG, -1,
     SPREADROW_FLAGS},
    {CLASS_CHANEQGAIN, {STEP_SELECT, STEP_GROUP}, 0, 0, typeofpath("SELECT/EQGAIN"), 0, 0, 0,
     SPREADGROUP_FLAG, ROLE_EQON, 0},
    {CLASS_CHANEQON, {STEP_SELECT, STEP_WORK, STEP_GROUP}, 0, 0,
     typeofpath("SELECT/EQBAND/ON"), OWN, typeofpath("WORK/CHAN/EQBANDK/ON"), REQ | NOSEL | OWN,
     SPREADGROUP_FLAG, ROLE_EQON, 0, nullptr, nullptr, nullptr, spreadstep_eqdisplay},
    {CLASS_CHANEQKNOB, {STEP_WORK, STEP_GROUP, STEP_SELECT}, 0, 0,
     typeofpath("SELECT/EQBAND/GAIN"), SAME | OWN | SPREAD_IFROLE, 0, REQ | NOSEL | OWN,
     SPREADGROUP_FLAG, ROLE_EQON, SPREADROW_FLAGS, nullptr, nullptr, eqknobwork,
     spreadstep_eqdisplay},
    {CLASS_CHANDYNON, {STEP_WORK, STEP_GROUP, STEP_SELECT, STEP_ORV},
     typeofpath("ORV/CHAN/DYNON"), SPREAD_BITMASK | REQ, typeofpath("SELECT/DYN/ON"), OWN,
     typeofpath("WORK/CHAN/DYNK/ON"), REQ | NOSEL | OWN, SPREADGROUP_FLAG, ROLE_CURDYN,
     SPREADROW_FLAGS, nullptr, nullptr, nullptr, nullptr, nullptr, spreadstep_dynpicture},
    {CLASS_CHANDYN, {STEP_WORK, STEP_GROUP, STEP_SELECT}, 0, 0, typeofpath("SELECT/DYN/PARM"),
     REQ | OWN, typeofpath("WORK/CHAN/DYNK/PARM"), REQ | NOSEL | OWN, SPREADGROUP_FLAG,
     ROLE_CURDYN, SPREADROW_FLAGS, nullptr, nullptr, nullptr, spreadstep_dynlinks},
    // The class also serves the field-existence lamps of buses, auxes and masters: each
    // reaches the member of its own keyword.
    {CLASS_CHNEQEXIST, {STEP_WORK, STEP_GROUP, STEP_SELECT, STEP_FURTHER}, 0, 0,
     typeofpath("SELECT/EQEXIST"), SAME, typeofpath("WORK/CHAN/EQEXIST"), SAME,
     SPREADGROUP_ENGINE, ROLE_LEVEL, 0, nullptr, nullptr, nullptr, nullptr,
     spreadstep_eqexistviews},
    {CLASS_CHNDYNEXIST, {STEP_WORK, STEP_GROUP, STEP_SELECT, STEP_FURTHER}, 0, 0,
     typeofpath("SELECT/DYNEXIST"), OWN, typeofpath("WORK/CHAN/DYNEXIST"), OWN,
     SPREADGROUP_ENGINE, ROLE_LEVEL, 0, nullptr, nullptr, nullptr, nullptr,
     spreadstep_dynexistviews},
    {CLASS_CHNEQSHADE, {STEP_WORK, STEP_SELECT, STEP_FURTHER}, 0, 0,
     typeofpath("SELECT/EQSHADE"), OWN, 0, 0, SPREADGROUP_NONE, -1, 0, nullptr, nullptr,
     nullptr, nullptr, spreadstep_eqshading, spreadstep_eqshadestrip},
    {CLASS_CHNFLDEXIST, {STEP_WORK, STEP_SELECT}, 0, 0, typeofpath("SELECT/FLDEXIST"), REQ,
     typeofpath("WORK/CHAN/FLDEXIST"), REQ, SPREADGROUP_NONE, -1, SPREADROW_FLAGS},
    {CLASS_CHNFLDOK, {STEP_WORK, STEP_SELECT}, 0, 0, typeofpath("SELECT/FLDOK"), REQ,
     typeofpath("WORK/CHAN/FLDOK"), REQ, SPREADGROUP_NONE, -1, 0},
    {CLASS_CHNAUXEXIST, {STEP_WORK}, 0, 0, 0, 0, 0, 0, SPREADGROUP_NONE, -1, SPREADROW_FLAGS,
     nullptr, nullptr, nullptr, nullptr, nullptr, spreadstep_auxexiststrip},

    // ---- Pans, fields, stems and sends ----
    {CLASS_CHNPAN, {STEP_WORK, STEP_SELECT, STEP_FURTHER}, 0, 0, 0, OWN, 0, NOSEL,
     SPREADGROUP_NONE, -1, SPREADROW_FLAGS | SPREADROW_CURFIELD, nullptr, fieldselect, nullptr,
     spreadstep_fieldlinks, spreadstep_fieldstems, spreadstep_fieldstrip},
    {CLASS_CHNSTEM, {STEP_FURTHER}, 0, 0, 0, 0, 0, 0, SPREADGROUP_NONE, -1, 0, nullptr,
     nullptr, nullptr, nullptr, spreadstep_stemsall},
    {CLASS_CHNAUX, {STEP_SELECT, STEP_ORV, STEP_WORK}, 0, SPREAD_BITMASK | REQ,
     typeofpath("SELECT/AUXSEND/LEVEL"), SAME | OWN, 0, 0, SPREADGROUP_NONE, -1,
     SPREADROW_FLAGS, sendorv, nullptr, nullptr, spreadstep_sendmeter, nullptr,
     spreadstep_sendstrip},
    {CLASS_CHNCURAUX, {STEP_WORK}, 0, 0, 0, 0, 0, NOSEL, SPREADGROUP_NONE, -1, 0, nullptr,
     nullptr, nullptr, nullptr, nullptr, spreadstep_curauxstrip},
    {CLASS_CHNCURAUXBANK, {STEP_WORK, STEP_FURTHER}, 0, 0, 0, 0, 0, NOSEL, SPREADGROUP_NONE,
     -1, 0, nullptr, nullptr, nullptr, nullptr, spreadstep_curbankselect,
     spreadstep_curbankstrip},

    // ---- Mic pre-amp ----
    {CLASS_CHNMICPRE, {STEP_WORK, STEP_SELECT, STEP_FURTHER}, 0, 0, 0, REQ, 0, REQ | NOSEL,
     SPREADGROUP_NONE, -1, SPREADROW_FLAGS, nullptr, micselect, micwork, nullptr,
     spreadstep_micinput},
};

// The flag rows of the classes whose flag byte takes other places than their value.
constexpr SPREADROW spreadflagrows[] = {
    {CLASS_CHNAUXEXIST, {STEP_WORK, STEP_SELECT}, 0, 0, typeofpath("SELECT/AUXEXIST"), 0,
     typeofpath("WORK/CHAN/AUXEXIST"), 0, SPREADGROUP_NONE, -1,
     SPREADROW_FLAGS | SPREADROW_SELECTALWAYS},
    {CLASS_CHNAUX, {STEP_SELECT, STEP_WORK}, 0, 0, 0, OWN, 0, OWN, SPREADGROUP_NONE, -1,
     SPREADROW_FLAGS, nullptr, sendflagselect, sendflagwork},
};

// The result of spreadrow is dereferenced without a test, so this is only for classes that have an
// entry in spreadrows. A setter added for a new class needs its row first.
const SPREADROW& rowof(int classcode) { return *spreadrow(classcode); }

constexpr int LOOKLAMP = typeofpath("XPORT/CONTROLROOM/LED");
constexpr int LOOKLAMP_ELEMENT = 3;
// Usable bits are 0 to 30. Bit 31 is the sign bit of the int32_t that carries the mask.
constexpr int MASKBITS = 31;  // bits of a recorder strip's mask word that a value can hold

// SRC_GROUP is not in this list. Partners of a fixed group are set with that source, so their own
// setters stop here and do not spread to the group again.
bool usersource(CHANGE_SOURCE source) {
  return source == SRC_INTERN || source == SRC_UI || source == SRC_GRC;
}

// The target a key list names for the member's keyword, 0 when none.
int keyedtype(const SPREADKEY* keys, const AOBJECT* member) {
  // A type outside the table has no keyword to compare. The 0 returned here makes spreadplaces
  // skip the target, as it does for a keyword that the list does not name.
  if (member->type <= 0 || member->type >= OBJTYPE_COUNT) return 0;
  const char* keyword = objtype(member->type).keyword;
  for (const SPREADKEY* k = keys; k->keyword != nullptr; k++) {
    if (std::strcmp(k->keyword, keyword) == 0) return k->type;
  }
  return 0;
}

// The type a place reaches for this member: the key list's, the row's type, or with
// SPREAD_SAMEKEYWORD the sibling of that type with the member's own keyword (-1 when there
// is none).
int targettype(int type, uint8_t flags, const SPREADKEY* keys, const AOBJECT* member) {
  // A key list takes precedence over both the row's type and SPREAD_SAMEKEYWORD. That is why rows
  // with a list can leave their type at 0.
  if (keys != nullptr) return keyedtype(keys, member);
  // A type of 0 is passed back unchanged and means that the row has no such place.
  if ((flags & SPREAD_SAMEKEYWORD) == 0 || type <= 0) return type;
  if (member->type == 0 || member->type >= OBJTYPE_COUNT) return -1;
  // Example: the EQ knob row names SELECT/EQBAND/GAIN. For a member with keyword Q the parent is
  // SELECT/EQBAND, and the lookup asks for its child Q.
  return findobjtype(objtype(type).parent, objtype(member->type).keyword);
}

// The place's target below base.
AOBJECT* placetarget(AOBJECT* base, int type, uint8_t flags, const SPREADCALL& call) {
  if ((flags & SPREAD_OWNINDEX) != 0) {
    return spreadmemberat(base, type, call.indices, call.nindices);
  }
  return spreadmemberat(base, type, nullptr, 0);
}

// The two values differ when the member's store did not take the request as it was, for example
// because the range clamped it.
int32_t copyvalue(uint8_t flags, const SPREADCALL& call) {
  return (flags & SPREAD_REQUESTED) != 0 ? call.requested : call.own;
}

// Copies go through the target's own setter, so whatever that class does on a set happens too. A
// null target is an ordinary case: the place does not exist for this member.
void put(AOBJECT* target, SPREADKIND kind, int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (target == nullptr) return;
  if (kind == SPREAD_FLAG) {
    target->setflag(static_cast<uint8_t>(v), origin, source);
  } else {
    target->setvalue(v, origin, source);
  }
}

// Partners receive the stored value, the original origin instead of call.copy, and SRC_GROUP as
// source. Each partner's setter then does the spreading for its own channel.
void spreadgroup(const SPREADCALL& call, const SPREADROW& row) {
  AOBJECT* member = call.member;
  AOBJECT_SCHAN* channel = call.channel;
  const int32_t own = call.own;
  switch (row.group) {
    case SPREADGROUP_NONE:
      return;
    case SPREADGROUP_FIXED:
      // A negative group means that the member belongs to none. The fixed kind looks at the
      // member's own group, not at that of a role.
      if (!usersource(call.source) || member->group < 0 || !consolestate.groupsenabled()) return;
      forgrouppartners(member->group, member,
                       [&](AOBJECT* m) { m->setvalue(own, call.origin, SRC_GROUP); });
      return;
    case SPREADGROUP_FLAG:
    case SPREADGROUP_ENGINE: {
      // Only changes with source SRC_EXTERN pass. The copies made below carry SRC_GROUP, so a
      // partner's setter returns here and the spread ends after one round.
      if (row.group == SPREADGROUP_ENGINE && call.source != SRC_EXTERN) return;
      // The group may be that of another member of the channel. The EQ gain, for instance, follows
      // the group of the ROLE_EQON member. A channel without that role has no group to follow and
      // the step ends.
      AOBJECT* along = row.grouprole < 0 ? member : chanmember(channel, row.grouprole);
      if (along == nullptr) return;
      if (row.group == SPREADGROUP_ENGINE) {
        // What the engine implements is a fact of each partner channel, not an operator's
        // edit: it follows the group's flag alone, also while GROUP/SUB suspends the groups.
        const int g = along->group;
        // The range test must come first because g indexes groupflags.
        if (g < 0 || g >= GROUP_COUNT || (consolestate.groupflags[g] & GROUPFLAG_EXTERNAL) == 0) return;
      } else if (!consolestate.groupapplies(along->group, call.source)) {
        return;
      }
      // The list being walked is that of `along`, so with a role set m is the partner channel's
      // role member, not the one to change. Its channel is found first, then the counterpart of
      // `member` inside that channel.
      forgrouppartners(along->group, along, [&](AOBJECT* m) {
        if (row.grouprole < 0) {
          m->setvalue(own, call.origin, SRC_GROUP);
          return;
        }
        AOBJECT_SCHAN* partner = spreadowner(m);
        // Partners outside a specific channel have no counterpart. The channel itself is left out
        // because its member already holds the value.
        if (partner == nullptr || partner == channel) return;
        if (AOBJECT* target = spreadpartner(member, channel, partner)) {
          target->setvalue(own, call.origin, SRC_GROUP);
        }
      });
      return;
    }
  }
}

// The recorder strips' mask of a bit-mask place: the member's bit follows the requested
// value.
void putmaskbit(AOBJECT* target, const SPREADCALL& call) {
  // The whole mask is one member of the strip and each indexed member owns one bit of it. Reading,
  // altering and writing back is one step only because spreadvalue holds the console lock.
  if (target == nullptr) return;
  const int bit = call.first();
  // The test has to precede the shift below, which is undefined for a negative count or one of 32
  // and more. A bit out of range leaves the mask untouched.
  if (bit < 0 || bit >= MASKBITS) {
    spreadbound(BOUND_MASKBIT, "recorder strip mask bit", bit);
    return;
  }
  const uint32_t mask = static_cast<uint32_t>(target->getvalue());
  const uint32_t b = 1u << bit;
  // Example with mask 5: a non-zero request for bit 1 gives 7, and a zero request for bit 2 gives
  // 1. The other bits keep their state.
  const uint32_t next = call.requested != 0 ? mask | b : mask & ~b;
  target->setvalue(static_cast<int32_t>(next), call.copy, call.source);
}

// The places of the row, in its order (value: every place; flag: work strips and SELECT).
void spreadplaces(const SPREADCALL& call, const SPREADROW& row) {
  const SPREADKIND kind = call.kind;
  AOBJECT_SCHAN* channel = call.channel;
  for (const SPREADSTEP step : row.order) {
    switch (step) {
      case STEP_END:
        // This leaves the whole walk, not just the switch, so nothing placed after STEP_END in a
        // row's order is reached.
        return;
      case STEP_ORV: {
        if (kind != SPREAD_VALUE) break;
        // The flags are passed as 0, so SPREAD_SAMEKEYWORD has no effect on a recorder place. A
        // place that depends on the keyword needs a key list, as sendorv gives the sends: their ON
        // member has a target and their other keywords do not.
        const int type = targettype(row.orvtype, 0, row.orvkeys, call.member);
        if (type <= 0) break;
        for (int s = 0; s < RECORDER_SECTIONS; s++) {
          // Each section is asked for its own strip of this channel, and a section that has none
          // is passed over without ending the loop.
          AOBJECT* strip = consolestate.channelstrip(channel, s);
          if (strip == nullptr) continue;
          // The mask is looked up without indices, since the member's index selects the bit
          // instead of an element.
          if ((row.orvflags & SPREAD_BITMASK) != 0) {
            putmaskbit(spreadmemberat(strip, type, nullptr, 0), call);
          } else {
            put(placetarget(strip, type, row.orvflags, call), kind, copyvalue(row.orvflags, call),
                call.copy, call.source);
          }
        }
        break;
      }
      case STEP_SELECT: {
        // SELECT has one set of members for the console's selected channel. A copy from a
        // different channel would overwrite what is shown there.
        if (!channelselected(channel)) break;
        // An origin that does not propagate stops here unless the row has SPREADROW_SELECTALWAYS,
        // which the flag row of CLASS_CHNAUXEXIST sets.
        if (!call.origin.propagates() && (row.flags & SPREADROW_SELECTALWAYS) == 0) break;
        // SELECT/FIELD shows one field at a time, so a pan member of another field must not write
        // into it.
        if ((row.flags & SPREADROW_CURFIELD) != 0 && call.first() != consolestate.fieldsel) break;
        // The row's group role serves a second purpose here: an EQ knob's value is copied only
        // when the channel has a ROLE_EQON member. Flags are not held back by this.
        if (kind == SPREAD_VALUE && (row.selectflags & SPREAD_IFROLE) != 0 &&
            chanmember(channel, row.grouprole) == nullptr) {
          break;
        }
        const int type = targettype(row.selecttype, row.selectflags, row.selectkeys, call.member);
        if (type <= 0 || thecore == nullptr) break;
        put(placetarget(thecore->rootobject, type, row.selectflags, call), kind,
            copyvalue(row.selectflags, call), call.copy, call.source);
        break;
      }
      case STEP_WORK: {
        // Most rows serve the strips only while the channel's ROLE_SEL member is on. Rows with
        // SPREAD_NOSELTEST go on to the search for strips directly.
        if ((row.workflags & SPREAD_NOSELTEST) == 0 && !channelshown(channel)) break;
        const int type = targettype(row.worktype, row.workflags, row.workkeys, call.member);
        // A row may have no target type and still need the strips, because its strip function does
        // the work. CLASS_CHNCURAUX is such a row.
        if (type <= 0 && row.strip == nullptr) break;
        // This is the search cursor. It starts at 0 and must live across the loop, or
        // nextshowingstrip would begin again at each call.
        int position = 0;
        while (AOBJECT_WORKCHAN* strip = nextshowingstrip(channel, call.origin, &position)) {
          // The strip function runs for values and flags alike, before the copy to the typed
          // member of the same strip.
          if (row.strip != nullptr) row.strip(call, strip);
          if (type > 0) {
            // Used by the arm row: instead of one setter call, every element of the type on the
            // strip gets change() with the requested value.
            if (kind == SPREAD_VALUE && (row.workflags & SPREAD_EVERYCHANGE) != 0) {
              const int count = spreadcount(strip, type);
              for (int i = 0; i < count; i++) {
                const int index = i;
                if (AOBJECT* e = spreadmemberat(strip, type, &index, 1)) {
                  e->change(call.requested, call.source);
                }
              }
            } else {
              put(placetarget(strip, type, row.workflags, call), kind,
                  copyvalue(row.workflags, call), call.copy, call.source);
            }
          }
          // What follows belongs to value changes only. `continue` moves on to the next strip, not
          // out of the step.
          if (kind != SPREAD_VALUE) continue;
          if ((row.workflags & SPREAD_ATMLAMPS) != 0) updateworkatm(strip);
          // Set by the automation setter when a track leaves Write or Touch for Read. The touch
          // member is cleared and its time stamped with the present counter.
          if ((call.options & SPREADOPT_AUXTOUCH) != 0) {
            if (AOBJECT* touch = spreadmember(strip, typeofpath("WORK/CHAN/AUX/TOUCH"))) {
              touch->change(0, SRC_UI);
              touch->touchtime = perfcounter();
            }
          }
        }
        break;
      }
      case STEP_LOOK:
        // The lamp belongs to the look channel alone, so any other channel leaves it as it is.
        // thecore needs no test below: spreadvalue finds no channel, and never gets here, when it
        // is null.
        if (kind != SPREAD_VALUE || consolestate.lookchannel() != channel) break;
        if (AOBJECT* lamp = thecore->getobject(LOOKLAMP, LOOKLAMP_ELEMENT)) {
          lamp->change(call.requested, SRC_UI);
        }
        break;
      case STEP_GROUP:
        // A flag change stays within the channel and is not passed to group partners.
        if (kind == SPREAD_VALUE) spreadgroup(call, row);
        break;
      case STEP_FURTHER:
        // The function is called for both kinds, so it has to look at call.kind itself where a
        // value and a flag need different handling.
        if (row.further != nullptr) row.further(call);
        break;
    }
  }
}

// Must run after the member's own store, since the caller passes the stored value or flag as
// `own`. The origin for copies is derived once from the channel here and is then the same for the
// channel's own places.
SPREADCALL makecall(AOBJECT* member, AOBJECT_SCHAN* channel, SPREADKIND kind, int32_t requested,
                    int32_t own, CHANGE_ORIGIN origin, CHANGE_SOURCE source, uint32_t options) {
  // The values are positional and have to follow the field order of SPREADCALL. The index count
  // starts at 0 and is filled in just below, once the call has an array to write to.
  SPREADCALL call{member, channel, kind,  requested, own, origin, origin.usemx(channel),
                  source, {0, 0},  0,    options};
  call.nindices = spreadindices(member, channel, call.indices);
  return call;
}

// One mark for each kind of bound, false at start and never reset, so a fault that repeats on
// every change fills no log.
std::atomic<bool> boundtraced[BOUND_COUNT];

}  // namespace

// Returns null for a class without a row. The first match wins, so a second row for the same class
// would have no effect.
const SPREADROW* spreadrow(int classcode) {
  for (const SPREADROW& row : spreadrows) {
    if (row.classcode == classcode) return &row;
  }
  return nullptr;
}

// A flag row replaces the value row as a whole; the two are not merged. Classes without one use
// their value row for both, and the result can still be null.
const SPREADROW* spreadflagrow(int classcode) {
  for (const SPREADROW& row : spreadflagrows) {
    if (row.classcode == classcode) return &row;
  }
  return spreadrow(classcode);
}

// The cast is valid only after isspecificchannel() has said yes. With null, spreadvalue and
// spreadflag store the member and copy nothing.
AOBJECT_SCHAN* spreadowner(AOBJECT* member) {
  AOBJECT* owner = ownerchannel(member);
  return owner != nullptr && owner->isspecificchannel() ? static_cast<AOBJECT_SCHAN*>(owner)
                                                        : nullptr;
}

bool channelshown(AOBJECT_SCHAN* channel) {
  AOBJECT* sel = chanmember(channel, ROLE_SEL);
  return sel != nullptr && sel->getvalue() != 0;
}

// Number and type must both match, as the number alone does not tell channels of different types
// apart. A negative number means that no channel is selected.
bool channelselected(AOBJECT_SCHAN* channel) {
  return channel != nullptr && consolestate.selchan.number >= 0 &&
         consolestate.selchan.number == channel->index &&
         consolestate.selchan.type == channel->chantype();
}

AOBJECT* spreadmember(AOBJECT* base, int type, int index) {
  return spreadmemberat(base, type, &index, 1);
}

// Finds the member of `type` below base, however many levels lie between them. Null results for a
// null base, a type outside the table, a type that is not below base, or a member missing on the
// way. Indices run outermost first.
AOBJECT* spreadmemberat(AOBJECT* base, int type, const int* indices, int n) {
  if (base == nullptr || type <= 0 || type >= OBJTYPE_COUNT) return nullptr;
  // A member of base's own type, the most frequent lookup: its slot, the last index when it
  // is numbered.
  const OBJTYPE& row = objtype(type);
  if (row.parent == base->type) {
    // With two indices and one numbered level, the last index is used: {2, 5} gives element 5. No
    // index at all gives element 0.
    const bool numbered = (row.flags & OBJFLAG_NUMBERED) != 0 && n > 0;
    return base->member(row.slot, numbered ? indices[n - 1] : 0);
  }
  // The chain of types from `type` up to base's type, at most four levels.
  int chain[OBJTYPE_MAXDEPTH];
  int depth = 0;
  // The loop compares with base's type before it tests for t <= 0, so a base whose own type is 0
  // can still be reached.
  for (int t = type; t != base->type; t = objtype(t).parent) {
    // Either the top was passed without meeting base's type, or the chain array is full. Both mean
    // that the type cannot be reached from base.
    if (t <= 0 || depth == OBJTYPE_MAXDEPTH) return nullptr;
    chain[depth++] = t;
  }
  // chain[0] is the innermost level; the innermost numbered level takes the last index.
  int next = n - 1;
  // Levels that get no index stay at 0, both the unnumbered ones and numbered ones for which the
  // caller gave too few.
  int index[OBJTYPE_MAXDEPTH] = {};
  for (int k = 0; k < depth; k++) {
    // Indices are dealt from the last backwards while the chain runs outwards. If only the outer
    // of two levels is numbered, a single index {2} passes by the inner level and lands on the
    // outer one.
    if ((objtype(chain[k]).flags & OBJFLAG_NUMBERED) != 0 && next >= 0) index[k] = indices[next--];
  }
  AOBJECT* o = base;
  // The chain was built from the inside out, so it is walked in reverse, from base's direct child
  // down. A null member ends the walk and is returned.
  for (int k = depth - 1; k >= 0 && o != nullptr; k--) o = o->member(objtype(chain[k]).slot, index[k]);
  return o;
}

// Collects the numbered levels between the member and its channel. The channel itself is excluded,
// since copies go to places that have their own way of being found for it. The array must have
// room for SPREAD_MAXINDICES entries.
int spreadindices(AOBJECT* member, AOBJECT* channel, int* indices) {
  int found[OBJTYPE_MAXDEPTH];
  int n = 0;
  for (AOBJECT* o = member; o != nullptr && o != channel && n < OBJTYPE_MAXDEPTH; o = o->parent) {
    if (o->type > 0 && o->type < OBJTYPE_COUNT &&
        (objtype(o->type).flags & OBJFLAG_NUMBERED) != 0) {
      found[n++] = o->index;
    }
  }
  // found runs innermost first; the result outermost first, the innermost ones kept.
  const int kept = n < SPREAD_MAXINDICES ? n : SPREAD_MAXINDICES;
  // Example with room for two: found {7, 2, 1} keeps 7 and 2 and returns them as {2, 7}. The
  // outermost level is the one dropped.
  for (int i = 0; i < kept; i++) indices[i] = found[kept - 1 - i];
  return kept;
}

int spreadcount(AOBJECT* base, int type) {
  if (base == nullptr || type <= 0 || type >= OBJTYPE_COUNT) return 0;
  const int parenttype = objtype(type).parent;
  // A type more than one level below base is counted in its direct parent, which has to be found
  // first.
  AOBJECT* parent = parenttype == base->type ? base : spreadmember(base, parenttype);
  const int slot = objtype(type).slot;
  if (parent == nullptr || slot < 0 || slot >= parent->nmembers) return 0;
  return parent->membercount[slot];
}

AOBJECT* spreadpartner(AOBJECT* member, AOBJECT_SCHAN* channel, AOBJECT_SCHAN* partner) {
  return mirrorcounterpart(member, channel, partner);
}

// Call it in a loop with the same position until it returns null. The strip that the change came
// from is passed over, so a change does not come back to its source.
AOBJECT_WORKCHAN* nextshowingstrip(AOBJECT_SCHAN* channel, CHANGE_ORIGIN origin, int* position) {
  if (channel == nullptr) return nullptr;
  const int type = channel->chantype();
  while (AOBJECT_WORKCHAN* strip = consolestate.findworkstrip(type, channel->index, position)) {
    if (origin.notfrom(strip)) return strip;
  }
  return nullptr;
}

// Walks a ring that starts at the group's head and calls fn for each member but `except`. An empty
// group or a number out of range calls nothing.
void forgroupmembers(int g, const AOBJECT* except, void (*fn)(AOBJECT*, void*), void* context) {
  if (g < 0 || g >= GROUP_COUNT) return;
  AOBJECT* head = consolestate.groupheads[g];
  int steps = 0;
  // A null link also ends the walk, and the step limit ends it should the links never lead back to
  // the head.
  for (AOBJECT* o = head; o != nullptr && steps < 100000; steps++) {
    // The link is read before the call, so the walk can go on even if fn changes the links of o.
    AOBJECT* next = o->nextingroup;
    if (o != except) fn(o, context);
    o = next;
    if (o == head) break;
  }
}

void spreadbound(SPREADBOUND kind, const char* what, int index) {
  if (kind < 0 || kind >= BOUND_COUNT) return;
  // exchange sets the mark and returns the old state in one step. Of several threads arriving
  // together, only one sees false and writes the trace.
  if (boundtraced[kind].exchange(true, std::memory_order_acq_rel)) return;
  trace("Skipped %.128s %d: outside its table", what != nullptr ? what : "", index);
}

bool spreadboundtraced(SPREADBOUND kind) {
  return kind >= 0 && kind < BOUND_COUNT && boundtraced[kind].load(std::memory_order_acquire);
}

// The common path of the value setters: store, find the channel, then copy. It returns true in
// every case, also when the member has no channel and nothing was copied.
bool spreadvalue(AOBJECT* member, const SPREADROW& row, int32_t value, CHANGE_ORIGIN origin,
                 CHANGE_SOURCE source, uint32_t options) {
  COREHOLD hold;
  // The qualified call stores through the base class. A plain setvalue would enter the overriding
  // setter that led here and recurse without end.
  member->AOBJECT::setvalue(value, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(member) : nullptr;
  if (channel == nullptr) return true;
  if ((row.flags & SPREADROW_GROUPLEDS) != 0) consolestate.refreshgroupleds(channel);
  // getvalue() is read after the store above, so `own` is what the member really holds and `value`
  // remains the request.
  const SPREADCALL call = makecall(member, channel, SPREAD_VALUE, value, member->getvalue(),
                                   origin, source, options);
  // The row's first step runs before any place has been reached.
  if (row.first != nullptr) row.first(call);
  spreadplaces(call, row);
  return true;
}

// Same course as spreadvalue, but without the row's first step and without the group LED refresh,
// even for a row with SPREADROW_GROUPLEDS.
bool spreadflag(AOBJECT* member, const SPREADROW& row, uint8_t flag, CHANGE_ORIGIN origin,
                CHANGE_SOURCE source) {
  COREHOLD hold;
  member->AOBJECT::setflag(flag, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(member) : nullptr;
  if (channel == nullptr) return true;
  const SPREADCALL call =
      makecall(member, channel, SPREAD_FLAG, flag, member->flag, origin, source, 0);
  spreadplaces(call, row);
  return true;
}

// The mode is stored on the member, then shown in two ways: SELECT gets the mode itself or
// AUTOMODE_MIXED, while the work strips are only told to update their automation display.
bool spreadautomode(AOBJECT* member, int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source,
                    int selecttype, int mixedrole, bool ordinaryonly) {
  COREHOLD hold;
  member->AOBJECT::setautomode(mode, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(member) : nullptr;
  if (channel == nullptr) return true;
  consolestate.refreshgroupleds(channel);
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  if (selecttype > 0 && origin.propagates() && channelselected(channel)) {
    int32_t shown = mode;
    // A negative mixedrole turns the comparison off. With ordinaryonly set, it is made for
    // CHANTYPE_CHANNEL alone and other types show the plain mode.
    if (mixedrole >= 0 && (!ordinaryonly || channel->chantype() == CHANTYPE_CHANNEL)) {
      AOBJECT* other = chanmember(channel, mixedrole);
      // Example: the on key goes to Read while the fader stays in Write, so the shared place shows
      // AUTOMODE_MIXED. When both agree, or there is no other member, it shows the mode.
      if (other != nullptr && other->automode != mode) shown = AUTOMODE_MIXED;
    }
    int indices[SPREAD_MAXINDICES];
    const int n = spreadindices(member, channel, indices);
    if (AOBJECT* target = spreadmemberat(thecore->rootobject, selecttype, indices, n)) {
      target->setautomode(shown, copy, source);
    }
  }
  // This part does not ask whether the origin propagates; it depends only on the channel being
  // shown.
  if (channelshown(channel)) {
    int position = 0;
    while (AOBJECT_WORKCHAN* strip = nextshowingstrip(channel, origin, &position)) {
      updateworkatm(strip);
    }
  }
  return true;
}

// Recalls a value as an edit from the user interface: the touch is set first and the value changed
// after it, both with SRC_UI.
void spreadrecall(AOBJECT* member, int32_t value) {
  member->changetouch(1, SRC_UI);
  member->change(value, SRC_UI);
}

// ---- The setters of the table's classes ----

bool AOBJECT_CHNONBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNONBTN), value, origin, source);
}
bool AOBJECT_CHNONBTN::setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  // The on key reports its mode on SELECT/LEVEL, not on a place of its own. The comparison with
  // ROLE_LEVEL is therefore needed to show when key and fader differ.
  return spreadautomode(this, mode, origin, source, typeofpath("SELECT/LEVEL"), ROLE_LEVEL,
                        false);
}

// The solo count moves only when the stored value goes between 0 and another value: a set
// that the range clamps or a timed change holds changes nothing and counts nothing.
bool AOBJECT_CHNSOLOBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  // spreadvalue takes the lock again by itself. It is held from here so that the two reads of the
  // value and the count below form one step with the store.
  COREHOLD hold;
  const bool before = getvalue() != 0;
  spreadvalue(this, rowof(CLASS_CHNSOLOBTN), value, origin, source);
  const bool after = getvalue() != 0;
  if (before == after) return true;
  CONSOLESTATE& cs = consolestate;
  if (after) {
    // The LEDs change only at the ends of the count: going from 0 to 1 lights them, 1 to 2 leaves
    // them, and 1 back to 0 puts them out. A negative count is treated as 0.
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
// Unlike the value, which is copied as requested on a REQ place, the flag's copy also follows the
// row: the strips get the requested flag and SELECT the stored one.
bool AOBJECT_CHNPHASE::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, rowof(CLASS_CHNPHASE), flag, origin, source);
}

// The row has a single step, STEP_SELECT, so the value is copied only while this channel is the
// selected one.
bool AOBJECT_CHNAB::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNAB), value, origin, source);
}

// A track moved from Write or Touch to Read releases the aux touch of the strips showing it.
bool AOBJECT_CHNATM::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  // Has to be read before spreadvalue, which replaces the stored mode. Afterwards there would be
  // no telling which mode the track came from.
  const int32_t stored = getvalue();
  const bool toread = (stored == AUTOMODE_WRITE || stored == AUTOMODE_TOUCH) &&
                      value == AUTOMODE_READ;
  return spreadvalue(this, rowof(CLASS_CHNATM), value, origin, source,
                     toread ? SPREADOPT_AUXTOUCH : 0);
}
// The strips' automation update and the touch release belong to value changes, so a flag only
// reaches the copies in SELECT and on the strips.
bool AOBJECT_CHNATM::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, rowof(CLASS_CHNATM), flag, origin, source);
}

// The row names no places, so the call stores the value and copies it nowhere.
bool AOBJECT_CHNSOLOSAFE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNSOLOSAFE), value, origin, source);
}

bool AOBJECT_CHNROUTEBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNROUTEBTN), value, origin, source);
}
// Only the value is changed; unlike spreadrecall, it sets no touch.
void AOBJECT_CHNROUTEBTN::recall(AOBJECT*, int32_t value) { change(value, SRC_UI); }

// The value is stored before the places are walked. channelshown reads the ROLE_SEL member's
// value, which decides for many other rows whether the work strips are served.
bool AOBJECT_CHNSELBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNSELBTN), value, origin, source);
}

bool AOBJECT_CHNEQBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNEQBTN), value, origin, source);
}
// Of the row's four steps a flag takes two, the work strips and SELECT. The recorder strip and the
// group are for values.
bool AOBJECT_CHNEQBTN::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, rowof(CLASS_CHNEQBTN), flag, origin, source);
}
// With -1 as the mixed role there is no second member to compare, so SELECT/EQON shows the mode as
// given.
bool AOBJECT_CHNEQBTN::setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadautomode(this, mode, origin, source, typeofpath("SELECT/EQON"), -1, false);
}

// The partners come from the group of the channel's EQ key, because the row names ROLE_EQON; the
// gain's own group is not consulted.
bool AOBJECT_CHANEQGAIN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHANEQGAIN), value, origin, source);
}

// Only a change with source SRC_EXTERN goes on to the group, and the group is that of the
// ROLE_LEVEL member.
bool AOBJECT_CHNEQEXIST::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNEQEXIST), value, origin, source);
}

bool AOBJECT_CHNDYNEXIST::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNDYNEXIST), value, origin, source);
}

// Both places take the requested value, so they follow the request even where the member's store
// kept another value.
bool AOBJECT_CHNFLDEXIST::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNFLDEXIST), value, origin, source);
}
bool AOBJECT_CHNFLDEXIST::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, rowof(CLASS_CHNFLDEXIST), flag, origin, source);
}

bool AOBJECT_CHNFLDOK::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, rowof(CLASS_CHNFLDOK), value, origin, source);
}
