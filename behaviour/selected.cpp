// Bodies of the selected-channel section's own operations: SELECT/CURAUX's construction and
// its automation summary; the exchange of every SEL* member with the selected channel (one
// routine, one row per class), their steps, touches, presses, captures and recalls; the
// sound-field panner SELECT/FIELD with the X pan's pick-up.
#include "objects/selected.h"

#include <cmath>
#include <cstdint>

#include "config/expr.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/encoder.h"
#include "objects/mirror.h"
#include "objects/pots.h"
#include "objects/select.h"
#include "objects/spread.h"

AOBJECT_SELCURAUX::AOBJECT_SELCURAUX() {
  for (int32_t& mode : sendmode) mode = AUTOMODE_OFF;
}

void AOBJECT_SELCURAUX::updatestate(CHANGE_SOURCE source) {
  constexpr int SENDS = typeofpath("SELECT/AUXSEND");
  constexpr int DEST = typeofpath("SELECT/AUXSEND/DEST");
  int32_t summary = -1;
  const int sends = thecore != nullptr ? thecore->countobjects(SENDS) : 0;
  for (int i = 0; i < sends; i++) {
    if (i >= SELCURAUX_SENDS) {
      spreadbound(BOUND_CURAUXSEND, "SELECT/CURAUX send", i);
      break;
    }
    AOBJECT* dest = thecore->getobject(DEST, i);
    if (dest == nullptr || dest->gettext().isempty() || sendmode[i] == AUTOMODE_OFF) continue;
    if (sendmode[i] == summary) continue;
    summary = summary == -1 ? sendmode[i] : AUTOMODE_MIXED;
  }
  changeautomode(summary == -1 ? AUTOMODE_OFF : summary, source);
}

