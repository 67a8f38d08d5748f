// Bodies of the channel's sound-field, stem and aux-send members beyond their spread rows
// (objects/spread.h): linked fields, the field a work strip shows, the stem indicators and
// SELECT/CURFLD's summary, the field links of ANCIL/LOWER/PANLINK, the work strips' send
// section, the current send and bank.
#include <cstring>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "core/aobject.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/mirror.h"
#include "objects/pots.h"
#include "objects/select.h"
#include "objects/selected.h"
#include "objects/spread.h"
#include "objects/spreadsteps.h"

namespace {

// ---- Field members ----

// The kinds of a field member, found by its keyword within the field.
enum FIELDKIND : int {
  FIELD_NONE = -1,
  FIELD_ON,
  FIELD_TYPE,
  FIELD_XPAN,
  FIELD_YPAN,
  FIELD_DIVERGE,
  FIELD_RADIUS,
  FIELD_ANGLE,
  FIELD_SUB,
  FIELD_SPKRON,
};
struct FIELDKEY {
  const char* keyword;
  FIELDKIND kind;
};
constexpr FIELDKEY fieldkeys[] = {
    {"ON", FIELD_ON},       {"TYPE", FIELD_TYPE},     {"XPAN", FIELD_XPAN},
    {"YPAN", FIELD_YPAN},   {"DIVERGE", FIELD_DIVERGE}, {"RADIUS", FIELD_RADIUS},
    {"ANGLE", FIELD_ANGLE}, {"SUB", FIELD_SUB},       {"SPKRON", FIELD_SPKRON},
};

// Engine kinds that keep a channel's field on state themselves: their on/off reports never
// change the console's (kinds 7 and 15, which fold into 3 elsewhere, are not among them).
constexpr int fieldonengines[] = {3, 10};

// The field type shown when no field is on.
constexpr int32_t FIELDTYPE_NONE = 13;
// The last field a field link reaches.
constexpr int LASTLINKEDFIELD = 5;

// Matches the keyword alone, so it suits members already known to belong to a field. The range
// test comes first because the type indexes the object table.
FIELDKIND fieldkind(const AOBJECT* member) {
  if (member->type <= 0 || member->type >= OBJTYPE_COUNT) return FIELD_NONE;
  const char* keyword = objtype(member->type).keyword;
  for (const FIELDKEY& k : fieldkeys) {
    if (std::strcmp(k.keyword, keyword) == 0) return k.kind;
  }
  return FIELD_NONE;
}

bool keepsfieldon(int enginekind) {
  for (int kind : fieldonengines) {
    if (kind == enginekind) return true;
  }
  return false;
}

// A missing object reads as 0, so callers can pass a lookup's result straight in.
int32_t valueof(AOBJECT* object) { return object != nullptr ? object->getvalue() : 0; }

constexpr int WORKXPAN = typeofpath("WORK/CHAN/XPAN");
constexpr int WORKYPAN = typeofpath("WORK/CHAN/YPAN");
constexpr int WORKDIV = typeofpath("WORK/CHAN/DIV");
constexpr int WORKSUB = typeofpath("WORK/CHAN/SUB");
constexpr int WORKSFTYPE = typeofpath("WORK/CHAN/SFTYPE");
constexpr int WORKFLDON = typeofpath("WORK/CHAN/FLDON");
constexpr int WORKFLDNO = typeofpath("WORK/CHAN/FLDNO");
constexpr int SELCURFLD = typeofpath("SELECT/CURFLD");
constexpr int SELCURFLDATM = typeofpath("SELECT/CURFLDATM");
constexpr int STEMIND = typeofpath("ANCIL/LOWER/STEMIND");
constexpr int STEMSLOTS = 6;

AOBJECT* strippart(AOBJECT* strip, int type) { return spreadmemberat(strip, type, nullptr, 0); }

void setpart(AOBJECT* strip, int type, int32_t v, const SPREADCALL& call) {
  if (AOBJECT* o = strippart(strip, type)) o->setvalue(v, call.copy, call.source);
}

// The channel's shown field: the first one that is on; -1 when none is.
int shownfield(AOBJECT_SCHAN* channel) {
  // Scans upwards, so the lowest-numbered field wins: with fields 1 and 3 on, the result is 1.
  const int fields = changroupcount(channel, ROLE_FIELD);
  for (int f = 0; f < fields; f++) {
    if (valueof(channested(channel, ROLE_FIELD_ON, f)) != 0) return f;
  }
  return -1;
}

// ---- Sends ----

enum SENDKIND : int { SEND_NONE = -1, SEND_ON, SEND_INPL, SEND_PRE, SEND_DEST, SEND_LEVEL };
struct SENDKEY {
  const char* keyword;
  SENDKIND kind;
};
constexpr SENDKEY sendkeys[] = {
    {"ON", SEND_ON}, {"INPL", SEND_INPL}, {"PRE", SEND_PRE}, {"DEST", SEND_DEST},
    {"LEVEL", SEND_LEVEL},
};

SENDKIND sendkind(const AOBJECT* member) {
  if (member->type <= 0 || member->type >= OBJTYPE_COUNT) return SEND_NONE;
  const char* keyword = objtype(member->type).keyword;
  for (const SENDKEY& k : sendkeys) {
    if (std::strcmp(k.keyword, keyword) == 0) return k.kind;
  }
  return SEND_NONE;
}

constexpr int AUXSEL = typeofpath("WORK/CHAN/AUX/AUXSEL");
constexpr int AUXBANK = typeofpath("WORK/CHAN/AUX/AUXBANK");
constexpr int AUXLEVEL = typeofpath("WORK/CHAN/AUX/AUXLEVEL");
constexpr int AUXON = typeofpath("WORK/CHAN/AUX/AUXON");
constexpr int AUXPRE = typeofpath("WORK/CHAN/AUX/AUXPRE");
constexpr int AUXINPL = typeofpath("WORK/CHAN/AUX/AUXINPL");
constexpr int AUXSELS = typeofpath("WORK/CHAN/AUX/SEL");
constexpr int AUXONS = typeofpath("WORK/CHAN/AUX/ON");
constexpr int AUXLEVELS = typeofpath("WORK/CHAN/AUX/LEVELS");
constexpr int AUXPRES = typeofpath("WORK/CHAN/AUX/PRES");
constexpr int AUXDESTS = typeofpath("WORK/CHAN/AUX/DESTS");
constexpr int SELAUXON = typeofpath("SELECT/AUXSEND/ON");
constexpr int SELAUXBANK = typeofpath("SELECT/AUXSEND/BANK");
constexpr int SELCURAUX = typeofpath("SELECT/CURAUX");
// Sends in one bank with "18 aux sends" on, and the banks.
constexpr int BANKSENDS = 6;
constexpr int BANKS = 3;

AOBJECT* element(AOBJECT* strip, int type, int i) { return spreadmemberat(strip, type, &i, 1); }

bool sendbanks() { return consoleoptions.aux18 != 0; }

}  // namespace

