// The recorder strips' keys: the select key's decision chain (look pick, post-panel group and
// key, mode memory, solo-safe and scene pages, automation, the STORE, RECALL and GROUP
// latches, the key modes, inject, the next free work strip and the chair spread), its
// release and lamp, the mute, solo and arm lamps that forward to the channel, and the
// recorder-monitor display's channel keys mapped onto the strip keys.
//
// The chain runs on the thread of the press (panel input, screen, remote recorder links,
// "All Button") and takes no lock of its own: the console-state words it shares with other
// threads are atomic (the slide's drag value, the last key, the soloed channel), the look
// channel is written under the console lock, and every setter it reaches takes that lock.
#include <array>
#include <memory>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/pageiface.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/ergo.h"
#include "objects/meterlists.h"
#include "objects/mirror.h"
#include "objects/monitor.h"
#include "objects/spread.h"
#include "objects/striptext.h"
#include "objects/workassign.h"


namespace {

struct ORVTYPES {
  int orvchan = typeofpath("ORV/CHAN");
  int touched = typeofpath("ORV/CHAN/TOUCHED");
  int selxled = typeofpath("ORV/CHAN/SELXLED");
  int upo = typeofpath("ORV/CHAN/UPO");
  int orvsel = typeofpath("ORV/CHAN/SEL");
  int orvon = typeofpath("ORV/CHAN/ON");
  int orvsolo = typeofpath("ORV/CHAN/SOLO");
  int orvarm = typeofpath("ORV/CHAN/ARM");
  int chrome = typeofpath("ORV/CHROME");
  int groupmode = typeofpath("ORV/GROUPMODE");
  int orvscroll = typeofpath("ORV/SCROLL");
  int monorvchan = typeofpath("MONORV/CHAN");
  int monorvscroll = typeofpath("MONORV/SCROLL");
  int chnum = typeofpath("SELECT/CHNUM");
  int postgroup = typeofpath("POSTPANEL/GROUP0");
  int postselno = typeofpath("POSTPANEL/GROUP0/SELNO");
  int postseltype = typeofpath("POSTPANEL/GROUP0/SELTYPE");
  int postpanel = typeofpath("POSTPANEL");
  int activeitem = typeofpath("ANCIL/UPPER/ACTIVEITEM");
  int orvorchan = typeofpath("SCENEPAGE/ORVORCHAN");
  int sceneisolate = typeofpath("SELECT/SCENE/ISOLATE");
  int scenerecall = typeofpath("SELECT/SCENE/RECALL");
  int store = typeofpath("MONLOWER/STORE");
  int trans = typeofpath("MONLOWER/RECALL/TRANS");
  int perm = typeofpath("MONLOWER/RECALL/PERM");
  int groupon = typeofpath("MONLOWER/GROUP/ON");
  int orvkey = typeofpath("MONLOWER/ORV/KEY");
  int modifkey = typeofpath("MONLOWER/MODIF/KEY");
  int memkey = typeofpath("MONLOWER/MEMORY/KEY");
  int chair = typeofpath("MONLOWER/CHAIR");
  int bame = typeofpath("MONLOWER/BAME");
  int monkorvo = typeofpath("MONLOWER/KORVO");
  int ancilkorvo = typeofpath("ANCIL/LOWER/KORVO");
  int tmtr = typeofpath("PANEL/TMTR");
  int workchan = typeofpath("WORK/CHAN");
  int seltype = typeofpath("WORK/CHAN/SELTYPE");
  int selno = typeofpath("WORK/CHAN/SELNO");
  int inject = typeofpath("WORK/CHAN/INJECT");
  int hold = typeofpath("WORK/CHAN/HOLD");
  int fadertouch = typeofpath("WORK/CHAN/FADERTOUCH");
  int winorigin = typeofpath("MIX/WINDOW/ORIGIN");
};
constexpr ORVTYPES ot{};

constexpr int PAGE_SOLOSAFE = 54;
constexpr int FMODE_SCENEISOLATE = 4;
constexpr int FMODE_SCENERECALL = 5;
constexpr int32_t FADERUNITY = 766;
constexpr int32_t LED_FLASH = 129;
constexpr int GROUPFLAG_FIXED = 4;  // a group whose members the group key leaves alone
// The key modes m of the strip keys.
constexpr int MODE_MUTE = 0;
constexpr int MODE_SOLO = 1;
constexpr int MODE_NULL = 2;
constexpr int MODE_ARM = 3;
constexpr int MODE_TARGET = 4;
constexpr int MODE_SOLOONE = 5;
constexpr int MODE_NORMAL = 6;

AOBJECT* object(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}
int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }
int indexof(AOBJECT* o) { return o != nullptr ? o->index : 0; }
int parentindex(AOBJECT* o) { return o != nullptr && o->parent != nullptr ? o->parent->index : 0; }
AOBJECT* stripmember(AOBJECT* strip, int type, int i = 0) {
  return strip != nullptr ? spreadmember(strip, type, i) : nullptr;
}
int workstrips() { return thecore != nullptr ? thecore->countobjects(ot.workchan) : 0; }
AOBJECT* workstrip(int s) { return object(ot.workchan, s); }
void flash2s(AOBJECT* lamp) {
  if (lamp == nullptr) return;
  lamp->change(LED_FLASH, SRC_UI);
  consolestate.addblink(lamp, 0, 0, 2.0);
}
void flashhold5s(AOBJECT* hold) {
  if (hold == nullptr) return;
  hold->change(LED_FLASH, SRC_UI);
  if (workassignhooks.addblink != nullptr) {
    workassignhooks.addblink(hold, 0, 1, 5.0);
  } else {
    consolestate.addblink(hold, 0, 1, 5.0);
  }
}
bool korvoheld() { return valueof(object(ot.monkorvo)) != 0 || valueof(object(ot.ancilkorvo)) != 0; }
bool ordinaryoutofuse(AOBJECT_SCHAN* ch) {
  return ch->chantype() == CHANTYPE_CHANNEL && valueof(chanmember(ch, ROLE_INUSE)) == 0;
}
bool keyheld(AOBJECT* key) {
  AOBJECT_SWITCH* s = toswitch(key);
  return s != nullptr && s->pressed != 0;
}
// The slide's drag value, decided by the first strip from its state (`state` on gives 0).
int32_t dragvalue(bool state) {
  int32_t expected = -1;
  const int32_t decided = state ? 0 : 1;
  // Two threads deciding at once: the first decision stands.
  CONSOLESTATE& cs = consolestate;
  if (cs.orvdrag.load() == expected) cs.orvdrag.store(decided);
  return cs.orvdrag.load();
}
// Every work strip showing the channel updates its automation lamps.
void workatm(AOBJECT_SCHAN* ch) {
  int position = 0;
  while (AOBJECT* strip = consolestate.findworkstrip(ch->chantype(), ch->index, &position)) {
    updateworkatm(strip);
  }
}