namespace {

// ---- Dictionary types the section reaches ----
struct SELTYPES {
  int eqband = typeofpath("SELECT/EQBAND");
  int eqbandsel = typeofpath("SELECT/EQBAND/SEL");
  int eqbandon = typeofpath("SELECT/EQBAND/ON");
  int eqgain = typeofpath("SELECT/EQBAND/GAIN");
  int eqfrequency = typeofpath("SELECT/EQBAND/FREQUENCY");
  int eqq = typeofpath("SELECT/EQBAND/Q");
  int eqtype = typeofpath("SELECT/EQBAND/EQTYPE");
  int eqgraph = typeofpath("SELECT/EQGRAPH");
  int dyn = typeofpath("SELECT/DYN");
  int dynsel = typeofpath("SELECT/DYN/SEL");
  int dynparm = typeofpath("SELECT/DYN/PARM");
  int dynmeterx = typeofpath("SELECT/DYN/METERX");
  int auxsend = typeofpath("SELECT/AUXSEND");
  int auxsel = typeofpath("SELECT/AUXSEND/SEL");
  int auxbank = typeofpath("SELECT/AUXSEND/BANK");
  int auxon = typeofpath("SELECT/AUXSEND/ON");
  int auxlevel = typeofpath("SELECT/AUXSEND/LEVEL");
  int auxdest = typeofpath("SELECT/AUXSEND/DEST");
  int route = typeofpath("SELECT/ROUTE");
  int routesel = typeofpath("SELECT/ROUTESEL");
  int fieldon = typeofpath("SELECT/FIELD/ON");
  int fieldtype = typeofpath("SELECT/FIELD/TYPE");
  int xpan = typeofpath("SELECT/FIELD/XPAN");
  int ypan = typeofpath("SELECT/FIELD/YPAN");
  int diverge = typeofpath("SELECT/FIELD/DIVERGE");
  int radius = typeofpath("SELECT/FIELD/RADIUS");
  int angle = typeofpath("SELECT/FIELD/ANGLE");
  int sub = typeofpath("SELECT/FIELD/SUB");
  int spkron = typeofpath("SELECT/FIELD/SPKRON");
  int sftype = typeofpath("PANEL/SFTYPE");
  int hlock = typeofpath("ANCIL/LOWER/HLOCK");
  int modifkey = typeofpath("MONLOWER/MODIF/KEY");
};
constexpr SELTYPES seltypes;

// The SELECT/MIC members and the channel's MIC members they stand for.
struct MICROLE {
  int type;
  int role;
};
constexpr MICROLE microles[] = {
    {typeofpath("SELECT/MIC/ANALGAIN"), ROLE_MIC_ANALGAIN},
    {typeofpath("SELECT/MIC/IPHASE"), ROLE_MIC_IPHASE},
    {typeofpath("SELECT/MIC/IPAD"), ROLE_MIC_IPAD},
    {typeofpath("SELECT/MIC/OPAD"), ROLE_MIC_OPAD},
    {typeofpath("SELECT/MIC/PHANTOM"), ROLE_MIC_PHANTOM},
    {typeofpath("SELECT/MIC/PFL"), ROLE_MIC_PFL},
    {typeofpath("SELECT/MIC/LINEIN"), ROLE_MIC_LINEIN},
    {typeofpath("SELECT/MIC/PHLEVEL"), ROLE_MIC_PHLEVEL},
    {typeofpath("SELECT/MIC/AGC"), ROLE_MIC_AGC},
    {typeofpath("SELECT/MIC/SRCIND"), ROLE_MIC_SRCIND},
    {typeofpath("SELECT/MIC/TRIM"), ROLE_MIC_TRIM},
    {typeofpath("SELECT/MIC/DELAY"), ROLE_MIC_DELAY},
    {typeofpath("SELECT/MIC/CLIP"), ROLE_MIC_CLIP},
};

// The mic/pre code of the phase setting (active-parameter index).
constexpr int MICPRE_PHASE = 10;

// The raw value of the X pan control's release code.
constexpr int32_t XPAN_RELEASE = 0xFFFF;
// Pages and function mode the X pan's press opens.
constexpr int PAGE_SOUNDFIELD = 50;
constexpr int SCREEN_SOUNDFIELD = 32;
// Sends in one bank with the 18-send option.
constexpr int BANKSENDS = 6;

int index0(const AOBJECT* o) { return o != nullptr ? o->index : 0; }
// The element of the section the member belongs to (its EQ band, dynamics band or send).
int sectionindex(const AOBJECT* self) { return index0(self->parent); }

// The member `type` below the object's parent, element j; null when absent.
AOBJECT* sibling(const AOBJECT* self, int type, int j = 0) {
  if (self == nullptr || self->parent == nullptr || type <= 0) return nullptr;
  return self->parent->member(objtype(type).slot, j);
}
AOBJECT* object(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}
int objectcount(int type) { return thecore != nullptr ? thecore->countobjects(type) : 0; }

void redraw(AOBJECT* o, CHANGE_SOURCE source) {
  if (o != nullptr) o->refreshviews(source, false);
}

bool memorycurrent() { return consolestate.membit >= 0 && consolestate.membit <= 3; }

// ---- The channel members the SEL* members stand for ----

AOBJECT* nested(AOBJECT_SCHAN* c, int grouprole, int i, int role, int j = 0) {
  if (c == nullptr || role < 0) return nullptr;
  AOBJECT* instance = changroup(c, grouprole, i);
  return instance != nullptr ? instance->member(c->roles[role], j) : nullptr;
}

AOBJECT* on(AOBJECT*, AOBJECT_SCHAN* c) { return chanmember(c, ROLE_ON); }
AOBJECT* eqon(AOBJECT*, AOBJECT_SCHAN* c) { return chanmember(c, ROLE_EQON); }
AOBJECT* solo(AOBJECT*, AOBJECT_SCHAN* c) { return chanmember(c, ROLE_SOLO); }
AOBJECT* automate(AOBJECT*, AOBJECT_SCHAN* c) { return chanmember(c, ROLE_AUTOMATE); }
AOBJECT* phase(AOBJECT*, AOBJECT_SCHAN* c) { return chanmember(c, ROLE_PHASE); }
AOBJECT* eqgain(AOBJECT*, AOBJECT_SCHAN* c) {
  return changroupcount(c, ROLE_EQBAND) > 0 ? chanmember(c, ROLE_EQGAIN) : nullptr;
}
AOBJECT* route(AOBJECT* self, AOBJECT_SCHAN* c) {
  return c != nullptr ? c->member(c->roles[ROLE_ROUTE], self->index) : nullptr;
}
AOBJECT* bandon(AOBJECT* self, AOBJECT_SCHAN* c) {
  return nested(c, ROLE_EQBAND, sectionindex(self), ROLE_EQBAND_ON);
}
AOBJECT* eqknob(AOBJECT* self, AOBJECT_SCHAN* c) {
  if (c == nullptr) return nullptr;
  AOBJECT* band = changroup(c, ROLE_EQBAND, sectionindex(self));
  return band != nullptr ? band->member(c->memberindex(self->type), 0) : nullptr;
}
AOBJECT* dynon(AOBJECT* self, AOBJECT_SCHAN* c) {
  return nested(c, ROLE_DYN, sectionindex(self), ROLE_DYN_ON);
}
AOBJECT* dynparm(AOBJECT* self, AOBJECT_SCHAN* c) {
  return nested(c, ROLE_DYN, sectionindex(self), ROLE_DYN_PARM, self->index);
}
// The send a SELECT/AUXSEND element stands for: its own index, plus 6 per bank with the
// 18-send option on.
int sendnumber(AOBJECT* self) {
  const int s = sectionindex(self);
  if (consoleoptions.aux18 == 0) return s;
  AOBJECT* bank = object(seltypes.auxbank, 0);
  return s + BANKSENDS * (bank != nullptr ? bank->getvalue() : 0);
}
AOBJECT* auxon(AOBJECT* self, AOBJECT_SCHAN* c) {
  return nested(c, ROLE_AUXSEND, sendnumber(self), ROLE_AUXSEND_ON);
}
AOBJECT* auxpre(AOBJECT* self, AOBJECT_SCHAN* c) {
  return nested(c, ROLE_AUXSEND, sectionindex(self), ROLE_AUXSEND_PRE);
}
AOBJECT* auxknob(AOBJECT* self, AOBJECT_SCHAN* c) {
  if (self->type != seltypes.auxlevel) return nullptr;  // DEST stands for nothing
  return nested(c, ROLE_AUXSEND, sectionindex(self), ROLE_AUXSEND_LEVEL);
}
AOBJECT* micpre(AOBJECT* self, AOBJECT_SCHAN* c) {
  for (const MICROLE& m : microles) {
    if (m.type == self->type) return nested(c, ROLE_MIC, 0, m.role);
  }
  return nullptr;  // INAME stands for nothing
}

// ---- The exchange rule ----

// Bits of SELROW::flags.
constexpr uint8_t SEL_FALSEUNCHANGED = 0x1;  // stop with false when the base stored nothing
constexpr uint8_t SEL_LOOKUPFIRST = 0x2;     // the channel member is found before the base
constexpr uint8_t SEL_ALWAYSCOPY = 0x4;      // also a change that came through the channel

using SELTARGET = AOBJECT* (*)(AOBJECT* self, AOBJECT_SCHAN* channel);
using SELSIDE = void (*)(AOBJECT* self, bool changed, CHANGE_ORIGIN origin, CHANGE_SOURCE source);

// One class's exchange: the channel member it stands for (also its touch and step target),
// how it reports and copies, and what it does besides before the copy.
struct SELROW {
  SELTARGET target;
  uint8_t flags;
  SELSIDE side;
};

void eqonside(AOBJECT* self, bool, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int p = cs.activeparm;
  if (p == PARM_EQGAIN || p == PARM_EQFREQ || p == PARM_EQQ) {
    cs.setactiveitem(source, p, sectionindex(self));
  }
  redraw(sibling(self, seltypes.eqfrequency), source);
  redraw(object(seltypes.eqgraph), source);
}
void dynonside(AOBJECT* self, bool changed, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  if (changed) redraw(sibling(self, seltypes.dynmeterx), source);
  consolestate.setactiveitem(source, PARM_DYN, sectionindex(self));
}
void auxpreside(AOBJECT* self, bool, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  consolestate.setactiveitem(source, PARM_AUXLEVEL, sectionindex(self));
}
void auxonside(AOBJECT* self, bool, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (workingconfig.skin == 0) return;
  AOBJECT* summary = object(seltypes.auxsel, 0);
  if (summary == nullptr) return;
  bool any = self->getvalue() != 0;
  const int sends = objectcount(seltypes.auxsend);
  for (int s = 0; s < sends && !any; s++) {
    AOBJECT* key = object(seltypes.auxon, s);
    any = key != nullptr && key->getvalue() != 0;
  }
  summary->setvalue(any ? 1 : 0, origin, source);
}
void auxknobside(AOBJECT* self, bool, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  const int s = sectionindex(self);
  if (self->type == seltypes.auxdest) {
    self->settext(auxdestname(self->getvalue()), origin, source);
    redraw(sibling(self, seltypes.auxon), source);
    redraw(sibling(self, seltypes.auxlevel), source);
  }
  consolestate.setactivevalue(source, PARM_AUXLEVEL, s, 0);
}
void eqknobside(AOBJECT* self, bool changed, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  const int b = sectionindex(self);
  if (self->type == seltypes.eqgain) {
    consolestate.setactivevalue(source, PARM_EQGAIN, b, 0);
  } else if (self->type == seltypes.eqfrequency) {
    consolestate.setactivevalue(source, PARM_EQFREQ, b, 0);
  } else if (self->type == seltypes.eqtype && changed) {
    for (int t : {seltypes.eqfrequency, seltypes.eqgain, seltypes.eqq, seltypes.eqbandon}) {
      redraw(sibling(self, t), source);
    }
  }
}
void dynknobside(AOBJECT* self, bool, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  consolestate.setactivevalue(source, PARM_DYN, sectionindex(self), self->index);
}
void phaseside(AOBJECT*, bool, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  consolestate.setactivevalue(source, PARM_MICPRE, MICPRE_PHASE, 0);
  consolestate.setactiveitem(source, PARM_MICPRE, MICPRE_PHASE);
}
void micpreside(AOBJECT* self, bool, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  const int c = consolestate.micprecode(self);
  if (c < 0) return;
  consolestate.setactivevalue(source, PARM_MICPRE, c, 0);
  consolestate.setactiveitem(source, PARM_MICPRE, c);
}
void routeside(AOBJECT* self, bool, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  AOBJECT* summary = object(seltypes.routesel);
  if (summary == nullptr) return;
  bool any = false;
  const int routes = objectcount(seltypes.route);
  for (int i = 0; i < routes && !any; i++) {
    AOBJECT* key = i == self->index ? self : object(seltypes.route, i);
    any = key != nullptr && key->getvalue() != 0;
  }
  summary->setvalue(any ? 1 : 0, origin, source);
}

constexpr SELROW ONROW = {on, SEL_FALSEUNCHANGED, nullptr};
constexpr SELROW EQBTNROW = {eqon, SEL_FALSEUNCHANGED, nullptr};
constexpr SELROW SOLOROW = {solo, SEL_FALSEUNCHANGED, nullptr};
constexpr SELROW ATMROW = {automate, SEL_FALSEUNCHANGED, nullptr};
constexpr SELROW EQGAINROW = {eqgain, 0, nullptr};
constexpr SELROW EQONROW = {bandon, 0, eqonside};
constexpr SELROW DYNONROW = {dynon, 0, dynonside};
constexpr SELROW AUXPREROW = {auxpre, 0, auxpreside};
constexpr SELROW AUXONROW = {auxon, 0, auxonside};
constexpr SELROW AUXKNOBROW = {auxknob, SEL_LOOKUPFIRST, auxknobside};
constexpr SELROW EQKNOBROW = {eqknob, SEL_LOOKUPFIRST, eqknobside};
constexpr SELROW DYNKNOBROW = {dynparm, 0, dynknobside};
constexpr SELROW PHASEROW = {phase, 0, phaseside};
constexpr SELROW MICPRESEL = {micpre, 0, micpreside};
constexpr SELROW ROUTEROW = {route, SEL_ALWAYSCOPY, routeside};

// The member of the selected channel the object stands for; null without a selected channel.
AOBJECT* selectedtarget(AOBJECT* self, const SELROW& row) {
  AOBJECT_SCHAN* c = consolestate.selectedchannel();
  return c != nullptr ? row.target(self, c) : nullptr;
}

// The exchange rule: under the console lock the base setter, the class's side effects and
// the copy of the object's own value to the channel member with origin.nopropagate().
bool selexchange(AOBJECT* self, const SELROW& row, int32_t value, CHANGE_ORIGIN origin,
                 CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT* target = nullptr;
  if ((row.flags & SEL_LOOKUPFIRST) != 0) target = selectedtarget(self, row);
  const int32_t before = self->getvalue();
  const bool stored = self->AOBJECT::setvalue(value, origin, source);
  if (!stored && (row.flags & SEL_FALSEUNCHANGED) != 0) return false;
  if (row.side != nullptr) row.side(self, self->getvalue() != before, origin, source);
  if ((row.flags & SEL_LOOKUPFIRST) == 0) target = selectedtarget(self, row);
  if (target != nullptr && (origin.notviachannel() || (row.flags & SEL_ALWAYSCOPY) != 0)) {
    target->setvalue(self->getvalue(), origin.nopropagate(), source);
  }
  return true;
}

// A touch of a SELECT member: auto-touch on with a touch, then the channel member's short
// touch (changetouch).
void seltouch(AOBJECT* self, const SELROW& row, int32_t state, CHANGE_SOURCE source) {
  if (state == 1) consolestate.setautotouch(true);
  if (AOBJECT* target = selectedtarget(self, row)) target->changetouch(state, source);
}

// A knob step passed on unchanged, unless the origin came through the channel.
void selstep(AOBJECT* self, const SELROW& row, int32_t step, CHANGE_ORIGIN origin) {
  COREHOLD hold;
  if (!origin.notviachannel()) return;
  if (AOBJECT* target = selectedtarget(self, row)) target->adddelta(step, origin.nopropagate());
}

// A capture offered while a memory is current records the channel member with the channel
// level marked '*' and is taken in any case.
bool selcapture(AOBJECT* self, const SELROW& row, int memoryset) {
  if (!memorycurrent()) return false;
  if (AOBJECT* target = selectedtarget(self, row)) target->capturemode(memoryset, true, nullptr);
  return true;
}

// The press of a band's or send's member: its SEL radio key.
void pressselkey(AOBJECT* self, int sectiontype, int seltype, CHANGE_SOURCE source) {
  if (self->parent == nullptr || self->parent->type != sectiontype) return;
  if (AOBJECT* key = sibling(self, seltype)) key->press(source);
}

// The element of a recalled channel (the memory's channel, not necessarily the selected one).
AOBJECT_SCHAN* recalled(AOBJECT* channel) { return dynamic_cast<AOBJECT_SCHAN*>(channel); }

}  // namespace

