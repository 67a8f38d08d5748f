// Bodies of the radio keys: the press table (what a choice means and which rivals go off),
// the recorder meter modes and layers, the recorder-key modes, the speaker sets, sources and
// tapes, the selected channel's band, send and dynamics choice, the sound-field types, mode
// memories, solo and release modes, stems and the post panel's function selector; the
// releases that matter and the setter's aux-send and speaker follow-ups.
#include <iterator>

#include "behaviour/keywalk.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/encoder.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/keys.h"
#include "objects/mirror.h"
#include "objects/monitor.h"
#include "objects/workstrips.h"

using namespace keywalk;

namespace {

// Dictionary types the radio keys use.
struct RADIOTYPES {
  int eqbandsel = typeofpath("SELECT/EQBAND/SEL");
  int dynsel = typeofpath("SELECT/DYN/SEL");
  int auxsel = typeofpath("SELECT/AUXSEND/SEL");
  int insident = typeofpath("SELECT/INSVIEW/INSPARM/IDENT");
  int insparm = typeofpath("SELECT/INSVIEW/INSPARM/PARM");
  int orv = typeofpath("ORV");
  int orvchan = typeofpath("ORV/CHAN");
  int peakx = typeofpath("ORV/CHAN/PEAKX");
  int overload = typeofpath("ORV/CHAN/OVERLOAD");
  int modify = typeofpath("ORV/MODIFY");
  int metermode = typeofpath("ORV/METERMODE");
  int layer = typeofpath("ORV/LAYER");
  int seltype = typeofpath("ORV/SELTYPE");
  int sftype = typeofpath("PANEL/SFTYPE");
  int stem = typeofpath("ANCIL/LOWER/STEM");
  int panlink = typeofpath("ANCIL/LOWER/PANLINK");
  int solomode = typeofpath("MONLOWER/SOLOMODE");
  int memkey = typeofpath("MONLOWER/MEMORY/KEY");
  int relsmode = typeofpath("MONLOWER/RELSMODE");
  int modifkey = typeofpath("MONLOWER/MODIF/KEY");
  int orvkey = typeofpath("MONLOWER/ORV/KEY");
  int bame = typeofpath("MONLOWER/BAME");
  int recalltrans = typeofpath("MONLOWER/RECALL/TRANS");
  int group6 = typeofpath("POSTPANEL/GROUP6/KEY");
  int tape = typeofpath("XPORT/TAPE");
  int source = typeofpath("XPORT/SOURCE");
  int inplace = typeofpath("XPORT/INPLACE");
  int speakers = typeofpath("XPORT/REF/SPEAKERS");
  int speakerok = typeofpath("XPORT/REF/SPEAKEROK");
  int spkled = typeofpath("XPORT/REF/SPKLED");
  int selfieldtype = typeofpath("SELECT/FIELD/TYPE");
  int selxpan = typeofpath("SELECT/FIELD/XPAN");
  int selypan = typeofpath("SELECT/FIELD/YPAN");
  int workchan = typeofpath("WORK/CHAN");
  int workaux = typeofpath("WORK/CHAN/AUX");
  int worktouch = typeofpath("WORK/CHAN/AUX/TOUCH");
};
// The paths are resolved at compile time, which is what lets the constexpr press table below use
// these ids.
constexpr RADIOTYPES radiotypes{};

constexpr int FMODE_PANLINK = 38;  // the field-link page: stem keys link fields
constexpr int STEMS = 6;           // stem keys past these do nothing
constexpr int MEMORIES = 4;        // memory keys past these do nothing
constexpr int MEMFLAG_RECORDING = 1;
constexpr int MEMFLAG_CLOSED = 2;

// A missing object or parent also answers 0, so a caller's range check can't tell it from a real
// parent 0.
int parentindex(const AOBJECT* o) { return o != nullptr && o->parent != nullptr ? o->parent->index : 0; }

void on(AOBJECT_RADIOB* key, CHANGE_SOURCE source) { key->change(1, source); }

// Switches off, with source UI, every key of the types below scope that is on, except key.
void rivalsoff(AOBJECT* key, AOBJECT* scope, std::initializer_list<int> types) {
  // Keys that are already off are skipped, so they get no change call.
  for (int type : types) {
    eachof(scope, type, [key](AOBJECT* rival) {
      if (rival != key && rival->getvalue() != 0) rival->change(0, SRC_UI);
    });
  }
}
// Reaches only keys of the same type under the same parent. Keys that sit alone in their parent
// need a wider scope, as in selectkeysoff() and memorypress().
void siblingsoff(AOBJECT* key) { rivalsoff(key, key->parent, {key->type}); }

// ---- Press behaviours: each answers whether the rivals of its row go off ----

bool metermodepress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  const RADIOTYPES& t = radiotypes;
  CONSOLESTATE& cs = consolestate;
  // While RECALL TRANS is latched the row doesn't choose a meter mode: key 0 refreshes the holds
  // and ends the latch, and the other keys are swallowed. Returning false leaves the lamps as they
  // were.
  if (cs.latchedtype() == t.recalltrans) {
    if (key->index == 0) {
      cs.refreshholds(0);
      cs.unlatchbutton();
    }
    return false;
  }
  on(key, source);
  // Pressing key 0 while mode 0 is already active resets the meters. The test has to come before
  // the assignment below, after which it would be true for every press of key 0.
  if (cs.metermode == key->index && key->index == 0) cs.resetmeters();
  cs.metermode = key->index;
  const int sections = countof(t.orv);
  for (int s = 0; s < sections && s < RECORDER_SECTIONS; s++) {
    AOBJECT* section = object(t.orv, s);
    const int strips = slotcount(section, objtype(t.orvchan).slot);
    for (int i = 0; i < strips; i++) {
      // Peak and overload marks are cleared on the way into every mode but 2, which keeps them.
      if (cs.metermode != 2) {
        AOBJECT* strip = object(t.orvchan, s, i);
        if (AOBJECT* peak = child(strip, t.peakx)) peak->change(0, SRC_UI);
        if (AOBJECT* over = child(strip, t.overload)) {
          forceupdate(over);
          over->change(0, SRC_UI);
        }
      }
      cs.orvstripmeter(s, i);
    }
  }
  return true;
}

