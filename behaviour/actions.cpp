// Bodies of the action keys' dispatcher and page model: AOBJECT_ACTION::change looks up
// the key's dictionary type in one table of (type, press rule, handler) and runs the
// handler; the page-state table gives each state its function mode, page view and drawing;
// the navigation keys (direct page keys, the library keys, BACK, ESCAPE, UP, DOWN, the
// system page's CONFIRM) and the dialog page's keys move between the states. Jobs of other
// key families are started through actionjobs.
#include "objects/actions.h"

#include <signal.h>

#include <array>

#include "behaviour/actionkeys.h"
#include "behaviour/keywalk.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/consolestate.h"
#include "objects/encoder.h"
#include "objects/mirror.h"
#include "objects/outside.h"
#include "objects/pages.h"

using namespace keywalk;

ACTIONJOBFN actionjobs[JOB_COUNT] = {};
ACTIONSETTINGS actionsettings;

int64_t actionclock() {
  return actionsettings.clock != nullptr ? actionsettings.clock() : perfcounter();
}

// ---- The page-state table ----

namespace {

constexpr int K = PAGE_KEEP;

constexpr std::array<PAGEROW, PAGE_STATES> makepagerows() {
  std::array<PAGEROW, PAGE_STATES> r{};
  auto set = [&r](int s, int fmode, int view, PAGEDRAW draw) {
    r[size_t(s)] = PAGEROW{true, int8_t(fmode), int8_t(view), draw};
  };
  set(0, 0, 0, DRAW_NONE);
  set(1, 1, 2, DRAW_SYSPAGE);
  set(2, 2, 4, DRAW_OPTIONS);
  set(3, 3, 6, DRAW_SCENEPAGE);
  set(4, 4, 7, DRAW_SCENEKEYS);
  set(5, 5, 8, DRAW_SCENEKEYS);
  set(6, 6, 9, DRAW_CUELIST);
  set(7, 7, 11, DRAW_MANAGEPAGE);
  set(8, 7, 11, DRAW_MANAGEPAGE);
  set(9, 9, 11, DRAW_SCENEKEYS);
  set(10, FMODE_DIALOG, VIEW_DIALOG, DRAW_DIALOGPAGE);
  set(11, FMODE_DIALOG, VIEW_DIALOG, DRAW_DIALOGPAGE);
  set(12, 12, 12, DRAW_SCENEKEYS);
  set(13, 13, 10, DRAW_SCENEKEYS);
  set(14, 7, 11, DRAW_SCENEKEYS);
  set(15, 15, 28, DRAW_MICPAGE);
  set(16, 16, 13, DRAW_FILEPAGE);
  set(17, 17, 14, DRAW_NAMEPAGE);
  set(18, 18, 15, DRAW_ERRORPAGE);
  set(19, 19, 16, DRAW_SOFTWAREPAGE);
  set(20, 20, 17, DRAW_FIRMWAREPAGE);
  set(21, 21, 18, DRAW_PANELPAGE);
  set(22, 22, 19, DRAW_ENGINEPAGE);
  set(23, 23, 20, DRAW_DAWLIST);
  set(25, K, 5, DRAW_NONE);
  set(26, 16, 13, DRAW_FILEPAGE);
  set(27, 16, 13, DRAW_FILEPAGE);
  set(28, 16, 13, DRAW_FILEPAGE);
  set(29, K, K, DRAW_NONE);
  set(30, FMODE_DIALOG, VIEW_DIALOG, DRAW_DIALOGPAGE);
  set(31, 31, 21, DRAW_INFOPAGE);
  set(32, 32, 29, DRAW_NONE);
  set(33, 33, 30, DRAW_CONFIGPAGE);
  set(34, 34, 38, DRAW_NONE);
  set(35, 35, 31, DRAW_IPPAGE);
  set(36, FMODE_DIALOG, VIEW_DIALOG, DRAW_DIALOGPAGE);
  set(37, FMODE_DIALOG, VIEW_DIALOG, DRAW_DIALOGPAGE);
  set(38, 38, 26, DRAW_MIXFORMAT);
  set(39, 39, 27, DRAW_AUXFORMAT);
  set(40, 40, 22, DRAW_INSERTPAGE);
  set(41, 41, 3, DRAW_NONE);
  set(42, 42, 23, DRAW_PARAMPAGE);
  set(43, 43, 24, DRAW_PLUGINLIST);
  for (int s = 44; s <= 46; s++) set(s, FMODE_DIALOG, VIEW_DIALOG, DRAW_DIALOGPAGE);
  set(47, 47, 39, DRAW_CONNECTPAGE);
  set(48, FMODE_DIALOG, VIEW_DIALOG, DRAW_DIALOGPAGE);
  for (int s = 50; s <= 53; s++) set(s, s, 32 + (s - 50), DRAW_NONE);
  for (int s = 54; s <= 78; s++) set(s, FMODE_DIALOG, VIEW_DIALOG, DRAW_DIALOGPAGE);
  return r;
}
constexpr std::array<PAGEROW, PAGE_STATES> pagerows = makepagerows();
constexpr PAGEROW UNKNOWNROW{false, K, K, DRAW_NONE};

PAGEOPS defaultops;
std::atomic<PAGEOPS*> installedops{nullptr};

}  // namespace