// ---- Keys ----

bool AOBJECT_SELONBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, ONROW, value, origin, source);
}
bool AOBJECT_SELSOLOBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, SOLOROW, value, origin, source);
}
bool AOBJECT_SELATM::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, ATMROW, value, origin, source);
}

bool AOBJECT_SELEQBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, EQBTNROW, value, origin, source);
}
void AOBJECT_SELEQBTN::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (state == 1) consolestate.setautotouch(true);
  if (AOBJECT* target = selectedtarget(this, EQBTNROW)) target->settouch(state, origin, source);
}
void AOBJECT_SELEQBTN::press(CHANGE_SOURCE source) {
  const int p = consolestate.activeparm;
  const int code = p == PARM_EQGAIN || p == PARM_EQQ ? p : PARM_EQFREQ;
  consolestate.nameactiveparm(source, code, consolestate.eqbandsel, 0);
}

bool AOBJECT_SELEQGAIN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, EQGAINROW, value, origin, source);
}
void AOBJECT_SELEQGAIN::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  seltouch(this, EQGAINROW, state, source);
}

bool AOBJECT_SELEQON::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, EQONROW, value, origin, source);
}
void AOBJECT_SELEQON::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  seltouch(this, EQONROW, state, source);
}
void AOBJECT_SELEQON::press(CHANGE_SOURCE source) {
  pressselkey(this, seltypes.eqband, seltypes.eqbandsel, source);
}

