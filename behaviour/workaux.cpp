// The aux-send section of the work strips: the send and bank choice (on one strip, or on
// every strip while the strip injects), the on, pre and in-place keys of the strip's current
// send, the touch-sensitive aux fader with its timing rules, the per-send lamps, levels and
// destination names, the captures into the mode memories, and the aux-format keys.
#include <algorithm>
#include <cstdint>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "config/expr.h"
#include "core/aobject.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/encoder.h"
#include "objects/faders.h"
#include "objects/meterlists.h"
#include "objects/mirror.h"
#include "objects/select.h"
#include "objects/spread.h"
#include "objects/workstrips.h"

namespace {

struct AUXTYPES {
  int workchan = typeofpath("WORK/CHAN");
  int inject = typeofpath("WORK/CHAN/INJECT");
  int touch = typeofpath("WORK/CHAN/AUX/TOUCH");
  int level = typeofpath("WORK/CHAN/AUX/AUXLEVEL");
  int on = typeofpath("WORK/CHAN/AUX/AUXON");
  int onh = typeofpath("WORK/CHAN/AUX/AUXONH");
  int inpl = typeofpath("WORK/CHAN/AUX/AUXINPL");
  int inplh = typeofpath("WORK/CHAN/AUX/AUXINPLH");
  int pre = typeofpath("WORK/CHAN/AUX/AUXPRE");
  int preh = typeofpath("WORK/CHAN/AUX/AUXPREH");
  int auxsel = typeofpath("WORK/CHAN/AUX/AUXSEL");
  int auxbank = typeofpath("WORK/CHAN/AUX/AUXBANK");
  int sel = typeofpath("WORK/CHAN/AUX/SEL");
  int selh = typeofpath("WORK/CHAN/AUX/SELH");
  int sendon = typeofpath("WORK/CHAN/AUX/ON");
  int sendonh = typeofpath("WORK/CHAN/AUX/ONH");
  int orvchan = typeofpath("ORV/CHAN");
  int atmsel = typeofpath("SELECT/LABELS/ATMSEL");
};
constexpr AUXTYPES at{};

// Sends per bank with "18 aux sends" on; select keys from this index on choose a bank.
constexpr int BANKSENDS = 6;
// The send-on member kind the on key's automation mode is applied to.
constexpr int AUTOPARM_SENDON = 46;
// An aux fader value within this time of a send selection is not applied (ms).
constexpr int64_t SELECTGATE_MS = 50;
// A send level touched less than this long ago keeps its touch (ms).
constexpr int64_t TOUCHHOLD_MS = 150;
// Hop count of the changes the aux fader starts.
constexpr int32_t FRESHHOPS = 3;
// The raw panel value of a fader's touch-sensor release.
constexpr int32_t RAW_RELEASE = 65535;

int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }
AOBJECT_WORKCHAN* stripof(AOBJECT* member) { return toworkchan(ownerchannel(member)); }
AOBJECT_SCHAN* shownby(AOBJECT* strip) {
  return strip != nullptr ? consolestate.workchannel(strip) : nullptr;
}
AOBJECT* stripmember(AOBJECT* strip, int type, int i = 0) {
  return strip != nullptr ? spreadmember(strip, type, i) : nullptr;
}
int stripcount() { return thecore != nullptr ? thecore->countobjects(at.workchan) : 0; }
AOBJECT* workstripat(int s) { return thecore != nullptr ? thecore->getobject(at.workchan, s) : nullptr; }

int sends(AOBJECT_CHAN* chan) { return chan != nullptr ? changroupcount(chan, ROLE_AUXSEND) : 0; }
// Member `role` of send n of the channel; null when the send does not exist.
AOBJECT* sendmember(AOBJECT_CHAN* chan, int role, int n) {
  return n >= 0 && n < sends(chan) ? channested(chan, role, n) : nullptr;
}
bool auxexists(AOBJECT_CHAN* chan) { return valueof(chanmember(chan, ROLE_AUXEXIST)) != 0; }
// The strip's current send (its AUXSEL).
int currentsend(AOBJECT* strip) { return valueof(stripmember(strip, at.auxsel)); }

