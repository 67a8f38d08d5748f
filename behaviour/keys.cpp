// Bodies of the keys' own operations: the switch input, the toggle press, release and
// setter with the console logic of their dictionary types (the selected-channel lock, group
// editing and suspension, the auto-write mode, the system-page options, the transport
// monitor keys), the push button's console operations, and the graphic-console wrappers of
// the radio button and toggle changes.
#include "objects/keys.h"

#include <atomic>
#include <iterator>

#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "core/aobject.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/faders.h"
#include "objects/groups.h"
#include "objects/mirror.h"
#include "objects/spread.h"
#include "objects/workeq.h"

namespace {

int64_t defaultclock() { return perfcounter(); }
std::atomic<KEYCLOCK> keyclock{defaultclock};
int64_t now() { return keyclock.load(std::memory_order_acquire)(); }

// Dictionary types the keys use.
struct KEYTYPES {
  int chnum = typeofpath("SELECT/CHNUM");
  int chanlock = typeofpath("SELECT/CHANLOCK");
  int selxpan = typeofpath("SELECT/FIELD/XPAN");
  int selypan = typeofpath("SELECT/FIELD/YPAN");
  int solomode = typeofpath("MONLOWER/SOLOMODE");
  int groupon = typeofpath("MONLOWER/GROUP/ON");
  int groupadd = typeofpath("MONLOWER/GROUP/ADD");
  int groupsub = typeofpath("MONLOWER/GROUP/SUB");
  int subled = typeofpath("MONLOWER/GROUP/SUBLED");
  int atwrmode = typeofpath("MONLOWER/ATWRMODE");
  int atwrmodex = typeofpath("MONLOWER/ATWRMODEX");
  int ergo = typeofpath("MONLOWER/ERGO");
  int ergosel = typeofpath("MONLOWER/ERGO/SEL");
  int workchan = typeofpath("WORK/CHAN");
  int inject = typeofpath("WORK/CHAN/INJECT");
  int fadertouch = typeofpath("WORK/CHAN/FADERTOUCH");
  int picture = typeofpath("WORK/CHAN/PICTURE");
  int dimon = typeofpath("XPORT/DIMON");
  int postpanel = typeofpath("POSTPANEL");
  int chans[4] = {typeofpath("MIX/CHAN"), typeofpath("BUS/CHAN"), typeofpath("AUX/CHAN"),
                  typeofpath("MASTER/CHAN")};
};
constexpr KEYTYPES keytypes{};

constexpr int PAGE_STRIPSCAN = 25;  // page state of the strip scan mode: option keys rest
constexpr int FMODE_ADDLIST = 43;   // function mode of the plug-in add list
constexpr int FMODE_ISOLATE = 4;    // the recall-isolate page is open
constexpr int FMODE_ENABLE = 5;     // the recall-enable and fade page is open
constexpr int ERGO_RECORDS = 10;    // spread records the solo clear empties at most

AOBJECT* object(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}

int countof(int type) { return thecore != nullptr ? thecore->countobjects(type) : 0; }

int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }

void setkey(AOBJECT* key, int32_t value, CHANGE_SOURCE source) {
  if (key != nullptr) key->change(value, source);
}

AOBJECT_SWITCH* switchof(int type) { return toswitch(object(type)); }

// ---- The toggle's press behaviours ----

void flip(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  key->change(key->getvalue() == 0 ? 1 : 0, source);
}
void operateflip(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  key->operate(key->getvalue() == 0 ? 1 : 0, source);
}

// The selected-channel section's scene keys redraw the open scene attribute page.
void scenekey(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  operateflip(key, source);
  if (thecore == nullptr) return;
  if (consolestate.fmode == FMODE_ISOLATE) thecore->showisolatepage();
  if (consolestate.fmode == FMODE_ENABLE) thecore->showenablepage();
}

