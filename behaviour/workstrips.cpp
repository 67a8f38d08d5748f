// The work strips' own behaviour: the exchange rule that hands a change made on a strip to
// the channel the strip shows (one row per class), the strip keys with group editing, the
// touch-select capture, the EQ reset and the channel choice, the strip fader with its touch
// and null lamps and the automation mode chosen on the console, and the strip's EQ,
// dynamics and pan controls with their steps, touches, captures and recalls.
#include "config/expr.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "core/aobject.h"
#include "objects/encoder.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/faders.h"
#include "objects/meterlists.h"
#include "objects/mirror.h"
#include "objects/pots.h"
#include "objects/select.h"
#include "objects/spread.h"
#include "objects/workeq.h"
#include "objects/workstrips.h"

namespace {

struct WORKTYPES {
  int workchan = typeofpath("WORK/CHAN");
  int seltype = typeofpath("WORK/CHAN/SELTYPE");
  int selno = typeofpath("WORK/CHAN/SELNO");
  int fadertouch = typeofpath("WORK/CHAN/FADERTOUCH");
  int updown = typeofpath("WORK/CHAN/UPDOWN");
  int inject = typeofpath("WORK/CHAN/INJECT");
  int eqonled = typeofpath("WORK/CHAN/EQONLED");
  int eqband = typeofpath("WORK/CHAN/EQBAND");
  int bandon = typeofpath("WORK/CHAN/EQBAND/ON");
  int onh = typeofpath("WORK/CHAN/EQBAND/ONH");
  int gain = typeofpath("WORK/CHAN/EQBAND/GAIN");
  int gainh = typeofpath("WORK/CHAN/EQBAND/GAINH");
  int frequency = typeofpath("WORK/CHAN/EQBAND/FREQUENCY");
  int q = typeofpath("WORK/CHAN/EQBAND/Q");
  int eqshade = typeofpath("WORK/CHAN/EQSHADE");
  int loshelf = typeofpath("WORK/CHAN/EQLOSHELF");
  int kon = typeofpath("WORK/CHAN/EQBANDK/ON");
  int kgain = typeofpath("WORK/CHAN/EQBANDK/GAIN");
  int kfreq = typeofpath("WORK/CHAN/EQBANDK/FREQ");
  int kq = typeofpath("WORK/CHAN/EQBANDK/Q");
  int ktype = typeofpath("WORK/CHAN/EQBANDK/TYPE");
  int xpan = typeofpath("WORK/CHAN/XPAN");
  int xpanh = typeofpath("WORK/CHAN/XPANH");
  int ypan = typeofpath("WORK/CHAN/YPAN");
  int div = typeofpath("WORK/CHAN/DIV");
  int sub = typeofpath("WORK/CHAN/SUB");
  int micphase = typeofpath("WORK/CHAN/MIC/PHASE");
  int mictrim = typeofpath("WORK/CHAN/MIC/TRIM");
  int groupon = typeofpath("MONLOWER/GROUP/ON");
  int modifkey = typeofpath("MONLOWER/MODIF/KEY");
  int korvo = typeofpath("MONLOWER/KORVO");
  int ancilkorvo = typeofpath("ANCIL/LOWER/KORVO");
  int atmsel = typeofpath("SELECT/LABELS/ATMSEL");
};
constexpr WORKTYPES wt{};

// Class codes of the work-strip classes.
enum WORKCLASS : int {
  CLASS_WORKONBTN = 190,
  CLASS_WORKSOLOBTN = 191,
  CLASS_WORKFADER = 193,
  CLASS_WORKEQBTN = 195,
  CLASS_WORKKEQON = 197,
  CLASS_WORKPAN = 199,
  CLASS_WORKEQKNOB = 201,
  CLASS_WORKEQKKNOB = 202,
  CLASS_WORKPHASE = 203,
  CLASS_WORKMICPRE = 204,
  CLASS_WORKDYNKKNOB = 206,
};

// Active-parameter codes and group modes (the channel member roles the group keys link).
constexpr int AUTOPARM_LEVEL = 13;
constexpr int AUTOPARM_EQ = 27;
// The fader position between the two null lamps.
constexpr int32_t FADERNULL = 766;
// The raw panel value of a fader's touch-sensor release.
constexpr int32_t RAW_RELEASE = 65535;
// Hop count of the changes the strip controls start.
constexpr int32_t FRESHHOPS = 3;

AOBJECT* object(int type, int i = 0) {
  return thecore != nullptr ? thecore->getobject(type, i) : nullptr;
}
int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }

AOBJECT_WORKCHAN* stripof(AOBJECT* member) { return toworkchan(ownerchannel(member)); }
AOBJECT_SCHAN* shownby(AOBJECT* strip) {
  return strip != nullptr ? consolestate.workchannel(strip) : nullptr;
}
AOBJECT* stripmember(AOBJECT* strip, int type, int i = 0) {
  return strip != nullptr ? spreadmember(strip, type, i) : nullptr;
}
AOBJECT_CHAN* aschannel(AOBJECT* o) { return tochan(o); }

// The element index of the member's band (EQBAND, EQBANDK or DYNK element).
int bandindex(const AOBJECT* member) {
  return member->parent != nullptr ? member->parent->index : 0;
}

