// Bodies of the keys that keep or latch a console function: the spread keys (store and
// recall of the channels on the work strips), the inject keys, the KORVO shift keys, the
// automation-mode keys, the work strips' HOLD keys, the latching store and recall keys,
// the group key, the bank keys, the stem name texts and the transport lamps.
//
// Threads and locks: every key runs on the thread of its input (panel input, a screen, the
// graphic console) or of the caller that sets the value. The keys take no lock of their
// own; they reach objects through setters that take the console lock, and write the
// console-state fields of the holds and the inject latch atomically. The setters of the
// transport lamps, the transport state and the stem names hold the console lock for their
// whole run. The spread records are written and copied under the console lock (the ERGO
// writer reads them under it).
#include "objects/keys.h"

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/ergo.h"
#include "objects/encoder.h"
#include "objects/groups.h"
#include "objects/ledrefresh.h"
#include "objects/meterlists.h"
#include "objects/mirror.h"
#include "objects/select.h"
#include "objects/spread.h"
#include "objects/workassign.h"

namespace {

struct HOLDTYPES {
  int workchan = typeofpath("WORK/CHAN");
  int seltype = typeofpath("WORK/CHAN/SELTYPE");
  int selno = typeofpath("WORK/CHAN/SELNO");
  int hold = typeofpath("WORK/CHAN/HOLD");
  int inject = typeofpath("WORK/CHAN/INJECT");
  int auxtouch = typeofpath("WORK/CHAN/AUX/TOUCH");
  int monkorvo = typeofpath("MONLOWER/KORVO");
  int ancilkorvo = typeofpath("ANCIL/LOWER/KORVO");
  int look = typeofpath("ANCIL/LOWER/LOOK");
  int ergo = typeofpath("MONLOWER/ERGO");
  int ergosel = typeofpath("MONLOWER/ERGO/SEL");
  int store = typeofpath("MONLOWER/STORE");
  int recalltrans = typeofpath("MONLOWER/RECALL/TRANS");
  int recallperm = typeofpath("MONLOWER/RECALL/PERM");
  int winorigin = typeofpath("MIX/WINDOW/ORIGIN");
  int winwidth = typeofpath("MIX/WINDOW/WIDTH");
  int scroll = typeofpath("MONORV/SCROLL");
  int orvkey = typeofpath("MONLOWER/ORV/KEY");
  int orvkorvokey = typeofpath("MONLOWER/ORV/KORVOKEY");
  int atmsel = typeofpath("SELECT/LABELS/ATMSEL");
  int orvseltype = typeofpath("ORV/SELTYPE");
  int bame = typeofpath("MONLOWER/BAME");
  int groupon = typeofpath("MONLOWER/GROUP/ON");
  int groupadd = typeofpath("MONLOWER/GROUP/ADD");
  int groupsub = typeofpath("MONLOWER/GROUP/SUB");
  int groupleds = typeofpath("MONLOWER/GROUP/LEDS");
  int mixnames = typeofpath("SYSPAGE/MIXNAMES");
  int stem = typeofpath("ANCIL/LOWER/STEM");
  int stemind = typeofpath("ANCIL/LOWER/STEMIND");
  int fieldon = typeofpath("SELECT/FIELD/ON");
  int ctrlkey = typeofpath("XPORT/CTRL/KEY");
  int ctrlled = typeofpath("XPORT/CTRL/LED");
  int trstate = typeofpath("XPORT/CTRL/TRSTATE");
  int ancilctrlled = typeofpath("ANCIL/LOWER/CTRL/LED");
  int keypadled = typeofpath("XPORT/KEYPAD/LED");
};
constexpr HOLDTYPES holdtypes{};

constexpr int SPREAD_RECORDS = 10;     // spread records: one per ERGO instance, at most ten
constexpr int SPREAD_STRIPS = 32;      // work strips a spread record holds
constexpr int ERGO_SHIFT = 4;          // with KORVO an ERGO key acts for the one four on
constexpr int ERROR_SPREAD = 11;       // error code of a spread that does not fit
constexpr int AUTOMODE_CHOICE_OFF = 6; // automodesel: no automation mode chosen
constexpr int AUTOMODE_ISOLATE = 4;
constexpr int PARM_WHOLECHANNEL = 95;  // automation parameter: the whole channel
constexpr int PARM_LEVEL = 13;         // automation parameter: the level
constexpr int PAGE_SOLOSAFE = 54;      // page on which INJECT switches the solo safe
constexpr int32_t FADER_REFERENCE = 766;
constexpr int PARM_STEM = 18;          // active parameter of a stem
constexpr int STEMS = 6;
constexpr int HOLD_MAX = 255;          // HOLD values stored as they are, up to this
constexpr int32_t HOLD_ON = 1;         // bit 0: the hold itself
constexpr int32_t HOLD_RANGE = 2;      // bit 1: a temporary hold of a KORVO range
constexpr int BANK_CURRENT = 8;        // stepbank: the current layer
constexpr int TRSTATE_LATCH = 5;       // TRSTATE element ORed into elements 0 and 3
constexpr int TRSTATE_MODEC = 6;       // TRSTATE element driving the mode-key C lamp
constexpr int CTRLLED_MODEC = 5;       // LED element also driving the mode-key C lamp

AOBJECT* object(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}
int countof(int type) { return thecore != nullptr ? thecore->countobjects(type) : 0; }
int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }
void setkey(AOBJECT* key, int32_t value, CHANGE_SOURCE source) {
  if (key != nullptr) key->change(value, source);
}
int parentindex(AOBJECT* o) {
  return o != nullptr && o->parent != nullptr ? o->parent->index : 0;
}
int stripcount() { return countof(holdtypes.workchan); }
AOBJECT* workstrip(int s) { return object(holdtypes.workchan, s); }
AOBJECT* stripmember(AOBJECT* strip, int type) {
  return strip != nullptr ? spreadmember(strip, type) : nullptr;
}
// The work strip that owns a strip member (its WORK/CHAN ancestor); null for none.
AOBJECT* owningstrip(AOBJECT* o) {
  for (; o != nullptr; o = o->parent) {
    if (o->type == holdtypes.workchan) return o;
  }
  return nullptr;
}

