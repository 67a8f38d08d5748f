// Bodies of the transport, monitor and strip action keys: the transport keys' forced
// change, the talkback and slate key, the speaker sets' availability, stem select, the
// bank nudge, the ALL key's strip run and the monitor volume read-out's pop-up.
#include "behaviour/actionkeys.h"
#include "behaviour/keywalk.h"
#include "core/corethreads.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/actions.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/groups.h"
#include "objects/keys.h"
#include "objects/mirror.h"
#include "objects/monitor.h"
#include "objects/pages.h"
#include "objects/transport.h"

using namespace keywalk;

namespace {

struct XPORTTYPES {
  int ctrlkey = typeofpath("XPORT/CTRL/KEY");
  int ctrlled = typeofpath("XPORT/CTRL/LED");
  int volumedb = typeofpath("XPORT/VOLUMEDB");
  int talkled = typeofpath("XPORT/CONTROLROOM/LED");
  int speakers = typeofpath("XPORT/REF/SPEAKERS");
  int speakerok = typeofpath("XPORT/REF/SPEAKEROK");
  int spkled = typeofpath("XPORT/REF/SPKLED");
  int stem = typeofpath("ANCIL/LOWER/STEM");
  int stemind = typeofpath("ANCIL/LOWER/STEMIND");
  int current = typeofpath("MIX/CHAN/CURRENT");
  int inject = typeofpath("WORK/CHAN/INJECT");
  int groupon = typeofpath("MONLOWER/GROUP/ON");
  int groupsub = typeofpath("MONLOWER/GROUP/SUB");
  int orvchan = typeofpath("ORV/CHAN");
  int orvsel = typeofpath("ORV/CHAN/SEL");
};
constexpr XPORTTYPES xporttypes{};

// The lamp of the transport's meter reset: XPORT/CTRL/LED element 3.
constexpr int METERRESET_LED = 3;
// Without an engine that knows which channels are in use, the ALL key's run stops here.
constexpr int NOENGINE_STRIPS = 60;
// The group mode of the channel faders, and the reference position the ALL key's group
// case sets them to.
constexpr int GROUPMODE_LEVEL = 13;
constexpr int32_t REFERENCE_LEVEL = 766;

// The groups are active: MONLOWER/GROUP/SUB is not held.
bool groupsubon() {
  auto* sub = dynamic_cast<AOBJECT_SWITCH*>(object(xporttypes.groupsub));
  return sub == nullptr || sub->pressed.load() == 0;
}

// The engine, when one runs and reports progress (it knows the channels in use).
bool engineknowsinuse() {
  ENGINE_IFACE* engine = thecore != nullptr ? thecore->engine.load() : nullptr;
  return engine != nullptr && engine->progress() != 0;
}

// The ALL key's group case: the latched key is the GROUP/ON of MONLOWER/GROUP element 2,
// with the groups active and a current group of channel faders. Active means SUB not held
// (groupsubon), as for every change that follows a group: while SUB holds the groups
// suspended, the latched GROUP/ON runs the strips like any other latched key.
constexpr int ALLGROUP_ELEMENT = 2;
bool allgroupcase() {
  const CONSOLESTATE& cs = consolestate;
  return cs.latched != nullptr && cs.latched == object(xporttypes.groupon, ALLGROUP_ELEMENT) && groupsubon() &&
         cs.groupcur >= 0 && cs.groupcur < GROUP_COUNT && cs.groupmode == GROUPMODE_LEVEL;
}

void allgroup() {
  CONSOLESTATE& cs = consolestate;
  for (AOBJECT* m = cs.groupheads[cs.groupcur]; m != nullptr; m = m->nextingroup) {
    if (!m->ischanfader()) continue;
    m->changetouch(1, SRC_UI);
    m->change(REFERENCE_LEVEL, SRC_RECALL);
  }
  cs.refreshleds();
}

// Presses the select key of every recorder strip whose channel takes part.
void allrun(AOBJECT_ACTION& key, CHANGE_SOURCE s) {
  CONSOLESTATE& cs = consolestate;
  const XPORTTYPES& t = xporttypes;
  key.basechange(1, s);
  // With a pace between the strips the "All Button" thread steps through them, one per
  // pace, and sets the ALL keys back to 0 when it is through; a press while it runs starts
  // nothing more.
  if (consoleoptions.allbuttonpace.load() != 0) {
    if (thecore != nullptr) {
      int32_t idle = thecore->allbuttoncursor.load(std::memory_order_acquire);
      if (idle < 0 && thecore->allbuttoncursor.compare_exchange_strong(idle, 0))
        thecore->corethreads.allbuttonevent.set();
    }
    return;
  }
  int n = countof(t.orvchan);
  const bool inuse = engineknowsinuse();
  if (!inuse && n > NOENGINE_STRIPS) n = NOENGINE_STRIPS;
  const bool groupsactive = groupsubon();
  const bool cleardrag = actionsettings.developertest.load() == DEVTEST_ALLDRAG;
  for (int k = 0; k < n; k++) {
    AOBJECT* strip = object(t.orvchan, 0, k);
    AOBJECT_SCHAN* c = cs.stripchannel(strip);
    if (c == nullptr) continue;
    if (inuse && valueof(chanmember(c, ROLE_INUSE)) == 0) continue;
    if (groupsactive) {
      const AOBJECT* on = chanmember(c, ROLE_ON);
      if (on != nullptr && on->group >= 0 && on->group < GROUP_COUNT &&
          (cs.groupflags[on->group] & GROUPFLAG_MONITOR) != 0) {
        continue;
      }
    }
    if (cleardrag) cs.orvdrag = -1;
    if (AOBJECT* sel = child(strip, t.orvsel)) {
      sel->press(s);
      sel->release(s);
    }
  }
  key.basechange(0, s);
}

}  // namespace