// ---- Class steps of the rows ----

void spreadstep_fieldlinks(const SPREADCALL& call) {
  // The copies below are written with SRC_GROUP, so this test keeps a linked field from starting
  // another round of copies. Engine reports (SRC_EXTERN) are not passed along the chain either.
  if (call.kind != SPREAD_VALUE || call.source == SRC_GROUP || call.source == SRC_EXTERN) return;
  const FIELDKIND kind = fieldkind(call.member);
  if (kind != FIELD_XPAN && kind != FIELD_YPAN && kind != FIELD_SUB && kind != FIELD_SPKRON) {
    return;
  }
  const int f = call.first();
  // A speaker switch has a second index, the speaker within the field; the other three kinds use
  // element 0.
  const int k = kind == FIELD_SPKRON ? call.last() : 0;
  // The first field of f's chain: back over the boundaries whose link byte is set.
  int start = f;
  while (start > 0) {
    const int boundary = start - 1;
    if (boundary >= FIELDLINKS) {
      spreadbound(BOUND_FIELDLINK, "field link", boundary);
      break;
    }
    if (consolestate.fieldlinks[boundary] == 0) break;
    start--;
  }
  const int fields = changroupcount(call.channel, ROLE_FIELD);
  // Walks up from the start of the chain and stops after the first field whose link byte is clear.
  // With link bytes 0 and 1 set and 2 clear, a change on field 1 starts at field 0, writes fields
  // 0 and 2, skips field 1 itself and ends there.
  for (int i = start; i <= LASTLINKEDFIELD && i < fields; i++) {
    if (i != f) {
      AOBJECT* field = changroup(call.channel, ROLE_FIELD, i);
      if (AOBJECT* target = spreadmemberat(field, call.member->type, &k, 1)) {
        // Linked fields get the requested value itself, so they end up equal to the changed field
        // and do not keep an offset from it.
        target->setvalue(call.requested, call.origin, SRC_GROUP);
      }
    }
    if (i >= FIELDLINKS || consolestate.fieldlinks[i] == 0) break;
  }
}