bool layerpress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  const RADIOTYPES& t = radiotypes;
  CONSOLESTATE& cs = consolestate;
  const int layer = key->index;
  AOBJECT* section = key->parent;
  if (section == nullptr || section->type != t.orv) return false;
  const int sec = section->index;
  // A Zembo console steps its recorder banks by its own selector, not by the layer keys.
  if (workingconfig.zembo != 0) return false;
  // With the layer keys disabled by option, only layer 0 can still be pressed.
  if (consoleoptions.orvlayerkeys == 0 && layer != 0) return false;
  if (layer >= workingconfig.recorderlayers) return false;
  if (sec < 0 || sec >= RECORDER_SECTIONS) return false;  // beyond the bank table
  const int nsec = countof(t.orv);
  const int nlayer = slotcount(section, objtype(t.layer).slot);
  const int nchan = slotcount(section, objtype(t.orvchan).slot);
  // A section without strips has no bank to step: every offset stays 0.
  auto bankoffset = [&](int l) { return nlayer > 0 && nchan > 0 ? (l % nlayer) * nchan : 0; };
  // The bank table is the console lock's: the press comes on the thread of its key (a panel's
  // input thread, a soft recorder display's In thread, the screen's), while the recorder
  // strips and the displays' Out thread read the table under the lock. Held over the whole
  // change, so no reader sees a section's offset with another layer's number.
  COREHOLD hold;
  // Section 0 leads: its key sets the banks of the other sections too, while a key of another
  // section changes only its own. on() ends in setvalue(), which takes the console lock again, so
  // that lock must be re-entrant on one thread.
  if (sec == 0) {
    on(key, source);
    if (AOBJECT* seltype = object(t.seltype, 0)) seltype->change(0, SRC_UI);
    for (int j = 0; j < nsec && j < RECORDER_SECTIONS; j++) {
      // Consecutive sections show consecutive layers and wrap at the end. With 3 layers of 24
      // strips, layer key 2 gives section 0 offset 48, section 1 (3 % 3) offset 0 and section 2 (4
      // % 3) offset 24. Sections whose bank type isn't 0 stay at offset 0.
      cs.banks.offset[j] = cs.banks.type[j] == 0 ? bankoffset(layer + j) : 0;
      cs.refreshorvstrips(j, source);
      cs.banks.layer[j] = layer;
    }
    const int bames = countof(t.bame);
    for (int b = 0; b < bames; b++) {
      if (AOBJECT* bame = object(t.bame, b)) bame->change(0, SRC_UI);
    }
  } else if (key->getvalue() == 0) {
    // On a section other than 0 the key is a toggle. Switching it on puts layer + 1 in SELTYPE,
    // since 0 there stands for no layer key chosen, and the section's offset goes to 0. The layer
    // number in the bank table is written only by section 0.
    on(key, source);
    if (AOBJECT* seltype = object(t.seltype, sec)) seltype->change(layer + 1, SRC_UI);
    cs.banks.offset[sec] = 0;
    cs.refreshorvstrips(sec, source);
  } else {
    // Pressing the lit key again returns the section to following section 0.
    key->change(0, source);
    if (AOBJECT* seltype = object(t.seltype, sec)) seltype->change(0, SRC_UI);
    // Section 0's layer is worked back from its offset: offset 48 with 24 strips is layer 2, so
    // section 1 of 3 layers gets bankoffset(3), which is 0, the same as a press on section 0 would
    // give it.
    const int first = nchan > 0 ? cs.banks.offset[0] / nchan : 0;
    cs.banks.offset[sec] = bankoffset(first + sec);
    cs.refreshorvstrips(sec, source);
  }
  cs.meterrefresh = 1;
  return true;
}

