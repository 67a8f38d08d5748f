// The channel fader: its spread with the touch guard, the direction lamps, group following
// with offsets, and its automation mode, status and recall.
#include <cmath>

#include "config/expr.h"
#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/aobject.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/faders.h"
#include "objects/groups.h"
#include "objects/mirror.h"
#include "objects/spread.h"

namespace {

struct FADERTYPES {
  int fadeup = typeofpath("ORV/CHAN/FADEUP");
  int fadedn = typeofpath("ORV/CHAN/FADEDN");
  int orvlevel = typeofpath("ORV/CHAN/LEVEL");
  int worklevel = typeofpath("WORK/CHAN/LEVEL");
  int fadertouch = typeofpath("WORK/CHAN/FADERTOUCH");
  int workpicture = typeofpath("WORK/CHAN/PICTURE");
  int sellevel = typeofpath("SELECT/LEVEL");
};
constexpr FADERTYPES fadertypes{};

constexpr double LAMPSECONDS = 0.5;  // a direction lamp stays lit this long after a move
constexpr int METERMODE_FADER = 2;   // the recorder strips' meters show fader positions

bool outside(CHANGE_SOURCE source) { return source == SRC_EXTERN || source == SRC_RECALL; }

// The SELECT section's fader of the core's tree (null while the tree cannot be looked up),
// looked up once per tree and thread: every move of the selected channel's fader copies to it.
AOBJECT* selectlevel(VORTHANE* core) {
  if (core->hierarchyready == 0 || core->rootobject == nullptr) return nullptr;
  thread_local TREESTAMP stamp;
  thread_local AOBJECT* level = nullptr;
  if (!stamp.current(core, core->rootobject)) {
    stamp.take(core, core->rootobject);
    level = core->getobject(fadertypes.sellevel);
  }
  return level;
}

// Every other member of group g in list order (a ring ends at its head).
template <class FN>
void forpartners(int g, const AOBJECT* except, FN fn) {
  if (g < 0 || g >= GROUP_COUNT) return;
  AOBJECT* head = consolestate.groupheads[g];
  int steps = 0;
  for (AOBJECT* o = head; o != nullptr && steps < 100000; steps++) {
    if (o != except) fn(o);
    o = o->nextingroup;
    if (o == head) break;
  }
}

// True when a work strip that shows the channel, the origin's strip excepted, has its fader
// touched. A channel no strip shows (SEL 0) has none.
bool stripfadertouched(AOBJECT_SCHAN* channel, CHANGE_ORIGIN origin) {
  if (channel == nullptr || !channelshown(channel)) return false;
  const int type = channel->chantype();
  int position = 0;
  while (AOBJECT_WORKCHAN* strip = consolestate.findworkstrip(type, channel->index, &position)) {
    if (!origin.notfrom(strip)) continue;
    AOBJECT* touch = spreadmember(strip, fadertypes.fadertouch);
    if (touch != nullptr && touch->getvalue() != 0) return true;
  }
  return false;
}

double& offsetref(AOBJECT* fader) { return static_cast<AOBJECT_CHNFADER*>(fader)->followlevel; }

// A fader's offset, 0 for a group member that is no channel fader.
double offsetvalue(AOBJECT* member) {
  return member->ischanfader() ? offsetref(member) : 0.0;
}

// get(v) of the member's value table; the value itself without one.
double tableget(AOBJECT* member, int32_t v) {
  return member->table != nullptr ? member->table->get(v) : v;
}

// The direction lamps of the recorder strips showing the channel (strips, per section) for a
// move to v.
void directionlamps(AOBJECT* fader, AOBJECT* const* strips, int32_t v, CHANGE_ORIGIN origin,
                    CHANGE_SOURCE source) {
  const int64_t d = int64_t(v) - fader->getvalue();  // v may be any 32-bit input
  if (d == 0) return;
  for (int s = 0; s < RECORDER_SECTIONS; s++) {
    AOBJECT* strip = strips[s];
    if (strip == nullptr) continue;
    AOBJECT* lit = spreadmember(strip, d > 0 ? fadertypes.fadeup : fadertypes.fadedn);
    AOBJECT* other = spreadmember(strip, d > 0 ? fadertypes.fadedn : fadertypes.fadeup);
    if (other != nullptr) {
      consolestate.removetimedchange(other);
      other->setvalue(0, origin, source);
    }
    if (lit != nullptr) {
      lit->setvalue(1, origin, source);
      consolestate.addblink(lit, 0, 0, LAMPSECONDS);
    }
  }
}

// Group following of a move of `fader` (own value `own`) in group g.
void followgroup(AOBJECT* fader, AOBJECT_SCHAN* channel, int32_t own, CHANGE_ORIGIN origin) {
  const int g = fader->group;
  const bool absolute = (consolestate.groupflags[g] & GROUPFLAG_ABSOLUTE) != 0;
  bool held = false;
  forpartners(g, fader, [&](AOBJECT* m) {
    if (held) return;
    AOBJECT_SCHAN* partner = spreadowner(m);
    if (partner == nullptr) return;
    if (absolute && partner->index > channel->index) return;
    held = stripfadertouched(partner, origin);
  });
  const double ownoffset = offsetvalue(fader);
  forpartners(g, fader, [&](AOBJECT* m) {
    if (absolute) {
      if (!held) m->setvalue(own, origin, SRC_GROUP);
      return;
    }
    if (!held) {
      int32_t n = 0;
      if (m->table != nullptr) {
        n = m->table->nearest(m->table->get(own) + offsetvalue(m) - ownoffset);
      } else {
        n = truncatevalue(own + offsetvalue(m) - ownoffset);
      }
      if (m->range > 1 && n > m->range - 1) n = m->range - 1;
      if (n < 0) n = 0;
      m->setvalue(n, origin, SRC_GROUP);
      return;
    }
    // A partner is held: nobody moves, the offsets are taken again.
    if (m->ischanfader()) {
      offsetref(m) = std::trunc(tableget(m, m->getvalue()) + ownoffset - tableget(m, own));
    }
  });
}

}  // namespace