void spreadstep_fieldstrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip) {
  const FIELDKIND kind = fieldkind(call.member);
  const int f = call.first();
  if (call.kind == SPREAD_FLAG) {
    // Flags follow the console's selected field, fieldsel, whereas the type, on and number values
    // below follow the first field that is on.
    if (f != consolestate.fieldsel) return;
    const int type = kind == FIELD_XPAN      ? WORKXPAN
                     : kind == FIELD_YPAN    ? WORKYPAN
                     : kind == FIELD_DIVERGE ? WORKDIV
                     : kind == FIELD_SUB     ? WORKSUB
                                             : 0;
    if (AOBJECT* o = strippart(strip, type)) {
      o->setflag(static_cast<uint8_t>(call.own), call.copy, call.source);
    }
    return;
  }
  // With no field on, shown is -1 and shownvalue gives 0 for every role, so no field is indexed
  // with -1.
  const int shown = shownfield(call.channel);
  auto shownvalue = [&](int role) {
    return shown >= 0 ? valueof(channested(call.channel, role, shown)) : 0;
  };
  switch (kind) {
    case FIELD_XPAN:
      setpart(strip, WORKXPAN, call.own, call);
      if (AOBJECT* ypan = strippart(strip, WORKYPAN)) ypan->sendhwout(call.source);
      break;
    case FIELD_YPAN:
      setpart(strip, WORKYPAN, call.own, call);
      break;
    case FIELD_TYPE:
    case FIELD_ON:
      // Type, on lamp and field number are worked out together so that they describe one field.
      // With fields 1 and 3 on, the strip gets field 1's type, on 1 and number 1; with none on it
      // gets type 13, on 0 and number 0.
      setpart(strip, WORKSFTYPE, shown >= 0 ? shownvalue(ROLE_FIELD_TYPE) : FIELDTYPE_NONE, call);
      setpart(strip, WORKFLDON, shown >= 0 ? 1 : 0, call);
      setpart(strip, WORKFLDNO, shown >= 0 ? shown : 0, call);
      // Switching a field on or off can change which field is shown, so the pan, divergence and
      // sub controls are loaded again from it. A type change leaves the choice of field alone and
      // skips this.
      if (kind == FIELD_ON) {
        setpart(strip, WORKXPAN, shownvalue(ROLE_FIELD_XPAN), call);
        setpart(strip, WORKYPAN, shownvalue(ROLE_FIELD_YPAN), call);
        setpart(strip, WORKDIV, shownvalue(ROLE_FIELD_DIVERGE), call);
        setpart(strip, WORKSUB, shownvalue(ROLE_FIELD_SUB), call);
      }
      break;
    case FIELD_DIVERGE:
    case FIELD_SUB:
      // With no field on, field 0 stands for the shown one.
      if (f == (shown >= 0 ? shown : 0)) {
        setpart(strip, kind == FIELD_DIVERGE ? WORKDIV : WORKSUB, call.own, call);
      }
      break;
    default:
      break;
  }
}

