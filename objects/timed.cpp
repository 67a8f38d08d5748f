// The pending list of timed changes in CONSOLESTATE: queuing, removing and the 50 ms pass
// that applies the due ones.
#include "objects/timed.h"

#include <atomic>

#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "core/aobject.h"
#include "core/change.h"
#include "objects/consolestate.h"
#include "objects/meterlists.h"
#include "core/objtype.h"
#include "objects/channels.h"

namespace {

int64_t defaultclock() { return perfcounter(); }
std::atomic<TIMEDCLOCK> timedclock{defaultclock};

int64_t now() { return timedclock.load(std::memory_order_acquire)(); }

// Seconds to counter ticks, truncated toward zero.
int64_t secondstoticks(double seconds) { return int64_t(double(perffrequency) * seconds); }

// Holds the console lock (when there is a core) for the life of a block. It is always taken
// before the timed-list lock, the order every setter that queues a change follows.
using CONSOLEHOLD = COREHOLD;

// The dictionary type of a recorder strip's GROUP member.
constexpr int RECORDERGROUP = typeofpath("ORV/CHAN/GROUP");

// A one-shot change with a negative value on a recorder strip's GROUP member ends by
// refreshing the group LEDs of the channel the strip shows and the picture of every work
// strip showing that channel; on any other object it does nothing.
void refreshrecorderstrip(AOBJECT* member) {
  if (member->type != RECORDERGROUP) return;
  AOBJECT* strip = ownerchannel(member);
  AOBJECT_SCHAN* channel = strip != nullptr ? consolestate.stripchannel(strip) : nullptr;
  if (channel == nullptr) return;
  consolestate.refreshgroupleds(channel);
  const int type = channel->chantype();
  int position = 0;
  while (AOBJECT_WORKCHAN* work = consolestate.findworkstrip(type, channel->index, &position)) {
    consolestate.refreshworkpicture(work, false);
  }
}

// Takes every pending change of the object off the list and clears its timedpending. Both
// locks held.
void unlinktimed(TIMEDLIST& list, AOBJECT* object) {
  TIMEDCHANGE** link = &list.head;
  while (*link != nullptr) {
    TIMEDCHANGE* node = *link;
    if (node->object != object) {
      link = &node->next;
      continue;
    }
    *link = node->next;
    node->next = list.free;
    list.free = node;
    list.count--;
  }
  object->timedpending = 0;
}

struct DUEPAIR {
  AOBJECT* object;
  int32_t value;
};

}  // namespace

TIMEDCLOCK settimedclock(TIMEDCLOCK clock) {
  return timedclock.exchange(clock != nullptr ? clock : defaultclock, std::memory_order_acq_rel);
}

bool CONSOLESTATE::addtimedchange(AOBJECT* object, int kind, int firstvalue, int secondvalue,
                                  double delay, double period) {
  if (object == nullptr) return false;
  CONSOLEHOLD console;
  SCOPEDLOCK hold(timedlist.lock);
  const int64_t delayticks = secondstoticks(delay);
  const int64_t start = now();
  if (object->timedpending != 0) unlinktimed(timedlist, object);
  TIMEDCHANGE* node = timedlist.free;
  if (node == nullptr) return false;
  timedlist.free = node->next;
  timedlist.count++;

  // After every node falling due no later than this one: equal times keep queuing order.
  TIMEDCHANGE** link = &timedlist.head;
  while (*link != nullptr && (*link)->due - start <= delayticks) link = &(*link)->next;
  node->next = *link;
  *link = node;

  node->kind = kind;
  node->phase = 0;
  node->due = start + delayticks;
  node->object = object;
  node->firstvalue = firstvalue;
  node->secondvalue = secondvalue;
  node->period = secondstoticks(period);
  object->timedpending = 1;
  object->heldvalue = firstvalue;
  return true;
}

void CONSOLESTATE::addblink(AOBJECT* object, int kind, int value, double delay) {
  addtimedchange(object, kind, value, value == 0 ? 1 : 0, delay, TIMED_BLINKPERIOD);
}

void CONSOLESTATE::removetimedchange(AOBJECT* object) {
  if (object == nullptr) return;
  CONSOLEHOLD console;
  // With a core, timedpending is written only under the console lock, which is held here:
  // an object with none queued needs no walk of the list.
  if (thecore != nullptr && object->timedpending == 0) return;
  SCOPEDLOCK hold(timedlist.lock);
  unlinktimed(timedlist, object);
}

void CONSOLESTATE::runtimedchanges() {
  // The console lock spans collecting and applying: a setter on another thread cannot
  // store into heldvalue after it was read here, nor set a value that this pass then
  // overwrites with an older one.
  CONSOLEHOLD console;
  DUEPAIR due[TIMED_PASSMAX];
  int collected = 0;
  {
    const int64_t start = now();
    SCOPEDLOCK hold(timedlist.lock);
    bool restart = true;
    while (restart && collected < TIMED_PASSMAX) {
      restart = false;
      TIMEDCHANGE** link = &timedlist.head;
      while (*link != nullptr && collected < TIMED_PASSMAX) {
        TIMEDCHANGE* node = *link;
        if (start - node->due < 0) {
          link = &node->next;
          continue;
        }
        AOBJECT* object = node->object;
        if (node->kind == 0) {
          due[collected++] = {object, object->heldvalue};
          object->timedpending = 0;
          *link = node->next;
          node->next = timedlist.free;
          timedlist.free = node;
          timedlist.count--;
          restart = true;
          break;
        }
        due[collected++] = {object, node->phase == 0 ? node->firstvalue : node->secondvalue};
        node->phase = node->phase == 0 ? 1 : 0;
        node->due = start + node->period;
        link = &node->next;
      }
    }
  }
  for (int i = 0; i < collected; i++) {
    if (due[i].value >= 0) {
      due[i].object->change(due[i].value, SRC_TIMED);
    } else {
      refreshrecorderstrip(due[i].object);
    }
  }
}