bool korvoheld() {
  return valueof(object(holdtypes.monkorvo)) != 0 || valueof(object(holdtypes.ancilkorvo)) != 0;
}

// The two channel windows: the current MIX/WINDOW/ORIGIN and WIDTH, the console state's
// copy where the console lacks them.
void windows(int32_t origin[2], int32_t width[2]) {
  for (int w = 0; w < 2; w++) {
    AOBJECT* o = object(holdtypes.winorigin, w);
    AOBJECT* n = object(holdtypes.winwidth, w);
    origin[w] = o != nullptr ? o->getvalue() : consolestate.windoworigin[w];
    width[w] = n != nullptr ? n->getvalue() : consolestate.windowwidth[w];
  }
}

// ---- Spreads ----

void storespread(ERGORECORD& record) {
  storeergo(record);
  CONSOLESTATE& cs = consolestate;
  cs.refreshergoleds();
  cs.markundo();
  cs.unlatchbutton();
}

void recallspread(const ERGORECORD& stored) {
  CONSOLESTATE& cs = consolestate;
  cs.markundo();
  ERGORECORD record;
  {
    COREHOLD hold;
    record = stored;
  }
  if (!record.used) return;
  const bool fits = cs.flashholds(record.pairs[0][0], record.pairs[1][0], record.pairs[0][1],
                                  record.pairs[1][1]);
  if (!fits || record.pairs[1][0] == 0) {
    if (thecore != nullptr) thecore->reporterror(ERROR_SPREAD, "Non-HUI spread", 0);
  } else {
    applyergo(record);
  }
  cs.refreshergoleds();
  cs.markundo();
  cs.unlatchbutton();
}

// ---- Inject ----

// The inject key's first cases: each answers true when it ran (the operation ends).
bool injectmemory(AOBJECT_SCHAN* chan) {
  CONSOLESTATE& cs = consolestate;
  const int m = cs.membit;
  if (m < 0 || m >= 4) return false;
  if (chan != nullptr) {
    chan->applymodememory(m);
    if (AOBJECT* memstate = chanmember(chan, ROLE_MEMSTATE)) {
      memstate->change(memstate->getvalue() | (1 << m), SRC_UI);
    }
  }
  cs.refreshleds();
  return true;
}

