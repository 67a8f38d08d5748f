// Bodies of the post-panel keys: the modifier redirection, the function keys with engine
// post-key bindings, the follow key and bank steps of the post strips, the GROUPE modifier
// and held keys, the post strip keys of both rows, and the console state's application of
// a post key to an editor track.
#include "behaviour/keywalk.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/sysutil.h"
#include "objects/casts.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/keys.h"
#include "objects/ledrefresh.h"
#include "objects/mirror.h"
#include "objects/pages.h"

using namespace keywalk;

namespace {

// Turns presses on the post panel into settings on editor tracks. A function key with an engine
// binding, or failing that a strip key, is remembered in consolestate.enginepostkey; a strip key
// then hands that key and its own track number to postkeytrack, which sets and notifies the
// track's object. The strips' numbers come from the bank offset while the follow key is on, and
// from the work strips otherwise. Held modifiers, kept in postmode, send a key's change to a
// sibling instead.
struct POSTTYPES {
  int group0 = typeofpath("POSTPANEL/GROUP0");
  int group0key = typeofpath("POSTPANEL/GROUP0/KEY");
  int seltype = typeofpath("POSTPANEL/GROUP0/SELTYPE");
  int selno = typeofpath("POSTPANEL/GROUP0/SELNO");
  int group2 = typeofpath("POSTPANEL/GROUP2");
  int group2led = typeofpath("POSTPANEL/GROUP2/LED");
  int group4 = typeofpath("POSTPANEL/GROUP4");
  int group6key = typeofpath("POSTPANEL/GROUP6/KEY");
  int activepanel = typeofpath("FADERPANEL/ACTIVE");
  int workchan = typeofpath("WORK/CHAN");
  int edittracks = typeofpath("PMXEDITTRACKS");
};
constexpr POSTTYPES posttypes{};

constexpr int TRACKS = ERGORECORD_STRIPS;  // editor tracks the post keys reach
constexpr int POSTSTRIPS = 8;
constexpr int POSTOFFSET_MAX = 232;        // the last bank of eight post strips
constexpr int PANEL_ALIVESECS = 15;        // a fader panel heard within counts as present
// The kind a strip key sets when no function key is held. Choosing it clears the other tracks'
// marks, which the other kinds let add up.
constexpr int POSTKIND_SELECT = 4;
// GROUPE rows: the modifier letter index (0 S, 1 A, 2 C) or -1 for a held key.
constexpr int groupemodifier[8] = {2, 1, -1, -1, -1, -1, 0, -1};

// Gives -1 for a key without a parent, which matches no group.
int groupindex(const AOBJECT* key) {
  return key != nullptr && key->parent != nullptr ? key->parent->index : -1;
}
int grouptype(const AOBJECT* key) {
  return key != nullptr && key->parent != nullptr ? key->parent->type : -1;
}

// Returns the first post-key binding in the key's list; null means the key has no engine function.
SUBOBJECT_ENGINE_POSTKEY* postbinding(AOBJECT* key) {
  for (SUBOBJECT* s = key != nullptr ? key->subobjects : nullptr; s != nullptr;
       s = AOBJECT::nextsubobject(s)) {
    if (SUBOBJECT_ENGINE_POSTKEY* binding = topostkey(s)) return binding;
  }
  return nullptr;
}

// No function key is the last post key (none, or a post strip key).
bool nofunctionkey() {
  AOBJECT* last = consolestate.enginepostkey;
  return last == nullptr || last->type == posttypes.group0key;
}

void clearmarks() {
  for (int32_t& mark : consolestate.chromestate) mark = 0;
}

// Modifier redirection: instance 0 of a key with a modifier held passes the change to its
// sibling 1 (S), 2 (A) or 5 (C). True when passed.
bool redirected(AOBJECT* key, int32_t value, CHANGE_SOURCE source) {
  if (key->index != 0) return false;
  const uint8_t* m = consolestate.postmode;
  // With several modifiers held the first in the order S, A, C wins: S and C together lead to
  // sibling 1.
  const int to = m[0] != 0 ? 1 : m[1] != 0 ? 2 : m[2] != 0 ? 5 : -1;
  if (to < 0) return false;
  // A missing sibling still counts as passed, so the key does not act by itself. The sibling's
  // index is not 0, which keeps it from redirecting again.
  if (AOBJECT* other = sibling(key, to)) other->change(value, source);
  return true;
}

// Any value other than 1 clears the held key, whichever key was held.
void holdkey(AOBJECT* key, int32_t value) { consolestate.postkey = value == 1 ? key : nullptr; }

// Post strip i names (SELNO, SELTYPE); UI.
void setpoststrip(int i, int32_t number, int32_t type) {
  AOBJECT* strip = object(posttypes.group0, i);
  if (AOBJECT* selno = child(strip, posttypes.selno)) selno->change(number, SRC_UI);
  if (AOBJECT* seltype = child(strip, posttypes.seltype)) seltype->change(type, SRC_UI);
}

void stripsfromoffset() {
  const int strips = countof(posttypes.group0);
  for (int i = 0; i < strips && i < POSTSTRIPS; i++) setpoststrip(i, consolestate.postoffset + i, 0);
}

// Fader panels heard from within the last 15 seconds.
int livepanels() {
  const int panels = countof(posttypes.activepanel);
  const int64_t now = keytime();
  int n = 0;
  COREHOLD hold;
  for (int p = 0; p < panels; p++) {
    AOBJECT_ACTIVE* active = toactive(object(posttypes.activepanel, p));
    // A lastseen of 0 means the panel has not been heard. The limit is in clock ticks, hence the
    // factor perffrequency. Since now is read before the hold, lastseen may be slightly later; the
    // negative difference still counts as live.
    if (active != nullptr && active->lastseen != 0 &&
        now - active->lastseen < PANEL_ALIVESECS * perffrequency) {
      n++;
    }
  }
  return n;
}

void stripsfromwork() {
  CONSOLESTATE& cs = consolestate;
  const int n = livepanels();
  // Counts four work strips per live panel and takes the last eight: 3 panels give base 4, so work
  // strips 4 to 11. One or two panels give 0.
  const int base = 4 * n - 8 > 0 ? 4 * n - 8 : 0;
  const int strips = countof(posttypes.group0);
  for (int i = 0; i < strips && i < POSTSTRIPS; i++) {
    AOBJECT* work = object(posttypes.workchan, base + i);
    AOBJECT_SCHAN* shown = work != nullptr ? cs.workchannel(work) : nullptr;
    // Stops at the first work strip without a channel; the post strips after it keep the numbers
    // they had.
    if (shown == nullptr) break;
    setpoststrip(i, shown->index, shown->chantype());
  }
}

void followkey(AOBJECT* key, int32_t value, CHANGE_SOURCE source) {
  if (value == 0) return;
  // Toggles on the press; the release has already been dropped. The call names the base class
  // because the key's own change would come straight back here without end.
  key->AOBJECT::change(key->getvalue() == 0 ? 1 : 0, source);
  const int32_t on = key->getvalue();
  if (AOBJECT* led = child(key->parent, posttypes.group2led)) led->change(on, source);
  if (on != 0) {
    stripsfromoffset();
  } else {
    stripsfromwork();
  }
  consolestate.refreshworkstrips();
}

// The last bound function key pressed takes over enginepostkey. Letting go of an earlier one then
// changes nothing, since only the key that is still registered clears it.
void functionkey(AOBJECT* key, int32_t value, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  key->AOBJECT::change(value, source);
  if (value != 0) {
    if (postbinding(key) != nullptr) {
      cs.enginepostkey = key;
      clearmarks();
      cs.refreshleds();
    }
    cs.refreshtracks(key);
  } else if (cs.enginepostkey == key) {
    cs.enginepostkey = nullptr;
    cs.refreshleds();
  }
  const int mine = groupindex(key);
  // Exactly the group of the key just moved is lit: a key in group 3 sets LED 3 to 1 and LEDs 2
  // and 5 to 0. This runs on release too.
  for (int g : {2, 3, 5}) {
    AOBJECT* led = child(object(posttypes.group2, g), posttypes.group2led);
    if (led != nullptr) led->change(g == mine ? 1 : 0, source);
  }
}

void bankkey(AOBJECT* key, int32_t value) {
  CONSOLESTATE& cs = consolestate;
  if (value == 0) return;
  // Banks can be stepped only while the follow key is on, as otherwise the strips take their
  // numbers from the work strips.
  if (valueof(postfollowkey()) == 0) return;
  int offset = cs.postoffset + (groupindex(key) == 1 ? -8 : 8);
  if (offset < 0) offset = 0;
  if (offset > POSTOFFSET_MAX) offset = POSTOFFSET_MAX;
  // Rounds down to a whole bank: from 12, a step up gives 20 and then 16. The limits 0 and 232 are
  // themselves multiples of 8.
  cs.postoffset = offset - offset % 8;
  stripsfromoffset();
  cs.refreshworkstrips();
}

}  // namespace

