// Bodies of the active button and the active fader beside the active encoder: on a system
// page they serve the page (plug-in parameters, list cursors, the machine page, the
// configuration and network pages), elsewhere they act on the active parameter. The
// configuration rows are read and written through the parameter dialog's hooks.
#include <algorithm>
#include <cmath>

#include "behaviour/keywalk.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/outside.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/encoder.h"
#include "objects/faders.h"
#include "objects/keys.h"
#include "objects/links.h"

using namespace keywalk;

namespace {

struct ACTIVETYPES {
  int insident = typeofpath("SELECT/INSERT/IDENT");
  int insparm = typeofpath("SELECT/INSERT/PARM");
  int machineactive = typeofpath("MACHINEPAGE/MACHINES/ACTIVE");
  int machineshuttle = typeofpath("MACHINEPAGE/MACHINES/SHUTTLE");
  int bandon = typeofpath("SELECT/EQBAND/ON");
  int eqgraph = typeofpath("SELECT/EQGRAPH");
  int dynon = typeofpath("SELECT/DYN/ON");
  int auxpre = typeofpath("SELECT/AUXSEND/PRE");
  int fieldon = typeofpath("SELECT/FIELD/ON");
  int vfdbrite = typeofpath("MONLOWER/VFDBRITE");
  int workchan = typeofpath("WORK/CHAN");
};
constexpr ACTIVETYPES activetypes{};

constexpr int PAGE_RESTING = 38;   // the active button rests
constexpr int PAGE_INSERT = 40;    // plug-in insert page
constexpr int PAGE_PARMLIST = 42;  // plug-in parameter list
constexpr int PAGE_MACHINE = 79;
constexpr int PAGE_CONFIG = 33;
constexpr int PAGE_NETWORK = 35;
constexpr int FMODE_SCENELIST = 6;
constexpr int FMODE_MANAGE = 7;
constexpr int PARMTYPE_ONOFF = 4;
constexpr int PARMTYPE_UNSCALED = 5;  // the active fader leaves these rows alone
constexpr int DEFAULT_STEPS = 25;     // a plug-in parameter describing 0 steps
constexpr int STEMS = 6;

bool dragpage(int page) {
  return (page >= 3 && page <= 7) || page == 9 || page == 13 || page == 14 || page == 54;
}

// The descriptor of the plug-in in the insert slot in view and its parameter i.
PLUGINDESCR* insertdescriptor(int slot) {
  AOBJECT* ident = object(activetypes.insident, slot);
  if (ident == nullptr || slot < 0) return nullptr;
  PLUGINDESCR* d = nullptr;
  return thecore->plugins.lookup(ident->getvalue(), d) ? d : nullptr;
}
const PLUGINPARMDESCR* descriptorparm(const PLUGINDESCR* d, int i) {
  return d != nullptr && d->params != nullptr && i >= 0 && i < d->count ? d->params[i] : nullptr;
}

// ---- Configuration rows ----

struct PARMROW {
  bool exists = false;
  double value = 0;
  int type = 0;
  double minimum = 0;
  double maximum = 0;
  const void* option = nullptr;  // the variable the row is bound to
};

PARMROW readrow(int row) {
  PARMROW r;
  const SHELLHOOKS* hooks = shellhooks();
  if (hooks == nullptr || hooks->getparm == nullptr || hooks->parminfo == nullptr || row < 0) return r;
  if (row >= hooks->parminfo(row, nullptr, nullptr, nullptr)) return r;
  r.exists = true;
  r.value = hooks->getparm(row, &r.option, &r.type, &r.minimum, &r.maximum, nullptr, nullptr);
  return r;
}

// Stores a row's value. The engine-type row is refused, and the engine type kept, when
// the configuration check does not accept the values derived from it.
void writerow(int row, const PARMROW& r, double value) {
  const SHELLHOOKS* hooks = shellhooks();
  if (hooks == nullptr || hooks->setparm == nullptr) return;
  if (r.option != &editedconfig.engineguid) {
    hooks->setparm(row, value, 0);
    return;
  }
  ENGINEGUID kept;
  {
    SCOPEDLOCK hold(parmlock);
    kept = editedconfig.engineguid;
  }
  hooks->setparm(row, value, 0);
  editedconfig.derive();
  if (configurationcheck(editedconfig) == nullptr) return;
  {
    SCOPEDLOCK hold(parmlock);
    editedconfig.engineguid = kept;
  }
  editedconfig.derive();
}

void refreshstrippictures() {
  const int strips = countof(activetypes.workchan);
  for (int s = 0; s < strips; s++) consolestate.refreshworkpicture(object(activetypes.workchan, s), true);
}

// ---- Active button ----

void insertpagebutton(AOBJECT_ACTBUTN* key, int32_t value, CHANGE_SOURCE source) {
  const ACTIVETYPES& t = activetypes;
  CONSOLESTATE& cs = consolestate;
  PLUGINDESCR* d = insertdescriptor(cs.insertsel);
  AOBJECT* parm = object(t.insparm, cs.insertsel, 0);
  if (d == nullptr || d->count < 1 || parm == nullptr) {
    key->AOBJECT::change(0, source);
    return;
  }
  // The sense comes from the plug-in's flags: the engine interface describes parameters
  // without flags of their own, so the plug-in's is the only place the engine marks it.
  parm->change((d->flags & PLUGINFLAG_ONSENSE) != 0 ? value : (value == 0 ? 1 : 0), SRC_UI);
  if (AOBJECT* ident = object(t.insident, cs.insertsel)) ident->refreshviews(SRC_UI, true);
}

// The steps of a plug-in parameter: a description of 0 steps means 25.
int parmsteps(const PLUGINPARMDESCR* p) { return p->steps == 0 ? DEFAULT_STEPS : p->steps; }

void parmlistbutton(AOBJECT_ACTBUTN* key, int32_t value, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int i = cs.parmoffset + cs.insparmsel;
  const PLUGINPARMDESCR* p = descriptorparm(insertdescriptor(cs.insertsel), i);
  AOBJECT* parm = object(activetypes.insparm, cs.insertsel, i);
  if (p == nullptr || parmsteps(p) > 2 || parm == nullptr) {
    key->AOBJECT::change(0, source);
    return;
  }
  parm->change(value, SRC_UI);
}

void configbutton() {
  CONSOLESTATE& cs = consolestate;
  const int row = cs.configpage[1];
  const PARMROW r = readrow(row);
  if (!r.exists) return;
  const uint8_t scenemode = cs.scenemode;
  writerow(row, r, r.type == PARMTYPE_ONOFF && r.value == 0.0 ? 1.0 : 0.0);
  if (thecore != nullptr) thecore->showconfigpage();
  if (r.option == &consoleoptions.vfdname || r.option == &consoleoptions.vfdeq) refreshstrippictures();
  if (cs.scenemode != scenemode) cs.setscenemode(cs.scenemode != 0);
}

// The active parameter's on companion pressed from the active button.
void onkey(AOBJECT* on, int32_t value, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  if (on == nullptr) return;
  if (cs.capturing != 0) {
    on->changetouch(0, source);
    on->changetouch(1, source);
    cs.capturekey = 1;
    return;
  }
  on->change(value, SRC_UI);
  on->changetouch(1, source);
}

void fieldbutton(int32_t value, CHANGE_SOURCE source) {
  const ACTIVETYPES& t = activetypes;
  CONSOLESTATE& cs = consolestate;
  AOBJECT_SCHAN* ch = cs.selectedchannel();
  if (ch == nullptr) return;
  if (workingconfig.enginefilekind != 0) {
    if (AOBJECT* on = object(t.fieldon)) {
      on->change(value, SRC_UI);
      on->changetouch(1, source);
    }
    cs.updatestems(cs.stemsel, CHANGE_ORIGIN(1));
  }
  if (value == 0 || changroupcount(ch, ROLE_FIELD) == 0) return;
  // The run of linked fields the current one lies in: the others go off.
  int first = cs.stemsel;
  while (first > 0 && first - 1 < FIELDLINKS && cs.fieldlinks[first - 1] != 0) first--;
  for (int k = first; k < STEMS; k++) {
    if (k != cs.stemsel) {
      if (AOBJECT* on = channested(ch, ROLE_FIELD_ON, k)) {
        on->change(0, SRC_UI);
        on->changetouch(1, source);
      }
    }
    if (k >= FIELDLINKS || cs.fieldlinks[k] == 0) break;
  }
}

void parameterbutton(int32_t value, CHANGE_SOURCE source) {
  const ACTIVETYPES& t = activetypes;
  CONSOLESTATE& cs = consolestate;
  switch (cs.activeparm) {
    case 34:
    case 35:
    case 36:
      if (AOBJECT* on = object(t.bandon, cs.activeindex)) {
        onkey(on, value, source);
        if (cs.capturing == 0) {
          if (AOBJECT* graph = object(t.eqgraph)) graph->refreshviews(SRC_UI, false);
        }
      }
      break;
    case 40: onkey(object(t.dynon, cs.activeindex), value, source); break;
    case 49:
      if (AOBJECT* pre = object(t.auxpre, cs.activeindex)) {
        pre->change(value, SRC_UI);
        pre->changetouch(1, source);
      }
      break;
    case 8:
      if (AOBJECT* mic = cs.micpreobject(cs.activeindex, 1)) mic->change(value, source);
      break;
    case 18:
    case 19:
    case 20:
    case 23: fieldbutton(value, source); break;
    case PARM_INSROW: trace("Race condition on active button -- virtual press ignored"); break;
    default: break;
  }
}

// ---- Active fader ----

// v of a fader of range `range` onto 0..top (rounded); none below two positions.
bool scaled(int32_t v, int range, double top, int32_t* out) {
  if (range < 2) return false;
  *out = truncatevalue(static_cast<double>(v) * top / (range - 1) + 0.5);
  return true;
}

void parmlistfader(AOBJECT_ACTFADER* fader, int32_t v) {
  CONSOLESTATE& cs = consolestate;
  COREHOLD hold;
  const int i = cs.parmoffset + cs.insparmsel;
  const PLUGINPARMDESCR* p = descriptorparm(insertdescriptor(cs.insertsel), i);
  AOBJECT* parm = object(activetypes.insparm, cs.insertsel, i);
  if (p == nullptr || parm == nullptr || fader->range < 2) return;
  const int n = parmsteps(p);
  if (n <= 2) return;
  const double target = fader->range < n ? static_cast<double>(v) * (n - 1) / (fader->range - 1)
                                         : static_cast<double>(v) * n / fader->range;
  // v x n / range, rounded, reaches n near the top of a fader longer than the parameter:
  // one past its last step (0..n-1), so the value stops at n - 1.
  parm->change(std::min(static_cast<int32_t>(target + 0.5), n - 1), SRC_UI);
}

void scenelistfader(AOBJECT_ACTFADER* fader, int32_t v) {
  CONSOLESTATE& cs = consolestate;
  if (fader->range < 2) return;
  {
    // The cursor is scaled from the count under the index's lock (a rebuild holds it).
    SCOPEDLOCK index(cs.indexlock);
    cs.scenecursor = static_cast<int32_t>(static_cast<int64_t>(cs.scenecount) * v / (fader->range - 1));
  }
  cs.snapcursor();
  cs.scrolllist();
  if (thecore != nullptr) thecore->showcuelist();
}

void managefader(AOBJECT_ACTFADER* fader, int32_t v) {
  CONSOLESTATE& cs = consolestate;
  int32_t digit = 0;
  if (!scaled(v, fader->range, 99.0, &digit)) return;
  int level = cs.keypadmode == 1 ? 0 : cs.keypadmode == 2 ? 1 : 2;
  level = std::min(level, static_cast<int>(cs.getscenelevel()));
  if (level < 0) level = 0;
  cs.scenedestkey[level] = static_cast<uint8_t>(digit > 99 ? 99 : digit);
  cs.setdestwindow();
  if (thecore != nullptr) thecore->showmanagepage();
}

void machinefader(AOBJECT_ACTFADER* fader, int32_t v) {
  AOBJECT* shuttle = object(activetypes.machineshuttle, consolestate.machine[MACHINE_CURRENT]);
  if (shuttle == nullptr || fader->range < 1) return;
  shuttle->change(static_cast<int32_t>(static_cast<int64_t>(v) * shuttle->range / fader->range), SRC_UI);
}

void configfader(AOBJECT_ACTFADER* fader, int32_t v) {
  CONSOLESTATE& cs = consolestate;
  const int row = cs.configpage[1];
  const PARMROW r = readrow(row);
  if (!r.exists || r.type == PARMTYPE_UNSCALED || fader->range < 2) return;
  double value = (r.maximum - r.minimum) * v / (fader->range - 1) + r.minimum + 0.5;
  if (value < r.minimum) value = r.minimum;
  if (value > r.maximum) value = r.maximum;
  writerow(row, r, value);
  if (thecore != nullptr) thecore->showconfigpage();
  const CONSOLEOPTIONS& o = consoleoptions;
  if (r.option == &o.vfdname || r.option == &o.namepos || r.option == &o.vfdeq) {
    refreshstrippictures();
  } else if (r.option == &o.mixpix) {
    cs.refreshworkstrips();
  } else if (r.option == &o.brightness) {
    if (AOBJECT* brite = object(activetypes.vfdbrite)) brite->change(o.brightness, SRC_UI);
  } else if (r.option == &o.meterred || r.option == &o.meteryellow || r.option == &o.peakheadroom) {
    cs.setmeterholds();
  }
}

void versionsfader(AOBJECT_ACTFADER* fader, int32_t v, int mode) {
  if (thecore == nullptr || fader->range < 2) return;
  {
    // The versions pages refill the list (a rescan after an import, install or delete)
    // while the fader may move on the panel's thread: the length and the cursor are read and
    // written under the console lock, as the pages write them, so the cursor never points
    // past a shortened list.
    COREHOLD hold;
    ARCHIVESTATE& a = thecore->archives;
    const int count = int(a.list.size());
    int cursor = static_cast<int>(static_cast<int64_t>(count) * v / (fader->range - 1));
    if (count > 0 && cursor > count - 1) cursor = count - 1;
    a.cursor = cursor;
  }
  if (mode == 19) thecore->showsoftwarepage();
  if (mode == 20) thecore->showfirmwarepage();
  if (mode == 21) thecore->showpanelpage();
}

void parameterfader(AOBJECT_ACTFADER* fader, int32_t v) {
  CONSOLESTATE& cs = consolestate;
  const int kind = workingconfig.enginefilekind;
  if ((kind == 8 || kind == 14) && cs.activeparm != 49 && cs.activeparm != 18) return;
  AOBJECT* target = cs.activeparmobject();
  int32_t value = 0;
  if (target == nullptr || !scaled(v, fader->range, target->range - 1, &value)) return;
  target->change(value, SRC_UI);
}

}  // namespace

