// Bodies of the graphic console's knob panel (HKILPANEL): the general knobs work their
// target or follow the function knob of their index, the work knobs work a target of their
// work strip; the buttons toggle aux-send keys, the touch sensors touch or capture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "config/expr.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/numtext.h"
#include "foundation/shellhooks.h"
#include "objects/outside.h"
#include "objects/encoder.h"
#include "objects/consolestate.h"
#include "objects/keys.h"
#include "objects/knobs.h"
#include "objects/pots.h"
#include "objects/select.h"

namespace {

// Type numbers of the objects the bodies below compare against or fetch, worked out once from
// their paths, so that telling one target from another is a plain integer comparison.
struct GRCTYPES {
  int uknobs = typeofpath("ANCIL/UPPER/UKNOBS");
  int knob = typeofpath("HKILPANEL/CTRL/KNOB");
  int workknob = typeofpath("HKILPANEL/WORKCTRL/KNOB");
  int insparm = typeofpath("SELECT/INSERT/PARM");
  int insviewparm = typeofpath("SELECT/INSVIEW/INSPARM");
  int selmic = typeofpath("SELECT/MIC");
  int workmic = typeofpath("WORK/CHAN/MIC");
  int dovrasystem = typeofpath("DOVRASTATE/SYSTEM");
  int auxlevels = typeofpath("WORK/CHAN/AUX/LEVELS");
  int auxlevel = typeofpath("WORK/CHAN/AUX/AUXLEVEL");
  int auxon = typeofpath("WORK/CHAN/AUX/ON");
  int auxsel = typeofpath("WORK/CHAN/AUX/AUXSEL");
  int selauxlevel = typeofpath("SELECT/AUXSEND/LEVEL");
  int selauxon = typeofpath("SELECT/AUXSEND/ON");
  int workchan = typeofpath("WORK/CHAN");
};
constexpr GRCTYPES grctypes{};

constexpr int FMODE_CONFIG = 33;
constexpr int FMODE_NETWORK = 35;
constexpr int ROWTYPE_IP = 8;

AOBJECT* object(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}
// A missing object reads as 0, so a console without DOVRASTATE/SYSTEM behaves as if that state
// were off and its work knobs stay live.
int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }

// Only the low 16 bits count, read as a signed number: raw 0xFFFE is a step of -2.
int32_t signedstep(int32_t raw) { return static_cast<int16_t>(static_cast<uint16_t>(raw)); }
// Callers add in 64 bits before calling, so a sum beyond the 32-bit range is clamped instead of
// wrapping.
int32_t clampint(int64_t v, int64_t low, int64_t high) {
  return static_cast<int32_t>(std::max(low, std::min(v, high)));
}

// The first member of `type` in the same parent as `o` (the knob beside a button or touch).
AOBJECT* sibling(AOBJECT* o, int type) {
  if (o == nullptr || o->parent == nullptr || type <= 0) return nullptr;
  return o->parent->member(objtype(type).slot, 0);
}
// The member of `type` in o's parent at index i.
AOBJECT* siblingat(AOBJECT* o, int type, int i) {
  if (o == nullptr || o->parent == nullptr || type <= 0) return nullptr;
  return o->parent->member(objtype(type).slot, i);
}

// The centred knobs' input: integer steps scaled by the binding's factor (truncated).
void centredinput(AOBJECT_TARGKNOB* knob, int32_t raw, double factor) {
  COREHOLD hold;
  const int32_t centre = knob->range / 2;
  // The centre is stored even for a zero step, and before operate: setvalue measures its step
  // against the stored value. With range 256, raw 0xFFFE and factor 3.0 the knob is operated to
  // 128 - 6 = 122.
  knob->storevalue(centre);
  const int32_t d = signedstep(raw);
  if (d == 0) return;
  // The factor is the description's: held to the 32-bit range (not-a-number: no step),
  // and so is the position it gives.
  const int32_t k = truncatevalue(factor);
  knob->operate(clampint(centre + static_cast<int64_t>(d) * k, INT32_MIN, INT32_MAX), SRC_INTERN);
}

// Any nonzero value counts as on and goes to 0. The touch is reported after the change.
void toggle(AOBJECT* key, CHANGE_SOURCE source) {
  if (key == nullptr) return;
  key->change(key->getvalue() == 0 ? 1 : 0, source);
  key->changetouch(1, source);
}