bool AOBJECT_SELDYNON::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, DYNONROW, value, origin, source);
}
void AOBJECT_SELDYNON::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  seltouch(this, DYNONROW, state, source);
}
void AOBJECT_SELDYNON::press(CHANGE_SOURCE source) {
  consolestate.nameactiveparm(source, PARM_DYN, sectionindex(this), consolestate.activesub);
}

bool AOBJECT_SELAUXON::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, AUXONROW, value, origin, source);
}
// The touch goes to the send the value goes to (bank offset included), so a Touch
// automation pass records the send that was moved.
void AOBJECT_SELAUXON::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  seltouch(this, AUXONROW, state, source);
}
void AOBJECT_SELAUXON::press(CHANGE_SOURCE source) {
  pressselkey(this, seltypes.auxsend, seltypes.auxsel, source);
}

bool AOBJECT_SELAUXPRE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, AUXPREROW, value, origin, source);
}
void AOBJECT_SELAUXPRE::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  seltouch(this, AUXPREROW, state, source);
}
void AOBJECT_SELAUXPRE::press(CHANGE_SOURCE source) {
  pressselkey(this, seltypes.auxsend, seltypes.auxsel, source);
}

bool AOBJECT_SELPHASEBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, PHASEROW, value, origin, source);
}
bool AOBJECT_SELPHASEBTN::operate(int32_t value, CHANGE_SOURCE source) {
  if (capturemode(0, false, nullptr)) return true;
  return change(value, source);
}
void AOBJECT_SELPHASEBTN::press(CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  if (source == SRC_UI) {
    cs.nameactiveparm(SRC_UI, PARM_MICPRE, MICPRE_PHASE, 0);
    return;
  }
  operate(getvalue() == 0 ? 1 : 0, source);
  cs.phasemode = 1;
  cs.refreshleds();
}
void AOBJECT_SELPHASEBTN::release(CHANGE_SOURCE) {
  consolestate.phasemode = 0;
  consolestate.refreshleds();
}
void AOBJECT_SELPHASEBTN::recall(AOBJECT* channel, int32_t value) {
  if (AOBJECT* target = phase(this, recalled(channel))) target->change(value, SRC_UI);
}

