// Bodies of the machine page and the time code: machine selection, the page buttons, the
// mirrors of the current machine on the page, the locate keys, the time-code display from
// the engine and the recall item.
#include <algorithm>
#include <atomic>
#include <iterator>

#include "behaviour/keywalk.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/knobs.h"
#include "objects/links.h"
#include "objects/mirror.h"
#include "objects/transport.h"

using namespace keywalk;

namespace {

struct MACHINETYPES {
  int active = typeofpath("MACHINEPAGE/MACHINES/ACTIVE");
  int timecodes = typeofpath("MACHINEPAGE/MACHINES/TIMECODES");
  int timecode = typeofpath("MACHINEPAGE/MACHINES/TIMECODE");
  int tctype = typeofpath("MACHINEPAGE/MACHINES/TCTYPE");
  int arm = typeofpath("MACHINEPAGE/MACHINES/ARM");
  int chasing = typeofpath("MACHINEPAGE/MACHINES/CHASING");
  int buttons = typeofpath("MACHINEPAGE/BUTTONS");
  int tcbuttons = typeofpath("MACHINEPAGE/TCBUTTONS");
  int looptc = typeofpath("MACHINEPAGE/LOOPTC");
  int loopgoto = typeofpath("MACHINEPAGE/LOOPGOTO");
  int chasebtn = typeofpath("MACHINEPAGE/CHASEBTN");
  int xptleds = typeofpath("MACHINEPAGE/XPTLEDS");
};
constexpr MACHINETYPES machinetypes{};

// Page buttons: the arm toggles, the loop locate and go-to keys and the chase sources.
constexpr int BUTTON_ARMLAST = 8;
constexpr int BUTTON_LOOPFIRST = 12;
constexpr int BUTTON_LOOPLAST = 15;
constexpr int BUTTON_CHASEFIRST = 16;
constexpr int BUTTON_CHASELAST = 23;
// Engine time-code reports do not reach the display for this long after a locate.
constexpr int64_t LOCATEHOLD_MS = 500;
// The option's range, tenths of a second.
constexpr int LOCATORHOLD_MIN = 5;
constexpr int LOCATORHOLD_MAX = 50;

// The time code as it comes from the engine, one digit pair at a time (console lock).
uint8_t incomingtc[4] = {};

// The machine of a MACHINES member: its MACHINES element's index.
int machineof(const AOBJECT* member) {
  return member->parent != nullptr ? member->parent->index : -1;
}

int currentmachine() { return consolestate.machine[MACHINE_CURRENT]; }

void countmachinechange() {
  std::atomic_ref<int32_t>(consolestate.machine[MACHINE_CHANGES])
      .fetch_add(1, std::memory_order_acq_rel);
}

void forcedchange(AOBJECT* o, int32_t value, CHANGE_SOURCE source) {
  if (o == nullptr) return;
  forceupdate(o);
  o->change(value, source);
}

}  // namespace

// ---- The typed time code packed as one word, hours in the low byte ----

int32_t enteredtimecode() {
  uint32_t code = 0;
  for (int i = 0; i < 4; i++) code |= static_cast<uint32_t>(consolestate.enteredtc[i]) << (8 * i);
  return static_cast<int32_t>(code);
}

void setenteredtimecode(int32_t code) {
  for (int i = 0; i < 4; i++) {
    consolestate.enteredtc[i] = static_cast<uint8_t>(static_cast<uint32_t>(code) >> (8 * i));
  }
}

void takerunningtimecode() {
  CONSOLESTATE& cs = consolestate;
  cs.showtimecode();
  setenteredtimecode(cs.tcshown);
}

// ---- Machine selection ----

bool AOBJECT_MACHBTN::change(int32_t value, CHANGE_SOURCE source) {
  if (type != machinetypes.active) return AOBJECT_SWITCH::change(value, source);
  if (source == SRC_UI) return AOBJECT_SWITCH::change(value, source);
  const int m = machineof(this);
  CONSOLESTATE& cs = consolestate;
  if (value != 0 && m >= 0 && m != cs.machine[MACHINE_ACTIVE]) {
    cs.machine[MACHINE_ACTIVE] = m;
    if (cs.page.load() == PAGE_MACHINE) countmachinechange();
  }
  return true;
}

void AOBJECT_MACHTEXT::press(CHANGE_SOURCE) {
  const int m = machineof(this);
  if (m < 0 || m == currentmachine()) return;
  consolestate.machine[MACHINE_CURRENT] = m;
  countmachinechange();
}