bool injectautomation(AOBJECT_SCHAN* chan, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int chosen = cs.automodesel;
  if (chosen == AUTOMODE_CHOICE_OFF || chan == nullptr) return false;
  const int x = chosen == AUTOMODE_ISOLATE ? AUTOMODE_CHOICE_OFF : chosen;
  AOBJECT* labels = object(holdtypes.atmsel);
  if (consoleoptions.injectatm.load() == 0) {
    cs.autoparm = PARM_LEVEL;
    if (labels != nullptr) labels->refreshviews(source, true);
    cs.refreshleds();
    if (AOBJECT* level = chanmember(chan, ROLE_LEVEL)) level->changeautomode(x, source);
    if (AOBJECT* on = chanmember(chan, ROLE_ON)) on->changeautomode(x, source);
  } else {
    if (AOBJECT* automate = chanmember(chan, ROLE_AUTOMATE)) {
      forceupdate(automate);
      automate->change(chosen, source);
    }
    chan->setautomate(chosen, cs.autoparm, 0, source);
    if (labels != nullptr) labels->refreshviews(source, true);
    cs.refreshleds();
    cs.refreshgroupleds(nullptr);
  }
  return true;
}

bool injectmodifier(AOBJECT_SCHAN* chan, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  AOBJECT* modifier = cs.modifierkey.load();
  if (modifier == nullptr || chan == nullptr) return false;
  auto invert = [](AOBJECT* o) {
    if (o != nullptr) o->change(o->getvalue() == 0 ? 1 : 0, SRC_UI);
  };
  switch (parentindex(modifier)) {
    case 0: invert(chanmember(chan, ROLE_ON)); break;
    case 1: invert(chanmember(chan, ROLE_SOLO)); break;
    case 3: invert(chanmember(chan, ROLE_ARM)); break;
    case 2:
      if (AOBJECT* level = chanmember(chan, ROLE_LEVEL)) {
        level->changetouch(1, source);
        level->setvalue(FADER_REFERENCE, CHANGE_ORIGIN(1), SRC_RECALL);
      }
      cs.refreshleds();
      break;
    default: break;
  }
  return true;
}

// Range fill from strip k towards w: the strips after k up to and including w that are not
// held take the channels after (or before) k's, stopping at the first or last channel.
void injectrange(int k, int w) {
  const HOLDTYPES& t = holdtypes;
  CONSOLESTATE& cs = consolestate;
  AOBJECT* from = workstrip(k);
  const int type = valueof(stripmember(from, t.seltype));
  const int d = w <= k ? -1 : 1;
  int number = valueof(stripmember(from, t.selno)) - 1 + d;
  const int last = cs.channelcount(type) - 1;
  for (int s = k + d; d < 0 ? s >= w : s <= w; s += d) {
    // Past the type's last channel the fill stops rather than emptying the remaining
    // strips: running off the end must not take channels the operator had placed there.
    if (s < 0 || number < 0 || number > last) break;
    if (valueof(stripmember(workstrip(s), t.hold)) != 0) continue;
    cs.assignstrip(type, number, s, 0, 0, 0);
    number += d;
  }
}

void injectswap(int k, int w) {
  const HOLDTYPES& t = holdtypes;
  CONSOLESTATE& cs = consolestate;
  AOBJECT* a = workstrip(k);
  AOBJECT* b = workstrip(w);
  if (valueof(stripmember(a, t.hold)) != 0 || valueof(stripmember(b, t.hold)) != 0) return;
  auto shown = [&](AOBJECT* strip, int* type, int* number) {
    const int no = valueof(stripmember(strip, t.selno));
    *type = no == 0 ? CHANTYPE_NONE : valueof(stripmember(strip, t.seltype));
    *number = no == 0 ? 0 : no - 1;
  };
  int ta, na, tb, nb;
  shown(a, &ta, &na);
  shown(b, &tb, &nb);
  cs.assignstrip(tb, nb, k, 0, 0, 0);
  cs.assignstrip(ta, na, w, 0, 0, 0);
}