bool modifypress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  const RADIOTYPES& t = radiotypes;
  CONSOLESTATE& cs = consolestate;
  on(key, source);
  cs.orvmodify = key;
  cs.orvmodifyindex = key->index;
  cs.latchkey = key;
  // Key 2 aims the recorder select keys at whatever is active now. The first hit wins: the held
  // modifier key, the key of the memory in membit, the automation key unless automodesel is 6,
  // then the post-panel key. The result may be null, and the select key then ignores the press.
  // The other modify keys leave latchtarget as it was.
  if (key->index == 2) {
    AOBJECT* target = cs.modifierkey.load();
    if (target == nullptr && cs.membit >= 0) target = object(t.memkey, cs.membit);
    if (target == nullptr && cs.automodesel != 6) target = object(t.orvkey, cs.automodesel);
    if (target == nullptr) target = cs.enginepostkey;
    cs.latchtarget = target;
  }
  cs.refreshmemleds(-1);
  for (int n = 0; n < 5; n++) cs.refreshorvled(n);
  for (int n = 0; n < 4; n++) cs.refreshmodifled(n);
  // -1 means the slide is undecided: the next strip key touched sets the value that the rest of
  // the slide takes.
  cs.orvdrag = -1;
  cs.refreshleds();
  return true;
}

bool speakerspress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  const RADIOTYPES& t = radiotypes;
  const int n = key->index;
  // A set whose OK is 0 cannot be chosen; a console without the OK objects has no gate.
  AOBJECT* ok = object(t.speakerok, n);
  // Refused before anything is switched off, so the set in use keeps its lamp.
  if (ok != nullptr && ok->getvalue() == 0) return false;
  const int keys = countof(t.speakers);
  for (int i = 0; i < keys; i++) {
    // The pressed key goes off too and is switched on again at the end, so the row is dark for a
    // moment in between.
    if (AOBJECT* k = object(t.speakers, i)) k->change(0, SRC_UI);
  }
  const int leds = countof(t.spkled);
  for (int i = 0; i < leds; i++) {
    if (AOBJECT* led = object(t.spkled, i)) led->change(i == n ? 1 : 0, SRC_UI);
  }
  consolestate.refindex = n;
  consolestate.volumeknob(source);
  // The setter behind this call repeats the lamp, refindex and the volume knob, because it must
  // also serve changes that don't come through a press. The rivals are already off, hence the
  // false below.
  key->AOBJECT_RADIOB::change(1, source);
  return false;
}