bool memorycurrent() { return consolestate.membit >= 0 && consolestate.membit <= 3; }
bool locked() { return consolestate.ischanlocked(); }
bool grouplatched() { return consolestate.latchedtype() == wt.groupon; }
// The modifier key held is MONLOWER/MODIF element 2's key.
bool modifiertwo() {
  AOBJECT* held = consolestate.modifierkey.load();
  return held != nullptr && held == object(wt.modifkey, 2);
}
bool korvoheld() { return valueof(object(wt.korvo)) != 0 || valueof(object(wt.ancilkorvo)) != 0; }
// The EQ code the active encoder keeps: Q or gain when it shows one, else the frequency.
int eqcode() {
  const int a = consolestate.activeparm;
  return a == PARM_EQGAIN || a == PARM_EQQ ? a : PARM_EQFREQ;
}
// The touch-select capture takes a key: a touch release and a touch, the captured byte.
void touchcapture(AOBJECT* key, CHANGE_SOURCE source) {
  key->changetouch(0, source);
  key->changetouch(1, source);
  consolestate.capturekey = 1;
}
bool otherfader(AOBJECT* member) { return thecore != nullptr && thecore->otherfadertouched(member); }
int bands(AOBJECT_CHAN* chan) { return changroupcount(chan, ROLE_EQBAND); }
bool hasfields(AOBJECT_CHAN* chan) { return changroupcount(chan, ROLE_FIELD) > 0; }

// ---- The channel member a strip member stands for (null: none) ----

// The channel band role of a strip EQ knob or EQ-K control.
struct BANDROLE {
  int type;
  int role;
};
constexpr BANDROLE bandroles[] = {
    {wt.gain, ROLE_EQBAND_GAIN}, {wt.frequency, ROLE_EQBAND_FREQUENCY}, {wt.q, ROLE_EQBAND_Q},
    {wt.kon, ROLE_EQBAND_ON},    {wt.kgain, ROLE_EQBAND_GAIN},          {wt.kfreq, ROLE_EQBAND_FREQUENCY},
    {wt.kq, ROLE_EQBAND_Q},      {wt.ktype, ROLE_EQBAND_EQTYPE},
};
int bandrole(int type) {
  for (const BANDROLE& r : bandroles) {
    if (r.type == type) return r.role;
  }
  return -1;
}
// The field role of a strip pan.
constexpr BANDROLE panroles[] = {
    {wt.xpan, ROLE_FIELD_XPAN}, {wt.ypan, ROLE_FIELD_YPAN}, {wt.div, ROLE_FIELD_DIVERGE},
    {wt.sub, ROLE_FIELD_SUB},
};
int panrole(int type) {
  for (const BANDROLE& r : panroles) {
    if (r.type == type) return r.role;
  }
  return -1;
}

using TARGETFN = AOBJECT* (*)(AOBJECT* member, AOBJECT* strip, AOBJECT_CHAN* chan);

template <int ROLE>
AOBJECT* rolemember(AOBJECT*, AOBJECT*, AOBJECT_CHAN* chan) {
  return chanmember(chan, ROLE);
}
// The channel band the strip band stands for (workband), the member of the knob's name.
AOBJECT* mappedband(AOBJECT* member, AOBJECT* strip, AOBJECT_CHAN* chan) {
  const int m = workband(chan, strip, bandindex(member));
  if (m < 0 || m >= bands(chan)) return nullptr;
  return channested(chan, bandrole(member->type), m);
}
// Band b of the channel, one to one.
AOBJECT* sameband(AOBJECT* member, AOBJECT*, AOBJECT_CHAN* chan) {
  const int b = bandindex(member);
  if (b >= bands(chan)) return nullptr;
  return channested(chan, bandrole(member->type), b);
}
// DYN[b]/PARM[p] of the channel.
AOBJECT* dynparm(AOBJECT* member, AOBJECT*, AOBJECT_CHAN* chan) {
  const int b = bandindex(member);
  AOBJECT* first = b < changroupcount(chan, ROLE_DYN) ? channested(chan, ROLE_DYN_PARM, b) : nullptr;
  if (first == nullptr) return nullptr;
  const int p = member->index;
  return spreadmemberat(changroup(chan, ROLE_DYN, b), first->type, &p, 1);
}
// The channel's MIC member of the same name; MIC/PHASE stands for the channel's PHASE.
AOBJECT* micmember(AOBJECT* member, AOBJECT*, AOBJECT_CHAN* chan) {
  if (member->type == wt.micphase) return chanmember(chan, ROLE_PHASE);
  AOBJECT* mic = chanmember(chan, ROLE_MIC);
  if (mic == nullptr) return nullptr;
  const int type = findobjtype(mic->type, objtype(member->type).keyword);
  return type < 0 ? nullptr : mic->member(objtype(type).slot, 0);
}
// FIELD[col]/ member of the pan's kind, col the current field.
AOBJECT* fieldmember(AOBJECT* member, AOBJECT*, AOBJECT_CHAN* chan) {
  const int role = panrole(member->type);
  return role < 0 ? nullptr : channested(chan, role, consolestate.fieldsel);
}

// ---- The exchange rule ----