// A press of the inject key of strip w with no other case taking it. True when the
// operation ends here (the key's value is left as it is).
bool injectpress(AOBJECT_PUSHBTN_INJECT* key, AOBJECT* strip, int w, AOBJECT_SCHAN* chan,
                 CHANGE_SOURCE) {
  const HOLDTYPES& t = holdtypes;
  CONSOLESTATE& cs = consolestate;
  if (valueof(object(t.look)) != 0) {
    if (w == workassignhooks.injectstrip) return true;
    cs.injectstrip(0);
    workassignhooks.injectstrip = w;
    cs.injectstrip(1);
    writeprofileint("CONSOLE", "LOOKCHAN", w);
    return true;
  }
  const int strips = stripcount();
  if (consoleoptions.injectfader != 0) {
    for (int s = 0; s < strips; s++) {
      AOBJECT* other = workstrip(s);
      if (valueof(stripmember(other, typeofpath("WORK/CHAN/FADERTOUCH"))) == 0) continue;
      if (AOBJECT_SCHAN* c = cs.workchannel(other)) {
        cs.assignstrip(c->chantype(), c->index, w, 0, 0, 0);
      }
    }
  }
  int others = 0;
  int k = -1;
  for (int s = 0; s < strips; s++) {
    if (s == w) continue;
    if (valueof(stripmember(workstrip(s), t.inject)) == 0) continue;
    others++;
    k = s;
  }
  if (others > 1) return true;
  if (others == 1) {
    if (consoleoptions.injectrange != 0) {
      injectrange(k, w);
    } else {
      injectswap(k, w);
    }
    return true;
  }
  if (AOBJECT* touch = stripmember(strip, t.auxtouch)) {
    touch->change(0, SRC_UI);
    touch->touchtime = keytime();
  }
  cs.markundo();
  cs.injectseltype = valueof(object(t.orvseltype, 0));
  if (!cs.ischanlocked() && chan != nullptr) selectworkchannel(strip);
  (void)key;
  return false;
}

// The release of the inject key of strip w. True when the key stays latched on.
bool injectrelease(AOBJECT_PUSHBTN_INJECT* key, AOBJECT_SCHAN* chan, CHANGE_SOURCE source) {
  const HOLDTYPES& t = holdtypes;
  CONSOLESTATE& cs = consolestate;
  if (chan != nullptr) {
    if (auto* solo = dynamic_cast<AOBJECT_CHNSOLOBTN*>(chanmember(chan, ROLE_SOLO))) {
      int32_t remembered;
      {
        COREHOLD hold;
        remembered = solo->injectsolo;
        solo->injectsolo = -1;
      }
      if (remembered != -1) solo->change(remembered, source);
    }
  }
  if (cs.injectarmed.load() == key) {
    cs.injectlatched = key;
    cs.injectarmed = nullptr;
    return true;
  }
  cs.markundo();
  cs.bameupdate = 1;
  const int bames = countof(t.bame);
  for (int i = 0; i < bames; i++) {
    if (i == 0 || i == 3) continue;
    AOBJECT* b = object(t.bame, i);
    const int32_t on = i + 1 == cs.injectseltype.load() ? 1 : 0;
    if (b != nullptr && b->getvalue() != on) b->change(on, SRC_UI);
  }
  cs.bameupdate = 0;
  const int strips = stripcount();
  for (int s = 0; s < strips; s++) {
    AOBJECT* strip = workstrip(s);
    if (AOBJECT_SCHAN* c = cs.workchannel(strip)) copytowork(c, strip);
  }
  return false;
}

}  // namespace

// ---- ERGO strip records ----