bool memorycurrent() { return consolestate.membit >= 0 && consolestate.membit <= 3; }
bool otherfader(AOBJECT* member) {
  return thecore != nullptr && thecore->otherfadertouched(member);
}

// Unless another work strip's fader is touched or the selected channel is locked: a channel
// with sends and a current send becomes the selected one with its current send on the
// active encoder.
void choosesend(AOBJECT* member, AOBJECT_CHAN* chan, int n) {
  if (otherfader(member) || consolestate.ischanlocked()) return;
  if (sends(chan) == 0 || chanmember(chan, ROLE_CURAUX) == nullptr) return;
  chan->select(SRC_UI);
  consolestate.nameactiveparm(SRC_UI, PARM_AUXLEVEL, n, 0);
}

// The recorder meters show send n (-1 none): every strip of section 0 redrawn.
void metersend(int n) {
  CONSOLESTATE& cs = consolestate;
  cs.metersub = n;
  if (thecore == nullptr) return;
  const int strips = thecore->arraycount(thecore->getobject(at.orvchan, 0, 0));
  for (int i = 0; i < strips; i++) cs.orvstripmeter(0, i);
}

// The send select key i of the strip stands for: with "18 aux sends" key i means send i of
// the strip's bank, and keys from BANKSENDS on choose a bank and stand for no send (-1).
int keysend(AOBJECT* strip, int i) {
  if (consoleoptions.aux18 == 0) return i;
  if (i >= BANKSENDS) return -1;
  return i + BANKSENDS * valueof(stripmember(strip, at.auxbank));
}

// The capture of send n's ON, PRE, INPL and LEVEL with the mark.
void capturesend(AOBJECT_CHAN* chan, int n, int memoryset, bool mark) {
  for (int role : {ROLE_AUXSEND_ON, ROLE_AUXSEND_PRE, ROLE_AUXSEND_INPL, ROLE_AUXSEND_LEVEL}) {
    if (AOBJECT* m = sendmember(chan, role, n)) m->capturemode(memoryset, mark, nullptr);
  }
}

// The send member a strip's on, pre or in-place key stands for.
int keyrole(int type) {
  if (type == at.on) return ROLE_AUXSEND_ON;
  if (type == at.pre) return ROLE_AUXSEND_PRE;
  if (type == at.inpl) return ROLE_AUXSEND_INPL;
  return -1;
}
int keylamp(int type) {
  if (type == at.on) return at.onh;
  if (type == at.pre) return at.preh;
  if (type == at.inpl) return at.inplh;
  return -1;
}

// ---- The on, pre and in-place keys ----

void sendkeypress(AOBJECT* key, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  AOBJECT_WORKCHAN* strip = stripof(key);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (key->type == at.on && cs.automodesel != AUTOMODE_OFF) {
    // The chosen automation mode goes to the channel's send-on automation instead.
    cs.automodeaux[0] = AUTOPARM_SENDON;
    if (thecore != nullptr) {
      if (AOBJECT* labels = thecore->getobject(at.atmsel)) labels->refreshviews(source, true);
    }
    if (chan != nullptr) chan->setautomate(cs.automodesel, AUTOPARM_SENDON, cs.automodeaux[1], source);
    cs.refreshleds();
    cs.refreshworkleds();
    return;
  }
  if (key->capturemode(0, true, nullptr)) return;
  key->changetouch(1, source);
  int32_t t = 0;
  if (sends(chan) > 0) {
    if (!auxexists(chan)) return;
    const int n = currentsend(strip);
    if (AOBJECT* m = sendmember(chan, keyrole(key->type), n)) {
      m->change(m->getvalue() == 0 ? 1 : 0, SRC_UI);
      t = m->getvalue();
      choosesend(key, chan, n);
    }
  }
  key->AOBJECT::change(t, SRC_UI);
  if (key->type != at.on) {
    if (AOBJECT* lamp = stripmember(strip, keylamp(key->type))) {
      lamp->change(auxexists(chan) ? t : 0, SRC_UI);
    }
  }
}

