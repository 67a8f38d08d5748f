// Bodies of the channel's EQ, dynamics and engine-indicator members beyond their spread
// rows (objects/spread.h): the work strips' EQ display, the dynamics link mask, the views
// that depend on what the engine implements, the EQ shading through the band map, the aux
// existence, the touches (auto-touch and the group) and the recall of a memorised value.
#include <cstring>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/pots.h"
#include "objects/spread.h"
#include "objects/spreadsteps.h"
#include "objects/workeq.h"

namespace {

// The kind bit of an EQ band member for the work strips' EQ display.
struct EQKIND {
  // Compared whole and case-sensitively with the keyword of the member's object type, so it must
  // be spelled as the type table spells it.
  const char* keyword;
  // One distinct power of two per kind, so several kinds fit in one mask: GAIN with Q is 2 + 8 =
  // 10.
  int bit;
};
constexpr EQKIND eqkinds[] = {
    {"ON", 1}, {"GAIN", 2}, {"FREQUENCY", 4}, {"Q", 8}, {"EQTYPE", 16},
};

// Finds the bit through the keyword of the member's type rather than the type number, so one table
// serves members of differing paths. A type that is out of range or has no matching keyword yields
// 0.
int eqkindbit(const AOBJECT* member) {
  // Must come before the objtype() lookup, which is only reached with a type from 1 to
  // OBJTYPE_COUNT - 1.
  if (member->type <= 0 || member->type >= OBJTYPE_COUNT) return 0;
  const char* keyword = objtype(member->type).keyword;
  for (const EQKIND& k : eqkinds) {
    if (std::strcmp(k.keyword, keyword) == 0) return k.bit;
  }
  return 0;
}

constexpr int SELEQBAND = typeofpath("SELECT/EQBAND");
constexpr int SELEQON = typeofpath("SELECT/EQON");
constexpr int SELDYN = typeofpath("SELECT/DYN");
constexpr int SELDYNON = typeofpath("SELECT/DYN/ON");
constexpr int SELDYNPARM = typeofpath("SELECT/DYN/PARM");
constexpr int SELEQSHADE = typeofpath("SELECT/EQSHADE");
constexpr int WORKEQBAND = typeofpath("WORK/CHAN/EQBAND");
constexpr int WORKEQSHADE = typeofpath("WORK/CHAN/EQSHADE");
constexpr int WORKAUXSEL = typeofpath("WORK/CHAN/AUX/SEL");
constexpr int WORKAUXON = typeofpath("WORK/CHAN/AUX/ON");
constexpr int WORKAUXAUXON = typeofpath("WORK/CHAN/AUX/AUXON");
constexpr int WORKPICTURE = typeofpath("WORK/CHAN/PICTURE");
// The members of a SELECT band that are redrawn when the existence of the EQ changes. EQON is not
// per band and is refreshed separately.
constexpr int SELEQBANDKNOBS[] = {
    typeofpath("SELECT/EQBAND/GAIN"), typeofpath("SELECT/EQBAND/FREQUENCY"),
    typeofpath("SELECT/EQBAND/Q"),    typeofpath("SELECT/EQBAND/ON"),
    typeofpath("SELECT/EQBAND/EQTYPE"),
};
// The subset whose shading is refreshed with a band's shade; ON and EQTYPE are left out.
constexpr int SELEQSHADED[] = {
    typeofpath("SELECT/EQBAND/GAIN"), typeofpath("SELECT/EQBAND/FREQUENCY"),
    typeofpath("SELECT/EQBAND/Q"),
};

// Returns null while there is no core, so callers have to test the result or hand it to refresh(),
// which accepts null.
AOBJECT* selectobject(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}
// Zero without a core, which makes the band loops below run no pass at all.
int selectcount(int type) { return thecore != nullptr ? thecore->countobjects(type) : 0; }

void refresh(AOBJECT* object, CHANGE_SOURCE source) {
  if (object != nullptr) object->refreshviews(source, false);
}

// Both conditions are needed: the origin must still propagate, and the channel must be selected,
// since otherwise the SELECT section is not showing it.
bool selectshows(const SPREADCALL& call) {
  return call.origin.propagates() && channelselected(call.channel);
}

// Touch of an EQ member: auto-touch on a touch, the base settouch, then along the EQ key's
// group the same member of every other channel (source GROUP). Console lock held.
void eqtouch(AOBJECT* member, int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source,
             bool owngroup) {
  // Only state 1 switches auto-touch on; a release does not switch it off here.
  if (state == 1) consolestate.setautotouch(true);
  // The qualified call is essential: the settouch overrides of the EQ classes call this function,
  // so a virtual call would recurse without end.
  member->AOBJECT::settouch(state, origin, source);
  if (thecore == nullptr) return;
  AOBJECT_SCHAN* channel = spreadowner(member);
  if (channel == nullptr) return;
  // With owngroup the touched member carries the group itself. Otherwise the channel's EQON member
  // carries it on behalf of the EQ's other members, and its partners only serve to find the other
  // channels.
  AOBJECT* along = owngroup ? member : chanmember(channel, ROLE_EQON);
  if (along == nullptr || !consolestate.groupapplies(along->group, source)) return;
  forgrouppartners(along->group, along, [&](AOBJECT* m) {
    if (owngroup) {
      m->settouch(state, origin, SRC_GROUP);
      return;
    }
    AOBJECT_SCHAN* partner = spreadowner(m);
    // The touched channel was already served by the base settouch above.
    if (partner == nullptr || partner == channel) return;
    // Translates the touched member into its counterpart in the partner's channel; a channel that
    // has no counterpart is passed over.
    if (AOBJECT* target = spreadpartner(member, channel, partner)) {
      target->settouch(state, origin, SRC_GROUP);
    }
  });
}

// The linked bands of a dynamics parameter: every band i but the member's own whose bit is
// set in the mask, its parameter of the member's index. Mask bits past 31 do not exist.
template <class FN>
void forlinkedbands(AOBJECT_CHANDYN* member, FN fn) {
  AOBJECT_SCHAN* channel = spreadowner(member);
  if (channel == nullptr || member->linkmask == 0) return;
  int indices[SPREAD_MAXINDICES];
  const int n = spreadindices(member, channel, indices);
  // The first index is the band and the second the parameter within it, so both must be present
  // before they are used below.
  if (n < 2) return;
  const int band = indices[0];
  const int bands = changroupcount(channel, ROLE_DYN);
  // Unsigned, so that bit 31 can be tested like the others. The loop stops at 32 because shifting
  // a 32-bit value that far is undefined.
  const uint32_t mask = static_cast<uint32_t>(member->linkmask);
  for (int i = 0; i < bands && i < 32; i++) {
    // For example, with four bands, own band 1 and mask 11 (bits 0, 1 and 3), fn gets bands 0 and
    // 3: band 1 is the member's own and bit 2 is clear.
    if (i == band || (mask & (1u << i)) == 0) continue;
    AOBJECT* unit = changroup(channel, ROLE_DYN, i);
    const int parm = indices[1];
    if (AOBJECT* target = spreadmemberat(unit, member->type, &parm, 1)) fn(target);
  }
}

}  // namespace