bool group6press(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  if (key->index == 0) {
    // Key 0 stands in for the key of the first post mode that is set: postmode {0, 1, 1} gives key
    // 2, and {0, 0, 1} gives key 5. With none set, -1 lets key 0 act for itself.
    const int to = cs.postmode[0] != 0 ? 1 : cs.postmode[1] != 0 ? 2 : cs.postmode[2] != 0 ? 5 : -1;
    if (to >= 0) {
      if (AOBJECT* other = sibling(key, to)) other->change(1, source);
      return false;
    }
  }
  forceupdate(key);
  // The base class is called directly, passing by the radio key's own change(). group6key then
  // remembers the key until group6release() clears it.
  key->AOBJECT::change(1, source);
  cs.group6key = key;
  return false;
}

bool tapepress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  on(key, source);
  // Tapes and sources form one radio group across two types, so a sweep of the key's own type
  // alone would leave a source lit beside a tape.
  rivalsoff(key, key->parent, {radiotypes.tape, radiotypes.source});
  return false;
}

bool sourcepress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  const RADIOTYPES& t = radiotypes;
  const int n = key->index;
  // The index becomes a bit position below, so it must be in range first.
  if (n < 0 || n >= 6) return false;
  // Only these origins move the metered field: source key 3 gives mask 8. From any other origin
  // just the lamps follow.
  if (source == SRC_UI || source == SRC_GRC || source == SRC_INTERN) {
    consolestate.fieldmask = 1 << n;
    consolestate.meterpeaks();
  }
  // The rivals go off with the press's own source and before the key goes on. rivalsoff() would
  // send SRC_UI instead.
  eachof(key->parent, t.source, [&](AOBJECT* o) {
    if (o != key) o->change(0, source);
  });
  eachof(key->parent, t.tape, [&](AOBJECT* o) { o->change(0, source); });
  on(key, source);
  return false;
}

// The band's parameter: gain and Q fall back to frequency on bands that have none.
int bandcode(int active, int bandtype) {
  const int kind = workingconfig.enginefilekind;
  // Any active parameter other than gain or Q starts out as frequency.
  int code = active == PARM_EQGAIN || active == PARM_EQQ ? active : PARM_EQFREQ;
  if (code == PARM_EQGAIN) {
    if ((kind == 8 || kind == 14) && bandtype == 5) code = PARM_EQFREQ;
    // With kind 3 the two parameters differ: band type 1 keeps gain but has no Q, type 2 keeps
    // both, and types 0 and 4 keep neither.
    if (kind == 3 && (bandtype == 0 || bandtype == 4)) code = PARM_EQFREQ;
  } else if (code == PARM_EQQ) {
    if ((kind == 8 || kind == 14) && bandtype == 5) code = PARM_EQFREQ;
    if (kind == 3 && bandtype != 2) code = PARM_EQFREQ;
  }
  return code;
}

bool selectkeysoff(AOBJECT* key) {
  const RADIOTYPES& t = radiotypes;
  // Band, aux and dynamics keys each sit in a parent of their own, so the sweep starts one level
  // higher, where all three types are found. The false answer spares press() a useless sibling
  // sweep.
  AOBJECT* scope = key->parent != nullptr ? key->parent->parent : nullptr;
  rivalsoff(key, scope, {t.eqbandsel, t.auxsel, t.dynsel});
  return false;
}