// A general knob following function knob f on the configuration page: knobs 8..15 edit the
// octets of an IP Address row.
void configoctet(int f, int32_t d) {
  const SHELLHOOKS* hooks = shellhooks();
  if (hooks == nullptr || hooks->getparm == nullptr) return;
  const int row = consolestate.configpage[1];
  int type = -1;
  const double current = hooks->getparm(row, nullptr, &type, nullptr, nullptr, nullptr, nullptr);
  if (f < 8 || f > 15 || type != ROWTYPE_IP) return;
  // Two neighbouring knobs share an octet: 8 and 9 give 0, 14 and 15 give 3.
  const int o = (f - 8) / 2;
  const uint32_t v = addressvalue(current);
  uint8_t bytes[4];
  std::memcpy(bytes, &v, 4);
  // An octet stops at its ends and never carries into its neighbour: 250 + 10 gives 255. A step
  // against the stop changes nothing, so neither the write nor the redraw below happens.
  const int32_t octet = clampint(static_cast<int64_t>(bytes[o]) + d, 0, 255);
  if (octet == bytes[o]) return;
  if (hooks->setparm != nullptr) hooks->setparm(row, octet, o);
  if (knobpages()->showconfigpage != nullptr) knobpages()->showconfigpage(0);
}

// The same on the console network page: knobs 0..7 the address, 8..15 the gateway.
void networkoctet(int f, int32_t d) {
  // A negative f would give a negative octet index below, since % keeps the sign.
  if (thecore == nullptr || f < 0) return;
  // The callback's answer says whether the record changed; the page is redrawn only then. With
  // DHCP on, the addresses are left alone.
  const bool changed = editnetrecord([&](NETPAGE& page) {
    if (page.dhcp != 0) return false;
    uint8_t* octets = f < 8 ? page.address : page.gateway;
    // Knob 10 edits gateway octet 1: 10 % 8 = 2, halved.
    const int o = (f % 8) / 2;
    const int32_t octet = clampint(static_cast<int64_t>(octets[o]) + d, 0, 255);
    if (octet == octets[o]) return false;
    octets[o] = static_cast<uint8_t>(octet);
    return true;
  });
  if (changed) thecore->showippage();
}

}  // namespace

// ---- Knobs ----

void AOBJECT_HKLKNOB::input(int32_t raw, double factor, double) { centredinput(this, raw, factor); }
void AOBJECT_HKLWKNOB::input(int32_t raw, double factor, double) { centredinput(this, raw, factor); }

// Turns the knob's movement into a relative step for its target. The step must be taken before the
// position is put back to the centre, which happens even without a target, so the knob has room to
// turn either way next time.
bool AOBJECT_HKLKNOB::setvalue(int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  const GRCTYPES& t = grctypes;
  CONSOLESTATE& cs = consolestate;
  const int32_t d = knobstep(v, getvalue(), range);
  storevalue(range / 2);
  AOBJECT* to = target;
  if (to == nullptr) return true;
  // A target equal to the root object means "follow the function knob of this number". On the two
  // pages below the knob edits address octets with the unscaled step; otherwise that function knob
  // becomes the target.
  if (thecore != nullptr && to == thecore->rootobject) {
    // The knob's number is its HKILPANEL/CTRL element's index.
    const int f = parent != nullptr ? parent->index : index;
    if (cs.fmode == FMODE_CONFIG) {
      configoctet(f, d);
      return true;
    }
    if (cs.fmode == FMODE_NETWORK) {
      networkoctet(f, d);
      return true;
    }
    to = object(t.uknobs, f);
    if (to == nullptr) return true;
  }
  if (to->type == t.insparm) {
    // r is the parameter's place among those in view: index 20 with parmoffset 16 gives 4.
    // Parameters outside the view are not turned. Selection comes before the membit test, so it
    // happens even when the value may not move.
    const int r = to->index - cs.parmoffset;
    if (r < 0 || thecore == nullptr || r >= thecore->countobjects(t.insviewparm)) return true;
    cs.selectinsparm(source, r, false);
    // Targets with two states or fewer are left to keys; insert parameters took the branch above
    // and are exempt.
    cs.setactivevalue(source, PARM_PLUGIN, r, 0);
  } else if (to->range <= 2) {
    return true;
  }
  if (cs.membit >= 0) return true;
  // The fraction is dropped, not saved for the next turn: at scale 0.5 a step of 1 does nothing
  // and a step of 3 moves by 1.
  const int32_t n = truncatevalue(d * scale);
  if (n == 0) return true;
  if (to->parent != nullptr && to->parent->type == t.selmic) {
    const int32_t next = clampint(static_cast<int64_t>(to->getvalue()) + n, 0, std::max(to->range - 1, 0));
    to->setvalue(next, origin, source);
    to->changetouch(1, source);
  } else {
    to->adddelta(n, CHANGE_ORIGIN(1));
  }
  return true;
}