bool AOBJECT_SELROUTEBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, ROUTEROW, value, origin, source);
}
bool AOBJECT_SELROUTEBTN::operate(int32_t value, CHANGE_SOURCE source) {
  if (capturemode(0, false, nullptr) || capturelearn()) return true;
  // With no channel selected, or one without this bus assignment, the key stands for
  // nothing: it is refused and stays as it is. Taken, it would light a bus that no channel
  // is on and tell the DAW nothing.
  if (selectedtarget(this, ROUTEROW) == nullptr) return false;
  return change(value, source);
}
void AOBJECT_SELROUTEBTN::recall(AOBJECT* channel, int32_t value) {
  if (AOBJECT* target = route(this, recalled(channel))) target->change(value, SRC_UI);
}
bool AOBJECT_SELROUTEBTN::capturelearn() {
  if (!memorycurrent()) return false;
  AOBJECT_SCHAN* c = consolestate.selectedchannel();
  if (c == nullptr || c != consolestate.lookchannel()) return false;
  AOBJECT* target = route(this, c);
  return target != nullptr && target->capturelearn();
}

bool AOBJECT_SELMICPRE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return selexchange(this, MICPRESEL, value, origin, source);
}
void AOBJECT_SELMICPRE::press(CHANGE_SOURCE source) {
  const int c = consolestate.micprecode(this);
  if (c >= 0) consolestate.nameactiveparm(source, PARM_MICPRE, c, 0);
}
bool AOBJECT_SELMICPRE::capturemode(int memoryset, bool, AOBJECT*) {
  return selcapture(this, MICPRESEL, memoryset);
}

