// The transport keypad (XPORT/KEYPAD/KEY): time-code entry with the ten time-code memories,
// or in scene mode the entry, stepping, store and recall of cue numbers; the scene page's
// internal/external switch; the scene-manager jobs of the confirm key; the installation of
// these jobs and of the set page's.
#include "behaviour/keywalk.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/keypadjobs.h"
#include "objects/ledrefresh.h"
#include "objects/mirror.h"
#include "objects/outside.h"
#include "objects/pages.h"
#include "objects/transport.h"

using namespace keywalk;

namespace {

// Function modes the keypad reads: the recall-isolate and recall-enable pages.
constexpr int FMODE_ISOLATE = 4;
constexpr int FMODE_ENABLE = 5;
constexpr int FMODE_SCENEMAIN = 3;
constexpr int FMODE_MANAGE = 7;
// Dialog states: the keypad's failed store, the copy dialogs, a failed copy.
constexpr int DIALOG_STOREFAILED = 62;
constexpr int DIALOG_PASTING = 10;
constexpr int DIALOG_SELECTIVE = 11;
constexpr int DIALOG_COPYFAILED = 63;
constexpr int VIEW_MANAGE = 11;
// The time-code entry count while a code is typed.
constexpr uint8_t ENTRY_TYPING = 2;
// Digit field (the scene-number entry position): none, act, scene.
constexpr uint8_t FIELD_NONE = 0;
constexpr uint8_t FIELD_ACT = 1;
constexpr uint8_t FIELD_SCENE = 2;
// The transport key that the keypad's C key stands for in time-code mode.
constexpr int CTRL_KEY_C = 5;
// The active value of the scene keypad.
constexpr int ACTIVE_SCENECODE = 95;

VORTHANE* core() { return thecore; }

// The destination pages: move or copy (7), selective (8), paste or insert (9), selective
// confirm (12) and delete (14). Not 10 and 11 (scene files being copied, the destination in
// use) nor 13 (the name page, which shows no destination): there Up and Down step the scene
// code as on every other page.
bool managestate(int page) {
  return page == PAGE_MOVEDEST || page == PAGE_SELECTIVEDEST || page == PAGE_PASTECONFIRM ||
         page == PAGE_SELECTIVECONFIRM || page == PAGE_DELETECONFIRM;
}

// ---- Time-code mode ----

void tcdigit(char c) {
  CONSOLESTATE& cs = consolestate;
  VORTHANE* v = core();
  const bool doublezero = c == 'D';
  if (cs.storerecall == 1 || cs.storerecall == 2) {
    // The "00" key addresses no memory: it does nothing while a memory is armed.
    if (doublezero) return;
    int32_t& memory = cs.tcmemories[c - '0'];
    if (cs.storerecall == 1) {
      if (v != nullptr) v->clamptimecode();
      memory = enteredtimecode();
      cs.setstorerecall(0);
      cs.setentrymode(0);
    } else if (memory != -1) {
      setenteredtimecode(memory);
      cs.setstorerecall(0);
      if (v != nullptr) v->showtimecode();
      cs.setentrymode(1);
    }
    return;
  }
  if (cs.tcentry == 0) {
    if (v != nullptr) v->cleartimecode();
    cs.tcentry = ENTRY_TYPING;
  }
  // Every digit renews the entry, so that after a clear the next clear empties the new
  // digits again rather than leaving the entry.
  cs.setentrymode(1);
  if (v == nullptr) return;
  v->entertcdigit(doublezero ? 0 : c - '0');
  if (doublezero) v->entertcdigit(0);
}

void tckey(AOBJECT_ACTION& key, const KEYPADKEY& k, int32_t value, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  VORTHANE* v = core();
  switch (k.kind) {
    case KEYPAD_DIGIT: tcdigit(k.key); return;
    case KEYPAD_UPDOWN:
      if (k.key == 'D') {
        takerunningtimecode();
        cs.setentrymode(1);
      }
      return;
    case KEYPAD_STORE:
      if (k.key == 'K') {
        if (v != nullptr) v->cleartimecode();
        if (cs.tcentry > 0) {
          if (--cs.tcentry == 0) cs.setentrymode(0);
        } else {
          if (v != nullptr) v->cleartimecode();
          cs.setentrymode(1);
        }
        return;
      }
      if (k.key == 'S' && cs.tcentry == 0) {
        takerunningtimecode();
        cs.setentrymode(1);
      }
      {
        const int armed = k.key == 'S' ? 1 : 2;
        cs.setstorerecall(cs.storerecall != armed ? armed : 0);
      }
      if (cs.storerecall == 0 && cs.tcentry > 0) cs.setentrymode(0);
      return;
    case KEYPAD_MODE:
      if (k.key == 'C') {
        if (AOBJECT* ctrl = object(typeofpath("XPORT/CTRL/KEY"), CTRL_KEY_C)) {
          forceupdate(ctrl);
          ctrl->change(value, source);
        }
      } else if (cs.tcentry > 0) {
        if (v != nullptr) v->locatetimecode();
        cs.setentrymode(0);
      }
      return;
    default: (void)key; return;
  }
}

// ---- Scene mode ----

void scenedigit(char c) {
  CONSOLESTATE& cs = consolestate;
  if (cs.fmode.load() == FMODE_ISOLATE) return;
  if (cs.storemode == 0) cs.setstoremode(2);
  if (cs.sceneentry == FIELD_NONE) {
    cs.sceneentry = FIELD_SCENE;
    cs.cleardigits();
  } else if (cs.sceneentry == FIELD_ACT) {
    cs.sceneentry = FIELD_SCENE;
  }
  if (VORTHANE* v = core()) {
    v->enterscenedigit(c == 'D' ? 0 : c - '0');
    if (c == 'D') v->enterscenedigit(0);
  }
  cs.showcuepoints();
}

void scenestep(char c) {
  CONSOLESTATE& cs = consolestate;
  VORTHANE* v = core();
  if (managestate(cs.page.load())) {
    const int position = cs.keypadmode == 1 ? 0 : cs.keypadmode == 2 ? 1 : 2;
    if (c == 'U') {
      cs.destup(position);
    } else {
      cs.destdown(position);
    }
    cs.setactivevalue(SRC_UI, ACTIVE_SCENECODE, 0, 0);
    cs.setdestwindow();
    if (v != nullptr) v->showmanagepage();
    return;
  }
  cs.sceneentry = FIELD_NONE;
  if (v != nullptr) v->stepscenecode(c == 'U' ? 1 : -1);
  if (cs.storemode == 0) cs.setstoremode(2);
  cs.cleardigits();
  if (cs.fmode.load() != FMODE_ENABLE) cs.gotoscene(cs.currentkey);
  cs.showcuepoints();
  cs.setactivevalue(SRC_UI, ACTIVE_SCENECODE, 0, 0);
}

void sceneclear() {
  CONSOLESTATE& cs = consolestate;
  if (cs.fmode.load() == FMODE_ENABLE) return;
  if (cs.sceneentry > 0) cs.sceneentry--;
  if (cs.sceneentry == FIELD_ACT) {
    cs.currentkey = 0;
  } else if (cs.sceneentry == FIELD_NONE) {
    cs.currentkey = cs.loadedkey;
    cs.setstoremode(0);
    if (cs.storemode != 0 || cs.keypadmode != 3) {
      cs.setstoremode(0);
      cs.setkeypadmode(3);
    }
  }
  if (VORTHANE* v = core()) v->showscenecode();
  cs.cleardigits();
  cs.checkcue();
  cs.showcuepoints();
}

void scenestore() {
  CONSOLESTATE& cs = consolestate;
  cs.sceneentry = FIELD_NONE;
  bool ok = true;
  if (cs.storemode == 1) {
    cs.cleardigits();
    cs.setstoremode(3);
    ok = cs.storecue();
    cs.checkcue();
    cs.cuecachekey = -1;
    cs.setstoremode(0);
    cs.buildsceneindex(cs.currentset);
    cs.gotoscene(cs.currentkey);
    cs.loadedkey = cs.currentkey;
    if (VORTHANE* v = core()) v->showscenecode();
  } else {
    cs.setstoremode(1);
  }
  cs.showcuepoints();
  if (!ok) opendialog(DIALOG_STOREFAILED);
}

void scenerecall() {
  CONSOLESTATE& cs = consolestate;
  cs.sceneentry = FIELD_NONE;
  if (cs.storemode == 2) {
    cs.cleardigits();
    cs.setstoremode(4);
    const bool ok = cs.loadcue();
    cs.setstoremode(ok ? 0 : 2);
    if (ok) {
      cs.loadedkey = cs.currentkey;
      cs.gotoscene(cs.currentkey);
    }
    cs.cueloadfailed = ok ? 0 : 1;
    cs.cleardigits();
    cs.loadedkey = cs.currentkey;
    if (VORTHANE* v = core()) v->showscenecode();
  } else {
    cs.setstoremode(2);
  }
  cs.showcuepoints();
}

void scenekey(const KEYPADKEY& k) {
  CONSOLESTATE& cs = consolestate;
  switch (k.kind) {
    case KEYPAD_DIGIT: scenedigit(k.key); return;
    case KEYPAD_UPDOWN: scenestep(k.key); return;
    case KEYPAD_STORE:
      if (k.key == 'K') sceneclear();
      if (k.key == 'S') scenestore();
      if (k.key == 'R') scenerecall();
      return;
    case KEYPAD_MODE: {
      const int own = k.key == 'C' ? 1 : 2;
      cs.setkeypadmode(cs.keypadmode == own ? 3 : own);
      return;
    }
    default: return;
  }
}

}  // namespace