namespace actionkeys {

void talkback(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  if (s == SRC_EXTERN) return;
  AOBJECT* lamp = child(key.parent, xporttypes.talkled);
  const int64_t now = actionclock();
  if (v == 1) {
    if (lamp != nullptr) lamp->change(lamp->getvalue() == 0 ? 1 : 0, s);
    key.presstime = now;
    return;
  }
  const int64_t hold = int64_t(consoleoptions.talkhold) * perffrequency / 10;
  if (now - key.presstime > hold && lamp != nullptr) lamp->change(0, s);
}

void speakerok(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  const XPORTTYPES& t = xporttypes;
  key.basechange(v, s);
  const int i = key.index;
  const int sets = countof(t.speakers);
  if (v == 0) {
    AOBJECT* inuse = object(t.speakers, i);
    if (valueof(inuse) == 0) return;
    for (int j = 0; j < sets; j++) {
      if (valueof(object(t.speakerok, j)) != 0) {
        if (AOBJECT* other = object(t.speakers, j)) other->press(s);
        return;
      }
    }
    if (inuse != nullptr) inuse->change(0, s);
    if (AOBJECT* led = object(t.spkled, i)) led->change(0, s);
    return;
  }
  for (int j = 0; j < sets; j++) {
    if (valueof(object(t.speakers, j)) != 0) return;
  }
  if (AOBJECT* set = object(t.speakers, i)) set->press(s);
}

void setstem(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  const XPORTTYPES& t = xporttypes;
  const int i = key.index;
  if (AOBJECT* stem = object(t.stem, i)) {
    stem->press(s);
    stem->release(s);
  }
  if (consolestate.membit < 0) {
    if (AOBJECT* ind = object(t.stemind, i)) ind->change(v, s);
    consolestate.setfieldon(v, s);
  }
}

void lowerctrl(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  if (AOBJECT* transport = object(xporttypes.ctrlkey, key.index)) transport->change(v, s);
}

void stored(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) { key.basechange(v, s); }

void scenemode(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  key.basechange(v, s);
  if (v != consolestate.scenemode) {
    if (ACTIONJOBFN fn = actionjobs[JOB_SCENEMODE]) fn(&key, v, s);
  }
}

void scenemodeswitch(AOBJECT_ACTION& key, CHANGE_SOURCE s) {
  scenemode(key, consolestate.scenemode != 0 ? 0 : 1, s);
}

void allkey(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  CONSOLESTATE& cs = consolestate;
  if (s == SRC_TIMED || s == SRC_DROP) {
    key.basechange(v, s);
    return;
  }
  if (cs.captureflag != 0) {
    if (v == 0 && cs.capturekey == 0) {
      if (AOBJECT* current = object(xporttypes.current)) {
        current->changetouch(0, SRC_UI);
        current->changetouch(1, SRC_UI);
      }
    }
    key.basechange(v, s);
    return;
  }
  if (v != 1) return;
  if (cs.membit >= 0 || cs.automodesel != 6) {
    allrun(key, s);
    return;
  }
  if (cs.latched != nullptr) {
    if (allgroupcase()) {
      allgroup();
    } else {
      allrun(key, s);
    }
    return;
  }
  int injected = 0;
  eachof(thecore != nullptr ? thecore->rootobject : nullptr, xporttypes.inject,
         [&injected](AOBJECT* o) { injected += o->getvalue() != 0 ? 1 : 0; });
  if (injected == 1) allrun(key, s);
}

void nudge(AOBJECT_ACTION& key, int32_t v, CHANGE_SOURCE s) {
  key.basechange(v, s);
  if (v != 1) return;
  CONSOLESTATE& cs = consolestate;
  cs.markundo();
  const int step = key.index == 0 ? -1 : 1;
  if (!cs.stepbank(8, step)) {
    trace("retry nudge");
    cs.stepbank(8, step);
  }
}

}  // namespace actionkeys

bool AOBJECT_MULTIACTION::change(int32_t value, CHANGE_SOURCE source) {
  if (type != xporttypes.ctrlkey) return false;
  forceupdate(this);
  const bool changed = AOBJECT_SWITCH::change(value, source);
  if (value == 1) {
    consolestate.setentrymode(0);
    if (valueof(object(xporttypes.ctrlled, METERRESET_LED)) == 0) consolestate.resetmeters();
  }
  return changed;
}

bool AOBJECT_ENGINEDATA::change(int32_t value, CHANGE_SOURCE source) {
  const bool changed = AOBJECT_LED::change(value, source);
  if (type == xporttypes.volumedb) {
    consolestate.hidetime = actionclock();
    consolestate.hidelabels(4, true);
    setvisible(true, nullptr);
  }
  return changed;
}