bool AOBJECT_SELDYNSHADE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  if (AOBJECT* parm = sibling(this, seltypes.dynparm, index)) parm->refreshshading(source);
  return true;
}

// ---- Knobs ----

#define KVX_SELKNOB_BODIES(CLASS, ROW)                                                      \
  bool CLASS::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {         \
    return selexchange(this, ROW, value, origin, source);                                   \
  }                                                                                         \
  void CLASS::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {                \
    seltouch(this, ROW, state, source);                                                     \
  }                                                                                         \
  void CLASS::adddelta(int32_t step, CHANGE_ORIGIN origin) { selstep(this, ROW, step, origin); } \
  bool CLASS::capturemode(int memoryset, bool, AOBJECT*) {                                  \
    return selcapture(this, ROW, memoryset);                                                \
  }

KVX_SELKNOB_BODIES(AOBJECT_SELEQKNOB, EQKNOBROW)
KVX_SELKNOB_BODIES(AOBJECT_SELDYNKNOB, DYNKNOBROW)
KVX_SELKNOB_BODIES(AOBJECT_SELAUXKNOB, AUXKNOBROW)

void AOBJECT_SELEQKNOB::press(CHANGE_SOURCE source) {
  pressselkey(this, seltypes.eqband, seltypes.eqbandsel, source);
}
void AOBJECT_SELAUXKNOB::press(CHANGE_SOURCE source) {
  pressselkey(this, seltypes.auxsend, seltypes.auxsel, source);
}
void AOBJECT_SELDYNKNOB::press(CHANGE_SOURCE source) {
  const int b = sectionindex(this);
  if (!memorycurrent()) {
    if (AOBJECT* key = sibling(this, seltypes.dynsel)) key->press(source);
    consolestate.nameactiveparm(source, PARM_DYN, b, index);
    return;
  }
  // With a memory current the whole band is recorded.
  AOBJECT_SCHAN* c = consolestate.selectedchannel();
  AOBJECT* band = changroup(c, ROLE_DYN, b);
  if (band == nullptr) return;
  const int slot = c->roles[ROLE_DYN_PARM];
  const int parms = slot >= 0 && slot < band->nmembers && band->membercount != nullptr
                        ? band->membercount[slot]
                        : 0;
  for (int p = 0; p < parms; p++) {
    if (AOBJECT* parm = band->member(slot, p)) parm->capturemode(0, true, nullptr);
  }
}

// ---- The sound-field panner ----

