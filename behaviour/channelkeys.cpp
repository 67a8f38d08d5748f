// The channel keys' own behaviour beyond the spread: the toggle change shared by the
// channel and console toggles, the decoding of the auto-write mode the engine reports, the
// lock lamp of the work strips, the work strip's select key and the edit-track lamps of the
// recorder strips; with the core's question whether another strip's fader is touched and
// the page draws these keys ask for.
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/trace.h"
#include "core/aobject.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/keys.h"
#include "objects/ledrefresh.h"
#include "objects/mirror.h"
#include "objects/select.h"
#include "objects/spread.h"
#include "objects/workstrips.h"

namespace {

struct CHANNELKEYTYPES {
  int atwrmode = typeofpath("MONLOWER/ATWRMODE");
  int ab = typeofpath("ANCIL/LOWER/AB");
  int groupsub = typeofpath("MONLOWER/GROUP/SUB");
  int subled = typeofpath("MONLOWER/GROUP/SUBLED");
  int workchan = typeofpath("WORK/CHAN");
  int fadertouch = typeofpath("WORK/CHAN/FADERTOUCH");
  int worklocked = typeofpath("WORK/CHAN/LOCKED");
  int upo = typeofpath("ORV/CHAN/UPO");
};
constexpr CHANNELKEYTYPES keytypes{};

AOBJECT* object(int type, int i1 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1) : nullptr;
}

// The work strip that is or holds the object, null when none.
AOBJECT* workstripof(AOBJECT* object) {
  for (AOBJECT* o = object; o != nullptr; o = o->parent) {
    if (o->isworkstrip()) return o;
    if (o->classcode == 0) break;
  }
  return nullptr;
}

// The first engine post-key binding of the object, null without one.
SUBOBJECT_ENGINE_POSTKEY* firstpostkey(AOBJECT* o) {
  if (o == nullptr) return nullptr;
  for (SUBOBJECT* s = o->subobjects; s != nullptr; s = AOBJECT::nextsubobject(s)) {
    if (SUBOBJECT_ENGINE_POSTKEY* key = topostkey(s)) return key;
  }
  return nullptr;
}

}  // namespace

// ---- The toggle change ----

bool AOBJECT_TOGGLE::change(int32_t value, CHANGE_SOURCE source) {
  const CHANNELKEYTYPES& t = keytypes;
  if (type == t.atwrmode && source == SRC_GRC) {
    // A graphic console's 1 stands for a press; it has no release to send.
    if (value == 1) press(SRC_UI);
    return true;
  }
  AOBJECT::change(value, source);
  if (type == t.ab) {
    if (AOBJECT* ab = chanmember(consolestate.selectedchannel(), ROLE_AB)) {
      ab->setvalue(value, CHANGE_ORIGIN(1), source);
    }
  } else if (type == t.groupsub) {
    if (AOBJECT* led = object(t.subled)) {
      led->change(value != 0 || pressed.load() != 0 ? 1 : 0, SRC_UI);
    }
  }
  return true;
}

// ---- The auto-write mode the engine reports ----

bool AOBJECT_ATWRMODEX::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  const CHANNELKEYTYPES& t = keytypes;
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  const CHANGE_ORIGIN next = origin.derive();
  trace("global atmw %d %d", index, value);
  if (value == 0 || source != SRC_EXTERN || thecore == nullptr) return true;
  const int pair[2] = {index / 2, index % 2};
  bool changed = false;
  for (int e = 0; e < 2; e++) {
    AOBJECT* key = object(t.atwrmode, e);
    if (key == nullptr || key->getvalue() == pair[e]) continue;
    key->setvalue(pair[e], next, source);
    consolestate.atwrmodes[e] = static_cast<uint8_t>(pair[e]);
    changed = true;
  }
  if (!changed) return true;
  // The touched strip faders' channels send their touch again under the new mode.
  const int strips = thecore->countobjects(t.workchan);
  for (int s = 0; s < strips; s++) {
    AOBJECT* strip = object(t.workchan, s);
    AOBJECT* touch = spreadmember(strip, t.fadertouch);
    if (touch == nullptr || touch->getvalue() == 0) continue;
    AOBJECT* level = chanmember(consolestate.workchannel(strip), ROLE_LEVEL);
    if (level == nullptr) continue;
    level->touchforce = 1;
    level->changetouch(level->touched, SRC_INTERN);
  }
  return true;
}

// ---- The lock lamp ----

bool AOBJECT_CHANLOCKED::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr || !channelshown(channel)) return true;
  const int type = channel->chantype();
  int position = 0;
  while (AOBJECT_WORKCHAN* strip = consolestate.findworkstrip(type, channel->index, &position)) {
    if (!origin.notfrom(strip)) continue;
    if (AOBJECT* lamp = spreadmember(strip, keytypes.worklocked)) lamp->change(value, SRC_UI);
  }
  return true;
}

// ---- The work strip's select key ----

bool AOBJECT_WORKCURRENT::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  {
    COREHOLD hold;
    AOBJECT::setvalue(value, origin, source);
  }
  if (thecore == nullptr) return true;
  AOBJECT* strip = workstripof(this);
  if (strip != nullptr && !consolestate.ischanlocked() && !thecore->otherfadertouched(strip)) {
    selectworkchannel(strip);
  }
  if (source == SRC_GRC && consolestate.insertsel >= 0) thecore->showinsertpage();
  return true;
}

// ---- The edit-track lamps ----

bool AOBJECT_PMXEDIT::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  SUBOBJECT_ENGINE_POSTKEY* key = firstpostkey(consolestate.latched);
  if (key == nullptr || parent == nullptr) return true;
  const int track = parent->index;
  if (edittrackobject(key->addr, track) != this) return true;
  const int sections = thecore->countobjects(typeofpath("ORV"));
  for (int s = 0; s < sections; s++) {
    if (AOBJECT* lamp = thecore->getobject(keytypes.upo, s, track)) {
      lamp->change(getvalue() != 0 ? 1 : 0, SRC_UI);
    }
  }
  return true;
}

// ---- Core services of the keys ----

bool VORTHANE::otherfadertouched(AOBJECT* object) {
  const CHANNELKEYTYPES& t = keytypes;
  // The asking control's own strip is skipped: its own fader touch is the operator working that
  // strip, not another fader held elsewhere.
  AOBJECT* own = workstripof(object);
  const int strips = countobjects(t.workchan);
  for (int s = 0; s < strips; s++) {
    AOBJECT* strip = getobject(t.workchan, s);
    if (strip == nullptr || strip == own) continue;
    AOBJECT* touch = spreadmember(strip, t.fadertouch);
    if (touch != nullptr && touch->getvalue() != 0) return true;
  }
  return false;
}