void storeergo(ERGORECORD& record) {
  const HOLDTYPES& t = holdtypes;
  int32_t origin[2], width[2];
  windows(origin, width);
  COREHOLD hold;
  const int strips = stripcount();
  for (int k = 0; k < SPREAD_STRIPS; k++) {
    AOBJECT* strip = k < strips ? workstrip(k) : nullptr;
    if (strip == nullptr) {
      record.strips[k] = {CHANTYPE_NONE, 0};
      continue;
    }
    record.strips[k].type = valueof(stripmember(strip, t.seltype));
    record.strips[k].number = static_cast<int16_t>(valueof(stripmember(strip, t.selno)));
  }
  for (int w = 0; w < 2; w++) {
    record.pairs[0][w] = origin[w];
    record.pairs[1][w] = width[w];
  }
  for (int i = 0; i < 3; i++) record.scroll[i] = valueof(object(t.scroll, i));
  record.used = 1;
}

void applyergo(const ERGORECORD& record) {
  const HOLDTYPES& t = holdtypes;
  CONSOLESTATE& cs = consolestate;
  for (int w = 0; w < 2; w++) {
    setkey(object(t.winorigin, w), record.pairs[0][w], SRC_UI);
    setkey(object(t.winwidth, w), record.pairs[1][w], SRC_UI);
  }
  const int strips = stripcount();
  for (int k = 0; k < strips && k < SPREAD_STRIPS; k++) {
    AOBJECT* strip = workstrip(k);
    if (valueof(stripmember(strip, t.inject)) != 0) continue;
    const ERGOSTRIP& e = record.strips[k];
    if (e.type == CHANTYPE_NONE || e.number == 0) {
      cs.assignstrip(CHANTYPE_NONE, 0, k, 0, 0, 0);
    } else {
      cs.assignstrip(e.type, e.number - 1, k, 0, 0, 0);
    }
  }
  if (consoleoptions.ergospread != 0) {
    for (int i = 0; i < 3; i++) setkey(object(t.scroll, i), record.scroll[i], SRC_UI);
  }
  // Work strip 0's channel is not kept as the last of its type: no key on this console
  // returns to a type's last channel, so such a memory would have no reader.
}

// ---- The ERGO keys ----

void AOBJECT_PUSHBTN_ERGO::input(int32_t raw, double, double) {
  const HOLDTYPES& t = holdtypes;
  AOBJECT* target = this;
  if (type == t.ergosel && valueof(object(t.monkorvo)) != 0) {
    const int i = parentindex(this) + ERGO_SHIFT;
    target = i < countof(t.ergo) ? object(t.ergosel, i) : nullptr;
  }
  if (target != nullptr) {
    if (raw != 0) {
      target->press(SRC_INTERN);
    } else {
      target->release(SRC_INTERN);
    }
  }
  consolestate.requestwake();
}

bool AOBJECT_PUSHBTN_ERGO::change(int32_t value, CHANGE_SOURCE source) {
  AOBJECT_PUSHBTN::change(value, source);
  // Not from the engine: it never drives spreads, and a store or recall that reassigns
  // every strip must come from the operator's own press, never an echo.
  if (value != 1 || source == SRC_EXTERN || type != holdtypes.ergosel) return true;
  const int n = parentindex(this);
  if (n < 0 || n >= SPREAD_RECORDS) return true;
  ERGORECORD& record = consolestate.chanrecs[ERGORECORD_STRIPS + n];
  if (consolestate.latchedtype() == holdtypes.store) {
    storespread(record);
  } else {
    recallspread(record);
  }
  return true;
}

// ---- KORVO ----

bool AOBJECT_PUSHBTN_KORVO::change(int32_t value, CHANGE_SOURCE source) {
  AOBJECT_PUSHBTN::change(value, source);
  CONSOLESTATE& cs = consolestate;
  if (type == holdtypes.monkorvo && cs.captureflag == 0) cs.refreshergoleds();
  if (value == 0) {
    const int a = cs.korvohold.exchange(-1);
    if (a >= 0) {
      if (AOBJECT* hold = stripmember(workstrip(a), holdtypes.hold)) {
        hold->change(hold->getvalue() & ~HOLD_RANGE, SRC_UI);
      }
    }
  }
  return true;
}

// ---- Automation keys ----