void spreadstep_fieldstems(const SPREADCALL& call) {
  // The stem indicators belong to the selected channel, so changes on other channels, or with an
  // origin that does not propagate, stop here.
  if (call.kind != SPREAD_VALUE || !call.origin.propagates() || !channelselected(call.channel)) {
    return;
  }
  const FIELDKIND kind = fieldkind(call.member);
  if (kind == FIELD_ON || kind == FIELD_SPKRON) consolestate.updatestems(call.first(), call.copy);
}

void spreadstep_stemsall(const SPREADCALL& call) {
  // Passes -1 where the step above passes a field number, and tests neither the origin nor the
  // channel's selection.
  if (call.kind == SPREAD_VALUE) consolestate.updatestems(-1, call.copy);
}

void spreadstep_sendmeter(const SPREADCALL& call) {
  if (call.kind != SPREAD_VALUE || sendkind(call.member) != SEND_LEVEL) return;
  if (AOBJECT* strip = consolestate.channelstrip(call.channel, 0)) {
    consolestate.orvstripmeter(0, strip->index);
  }
}

void spreadstep_sendstrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip) {
  if (call.kind != SPREAD_VALUE) return;
  const int s = call.first();
  // Current send and bank are read from the strip's own members, not from the channel, so the
  // comparisons below match what this strip is set to.
  const int32_t cur = valueof(strippart(strip, AUXSEL));
  const int32_t bank = valueof(strippart(strip, AUXBANK));
  const bool banks = sendbanks();
  auto put = [&](AOBJECT* o) {
    if (o != nullptr) o->setvalue(call.own, call.copy, call.source);
  };
  switch (sendkind(call.member)) {
    case SEND_LEVEL:
      if (s == cur) put(strippart(strip, AUXLEVEL));
      put(element(strip, AUXLEVELS, s));
      break;
    case SEND_ON: {
      // The on lamps cover one bank at a time. In bank 1, send 8 lands on lamp 8 - 6 = 2, while
      // send 3 gives -3 and lights nothing. Levels and pre switches further down are indexed by
      // the send number itself.
      const int position = banks ? s - BANKSENDS * bank : s;
      int lamps = spreadcount(strip, AUXONS);
      // With banks on, lamps past the sixth are kept out of reach, so a send of the next bank is
      // not written to them.
      if (banks && lamps > BANKSENDS) lamps = BANKSENDS;
      if (position >= 0 && position < lamps) put(element(strip, AUXONS, position));
      if (s == cur) put(strippart(strip, AUXON));
      break;
    }
    case SEND_PRE:
      if (s == cur) put(strippart(strip, AUXPRE));
      put(element(strip, AUXPRES, s));
      break;
    case SEND_INPL:
      if (s == cur) put(strippart(strip, AUXINPL));
      break;
    case SEND_DEST:
      // A strip may have fewer destination elements than the channel has sends; sends beyond them
      // are skipped.
      if (s < spreadcount(strip, AUXDESTS)) put(element(strip, AUXDESTS, s));
      break;
    default:
      break;
  }
}