// Unlike the general knob, this one keeps a position of its own that wraps round, and moves its
// target separately.
bool AOBJECT_HKLWKNOB::setvalue(int32_t v, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  COREHOLD hold;
  const GRCTYPES& t = grctypes;
  const int32_t old = getvalue();
  const int32_t d = knobstep(v, old, range);
  if (range > 0) {
    // The second % brings negative remainders back into range: with range 128, 126 + 5 gives 3 and
    // 2 - 5 gives 125.
    const int32_t next = static_cast<int32_t>(((static_cast<int64_t>(old) + d) % range + range) % range);
    storevalue(next);
    if (next != old) notifyvalue(source);
  }
  AOBJECT* to = target;
  // The position is already stored and announced here, so the knob itself still turns when its
  // target is barred from moving.
  if (to == nullptr || to->range <= 2 || valueof(object(t.dovrasystem)) != 0 ||
      consolestate.membit >= 0 || d == 0) {
    return true;
  }
  const int32_t n = truncatevalue(d * scale);
  if (n == 0) return true;
  if (to->parent != nullptr && to->parent->type == t.workmic) {
    to->change(clampint(static_cast<int64_t>(to->getvalue()) + n, 0, std::max(to->range - 1, 0)), source);
    to->changetouch(1, source);
    return true;
  }
  // A turn on AUX/LEVELS works the AUXLEVEL beside it; without one nothing moves.
  if (to->type == t.auxlevels) {
    AOBJECT* level = sibling(to, t.auxlevel);
    if (level == nullptr) return true;
    to = level;
  }
  to->adddelta(n, CHANGE_ORIGIN(1));
  return true;
}

// ---- Buttons and touch sensors ----

void AOBJECT_HKLBUTN::press(CHANGE_SOURCE source) {
  const GRCTYPES& t = grctypes;
  // The cast also gives null when no knob is found, so a button without a knob still does its own
  // press.
  auto* knob = dynamic_cast<AOBJECT_HKLKNOB*>(sibling(this, t.knob));
  AOBJECT* to = knob != nullptr ? knob->target : nullptr;
  if (to != nullptr && to->type == t.selauxlevel) toggle(sibling(to, t.selauxon), source);
  AOBJECT_SWITCH::press(source);
}

void AOBJECT_HKLTOUCH::press(CHANGE_SOURCE source) {
  // While membit is set, a touch hands the knob's target to capturemode and the sensor's own press
  // is skipped.
  if (consolestate.membit >= 0) {
    auto* knob = dynamic_cast<AOBJECT_HKLKNOB*>(sibling(this, grctypes.knob));
    if (knob != nullptr && knob->target != nullptr) knob->target->capturemode(0, false, nullptr);
    return;
  }
  AOBJECT_SWITCH::press(source);
}

void AOBJECT_HKLWBUTN::press(CHANGE_SOURCE source) {
  const GRCTYPES& t = grctypes;
  // This leaves before the switch's own press too, so the button does nothing at all in this
  // state.
  if (valueof(object(t.dovrasystem)) != 0) return;
  auto* knob = dynamic_cast<AOBJECT_HKLWKNOB*>(sibling(this, t.workknob));
  AOBJECT* to = knob != nullptr ? knob->target : nullptr;
  if (to != nullptr && to->type == t.auxlevel) {
    // AUXLEVEL has no number of its own for the send, so AUXSEL's value picks the ON key: value 3
    // toggles the member at index 3. AUX/LEVELS below uses its own index.
    toggle(siblingat(to, t.auxon, valueof(sibling(to, t.auxsel))), source);
  } else if (to != nullptr && to->type == t.auxlevels) {
    toggle(siblingat(to, t.auxon, to->index), source);
  }
  AOBJECT_SWITCH::press(source);
}

void AOBJECT_HKLWTOUCH::press(CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  if (cs.membit >= 0) {
    auto* knob = dynamic_cast<AOBJECT_HKLWKNOB*>(sibling(this, grctypes.workknob));
    if (knob != nullptr && knob->target != nullptr) knob->target->capturemode(0, false, nullptr);
    return;
  }
  // One work knob holds the touch at a time; presses of others are ignored until the holder lets
  // go, so a second hand cannot move the channel selection.
  if (cs.knobtouch.load() != nullptr) return;
  cs.knobtouch = this;
  if (!cs.ischanlocked() && parent != nullptr) {
    if (AOBJECT* strip = object(grctypes.workchan, parent->index)) selectworkchannel(strip);
  }
  AOBJECT_SWITCH::press(source);
}

void AOBJECT_HKLWTOUCH::release(CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  // Only the holder's release counts. A sensor whose press was ignored or went to capture never
  // became the holder, so its release ends here and leaves the holder's touch standing.
  if (cs.knobtouch.load() != this) return;
  cs.knobtouch = nullptr;
  AOBJECT_SWITCH::release(source);
}