bool eqbandpress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  on(key, source);
  AOBJECT_SCHAN* ch = cs.selectedchannel();
  const int band = parentindex(key);
  // Without a selected channel that has EQ bands, the key still lights and its rivals go off, but
  // no parameter is named.
  if (ch != nullptr && changroupcount(ch, ROLE_EQBAND) > 0) {
    AOBJECT* eqtype = channested(ch, ROLE_EQBAND_EQTYPE, band);
    const int bandtype = eqtype != nullptr ? eqtype->getvalue() : 0;
    // The parameter is kept across bands where the new band has it: moving with Q active stays on
    // Q, or drops to frequency if bandcode() finds none there.
    cs.nameactiveparm(source, bandcode(cs.activeparm, bandtype), band, 0);
    if (AOBJECT* cureq = chanmember(ch, ROLE_CUREQ)) {
      forceupdate(cureq);
      cureq->change(band, source);
    }
  }
  return selectkeysoff(key);
}

bool auxsendpress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  const RADIOTYPES& t = radiotypes;
  CONSOLESTATE& cs = consolestate;
  on(key, source);
  if (AOBJECT_SCHAN* ch = cs.selectedchannel()) {
    int position = 0;
    // findworkstrip() moves position on at each call, so the continue below goes to the next strip
    // and can't repeat the same one.
    while (AOBJECT_WORKCHAN* strip = cs.findworkstrip(ch->chantype(), ch->index, &position)) {
      AOBJECT* touch = child(child(strip, t.workaux, 0), t.worktouch);
      if (touch == nullptr) continue;
      touch->change(0, SRC_UI);
      // The lock covers only the time stamp and is dropped at the end of each round.
      COREHOLD hold;
      touch->touchtime = perfcounter();
    }
  }
  cs.nameactiveparm(source, PARM_AUXLEVEL, parentindex(key), 0);
  return selectkeysoff(key);
}

bool dynpress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  on(key, source);
  AOBJECT_SCHAN* ch = consolestate.selectedchannel();
  if (AOBJECT* curdyn = chanmember(ch, ROLE_CURDYN)) {
    forceupdate(curdyn);
    curdyn->change(parentindex(key), SRC_UI);
  }
  return selectkeysoff(key);
}

bool insparmpress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  // The key isn't lit here; the parent's index says which insert parameter is meant. The IDENT and
  // PARM keys share this function.
  consolestate.selectinsparm(source, parentindex(key), true);
  return false;
}

bool sftypepress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  on(key, source);
  AOBJECT_SCHAN* ch = consolestate.selectedchannel();
  if (ch != nullptr && changroupcount(ch, ROLE_FIELD) > 0) {
    if (AOBJECT* type = object(radiotypes.selfieldtype)) type->change(key->index, SRC_UI);
  }
  return true;
}

bool memorypress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int m = parentindex(key);
  if (m < 0 || m >= MEMORIES) return false;
  // When the button queue takes the press, nothing may change here: neither the lamp nor membit.
  // memoryrelease() makes the same check.
  if (cs.queuebutton(key, 1)) return false;
  on(key, source);
  // From here on the recorder select keys, and the stem keys on a channel with fields, work on
  // this memory instead of their usual task.
  cs.membit = m;
  cs.refreshleds();
  AOBJECT* scope = key->parent != nullptr ? key->parent->parent : nullptr;
  // The other memory keys are only switched off, not released, so memoryrelease() doesn't run for
  // them and membit keeps the new number.
  rivalsoff(key, scope, {key->type});
  return false;
}

bool relsmodepress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  consolestate.relsmode = key->index;
  on(key, source);
  return true;
}

bool solomodepress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  on(key, source);
  // The modifier key of index 1 makes the recorder select keys act as solo keys for as long as
  // this key is held; release() clears it.
  consolestate.modifierkey = object(radiotypes.modifkey, 1);
  // Key 1 switches in-place on, higher keys switch it off, and key 0 leaves it alone.
  if (key->index >= 1) {
    if (AOBJECT* inplace = object(radiotypes.inplace)) inplace->change(key->index == 1 ? 1 : 0, SRC_UI);
  }
  return true;
}