bool AOBJECT_ACTBUTN::change(int32_t value, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  COREHOLD hold;
  if (cs.page == PAGE_RESTING) return true;
  AOBJECT_TOGGLE::change(value, source);
  if (cs.page == PAGE_INSERT) {
    insertpagebutton(this, value, source);
  } else if (cs.page == PAGE_PARMLIST) {
    parmlistbutton(this, value, source);
  } else if (cs.page == PAGE_MACHINE) {
    AOBJECT::change(1, source);
    if (AOBJECT* active = object(activetypes.machineactive, cs.machine[MACHINE_CURRENT])) {
      active->change(1, source);
    }
  } else if (dragpage(cs.page)) {
    cs.orvdrag = -1;
    AOBJECT::change(0, source);
  } else if (cs.page == PAGE_CONFIG) {
    configbutton();
  } else if (cs.page == PAGE_NETWORK) {
    if (thecore != nullptr) {
      editnetrecord([](NETPAGE& page) {
        page.dhcp = page.dhcp == 0 ? 1 : 0;
        return true;
      });
      thecore->showippage();
    }
  } else {
    parameterbutton(value, source);
  }
  return true;
}

void AOBJECT_ACTFADER::input(int32_t raw, double factor, double offset) {
  if (consoleoptions.noactiveknob != 0) return;
  if (raw == 0xffff) {
    changetouch(2, SRC_INTERN);
    return;
  }
  const double scaledraw = static_cast<double>(raw) * factor + offset;
  int32_t v = std::max(truncatevalue(scaledraw), 0);
  if (v > range - 1) v = range - 1 > 0 ? range - 1 : 0;
  operate(v, SRC_UI);
  changetouch(1, SRC_INTERN);
  consolestate.requestwake();
}

bool AOBJECT_ACTFADER::operate(int32_t value, CHANGE_SOURCE source) {
  if (value == getvalue()) return true;
  change(value, source);
  const int32_t v = getvalue();
  switch (consolestate.fmode) {
    case PAGE_PARMLIST: parmlistfader(this, v); break;
    case FMODE_SCENELIST: scenelistfader(this, v); break;
    case FMODE_MANAGE: managefader(this, v); break;
    case PAGE_MACHINE: machinefader(this, v); break;
    case PAGE_CONFIG: configfader(this, v); break;
    case 19:
    case 20:
    case 21: versionsfader(this, v, consolestate.fmode); break;
    default: parameterfader(this, v); break;
  }
  return true;
}

void AOBJECT_ACTFADER::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  AOBJECT* target = cs.activeparmobject();
  if (target != nullptr && (state == 1 || cs.activetouched != 0)) target->settouch(state, origin, source);
  cs.activetouched = state == 1 ? 1 : 0;
}