// SELECT/CHNUM: the selected-channel lock.
void lockkey(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  const KEYTYPES& t = keytypes;
  CONSOLESTATE& cs = consolestate;
  if (cs.fmode == FMODE_ADDLIST) return;
  const int32_t lock = cs.chanlock.load() == 0 ? 1 : 0;
  cs.chanlock = lock;
  key->setviewstate(source, cs.ischanlocked() ? 2 : 0);
  key->sendhwout(source);
  setkey(object(t.chanlock), lock != 0 ? 1 : 0, SRC_UI);
  AOBJECT_SCHAN* selected = cs.selectedchannel();
  if (selected == nullptr) return;
  setkey(chanmember(selected, ROLE_LOCKED), lock, SRC_UI);
  // With exactly one strip in inject the selected channel moves onto it.
  AOBJECT* injected = nullptr;
  int count = 0;
  const int strips = countof(t.workchan);
  for (int s = 0; s < strips; s++) {
    AOBJECT* strip = object(t.workchan, s);
    if (valueof(spreadmember(strip, t.inject)) == 0) continue;
    injected = strip;
    count++;
  }
  if (count != 1 || thecore == nullptr) return;
  thecore->tmtrclear(false);
  cs.assignstrip(selected->chantype(), selected->index, injected->index, 0, 1, 0);
}

void nothing(AOBJECT_TOGGLE*, CHANGE_SOURCE) {}

// XPORT/MONO: the base change, so that a graphic console toggle does not translate it again.
void monokey(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  key->AOBJECT::change(key->getvalue() == 0 ? 1 : 0, source);
}

// XPORT/INPLACE: as MONO, then the solo modes 1 and 2 follow it.
void inplacekey(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  monokey(key, source);
  const int32_t on = key->getvalue() != 0 ? 1 : 0;
  setkey(object(keytypes.solomode, 1), on, SRC_UI);
  setkey(object(keytypes.solomode, 2), on == 0 ? 1 : 0, SRC_UI);
}

void refkey(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  flip(key, source);
  if (key->getvalue() == 0) consolestate.volumeknob(source);
}

// ANCIL/LOWER/HLOCK and VLOCK: let go, the pan sends its panel outputs again.
void panlockkey(AOBJECT_TOGGLE* key, int pantype, CHANGE_SOURCE source) {
  operateflip(key, source);
  if (key->getvalue() != 0) return;
  if (AOBJECT* pan = object(pantype)) pan->sendhwout(source);
}
void hlockkey(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  panlockkey(key, keytypes.selxpan, source);
}
void vlockkey(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  panlockkey(key, keytypes.selypan, source);
}

// Group editing by GROUP/ADD and GROUP/SUB while GROUP/ON is latched with a current group.
bool groupediting() {
  return consolestate.latchedtype() == keytypes.groupon && consolestate.groupcur >= 0;
}
void groupedit(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  const KEYTYPES& t = keytypes;
  const bool add = key->type == t.groupadd;
  flip(key, source);
  AOBJECT_SWITCH* other = switchof(add ? t.groupsub : t.groupadd);
  const int32_t on = key->getvalue();
  if (other != nullptr && other->pressed.load() != 0 && on != 0) {
    consolestate.groupadd = GROUPADD_TOGGLE;
    other->change(1, SRC_UI);
    return;
  }
  if (on == 1 && other != nullptr) other->change(0, SRC_UI);
  consolestate.groupadd = on != 0 ? (add ? GROUPADD_ADD : 2) : GROUPADD_SELECT;
}

void groupaddkey(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  if (groupediting()) groupedit(key, source);
}

// Calls fn for every channel fader of every group in use.
template <class FN>
void forgroupfaders(FN fn) {
  CONSOLESTATE& cs = consolestate;
  const int used = cs.groupused < GROUP_COUNT ? cs.groupused : GROUP_COUNT;
  for (int g = 0; g < used; g++) {
    AOBJECT* head = cs.groupheads[g];
    int steps = 0;
    for (AOBJECT* o = head; o != nullptr && steps < 100000; steps++) {
      if (AOBJECT_CHNFADER* fader = tochnfader(o)) fn(g, fader);
      o = o->nextingroup;
      if (o == head) break;
    }
  }
}

// GROUP/SUB held with no button latched suspends the groups: each grouped fader's value is
// remembered for the release.
void groupsubkey(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  cs.knobtouch = nullptr;
  setkey(object(keytypes.subled), 1, source);
  if (cs.latched == nullptr) {
    {
      COREHOLD hold;
      forgroupfaders([](int, AOBJECT_CHNFADER* fader) { fader->subvalue = fader->getvalue(); });
    }
    cs.retouchfaders();
    cs.subheld = 1;
  } else if (groupediting()) {
    groupedit(key, source);
  }
}