// A class's own steps, console lock held. The channel is the one the strip shows (null:
// none) for the rows that look it up early, else null.
using SIDEFN = void (*)(AOBJECT* member, AOBJECT* strip, AOBJECT_CHAN* chan, int32_t value,
                        CHANGE_ORIGIN origin, CHANGE_SOURCE source);
// Before anything is stored: false ends the set there (true, nothing stored).
using GATEFN = bool (*)(AOBJECT* member, AOBJECT* strip, AOBJECT_CHAN* chan, int32_t value,
                        CHANGE_ORIGIN origin, CHANGE_SOURCE source);
// After the console lock was released.
using UNLOCKEDFN = void (*)(AOBJECT* member, AOBJECT_WORKCHAN* strip, CHANGE_SOURCE source);

// One class's row: what it stands for, whether a COPY change stays on the strip, and its
// own steps around the base setter.
struct EXCHANGEROW {
  int classcode;
  TARGETFN target;
  bool copytest;      // source COPY is not passed to the channel
  bool early = false; // the channel is looked up before the base setter (the steps use it)
  GATEFN gate = nullptr;
  SIDEFN before = nullptr;  // before the base setter
  SIDEFN after = nullptr;   // after it: the class's side effects
  UNLOCKEDFN unlocked = nullptr;
};

// Inject solo memory: an injecting strip's solo press keeps the channel's solo state to
// restore when the inject ends.
void injectsolomemory(AOBJECT* member, AOBJECT* strip, AOBJECT_CHAN* chan, int32_t value,
                      CHANGE_ORIGIN, CHANGE_SOURCE source) {
  if (source != SRC_INTERN || chan == nullptr || valueof(stripmember(strip, wt.inject)) == 0) {
    return;
  }
  auto* solo = dynamic_cast<AOBJECT_CHNSOLOBTN*>(chanmember(chan, ROLE_SOLO));
  if (solo == nullptr) return;
  if (value == 1) {
    if (solo->injectsolo < 0) solo->injectsolo = member->getvalue();
  } else {
    solo->injectsolo = -1;
  }
}
// Working on the solo key chooses the strip's channel.
void solochoice(AOBJECT*, AOBJECT_WORKCHAN* strip, CHANGE_SOURCE source) {
  if ((source == SRC_UI || source == SRC_GRC || source == SRC_INTERN) && !locked()) {
    selectworkchannel(strip);
  }
}
void redrawstrip(AOBJECT*, AOBJECT* strip, AOBJECT_CHAN*, int32_t, CHANGE_ORIGIN, CHANGE_SOURCE) {
  if (strip != nullptr) consolestate.refreshworkpicture(strip, false);
}
// The EQ key's lamp flashes while the chosen automation mode is the channel EQ's own.
void eqonlamp(AOBJECT* member, AOBJECT* strip, AOBJECT_CHAN* chan, int32_t, CHANGE_ORIGIN origin,
              CHANGE_SOURCE source) {
  if (AOBJECT* led = stripmember(strip, wt.eqonled)) {
    const int32_t mode = consolestate.automodesel;
    AOBJECT* eqon = chanmember(chan, ROLE_EQON);
    const bool flash = mode != AUTOMODE_OFF && bands(chan) > 0 &&
                       valueof(chanmember(chan, ROLE_EQEXIST)) != 0 && eqon != nullptr &&
                       eqon->automode == mode;
    led->setvalue(flash ? 129 : member->getvalue(), origin, source);
  }
  redrawstrip(member, strip, chan, 0, origin, source);
}
// A shaded band's gain lamp shows the middle (0 dB).
void gainlamp(AOBJECT* member, AOBJECT* strip, AOBJECT_CHAN* chan, int32_t, CHANGE_ORIGIN origin,
              CHANGE_SOURCE source) {
  if (member->type != wt.gain) return;
  if (AOBJECT* lamp = spreadmember(member->parent, wt.gainh)) {
    const bool shaded = valueof(stripmember(strip, wt.eqshade, bandindex(member))) != 0;
    lamp->setvalue(shaded ? (member->range - 1) / 2 : member->getvalue(), origin, source);
  }
  redrawstrip(member, strip, chan, 0, origin, source);
}
// The pan ring, and the X pan of a field that has none off a Zembo console.
bool pangate(AOBJECT* member, AOBJECT* strip, AOBJECT_CHAN* chan, int32_t value,
             CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (chan == nullptr || !hasfields(chan)) return false;
  if (member->type != wt.xpan) return true;
  const int32_t fe = valueof(chanmember(chan, ROLE_FLDEXIST));
  const int32_t ft = valueof(channested(chan, ROLE_FIELD_TYPE, consolestate.fieldsel));
  const bool nofield = ft == 0 || ft == 13;
  if (AOBJECT* ring = stripmember(strip, wt.xpanh)) {
    ring->setvalue(fe == 0 || nofield ? 0 : value + 1, origin, source);
  }
  return !(workingconfig.zembo == 0 && nofield);
}
// The strip text shows the pan for 2 s.
void panshow(AOBJECT*, AOBJECT_WORKCHAN* strip, CHANGE_SOURCE source) {
  if (source == SRC_COPY || strip == nullptr) return;
  strip->pantime = perfcounter();
  strip->panshown = 1;
  consolestate.refreshworkpicture(strip, false);
}