bool AOBJECT_PUSHBTN_ATM::change(int32_t value, CHANGE_SOURCE source) {
  const HOLDTYPES& t = holdtypes;
  CONSOLESTATE& cs = consolestate;
  const bool korvo = korvoheld();
  if (cs.queuebutton(this, value)) return true;
  const int n = parentindex(this);
  if (!korvo || value == 0) {
    AOBJECT_PUSHBTN::change(value, source);
  } else {
    AOBJECT* korvokey = object(t.orvkorvokey, n);
    if (korvokey != nullptr) {
      forceupdate(korvokey);
      korvokey->change(1, source);
    }
  }
  if (korvo || n >= AUTOMODE_CHOICE_OFF) return true;
  const bool on = value != 0;
  if (on) {
    cs.automodesel = n;
    cs.autoparm = PARM_WHOLECHANNEL;
  } else {
    cs.automodesel = AUTOMODE_CHOICE_OFF;
  }
  cs.refreshworkleds();
  cs.hidelabels(1, on);
  if (AOBJECT* labels = object(t.atmsel)) {
    labels->refreshviews(source, true);
    labels->setvisible(on, nullptr);
  }
  cs.refreshleds();
  AOBJECT::change(value, SRC_UI);
  cs.refreshorvled(n);
  return true;
}

// ---- Inject ----

bool AOBJECT_PUSHBTN_INJECT::change(int32_t value, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  // The engine never sets inject keys; an engine echo must not start an inject case.
  if (source == SRC_EXTERN) return true;
  AOBJECT* strip = owningstrip(this);
  const int w = strip != nullptr ? strip->index : -1;
  AOBJECT_SCHAN* chan = cs.workchannel(strip);
  const bool press = value != 0;
  if (press) {
    if (injectmemory(chan)) return true;
    if (injectautomation(chan, source)) return true;
    if (injectmodifier(chan, source)) return true;
    if (cs.page == PAGE_SOLOSAFE) {
      if (AOBJECT* safe = chanmember(chan, ROLE_SOLOSAFE)) {
        safe->change(safe->getvalue() == 0 ? 1 : 0, source);
      }
      cs.refreshleds();
      return true;
    }
  }
  AOBJECT* latched = cs.injectlatched.exchange(nullptr);
  if (latched != nullptr && latched != this) latched->change(0, SRC_UI);
  if (press) {
    if (injectpress(this, strip, w, chan, source)) return true;
  } else if (injectrelease(this, chan, source)) {
    return true;
  }
  AOBJECT_PUSHBTN::change(value, SRC_UI);
  return true;
}

// ---- HOLD ----

void AOBJECT_HOLDBTN::press(CHANGE_SOURCE) {
  const HOLDTYPES& t = holdtypes;
  CONSOLESTATE& cs = consolestate;
  pressed = 1;
  AOBJECT* strip = owningstrip(this);
  const int w = strip != nullptr ? strip->index : -1;
  const int strips = stripcount();
  if (korvoheld()) {
    const int a = cs.korvohold.load();
    if (a < 0) {
      change(getvalue() | HOLD_RANGE, SRC_UI);
      cs.korvohold = w;
      return;
    }
    if (w < a) return;
    for (int i = 0; i < strips; i++) {
      AOBJECT* hold = stripmember(workstrip(i), t.hold);
      if (hold == nullptr) continue;
      const int32_t h = hold->getvalue();
      if (i < a || i > w) {
        if ((h & HOLD_ON) == 0) hold->change(HOLD_RANGE, SRC_UI);
      } else {
        hold->change(h & ~HOLD_RANGE, SRC_UI);
      }
    }
    cs.korvohold = -1;
    return;
  }
  int cleared = 0;
  for (int i = 0; i < strips; i++) {
    AOBJECT* hold = stripmember(workstrip(i), t.hold);
    if (hold == nullptr || (hold->getvalue() & HOLD_RANGE) == 0) continue;
    hold->change(hold->getvalue() & ~HOLD_RANGE, SRC_UI);
    cleared++;
  }
  if (cleared > 0) return;
  AOBJECT* inject = stripmember(strip, t.inject);
  if (inject != nullptr && inject->getvalue() != 0 && inject != cs.injectlatched.load()) {
    const bool lookon = w == workassignhooks.injectstrip && valueof(object(t.look)) != 0;
    if (!lookon) cs.injectarmed = inject;
    return;
  }
  cs.removetimedchange(this);
  change(getvalue() == 0 ? 1 : 0, SRC_UI);
  if (!cs.ischanlocked()) selectworkchannel(ownerchannel(this));
}