// GROUP/SUB let go after a suspension: a group whose touched strip fader is alone keeps its
// moves (the touches are sent again); any other touched group returns to where it was.
void groupsubrelease(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  const KEYTYPES& t = keytypes;
  CONSOLESTATE& cs = consolestate;
  setkey(object(t.subled), key->getvalue(), source);
  if (cs.latched == nullptr && cs.subheld.load() != 0) {
    COREHOLD hold;
    const int used = cs.groupused < GROUP_COUNT ? cs.groupused : GROUP_COUNT;
    const int strips = countof(t.workchan);
    for (int g = 0; g < used; g++) {
      if (cs.groupbytes[g].load() == 0 || cs.groupheads[g] == nullptr) continue;
      int touched = 0;
      for (int s = 0; s < strips; s++) {
        AOBJECT* strip = object(t.workchan, s);
        if (valueof(spreadmember(strip, t.fadertouch)) == 0) continue;
        AOBJECT* level = chanmember(cs.workchannel(strip), ROLE_LEVEL);
        if (level != nullptr && level->group == g) touched++;
      }
      if (touched == 1) {
        cs.retouchfaders();
        continue;
      }
      forgroupfaders([g](int group, AOBJECT_CHNFADER* fader) {
        if (group == g && fader->getvalue() != fader->subvalue) {
          fader->change(fader->subvalue, SRC_UI);
        }
      });
    }
  }
  cs.subheld = 0;
}

// MONLOWER/ATWRMODE: the auto-write mode of the two keys, shown on ATWRMODEX; the touched
// strip faders' channels send their touch again.
void atwrmodekey(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  const KEYTYPES& t = keytypes;
  operateflip(key, source);
  const int mode = 2 * (valueof(object(t.atwrmode, 0)) != 0 ? 1 : 0) +
                   (valueof(object(t.atwrmode, 1)) != 0 ? 1 : 0);
  const int n = countof(t.atwrmodex);
  for (int i = 0; i < n; i++) setkey(object(t.atwrmodex, i), i == mode ? 1 : 0, source);
  // The touch fields are the setters': written under the console lock.
  COREHOLD hold;
  const int strips = countof(t.workchan);
  for (int s = 0; s < strips; s++) {
    AOBJECT* strip = object(t.workchan, s);
    if (valueof(spreadmember(strip, t.fadertouch)) == 0) continue;
    AOBJECT* level = chanmember(consolestate.workchannel(strip), ROLE_LEVEL);
    if (level == nullptr) continue;
    level->touchforce = 1;
    level->changetouch(level->touched, SRC_INTERN);
  }
}

// ---- The system-page option keys ----

void afterlabels(AOBJECT_TOGGLE*, int32_t) {
  const int strips = countof(keytypes.workchan);
  for (int s = 0; s < strips; s++) {
    AOBJECT* picture = spreadmember(object(keytypes.workchan, s), keytypes.picture);
    if (picture != nullptr) picture->change(picture->getvalue(), SRC_UI);
  }
}
void aftereqwindows(AOBJECT_TOGGLE*, int32_t on) {
  AOBJECT_SCHAN* selected = consolestate.selectedchannel();
  AOBJECT* exist = chanmember(selected, ROLE_EQEXIST);
  AOBJECT* window = chanmember(selected, ROLE_EQWINDOW);
  if (exist == nullptr || window == nullptr || exist->getvalue() == 0) return;
  forceupdate(window);
  window->change(on != 0 ? 1 : 0, SRC_UI);
}
void aftereqbandchg(AOBJECT_TOGGLE*, int32_t) {
  AOBJECT_SCHAN* selected = consolestate.selectedchannel();
  if (selected == nullptr) return;
  // The shelf keys, then the band values on the positions they choose.
  propagateeq(selected, CHANGE_ORIGIN(1), SRC_UI, 16);
  propagateeq(selected, CHANGE_ORIGIN(1), SRC_UI, 1 | 2 | 4 | 8);
}
void aftermixpix(AOBJECT_TOGGLE*, int32_t) { consolestate.refreshworkstrips(); }
void afterplayplay(AOBJECT_TOGGLE* key, int32_t on) {
  key->setlabeltext(SRC_UI, on != 0 ? "Play-Play User 2" : "Play-Play User 1", 0);
}
void afternothing(AOBJECT_TOGGLE*, int32_t) {}

