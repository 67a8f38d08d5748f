// Body of the work strips' fader-touch keys (WORK/CHAN/FADERTOUCH): the engine touch of the
// channel fader and its group, the arrows to the reference position, the group indicator
// flashes, group layout and grouping by touch, selection, inject by fader and the deferred
// strip assignment on release.
//
// Threads and locks: the thread of the sensor's input (panel input for a panel fader, the
// window thread for a screen). The touch state of the faders is worked out and sent under
// the console lock, so two strips' touches never interleave; the cross-fade time is written
// under the fade queue's lock ("Scene Cross Fade" reads it). Everything else goes through
// the setters, which take the console lock.
#include <algorithm>
#include <cstdlib>

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/workqueue.h"
#include "foundation/critsect.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/faders.h"
#include "objects/groups.h"
#include "objects/keys.h"
#include "objects/select.h"
#include "objects/spread.h"

namespace {

struct TOUCHTYPES {
  int workchan = typeofpath("WORK/CHAN");
  int fadertouch = typeofpath("WORK/CHAN/FADERTOUCH");
  int updown = typeofpath("WORK/CHAN/UPDOWN");
  int level = typeofpath("WORK/CHAN/LEVEL");
  int defer = typeofpath("WORK/CHAN/DEFER");
  int hold = typeofpath("WORK/CHAN/HOLD");
  int inject = typeofpath("WORK/CHAN/INJECT");
  int orvgroup = typeofpath("ORV/CHAN/GROUP");
  int selfadertouch = typeofpath("SELECT/FADERTOUCH");
  int groupon = typeofpath("MONLOWER/GROUP/ON");
};
constexpr TOUCHTYPES touchtypes{};

constexpr int64_t GATE_MS = 20;          // least time between two accepted touches of a key
constexpr int64_t REPEAT_MS = 150;       // a repeated report passes once the fader's touch
                                         // state is this old and disagrees
constexpr int32_t FADER_REFERENCE = 766; // the arrows guide the fader here
constexpr double FLASH_OWN = 0.04;       // indicator flash of the touched channel (s)
constexpr double FLASH_GROUP = 1.5;      // indicator flash of its group members (s)
constexpr int CODE_TYPES = 240;          // deferred code: number + 1 + 240 x type
constexpr int MAXCHANNELS = ERGORECORD_STRIPS;  // channels of one type at most

AOBJECT* object(int type, int i1 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, 0) : nullptr;
}
int countof(int type) { return thecore != nullptr ? thecore->countobjects(type) : 0; }
int32_t valueof(AOBJECT* o) { return o != nullptr ? o->getvalue() : 0; }
int64_t ticks(int64_t ms) { return perffrequency * ms / 1000; }

AOBJECT* owningstrip(AOBJECT* o) {
  for (; o != nullptr; o = o->parent) {
    if (o->type == touchtypes.workchan) return o;
  }
  return nullptr;
}

AOBJECT_CHNFADER* faderof(AOBJECT_SCHAN* channel) {
  return tochnfader(chanmember(channel, ROLE_LEVEL));
}

// The group indicator of every recorder strip showing the channel lights for `seconds`.
void flashindicators(AOBJECT_SCHAN* channel, double seconds) {
  CONSOLESTATE& cs = consolestate;
  for (int section = 0; section < RECORDER_SECTIONS; section++) {
    AOBJECT* indicator = spreadmember(cs.channelstrip(channel, section), touchtypes.orvgroup);
    if (indicator == nullptr) continue;
    indicator->change(1, SRC_UI);
    cs.addblink(indicator, 0, -1, seconds);
  }
}

// Whether the channel fader counts as touched: some work strip has its fader touched and
// shows a channel whose fader is f, is in f's group, or (groups suspended) any channel.
// Console lock held.
bool fadertouched(AOBJECT_CHNFADER* f, int g, bool groupsheld) {
  CONSOLESTATE& cs = consolestate;
  const int strips = countof(touchtypes.workchan);
  for (int s = 0; s < strips; s++) {
    AOBJECT* strip = object(touchtypes.workchan, s);
    if (valueof(spreadmember(strip, touchtypes.fadertouch)) == 0) continue;
    AOBJECT_SCHAN* c = cs.workchannel(strip);
    if (c == nullptr) continue;
    if (groupsheld) return true;
    AOBJECT_CHNFADER* fc = faderof(c);
    if (fc == nullptr) continue;
    if (fc == f || (g >= 0 && fc->group == g)) return true;
  }
  return false;
}