bool stempress(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  const RADIOTYPES& t = radiotypes;
  CONSOLESTATE& cs = consolestate;
  const int n = key->index;
  if (n < 0 || n >= STEMS) return false;
  // The cases below are tried in order, and each that takes the press returns false before the key
  // is lit, so the stem chosen earlier keeps its lamp.
  if (cs.latchedtype() == t.recalltrans) {
    cs.holdmasters(n);
    cs.unlatchbutton();
    return false;
  }
  AOBJECT_SCHAN* ch = cs.selectedchannel();
  const bool hasfield = ch != nullptr && changroupcount(ch, ROLE_FIELD) > 0;
  // With a mode memory selected, the key captures the stem's field and speaker switches into it
  // instead of choosing the stem.
  if (cs.membit >= 0 && cs.membit < MEMORIES && hasfield) {
    if (AOBJECT* fieldon = channested(ch, ROLE_FIELD_ON, n)) {
      fieldon->capturemode(0, true, nullptr);
    }
    eachsibling(channested(ch, ROLE_FIELD_SPKRON, n),
                [](AOBJECT* spkr) { spkr->capturemode(0, true, nullptr); });
    return false;
  }
  // A channel being looked at may learn from the key. If capturelearn() declines, the press goes
  // on.
  if (ch != nullptr && ch == cs.lookchannel()) {
    AOBJECT* fieldon = channested(ch, ROLE_FIELD_ON, n);
    if (fieldon != nullptr && fieldon->capturelearn()) return false;
  }
  if (cs.fmode == FMODE_PANLINK) {
    if (AOBJECT* link = object(t.panlink, n)) link->change(link->getvalue() == 0 ? 1 : 0, SRC_UI);
    return false;
  }
  on(key, source);
  // The stem words are set before the field is copied to the select section and the work strips,
  // so the whole console has moved to stem n by then.
  cs.stemsel = n;
  cs.fieldsel = cs.stemfield[n];
  cs.bankfield = cs.stemelem[n];
  if (hasfield) ch->copyfieldtoselect(n);
  cs.nameactiveparm(source, PARM_FIELDPAN, n, 0);
  const int strips = countof(t.workchan);
  for (int s = 0; s < strips; s++) {
    AOBJECT* strip = object(t.workchan, s);
    if (AOBJECT_SCHAN* shown = cs.workchannel(strip)) copyfieldtowork(shown, strip);
  }
  return true;
}

// The answer of press tells AOBJECT_RADIOB::press() whether to switch off the siblings. A function
// that does its own sweep, or refuses the press, must return false.
struct RADIOPRESS {
  int type;
  bool (*press)(AOBJECT_RADIOB* key, CHANGE_SOURCE source);
};
// The first row with the key's type is used. A type without a row is simply switched on and its
// siblings stay as they are.
constexpr RADIOPRESS radiopresses[] = {
    {radiotypes.metermode, metermodepress},
    {radiotypes.layer, layerpress},
    {radiotypes.modify, modifypress},
    {radiotypes.speakers, speakerspress},
    {radiotypes.group6, group6press},
    {radiotypes.tape, tapepress},
    {radiotypes.source, sourcepress},
    {radiotypes.eqbandsel, eqbandpress},
    {radiotypes.auxsel, auxsendpress},
    {radiotypes.dynsel, dynpress},
    {radiotypes.insident, insparmpress},
    {radiotypes.insparm, insparmpress},
    {radiotypes.sftype, sftypepress},
    {radiotypes.memkey, memorypress},
    {radiotypes.relsmode, relsmodepress},
    {radiotypes.stem, stempress},
    {radiotypes.solomode, solomodepress},
};

// ---- Releases ----

