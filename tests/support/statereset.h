// Test support: the process's global state put back as a new process has it, so that tests
// and fuzz inputs sharing one process do not see each other's changes. Plain functions
// without GoogleTest, for the fuzz targets too (tests/support/freshstate.h is the fixture).
// Call them while no other thread uses the object tree or the console state (the core's own
// threads only wait for their stop, or drain queues that no binding of a test tree reaches
// unless the test put it there: "View Drawing" and "Local Engine Out"). The object-layer
// record the test program installed stays.
#pragma once

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"
#include "foundation/shellhooks.h"
#include "foundation/trace.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/encoder.h"
#include "objects/keys.h"
#include "objects/knobs.h"
#include "objects/meterlists.h"
#include "objects/mirror.h"
#include "objects/monitor.h"
#include "objects/select.h"
#include "objects/statetext.h"
#include "objects/timed.h"
#include "objects/workassign.h"
#include "platform/debugout.h"
#include "platform/msgbox.h"

// Empties every output and scene queue and both rings of the core; the queued elements' links
// are left as they are (resetcore deletes them with the tree, OBJECTSNAPSHOT puts them back).
inline void clearcorequeues(VORTHANE& core) {
  for (SUBOBJQUEUE* q : {&core.queues.viewqueue, &core.queues.orvqueue, &core.queues.grcqueue,
                         &core.queues.hwqueue, &core.queues.gpioqueue, &core.queues.xbayqueue,
                         &core.queues.enginequeue, &core.queues.monitorqueue,
                         &core.queues.videoqueue, &core.queues.micprequeue}) {
    q->clear();
  }
  for (OBJQUEUE* q : {&core.queues.scenequeue, &core.queues.fadequeue, &core.queues.requeue}) {
    q->clear();
  }
  core.enginering.clear();
  core.grcring.clear();
}

// The core as its init left it: the object tree and all that points into it (queues, rings,
// view table, panel-input map, mic/pre paths, GPIO channels, meter lists), the item tree,
// the symbols, macros and value tables, and the error location are gone; the hierarchy is
// not ready; the recall masks, strip counter, timometer flag, running and closing flags and
// plug-in fields are at their start values. Kept: the threads and sockets, the function
// table (the built-ins), the configuration folder.
inline void resetcore(VORTHANE& core) {
  core.hierarchyready = 0;
  clearcorequeues(core);
  core.queues.gpiochannels.removeall();
  clearmeterlists();
  core.clearviews();
  core.hwinmap.clear();
  core.micprepaths.removeall();
  delete core.rootobject;
  core.rootobject = nullptr;

  delete core.rootitem;
  core.rootitem = new TREEITEM_CONTAINER;
  core.rootitem->kind = TAG_CONTAINER;
  core.rootitem->context = &core;
  for (VALUETABLE*& table : core.tables) {
    delete table;
    table = nullptr;
  }
  core.tablecount = 0;
  core.symbols.removeall();
  core.macros.removeall();
  core.ifdepth = 0;
  for (IFENTRY& entry : core.ifstack) entry = IFENTRY{};
  core.condense = 0;
  core.workline[0] = 0;
  core.shownline[0] = 0;
  core.errorline = -1;
  core.errorfile.empty();
  core.errorfilescrambled = 0;
  core.errorinclude.empty();
  core.errorincludescrambled = 0;

  std::memset(core.enablemask, 0, sizeof core.enablemask);
  std::memset(core.isolatemask, 0, sizeof core.isolatemask);
  core.running = 0;
  core.closing = 0;
  core.tmtrflag = 0;
  core.nextstrip = 0;
  core.plugins.removeall();
  core.selectedeqband = -1;
  core.archives.list.clear();
  core.archives.top = 0;
  core.archives.cursor = 0;
  core.optionschanged = 0;
}

// The console state destroyed and built anew over zeroed storage, as a new process has it
// (every field at its start value, the meter lists and group heads empty, the undo ring
// zero). Nothing may hold one of its locks.
inline void resetconsolestate() {
  std::destroy_at(&consolestate);
  std::memset(static_cast<void*>(&consolestate), 0, sizeof consolestate);
  std::construct_at(&consolestate);
}