void spreadstep_curauxstrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip) {
  if (call.kind != SPREAD_VALUE) return;
  const int32_t v = call.requested;
  setpart(strip, AUXSEL, v, call);
  const bool banks = sendbanks();
  AOBJECT* bankmember = chanmember(call.channel, ROLE_CURAUXBANK);
  // Without banks the bank counts as 0, which turns the key test below into a plain comparison
  // with the send number.
  const int32_t bank = banks && bankmember != nullptr ? bankmember->getvalue() : 0;
  const int keys = spreadcount(strip, AUXSELS);
  // With banks on, the loop ends after six keys, because spreadstep_curbankstrip uses the keys
  // from 6 up to show the bank. Send 8 in bank 1 lights key 2.
  for (int i = 0; i < keys && (!banks || i < BANKSENDS); i++) {
    if (AOBJECT* key = element(strip, AUXSELS, i)) {
      key->setvalue(i == v - BANKSENDS * bank ? 1 : 0, call.copy, call.source);
    }
  }
  // A send number outside the channel's range makes the strip's level, on, pre and in-place
  // controls read 0 instead of indexing a send that does not exist.
  const bool has = v >= 0 && v < changroupcount(call.channel, ROLE_AUXSEND);
  auto sendvalue = [&](int role) { return has ? valueof(channested(call.channel, role, v)) : 0; };
  const struct {
    int type;
    int role;
  } controls[] = {{AUXLEVEL, ROLE_AUXSEND_LEVEL},
                  {AUXON, ROLE_AUXSEND_ON},
                  {AUXPRE, ROLE_AUXSEND_PRE},
                  {AUXINPL, ROLE_AUXSEND_INPL}};
  for (const auto& c : controls) {
    AOBJECT* o = strippart(strip, c.type);
    if (o == nullptr) continue;
    if (c.type == AUXLEVEL) {
      // The aux fader passes a fresh change on to the send it shows: the level read from
      // the channel goes in as the channel's own copy, so it is not written back to the
      // send (and from there to the other strips) a second time.
      o->setvalue(sendvalue(c.role), call.copy, call.source);
    } else {
      o->change(sendvalue(c.role), call.source);
    }
  }
}

void spreadstep_curbankstrip(const SPREADCALL& call, AOBJECT_WORKCHAN* strip) {
  if (call.kind != SPREAD_VALUE) return;
  const int32_t v = call.requested;
  const int32_t cur = valueof(strippart(strip, AUXSEL));
  setpart(strip, AUXBANK, v, call);
  const bool banks = sendbanks();
  const int keys = spreadcount(strip, AUXSELS);
  for (int i = 0; i < keys; i++) {
    // Keys 0 to 5 show the current send within the bank and the keys after them show the bank
    // itself. With banks on, bank 1 and send 8, key 2 lights for the send (8 - 6) and key 7 for
    // the bank (1 + 6).
    const bool lit = !banks || i < BANKSENDS ? i == cur - BANKSENDS * v : i == v + BANKSENDS;
    if (AOBJECT* key = element(strip, AUXSELS, i)) {
      key->setvalue(lit ? 1 : 0, call.copy, call.source);
    }
  }
}

void spreadstep_curbankselect(const SPREADCALL& call) {
  // SELECT/AUXSEND/BANK mirrors the selected channel, so a bank change on another channel must not
  // move it.
  if (call.kind != SPREAD_VALUE || !call.origin.propagates() || !channelselected(call.channel)) {
    return;
  }
  if (AOBJECT* bank = thecore->getobject(SELAUXBANK, 0)) bank->change(call.requested, call.source);
}

// ---- Setters of the classes ----

bool AOBJECT_CHNPAN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  // The report is dropped but still answered with true, so the caller sees it as handled while the
  // console keeps its own on state. Changes from other sources, and other members of the field, go
  // on to the spread row.
  if (source == SRC_EXTERN && fieldkind(this) == FIELD_ON &&
      keepsfieldon(workingconfig.enginekind)) {
    return true;
  }
  return spreadvalue(this, *spreadrow(CLASS_CHNPAN), value, origin, source);
}

bool AOBJECT_CHNPAN::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, *spreadflagrow(CLASS_CHNPAN), flag, origin, source);
}