// One option key: the option it stores, what follows, and whether the options page must
// save the parameters when it is left.
struct OPTIONKEY {
  int type;
  void (*store)(int32_t value);
  void (*after)(AOBJECT_TOGGLE* key, int32_t value);
  bool marks;
};
constexpr OPTIONKEY optionkeys[] = {
    {typeofpath("SYSPAGE/MIXLABELS"), [](int32_t v) { consoleoptions.vfdname = uint8_t(v); },
     afterlabels, true},
    {typeofpath("SYSPAGE/DBDISPLAY"), [](int32_t v) { consoleoptions.vfdfaderdb = v; },
     afternothing, false},
    {typeofpath("SYSPAGE/EQWINDOWS"), [](int32_t v) { consoleoptions.eqwindows = uint8_t(v); },
     aftereqwindows, true},
    {typeofpath("SYSPAGE/EQBANDCHG"), [](int32_t v) { consoleoptions.shelfband = uint8_t(v); },
     aftereqbandchg, true},
    {typeofpath("SYSPAGE/SHUTTLEWIND"),
     [](int32_t v) { consoleoptions.shuttlewind = uint8_t(v); }, afternothing, true},
    {typeofpath("SYSPAGE/FADERATMXCL"), [](int32_t v) { consoleoptions.injectatm = uint8_t(v); },
     afternothing, true},
    {typeofpath("SYSPAGE/VOLUMEKNOBDIS"),
     [](int32_t v) { consoleoptions.volumeguard = uint8_t(v); }, afternothing, false},
    {typeofpath("SYSPAGE/MIXPIX"), [](int32_t v) { consoleoptions.mixpix = uint8_t(v); },
     aftermixpix, true},
    {typeofpath("SYSPAGE/HILITESTRIP"), [](int32_t v) { consoleoptions.dawfollows = uint8_t(v); },
     afternothing, false},
    {typeofpath("SYSPAGE/PLAYPLAYALT"),
     [](int32_t v) { consoleoptions.playplayalt = uint32_t(v); }, afterplayplay, false},
};
constexpr int DBDISPLAY = typeofpath("SYSPAGE/DBDISPLAY");

void optionkey(AOBJECT_TOGGLE* key, CHANGE_SOURCE source) {
  if (consolestate.page == PAGE_STRIPSCAN) return;
  const OPTIONKEY* row = nullptr;
  for (const OPTIONKEY& k : optionkeys) {
    if (k.type == key->type) row = &k;
  }
  if (row == nullptr) return;
  int32_t value = 0;
  if (key->type == DBDISPLAY) {
    // "Off" and "Replace Name" take turns; "Under Name" is left as it is.
    const int stored = consoleoptions.vfdfaderdb;
    if (stored == 2) return;
    value = stored == 0 ? 1 : 0;
    key->change(value, source);
  } else {
    flip(key, source);
    value = key->getvalue();
  }
  key->setviewstate(SRC_UI, value != 0 ? 2 : 0);
  row->store(value);
  row->after(key, value);
  if (row->marks && thecore != nullptr) thecore->optionschanged = 1;
}

// The press of a dictionary type, as data.
struct PRESSKEY {
  int type;
  void (*press)(AOBJECT_TOGGLE* key, CHANGE_SOURCE source);
};
constexpr PRESSKEY presskeys[] = {
    {typeofpath("SELECT/SCENE/FADING"), scenekey},
    {typeofpath("SELECT/SCENE/PANNING"), scenekey},
    {typeofpath("SELECT/SCENE/FTIMESEL"), scenekey},
    {typeofpath("SELECT/SCENE/RECALL"), scenekey},
    {typeofpath("SELECT/SCENE/ISOLATE"), scenekey},
    {typeofpath("SELECT/CHNUM"), lockkey},
    {typeofpath("SELECT/EQGAIN"), nothing},
    {typeofpath("XPORT/MONO"), monokey},
    {typeofpath("XPORT/INPLACE"), inplacekey},
    {typeofpath("XPORT/REF/KEY"), refkey},
    {typeofpath("ANCIL/LOWER/HLOCK"), hlockkey},
    {typeofpath("ANCIL/LOWER/VLOCK"), vlockkey},
    {typeofpath("MONLOWER/GROUP/ADD"), groupaddkey},
    {typeofpath("MONLOWER/GROUP/SUB"), groupsubkey},
    {typeofpath("MONLOWER/ATWRMODE"), atwrmodekey},
    {typeofpath("SYSPAGE/MIXLABELS"), optionkey},
    {typeofpath("SYSPAGE/DBDISPLAY"), optionkey},
    {typeofpath("SYSPAGE/EQWINDOWS"), optionkey},
    {typeofpath("SYSPAGE/EQBANDCHG"), optionkey},
    {typeofpath("SYSPAGE/SHUTTLEWIND"), optionkey},
    {typeofpath("SYSPAGE/FADERATMXCL"), optionkey},
    {typeofpath("SYSPAGE/VOLUMEKNOBDIS"), optionkey},
    {typeofpath("SYSPAGE/MIXPIX"), optionkey},
    {typeofpath("SYSPAGE/HILITESTRIP"), optionkey},
    {typeofpath("SYSPAGE/PLAYPLAYALT"), optionkey},
};