// ---- The cases of the press, each true when it took the press ----

bool lookpick(AOBJECT_SCHAN* ch, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  if (cs.lookmode == 0) return false;
  {
    COREHOLD hold;
    cs.lookchan = {ch->index, ch->chantype()};
  }
  ch->select(SRC_UI);
  if (AOBJECT* on = chanmember(ch, ROLE_ON)) on->change(on->getvalue(), SRC_UI);
  if (AOBJECT* chnum = object(ot.chnum)) chnum->refreshviews(source, false);
  cs.refreshleds();
  if (thecore != nullptr) thecore->tmtrclear(false);
  cs.assignstrip(ch->chantype(), ch->index, workassignhooks.injectstrip, 0, 1, 0);
  return true;
}

bool postgroup(AOBJECT_SCHAN* ch, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int g = cs.poststrip;
  if (g < 0) return false;
  AOBJECT* group = object(ot.postgroup, g);
  if (AOBJECT* selno = stripmember(group, ot.postselno)) selno->change(ch->index, SRC_UI);
  if (AOBJECT* seltype = stripmember(group, ot.postseltype)) seltype->change(ch->chantype(), SRC_UI);
  cs.refreshworkstrips();
  cs.postkeytrack(cs.enginepostkey, ch->index, source);
  cs.refreshleds();
  return true;
}