constexpr EXCHANGEROW exchangerows[] = {
    {CLASS_WORKONBTN, rolemember<ROLE_ON>, false},
    {CLASS_WORKSOLOBTN, rolemember<ROLE_SOLO>, false, true, nullptr, injectsolomemory, nullptr,
     solochoice},
    {CLASS_WORKFADER, rolemember<ROLE_LEVEL>, false, false, nullptr, nullptr, redrawstrip},
    {CLASS_WORKEQBTN, rolemember<ROLE_EQON>, true, true, nullptr, nullptr, eqonlamp},
    {CLASS_WORKMICPRE, micmember, true, true},
    {CLASS_WORKPHASE, rolemember<ROLE_PHASE>, true},
    {CLASS_WORKEQKNOB, mappedband, true, false, nullptr, nullptr, gainlamp},
    {CLASS_WORKEQKKNOB, sameband, false},
    {CLASS_WORKKEQON, sameband, true},
    {CLASS_WORKDYNKKNOB, dynparm, true},
    {CLASS_WORKPAN, fieldmember, true, true, pangate, nullptr, nullptr, panshow},
};

const EXCHANGEROW& exchangerow(int classcode) {
  for (const EXCHANGEROW& row : exchangerows) {
    if (row.classcode == classcode) return row;
  }
  // Every caller below is one of the rows' classes; a class built from another code that
  // reaches here (a copy of another class) only stores.
  static constexpr EXCHANGEROW none{0, nullptr, false};
  return none;
}

// Stores the change on the strip member and, unless it came from the channel (or is a
// COPY where the row says so), sets the channel member it stands for with the strip's
// origin, from where it spreads everywhere but back here. True.
bool workexchange(AOBJECT* member, int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  const EXCHANGEROW& row = exchangerow(member->classcode);
  AOBJECT_WORKCHAN* strip = stripof(member);
  {
    COREHOLD hold;
    AOBJECT_SCHAN* chan = row.early ? shownby(strip) : nullptr;
    if (row.gate != nullptr && !row.gate(member, strip, chan, value, origin, source)) return true;
    if (row.before != nullptr) row.before(member, strip, chan, value, origin, source);
    member->AOBJECT::setvalue(value, origin, source);
    if (row.after != nullptr) row.after(member, strip, chan, value, origin, source);
    if (origin.notviachannel() && !(row.copytest && source == SRC_COPY) && row.target != nullptr) {
      if (!row.early) chan = shownby(strip);
      if (AOBJECT* target = chan != nullptr ? row.target(member, strip, chan) : nullptr) {
        target->setvalue(member->getvalue(), origin.usework(strip), source);
      }
    }
  }
  if (row.unlocked != nullptr) row.unlocked(member, strip, source);
  return true;
}

// The step of a strip control to the channel member it stands for. Console lock.
void workstep(AOBJECT* member, int32_t step, CHANGE_ORIGIN origin) {
  COREHOLD hold;
  if (!origin.notviachannel()) return;
  const EXCHANGEROW& row = exchangerow(member->classcode);
  AOBJECT_WORKCHAN* strip = stripof(member);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (chan == nullptr || row.target == nullptr) return;
  if (AOBJECT* target = row.target(member, strip, chan)) target->adddelta(step, origin.usework(strip));
}

// A touch of a strip control (UI and INTERN only) reaches the channel member.
void worktouch(AOBJECT* member, int32_t state, CHANGE_SOURCE source) {
  if (source != SRC_UI && source != SRC_INTERN) return;
  if (state == 1) consolestate.setautotouch(true);
  const EXCHANGEROW& row = exchangerow(member->classcode);
  AOBJECT_WORKCHAN* strip = stripof(member);
  AOBJECT_SCHAN* chan = shownby(strip);
  AOBJECT* target = chan != nullptr && row.target != nullptr ? row.target(member, strip, chan) : nullptr;
  if (target != nullptr) target->changetouch(state, source);
}

// The capture of a strip control that records the channel member: taken whenever a
// memory is current, also with no channel or member.
bool workcapture(AOBJECT* member, int memoryset, AOBJECT* valueobject) {
  if (!memorycurrent()) return false;
  const EXCHANGEROW& row = exchangerow(member->classcode);
  AOBJECT_WORKCHAN* strip = stripof(member);
  AOBJECT_SCHAN* chan = shownby(strip);
  AOBJECT* target = chan != nullptr && row.target != nullptr ? row.target(member, strip, chan) : nullptr;
  if (target != nullptr) target->capturemode(memoryset, true, valueobject);
  return true;
}

// A strip key's touch passed to the channel's key (ON, SOLO) unless it came from there.
void keytouch(AOBJECT* key, int role, int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (state == 1) consolestate.setautotouch(true);
  if (!origin.notviachannel()) return;
  AOBJECT_WORKCHAN* strip = stripof(key);
  if (AOBJECT* target = chanmember(shownby(strip), role)) {
    target->settouch(state, origin.usework(strip), source);
  }
}

// ---- EQ reset and shelf keys ----