bool AOBJECT_MACHTC::change(int32_t value, CHANGE_SOURCE source) {
  const bool changed = AOBJECT_SWITCH::change(value, source);
  if (type == machinetypes.timecodes) {
    const int m = machineof(this);
    if (valueof(object(machinetypes.tctype, m)) == index) {
      if (AOBJECT* shown = object(machinetypes.timecode, m)) shown->change(value, source);
    }
  }
  return changed;
}

// ---- Page buttons ----

void AOBJECT_MACHPUSH::press(CHANGE_SOURCE source) {
  const MACHINETYPES& t = machinetypes;
  CONSOLESTATE& cs = consolestate;
  const int k = index;
  const int m = currentmachine();
  if (k >= 0 && k <= BUTTON_ARMLAST) {
    change(getvalue() == 0 ? 1 : 0, source);
    const int a = k + (k < 4 ? cs.machine[MACHINE_ARMA] : cs.machine[MACHINE_ARMB]);
    if (AOBJECT* arm = object(t.arm, m, a)) arm->change(getvalue(), source);
    return;
  }
  if (k >= BUTTON_LOOPFIRST && k <= BUTTON_LOOPLAST) {
    const int n = (k - BUTTON_LOOPFIRST) / 2;
    if ((k - BUTTON_LOOPFIRST) % 2 == 0) {
      AOBJECT* code = object(t.tcbuttons, n);
      AOBJECT* loop = object(t.looptc, n);
      if (code == nullptr || loop == nullptr) return;
      const uint32_t v = static_cast<uint32_t>(code->getvalue());
      setenteredtimecode(static_cast<int32_t>(__builtin_bswap32(v)));
      if (thecore != nullptr) {
        thecore->locatetimecode();
        thecore->showtimecode();
      }
      forcedchange(loop, 1, source);
    } else {
      forcedchange(object(t.loopgoto, n), 1, source);
    }
    return;
  }
  if (k >= BUTTON_CHASEFIRST && k <= BUTTON_CHASELAST) {
    AOBJECT* chasing = object(t.chasing, m, k - BUTTON_CHASEFIRST);
    if (chasing == nullptr || chasing->gettext().isempty()) return;
    for (int j = BUTTON_CHASEFIRST; j <= BUTTON_CHASELAST; j++) {
      const int32_t on = j == k ? 1 : 0;
      if (AOBJECT* button = sibling(this, j)) button->change(on, source);
      if (AOBJECT* c = object(t.chasing, m, j - BUTTON_CHASEFIRST)) c->change(on, source);
    }
  }
}

// ---- Mirrors of the current machine ----

bool AOBJECT_MACHARM::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  const CHANGE_ORIGIN derived = origin.derive();
  const int a = index;
  const int A = consolestate.machine[MACHINE_ARMA];
  const int B = consolestate.machine[MACHINE_ARMB];
  int button = -1;
  if (a >= A && a < A + 4) {
    button = a - A;
  } else if (a >= B + 4 && a < B + 8) {
    button = a - B;
  }
  if (AOBJECT* b = button >= 0 ? object(machinetypes.buttons, button) : nullptr) {
    b->setvalue(value, derived, source);
  }
  return true;
}

bool AOBJECT_MACHCHASE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  if (machineof(this) == currentmachine()) {
    if (AOBJECT* b = object(machinetypes.buttons, index + BUTTON_CHASEFIRST)) {
      b->setvalue(value, origin.derive(), source);
    }
  }
  return true;
}

bool AOBJECT_MACHCHSTAT::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  if (machineof(this) == currentmachine()) {
    if (AOBJECT* b = object(machinetypes.chasebtn, 0)) b->setvalue(value, origin.derive(), source);
  }
  return true;
}

bool AOBJECT_MACHXPT::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  if (machineof(this) != currentmachine()) return true;
  const int32_t v = getvalue();
  const CHANGE_ORIGIN derived = origin.derive();
  const int32_t leds[5] = {v & 8, v & 16, v == 0 ? 1 : 0, v & 1, v & 2};
  for (int e = 0; e < 5; e++) {
    if (AOBJECT* led = object(machinetypes.xptleds, e)) led->setvalue(leds[e], derived, source);
  }
  return true;
}

// ---- Locate keys ----