namespace keypadjobs {

void keypad(AOBJECT* key, int32_t value, CHANGE_SOURCE source) {
  auto* k = dynamic_cast<AOBJECT_ACTION*>(key);
  if (k == nullptr || value != 1 || k->index < 0 || k->index >= KEYPAD_KEYS) return;
  const KEYPADKEY& entry = keypadkeys[k->index];
  if (consolestate.scenemode != 0) {
    scenekey(entry);
  } else {
    tckey(*k, entry, value, source);
  }
}

void scenelabel(AOBJECT*, int32_t value, CHANGE_SOURCE) {
  if (AOBJECT* external = object(typeofpath("SCENEPAGE/EXTERNAL"))) external->change(value, SRC_UI);
}

void sceneexternal(AOBJECT* key, int32_t, CHANGE_SOURCE source) {
  auto* k = dynamic_cast<AOBJECT_ACTION*>(key);
  if (k == nullptr || actionsettings.developertest.load() != DEVTEST_SCENEEXTERNAL) return;
  if (consolestate.fmode.load() != FMODE_SCENEMAIN) return;
  k->basechange(k->getvalue() == 0 ? 1 : 0, source);
  if (VORTHANE* v = core()) v->showscenepage();
}

void scenepaste(AOBJECT*, int32_t, CHANGE_SOURCE) {
  CONSOLESTATE& cs = consolestate;
  cs.progress = 0;
  cs.progresstotal = cs.countgroup();
  opendialog(DIALOG_PASTING);
  if (cs.pastescenes()) {
    gotostate(PAGE_CUELIST);
  } else {
    opendialog(DIALOG_COPYFAILED);
  }
}

void sceneselective(AOBJECT*, int32_t, CHANGE_SOURCE) {
  CONSOLESTATE& cs = consolestate;
  cs.progress = 0;
  cs.progresstotal = cs.countrange();
  if (cs.progresstotal == 0) return;
  opendialog(DIALOG_SELECTIVE);
  outsideclock().wait(1000);  // the dialog is seen before the copy starts
  if (cs.selectivecopy()) {
    cs.page = PAGE_SELECTIVEDEST;
    cs.fmode = FMODE_MANAGE;
    if (VORTHANE* v = core()) v->showmanagepage();
    pageops().showpage(VIEW_MANAGE);
  } else {
    opendialog(DIALOG_COPYFAILED);
  }
}

void scenedelete(AOBJECT*, int32_t, CHANGE_SOURCE) {
  consolestate.deletescenes();
  gotostate(PAGE_CUELIST);
}

}  // namespace keypadjobs

void installkeypadjobs() {
  using namespace keypadjobs;
  actionjobs[JOB_KEYPAD] = keypad;
  actionjobs[JOB_SCENELABEL] = scenelabel;
  actionjobs[JOB_SCENEEXTERNAL] = sceneexternal;
  actionjobs[JOB_SCENEPASTE] = scenepaste;
  actionjobs[JOB_SCENESELECTIVE] = sceneselective;
  actionjobs[JOB_SCENEDELETE] = scenedelete;
  actionjobs[JOB_CUERENAME] = cuerename;
  actionjobs[JOB_SETRENAME] = setrename;
  actionjobs[JOB_FILESLOT] = fileslot;
  actionjobs[JOB_FILEDELETE] = filedelete;
  actionjobs[JOB_FILECLONE] = fileclone;
  actionjobs[JOB_FILERENAME] = filerename;
}