// Peaking bands to the middle of their gain, shelf and cut bands off, the make-up gain to
// 0 dB.
void eqreset(AOBJECT_CHAN* chan, CHANGE_SOURCE source) {
  const int n = bands(chan);
  if (n <= 0) return;
  const int kind = workingconfig.enginefilekind;
  const bool byposition = kind == 0 || kind == 5 || kind == 6;
  const int lo = loshelfband(chan);
  const int hi = hishelfband(chan);
  for (int i = 0; i < n; i++) {
    const int32_t t = valueof(channested(chan, ROLE_EQBAND_EQTYPE, i));
    const bool shelf = byposition ? i == lo || i == hi : t == 0 || t == 4;
    if (shelf) {
      if (AOBJECT* on = channested(chan, ROLE_EQBAND_ON, i)) on->change(0, source);
    } else if (AOBJECT* g = channested(chan, ROLE_EQBAND_GAIN, i)) {
      g->change(g->range / 2, source);
    }
  }
  if (AOBJECT* makeup = chanmember(chan, ROLE_EQGAIN)) makeup->change(eqgainzero, source);
}

}  // namespace

// ---- Strip keys ----

bool AOBJECT_WORKONBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return workexchange(this, value, origin, source);
}

void AOBJECT_WORKONBTN::press(CHANGE_SOURCE source) {
  AOBJECT_WORKCHAN* strip = stripof(this);
  if (grouplatched()) {
    consolestate.setgroupmode(ROLE_ON);
    if (AOBJECT* on = chanmember(shownby(strip), ROLE_ON)) consolestate.groupobjects(on);
    consolestate.refreshleds();
  } else if (consolestate.capturing != 0) {
    touchcapture(this, source);
    return;
  } else {
    AOBJECT_TOGGLE::press(source);
    changetouch(1, source);
  }
  if (!locked()) selectworkchannel(strip);
}

void AOBJECT_WORKONBTN::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  keytouch(this, ROLE_ON, state, origin, source);
}

bool AOBJECT_WORKSOLOBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return workexchange(this, value, origin, source);
}

void AOBJECT_WORKSOLOBTN::press(CHANGE_SOURCE source) {
  if (grouplatched()) {
    consolestate.setgroupmode(ROLE_SOLO);
    if (AOBJECT* solo = chanmember(shownby(stripof(this)), ROLE_SOLO)) {
      consolestate.groupobjects(solo);
    }
    consolestate.refreshleds();
  }
  AOBJECT_TOGGLE::press(source);
  changetouch(1, source);
}

void AOBJECT_WORKSOLOBTN::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  keytouch(this, ROLE_SOLO, state, origin, source);
}

bool AOBJECT_WORKSELNO::change(int32_t value, CHANGE_SOURCE source) {
  if (source == SRC_REMOTE) {
    press(SRC_UI);
    return true;
  }
  return AOBJECT_LED::change(value, source);
}

void AOBJECT_WORKEQBTN::resolve() {
  AOBJECT_TOGGLE::resolve();
  takeeqgainzero();
}

bool AOBJECT_WORKEQBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return workexchange(this, value, origin, source);
}

void AOBJECT_WORKEQBTN::press(CHANGE_SOURCE source) {
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (valueof(chanmember(chan, ROLE_EQEXIST)) == 0) return;
  if (consolestate.capturing != 0) {
    touchcapture(this, source);
  } else if (modifiertwo()) {
    eqreset(chan, source);
  } else if (grouplatched()) {
    consolestate.setgroupmode(ROLE_EQON);
    if (AOBJECT* eqon = chanmember(chan, ROLE_EQON)) consolestate.groupobjects(eqon);
    consolestate.refreshleds();
  } else {
    AOBJECT_TOGGLE::press(source);
    changetouch(1, source);
    if (!locked()) selectworkchannel(strip);
    consolestate.selecteqband(strip, -1, eqcode());
  }
}

bool AOBJECT_WORKEQBTN::operate(int32_t value, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  const int n = bands(chan);
  if (memorycurrent() && n > 0) {
    auto capture = [](AOBJECT* o) {
      if (o != nullptr) o->capturemode(0, true, nullptr);
    };
    capture(chanmember(chan, ROLE_EQON));
    for (int i = 0; i < n; i++) {
      for (int role : {ROLE_EQBAND_ON, ROLE_EQBAND_GAIN, ROLE_EQBAND_FREQUENCY, ROLE_EQBAND_Q,
                       ROLE_EQBAND_EQTYPE}) {
        capture(channested(chan, role, i));
      }
    }
    capture(chanmember(chan, ROLE_EQGAIN));
    capture(chanmember(chan, ROLE_EQON));
    return true;
  }
  const int32_t mode = cs.automodesel;
  if (mode == AUTOMODE_OFF) return change(value, source);
  cs.autoparm = AUTOPARM_EQ;
  if (AOBJECT* labels = object(wt.atmsel)) labels->refreshviews(source, true);
  if (chan != nullptr) chan->setautomate(mode, AUTOPARM_EQ, 0, source);
  cs.refreshleds();
  cs.refreshworkleds();
  return true;
}

void AOBJECT_WORKEQBTN::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  if (state == 1) consolestate.setautotouch(true);
  if (AOBJECT* eqon = chanmember(shownby(stripof(this)), ROLE_EQON)) eqon->changetouch(state, source);
}

bool AOBJECT_WORKMICPRE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return workexchange(this, value, origin, source);
}