namespace {

enum PANKIND { PAN_ON, PAN_TYPE, PAN_XPAN, PAN_YPAN, PAN_DIVERGE, PAN_RADIUS, PAN_ANGLE,
               PAN_SUB, PAN_SPKRON, PAN_OTHER };

PANKIND pankind(const AOBJECT* o) {
  const SELTYPES& t = seltypes;
  const int type = o->type;
  if (type == t.fieldon) return PAN_ON;
  if (type == t.fieldtype) return PAN_TYPE;
  if (type == t.xpan) return PAN_XPAN;
  if (type == t.ypan) return PAN_YPAN;
  if (type == t.diverge) return PAN_DIVERGE;
  if (type == t.radius) return PAN_RADIUS;
  if (type == t.angle) return PAN_ANGLE;
  if (type == t.sub) return PAN_SUB;
  if (type == t.spkron) return PAN_SPKRON;
  return PAN_OTHER;
}

// The selected channel's field column SELECT/FIELD shows; null when it has none.
AOBJECT* fieldof(AOBJECT_SCHAN* c) {
  return c != nullptr ? changroup(c, ROLE_FIELD, selectedfieldcolumn()) : nullptr;
}
// The channel's field member the panner member stands for (a speaker: its own index).
AOBJECT* fieldmember(AOBJECT_SELPAN* self, AOBJECT_SCHAN* c) {
  AOBJECT* f = fieldof(c);
  if (f == nullptr) return nullptr;
  return f->member(c->fieldmemberindex(self->type), pankind(self) == PAN_SPKRON ? self->index : 0);
}
AOBJECT* selectedfieldmember(AOBJECT_SELPAN* self) {
  return fieldmember(self, consolestate.selectedchannel());
}
AOBJECT_SELPAN* xpanof() { return toselpan(object(seltypes.xpan)); }

// The X pan's pick-up test after a change of the pan value, the field type or the Y pan:
// while the hand is not on the control the pan is caught only when the control is within
// reach, and a pan out of reach is marked moved for the view.
void testpickup(AOBJECT_SELPAN* x, AOBJECT_SELPAN* also) {
  if (x == nullptr || x->held.load() != 0) return;
  const bool a = consolestate.panatref();
  if (!a) x->moved = 1;
  x->caught = a ? 1 : 0;
  if (also != nullptr) also->caught = a ? 1 : 0;
}

// PANEL/SFTYPE lamp n on when n is the field type.
void lightfieldtype(int32_t fieldtype, bool full, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  const int lamps = objectcount(seltypes.sftype);
  for (int n = 0; n < lamps; n++) {
    AOBJECT* lamp = object(seltypes.sftype, n);
    if (lamp == nullptr) continue;
    if (full) {
      lamp->setvalue(n == fieldtype ? 1 : 0, origin, source);
    } else {
      lamp->change(n == fieldtype ? 1 : 0, source);
    }
  }
}

void redrawpans(bool all, CHANGE_SOURCE source) {
  redraw(object(seltypes.xpan), source);
  if (!all) return;
  redraw(object(seltypes.diverge), source);
  redraw(object(seltypes.sub), source);
}

bool hlockon() {
  AOBJECT* key = object(seltypes.hlock);
  return key != nullptr && key->getvalue() != 0;
}

// A scene cross fade moving the channel's X or Y pan ends where the pan is now: the fade
// target becomes the present value and the duration 0, under the fade queue's lock (taken
// after the console lock). The console lock keeps the selection and the pans' values still
// between reading and writing: the pan can be moved by the panel, a touch and the engine at
// once, and a target read from another channel's pan would make the fade jump.
void stopfieldfades(AOBJECT_SCHAN* c) {
  AOBJECT* f = fieldof(c);
  if (f == nullptr || thecore == nullptr) return;
  COREHOLD hold;
  AOBJECT* pans[2] = {f->member(c->roles[ROLE_FIELD_XPAN], 0),
                      f->member(c->roles[ROLE_FIELD_YPAN], 0)};
  int32_t values[2] = {};
  for (int i = 0; i < 2; i++) values[i] = pans[i] != nullptr ? pans[i]->getvalue() : 0;
  SCOPEDLOCK fades(thecore->queues.fadequeue.lock);
  for (int i = 0; i < 2; i++) {
    if (pans[i] == nullptr) continue;
    pans[i]->scenetarget = values[i];
    pans[i]->scenefade = 0;
  }
}

}  // namespace

bool AOBJECT_SELPAN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  CONSOLESTATE& cs = consolestate;
  AOBJECT_SCHAN* c = cs.selectedchannel();
  AOBJECT::setvalue(value, origin, source);
  const PANKIND kind = pankind(this);
  switch (kind) {
    case PAN_ON: cs.setactiveitem(source, PARM_FIELD, 0); break;
    case PAN_XPAN: cs.setactivevalue(source, PARM_FIELDPAN, 0, 0); break;
    case PAN_YPAN: cs.setactivevalue(source, PARM_FIELDYPAN, 0, 0); break;
    case PAN_DIVERGE: cs.setactivevalue(source, PARM_DIVERGE, 0, 0); break;
    case PAN_SUB: cs.setactivevalue(source, PARM_FIELDSUB, 0, 0); break;
    default: break;
  }
  if (kind == PAN_XPAN) {
    testpickup(this, nullptr);
  } else if (kind == PAN_TYPE || kind == PAN_YPAN) {
    AOBJECT_SELPAN* x = xpanof();
    testpickup(x, this);
    if (x != nullptr) x->refreshviews(source, false);
  }
  if (origin.notviachannel() && source != SRC_COPY) {
    if (AOBJECT* target = fieldmember(this, c)) {
      target->setvalue(value, origin.nopropagate(), source);
    }
  }
  if (kind == PAN_TYPE) {
    redrawpans(true, source);
    lightfieldtype(getvalue(), true, origin, source);
  } else if (kind == PAN_RADIUS || kind == PAN_ANGLE) {
    redrawpans(false, source);
  }
  return true;
}