// ---- The push button's operations ----

// Solo clear with a mode memory current: the memory is emptied in both sets.
void clearmemory(int m) {
  CONSOLESTATE& cs = consolestate;
  // The console lock first, then the memory lock, as every mode-memory operation; the
  // capture writes the stored flags under both, the LED refresh reads them under the first.
  COREHOLD console;
  {
    SCOPEDLOCK memory(cs.memlock);
    for (int set = 0; set < 2; set++) {
      cs.modememories[set][m].removeall();
      cs.memflags[set][m] = 0;
    }
  }
  cs.refreshmemleds(m);
  for (int type : keytypes.chans) cs.clearmemstate(type, false);
  cs.refreshleds();
}

void soloclear(AOBJECT_PUSHBTN*, int32_t value, CHANGE_SOURCE) {
  if (value == 0) return;
  CONSOLESTATE& cs = consolestate;
  const int m = cs.membit;
  if (m >= 0 && m < 4) {
    clearmemory(m);
    return;
  }
  // The spread records: one per ERGO key, further keys have no record.
  const int ergo = countof(keytypes.ergo);
  for (int i = 0; i < ergo && i < ERGO_RECORDS; i++) {
    if (valueof(object(keytypes.ergosel, i)) != 0) cs.chanrecs[ERGORECORD_STRIPS + i].used = 0;
  }
  cs.refreshergoleds();
  cs.refreshsolo(nullptr);
  if (thecore != nullptr) thecore->tmtrclear(true);
  if (cs.latchedtype() == keytypes.groupon) {
    // Unsaved group edits are thrown away: the groups as last printed.
    if (cs.grouptext != nullptr) cs.parsegroups(cs.grouptext);
    cs.refreshleds();
  }
  setkey(object(keytypes.groupon), 0, SRC_UI);
  cs.groupadd = GROUPADD_SELECT;
  cs.unlatchbutton();
  cs.setstorerecall(0);
  cs.setentrymode(0);
}

// The look key, held: a recorder strip's select key picks the look channel and puts it on
// the look strip (the strip's own channel comes back on release), and the strip keys' lamps
// mark the strip that shows the look channel.
void lookkey(AOBJECT_PUSHBTN*, int32_t value, CHANGE_SOURCE) {
  CONSOLESTATE& cs = consolestate;
  cs.lookmode = value != 0 ? 1 : 0;
  cs.injectstrip(value != 0 ? 1 : 0);
  cs.refreshleds();
}
void undokey(AOBJECT_PUSHBTN*, int32_t value, CHANGE_SOURCE) {
  if (value != 0) consolestate.undo();
}
void redokey(AOBJECT_PUSHBTN*, int32_t value, CHANGE_SOURCE) {
  if (value != 0) consolestate.redo();
}

// MONLOWER/ATOUCH/KEY: a hold key for the capture modes; a tap shorter than a second ends
// auto touch.
void autotouchkey(AOBJECT_PUSHBTN* key, int32_t value, CHANGE_SOURCE) {
  const int64_t t = now();
  if (value == 0 && t - key->presstime < perffrequency) consolestate.setautotouch(false);
  consolestate.autotouchkey = value;
  key->presstime = t;
}

void modifierkey(AOBJECT_PUSHBTN* key, int32_t value, CHANGE_SOURCE) {
  CONSOLESTATE& cs = consolestate;
  if (cs.queuebutton(key, value)) return;
  cs.modifierkey = value == 1 ? key : nullptr;
  cs.orvdrag = -1;
  cs.refreshmodifled(key->parent != nullptr ? key->parent->index : 0);
  cs.refreshleds();
}