bool AOBJECT_WORKMICPRE::capturemode(int memoryset, bool, AOBJECT*) {
  if (!memorycurrent() || type != wt.mictrim) return false;
  if (AOBJECT* trim = channested(shownby(stripof(this)), ROLE_MIC_TRIM, 0)) {
    trim->capturemode(memoryset, true, nullptr);
  }
  return true;
}

bool AOBJECT_WORKPHASE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return workexchange(this, value, origin, source);
}

// ---- The strip fader ----

namespace {

// An earlier strip showing the same channel holds its fader.
bool earlierstriptouched(AOBJECT_WORKCHAN* strip) {
  if (strip == nullptr || shownby(strip) == nullptr) return false;
  const int32_t type = valueof(stripmember(strip, wt.seltype));
  const int32_t number = valueof(stripmember(strip, wt.selno));
  for (int s = 0; s < strip->index; s++) {
    AOBJECT* other = object(wt.workchan, s);
    if (other == nullptr || valueof(stripmember(other, wt.seltype)) != type ||
        valueof(stripmember(other, wt.selno)) != number) {
      continue;
    }
    if (valueof(stripmember(other, wt.fadertouch)) != 0) return true;
  }
  return false;
}

}  // namespace

bool AOBJECT_WORKFADER::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return workexchange(this, value, origin, source);
}

void AOBJECT_WORKFADER::input(int32_t raw, double factor, double offset) {
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT* touch = stripmember(strip, wt.fadertouch);
  if (raw == RAW_RELEASE) {
    if (touch != nullptr) touch->change(0, SRC_INTERN);
    return;
  }
  if (earlierstriptouched(strip)) return;
  if (touch != nullptr) touch->change(1, SRC_INTERN);
  // Held to the 32-bit range; not-a-number reads as 0 (the binding's factor and offset are
  // the description's).
  operate(truncatevalue(raw * factor + offset), SRC_INTERN);
  consolestate.requestwake();
}

// A screen drag of the strip's fader holds the strip's touch sensor while the mouse is down.
void AOBJECT_WORKFADER::press(CHANGE_SOURCE source) {
  if (source != SRC_UI) return;
  if (AOBJECT* touch = stripmember(stripof(this), wt.fadertouch)) touch->change(1, source);
}

void AOBJECT_WORKFADER::release(CHANGE_SOURCE source) {
  if (source != SRC_UI) return;
  if (AOBJECT* touch = stripmember(stripof(this), wt.fadertouch)) touch->change(0, source);
}

bool AOBJECT_WORKFADER::operate(int32_t value, CHANGE_SOURCE source) {
  if (capturemode(0, false, nullptr)) return true;
  CONSOLESTATE& cs = consolestate;
  AOBJECT_WORKCHAN* strip = stripof(this);
  const int32_t mode = cs.automodesel;
  if (mode != AUTOMODE_OFF) {
    // The fader stays; the chosen mode is applied instead.
    AOBJECT_SCHAN* chan = shownby(strip);
    if (chan == nullptr) return true;
    AOBJECT* labels = object(wt.atmsel);
    if (consoleoptions.injectatm == 0) {
      if (AOBJECT_SCHAN* selected = cs.selectedchannel()) {
        AOBJECT* automate = chanmember(selected, ROLE_AUTOMATE);
        forceupdate(automate);
        if (automate != nullptr) automate->change(mode, source);
        selected->setautomate(mode, AUTOPARM_LEVEL, 0, source);
      }
      if (labels != nullptr) labels->refreshviews(source, true);
      cs.refreshleds();
      cs.refreshgroupleds(nullptr);
    } else {
      cs.autoparm = AUTOPARM_LEVEL;
      if (labels != nullptr) labels->refreshviews(source, true);
      cs.refreshleds();
      const int32_t m = mode == AUTOMODE_ISOLATE ? AUTOMODE_OFF : mode;
      if (AOBJECT* level = chanmember(chan, ROLE_LEVEL)) level->changeautomode(m, source);
      if (AOBJECT* on = chanmember(chan, ROLE_ON)) on->changeautomode(m, source);
    }
    return true;
  }
  change(value, source);
  const bool touched = valueof(stripmember(strip, wt.fadertouch)) != 0;
  const int32_t v = getvalue();
  if (AOBJECT* down = stripmember(strip, wt.updown, 0)) {
    down->change(touched && v < FADERNULL ? 1 : 0, SRC_UI);
  }
  if (AOBJECT* up = stripmember(strip, wt.updown, 1)) {
    up->change(touched && v > FADERNULL ? 1 : 0, SRC_UI);
  }
  return true;
}

void AOBJECT_WORKFADER::recall(AOBJECT* channel, int32_t value) {
  if (AOBJECT* level = chanmember(aschannel(channel), ROLE_LEVEL)) {
    level->changetouch(1, SRC_UI);
    level->change(value, SRC_UI);
  }
}

bool AOBJECT_WORKFADER::capturemode(int, bool, AOBJECT*) {
  if (!memorycurrent()) return false;
  if (AOBJECT* level = chanmember(shownby(stripof(this)), ROLE_LEVEL)) {
    level->capturemode(0, true, nullptr);
  }
  return true;
}

// ---- Strip EQ knobs ----