const PAGEROW& pagerow(int state) {
  if (state < 0 || state >= PAGE_STATES) return UNKNOWNROW;
  return pagerows[size_t(state)];
}

// ---- The page operations' defaults ----

void PAGEOPS::showpage(int view) {
  if (thecore != nullptr) thecore->showpage(view);
}

void PAGEOPS::draw(PAGEDRAW which, int step, CHANGE_SOURCE source) {
  VORTHANE* core = thecore;
  if (core == nullptr) return;
  switch (which) {
    case DRAW_SYSPAGE: core->resetsyspage(); break;
    case DRAW_OPTIONS:
      if (AOBJECT* pix = object(typeofpath("SYSPAGE/MIXPIX"))) {
        pix->setvisible(workingconfig.tolmar == 0, nullptr);
      }
      break;
    case DRAW_SCENEPAGE: core->showscenepage(); break;
    case DRAW_FILEPAGE: core->showfilepage(); break;
    case DRAW_NAMEPAGE: core->shownamepage(); break;
    case DRAW_CUELIST: core->showcuelist(); break;
    case DRAW_MANAGEPAGE: core->showmanagepage(); break;
    case DRAW_SOFTWAREPAGE: core->showsoftwarepage(true, true); break;
    case DRAW_FIRMWAREPAGE: core->showfirmwarepage(true); break;
    case DRAW_PANELPAGE: core->showpanelpage(true); break;
    case DRAW_DIALOGPAGE: core->showdialogpage(); break;
    case DRAW_CONFIGPAGE: core->showconfigpage(step); break;
    case DRAW_IPPAGE: core->showippage(); break;
    case DRAW_INSERTPAGE: core->showinsertpage(); break;
    case DRAW_PARAMPAGE: core->showparampage(); break;
    case DRAW_PLUGINLIST: core->showpluginlist(); break;
    case DRAW_CONNECTPAGE: core->showconnectpage(); break;
    case DRAW_ERRORPAGE: core->showerrorpage(); break;
    case DRAW_INFOPAGE: core->showinfopage(); break;
    case DRAW_MICPAGE: core->showmicpage(true); break;
    case DRAW_MIXFORMAT: core->showmixformat(); break;
    case DRAW_AUXFORMAT: core->showauxformat(); break;
    case DRAW_DAWLIST: core->showdawlist(); break;
    case DRAW_MACHINEPAGE: core->showmachinepage(); break;
    case DRAW_SOFTWARESCAN: core->showsoftwarepage(true, false); break;
    case DRAW_SOFTWAREREAD: core->showsoftwarepage(false, true); break;
    case DRAW_ENGINEPAGE: core->showenginepage(int(source)); break;
    // DRAW_SCENEKEYS: the scene keys that open those states draw them.
    default: break;
  }
}

void PAGEOPS::resetpage() { consolestate.resetpage(); }

void PAGEOPS::enginecommand(int n) {
  ENGINE_IFACE* engine = thecore != nullptr ? thecore->engine.load() : nullptr;
  if (engine != nullptr) engine->command(n);
}

bool PAGEOPS::isparmdlgopen() { return false; }
void PAGEOPS::reloadparms() {}
void PAGEOPS::holdpageview(int pagetype, bool show) {
  if (thecore != nullptr) thecore->holdpageview(pagetype, show);
}

PAGEOPS& pageops() {
  PAGEOPS* ops = installedops.load(std::memory_order_acquire);
  return ops != nullptr ? *ops : defaultops;
}

void setpageops(PAGEOPS* ops) { installedops.store(ops, std::memory_order_release); }

// ---- The moves ----

namespace {

// The engine may set the crippled engine mode while its connection is not complete; the user
// leaving the engine connection page (state 47: its "Ignore", BACK, or another page's key)
// clears it. The engine select page and its DAW chooser (22, 23) have nothing to do with it,
// and the connection page closing by itself once the connection is complete is no leaving by
// the user (the core's periodic call resets the page without these moves).
void leavepage(int next) {
  if (consolestate.page != PAGE_CONNECTION || next == PAGE_CONNECTION) return;
  if (AOBJECT* cripple = object(typeofpath("SYSPAGE/CRIPPLE"))) cripple->change(0, SRC_UI);
}

}  // namespace