bool AOBJECT_TCCAPT::change(int32_t value, CHANGE_SOURCE source) {
  // The hold time ran out while the key is held: only its lamp goes out.
  if (source == SRC_TIMED) return AOBJECT_SWITCH::change(value, source);
  CONSOLESTATE& cs = consolestate;
  const int k = index;
  // Only the five locate memories of the set's time-code file; a key beyond them does
  // nothing.
  if (k < 0 || k >= static_cast<int>(std::size(cs.locatememories))) return true;
  int32_t& memory = cs.locatememories[k];
  VORTHANE* core = thecore;
  if (cs.storerecall == 1) {
    if (value == 1) return true;
    cs.locatesel = k;
    if (core != nullptr) core->clamptimecode();
    memory = enteredtimecode();
    cs.setstorerecall(0);
    cs.setentrymode(0);
    return true;
  }
  if (cs.storerecall == 2) {
    if (value == 1 || memory == -1) return true;
    cs.locatesel = k;
    setenteredtimecode(memory);
    cs.setstorerecall(0);
    if (core != nullptr) {
      core->showtimecode();
      core->locatetimecode();
    }
    return true;
  }
  const int hold = std::clamp(consoleoptions.locatorhold, LOCATORHOLD_MIN, LOCATORHOLD_MAX);
  if (value == 1) {
    // Outside an entry the display shows the running time code: that is the code a hold
    // saves. While a code is typed, the typed one counts.
    if (cs.tcentry == 0) takerunningtimecode();
    cs.setentrymode(1);
    captured = enteredtimecode();
    tracechan0("capt %d tcode %8.8x disp %8.8x eng %8.8x", k, static_cast<unsigned>(captured),
               static_cast<unsigned>(enteredtimecode()), static_cast<unsigned>(cs.tcstate[1]));
    presstime = actionclock();
    {
      COREHOLD lock;
      storevalue(1);
    }
    cs.addtimedchange(this, 0, 0, 0, hold * 0.1, 0.0);
    return true;
  }
  cs.removetimedchange(this);
  {
    COREHOLD lock;
    // Stored 0 even after a short press: the timed change was just removed, so nothing else
    // would clear the 1 and the next redraw would show a released key lit.
    storevalue(0);
  }
  const int64_t held = actionclock() - presstime;
  if (held > int64_t(hold) * perffrequency / 10) {
    cs.locatesel = k;
    if (core != nullptr) core->clamptimecode();
    memory = captured;
    tracechan0("saved %d %8.8x", k, static_cast<unsigned>(memory));
    cs.setstorerecall(0);
  } else if (memory != -1) {
    cs.locatesel = k;
    setenteredtimecode(memory);
    tracechan0("recall %d %8.8x", k, static_cast<unsigned>(memory));
    cs.setstorerecall(0);
    if (core != nullptr) {
      core->showtimecode();
      core->locatetimecode();
    }
  }
  cs.setentrymode(0);
  return true;
}

// ---- The time-code display from the engine ----

bool AOBJECT_TCLED::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  if (source != SRC_EXTERN) {
    AOBJECT::setvalue(value, origin, source);
    return true;
  }
  CONSOLESTATE& cs = consolestate;
  if (cs.scenemode != 0) return true;
  const int k = index;
  if (k >= 0 && k < 4) incomingtc[k] = static_cast<uint8_t>(value);
  // During the hold after a locate the engine's digits reach neither the time code nor
  // the display.
  if (cs.locatepending != 0 &&
      actionclock() - cs.locatetime > LOCATEHOLD_MS * perffrequency / 1000 && k == 3) {
    cs.locatepending = 0;
  }
  if (cs.locatepending != 0) return true;
  if (k == 3) {
    uint32_t code = 0;
    for (int i = 0; i < 4; i++) code |= static_cast<uint32_t>(incomingtc[i]) << (8 * i);
    cs.tcstate[1] = static_cast<int32_t>(code);
    if (cs.tcentry == 0) cs.showtimecode();
  }
  if (cs.tcentry != 0) return true;
  AOBJECT::setvalue(value, origin, source);
  return true;
}

bool AOBJECT_TCPOINT::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  if (source == SRC_EXTERN && index >= 0 && index < 8) {
    consolestate.savedpoints[index] = static_cast<uint8_t>(value & 1);
    if (consolestate.tcentry != 0) return true;
  }
  AOBJECT::setvalue(value, origin, source);
  return true;
}

// ---- The recall item ----

bool AOBJECT_RECALLITEM::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  if (source == SRC_RECALL) {
    pendingvalue = value;
    pending = 1;
  }
  AOBJECT::setvalue(value, origin, source);
  return true;
}