namespace {

// After a turn of a strip EQ knob: unless another strip's fader is held, the strip's
// channel becomes the selected one (lock off) and the mapped band goes to the active
// encoder (also while locked).
void eqtouchselect(AOBJECT_WORKEQKNOB* knob) {
  if (otherfader(knob)) return;
  AOBJECT_WORKCHAN* strip = stripof(knob);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (chan == nullptr) return;
  const int code = knob->type == wt.frequency ? PARM_EQFREQ : PARM_EQGAIN;
  if (!locked()) chan->select(SRC_UI);
  consolestate.selecteqband(strip, bandindex(knob), code);
}

}  // namespace

void AOBJECT_WORKEQKNOB::input(int32_t raw, double factor, double offset) {
  if (type == wt.gain && korvoheld()) {
    if (AOBJECT* q = spreadmember(parent, wt.q)) q->input(raw, factor, offset);
    return;
  }
  // The encoder input of the delta knobs ends in operate; the base input stands in for it.
  AOBJECT_DELTAKNOB::input(raw, factor, offset);
  eqtouchselect(this);
}

bool AOBJECT_WORKEQKNOB::operate(int32_t value, CHANGE_SOURCE source) {
  if (capturemode(0, false, nullptr)) return true;
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  // Steps reach only the selected channel: the strip's channel itself, not one of
  // another type that has the same number.
  if (chan != nullptr && chan == consolestate.selectedchannel()) {
    adddelta(value - getvalue(), CHANGE_ORIGIN(FRESHHOPS));
  }
  const int n = bands(chan);
  if (type == wt.frequency && n > 0) {
    const int m = workband(chan, strip, bandindex(this));
    if (m >= 0) {
      const int r = cutbandon(m, n, channested(chan, ROLE_EQBAND_FREQUENCY, m),
                              channested(chan, ROLE_EQBAND_EQTYPE, m));
      AOBJECT* on = channested(chan, ROLE_EQBAND_ON, m);
      if (r >= 0 && on != nullptr) on->change(r, source);
    }
  }
  changetouch(1, source);
  eqtouchselect(this);
  return true;
}

void AOBJECT_WORKEQKNOB::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  worktouch(this, state, source);
}

void AOBJECT_WORKEQKNOB::adddelta(int32_t step, CHANGE_ORIGIN origin) { workstep(this, step, origin); }

void AOBJECT_WORKEQKNOB::recall(AOBJECT* channel, int32_t value) {
  AOBJECT_CHAN* chan = aschannel(channel);
  const int m = workband(chan, stripof(this), bandindex(this));
  if (m < 0) return;
  if (AOBJECT* target = channested(chan, bandrole(type), m)) target->change(value, SRC_UI);
}

bool AOBJECT_WORKEQKNOB::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return workexchange(this, value, origin, source);
}

bool AOBJECT_WORKEQKKNOB::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return workexchange(this, value, origin, source);
}
void AOBJECT_WORKEQKKNOB::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  worktouch(this, state, source);
}
void AOBJECT_WORKEQKKNOB::adddelta(int32_t step, CHANGE_ORIGIN origin) { workstep(this, step, origin); }
bool AOBJECT_WORKEQKKNOB::capturemode(int memoryset, bool, AOBJECT* valueobject) {
  return workcapture(this, memoryset, valueobject);
}

bool AOBJECT_WORKKEQON::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return workexchange(this, value, origin, source);
}

bool AOBJECT_WORKEQON::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  AOBJECT_WORKCHAN* strip = stripof(this);
  if (AOBJECT* lamp = spreadmember(parent, wt.onh)) {
    const bool shaded = valueof(stripmember(strip, wt.eqshade, bandindex(this))) != 0;
    lamp->setvalue(shaded ? 0 : getvalue(), origin, source);
  }
  if (strip != nullptr) consolestate.refreshworkpicture(strip, false);
  return true;
}

bool AOBJECT_WORKEQSHADE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  AOBJECT_WORKCHAN* strip = stripof(this);
  if (strip == nullptr || index >= spreadcount(strip, wt.eqband)) return true;
  // The band's gain and on key show the new shading through their own lamp rules.
  AOBJECT* band = stripmember(strip, wt.eqband, index);
  for (int type : {wt.gain, wt.bandon}) {
    if (AOBJECT* o = spreadmember(band, type)) o->setvalue(o->getvalue(), origin, source);
  }
  return true;
}

void AOBJECT_WORKEQSHELF::press(CHANGE_SOURCE source) {
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (valueof(chanmember(chan, ROLE_EQEXIST)) == 0) return;
  AOBJECT_TOGGLE::press(source);
  const bool high = type != wt.loshelf;
  if (bands(chan) > 0) {
    int band = -1;
    const int t = shelfbandtype(workingconfig.enginefilekind, high, getvalue() != 0,
                                consoleoptions.shelfband != 0, &band);
    AOBJECT* eqtype = t >= 0 ? channested(chan, ROLE_EQBAND_EQTYPE, band) : nullptr;
    if (eqtype != nullptr) {
      eqtype->change(t, SRC_UI);
      consolestate.setautotouch(true);
      eqtype->changetouch(1, source);
    }
  }
  if (!locked()) chan->select(SRC_UI);
  consolestate.selecteqband(strip, high ? 2 : 0, eqcode());
  // Every strip showing the channel gets its shelf state and band mapping again (the full
  // EQ copy includes the mapped bands, so no separate band copy follows).
  propagateeq(chan, CHANGE_ORIGIN(1), SRC_COPY, -1);
}