bool AOBJECT_HOLDBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  // The hold, range and flash values are kept whatever range the description gives.
  COREHOLD hold;
  const int32_t described = range;
  range = HOLD_MAX + 1;
  AOBJECT_TOGGLE::setvalue(value > HOLD_MAX ? HOLD_MAX : value, origin, source);
  range = described;
  return true;
}

// ---- Store and recall keys ----

void AOBJECT_PUSHHOLD::press(CHANGE_SOURCE source) {
  const HOLDTYPES& t = holdtypes;
  CONSOLESTATE& cs = consolestate;
  if (type == t.recalltrans && korvoheld()) {
    if (AOBJECT* perm = object(t.recallperm)) perm->press(source);
    return;
  }
  const bool on = cs.latched != this;
  cs.latchbutton(this, on);
  change(on ? 1 : 0, source);
  if (!on) {
    setkey(object(t.groupon), 0, SRC_UI);
    cs.refreshleds();
  }
}

bool AOBJECT_PUSHHOLD::change(int32_t value, CHANGE_SOURCE source) {
  AOBJECT::change(value, source);
  consolestate.refreshleds();
  return true;
}

// ---- Group key ----

void AOBJECT_GROUPBTN::press(CHANGE_SOURCE source) {
  const HOLDTYPES& t = holdtypes;
  CONSOLESTATE& cs = consolestate;
  pressed = 1;
  const bool on = getvalue() == 0;
  const int latched = cs.latchedtype();
  if (latched == t.recalltrans || latched == t.recallperm) {
    if (on) cs.groupadd = GROUPEDIT_RECALLARMED;
  } else {
    cs.latchbutton(this, on);
  }
  change(on ? 1 : 0, source);
}

bool AOBJECT_GROUPBTN::change(int32_t value, CHANGE_SOURCE source) {
  const HOLDTYPES& t = holdtypes;
  CONSOLESTATE& cs = consolestate;
  AOBJECT_TOGGLE::change(value, source);
  if (cs.groupadd.load() == GROUPEDIT_RECALLARMED) {
    if (value == 0) {
      cs.groupcur = -1;
      cs.groupadd = GROUPADD_SELECT;
    }
    cs.refreshleds();
    return true;
  }
  const int mode = cs.groupmode;
  const int led = mode == 0 || mode == GROUPMODE_START ? 0 : mode == 4 ? 1 : 2;
  if (value == 1) {
    setkey(object(t.groupleds, led), 1, source);
    cs.printgroups(false);
  } else {
    const int g = cs.groupcur;
    AOBJECT* head = g >= 0 && g < GROUP_COUNT ? cs.groupheads[g] : nullptr;
    if (head != nullptr && (head->nextingroup == nullptr || head->nextingroup == head)) {
      cs.ungroup(head, 0);
    }
    setkey(object(t.groupleds, led), 0, source);
  }
  cs.groupcur = -1;
  cs.groupadd = GROUPADD_SELECT;
  setkey(object(t.groupadd), 0, SRC_UI);
  setkey(object(t.groupsub), 0, SRC_UI);
  cs.refreshleds();
  if (value == 1) cs.retouchfaders();
  return true;
}

// ---- Bank keys ----

bool AOBJECT_BAMEBTN::change(int32_t value, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int n = index;
  if (value == 1 && (n == 0 || n == 3)) {
    cs.markundo();
    const int size = 4 * consoleoptions.banksize;
    const int step = n == 0 ? -size : size;
    if (!cs.stepbank(BANK_CURRENT, step)) {
      trace("retry nudge");
      cs.stepbank(BANK_CURRENT, step);
    }
  }
  AOBJECT::change(value, source);
  return true;
}

// ---- Stem names ----