void applymemory(AOBJECT_SCHAN* ch, int b) {
  ch->applymodememory(b);
  if (AOBJECT* state = chanmember(ch, ROLE_MEMSTATE)) {
    state->change(state->getvalue() | (1 << b), SRC_UI);
  }
  consolestate.refreshleds();
}

void solosafe(AOBJECT_SCHAN* ch, CHANGE_SOURCE source) {
  AOBJECT* safe = chanmember(ch, ROLE_SOLOSAFE);
  if (keyheld(object(ot.activeitem)) && safe != nullptr) {
    const int32_t v = safe->getvalue();
    const int32_t drag = dragvalue(v != 0);
    if (drag != v) safe->change(drag, source);
  }
  consolestate.refreshleds();
}

void scenepage(AOBJECT_SCHAN* ch, int fmode) {
  if (valueof(object(ot.orvorchan, 1)) != 0) {
    ch->select(SRC_UI);
    return;
  }
  AOBJECT* first = chanmember(ch, fmode == FMODE_SCENEISOLATE ? ROLE_SCENE_ISOLATE : ROLE_SCENE_RECALL);
  if (keyheld(object(ot.activeitem)) && first != nullptr && thecore != nullptr) {
    const int itemtype = fmode == FMODE_SCENEISOLATE ? ot.sceneisolate : ot.scenerecall;
    const int items = thecore->arraycount(object(itemtype));
    const int mine = thecore->arraycount(first);
    bool any = false;
    bool all = true;
    for (int j = 0; j < items && j < mine; j++) {
      if (valueof(object(itemtype, j)) == 0) continue;
      any = true;
      if (valueof(spreadmember(first->parent, first->type, j)) == 0) all = false;
    }
    if (any) {
      const int32_t drag = dragvalue(all);
      if (drag != (all ? 1 : 0)) {
        for (int j = 0; j < items && j < mine; j++) {
          if (valueof(object(itemtype, j)) == 0) continue;
          if (AOBJECT* e = spreadmember(first->parent, first->type, j)) e->change(drag, SRC_UI);
        }
      }
    }
  }
  consolestate.refreshleds();
}

void automation(AOBJECT_SCHAN* ch, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int mode = cs.automodesel == AUTOMODE_ISOLATE ? AUTOMODE_OFF : cs.automodesel;
  ch->setautomate(mode, cs.automodeaux[0], cs.automodeaux[1], source);
  cs.refreshleds();
  if (valueof(chanmember(ch, ROLE_SEL)) != 0) workatm(ch);
}

// The recorder strip's ERGO record: its index in the shared records, -1 beyond them.
ERGORECORD* striprecord(AOBJECT* strip) {
  const int i = indexof(strip);
  return i >= 0 && i < ERGORECORD_STRIPS ? &consolestate.chanrecs[i] : nullptr;
}