void sendkeytouch(AOBJECT* key, int32_t state, CHANGE_SOURCE source) {
  if (state == 1) consolestate.setautotouch(true);
  AOBJECT_WORKCHAN* strip = stripof(key);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (AOBJECT* m = sendmember(chan, keyrole(key->type), currentsend(strip))) {
    m->changetouch(state, source);
  }
}

bool sendkeyset(AOBJECT* key, int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_WORKCHAN* strip = stripof(key);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (chan == nullptr || keyrole(key->type) < 0) return true;
  key->AOBJECT::setvalue(value, origin, source);
  const bool exists = auxexists(chan);
  int32_t h = exists ? key->getvalue() : 0;
  const int32_t mode = consolestate.automodesel;
  if (key->type == at.on && exists && mode != AUTOMODE_OFF && key->automode == mode) h = 129;
  if (AOBJECT* lamp = stripmember(strip, keylamp(key->type))) lamp->setvalue(h, origin, source);
  return true;
}

}  // namespace

// ---- Send select keys ----

void AOBJECT_WAUXSEL::press(CHANGE_SOURCE source) {
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  const bool banks = consoleoptions.aux18 != 0;
  const int i = index;
  if (banks && i >= BANKSENDS) {
    const int bank = i - BANKSENDS;
    if (AOBJECT* b = stripmember(strip, at.auxbank)) b->change(bank, source);
    if (AOBJECT* b = chanmember(chan, ROLE_CURAUXBANK)) b->change(bank, source);
    if (chan != nullptr && strip != nullptr) {
      copytowork(chan, strip);
      chan->copyauxtoselect();
    }
    return;
  }
  const int n = keysend(strip, i);
  AOBJECT* curaux = chanmember(chan, ROLE_CURAUX);
  if (curaux == nullptr || n >= sends(chan)) return;
  if (capturemode(0, true, nullptr) || capturelearn()) return;

  pressed = 1;
  change(1, source);
  if (AOBJECT* sel = stripmember(strip, at.auxsel)) sel->change(n, source);
  if (AOBJECT* touch = stripmember(strip, at.touch)) {
    touch->change(0, SRC_UI);
    touch->touchtime = perfcounter();
  }
  curaux->change(n, source);

  if (valueof(stripmember(strip, at.inject)) != 0) {
    // The injecting strip chooses the send on every strip that shows a channel.
    const int count = stripcount();
    for (int s = 0; s < count; s++) {
      AOBJECT* v = workstripat(s);
      AOBJECT_SCHAN* c = shownby(v);
      if (c == nullptr) continue;
      if (AOBJECT* sel = stripmember(v, at.auxsel)) sel->change(n, source);
      // The send key that stands for n in v's bank lights; the bank keys keep showing v's
      // bank.
      const int keys = spreadcount(v, at.sel);
      for (int j = 0; j < keys; j++) {
        const int m = keysend(v, j);
        if (m < 0) continue;
        if (AOBJECT* key = stripmember(v, at.sel, j)) key->change(m == n ? 1 : 0, source);
      }
      const struct {
        int type;
        int role;
      } controls[] = {{at.level, ROLE_AUXSEND_LEVEL},
                      {at.on, ROLE_AUXSEND_ON},
                      {at.pre, ROLE_AUXSEND_PRE},
                      {at.inpl, ROLE_AUXSEND_INPL}};
      for (const auto& k : controls) {
        AOBJECT* o = stripmember(v, k.type);
        if (o == nullptr) continue;
        const int32_t x = valueof(sendmember(c, k.role, n));
        if (k.type == at.level) {
          // The level read from the channel goes in as the channel's copy: the aux fader
          // does not write it back to the send it came from.
          o->setvalue(x, CHANGE_ORIGIN(FRESHHOPS).usemx(c), source);
        } else {
          o->change(x, source);
        }
      }
    }
  }
  metersend(n);
  choosesend(this, chan, valueof(chanmember(chan, ROLE_CURAUX)));
}