// Sets the mode in stages under one hold of the lock: an engine mode for XPAN first reaches the
// field's on switch, then the member takes its own mode, then the selected channel's stem
// indicators and summary follow, and last the work strips showing the channel.
bool AOBJECT_CHNPAN::setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  const FIELDKIND kind = fieldkind(this);
  int indices[SPREAD_MAXINDICES] = {};
  const int n = channel != nullptr ? spreadindices(this, channel, indices) : 0;
  const int f = n > 0 ? indices[0] : 0;
  if (channel != nullptr && source == SRC_EXTERN && kind == FIELD_XPAN) {
    // Sent on as SRC_GRC, so the on switch does not treat it as an engine report. It then updates
    // the indicators itself, since the code below does that for the on member and not for XPAN.
    if (AOBJECT* on = channested(channel, ROLE_FIELD_ON, f)) on->setautomode(mode, origin, SRC_GRC);
    consolestate.refreshgroupleds(channel);
  }
  AOBJECT::setautomode(mode, origin, source);
  // A member without an owning channel keeps its own mode, but there is nothing further to update.
  if (channel == nullptr) return true;
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  if (origin.propagates() && kind == FIELD_ON && channelselected(channel)) {
    if (AOBJECT_SELCURFLD* curfld = toselcurfld(thecore->getobject(SELCURFLD))) {
      const int indicators = thecore->countobjects(STEMIND);
      // STEMSLOTS limits the index into stemfield and fieldstate, however many indicator objects
      // exist.
      for (int i = 0; i < indicators && i < STEMSLOTS; i++) {
        // There is no break after a match, because more than one indicator may stand for the same
        // field.
        if (consolestate.stemfield[i] != f) continue;
        if (AOBJECT* stem = thecore->getobject(STEMIND, i)) stem->setautomode(mode, copy, source);
        curfld->fieldstate[i] = mode;
      }
      // Comes after the loop so that the new modes are already in fieldstate when the summary is
      // made from curfld.
      curfld->setautomode(curfldsummary(channel, curfld), copy, source);
      if (f == consolestate.fieldsel) {
        if (AOBJECT* atm = thecore->getobject(SELCURFLDATM)) atm->setautomode(mode, copy, source);
      }
    }
  }
  if (channelshown(channel)) {
    int position = 0;
    // The position carries the search from one strip to the next, so it must start at 0 and be
    // left alone in the loop; a null strip ends the walk.
    while (AOBJECT_WORKCHAN* strip = nextshowingstrip(channel, origin, &position)) {
      updateworkatm(strip);
    }
  }
  return true;
}

void AOBJECT_CHNPAN::recall(AOBJECT*, int32_t value) { spreadrecall(this, value); }

// Gives 2 for a field's X and Y pans and 0 for everything else. Members are recognised by their
// slot in the field, and the slot >= 0 test keeps an unknown type's -1 from matching a role the
// channel lacks, which is also -1.
int AOBJECT_CHNPAN::automationkind() {
  AOBJECT_SCHAN* channel = spreadowner(this);
  if (channel == nullptr || channel->roles[ROLE_FIELD] < 0) return 0;
  const int slot = type > 0 && type < OBJTYPE_COUNT ? objtype(type).slot : -1;
  return slot >= 0 &&
                 (slot == channel->roles[ROLE_FIELD_XPAN] || slot == channel->roles[ROLE_FIELD_YPAN])
             ? 2
             : 0;
}

bool AOBJECT_CHNSTEM::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, *spreadrow(CLASS_CHNSTEM), value, origin, source);
}
// Recalls the value as a user change, unlike the pan and aux members, which go through
// spreadrecall.
void AOBJECT_CHNSTEM::recall(AOBJECT*, int32_t value) { change(value, SRC_UI); }