// The STORE, RECALL and GROUP latches; false: the press goes on with the key modes.
bool latchedcase(AOBJECT* strip, AOBJECT_SCHAN* ch) {
  CONSOLESTATE& cs = consolestate;
  const int latched = cs.latchedtype();
  if (latched == 0) return false;
  ERGORECORD* record = striprecord(strip);
  if (latched == ot.store) {
    if (record == nullptr) return true;
    storeergo(*record);
    flash2s(stripmember(strip, ot.upo));
    cs.markundo();
    cs.unlatchbutton();
    return true;
  }
  if (latched == ot.trans || latched == ot.perm) {
    const bool perm = latched == ot.perm;
    if (perm && valueof(object(ot.tmtr)) != 0) return false;
    ERGORECORD copy{};
    {
      COREHOLD hold;
      if (record != nullptr) copy = *record;
    }
    if (!copy.used) return !perm;
    cs.markundo();
    if (!cs.flashholds(copy.pairs[0][0], copy.pairs[1][0], copy.pairs[0][1], copy.pairs[1][1])) {
      return true;
    }
    applyergo(copy);
    if (!perm) {
      flash2s(stripmember(strip, ot.upo));
      cs.unlatchbutton();
    }
    cs.markundo();
    return true;
  }
  if (latched == ot.groupon) {
    AOBJECT* member = chanmember(ch, cs.groupmode);
    if (member == nullptr) return true;
    const int g = member->group;
    if (g >= 0 && g < 200 && (cs.groupflags[g] & GROUPFLAG_FIXED) != 0) return true;
    cs.groupobjects(member);
    cs.refreshleds();
    return true;
  }
  return false;
}

// The key mode m of the strip keys (step 9's start).
int keymode() {
  CONSOLESTATE& cs = consolestate;
  if (AOBJECT* modifier = cs.modifierkey.load()) return parentindex(modifier);
  AOBJECT* modify = cs.orvmodify;
  if (valueof(object(ot.chrome)) != 0 && modify != nullptr) {
    static constexpr int modes[] = {MODE_SOLOONE, MODE_MUTE, MODE_TARGET};
    if (modify->index >= 0 && modify->index < 3) return modes[modify->index];
  }
  return MODE_NORMAL;
}

// The inject strip takes the channel; false when no single strip injects.
bool injectcase(AOBJECT_SCHAN* ch, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int strips = workstrips();
  int w = -1;
  int count = 0;
  for (int s = 0; s < strips; s++) {
    if (valueof(stripmember(workstrip(s), ot.inject)) != 0) {
      w = s;
      count++;
    }
  }
  if (count != 1) return false;
  if (thecore != nullptr) thecore->tmtrclear(false);
  AOBJECT* strip = workstrip(w);
  AOBJECT* inject = stripmember(strip, ot.inject);
  if (inject != cs.injectlatched.load() && valueof(stripmember(strip, ot.fadertouch)) != 0) return true;
  // The solo state stays with the inject strip: the old channel gets its saved solo back,
  // the new one saves its own and takes the old one's.
  int32_t s = -1;
  if (AOBJECT_SCHAN* old = cs.workchannel(strip)) {
    auto* solo = dynamic_cast<AOBJECT_CHNSOLOBTN*>(chanmember(old, ROLE_SOLO));
    if (solo != nullptr && solo->injectsolo >= 0) {
      s = solo->getvalue();
      const int32_t saved = solo->injectsolo;
      solo->injectsolo = -1;
      solo->change(saved, source);
    }
  }
  cs.assignstrip(ch->chantype(), ch->index, w, 0, 1, 1);
  AOBJECT_SCHAN* now = cs.workchannel(strip);
  if (now != nullptr && !cs.ischanlocked()) now->select(SRC_UI);
  if (s >= 0 && now != nullptr) {
    if (auto* solo = dynamic_cast<AOBJECT_CHNSOLOBTN*>(chanmember(now, ROLE_SOLO))) {
      solo->injectsolo = solo->getvalue();
      solo->change(s, source);
    }
  }
  return true;
}

void nextfreestrip(AOBJECT_SCHAN* ch) {
  if (ordinaryoutofuse(ch)) return;
  if (thecore != nullptr) thecore->tmtrrestart();
  consolestate.assignstrip(ch->chantype(), ch->index, -1, 0, 0, 0);
}