void AOBJECT_WAUXSEL::release(CHANGE_SOURCE) {
  if (pressed == 0) return;
  pressed = 0;
  metersend(-1);
}

bool AOBJECT_WAUXSEL::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  const int32_t old = getvalue();
  AOBJECT::setvalue(value, origin, source);
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (AOBJECT* lamp = stripmember(strip, at.selh, index)) {
    lamp->setvalue(auxexists(chan) ? value : 0, origin, source);
  }
  // The send the key stands for (a bank key stands for none).
  const int n = keysend(strip, index);
  if (n < 0) return true;
  if (value == 0 && value != old) {
    if (AOBJECT* level = sendmember(chan, ROLE_AUXSEND_LEVEL, n)) level->changetouch(0, source);
  }
  return true;
}

// The send the key stands for is captured (a bank key's press is taken and records nothing).
bool AOBJECT_WAUXSEL::capturemode(int memoryset, bool mark, AOBJECT*) {
  if (!memorycurrent()) return false;
  AOBJECT_WORKCHAN* strip = stripof(this);
  const int n = keysend(strip, index);
  if (n >= 0) capturesend(shownby(strip), n, memoryset, mark);
  return true;
}

bool AOBJECT_WAUXSEL::capturelearn() {
  if (!memorycurrent()) return false;
  CONSOLESTATE& cs = consolestate;
  AOBJECT_SCHAN* selected = cs.selectedchannel();
  if (selected == nullptr || sends(selected) == 0 || selected != cs.lookchannel()) return false;
  AOBJECT* on = sendmember(selected, ROLE_AUXSEND_ON, keysend(stripof(this), index));
  return on != nullptr && on->capturelearn();
}

// ---- On, pre and in-place keys ----

void AOBJECT_WAUXON::press(CHANGE_SOURCE source) { sendkeypress(this, source); }
void AOBJECT_WAUXPRE::press(CHANGE_SOURCE source) { sendkeypress(this, source); }
void AOBJECT_WAUXINPL::press(CHANGE_SOURCE source) { sendkeypress(this, source); }
void AOBJECT_WAUXON::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  sendkeytouch(this, state, source);
}
void AOBJECT_WAUXPRE::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  sendkeytouch(this, state, source);
}
void AOBJECT_WAUXINPL::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  sendkeytouch(this, state, source);
}
bool AOBJECT_WAUXON::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return sendkeyset(this, value, origin, source);
}
bool AOBJECT_WAUXPRE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return sendkeyset(this, value, origin, source);
}
bool AOBJECT_WAUXINPL::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return sendkeyset(this, value, origin, source);
}
// The pre and in-place keys only stand in for the strip's current send: a memory that took
// the work-strip key itself would hold nothing once the strip shows another channel.
bool AOBJECT_WAUXPRE::capturemode(int memoryset, bool mark, AOBJECT*) {
  if (!memorycurrent()) return false;
  AOBJECT_WORKCHAN* strip = stripof(this);
  capturesend(shownby(strip), currentsend(strip), memoryset, mark);
  return true;
}
bool AOBJECT_WAUXINPL::capturemode(int memoryset, bool mark, AOBJECT*) {
  if (!memorycurrent()) return false;
  AOBJECT_WORKCHAN* strip = stripof(this);
  capturesend(shownby(strip), currentsend(strip), memoryset, mark);
  return true;
}
bool AOBJECT_WAUXON::capturemode(int memoryset, bool mark, AOBJECT*) {
  if (!memorycurrent()) return false;
  AOBJECT_SCHAN* chan = shownby(stripof(this));
  const int n = sends(chan);
  for (int s = 0; s < n; s++) capturesend(chan, s, memoryset, mark);
  return true;
}

// ---- Per-send on lamps ----