// The parent group decides what a key does. The function and follow keys are handled before the
// modifier test, so a held modifier does not divert them.
bool AOBJECT_PUSHBTN_POST::change(int32_t value, CHANGE_SOURCE source) {
  if (source == SRC_EXTERN) return true;
  const POSTTYPES& t = posttypes;
  const int g = groupindex(this);
  if (grouptype(this) == t.group2) {
    if (g == 2 || g == 3 || g == 5) {
      functionkey(this, value, source);
    } else if (g == POSTFOLLOWKEY) {
      followkey(this, value, source);
    } else {
      AOBJECT::change(value, source);
    }
    return true;
  }
  // Keys of this group keep no value of their own: they are held or step the bank, and the base
  // change is not called.
  if (grouptype(this) == t.group4) {
    if (g == 0) {
      holdkey(this, value);
    } else if (g == 1 || g == 2) {
      bankkey(this, value);
    }
    return true;
  }
  if (redirected(this, value, source)) return true;
  forceupdate(this);
  AOBJECT::change(value, source);
  holdkey(this, value);
  return true;
}

// Modifier keys skip the redirection, so a second one can be pressed while the first is held. For
// group 6 the table gives 0, so its state goes to postmode[0], the S modifier.
bool AOBJECT_PUSHBTN_POSTBIG::change(int32_t value, CHANGE_SOURCE source) {
  if (source == SRC_EXTERN) return true;
  const int g = groupindex(this);
  const int modifier = g >= 0 && g < 8 ? groupemodifier[g] : -1;
  if (modifier < 0 && redirected(this, value, source)) return true;
  AOBJECT::change(value, source);
  if (modifier >= 0) {
    consolestate.postmode[modifier] = static_cast<uint8_t>(getvalue());
    consolestate.refreshpostleds();
  } else {
    holdkey(this, value);
  }
  return true;
}