void chair(AOBJECT* strip, AOBJECT_SCHAN* ch, CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  const int strips = workstrips();
  int n = 0;
  for (int s = 0; s < strips; s++) {
    if (valueof(stripmember(workstrip(s), ot.hold)) == 0) n++;
  }
  n = std::min(n, cs.windowwidth[0]);
  int banktype = 0;
  {
    COREHOLD hold;  // the bank table is the console lock's (a layer key may change it meanwhile)
    banktype = cs.banks.type[0];
  }
  const bool ordinary = banktype == CHANTYPE_CHANNEL;
  const bool banklocked = valueof(object(ot.bame, 2)) != 0;
  if (n <= 0) {
    if (ordinary && banklocked) return;
    nextfreestrip(ch);
    return;
  }
  const int sectionstrips = thecore != nullptr ? thecore->arraycount(strip) : 0;
  int start = indexof(strip);
  if (consoleoptions.chairright == 0) start -= (n - 1) / 2;
  start = std::max(0, std::min(start, sectionstrips - n));
  if (thecore != nullptr) thecore->tmtrclear(true);

  if (ordinary) {
    if (banklocked) return;
    // Channel window 0 follows the spread; held channels inside it stay in view.
    bool held = false;
    int lo = 0, hi = 0;
    AOBJECT* lohold = nullptr;
    AOBJECT* hihold = nullptr;
    const int origin0 = cs.windoworigin[0];
    const int width0 = cs.windowwidth[0];
    for (int s = 0; s < strips; s++) {
      AOBJECT* w = workstrip(s);
      AOBJECT* hold = stripmember(w, ot.hold);
      if (valueof(hold) == 0) continue;
      AOBJECT_SCHAN* c = cs.workchannel(w);
      if (c == nullptr || c->chantype() != CHANTYPE_CHANNEL) continue;
      if (c->index < origin0 || c->index >= origin0 + width0) continue;
      if (!held || c->index > hi) hi = c->index, hihold = hold;
      if (!held || c->index < lo) lo = c->index, lohold = hold;
      held = true;
    }
    const int width = consoleoptions.lockworkhui != 0 ? std::min(width0, n) : width0;
    AOBJECT* origin = object(ot.winorigin, 0);
    if (start < origin0) {
      if (held && start + width - 1 < hi) {
        start = hi - width + 1;
        flashhold5s(hihold);
      }
      if (origin != nullptr) origin->change(start, source);
    } else if (start + n > origin0 + width) {
      int o = std::min(start + n - width, cs.windoworigin[1] - width);
      if (o > origin0 && held && o > lo) {
        o = lo;
        flashhold5s(lohold);
      }
      o = std::max(0, std::min(o, namedchannels() - 8));
      start = o - n + width;
      if (origin != nullptr) origin->change(o, source);
    }
    start = std::min(start, std::min(cs.channelcount(banktype),
                                     cs.windoworigin[1] + cs.windowwidth[1]) - n);
    start = std::max(start, cs.windoworigin[0]);
  }
  if (ch->chantype() == CHANTYPE_CHANNEL) {
    auto inuse = [&](int first) {
      int k = 0;
      for (int c = first; c < first + n; c++) {
        if (valueof(chanmember(cs.channel(banktype, c), ROLE_INUSE)) != 0) k++;
      }
      return k;
    };
    while (inuse(start) < n) {
      start--;
      if (start < cs.windoworigin[0]) return;
    }
  }
  // Fill the free work strips from the recorder strips at start on.
  AOBJECT* section = strip->parent;
  for (int i = 0; i < strips && start < sectionstrips; i++) {
    AOBJECT* c = cs.stripchannel(spreadmember(section, ot.orvchan, start));
    AOBJECT_SCHAN* chan = toschan(c);
    if (chan == nullptr) return;
    if (ordinaryoutofuse(chan)) {
      start++;
      continue;
    }
    if (valueof(stripmember(workstrip(i), ot.hold)) != 0) continue;
    cs.assignstrip(chan->chantype(), chan->index, i, 0, 0, 0);
    start++;
  }
}