bool AOBJECT_AUXLED::operate(int32_t value, CHANGE_SOURCE source) {
  if (capturemode(0, false, nullptr)) return true;
  return change(value, source);
}

bool AOBJECT_AUXLED::capturemode(int memoryset, bool, AOBJECT*) {
  if (!memorycurrent()) return false;
  capturesend(shownby(stripof(this)), index, memoryset, true);
  return true;
}

void AOBJECT_AUXLED::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (type != at.sendon) return;
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (chan == nullptr) return;
  if (state == 1) consolestate.setautotouch(true);
  if (!origin.notviachannel()) return;
  if (AOBJECT* on = sendmember(chan, ROLE_AUXSEND_ON, index)) {
    on->settouch(state, origin.usework(strip), source);
  }
}

bool AOBJECT_AUXLED::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  if (type != at.sendon) return AOBJECT_LED::setvalue(value, origin, source);
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (chan == nullptr) return true;
  AOBJECT::setvalue(value, origin, source);
  if (AOBJECT* lamp = stripmember(strip, at.sendonh, index)) {
    lamp->setvalue(auxexists(chan) ? value : 0, origin, source);
  }
  if (!origin.notviachannel()) return true;
  if (AOBJECT* on = sendmember(chan, ROLE_AUXSEND_ON, index)) {
    on->setvalue(value, origin.usework(strip), source);
  }
  return true;
}

// ---- The aux fader ----

void AOBJECT_WAUXFADER::input(int32_t raw, double factor, double offset) {
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT* touch = stripmember(strip, at.touch);
  if (raw == RAW_RELEASE) {
    changetouch(2, SRC_INTERN);
    if (touch != nullptr) touch->change(0, SRC_UI);
    return;
  }
  changetouch(1, SRC_INTERN);
  if (touch != nullptr) touch->change(1, SRC_UI);
  // A value right after a send selection still belongs to the previous send.
  if (touch != nullptr &&
      perfcounter() - touch->touchtime < SELECTGATE_MS * perffrequency / 1000) {
    return;
  }
  // Of two strips showing one channel, the lower one moves the send.
  AOBJECT_SCHAN* chan = shownby(strip);
  if (chan != nullptr && strip != nullptr) {
    for (int s = 0; s < strip->index; s++) {
      AOBJECT* other = workstripat(s);
      if (shownby(other) == chan && valueof(stripmember(other, at.touch)) != 0) return;
    }
  }
  // A binding's factor or offset may take the sum past the 32-bit range or make it not a
  // number: it is held to the range's ends, and not-a-number reads as 0.
  operate(truncatevalue(factor * raw + offset), SRC_UI);
}

bool AOBJECT_WAUXFADER::operate(int32_t value, CHANGE_SOURCE) {
  if (capturemode(0, false, nullptr)) return true;
  // The difference of two 32-bit values, held to the 32-bit range (an input held at an end
  // of the range less a negative value would overflow).
  const int64_t step = static_cast<int64_t>(value) - getvalue();
  adddelta(static_cast<int32_t>(std::clamp<int64_t>(step, INT32_MIN, INT32_MAX)),
           CHANGE_ORIGIN(FRESHHOPS));
  if (otherfader(this) || consolestate.ischanlocked()) return true;
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (sends(chan) == 0 || chanmember(chan, ROLE_CURAUX) == nullptr) return true;
  const int count = stripcount();
  for (int s = 0; s < count; s++) {
    AOBJECT* other = workstripat(s);
    if (other != strip && valueof(stripmember(other, at.touch)) != 0) return true;
  }
  chan->select(SRC_UI);
  consolestate.nameactiveparm(SRC_UI, PARM_AUXLEVEL, valueof(chanmember(chan, ROLE_CURAUX)), 0);
  return true;
}

void AOBJECT_WAUXFADER::adddelta(int32_t step, CHANGE_ORIGIN origin) {
  COREHOLD hold;
  if (!origin.notviachannel()) return;
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (AOBJECT* level = sendmember(chan, ROLE_AUXSEND_LEVEL, currentsend(strip))) {
    level->adddelta(step, origin.usework(strip));
  }
}