bool AOBJECT_PANLINK::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  const int i = index;
  // The link byte is stored before the values are sent out below, because spreadstep_fieldlinks
  // reads it to decide how far a change travels.
  if (i >= 0 && i < FIELDLINKS) consolestate.fieldlinks[i] = value != 0 ? 1 : 0;
  // Unlinking ends here: the fields keep the values they have and simply stop following each
  // other.
  if (value != 1 || thecore == nullptr) return true;
  const int channels = consolestate.channelcount(CHANTYPE_CHANNEL);
  for (int c = 0; c < channels; c++) {
    AOBJECT_SCHAN* channel = consolestate.channel(CHANTYPE_CHANNEL, c);
    AOBJECT* field = changroup(channel, ROLE_FIELD, i);
    if (field == nullptr) continue;
    // Gives each member its own current value again as a user change, so that field i is the one
    // the others take over when a link is made. These roles and the speaker switches below are the
    // kinds that spreadstep_fieldlinks passes on.
    for (int role : {ROLE_FIELD_XPAN, ROLE_FIELD_YPAN, ROLE_FIELD_SUB}) {
      if (AOBJECT* o = channested(channel, role, i)) o->change(o->getvalue(), SRC_UI);
    }
    const int slot = channel->roles[ROLE_FIELD_SPKRON];
    // A channel type without speaker switches has no valid slot, so the count becomes 0 and the
    // loop does not run.
    const int speakers = slot >= 0 && slot < field->nmembers ? field->membercount[slot] : 0;
    for (int k = 0; k < speakers; k++) {
      if (AOBJECT* o = field->member(slot, k)) o->change(o->getvalue(), SRC_UI);
    }
  }
  return true;
}

bool AOBJECT_CHNAUX::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadvalue(this, *spreadrow(CLASS_CHNAUX), value, origin, source);
}

bool AOBJECT_CHNAUX::setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadflag(this, *spreadflagrow(CLASS_CHNAUX), flag, origin, source);
}

bool AOBJECT_CHNAUX::setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  // The member's own mode is set first, so it is stored even when no channel is found and the rest
  // is skipped.
  AOBJECT::setautomode(mode, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) return true;
  consolestate.refreshgroupleds(channel);
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  if (origin.propagates() && sendkind(this) == SEND_ON && channelselected(channel)) {
    int indices[SPREAD_MAXINDICES] = {};
    // A member with no index of its own counts as send 0.
    const int s = spreadindices(this, channel, indices) > 0 ? indices[0] : 0;
    if (AOBJECT* on = thecore->getobject(SELAUXON, s)) on->setautomode(mode, copy, source);
    if (AOBJECT_SELCURAUX* curaux = toselcuraux(thecore->getobject(SELCURAUX))) {
      // The send number indexes sendmode, so it is checked against the array's size. A send
      // outside it is reported through spreadbound, and the summary is still refreshed afterwards.
      if (s >= 0 && s < SELCURAUX_SENDS) {
        curaux->sendmode[s] = mode;
      } else {
        spreadbound(BOUND_CURAUXSEND, "SELECT/CURAUX send", s);
      }
      curaux->updatestate(source);
    }
  }
  if (channelshown(channel)) {
    int position = 0;
    while (AOBJECT_WORKCHAN* strip = nextshowingstrip(channel, origin, &position)) {
      updateworkatm(strip);
    }
  }
  return true;
}

void AOBJECT_CHNAUX::recall(AOBJECT*, int32_t value) { spreadrecall(this, value); }

bool AOBJECT_CHNCURAUX::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) return AOBJECT::setvalue(value, origin, source);
  // A send the channel does not have is ignored with true and the old choice stays. On a channel
  // without aux sends the count is 0, so every value is refused.
  if (value < 0 || value >= changroupcount(channel, ROLE_AUXSEND)) return true;
  return spreadvalue(this, *spreadrow(CLASS_CHNCURAUX), value, origin, source);
}

bool AOBJECT_CHNCURAUXBANK::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  // Accepts banks 0 to 2 whether or not banks are switched on; a 3 is ignored and still answered
  // with true.
  if (value < 0 || value >= BANKS) return true;
  return spreadvalue(this, *spreadrow(CLASS_CHNCURAUXBANK), value, origin, source);
}