// The strip's own ON, SOLO or ARM lamp takes the slide's value.
void stripkey(AOBJECT* strip, int type, CHANGE_SOURCE source) {
  AOBJECT* o = stripmember(strip, type);
  if (o == nullptr) return;
  const int32_t v = o->getvalue();
  const int32_t drag = dragvalue(v != 0);
  if (drag == v) return;
  o->changetouch(1, source);
  o->change(drag, source);
}

}  // namespace

// ---- The select key ----

void AOBJECT_ORVSELBTN::press(CHANGE_SOURCE source) {
  CONSOLESTATE& cs = consolestate;
  AOBJECT* strip = ownerchannel(this);
  // TOUCHED shows the hand on the key; the key's own value and its lamp SELXLED show the
  // strip's selection, which the channel's SEL member sets.
  if (AOBJECT* touched = stripmember(strip, ot.touched)) touched->change(1, SRC_UI);
  AOBJECT_SCHAN* ch = cs.stripchannel(strip);
  if (ch == nullptr) return;

  if (lookpick(ch, source) || postgroup(ch, source)) return;
  if (AOBJECT* key = cs.enginepostkey) {
    cs.postkeytrack(key, indexof(strip), source);
    cs.refreshleds();
    return;
  }
  if (cs.membit >= 0 && cs.membit <= 3) return applymemory(ch, cs.membit);
  if (cs.page == PAGE_SOLOSAFE) return solosafe(ch, source);
  const int fmode = cs.fmode;
  if (fmode == FMODE_SCENEISOLATE || fmode == FMODE_SCENERECALL) return scenepage(ch, fmode);
  if (cs.automodesel != AUTOMODE_OFF) return automation(ch, source);
  if (latchedcase(strip, ch)) return;

  cs.orvlastkey = this;
  int m = keymode();
  if (m == MODE_TARGET) {
    AOBJECT* t = cs.latchtarget;
    if (t == nullptr) return;
    AOBJECT* grand = t->parent != nullptr ? t->parent->parent : nullptr;
    if (grand != nullptr && grand->type == ot.postpanel) {
      cs.postkeytrack(t, indexof(strip), source);
      cs.refreshleds();
      return;
    }
    if (t->type == ot.orvkey) {
      const int mode = parentindex(t);
      if (AOBJECT* level = chanmember(ch, ROLE_LEVEL)) {
        level->changeautomode(mode == AUTOMODE_ISOLATE ? AUTOMODE_OFF : mode, source);
      }
    } else if (t->type == ot.modifkey) {
      m = parentindex(t);
    } else if (t->type == ot.memkey) {
      applymemory(ch, parentindex(t));
    }
    if (m == MODE_TARGET) return;
  }
  if (m != MODE_NORMAL && ordinaryoutofuse(ch)) return;
  switch (m) {
    case MODE_NULL:
      if (AOBJECT* level = chanmember(ch, ROLE_LEVEL)) {
        level->changetouch(1, source);
        level->change(FADERUNITY, SRC_RECALL);
      }
      cs.refreshleds();
      return;
    case MODE_MUTE:
      stripkey(strip, ot.orvon, source);
      return;
    case MODE_SOLO:
      stripkey(strip, ot.orvsolo, source);
      return;
    case MODE_ARM:
      stripkey(strip, ot.orvarm, source);
      cs.refreshleds();
      return;
    case MODE_SOLOONE:
      stripkey(strip, ot.orvsolo, source);
      cs.refreshsolo(ch);
      cs.orvsoloed = ch;
      break;
    case MODE_NORMAL:
      break;
    default:
      return;
  }
  if (injectcase(ch, source) || m == MODE_SOLOONE) return;
  if (valueof(object(ot.chair)) == 0) {
    nextfreestrip(ch);
  } else {
    chair(strip, ch, source);
  }
}