bool AOBJECT_WAUXFADER::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_FADER::setvalue(value, origin, source);
  if (!origin.notviachannel() || source == SRC_COPY) return true;
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (AOBJECT* level = sendmember(chan, ROLE_AUXSEND_LEVEL, currentsend(strip))) {
    level->setvalue(value, origin.usework(strip), source);
  }
  return true;
}

void AOBJECT_WAUXFADER::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (source != SRC_INTERN && source != SRC_UI) return;
  const bool istouched = gettouched() == 1;
  if ((state == 1 && istouched) || (state == 2 && !istouched)) return;
  AOBJECT_FADER::settouch(state, origin, source);
  AOBJECT_WORKCHAN* strip = stripof(this);
  AOBJECT_SCHAN* chan = shownby(strip);
  if (sends(chan) == 0) return;
  int32_t t = state;
  if (state == 2 && origin.notfrom(strip)) {
    // Another strip showing the channel still holds its aux fader: the send stays touched.
    const int count = stripcount();
    for (int s = 0; s < count; s++) {
      AOBJECT* other = workstripat(s);
      if (shownby(other) != chan) continue;
      AOBJECT* fader = stripmember(other, at.level);
      if (fader != nullptr && fader->gettouched() == 1) t = 1;
    }
  }
  AOBJECT* level = sendmember(chan, ROLE_AUXSEND_LEVEL, currentsend(strip));
  if (level == nullptr) return;
  if (level->gettouched() == 1 &&
      perfcounter() - level->touchtime < TOUCHHOLD_MS * perffrequency / 1000) {
    return;
  }
  level->changetouch(t, source);
  tracechan0("Aux touch %d %d", chan->index, t);
}

bool AOBJECT_WAUXFADER::capturemode(int memoryset, bool, AOBJECT*) {
  if (!memorycurrent()) return false;
  AOBJECT_WORKCHAN* strip = stripof(this);
  if (AOBJECT* level = sendmember(shownby(strip), ROLE_AUXSEND_LEVEL, currentsend(strip))) {
    level->capturemode(memoryset, true, nullptr);
  }
  return true;
}

// ---- Per-send levels and destinations ----

void AOBJECT_WAUXLEVG::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  if (source != SRC_INTERN && source != SRC_UI) return;
  if (state == 1) consolestate.setautotouch(true);
  AOBJECT_SCHAN* chan = shownby(stripof(this));
  if (AOBJECT* level = sendmember(chan, ROLE_AUXSEND_LEVEL, index)) level->changetouch(state, source);
}

bool AOBJECT_WAUXLEVG::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_TEXT::setvalue(value, origin, source);
  if (!origin.notviachannel() || source == SRC_COPY) return true;
  AOBJECT_WORKCHAN* strip = stripof(this);
  if (AOBJECT* level = sendmember(shownby(strip), ROLE_AUXSEND_LEVEL, index)) {
    level->setvalue(value, origin.usework(strip), source);
  }
  return true;
}

bool AOBJECT_WAUXDEST::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_TEXT::setvalue(value, origin, source);
  settext(static_cast<const char*>(auxdestname(value)), origin, source);
  return true;
}

// ---- The aux fader's touch sensor and the aux-format keys ----

bool AOBJECT_WAUXTOUCH::change(int32_t value, CHANGE_SOURCE source) {
  if (value == getvalue() && force == 0) return true;
  AOBJECT_SWITCH::change(value, SRC_UI);
  if (value == 0) {
    if (AOBJECT* fader = stripmember(stripof(this), at.level)) fader->sendhwout(source);
  }
  return true;
}

void AOBJECT_AUXBUTN::press(CHANGE_SOURCE) {
  CONSOLESTATE& cs = consolestate;
  cs.auxformat = index;
  if (cs.fmode == 39 && thecore != nullptr) thecore->showauxformat();
}