// ORV/CHROME in the recorder keys' normal mode presses the last recorder key again (while
// it is on); let go, it first un-solos the channel soloed from the recorder keys.
void chromekey(AOBJECT_PUSHBTN*, int32_t value, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  cs.orvdrag = -1;
  if (cs.orvmodify != nullptr && cs.orvmodify->index == 0) {
    if (value == 0) {
      AOBJECT* soloed = cs.orvsoloed.exchange(nullptr);
      if (AOBJECT* solo = chanmember(dynamic_cast<AOBJECT_CHAN*>(soloed), ROLE_SOLO)) {
        solo->change(0, SRC_UI);
      }
    }
    AOBJECT* last = cs.orvlastkey.load();
    if (last != nullptr && last->getvalue() != 0) last->press(source);
  }
  AOBJECT* target = cs.latchtarget;
  if (target != nullptr && target->parent != nullptr && target->parent->parent != nullptr &&
      target->parent->parent->type == keytypes.postpanel) {
    for (int32_t& mark : cs.chromestate) mark = 0;
  }
  cs.refreshleds();
}

void novalue(AOBJECT_PUSHBTN*, int32_t, CHANGE_SOURCE) {}

struct PUSHKEY {
  int type;
  void (*change)(AOBJECT_PUSHBTN* key, int32_t value, CHANGE_SOURCE source);
};
constexpr PUSHKEY pushkeys[] = {
    {typeofpath("ORV/CHROME"), chromekey},
    {typeofpath("ORV/SCROLL"), novalue},
    {typeofpath("ANCIL/LOWER/SOLOCLR"), soloclear},
    {typeofpath("MONLOWER/SOLOCLR"), soloclear},
    {typeofpath("ANCIL/LOWER/LOOK"), lookkey},
    {typeofpath("MONLOWER/UNDO"), undokey},
    {typeofpath("MONLOWER/REDO"), redokey},
    {typeofpath("MONLOWER/ATOUCH/KEY"), autotouchkey},
    {typeofpath("MONLOWER/MODIF/KEY"), modifierkey},
    {typeofpath("POSTPANEL/GROUPE/FWD"), novalue},
    {typeofpath("POSTPANEL/GROUPE/REV"), novalue},
};

}  // namespace

int64_t keytime() { return now(); }

KEYCLOCK setkeyclock(KEYCLOCK clock) {
  return keyclock.exchange(clock != nullptr ? clock : defaultclock, std::memory_order_acq_rel);
}

// ---- Switch ----

void AOBJECT_SWITCH::input(int32_t raw, double, double) {
  if (raw != 0) {
    press(SRC_INTERN);
  } else {
    release(SRC_INTERN);
  }
  consolestate.requestwake();
}

// ---- Toggle ----

void AOBJECT_TOGGLE::press(CHANGE_SOURCE source) {
  pressed = 1;
  for (const PRESSKEY& k : presskeys) {
    if (k.type == type) {
      k.press(this, source);
      return;
    }
  }
  operateflip(this, source);
}

void AOBJECT_TOGGLE::release(CHANGE_SOURCE source) {
  pressed = 0;
  if (type == keytypes.groupsub) groupsubrelease(this, source);
}

bool AOBJECT_TOGGLE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  if (type == keytypes.dimon) consolestate.volumeknob(source);
  return true;
}

// ---- Push button ----

bool AOBJECT_PUSHBTN::change(int32_t value, CHANGE_SOURCE source) {
  if (source == SRC_EXTERN) return true;
  setvalue(value, CHANGE_ORIGIN(1), source);
  for (const PUSHKEY& k : pushkeys) {
    if (k.type == type) {
      k.change(this, value, source);
      break;
    }
  }
  return true;
}

// ---- Graphic-console wrappers ----

bool AOBJECT_EXTRADIO::change(int32_t value, CHANGE_SOURCE source) {
  if (source != SRC_GRC) return AOBJECT_RADIOB::change(value, source);
  press(SRC_UI);
  release(SRC_UI);
  return true;
}

bool AOBJECT_EXTTOGGLE::change(int32_t value, CHANGE_SOURCE source) {
  if (source != SRC_GRC) return AOBJECT_TOGGLE::change(value, source);
  if (value == 1) {
    press(SRC_GRC);
  } else {
    release(SRC_GRC);
  }
  return true;
}