// Lays group g out over the work strips around strip w (which shows ch, fader f).
void layoutgroup(AOBJECT_CHNFADER* f, int g, AOBJECT_SCHAN* ch, AOBJECT* strip) {
  CONSOLESTATE& cs = consolestate;
  int32_t numbers[MAXCHANNELS];
  int n = 0;
  int k = 0;
  {
    COREHOLD hold;
    AOBJECT* head = g >= 0 && g < GROUP_COUNT ? cs.groupheads[g] : nullptr;
    int steps = 0;
    for (AOBJECT* m = head; m != nullptr && n < MAXCHANNELS && steps < 100000; steps++) {
      if (m->ischanfader() && m->type == f->type) {
        if (AOBJECT_SCHAN* owner = spreadowner(m)) {
          numbers[n++] = owner->index;
          if (owner->index < ch->index) k++;
        }
      }
      m = m->nextingroup;
      if (m == head) break;
    }
  }
  std::qsort(numbers, static_cast<size_t>(n), sizeof numbers[0], compareints);
  const int w = strip->index;
  const int strips = countof(touchtypes.workchan);
  auto held = [](AOBJECT* s) { return valueof(spreadmember(s, touchtypes.hold)) != 0; };
  int free = 0;
  for (int s = 0; s < w; s++) {
    if (!held(object(touchtypes.workchan, s))) free++;
  }
  // The first strip: skip max(0, free - k) free strips from strip 0 (w when too few).
  int skip = std::max(0, free - k);
  int start = w;
  for (int s = 0; s < w; s++) {
    if (held(object(touchtypes.workchan, s))) continue;
    if (skip == 0) {
      start = s;
      break;
    }
    skip--;
  }
  const int type = ch->chantype();
  int position = std::max(0, k - free);
  for (int s = start; s < strips && position < n; s++) {
    if (held(object(touchtypes.workchan, s))) continue;
    cs.assignstrip(type, numbers[position++], s, 0, 0, 0);
  }
  if (consoleoptions.singleshotgroup != 0) {
    cs.groupadd = GROUPADD_SELECT;
    if (AOBJECT* on = object(touchtypes.groupon)) on->change(0, SRC_UI);
    cs.unlatchbutton();
  } else {
    cs.groupcur = g;
    cs.groupadd = GROUPEDIT_LAIDOUT;
  }
  cs.refreshleds();
}

// Selects the strip's channel unless the lock is on or another strip's fader is touched.
void selectunlesstouched(AOBJECT* strip) {
  if (consolestate.ischanlocked()) return;
  if (thecore != nullptr && thecore->otherfadertouched(strip)) return;
  selectworkchannel(strip);
}

}  // namespace

int compareints(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a);
  const int32_t y = *static_cast<const int32_t*>(b);
  return (x > y) - (x < y);
}