void gotostate(int state, CHANGE_SOURCE source) {
  const PAGEROW& row = pagerow(state);
  if (!row.known) return;
  CONSOLESTATE& cs = consolestate;
  leavepage(state);
  cs.page = state;
  if (row.fmode != PAGE_KEEP) cs.fmode = row.fmode;
  PAGEOPS& ops = pageops();
  if (row.draw != DRAW_NONE) ops.draw(row.draw, 0, source);
  if (row.view != PAGE_KEEP) ops.showpage(row.view);
}

void opendialog(int state) {
  CONSOLESTATE& cs = consolestate;
  leavepage(state);
  cs.page = state;
  cs.fmode = FMODE_DIALOG;
  PAGEOPS& ops = pageops();
  ops.draw(DRAW_DIALOGPAGE, 0, SRC_UI);
  ops.showpage(VIEW_DIALOG);
}

void resetpagestate() {
  leavepage(-1);
  pageops().resetpage();
}

// ---- The navigation keys ----

namespace {

struct NAVTYPES {
  int liblamp = typeofpath("ANCIL/UPPER/LIBRARY/LED");
  int labels = typeofpath("SELECT/LABELS/ACTIVE");
  int systemover = typeofpath("DOVRASTATE/SYSTEMOVER");
  int errmsg = typeofpath("SYSPAGE/ERRMSG");
  int infomsg = typeofpath("SYSPAGE/INFOMSG");
  int insparm = typeofpath("SELECT/INSVIEW/INSPARM");
  int insident = typeofpath("SELECT/INSVIEW/INSPARM/IDENT");
  int insparmvalue = typeofpath("SELECT/INSVIEW/INSPARM/PARM");
};
constexpr NAVTYPES navtypes{};

// The library keys' lamp of key n set (source UI).
void setliblamp(int n, int32_t value) {
  if (AOBJECT* lamp = object(navtypes.liblamp, n)) lamp->change(value, SRC_UI);
}

void job(ACTIONJOB j, AOBJECT* key, int32_t value, CHANGE_SOURCE source) {
  if (ACTIONJOBFN fn = actionjobs[j]) fn(key, value, source);
}

// The three active labels read "--".
void clearactivelabels() {
  for (int i : {0, 2, 1}) {
    if (AOBJECT* label = object(navtypes.labels, i)) label->setlabeltext(SRC_UI, "--", 0);
  }
}

// The errors page is left as seen: flag and lamp cleared.
void errorsseen() {
  if (thecore != nullptr) thecore->errorspresent.store(0, std::memory_order_release);
  setliblamp(3, 0);
}

// Going to the plug-in insert page selects the first insert row when none is.
void gotoplugins() {
  if (consolestate.insertsel < 0) consolestate.setinsrow(0);
  gotostate(PAGE_PLUGINS);
}

bool pressed(int32_t v) { return v != 0; }

void directkey(int state, int32_t v) {
  if (pressed(v)) gotostate(state);
}

void library(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  CONSOLESTATE& cs = consolestate;
  const int n = key.parent != nullptr ? key.parent->index : 0;
  if (cs.fmode == PAGE_ENGINES) {
    key.basechange(v, SRC_UI);
    return;
  }
  // Key 11 only shows a page view while it is held and changes no page state, so it acts in
  // every page state, dialogs included, and its release always puts the current page's view
  // back, whatever state its press came in.
  if (n == 11) {
    pageops().holdpageview(37, v != 0);
    if (v == 0) pageops().showpage(pagerow(cs.page).view);
    return;
  }
  if (!pressed(v) || !cs.pagekeytest(n)) return;
  const int fmode = cs.fmode;
  switch (n) {
    case 1:
      if (cs.pagetest(PAGE_SETS)) return;
      if (fmode == PAGE_SETS) {
        resetpagestate();
      } else {
        // The current set is saved before its page opens; a change to the set already
        // loaded saves nothing by itself, so the save is asked for first.
        cs.changeset(-1);
        cs.changeset(cs.currentset);
        gotostate(PAGE_SETS);
      }
      break;
    case 2:
      if (cs.pagetest(PAGE_OPTIONS)) return;
      if (fmode == PAGE_OPTIONS) {
        resetpagestate();
      } else {
        gotostate(PAGE_OPTIONS);
      }
      break;
    case 3:
      if (cs.pagetest(PAGE_SYSTEM)) return;
      if (fmode == PAGE_SYSTEM) {
        resetpagestate();
      } else if (fmode == PAGE_ERRORS) {
        errorsseen();
        gotostate(PAGE_SYSTEM);
      } else {
        const bool errors =
            thecore != nullptr && thecore->errorspresent.load(std::memory_order_acquire) != 0;
        gotostate(errors ? PAGE_ERRORS : PAGE_SYSTEM);
      }
      break;
    case 6:
      if (cs.pagetest(PAGE_PLUMBING)) return;
      if (fmode == PAGE_PLUMBING) {
        resetpagestate();
      } else {
        gotostate(PAGE_PLUMBING);
      }
      break;
    case 7:
      if (cs.pagetest(PAGE_PLUGINS)) return;
      if (fmode == PAGE_PLUGINS) {
        resetpagestate();
      } else {
        gotoplugins();
      }
      break;
    case 12:
    case 13:
    case 14:
    case 15:
      // Coexistence slots 0 to 3: 14 and 15 hand over to slots 2 and 3 so a MaxEngines
      // above 2 is reachable; the job ignores a slot at or past MaxEngines.
      job(JOB_COEXISTENCE, &key, v, s);
      break;
    default:
      break;  // 4, 5, 8, 9, 10: no action
  }
}

void back(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  CONSOLESTATE& cs = consolestate;
  if (!pressed(v) || cs.page == PAGE_SCAN) return;
  clearactivelabels();
  switch (cs.fmode) {
    case PAGE_ERRORS:
      errorsseen();
      gotostate(PAGE_SYSTEM);
      return;
    case PAGE_CONFIGURE:
      job(JOB_CONFIGLEAVE, &key, v, s);
      gotostate(PAGE_CONFIGSELECT);
      return;
    case PAGE_CONFIGSELECT:
    case PAGE_NETWORK:
    case PAGE_MONITORSETUP:
      gotostate(PAGE_SYSTEM);
      return;
    case PAGE_DAWCHOOSER:
      gotostate(PAGE_ENGINES, s);
      if (thecore != nullptr) thecore->connectdismissed = 0;
      return;
    case PAGE_PLUGPARMS:
    case PAGE_PLUGADD:
      cs.page = PAGE_PLUGINS;
      cs.fmode = PAGE_PLUGINS;
      pageops().showpage(pagerow(PAGE_PLUGINS).view);
      return;
    case PAGE_CUENAME:
    case PAGE_SETNAME:
      keepname(&key, s);
      return;
    default:
      break;
  }
  switch (const int page = cs.page) {
    case PAGE_SOFTWARE:
    case PAGE_FIRMWARE:
    case PAGE_ENGINES:
    case PAGE_INFO:
    case PAGE_MIXFORMAT:
    case PAGE_AUXFORMAT:
      gotostate(PAGE_SYSTEM);
      break;
    case PAGE_MOVEDEST:
    case PAGE_SELECTIVEDEST:
    case PAGE_DELETECONFIRM:
      gotostate(PAGE_CUELIST);
      break;
    case PAGE_PASTECONFIRM:
      gotostate(PAGE_MOVEDEST);
      break;
    case PAGE_SELECTIVECONFIRM:
      gotostate(PAGE_SELECTIVEDEST);
      break;
    case 4:
    case 5:
    case PAGE_CUELIST:
      cs.scenepage = PAGE_SCENEMAIN;
      gotostate(PAGE_SCENEMAIN);
      cs.refreshmemleds(-1);
      cs.refreshleds();
      break;
    case PAGE_SETCLEAR:
    case PAGE_SETCOPY:
    case PAGE_SETCOPYTARGET:
      cs.page = PAGE_SETS;
      pageops().draw(DRAW_FILEPAGE, 0, SRC_UI);
      break;
    default:
      if (page == PAGE_SYSTEM && workingconfig.zembo != 0) {
        if (AOBJECT* over = object(navtypes.systemover)) {
          forceupdate(over);
          over->change(0, SRC_UI);
        }
        break;
      }
      resetpagestate();
      // Back disarms an armed shutdown. A reset to the resting page (any start page but the
      // system page) draws no system page, so its keys are put at rest here: Shut down lit
      // and Confirm offered would say the console is still armed.
      if (page == PAGE_SHUTDOWNARMED) pageops().draw(DRAW_SYSPAGE, 0, SRC_UI);
      setliblamp(0, 0);
      break;
  }
}

void escape(AOBJECT_ACTION&, int32_t v, CHANGE_SOURCE) {
  CONSOLESTATE& cs = consolestate;
  if (!pressed(v) || cs.page == PAGE_SCAN) return;
  clearactivelabels();
  switch (const int fmode = cs.fmode) {
    case PAGE_ERRORS:
      // The list is emptied under its lock; the lamp and the page follow once it is free.
      if (thecore != nullptr) {
        thecore->errorspresent.store(0, std::memory_order_release);
        thecore->errorlist.clearall();
      }
      setliblamp(3, 0);
      pageops().draw(DRAW_ERRORPAGE, 0, SRC_UI);
      break;
    case PAGE_CUENAME:
      gotostate(PAGE_CUELIST);
      break;
    case PAGE_CONFIGURE:
      pageops().reloadparms();
      gotostate(PAGE_CONFIGSELECT);
      break;
    case PAGE_SETNAME:
      gotostate(PAGE_SETS);
      break;
    default:
      // An armed state falls back to its page.
      cs.page = fmode;
      pageops().draw(DRAW_SYSPAGE, 0, SRC_UI);
      pageops().draw(DRAW_FILEPAGE, 0, SRC_UI);
      break;
  }
}

// The rows of a list page (SYSPAGE/ERRMSG or INFOMSG elements).
int listrows(int type) { return countof(type); }

void updown(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s, bool up) {
  CONSOLESTATE& cs = consolestate;
  if (!pressed(v)) return;
  switch (cs.fmode) {
    case PAGE_ERRORS:
      // Both list pages are drawn after scroll lets go of the list's lock: the draw copies
      // the rows under that lock itself and then takes the console lock, never nested in it.
      if (thecore != nullptr) thecore->errorlist.scroll(up, listrows(navtypes.errmsg));
      pageops().draw(DRAW_ERRORPAGE, 0, SRC_UI);
      break;
    case PAGE_INFO:
      if (thecore != nullptr) thecore->statuslist.scroll(up, listrows(navtypes.infomsg));
      pageops().draw(DRAW_INFOPAGE, 0, SRC_UI);
      break;
    case PAGE_PLUGPARMS: {
      AOBJECT* insview = object(objtype(navtypes.insparm).parent);
      eachof(insview, navtypes.insident, [](AOBJECT* o) { o->refreshshading(SRC_UI); });
      eachof(insview, navtypes.insparmvalue, [](AOBJECT* o) { o->refreshshading(SRC_UI); });
      const int step = workingconfig.zembo != 0 ? 16 : 8;
      cs.setinsparmoffset(cs.parmoffset + (up ? -step : step));
      break;
    }
    case PAGE_PLUGADD:
      cs.addlisttop = up ? (cs.addlisttop >= 16 ? cs.addlisttop - 16 : 0) : cs.addlisttop + 16;
      pageops().draw(DRAW_PLUGINLIST, 0, SRC_UI);
      break;
    case PAGE_CONFIGURE:
      pageops().draw(DRAW_CONFIGPAGE, up ? -1 : 1, SRC_UI);
      break;
    case PAGE_NETWORK:
      if (up) job(JOB_NETWORKAPPLY, &key, v, s);
      break;
    default:
      break;
  }
}

void up(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) { updown(key, v, s, true); }
void down(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) { updown(key, v, s, false); }

void sysconfirm(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  if (!pressed(v)) return;
  switch (consolestate.page) {
    case PAGE_SHUTDOWNARMED: job(JOB_SHUTDOWN, &key, v, s); break;
    case PAGE_PASTECONFIRM: job(JOB_SCENEPASTE, &key, v, s); break;
    case PAGE_SELECTIVECONFIRM: job(JOB_SCENESELECTIVE, &key, v, s); break;
    case PAGE_DELETECONFIRM: job(JOB_SCENEDELETE, &key, v, s); break;
    default: break;
  }
}

// Back to a versions page: 19 software, 20 firmware, 21 edit-panel layouts.
void backtoversions(int state) { gotostate(state); }

// The software list shown at once from the archives alone, then again with the installed
// versions, which take a while to read.
void softwarelisttwice() {
  PAGEOPS& ops = pageops();
  const int view = pagerow(PAGE_SOFTWARE).view;
  ops.draw(DRAW_SOFTWARESCAN, 0, SRC_UI);
  ops.showpage(view);
  ops.draw(DRAW_SOFTWAREREAD, 0, SRC_UI);
  ops.showpage(view);
}

void dialogconfirm(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  if (!pressed(v)) return;
  switch (const int page = consolestate.page) {
    case PAGE_SCANOUTPUTS:
      actionkeys::resyncstart();
      break;
    case PAGE_RESYNCSTUCK:
      opendialog(PAGE_RESYNC);
      break;
    case 61:
      gotostate(PAGE_ENGINES, s);
      break;
    case 62:
    case 63:
      resetpagestate();
      break;
    case 76:
      gotostate(PAGE_SYSTEM);
      break;
    case 55: case 57: case 59: case 64: case 65: case 66: case 69: case 70: case 73:
    case 74: case 77: case 78:
      job(JOB_DIALOGCONFIRM, &key, v, s);
      (void)page;
      break;
    default:
      break;
  }
}

void dialogconfirmalt(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  if (!pressed(v) || consolestate.page != 69) return;
  // Element 0 is "Overwrite"; element 1 "Verify", which never starts an overwrite.
  const int element = key.index;
  job(element == 0 ? JOB_FIRMWAREOVERWRITE : JOB_FIRMWAREVERIFY, &key, v, s);
}

void dialogescape(AOBJECT_ACTION&, int32_t v, CHANGE_SOURCE) {
  if (!pressed(v)) return;
  CONSOLESTATE& cs = consolestate;
  switch (cs.page) {
    case PAGE_MONITORSETUP:
      displaytool().end();
      gotostate(PAGE_SYSTEM);
      break;
    case PAGE_TOUCHCALIBRATE:
      touchtool().end();
      gotostate(PAGE_SYSTEM);
      break;
    case PAGE_SCANOUTPUTS:
      gotostate(PAGE_SYSTEM);
      break;
    case PAGE_RESYNC:
    case PAGE_RESYNCSTUCK:
      pageops().enginecommand(3);
      resetpagestate();
      break;
    case PAGE_CONNECTION:
      if (thecore != nullptr) {
        thecore->connectdismisstime = actionclock();
        thecore->connectdismissed = 1;
      }
      resetpagestate();
      break;
    case PAGE_SOLOSAFE:
      gotostate(PAGE_PLUMBING);
      cs.refreshleds();
      break;
    case 57:
      // The installed versions are read again.
      if (thecore != nullptr) thecore->archives.versionsread = false;
      consolestate.page = PAGE_SOFTWARE;
      consolestate.fmode = PAGE_SOFTWARE;
      softwarelisttwice();
      break;
    case 55:
    case 59:
      backtoversions(PAGE_SOFTWARE);
      break;
    case 64:
    case 69:
    case 73:
    case 74:
    case 77:
      backtoversions(PAGE_FIRMWARE);
      break;
    case 65:
    case 66:
    case 70:
    case 78:
      backtoversions(PAGE_EDITPANEL);
      break;
    default:
      break;
  }
}

// ---- The dispatcher table ----

enum ACTS : uint8_t {
  ACT_PRESS,   // v != 0
  ACT_PRESS1,  // v == 1
  ACT_ANY,     // every change
};

using HANDLER = void (*)(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);

struct ACTIONROW {
  int type;
  ACTS acts;
  bool not25;  // ignored while the page state is 25 (strip scan mode)
  HANDLER handler;
};

template <ACTIONJOB J>
void jobrow(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  job(J, &key, v, s);
}
template <int STATE>
void gorow(AOBJECT_ACTION&, int32_t v, CHANGE_SOURCE) {
  directkey(STATE, v);
}
// A versions page opens on its first archive, the active encoder showing the list.
template <int STATE>
void versionsrow(AOBJECT_ACTION&, int32_t v, CHANGE_SOURCE) {
  if (!pressed(v)) return;
  CONSOLESTATE& cs = consolestate;
  cs.page = STATE;
  cs.fmode = STATE;
  if (thecore != nullptr) {
    COREHOLD hold;
    thecore->archives.top = 0;
    thecore->archives.cursor = 0;
  }
  cs.setactivevalue(SRC_UI, PARM_NONE, 0, 0);
  if (STATE == PAGE_SOFTWARE)
    softwarelisttwice();
  else
    gotostate(STATE);
}
void pluginrow(AOBJECT_ACTION&, int32_t v, CHANGE_SOURCE) {
  if (pressed(v)) gotoplugins();
}
void mixauxrow(AOBJECT_ACTION&, int32_t v, CHANGE_SOURCE) {
  // On the press only: acting on both edges, a tap would switch twice and end where it began.
  if (!pressed(v)) return;
  gotostate(consolestate.fmode == PAGE_MIXFORMAT ? PAGE_AUXFORMAT : PAGE_MIXFORMAT);
}
void configrow(AOBJECT_ACTION&, int32_t v, CHANGE_SOURCE) {
  if (pressed(v) && !pageops().isparmdlgopen()) gotostate(PAGE_CONFIGSELECT);
}
void enginesrow(AOBJECT_ACTION&, int32_t v, CHANGE_SOURCE s) {
  if (!pressed(v)) return;
  consolestate.enginebuild = buildname != nullptr ? buildname : "";
  consolestate.engineslot = -1;
  gotostate(PAGE_ENGINES, s);
}
void ipconfigrow(AOBJECT_ACTION&, int32_t v, CHANGE_SOURCE) {
  if (!pressed(v)) return;
  withnetrecord([](NETPAGE& r) { r.loaded = 0; });  // the page reads the adapter again
  gotostate(PAGE_NETWORK);
}

constexpr ACTIONROW actionrows[] = {
    {typeofpath("XPORT/CONTROLROOM/KEY"), ACT_ANY, false, actionkeys::talkback},
    {typeofpath("XPORT/REF/SPEAKEROK"), ACT_ANY, false, actionkeys::speakerok},
    {typeofpath("XPORT/KEYPAD/KEY"), ACT_PRESS1, false, jobrow<JOB_KEYPAD>},
    {typeofpath("ANCIL/UPPER/LIBRARY/KEY"), ACT_ANY, false, library},
    {typeofpath("ANCIL/LOWER/SETSTEM"), ACT_ANY, false, actionkeys::setstem},
    {typeofpath("ANCIL/LOWER/CTRL/KEY"), ACT_ANY, false, actionkeys::lowerctrl},
    {typeofpath("MONLOWER/SNAPS"), ACT_ANY, false, actionkeys::stored},
    {typeofpath("MONLOWER/ALL"), ACT_ANY, false, actionkeys::allkey},
    {typeofpath("MONLOWER/NUDGE"), ACT_ANY, false, actionkeys::nudge},
    {typeofpath("DOVRASTATE/SCENEMODE"), ACT_ANY, false, actionkeys::scenemode},
    {typeofpath("SYSPAGE/BACK"), ACT_PRESS, true, back},
    {typeofpath("SYSPAGE/ESCAPE"), ACT_PRESS, true, escape},
    {typeofpath("SYSPAGE/SELECT"), ACT_PRESS, false, jobrow<JOB_STRIPSCAN>},
    {typeofpath("SYSPAGE/ERRORS"), ACT_PRESS, true, gorow<PAGE_ERRORS>},
    {typeofpath("SYSPAGE/VERSIONS"), ACT_PRESS, true, versionsrow<PAGE_SOFTWARE>},
    {typeofpath("SYSPAGE/FIRMWARE"), ACT_PRESS, true, versionsrow<PAGE_FIRMWARE>},
    {typeofpath("SYSPAGE/EDITPANEL"), ACT_PRESS, true, versionsrow<PAGE_EDITPANEL>},
    {typeofpath("SYSPAGE/OPSYS"), ACT_PRESS, true, gorow<PAGE_OPSYS>},
    {typeofpath("SYSPAGE/TOUCHSCREEN"), ACT_PRESS, true, jobrow<JOB_TOUCHTOOL>},
    {typeofpath("SYSPAGE/IPCONFIG"), ACT_PRESS, true, ipconfigrow},
    {typeofpath("SYSPAGE/MONITORS"), ACT_PRESS, true, jobrow<JOB_MONITORTOOL>},
    {typeofpath("SYSPAGE/FILEPAGE"), ACT_PRESS, true, gorow<PAGE_SETS>},
    {typeofpath("SYSPAGE/INFOS"), ACT_PRESS, true, gorow<PAGE_INFO>},
    {typeofpath("SYSPAGE/CONFIG"), ACT_PRESS, true, configrow},
    {typeofpath("SYSPAGE/SHUTDOWN"), ACT_PRESS, true, jobrow<JOB_SHUTDOWNARM>},
    {typeofpath("SYSPAGE/MIXES"), ACT_PRESS, true, gorow<PAGE_MIXFORMAT>},
    // Like every other page key it waits while strip scan mode lasts: a press there would
    // leave the capture page with scan mode still on.
    {typeofpath("SYSPAGE/MIXAUX"), ACT_PRESS, true, mixauxrow},
    {typeofpath("SYSPAGE/ENGINES"), ACT_PRESS, true, enginesrow},
    {typeofpath("SYSPAGE/CONFIRM"), ACT_PRESS, true, sysconfirm},
    {typeofpath("SYSPAGE/UP"), ACT_PRESS, true, up},
    {typeofpath("SYSPAGE/DOWN"), ACT_PRESS, true, down},
    {typeofpath("SYSPAGE/PLUGIN"), ACT_PRESS, true, pluginrow},
    {typeofpath("SYSPAGE/EQPAGE"), ACT_PRESS, false, gorow<PAGE_EQCLOSEUP>},
    {typeofpath("SYSPAGE/MICPRE"), ACT_PRESS, true, gorow<PAGE_MICPRE>},
    {typeofpath("SYSPAGE/PLUGSYNC"), ACT_ANY, false, actionkeys::plugsync},
    {typeofpath("SYSPAGE/TRACKSYNC"), ACT_ANY, false, actionkeys::tracksync},
    {typeofpath("SYSPAGE/PAGESELECT"), ACT_PRESS, false, actionkeys::pageselect},
    {typeofpath("PLUMBPAGE/SOLOSAFE"), ACT_PRESS, true, actionkeys::solosafe},
    {typeofpath("PLUGPAGE/OPEN"), ACT_ANY, false, actionkeys::plugopen},
    {typeofpath("PLUGPAGE/ADD"), ACT_ANY, false, actionkeys::plugadd},
    {typeofpath("PLUGPAGE/DELETE"), ACT_ANY, false, actionkeys::plugdelete},
    {typeofpath("PLUGPAGE/ESCAPE"), ACT_PRESS, false, actionkeys::plugescape},
    {typeofpath("PLUGPAGE/SETCTRL"), ACT_ANY, false, actionkeys::plugsetctrl},
    {typeofpath("FILEPAGE/SLOT"), ACT_PRESS, true, jobrow<JOB_FILESLOT>},
    {typeofpath("FILEPAGE/DELETE"), ACT_PRESS, true, jobrow<JOB_FILEDELETE>},
    {typeofpath("FILEPAGE/CLONE"), ACT_PRESS, true, jobrow<JOB_FILECLONE>},
    {typeofpath("FILEPAGE/RENAME"), ACT_PRESS, true, jobrow<JOB_FILERENAME>},
    {typeofpath("ENGINEPAGE/SLOT"), ACT_PRESS, true, jobrow<JOB_ENGINESLOT>},
    {typeofpath("ENGINEPAGE/RESTART"), ACT_PRESS, true, jobrow<JOB_ENGINERESTART>},
    {typeofpath("ENGINEPAGE/CHOOSER"), ACT_PRESS, true, jobrow<JOB_ENGINECHOOSER>},
    {typeofpath("DIALOGPAGE/CONFIRM"), ACT_PRESS, false, dialogconfirm},
    {typeofpath("DIALOGPAGE/CONFIRMALT"), ACT_PRESS, false, dialogconfirmalt},
    {typeofpath("DIALOGPAGE/ESCAPE"), ACT_PRESS, false, dialogescape},
    {typeofpath("SCENEPAGE/LABEL"), ACT_ANY, false, jobrow<JOB_SCENELABEL>},
    {typeofpath("SCENEPAGE/EXTERNAL"), ACT_PRESS, false, jobrow<JOB_SCENEEXTERNAL>},
    {typeofpath("CONFIGSELPAGE/SUBSECT"), ACT_PRESS1, false, jobrow<JOB_CONFIGSECTION>},
    {typeofpath("CONFIGPAGE/RESET"), ACT_PRESS1, false, jobrow<JOB_CONFIGRESET>},
    {typeofpath("VERSIONPAGE/INSTALL"), ACT_PRESS, false, jobrow<JOB_VERSIONINSTALL>},
    {typeofpath("VERSIONPAGE/IMPORT"), ACT_PRESS, false, jobrow<JOB_VERSIONIMPORT>},
    {typeofpath("VERSIONPAGE/EXPORT"), ACT_PRESS, false, jobrow<JOB_VERSIONEXPORT>},
    {typeofpath("VERSIONPAGE/DELETE"), ACT_PRESS, false, jobrow<JOB_VERSIONDELETE>},
    {typeofpath("MACHINEPAGE/TABKEYS"), ACT_ANY, false, actionkeys::machinetab},
};
// ANCIL/UPPER/MACRO/KEY and ENGINEPAGE/ASG have no row: their change does nothing.

const ACTIONROW* findrow(int type) {
  for (const ACTIONROW& row : actionrows) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

}  // namespace

bool AOBJECT_ACTION::change(int32_t value, CHANGE_SOURCE source) {
  const ACTIONROW* row = findrow(type);
  if (row == nullptr) return false;
  if (row->not25 && consolestate.page == PAGE_SCAN) return false;
  if (row->acts == ACT_PRESS && value == 0) return false;
  if (row->acts == ACT_PRESS1 && value != 1) return false;
  row->handler(*this, value, source);
  return true;
}

// The name pages' end: the typed name goes to the cue or set and the list shows again.
bool keepname(AOBJECT* key, CHANGE_SOURCE source) {
  const int fmode = consolestate.fmode;
  if (fmode != PAGE_CUENAME && fmode != PAGE_SETNAME) return false;
  const bool cue = fmode == PAGE_CUENAME;
  job(cue ? JOB_CUERENAME : JOB_SETRENAME, key, 1, source);
  gotostate(cue ? PAGE_CUELIST : PAGE_SETS);
  return true;
}

// The scene mode key is a latch: a press turns scene mode on when it is off and off when it is
// on, and the release leaves it. Followed as a value (on while held), a click would end scene
// mode at its release and the keypad would be back on time codes before the operator typed a
// cue number.
void AOBJECT_ACTION::press(CHANGE_SOURCE source) {
  if (type == typeofpath("DOVRASTATE/SCENEMODE")) {
    actionkeys::scenemodeswitch(*this, source);
    return;
  }
  AOBJECT_SWITCH::press(source);
}

void AOBJECT_ACTION::release(CHANGE_SOURCE source) {
  if (type == typeofpath("DOVRASTATE/SCENEMODE")) return;
  AOBJECT_SWITCH::release(source);
}

bool AOBJECT_ACTION::basechange(int32_t value, CHANGE_SOURCE source) {
  return AOBJECT_SWITCH::change(value, source);
}

void resetactions() {
  for (ACTIONJOBFN& fn : actionjobs) fn = nullptr;
  actionsettings.developertest = 0;
  actionsettings.panelversion = 1002;
  actionsettings.clock = nullptr;
  setpageops(nullptr);
  setoutsidehooks(nullptr);
  outsideclock() = OUTSIDECLOCK{};
  touchtool().end();
  displaytool().end();
}