void AOBJECT_ORVSELBTN::release(CHANGE_SOURCE source) {
  // The base setter only: the selection lamp keeps what the channel's SEL member set.
  AOBJECT::setvalue(0, CHANGE_ORIGIN(1), source);
  if (AOBJECT* touched = stripmember(ownerchannel(this), ot.touched)) touched->change(0, SRC_UI);
}

bool AOBJECT_ORVSELBTN::change(int32_t value, CHANGE_SOURCE source) {
  if (source == SRC_REMOTE) {
    press(SRC_UI);
    return true;
  }
  return AOBJECT_PUSHBTN::change(value, source);
}

bool AOBJECT_ORVSELBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  AOBJECT* strip = ownerchannel(this);
  AOBJECT_SCHAN* ch = consolestate.stripchannel(strip);
  const int32_t inuse = ch != nullptr ? valueof(chanmember(ch, ROLE_INUSE)) : 0;
  if (AOBJECT* led = stripmember(strip, ot.selxled)) led->setvalue(2 * getvalue() + inuse, origin, source);
  return true;
}

// ---- The mute, solo and arm lamps ----

namespace {

// The lamp's value to the channel's member, unless the change came from the channel.
void forwardvalue(AOBJECT* lamp, int role, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (!origin.notviachannel()) return;
  AOBJECT_SCHAN* ch = consolestate.stripchannel(ownerchannel(lamp));
  if (AOBJECT* m = chanmember(ch, role)) m->setvalue(lamp->getvalue(), origin.derive(), source);
}
void forwardtouch(int role, AOBJECT* lamp, int32_t state, CHANGE_ORIGIN origin,
                  CHANGE_SOURCE source) {
  if (state == 1) consolestate.setautotouch(true);
  if (!origin.notviachannel()) return;
  AOBJECT_SCHAN* ch = consolestate.stripchannel(ownerchannel(lamp));
  if (AOBJECT* m = chanmember(ch, role)) m->settouch(state, origin.derive(), source);
}

}  // namespace

bool AOBJECT_ORVMUTEBTN::change(int32_t value, CHANGE_SOURCE source) {
  setvalue(value, CHANGE_ORIGIN(1), source);
  changetouch(1, source);
  return true;
}
void AOBJECT_ORVMUTEBTN::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  forwardtouch(ROLE_ON, this, state, origin, source);
}
bool AOBJECT_ORVMUTEBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_LED::setvalue(value, origin, source);
  forwardvalue(this, ROLE_ON, origin, source);
  return true;
}
void AOBJECT_ORVSOLOBTN::settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  forwardtouch(ROLE_SOLO, this, state, origin, source);
}
bool AOBJECT_ORVSOLOBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_LED::setvalue(value, origin, source);
  forwardvalue(this, ROLE_SOLO, origin, source);
  return true;
}
bool AOBJECT_ORVARMBTN::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_LED::setvalue(value, origin, source);
  forwardvalue(this, ROLE_ARM, origin, source);
  return true;
}

// ---- The recorder-monitor display's channel keys ----

