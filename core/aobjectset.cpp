// Setting values and states of console objects and telling their bindings: the full
// setters, the notifiers, resolve and the refreshes that push an object's state to selected
// kinds of bindings again. Nothing here sends: the bindings queue themselves on their
// output threads, which read the object's current value later.
#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>

#include "config/errorsubject.h"
#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/bindview.h"
#include "core/objectlayer.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "core/aobject.h"

namespace {

// Touch releases within this many milliseconds of the touch are ignored.
constexpr int64_t TOUCH_MINHOLD_MS = 100;
// Debug-window category of the set trace.
constexpr int SETTRACE_CATEGORY = 30;
constexpr size_t NAMEBUFFER = 1024;

// Holds the console lock for the life of a block, when there is a core.
using CONSOLELOCK = COREHOLD;

int64_t defaultclock() { return perfcounter(); }
std::atomic<TOUCHCLOCK> touchclock{defaultclock};

bool validtype(int type) { return type >= 0 && type < OBJTYPE_COUNT; }

// Dictionary types that the setters and refreshes treat specially.
struct SPECIALTYPES {
  int led = typeofpath("XPORT/CONTROLROOM/LED");
  int tcbuttons = typeofpath("MACHINEPAGE/TCBUTTONS");
  int select = typeofpath("SELECT");
  int eqgain = typeofpath("SELECT/EQBAND/GAIN");
  int eqfrequency = typeofpath("SELECT/EQBAND/FREQUENCY");
  int eqq = typeofpath("SELECT/EQBAND/Q");
  int eqshade = typeofpath("SELECT/EQSHADE");
  int dynparm = typeofpath("SELECT/DYN/PARM");
  int dynshade = typeofpath("SELECT/DYN/SHADE");
  int insident = typeofpath("SELECT/INSVIEW/INSPARM/IDENT");
  int insparm = typeofpath("SELECT/INSVIEW/INSPARM/PARM");
  int plugadd = typeofpath("PLUGPAGE/ADD");
  int insparmident = typeofpath("SELECT/INSVIEW/INSPARM/IDENT");
  int insparmparm = typeofpath("SELECT/INSVIEW/INSPARM/PARM");
};
constexpr SPECIALTYPES specialtypes{};

// The member slot of a type among its parent's children, -1 for none.
int slotof(int type) { return validtype(type) && type > 0 ? objtype(type).slot : -1; }

bool boundquarn(const SUBOBJECT* b) {
  return static_cast<const SUBOBJECT_QUARN*>(b)->boundindex >= 0;
}

// True when the binding's item has an "option" text holding one of the letters.
bool optionholds(const SUBOBJECT* b, const char* letters) {
  if (b->item == nullptr) return false;
  const char* option = b->item->text(ATTR_OPTION);
  if (option == nullptr) return false;
  return std::strpbrk(option, letters) != nullptr;
}

// Calls f on the object and, recursively, on every member instance.
template <class F>
void eachinsubtree(AOBJECT* o, F&& f) {
  f(o);
  for (int i = 0; i < o->nmembers; i++) {
    for (int j = 0; j < o->membercount[i]; j++) {
      if (AOBJECT* m = o->members[i][j]) eachinsubtree(m, f);
    }
  }
}

// valueout(UI) to every binding of one kind in the subtree.
void resendkind(AOBJECT* top, std::initializer_list<int> kinds) {
  eachinsubtree(top, [&](AOBJECT* o) {
    for (SUBOBJECT* b = o->subobjects; b != nullptr; b = b->next) {
      for (int k : kinds) {
        if (b->kind == k) {
          b->valueout(SRC_UI);
          break;
        }
      }
    }
  });
}

}  // namespace

// By binding kind (0-39): view kinds, panel and GPIO kinds 16-22, QUARN 23, QUARN_PLUGIN 24,
// QUARN_PLUGWIN 25, devices 26-28, ENGINE_INT 29, conversions 30-31, ENGINE_DIRECT 32,
// recorder 33-35, graphic console 36-38, extension bay 39.
const NOTIFYRULE valuenotifyrules[SUBOBJKIND_COUNT] = {
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 0-3
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 4-7
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 8-11
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 12-15
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 16-19
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ENGINEBOUND,  // 20-23
    NOTIFY_ENGINEBOUND, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 24-27
    NOTIFY_ALWAYS, NOTIFY_ENGINE, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 28-31
    NOTIFY_NEVER, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 32-35
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 36-39
};
const NOTIFYRULE titlenotifyrules[SUBOBJKIND_COUNT] = {
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 0-3
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 4-7
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 8-11
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 12-15
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 16-19
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ENGINEBOUND,  // 20-23
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 24-27
    NOTIFY_ALWAYS, NOTIFY_ENGINE, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 28-31
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 32-35
    NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS, NOTIFY_ALWAYS,  // 36-39
};