// With a function key held, a press applies that function to this strip's track. Without one the
// strip key registers itself, replacing any earlier strip key, and so selects the track.
bool AOBJECT_PUSHBTN_POSTSEL::change(int32_t value, CHANGE_SOURCE source) {
  if (source == SRC_EXTERN) return true;
  CONSOLESTATE& cs = consolestate;
  const int i = groupindex(this);
  AOBJECT::change(value, source);
  if (value == 1) {
    if (nofunctionkey()) {
      cs.enginepostkey = this;
      clearmarks();
    }
    // Only strips of type 0 reach an editor track; on the others a press just refreshes the LEDs.
    if (valueof(child(parent, posttypes.seltype)) == 0) {
      cs.postkeytrack(cs.enginepostkey, valueof(child(parent, posttypes.selno)), source);
    }
    cs.refreshleds();
  } else if (cs.enginepostkey != nullptr && cs.enginepostkey->type == posttypes.group0key) {
    cs.enginepostkey = nullptr;
    cs.refreshleds();
  }
  cs.poststrip = getvalue() != 0 ? i : -1;
  return true;
}

// Acts only while no function key is held, and then uses a GROUP6 key that is on as the function.
// Number and type come from the GROUP0 strip with the same index as this key's group.
bool AOBJECT_PUSHBTN_POSTSEL2::change(int32_t value, CHANGE_SOURCE source) {
  if (source == SRC_EXTERN) return true;
  CONSOLESTATE& cs = consolestate;
  AOBJECT::change(value, source);
  if (value != 1 || !nofunctionkey()) return true;
  AOBJECT* function = nullptr;
  eachof(object(typeofpath("POSTPANEL")), posttypes.group6key, [&](AOBJECT* k) {
    // Keeps the first key that is on; later ones do not replace it.
    if (function == nullptr && k->getvalue() != 0) function = k;
  });
  if (function == nullptr) return true;
  AOBJECT* strip = object(posttypes.group0, groupindex(this));
  if (strip != nullptr && valueof(child(strip, posttypes.seltype)) == 0) {
    clearmarks();
    cs.postkeytrack(function, valueof(child(strip, posttypes.selno)), source);
  }
  cs.refreshleds();
  return true;
}

// A strip key sets the select object to 1. For a function key the binding gives both the kind of
// object, in addr, and the value, in p1. The range check on track also guards the index into
// chromestate.
void CONSOLESTATE::postkeytrack(AOBJECT* key, int track, CHANGE_SOURCE source) {
  if (key == nullptr || track < 0 || track >= TRACKS) return;
  AOBJECT* target = nullptr;
  int32_t value = 0;
  if (key->type == posttypes.group0key) {
    clearmarks();
    chromestate[track]++;
    target = edittrackobject(POSTKIND_SELECT, track);
    value = 1;
  } else {
    SUBOBJECT_ENGINE_POSTKEY* binding = postbinding(key);
    if (binding == nullptr) return;
    if (binding->addr == POSTKIND_SELECT) clearmarks();
    // Marks add up over the strips pressed: with a non-select function held, tracks 1 and 3 both
    // stay marked until the next clear.
    chromestate[track]++;
    target = edittrackobject(binding->addr, track);
    value = binding->p1;
  }
  if (target == nullptr) return;
  // Under the console lock: the engine's reports of the same track set it too.
  COREHOLD hold;
  target->storevalue(value);
  target->notifyvalue(source);
}

// Has every track object of the key's kind show its engine state again. A null key or one without
// a binding does nothing.
void CONSOLESTATE::refreshtracks(AOBJECT* key) {
  SUBOBJECT_ENGINE_POSTKEY* binding = postbinding(key);
  if (binding == nullptr) return;
  COREHOLD hold;
  for (int track = 0; track < TRACKS; track++) {
    AOBJECT* o = edittrackobject(binding->addr, track);
    if (o == nullptr) continue;
    for (SUBOBJECT* s = o->subobjects; s != nullptr; s = AOBJECT::nextsubobject(s)) {
      // The isengine test must come before the cast, since the list can hold subobjects of other
      // kinds.
      if (s->isengine()) static_cast<SUBOBJECT_ENGINE*>(s)->show(true);
    }
  }
}