// ---- Class steps of the rows ----

void spreadstep_eqdisplay(const SPREADCALL& call) {
  if (call.kind != SPREAD_VALUE) return;
  propagateeqbands(call.channel, call.copy, call.source, eqkindbit(call.member));
  updateeqmore(call.channel, call.copy, call.source);
}

void spreadstep_dynlinks(const SPREADCALL& call) {
  // The values passed on below carry SRC_GROUP and so are not passed on a second time. Without
  // this test, bands linked to each other could keep setting one another.
  if (call.kind != SPREAD_VALUE || call.source == SRC_GROUP) return;
  auto* member = dynamic_cast<AOBJECT_CHANDYN*>(call.member);
  if (member == nullptr) return;
  forlinkedbands(member, [&](AOBJECT* target) {
    target->setvalue(call.requested, call.origin, SRC_GROUP);
  });
}

void spreadstep_dynpicture(const SPREADCALL&, AOBJECT_WORKCHAN* strip) {
  consolestate.refreshworkpicture(strip, false);
}

// Redraws the knobs of every SELECT band, whichever member the call is for, and writes no value.
void spreadstep_eqexistviews(const SPREADCALL& call) {
  if (call.kind != SPREAD_VALUE || !selectshows(call)) return;
  const int bands = selectcount(SELEQBAND);
  for (int b = 0; b < bands; b++) {
    for (int type : SELEQBANDKNOBS) refresh(selectobject(type, b), call.source);
  }
  refresh(selectobject(SELEQON), call.source);
}

void spreadstep_dynexistviews(const SPREADCALL& call) {
  if (call.kind != SPREAD_VALUE || !selectshows(call)) return;
  const int bands = selectcount(SELDYN);
  for (int b = 0; b < bands; b++) {
    refresh(selectobject(SELDYNON, b), call.source);
    AOBJECT* band = selectobject(SELDYN, b);
    const int parms = spreadcount(band, SELDYNPARM);
    for (int j = 0; j < parms; j++) refresh(spreadmemberat(band, SELDYNPARM, &j, 1), call.source);
  }
}

// Looks up which band each strip position currently shows and sets the shade only where it is this
// one. If positions 0 to 3 show bands 2 to 5, a call for band 3 reaches position 1 alone. The
// search does not stop at a match, so a band shown twice is set twice.
void spreadstep_eqshadestrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip) {
  if (call.kind != SPREAD_VALUE) return;
  const int band = call.first();
  const int positions = spreadcount(strip, WORKEQBAND);
  const int shades = spreadcount(strip, WORKEQSHADE);
  // Bounded by both counts, as a position needs a band and a shade to be served.
  for (int i = 0; i < positions && i < shades; i++) {
    if (workband(call.channel, strip, i) != band) continue;
    if (AOBJECT* shade = spreadmemberat(strip, WORKEQSHADE, &i, 1)) {
      shade->setvalue(call.own, call.copy, call.source);
    }
  }
}

