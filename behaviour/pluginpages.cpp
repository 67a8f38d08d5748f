// Bodies of the plug-in page keys, the resync of plug-ins and tracks, the sub-page
// selectors and the small page keys with them (solo-safe dialog, machine page tabs), and the
// dialog page's progress items that end or flag the resync.
#include <cstdint>

#include "behaviour/actionkeys.h"
#include "behaviour/keywalk.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/actions.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/encoder.h"
#include "objects/knobs.h"
#include "objects/mirror.h"
#include "objects/pages.h"
#include "objects/plugins.h"

using namespace keywalk;

namespace {

struct PAGETYPES {
  int selident = typeofpath("SELECT/INSERT/IDENT");
  int insparm = typeofpath("SELECT/INSVIEW/INSPARM");
  int insparmident = typeofpath("SELECT/INSVIEW/INSPARM/IDENT");
  int insparmparm = typeofpath("SELECT/INSVIEW/INSPARM/PARM");
  int progress = typeofpath("DIALOGPAGE/PROGRESS");
  int errorflag = typeofpath("DIALOGPAGE/ERRORFLAG");
  int atmsel = typeofpath("SELECT/LABELS/ATMSEL");
  int groupon = typeofpath("MONLOWER/GROUP/ON");
};
constexpr PAGETYPES types{};

constexpr int ERROR_TRACKSYNC = 8;
constexpr int ERROR_PLUGSYNC = 9;
constexpr const char* TEXT_TRACKSYNC = "Press the Resync Tracks button in System Page";
constexpr const char* TEXT_PLUGSYNC = "Press the Resync Plugins button in System Page";
constexpr int32_t AUTOMODE_NONE = 6;  // CONSOLESTATE::automodesel: no mode chosen (Off)
constexpr int GROUPMODE_DYN = 44;     // setgroupmode: the group keys link the dynamics
// Parameter kinds the selectors apply the chosen automation mode to.
constexpr int AUTOKIND_AUX = 46;
constexpr int AUTOKIND_PAN = 15;
constexpr int AUTOKIND_DYN = 41;
constexpr int AUTOKIND_EQ = 27;
constexpr int AUTOKIND_LEVEL = 13;

bool pressed(int32_t v) { return v != 0; }
bool fromengine(CHANGE_SOURCE source) { return source == SRC_EXTERN || source == SRC_REMOTE; }

ENGINE_IFACE* engine() { return thecore != nullptr ? thecore->engine.load() : nullptr; }

// page := fmode := state, the drawing, then the page view (the page-state table's).
void enter(int state, PAGEDRAW draw, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  cs.page = state;
  cs.fmode = state;
  PAGEOPS& ops = pageops();
  if (draw != DRAW_NONE) ops.draw(draw, 0, source);
  ops.showpage(pagerow(state).view);
}

void reporterror(int code, const char* text) {
  if (thecore != nullptr) thecore->reporterror(code, text, 0);
}
void clearerror(int code) {
  if (thecore != nullptr) thecore->clearerror(code);
}

// The plug-in page's open test: a description with parameters and a page.
bool canopen(int32_t id) {
  COREHOLD hold;
  const PLUGINDESCR* d = plugindescriptor(id);
  return d != nullptr && d->count > 0 && (d->flags & PLUGINFLAG_NOPAGE) == 0;
}

}  // namespace

