// The bodies of "Scene Change" and "Scene Cross Fade": they use only the core's scene queues
// and the objects' change operation.
#include <atomic>

#include "core/aobject.h"
#include "core/corethreads.h"
#include "core/vorthane.h"
#include "platform/ticks.h"

namespace {

std::atomic<SCENECLOCK> sceneclock{nullptr};

constexpr uint32_t SCENECHANGE_WAITMS = 1000;
constexpr uint32_t CROSSFADE_TICKMS = 25;

unsigned runscenechange(const ROLECALL& call) { return call.core.scenechange(call.thread); }
unsigned runcrossfade(const ROLECALL& call) { return call.core.scenecrossfade(call.thread); }

// Waits for the wake event or the stop event at most ms; true when the stop event is set.
bool waitorstop(ROLETHREAD& thread, uint32_t ms) {
  plat::EVENT* events[2] = {thread.stopevent(), thread.event()};
  const int n = events[1] != nullptr ? 2 : 1;
  return plat::waitany(events, n, ms) == 0;
}

}  // namespace

void setsceneclock(SCENECLOCK clock) { sceneclock.store(clock, std::memory_order_release); }

int64_t scenenow() {
  SCENECLOCK clock = sceneclock.load(std::memory_order_acquire);
  return clock != nullptr ? clock() : plat::performancecounter();
}

void installscenethreads(THREADROLES& roles) {
  ROLEBODY change;
  change.run = runscenechange;
  roles.install(ROLE_SCENECHANGE, change);
  ROLEBODY fade;
  fade.run = runcrossfade;
  roles.install(ROLE_CROSSFADE, fade);
}

unsigned VORTHANE::scenechange(ROLETHREAD& thread) {
  while (!waitorstop(thread, SCENECHANGE_WAITMS)) scenechangepass();
  return 0;
}

int VORTHANE::scenechangepass() {
  OBJQUEUE& queue = queues.scenequeue;
  int count = 0;
  for (;;) {
    AOBJECT* object;
    int32_t target;
    {
      SCOPEDLOCK hold(queue.lock);
      object = queue.pop();
      if (object == nullptr) break;
      target = object->scenetarget;
    }
    object->change(target, SRC_RECALL);
    count++;
  }
  return count;
}

unsigned VORTHANE::scenecrossfade(ROLETHREAD& thread) {
  while (!waitorstop(thread, CROSSFADE_TICKMS)) crossfadetick(scenenow());
  return 0;
}

int VORTHANE::crossfadetick(int64_t now) {
  OBJQUEUE& queue = queues.fadequeue;
  OBJQUEUE& again = queues.requeue;
  again.clear();
  int count = 0;
  for (;;) {
    SCOPEDLOCK console(consolelock);  // the console lock before the queue's
    AOBJECT* object;
    int32_t value;
    {
      SCOPEDLOCK hold(queue.lock);
      object = queue.pop();
      if (object == nullptr) break;
      const int32_t target = object->scenetarget;
      const int64_t duration = object->scenefade;
      int64_t elapsed = now - object->scenestarttime;
      if (elapsed < 0) elapsed = 0;
      if (duration <= 0 || elapsed >= duration) {
        value = target;
      } else {
        const double left = 1.0 - static_cast<double>(elapsed) / static_cast<double>(duration);
        value = static_cast<int32_t>(static_cast<double>(target) +
                                     (static_cast<double>(object->scenestart) - target) * left);
        if (value != target) again.push(object);
      }
    }
    object->change(value, SRC_RECALL);
    count++;
  }
  // The objects still short of their target follow the queue's last, for the next tick.
  SCOPEDLOCK hold(queue.lock);
  SCOPEDLOCK work(again.lock);
  if (again.head != nullptr) {
    if (queue.head == nullptr) {
      queue.head = again.head;
    } else {
      queue.tail->scenenext = again.head;
    }
    queue.tail = again.tail;
    again.head = nullptr;
    again.tail = nullptr;
  }
  return count;
}