namespace {

void pressorrelease(AOBJECT* key, int32_t value) {
  if (key == nullptr) return;
  if (value != 0) {
    key->press(SRC_REMOTE);
  } else {
    key->release(SRC_REMOTE);
  }
}

// One selection range of a soft recorder display: the display's keys first .. first + count - 1
// show the recorder strips strip .. strip + count - 1.
struct ORVWINDOW {
  int32_t first = 0;
  int32_t count = 0;
  int32_t strip = 0;
};

// What a recorder-monitor key of section s needs of the soft recorder displays, read from the
// links' own record (core/companions.h) under its map lock, so the select map and the ranges
// agree: whether any display is connected; the display the select map gives key i, with the
// range that covers i; and, for the auto-paging, the ranges of displays 0 and 1.
struct ORVKEYLAYOUT {
  bool connected = false;
  bool mapped = false;
  ORVWINDOW window;
  ORVWINDOW paging[2 * SOFTORV_RANGES];
  int pagingcount = 0;
};

ORVKEYLAYOUT orvkeylayout(VORTHANE& core, int s, int i) {
  ORVKEYLAYOUT layout;
  SOFTORVLINKS& links = core.softorv;
  SCOPEDLOCK hold(links.maplock);
  for (const SOFTORVTHREAD& t : links.displays) {
    layout.connected = layout.connected || t.connected.load(std::memory_order_acquire) != 0;
  }
  // The select map is kept per section: a display serves the keys of the section it shows.
  const auto shows = [&](const SOFTORVTHREAD& t) {
    return t.connected.load(std::memory_order_acquire) != 0 &&
           t.active.load(std::memory_order_acquire) != 0 &&
           t.section.load(std::memory_order_acquire) == s;
  };
  const int d = links.selectdisplay(s, i);
  if (d >= 0 && d < SOFTORV_DISPLAYS && shows(links.displays[d])) {
    const SOFTORVTHREAD& t = links.displays[d];
    for (int r = 0; r < t.rangecount && r < SOFTORV_RANGES; r++) {
      const ORVWINDOW w{t.ranges[r][2], t.ranges[r][1], t.ranges[r][0]};
      if (w.count > 0 && i >= w.first && i < w.first + w.count) {
        layout.mapped = true;
        layout.window = w;
        break;
      }
    }
  }
  for (int n = 0; n < 2; n++) {
    const SOFTORVTHREAD& t = links.displays[n];
    if (!shows(t)) continue;
    for (int r = 0; r < t.rangecount && r < SOFTORV_RANGES; r++) {
      layout.paging[layout.pagingcount++] =
          ORVWINDOW{t.ranges[r][2], t.ranges[r][1], t.ranges[r][0]};
    }
  }
  return layout;
}

}  // namespace

bool AOBJECT_MONORVSEL::change(int32_t value, CHANGE_SOURCE source) {
  if (workingconfig.recorderchannels != ORVMAP_STRIPS) return true;
  const int s = std::max(0, parentindex(parent));
  const int i = parentindex(this);
  AOBJECT::change(value, source);
  VORTHANE* core = thecore;
  if (core == nullptr) return true;
  const ORVKEYLAYOUT layout = orvkeylayout(*core, s, i);
  if (!layout.connected) pressorrelease(object(ot.orvsel, s, i), value);
  if (korvoheld()) return true;

  // The display that shows key i: the recorder strip its range maps the key to.
  if (layout.mapped) {
    int idx = i - layout.window.first + layout.window.strip;
    if (valueof(object(ot.groupmode, s)) != 0) {
      std::shared_ptr<const ORVMAP> map = core->getorvmap();
      if (map == nullptr || s >= static_cast<int>(map->surfaces.size()) || idx < 0 ||
          idx >= ORVMAP_STRIPS) {
        return true;
      }
      idx = map->surfaces[s][idx];
      if (idx < 0) return true;
    }
    pressorrelease(object(ot.orvsel, s, idx), value);
    return true;
  }

  if (consoleoptions.autopaging == 0) return true;
  bool found = false;
  int best = 0;
  bool below = true;
  bool above = true;
  for (int n = 0; n < layout.pagingcount; n++) {
    const ORVWINDOW& w = layout.paging[n];
    if (w.count <= 0) continue;
    const int last = w.first + w.count - 1;
    if (i >= w.first) below = false;
    if (i <= last) above = false;
    const int distance = i < w.first ? i - w.first : i > last ? i - last : 0;
    if (!found || std::abs(distance) < std::abs(best)) best = distance;
    found = true;
  }
  if (found && (below || above)) pressorrelease(object(ot.orvscroll, s, best >= 0 ? 1 : 0), value);
  return true;
}