TOUCHCLOCK settouchclock(TOUCHCLOCK clock) {
  return touchclock.exchange(clock != nullptr ? clock : defaultclock);
}

// ---- Notification helpers ----

bool AOBJECT::enginelinked() const {
  return validtype(type) && (objtype(type).flags & OBJFLAG_ENGINE) != 0;
}

bool AOBJECT::enginepasses(CHANGE_SOURCE source, bool dropblocks) const {
  if (source == SRC_COPY || source == SRC_EXTERN) return false;
  if (dropblocks && source == SRC_DROP) return false;
  return enginelinked();
}

void AOBJECT::valueoutby(const NOTIFYRULE* rules, bool enginepass, CHANGE_SOURCE source) {
  CONSOLELOCK lock;
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    if (b->kind < 0 || b->kind >= SUBOBJKIND_COUNT) continue;
    switch (rules[b->kind]) {
      case NOTIFY_ALWAYS: break;
      case NOTIFY_NEVER: continue;
      case NOTIFY_ENGINE:
        if (!enginepass) continue;
        break;
      case NOTIFY_ENGINEBOUND:
        if (!enginepass || !boundquarn(b)) continue;
        break;
    }
    b->valueout(source);
  }
}

// ---- Notifiers ----

void AOBJECT::notifyvalue(CHANGE_SOURCE source) {
  valueoutby(valuenotifyrules, enginepasses(source, true), source);
}

void AOBJECT::notifyautomode(CHANGE_SOURCE source) {
  CONSOLELOCK lock;
  const bool pass = enginepasses(source, false);
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    if (b->kind == SUBOBJ_QUARN) {
      if (pass && boundquarn(b)) b->automodeout(source);
    } else {
      b->valueout(source);
    }
  }
}

void AOBJECT::notifyflag(CHANGE_SOURCE source) {
  CONSOLELOCK lock;
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    if (b->kind == SUBOBJ_GRC_OUT || b->kind == SUBOBJ_GRC_OUTRPT) b->flagout(source);
  }
}

void AOBJECT::notifygroup(CHANGE_SOURCE source) {
  if (workingconfig.groupnotify == 0) return;
  CONSOLELOCK lock;
  if (!enginepasses(source, false)) return;
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    if (b->kind == SUBOBJ_QUARN && boundquarn(b)) b->groupout(source);
  }
}

// ---- Full setters ----

bool AOBJECT::setvalue(int32_t v, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  CONSOLELOCK lock;
  if (v < 0) v = 0;
  if (range > 1 && v >= range) v = range - 1;
  if (timedpending != 0 && source != SRC_TIMED && source != SRC_DROP) {
    heldvalue = v;
    return true;
  }
  // Traced: the sets that arrive through a group, from a companion program or a graphic
  // console, and every set of a traced type. A screen's own sets are traced only for a
  // traced type, so a fader drag does not flood the window.
  if ((source == SRC_GROUP || source == SRC_REMOTE || source == SRC_GRC ||
       (validtype(type) && (objtype(type).flags & OBJFLAG_TRACED) != 0)) &&
      debugchannel() == SETTRACE_CATEGORY) {
    char name[NAMEBUFFER];
    debugprint(SETTRACE_CATEGORY, "Set:%s %s = %d (%d)", changesourcename(source),
               longname(name, sizeof name), v, value);
  }
  if (force == 0 && v == value) return false;
  force = 0;
  std::atomic_ref<int32_t>(value).store(v, std::memory_order_release);
  if (type == specialtypes.led) {
    trace("LED: %d v:%d", parent != nullptr ? parent->index : -1, v);
  }
  notifyvalue(source);
  return true;
}

bool AOBJECT::setautomode(int32_t mode, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  CONSOLELOCK lock;
  if (mode == automode) return false;
  automode = mode;
  notifyautomode(source);
  return true;
}

bool AOBJECT::setstatus(int32_t s, CHANGE_ORIGIN, CHANGE_SOURCE) {
  CONSOLELOCK lock;
  if (s == status) return false;
  status = s;
  return true;
}

bool AOBJECT::setflag(uint8_t f, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  CONSOLELOCK lock;
  if (f == flag) return false;
  std::atomic_ref<uint8_t>(flag).store(f, std::memory_order_release);
  notifyflag(source);
  return true;
}