// A screen has no touch sensor: the drag's press and release stand for it.
void AOBJECT_FADER::press(CHANGE_SOURCE source) {
  if (source == SRC_UI) changetouch(1, source);
}

void AOBJECT_FADER::release(CHANGE_SOURCE source) {
  if (source == SRC_UI) changetouch(0, source);
}

bool AOBJECT_CHNFADER::setvalue(int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) {
    AOBJECT::setvalue(v, origin, source);
    return true;
  }
  CONSOLESTATE& cs = consolestate;

  // An engine or recall position waits while an operator holds a strip fader of the channel
  // or, while the groups are active, of any channel of its group.
  if (outside(source)) {
    const bool follow = group >= 0 && cs.groupsenabled();
    bool tripped = false;
    if (follow) {
      forpartners(group, nullptr, [&](AOBJECT* m) {
        if (!tripped) tripped = stripfadertouched(spreadowner(m), origin);
      });
    } else {
      tripped = stripfadertouched(channel, origin);
    }
    if (tripped) {
      force = 1;
      return true;
    }
  }

  // The recorder strips showing the channel, looked up once for the lamps and the copies.
  AOBJECT* strips[RECORDER_SECTIONS];
  for (int s = 0; s < RECORDER_SECTIONS; s++) strips[s] = cs.channelstrip(channel, s);
  directionlamps(this, strips, v, origin, source);
  const int32_t old = getvalue();
  AOBJECT::setvalue(v, origin, source);
  const int32_t own = getvalue();
  const CHANGE_ORIGIN copy = origin.usemx(channel);

  // The strip meters that show fader positions first, then the strips' own faders.
  if (cs.metermode == METERMODE_FADER) {
    for (int s = 0; s < RECORDER_SECTIONS; s++) {
      if (strips[s] != nullptr) cs.orvstripmeter(s, strips[s]->index);
    }
  }
  for (int s = 0; s < RECORDER_SECTIONS; s++) {
    AOBJECT* strip = strips[s];
    if (strip == nullptr) continue;
    if (AOBJECT* level = spreadmember(strip, fadertypes.orvlevel)) {
      level->setvalue(own, copy, source);
    }
  }
  if (channelshown(channel)) {
    const int type = channel->chantype();
    int position = 0;
    while (AOBJECT_WORKCHAN* strip = cs.findworkstrip(type, channel->index, &position)) {
      if (!origin.notfrom(strip)) continue;
      if (AOBJECT* level = spreadmember(strip, fadertypes.worklevel)) {
        level->setvalue(own, copy, source);
      }
    }
  }
  if (origin.propagates() && channelselected(channel)) {
    if (AOBJECT* level = selectlevel(thecore)) level->setvalue(v, copy, source);
  }
  if (cs.groupapplies(group, source)) followgroup(this, channel, own, origin);

  // A move from outside the console moves the fader's own offset with it.
  if (outside(source) && cs.groupsenabled()) {
    followlevel += table != nullptr ? table->at(v) - table->at(old) : double(v) - double(old);
  }
  return true;
}

bool AOBJECT_CHNFADER::setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  return spreadautomode(this, mode, origin, source, fadertypes.sellevel, ROLE_ON, true);
}

bool AOBJECT_CHNFADER::setstatus(int32_t bits, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setstatus(bits, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) return true;
  consolestate.refreshgroupleds(channel);
  if (!channelshown(channel)) return true;
  const int type = channel->chantype();
  int position = 0;
  while (AOBJECT_WORKCHAN* strip = consolestate.findworkstrip(type, channel->index, &position)) {
    if (!origin.notfrom(strip)) continue;
    updateworkatm(strip);
    consolestate.striptext(channel, strip, spreadmember(strip, fadertypes.workpicture), false, false);
  }
  return true;
}

void AOBJECT_CHNFADER::recall(AOBJECT*, int32_t value) {
  changetouch(1, SRC_UI);
  change(value, SRC_UI);
}