namespace actionkeys {

void plugopen(AOBJECT_ACTION&, int32_t, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int row = cs.insertsel;
  AOBJECT* ident = row >= 0 ? object(types.selident, row) : nullptr;
  const int32_t id = valueof(ident);
  if (id == 0 || !canopen(id)) return;
  cs.page = PAGE_PLUGPARMS;
  cs.fmode = PAGE_PLUGPARMS;
  if (ENGINE_IFACE* e = engine(); e != nullptr && row >= 0) {
    e->reportinserts(cs.selchan.type, cs.selchan.number, row);
  }
  pageops().draw(DRAW_PARAMPAGE, 0, source);
  const int rows = countof(types.insparm);
  for (int i = 0; i < rows; i++) {
    if (AOBJECT* o = object(types.insparmident, i)) o->refreshshading(SRC_UI);
    if (AOBJECT* o = object(types.insparmparm, i)) o->refreshshading(SRC_UI);
  }
  pageops().showpage(pagerow(PAGE_PLUGPARMS).view);
}

void plugadd(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE source) {
  if (fromengine(source)) {
    // The engine sets whether a plug-in may be added here.
    key.basechange(v, SRC_UI);
    key.refreshshading(source);
    return;
  }
  if (key.getvalue() == 1 || !pressed(v)) return;
  CONSOLESTATE& cs = consolestate;
  if (ENGINE_IFACE* e = engine()) {
    cs.pluginlist[PLUGINLIST_CLASS] =
        e->beginaddplugin(cs.selchan.type, cs.selchan.number, cs.insertsel);
  }
  enter(PAGE_PLUGADD, DRAW_PLUGINLIST, source);
}

void plugdelete(AOBJECT_ACTION&, int32_t, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  ENGINE_IFACE* e = engine();
  if (cs.selchan.number < 0 || cs.insertsel < 0 || e == nullptr) return;
  e->instantiateplugin(cs.selchan.type, cs.selchan.number, cs.insertsel, 0);
  enter(PAGE_PLUGINS, DRAW_INSERTPAGE, source);
}

void plugescape(AOBJECT_ACTION&, int32_t, CHANGE_SOURCE) {
  const int page = consolestate.page;
  if (page == PAGE_PLUGINS || page == PAGE_PLUGPARMS || page == PAGE_PLUGADD) resetpagestate();
}

void plugsetctrl(AOBJECT_ACTION&, int32_t, CHANGE_SOURCE source) {
  if (consolestate.fmode == PAGE_PLUGINS) pageops().draw(DRAW_INSERTPAGE, 0, source);
}

void plugsync(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE source) {
  if (fromengine(source)) {
    key.basechange(v, source);
    key.basechange(v, SRC_UI);
    if (v == 1) {
      reporterror(ERROR_PLUGSYNC, TEXT_PLUGSYNC);
    } else {
      clearerror(ERROR_PLUGSYNC);
    }
    return;
  }
  key.basechange(0, source);
  if (!pressed(v)) return;
  key.basechange(0, SRC_UI);
  clearerror(ERROR_PLUGSYNC);
  CONSOLESTATE& cs = consolestate;
  // In strip scan mode the press still answers the engine's request (the user has seen it:
  // the lamp and error 9 go); only the dialog, which would take the screen from the scan,
  // is not opened.
  if (cs.page == PAGE_SCAN) return;
  cs.page = PAGE_SCANOUTPUTS;
  cs.fmode = FMODE_DIALOG;
  if (AOBJECT* p = object(types.progress, 0)) p->change(0, SRC_UI);
  pageops().draw(DRAW_DIALOGPAGE, 0, SRC_UI);
  pageops().showpage(VIEW_DIALOG);
}

void resyncstart() {
  CONSOLESTATE& cs = consolestate;
  cs.page = PAGE_RESYNC;
  cs.fmode = FMODE_DIALOG;
  if (AOBJECT* p = object(types.progress, 0)) p->change(0, SRC_UI);
  pageops().draw(DRAW_DIALOGPAGE, 0, SRC_UI);
  pageops().showpage(VIEW_DIALOG);
  pageops().enginecommand(2);
}

void tracksync(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE source) {
  // Forced: a user's 0 reaches the key's engine binding even when it held 0 already.
  forceupdate(&key);
  const bool engine = fromengine(source);
  key.basechange(engine ? v : 0, source);
  if (engine && v == 1) {
    reporterror(ERROR_TRACKSYNC, TEXT_TRACKSYNC);
  } else {
    clearerror(ERROR_TRACKSYNC);
  }
  pageops().draw(DRAW_SYSPAGE, 0, source);
}

namespace {

// The chosen automation mode applied to parameter kind `kind` (autoparmindex as it is).
void applyautomation(int kind, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  cs.autoparm = kind;
  if (AOBJECT* atmsel = object(types.atmsel)) atmsel->refreshviews(source, true);
  if (AOBJECT_SCHAN* chan = cs.selectedchannel()) {
    chan->setautomate(cs.automodesel, cs.autoparm, cs.autoparmindex, source);
  }
  cs.refreshleds();
  cs.refreshgroupleds(nullptr);
}

// One row of the sub-page selectors: the close-up state (0: none) and the automation kind
// (0: none) of an element.
struct SELECTORROW {
  int closeup;  // page state opened without an automation mode (close-ups allowed)
  int kind;     // kind the chosen automation mode applies to
};
constexpr SELECTORROW selectorrows[8] = {
    {0, 0},            // 0: the mic pre-amp page (below)
    {0, 0},            // 1: the insert page (below)
    {53, AUTOKIND_AUX},
    {50, AUTOKIND_PAN},
    {52, AUTOKIND_DYN},
    {52, AUTOKIND_DYN},
    {51, AUTOKIND_EQ},
    {0, AUTOKIND_LEVEL},
};

}  // namespace

void pageselect(AOBJECT_ACTION& key, int32_t, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int element = key.index;
  if (element < 0 || element >= 8) return;
  switch (element) {
    case 2:
      cs.nameactiveparm(source, PARM_AUXLEVEL, cs.auxsel, 0);
      break;
    case 3:
      cs.nameactiveparm(source, PARM_FIELDPAN, cs.stemsel, 0);
      break;
    case 4:
    case 5:
      if (cs.latchedtype() == types.groupon) {
        // With the group key latched the selector edits the dynamics group.
        cs.setgroupmode(GROUPMODE_DYN);
        AOBJECT_SCHAN* chan = cs.selectedchannel();
        if (chan != nullptr && changroupcount(chan, ROLE_DYN) > 0) {
          if (AOBJECT* curdyn = chanmember(chan, ROLE_CURDYN)) cs.groupobjects(curdyn);
        }
        cs.refreshleds();
        return;
      }
      cs.nameactiveparm(source, PARM_DYN, element - 4, cs.activesub);
      break;
    case 6: {
      const int code =
          cs.activeparm == PARM_EQGAIN || cs.activeparm == PARM_EQQ ? cs.activeparm : PARM_EQFREQ;
      cs.nameactiveparm(source, code, cs.eqbandsel, 0);
      break;
    }
    default:
      break;
  }
  const SELECTORROW& row = selectorrows[element];
  if (cs.automodesel != AUTOMODE_NONE) {
    if (row.kind == 0) return;
    if (element == 4 || element == 5) cs.autoparmindex = element - 4;
    applyautomation(row.kind, source);
    return;
  }
  if (element == 0) {
    enter(PAGE_MICPRE, DRAW_MICPAGE, source);
  } else if (element == 1) {
    enter(PAGE_PLUGINS, DRAW_INSERTPAGE, source);
  } else if (row.closeup != 0 && consoleoptions.nocloseups == 0) {
    enter(row.closeup, DRAW_NONE, source);
  }
}

void solosafe(AOBJECT_ACTION&, int32_t, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  cs.orvdrag = -1;
  cs.page = PAGE_SOLOSAFE;
  cs.fmode = FMODE_DIALOG;
  cs.refreshleds();
  cs.setactiveitem(source, PARM_PLUGIN, 0);
  pageops().draw(DRAW_DIALOGPAGE, 0, source);
  pageops().showpage(VIEW_DIALOG);
}

void machinetab(AOBJECT_ACTION& key, int32_t, CHANGE_SOURCE source) {
  consolestate.machine[MACHINE_TAB] = key.index;
  pageops().draw(DRAW_MACHINEPAGE, 0, source);
}

}  // namespace actionkeys

// ---- The dialog page's progress items ----

bool AOBJECT_PROGRESS::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  int32_t stored = 0;
  int32_t last = 0;
  {
    COREHOLD hold;
    AOBJECT::setvalue(value, origin, source);
    stored = this->value;
    last = range - 1;
  }
  // The page moves outside the lock, on whichever thread set the item.
  CONSOLESTATE& cs = consolestate;
  if (type == types.progress) {
    if (value == last && cs.page == PAGE_RESYNC) {
      cs.page = PAGE_SYSTEM;
      cs.fmode = PAGE_SYSTEM;
      pageops().draw(DRAW_SYSPAGE, 0, source);
      pageops().showpage(pagerow(PAGE_SYSTEM).view);
    }
  } else if (type == types.errorflag) {
    if (stored != 0 && cs.page == PAGE_RESYNC) {
      cs.page = PAGE_RESYNCSTUCK;
      pageops().draw(DRAW_DIALOGPAGE, 0, source);
    } else if (stored == 0 && cs.page == PAGE_RESYNCSTUCK) {
      cs.page = PAGE_RESYNC;
      pageops().draw(DRAW_DIALOGPAGE, 0, source);
    }
  }
  return true;
}