bool AOBJECT_PUSHBTN_FTOUCH::change(int32_t value, CHANGE_SOURCE source) {
  // Touch is the operator's hand on the fader; the engine never sets these keys, and an
  // echo from it must not start or end a touch.
  if (source == SRC_EXTERN) return true;
  const TOUCHTYPES& t = touchtypes;
  CONSOLESTATE& cs = consolestate;
  AOBJECT* strip = owningstrip(this);
  AOBJECT_SCHAN* ch = cs.workchannel(strip);
  AOBJECT_CHNFADER* f = faderof(ch);
  const bool active = cs.groupsenabled();
  const int64_t now = keytime();
  int g = -1;
  int32_t level = 0;
  if (f != nullptr) {
    COREHOLD hold;
    g = f->group;
    level = f->getvalue();
  }
  const bool grouped = active && g >= 0 && g < GROUP_COUNT;
  const int32_t before = getvalue();

  if (value == 1) {
    if (grouped) cs.groupbytes[g] = 1;
    if (now - presstime > ticks(GATE_MS)) {
      presstime = now;
      if (ch != nullptr) {
        flashindicators(ch, FLASH_OWN);
        if (grouped) {
          forgrouppartners(g, f, [](AOBJECT* m) {
            if (m->ischanfader()) flashindicators(spreadowner(m), FLASH_GROUP);
          });
        }
      }
    }
    if (f != nullptr) {
      if (AOBJECT* up = spreadmember(strip, t.updown, 0)) up->change(level < FADER_REFERENCE, SRC_UI);
      if (AOBJECT* dn = spreadmember(strip, t.updown, 1)) dn->change(level > FADER_REFERENCE, SRC_UI);
      if (before == 0 && thecore != nullptr) {
        SCOPEDLOCK fades(thecore->queues.fadequeue.lock);
        f->scenefade = 0;
      }
    }
  } else {
    if (AOBJECT* up = spreadmember(strip, t.updown, 0)) up->change(0, SRC_UI);
    if (AOBJECT* dn = spreadmember(strip, t.updown, 1)) dn->change(0, SRC_UI);
  }

  // Touch sensors chatter: a repeated report passes only to mend a fader touch state that
  // disagrees and has stood for the repeat time.
  if (force == 0 && value == before) {
    bool passes = false;
    if (f != nullptr) {
      COREHOLD hold;
      passes = (f->touched == 1) != (value == 1) && now - f->touchtime >= ticks(REPEAT_MS);
    }
    if (!passes) return true;
  }

  AOBJECT_PUSHBTN::change(value, SRC_UI);
  if (AOBJECT_WORKCHAN* ws = toworkchan(strip)) {
    ws->panshown = 0;
    cs.refreshworkpicture(strip, false);
  }

  if (ch != nullptr && f != nullptr) {
    COREHOLD hold;
    const int32_t touched = fadertouched(f, grouped ? g : -1, !active) ? 1 : 0;
    f->changetouch(touched, source);
    if (grouped) {
      forgrouppartners(g, f, [touched, source](AOBJECT* m) {
        if (m->ischanfader()) m->changetouch(touched, source);
      });
    }
  }
  if (ch != nullptr && ch == cs.selectedchannel()) {
    if (AOBJECT* sel = object(t.selfadertouch)) sel->change(value, SRC_UI);
  }

  if (value == 1) {
    const int edit = cs.groupadd.load();
    if (edit == GROUPEDIT_RECALLARMED || edit == GROUPEDIT_LAIDOUT) {
      // While a group recall is armed or laid out a touch only lays a group out. The touch of
      // a fader in no group (or with the groups suspended) ends here too and selects
      // nothing: the recall stays armed for a fader of the group, and a touch meant for the
      // layout never moves the selection elsewhere.
      if (grouped && ch != nullptr) layoutgroup(f, g, ch, strip);
      return true;
    }
    if (cs.latchedtype() == t.groupon) {
      cs.setgroupmode(GROUPMODE_START);
      if (ch != nullptr && f != nullptr) cs.groupobjects(f);
      cs.refreshleds();
      selectunlesstouched(strip);
      return true;
    }
    selectunlesstouched(strip);
    if (consoleoptions.injectfader != 0 && ch != nullptr) {
      const int strips = countof(t.workchan);
      int k = -1;
      int count = 0;
      for (int s = 0; s < strips; s++) {
        if (valueof(spreadmember(object(t.workchan, s), t.inject)) == 0) continue;
        k = s;
        count++;
      }
      if (count == 1) cs.assignstrip(ch->chantype(), ch->index, k, 0, 1, 0);
    }
    return true;
  }

  if (value == 0) {
    AOBJECT_WORKCHAN* ws = toworkchan(strip);
    int32_t code = 0;
    bool pending = false;
    if (ws != nullptr) {
      COREHOLD hold;
      pending = ws->deferpending != 0 || ws->deferred != 0;
      code = ws->deferred;
      ws->deferred = 0;
      ws->deferpending = 0;
    }
    if (pending) {
      if (AOBJECT* defer = spreadmember(strip, t.defer)) defer->change(0, SRC_UI);
      // Code 0 waited to empty the strip.
      const int type = code > 0 ? (code - 1) / CODE_TYPES : CHANTYPE_NONE;
      const int number = code > 0 ? (code - 1) % CODE_TYPES : 0;
      cs.assignstrip(type, number, strip->index, 0, 0, 0);
      if (AOBJECT* lvl = spreadmember(strip, t.level)) lvl->sendhwout(source);
    }
  }
  return true;
}