void spreadstep_eqshading(const SPREADCALL& call) {
  if (call.kind != SPREAD_VALUE || !selectshows(call)) return;
  const int band = call.first();
  // Without a shade object for this band in the SELECT section, its knobs are left alone.
  if (selectobject(SELEQSHADE, band) == nullptr) return;
  for (int type : SELEQSHADED) {
    if (AOBJECT* o = selectobject(type, band)) o->refreshshading(call.source);
  }
}

// Gives the strip's aux members the value they already have. The value stays the same, but
// setvalue runs again with the call's copy origin and source.
void spreadstep_auxexiststrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip) {
  if (call.kind != SPREAD_VALUE) return;
  for (int type : {WORKAUXSEL, WORKAUXON}) {
    const int n = spreadcount(strip, type);
    for (int i = 0; i < n; i++) {
      if (AOBJECT* o = spreadmemberat(strip, type, &i, 1)) {
        o->setvalue(o->getvalue(), call.copy, call.source);
      }
    }
  }
  // Looked up without an index, unlike the two types above: it belongs to the strip as a whole.
  if (AOBJECT* on = spreadmemberat(strip, WORKAUXAUXON, nullptr, 0)) {
    on->setvalue(on->getvalue(), call.copy, call.source);
  }
}

// ---- Setters of the classes ----

bool AOBJECT_CHANEQON::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  // The row is dereferenced at once, so the class must keep its entry in the spread table.
  return spreadvalue(this, *spreadrow(CLASS_CHANEQON), value, origin, source);
}
void AOBJECT_CHANEQON::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  // Taken before eqtouch, which needs it, and kept until the partners in the group have been
  // touched too.
  COREHOLD hold;
  eqtouch(this, state, origin, source, false);
}
void AOBJECT_CHANEQON::recall(AOBJECT*, int32_t value) { spreadrecall(this, value); }

bool AOBJECT_CHANEQKNOB::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, *spreadrow(CLASS_CHANEQKNOB), value, origin, source);
}
bool AOBJECT_CHANEQKNOB::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, *spreadflagrow(CLASS_CHANEQKNOB), flag, origin, source);
}
void AOBJECT_CHANEQKNOB::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  eqtouch(this, state, origin, source, false);
}
void AOBJECT_CHANEQKNOB::recall(AOBJECT*, int32_t value) { spreadrecall(this, value); }

void AOBJECT_CHNEQBTN::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  // The button is itself the group's member, so its partners are touched directly and not by way
  // of EQON.
  eqtouch(this, state, origin, source, true);
}
void AOBJECT_CHNEQBTN::recall(AOBJECT*, int32_t value) { spreadrecall(this, value); }

void AOBJECT_CHANEQGAIN::recall(AOBJECT*, int32_t value) { spreadrecall(this, value); }

bool AOBJECT_CHANDYNON::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, *spreadrow(CLASS_CHANDYNON), value, origin, source);
}
bool AOBJECT_CHANDYNON::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, *spreadflagrow(CLASS_CHANDYNON), flag, origin, source);
}
bool AOBJECT_CHANDYNON::setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadautomode(this, mode, origin, source, SELDYNON, -1, false);
}
void AOBJECT_CHANDYNON::recall(AOBJECT*, int32_t value) { spreadrecall(this, value); }

bool AOBJECT_CHANDYN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, *spreadrow(CLASS_CHANDYN), value, origin, source);
}
bool AOBJECT_CHANDYN::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, *spreadflagrow(CLASS_CHANDYN), flag, origin, source);
}
void AOBJECT_CHANDYN::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::settouch(state, origin, source);
  // Linked bands are touched with SRC_GROUP and stop here after their base settouch. Otherwise two
  // bands linked to each other would touch back and forth without end.
  if (source == SRC_GROUP || thecore == nullptr) return;
  forlinkedbands(this, [&](AOBJECT* target) { target->settouch(state, origin, SRC_GROUP); });
}
void AOBJECT_CHANDYN::recall(AOBJECT*, int32_t value) { spreadrecall(this, value); }

bool AOBJECT_CHNEQSHADE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, *spreadrow(CLASS_CHNEQSHADE), value, origin, source);
}

bool AOBJECT_CHNAUXEXIST::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, *spreadrow(CLASS_CHNAUXEXIST), value, origin, source);
}
bool AOBJECT_CHNAUXEXIST::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, *spreadflagrow(CLASS_CHNAUXEXIST), flag, origin, source);
}