// Every global state a test or fuzz input can change, as a new process has it: thecore is
// `keep` (resetcore puts a kept core back as its init left it; null: no core), the console
// state with its lists (meters, timed changes, groups, keys) is new, the hooks and clocks of
// the object layer, the shell, the debugger output, the message box and the trace are the
// defaults, and the configuration records, the engine-name table and names and the trace
// mask are at their start values.
inline void resetglobalstate(VORTHANE* keep = nullptr) {
  if (keep != nullptr) resetcore(*keep);
  thecore = keep;
  resetconsolestate();
  mirrorhooks = MIRRORHOOKS{};
  selecthooks = SELECTHOOKS{};
  workassignhooks = WORKASSIGNHOOKS{};
  setshellhooks(nullptr);
  plat::setdebugsink(nullptr);
  plat::setmessageboxhook(nullptr);
  settouchclock(nullptr);
  settimedclock(nullptr);
  setkeyclock(nullptr);
  setknobclock(nullptr);
  setknobpages(nullptr);
  setstatetextclock(nullptr);
  setparmrowquery(nullptr);
  setstampclock(nullptr);
  resetactions();
  workingconfig = CONFIGVALUES{};
  editedconfig = CONFIGVALUES{};
  consoleoptions = CONSOLEOPTIONS{};
  resetenginetable();
  enginecode = enginename = buildname = enginedisplayname = "";
  sceneroot[0] = 0;
  tracemask = 0;
}

// The state every object of a built tree keeps in its base fields (value, flag, touch,
// group link, automation mode, timed, scene and queue fields, steps), taken once after the
// build and put back between uses of the tree, so that one use does not see what another
// set. Fields of the object classes beyond the base are not covered.
class OBJECTSNAPSHOT {
 public:
  explicit OBJECTSNAPSHOT(AOBJECT* root) { take(root); }

  // Empties the core's queues and rings, marks every binding as not queued and puts every
  // object's base fields back.
  void restore(VORTHANE& core) const {
    clearcorequeues(core);
    for (const ENTRY& e : entries) {
      AOBJECT* o = e.object;
      for (SUBOBJECT* s = o->subobjects; s != nullptr; s = s->next) s->queuelink = QUEUELINK_NONE;
      o->value = e.value;
      o->flag = e.flag;
      o->force = e.force;
      o->touched = e.touched;
      o->touchforce = e.touchforce;
      o->touchtime = e.touchtime;
      o->group = e.group;
      o->nextingroup = e.nextingroup;
      o->automode = e.automode;
      o->timedpending = e.timedpending;
      o->heldvalue = e.heldvalue;
      o->status = e.status;
      o->buttonnext = e.buttonnext;
      o->buttonvalue = e.buttonvalue;
      o->scenestart = e.scenestart;
      o->scenetarget = e.scenetarget;
      o->scenestarttime = e.scenestarttime;
      o->scenefade = e.scenefade;
      o->scenenext = e.scenenext;
      o->delta.store(e.delta);
      o->latcheddelta.store(e.latcheddelta);
    }
  }

 private:
  struct ENTRY {
    AOBJECT* object;
    int32_t value;
    uint8_t flag, force, touched, touchforce;
    int64_t touchtime;
    int16_t group;
    AOBJECT* nextingroup;
    int32_t automode;
    uint8_t timedpending;
    int32_t heldvalue, status;
    AOBJECT* buttonnext;
    int32_t buttonvalue, scenestart, scenetarget;
    int64_t scenestarttime, scenefade;
    AOBJECT* scenenext;
    int32_t delta, latcheddelta;
  };

  void take(AOBJECT* o) {
    if (o == nullptr) return;
    entries.push_back({o, o->value, o->flag, o->force, o->touched, o->touchforce, o->touchtime,
                       o->group, o->nextingroup, o->automode, o->timedpending, o->heldvalue,
                       o->status, o->buttonnext, o->buttonvalue, o->scenestart, o->scenetarget,
                       o->scenestarttime, o->scenefade, o->scenenext, o->delta.load(),
                       o->latcheddelta.load()});
    for (int i = 0; i < o->nmembers && o->members != nullptr; i++) {
      if (AOBJECT** slot = o->members[i]) {
        for (int j = 0; j < o->membercount[i]; j++) take(slot[j]);
      }
    }
  }

  std::vector<ENTRY> entries;
};