// ---- Dynamics and sound-field capture keys, dynamics knobs ----

bool AOBJECT_WORKDYNON::operate(int32_t value, CHANGE_SOURCE source) {
  if (!capturemode(0, false, nullptr)) change(value, source);
  return true;
}

bool AOBJECT_WORKDYNON::capturemode(int memoryset, bool, AOBJECT*) {
  if (!memorycurrent()) return false;
  AOBJECT_SCHAN* chan = shownby(stripof(this));
  // The band is the DYNK element the key sits in (the key itself is that element's one ON).
  const int b = bandindex(this);
  if (chan == nullptr || b >= changroupcount(chan, ROLE_DYN)) return true;
  if (AOBJECT* on = channested(chan, ROLE_DYN_ON, b)) on->capturemode(memoryset, true, nullptr);
  AOBJECT* first = channested(chan, ROLE_DYN_PARM, b);
  if (first == nullptr) return true;
  AOBJECT* unit = changroup(chan, ROLE_DYN, b);
  const int parms = spreadcount(unit, first->type);
  for (int p = 0; p < parms; p++) {
    if (AOBJECT* parm = spreadmemberat(unit, first->type, &p, 1)) {
      parm->capturemode(memoryset, true, nullptr);
    }
  }
  return true;
}

bool AOBJECT_WORKFLDON::operate(int32_t value, CHANGE_SOURCE source) {
  if (!capturemode(0, false, nullptr)) change(value, source);
  return true;
}

bool AOBJECT_WORKFLDON::capturemode(int memoryset, bool, AOBJECT*) {
  if (!memorycurrent()) return false;
  AOBJECT_SCHAN* chan = shownby(stripof(this));
  const int fields = changroupcount(chan, ROLE_FIELD);
  for (int f = 0; f < fields; f++) {
    for (int role : {ROLE_FIELD_XPAN, ROLE_FIELD_YPAN, ROLE_FIELD_DIVERGE, ROLE_FIELD_SUB}) {
      if (AOBJECT* o = channested(chan, role, f)) o->capturemode(memoryset, true, nullptr);
    }
  }
  return true;
}

bool AOBJECT_WORKDYNKKNOB::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return workexchange(this, value, origin, source);
}
void AOBJECT_WORKDYNKKNOB::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  worktouch(this, state, source);
}
void AOBJECT_WORKDYNKKNOB::adddelta(int32_t step, CHANGE_ORIGIN origin) { workstep(this, step, origin); }
bool AOBJECT_WORKDYNKKNOB::capturemode(int memoryset, bool, AOBJECT*) {
  return workcapture(this, memoryset, nullptr);
}

// ---- Strip pans ----

bool AOBJECT_WORKPAN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return workexchange(this, value, origin, source);
}

bool AOBJECT_WORKPAN::operate(int32_t value, CHANGE_SOURCE source) {
  if (capturemode(0, false, nullptr)) return true;
  if (type == wt.xpan && modifiertwo()) value = (range - 1) / 2;
  adddelta(value - getvalue(), CHANGE_ORIGIN(FRESHHOPS));
  changetouch(1, source);
  AOBJECT_SCHAN* chan = shownby(stripof(this));
  if (chan == nullptr) return true;
  if (!otherfader(this) && !locked()) {
    chan->select(SRC_UI);
    consolestate.nameactiveparm(source, PARM_FIELDPAN, consolestate.stemsel, 0);
  }
  if (hasfields(chan) && thecore != nullptr) {
    // A scene cross fade moving this field's pans stops where they are.
    const int col = consolestate.fieldsel;
    SCOPEDLOCK fading(thecore->queues.fadequeue.lock);
    for (int role : {ROLE_FIELD_XPAN, ROLE_FIELD_YPAN}) {
      if (AOBJECT* pan = channested(chan, role, col)) {
        pan->scenetarget = pan->getvalue();
        pan->scenefade = 0;
      }
    }
  }
  return true;
}

void AOBJECT_WORKPAN::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  if (source != SRC_UI && source != SRC_INTERN) return;
  if (state == 1) consolestate.setautotouch(true);
  if (type != wt.xpan) return;
  AOBJECT* pan = channested(shownby(stripof(this)), ROLE_FIELD_XPAN, consolestate.fieldsel);
  if (pan != nullptr) pan->changetouch(state, source);
}

void AOBJECT_WORKPAN::adddelta(int32_t step, CHANGE_ORIGIN origin) { workstep(this, step, origin); }

void AOBJECT_WORKPAN::recall(AOBJECT* channel, int32_t value) {
  AOBJECT_CHAN* chan = aschannel(channel);
  if (!hasfields(chan)) return;
  if (AOBJECT* target = fieldmember(this, nullptr, chan)) target->change(value, SRC_UI);
}

bool AOBJECT_WORKPAN::capturemode(int memoryset, bool, AOBJECT* valueobject) {
  return workcapture(this, memoryset, valueobject);
}