void memoryrelease(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int m = parentindex(key);
  if (m < 0 || m >= MEMORIES) return;
  if (cs.queuebutton(key, 0)) return;
  key->change(0, source);
  {
    // The console lock first, then the memory lock, as every mode-memory operation.
    COREHOLD console;
    SCOPEDLOCK memory(cs.memlock);
    for (int set = 0; set < 2; set++) {
      // Only a memory that is still recording is closed; any other state is left untouched.
      if (cs.memaux[set][m] == MEMFLAG_RECORDING) cs.memaux[set][m] = MEMFLAG_CLOSED;
    }
  }
  // A late release must not cancel a newer choice: hold memory 1, press memory 2, release 1, and
  // membit stays 2.
  if (m == cs.membit) {
    cs.membit = -1;
    if (AOBJECT* x = object(radiotypes.selxpan)) x->sendhwout(SRC_UI);
    if (AOBJECT* y = object(radiotypes.selypan)) y->sendhwout(SRC_UI);
  }
  cs.refreshleds();
}

void group6release(AOBJECT_RADIOB* key, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  if (key->index == 0) {
    // This mapping must match the one in group6press(), or the release would switch off a
    // different key than the press switched on.
    const int to = cs.postmode[0] != 0 ? 1 : cs.postmode[1] != 0 ? 2 : cs.postmode[2] != 0 ? 5 : -1;
    if (to >= 0) {
      if (AOBJECT* other = sibling(key, to)) other->change(0, source);
      return;
    }
  }
  forceupdate(key);
  key->AOBJECT::change(0, source);
  cs.group6key = nullptr;
  // While enginepostkey is set, the recorder select keys go to the post panel, so a released key
  // must not stay there.
  if (cs.enginepostkey == key) {
    cs.enginepostkey = nullptr;
    cs.refreshleds();
  }
}

}  // namespace

void AOBJECT_RADIOB::press(CHANGE_SOURCE source) {
  for (const RADIOPRESS& row : radiopresses) {
    if (row.type != type) continue;
    if (row.press(this, source)) siblingsoff(this);
    return;
  }
  AOBJECT::change(1, source);
}

void AOBJECT_RADIOB::release(CHANGE_SOURCE source) {
  const RADIOTYPES& t = radiotypes;
  // Only these types react to a release. The other radio keys stay lit until a rival or a later
  // press changes them.
  if (type == t.solomode) {
    consolestate.modifierkey = nullptr;
  } else if (type == t.memkey) {
    memoryrelease(this, source);
  } else if (type == t.group6) {
    group6release(this, source);
  }
}

bool AOBJECT_RADIOB::change(int32_t value, CHANGE_SOURCE source) {
  if (source == SRC_GRC && type == radiotypes.memkey) {
    if (value == 1) {
      // A memory key changed from SRC_GRC runs the full press or release. The source becomes
      // SRC_UI because both call change() again, and SRC_GRC would lead straight back here.
      press(SRC_UI);
    } else {
      release(SRC_UI);
    }
    return true;
  }
  return setvalue(value, CHANGE_ORIGIN(4), source);
}

bool AOBJECT_RADIOB::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  const RADIOTYPES& t = radiotypes;
  // Held across the base setter and the follow-ups, so other threads under the lock see the key
  // and its dependants change together.
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  // The parent's index is the aux send number and becomes the channel's current aux. Switching a
  // key off must not do this, or the rival going dark would overwrite the new choice.
  if (type == t.auxsel && value != 0 && workingconfig.skin == 0) {
    if (AOBJECT* curaux = chanmember(consolestate.selectedchannel(), ROLE_CURAUX)) {
      curaux->setvalue(parentindex(this), origin, source);
    }
  } else if (type == t.speakers) {
    if (AOBJECT* led = object(t.spkled, index)) led->setvalue(value, origin, source);
    // Value 0 only darkens the lamp, and refindex keeps the last set chosen. Value 1 on key 2
    // makes it 2, also when the change didn't come from a press.
    if (value == 1) {
      consolestate.refindex = index;
      consolestate.volumeknob(SRC_EXTERN);
    }
  }
  return true;
}