void AOBJECT_MIXBUTN::press(CHANGE_SOURCE source) {
  const HOLDTYPES& t = holdtypes;
  CONSOLESTATE& cs = consolestate;
  const int n = index;
  const int stems = countof(t.stem);
  for (int i = 0; i < stems; i++) setkey(object(t.stem, i), i == n ? 1 : 0, source);
  if (n >= 0 && n < STEMS) {
    // The same two fields the stem keys set: the field the strips and copies show.
    cs.fieldsel = cs.stemfield[n];
    cs.bankfield = cs.stemelem[n];
  }
  AOBJECT_SCHAN* selected = cs.selectedchannel();
  if (selected != nullptr && chanmember(selected, ROLE_FIELD) != nullptr) {
    selected->copyfieldtoselect(n);
  }
  cs.nameactiveparm(source, PARM_STEM, cs.stemsel, 0);
  const int strips = stripcount();
  for (int s = 0; s < strips; s++) {
    AOBJECT* strip = workstrip(s);
    if (AOBJECT_SCHAN* c = cs.workchannel(strip)) copyfieldtowork(c, strip);
  }
  if (cs.fmode == FMODE_MIXFORMAT && selecthooks.drawpage != nullptr) {
    selecthooks.drawpage(FMODE_MIXFORMAT);
  }
}

bool AOBJECT_MIXBUTN::settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  const HOLDTYPES& t = holdtypes;
  COREHOLD hold;
  AOBJECT_TEXT::settext(text, origin, source);
  const int indicators = countof(t.stemind);
  for (int i = 0; i < indicators; i++) {
    if (AOBJECT* o = object(t.stemind, i)) o->refreshviews(source, false);
  }
  if (AOBJECT* on = object(t.fieldon)) on->refreshviews(source, false);
  consolestate.updatemixnames();
  return true;
}

// ---- Transport lamps ----

namespace {

// The keypad's mode key C lamp; null when the console lacks it.
AOBJECT* modeclamp() {
  for (int e = 0; e < KEYPAD_KEYS; e++) {
    if (keypadkeys[e].kind == KEYPAD_MODE && keypadkeys[e].key == 'C') {
      return object(holdtypes.keypadled, e);
    }
  }
  return nullptr;
}

void setlamp(AOBJECT* o, int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (o != nullptr) o->setvalue(value, origin, source);
}

}  // namespace

void AOBJECT_LINKLED::press(CHANGE_SOURCE source) {
  if (type != holdtypes.ctrlled) return;
  AOBJECT* key = object(holdtypes.ctrlkey, index);
  if (key == nullptr) return;
  forceupdate(key);
  key->press(source);
}

bool AOBJECT_LINKLED::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  const HOLDTYPES& t = holdtypes;
  COREHOLD hold;
  const int n = index;
  if (type == t.trstate) {
    AOBJECT::setvalue(value, origin, source);
    switch (n) {
      case 0:
      case 3:
        setlamp(object(t.ctrlled, n), value | valueof(object(t.trstate, TRSTATE_LATCH)), origin,
                source);
        break;
      case TRSTATE_LATCH:
        for (int e : {3, 0}) {
          AOBJECT* o = object(t.trstate, e);
          if (o != nullptr) o->setvalue(value | o->getvalue(), origin, source);
        }
        break;
      case TRSTATE_MODEC: setlamp(modeclamp(), value, origin, source); break;
      default: setlamp(object(t.ctrlled, n), value, origin, source); break;
    }
  } else if (type == t.ctrlled) {
    AOBJECT::setvalue(value, origin, source);
    setlamp(object(t.ancilctrlled, n), value, origin, source);
    if (n == CTRLLED_MODEC) setlamp(modeclamp(), value, origin, source);
  }
  return true;
}

bool AOBJECT_TRANSTATE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  const HOLDTYPES& t = holdtypes;
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  const int32_t v = getvalue();
  static constexpr int32_t states[5] = {11, 9, 0, 1, 5};
  for (int lamps : {t.ctrlled, t.ancilctrlled}) {
    for (int e = 0; e < 5; e++) setkey(object(lamps, e), v == states[e] ? 1 : 0, SRC_UI);
  }
  return true;
}