void AOBJECT_SELPAN::input(int32_t raw, double factor, double offset) {
  const PANKIND kind = pankind(this);
  if (kind == PAN_SPKRON) {
    if (raw == 1) press(SRC_INTERN);
    return;
  }
  if (kind != PAN_XPAN) return;
  // The release code is always taken: a hand lifted while the pan is locked must not leave
  // the control held and the channel's pan touched.
  if (raw == XPAN_RELEASE) {
    held = 0;
    changetouch(0, SRC_UI);
    return;
  }
  if (caught.load() != 0 && hlockon()) return;
  held = 1;
  // As every input: held to the 32-bit range, not-a-number reads as 0. A position held
  // at an end lies outside the pan's range and is never caught.
  inputpos = truncatevalue(static_cast<double>(raw) * factor + offset);
  if (caught.load() == 0) caught = consolestate.panatref() ? 1 : 0;
  if (caught.load() != 0) operate(inputpos.load(), SRC_UI);
  refreshviews(SRC_INTERN, false);
}

bool AOBJECT_SELPAN::operate(int32_t value, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  if (capturemode(0, false, nullptr)) return true;
  const PANKIND kind = pankind(this);
  AOBJECT_SCHAN* c = cs.selectedchannel();
  if (kind == PAN_SPKRON && c != nullptr && c == cs.lookchannel()) {
    AOBJECT* speaker = fieldmember(this, c);
    if (speaker != nullptr && speaker->capturelearn()) return true;
  }
  AOBJECT* modifier = cs.modifierkey.load();
  if (modifier != nullptr && modifier == object(seltypes.modifkey, 2)) {
    if (kind == PAN_XPAN) value = (range - 1) / 2;
    if (kind == PAN_YPAN) value = 0;
  }
  cs.nameactiveparm(source, PARM_FIELDPAN, cs.stemsel, 0);
  change(value, source);
  changetouch(1, source);
  if (kind == PAN_SPKRON) cs.updatefieldspeakers(selectedfieldcolumn());
  stopfieldfades(c);
  return true;
}

void AOBJECT_SELPAN::press(CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const PANKIND kind = pankind(this);
  if (kind == PAN_SPKRON) operate(getvalue() == 0 ? 1 : 0, source);
  if (kind == PAN_XPAN) {
    cs.page = PAGE_SOUNDFIELD;
    cs.fmode = PAGE_SOUNDFIELD;
    if (thecore != nullptr) thecore->showpage(SCREEN_SOUNDFIELD);
  }
  cs.nameactiveparm(source, PARM_FIELDPAN, cs.stemsel, 0);
}

void AOBJECT_SELPAN::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  // Under the console lock: CONSOLESTATE::fieldpans is shared by the panel's thread and
  // the window thread, and the pair rule (a release only after a touch) needs its reading
  // and writing as one step; the selection must not change between finding the target and
  // touching it.
  COREHOLD hold;
  AOBJECT* target = selectedfieldmember(this);
  const PANKIND kind = pankind(this);
  bool pass = true;
  if (source != SRC_UI && source != SRC_GRC && (kind == PAN_XPAN || kind == PAN_YPAN)) {
    // Panel touches of a pan pass in pairs: a release only after a touch.
    AOBJECT*& pending = cs.fieldpans[kind == PAN_XPAN ? 0 : 1];
    pass = state != 0 || pending != nullptr;
    pending = state != 0 ? target : nullptr;
  } else if (state == 1) {
    cs.setautotouch(true);
  }
  if (pass && target != nullptr) target->changetouch(state, source);
}

void AOBJECT_SELPAN::adddelta(int32_t step, CHANGE_ORIGIN origin) {
  COREHOLD hold;
  if (!origin.notviachannel()) return;
  if (AOBJECT* target = selectedfieldmember(this)) target->adddelta(step, origin.nopropagate());
}

void AOBJECT_SELPAN::recall(AOBJECT* channel, int32_t value) {
  AOBJECT_SCHAN* c = recalled(channel);
  if (changroupcount(c, ROLE_FIELD) <= 0) return;
  const PANKIND kind = pankind(this);
  if (kind == PAN_ON || kind == PAN_OTHER) return;
  if (AOBJECT* target = fieldmember(this, c)) target->change(value, SRC_UI);
  if (kind == PAN_TYPE) {
    redrawpans(true, SRC_UI);
    lightfieldtype(value, false, CHANGE_ORIGIN(), SRC_UI);
  } else if (kind == PAN_YPAN || kind == PAN_RADIUS || kind == PAN_ANGLE) {
    redrawpans(false, SRC_UI);
  }
}

bool AOBJECT_SELPAN::capturemode(int memoryset, bool, AOBJECT*) {
  if (!memorycurrent()) return false;
  if (AOBJECT* target = selectedfieldmember(this)) target->capturemode(memoryset, true, nullptr);
  return true;
}