void AOBJECT::settouch(int32_t state, CHANGE_ORIGIN, CHANGE_SOURCE source) {
  CONSOLELOCK lock;
  bool now;
  if (state == 1) {
    now = true;
    touchtime = touchclock.load(std::memory_order_relaxed)();
  } else if (state == 2) {
    const int64_t held = touchclock.load(std::memory_order_relaxed)() - touchtime;
    if (held < perffrequency * TOUCH_MINHOLD_MS / 1000) return;
    now = false;
  } else {
    now = false;
  }
  if (touchforce == 0 && now == (touched != 0)) return;
  touchforce = 0;
  std::atomic_ref<uint8_t>(touched).store(now ? 1 : 0, std::memory_order_release);
  if (source == SRC_EXTERN || !enginelinked()) return;
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    const bool quarn = b->kind == SUBOBJ_QUARN || b->kind == SUBOBJ_QUARN_PLUGIN;
    if ((quarn && boundquarn(b)) || b->kind == SUBOBJ_ENGINE_INT) b->touchout(source);
  }
}

void AOBJECT::adddelta(int32_t step, CHANGE_ORIGIN) {
  CONSOLELOCK lock;
  delta.fetch_add(step, std::memory_order_acq_rel);
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    if (b->kind == SUBOBJ_ENGINE_DIRECT) b->deltaout();
  }
}

void AOBJECT::storevalue(int32_t v) {
  std::atomic_ref<int32_t>(value).store(v, std::memory_order_release);
  force = 0;
}

// ---- Resolve ----

void AOBJECT::resolve() {
  if (item != nullptr) {
    if (const EXPRNODE* r = item->expression(ATTR_RANGE)) range = evalint(r);
    if (thecore != nullptr) table = findtable(*thecore, item->text(ATTR_TABLE));
  }
  for (const AOBJECT* o = this; o != nullptr && o->type != 0; o = o->parent) {
    const EXPRNODE* t = o->item != nullptr ? o->item->expression(ATTR_TYPE) : nullptr;
    if (t == nullptr) continue;
    // Taken modulo 32 into 0..31, so a negative "type" shifts by a valid count too.
    const int32_t bit = ((evalint(t) % 32) + 32) % 32;
    typemask = static_cast<int32_t>(uint32_t{1} << bit);
    break;
  }
  SUBOBJECT* pending = subobjects;
  subobjects = nullptr;
  lastsubobject = nullptr;
  while (pending != nullptr) {
    SUBOBJECT* b = pending;
    pending = b->next;
    b->next = nullptr;
    bool keep;
    try {
      keep = b->bind();
    } catch (...) {
      // No line names a binding that failed: the error names the binding and its object
      // (after what was missing, when its thrower said).
      {
        char name[512];
        const char* keyword = subobjkeyword(b->kind);
        const char* path = longname(name, sizeof name);
        while (*path == ' ') ++path;
        std::string binding = std::string(keyword != nullptr ? keyword : "binding") + " of " + path;
        const char* missing = comperrsubject;
        if (*missing != 0) binding = std::string(missing) + " (" + binding + ")";
        comperrsubject = binding.c_str();
      }
      // The binding that failed and the ones not yet bound stay on the list, so the
      // object still owns (and frees) them.
      addsubobject(b);
      while (pending != nullptr) {
        SUBOBJECT* rest = pending;
        pending = rest->next;
        addsubobject(rest);
      }
      throw;
    }
    if (keep) {
      addsubobject(b);
    } else {
      unlinkbinding(b);  // a view link that found it must not keep a freed binding
      delete b;
    }
  }
  for (int i = 0; i < nmembers; i++) {
    for (int j = 0; j < membercount[i]; j++) {
      if (AOBJECT* m = members[i][j]) m->resolve();
    }
  }
  if (item != nullptr && item->expression(ATTR_VALUE) != nullptr) {
    storevalue(evalint(item->expression(ATTR_VALUE)));
    sendhwout(SRC_UI);
    refreshviews(SRC_UI, false);
  }
}

// ---- Refreshes ----

void AOBJECT::refreshviews(CHANGE_SOURCE source, bool prepare) {
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    if (!b->isview()) continue;
    if (prepare) b->prepare();
    b->valueout(source);
  }
}

void AOBJECT::setviewstate(CHANGE_SOURCE source, int32_t state) {
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    SUBOBJECT_VIEW* v = toview(b);
    if (v == nullptr || v->viewstate == state) continue;
    v->viewstate = state;
    v->valueout(source);
  }
}

int32_t AOBJECT::shadingvalue() const {
  const SPECIALTYPES& t = specialtypes;
  if (type < 0) return 0;
  if (type == t.plugadd) return value;
  const AOBJECT* root = this;
  while (root->parent != nullptr) root = root->parent;
  const AOBJECT* shade = nullptr;
  if ((type == t.eqgain || type == t.eqfrequency || type == t.eqq) && parent != nullptr) {
    const AOBJECT* select = root->member(slotof(t.select), 0);
    if (select != nullptr) shade = select->member(slotof(t.eqshade), parent->index);
  } else if (type == t.dynparm && parent != nullptr) {
    shade = parent->member(slotof(t.dynshade), index);
  } else if (type == t.insparmident || type == t.insparmparm) {
    // The parameter page's rows: the shading of the parameter each shows, which the
    // console state's current insert and offset name.
    return objectlayer.insertshading != nullptr ? objectlayer.insertshading(this) : 0;
  }
  return shade != nullptr ? shade->value : 0;
}

void AOBJECT::refreshshading(CHANGE_SOURCE source) {
  const int32_t s = shadingvalue();
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    SUBOBJECT_VIEW* v = toview(b);
    if (v == nullptr) continue;
    v->shading = s;
    v->valueout(source);
  }
}

void AOBJECT::setvisible(bool show, const char* letters) {
  const int tcbuttons = specialtypes.tcbuttons;
  eachinsubtree(this, [&](AOBJECT* o) {
    for (SUBOBJECT* b = o->subobjects; b != nullptr; b = b->next) {
      SUBOBJECT_VIEW* v = toview(b);
      if (v == nullptr) continue;
      if (letters != nullptr && !optionholds(b, letters)) continue;
      if (o->type == tcbuttons) {
        char name[NAMEBUFFER];
        trace("setwvis %.256s %d", o->longname(name, sizeof name), show ? 1 : 0);
      }
      v->show(show);
    }
  });
}

void AOBJECT::setlabeltext(CHANGE_SOURCE source, const char* text, char letter) {
  if (text == nullptr) text = "";
  const char letters[2] = {letter, '\0'};
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    if (b->kind != SUBOBJ_VIEW_LABEL) continue;
    SUBOBJECT_VIEW_LABEL* l = static_cast<SUBOBJECT_VIEW_LABEL*>(b);
    if (letter != '\0' && !optionholds(b, letters)) continue;
    if (l->label == nullptr || l->labelsize < 1) continue;
    if (std::strncmp(l->label, text, static_cast<size_t>(l->labelsize)) == 0) continue;
    const size_t n = strnlen(text, static_cast<size_t>(l->labelsize) - 1);
    std::memcpy(l->label, text, n);
    l->label[n] = '\0';
    l->valueout(source);
  }
}

namespace {

// Stores text into one HWOUT_TEXT binding standing for line when forced or different, sets
// its attribute for lines 0 and 1 and sends valueout(source). Console lock held.
void storehwtext(SUBOBJECT* b, CHANGE_SOURCE source, int line, const char* text, bool force) {
  auto* h = static_cast<SUBOBJECT_HWOUT_TEXT*>(b);
  if (text == nullptr) text = "";
  if (h->text == nullptr || h->textsize < 1) return;
  if (!force && std::strncmp(h->text, text, static_cast<size_t>(h->textsize)) == 0) return;
  const size_t n = strnlen(text, static_cast<size_t>(h->textsize) - 1);
  std::memcpy(h->text, text, n);
  h->text[n] = '\0';
  const int position = consoleoptions.vfdeq != 0 ? 0 : consoleoptions.namepos;
  if (line == 0) h->attribute = position;
  if (line == 1) h->attribute = position + 8;
  h->valueout(source);
}

}  // namespace

void AOBJECT::sethwtext(CHANGE_SOURCE source, int line, const char* text, bool force) {
  // "Hardware Out" copies the text under the console lock: it never sees half of one.
  COREHOLD hold;
  int k = 0;
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    if (b->kind != SUBOBJ_HWOUT_TEXT) continue;
    if (k++ == line) {
      storehwtext(b, source, line, text, force);
      return;
    }
  }
}

void AOBJECT::sethwtexts(CHANGE_SOURCE source, const char* const* texts, int count, bool force) {
  // The lines go out as one: "Hardware Out" never sends a display with one line new and the
  // other old, nor reads a line while it is copied.
  COREHOLD hold;
  int k = 0;
  for (SUBOBJECT* b = subobjects; b != nullptr && k < count; b = b->next) {
    if (b->kind != SUBOBJ_HWOUT_TEXT) continue;
    storehwtext(b, source, k, texts[k], force);
    k++;
  }
}

void AOBJECT::sendhwout(CHANGE_SOURCE source) {
  for (SUBOBJECT* b = subobjects; b != nullptr; b = b->next) {
    if (b->kind == SUBOBJ_HWOUT_INT) b->valueout(source);
  }
}

void AOBJECT::resendhwout() { resendkind(this, {SUBOBJ_HWOUT_INT}); }
void AOBJECT::resendorvout() { resendkind(this, {SUBOBJ_XORV_OUT, SUBOBJ_XORV_TEXTOUT}); }
void AOBJECT::resendgrcout() { resendkind(this, {SUBOBJ_GRC_OUT}); }
void AOBJECT::resendxbayout() { resendkind(this, {SUBOBJ_XBAY_OUT}); }

void AOBJECT::untouchall(CHANGE_SOURCE) {
  eachinsubtree(this, [](AOBJECT* o) {
    if (o->enginelinked()) o->changetouch(0, SRC_UI);
  });
}
