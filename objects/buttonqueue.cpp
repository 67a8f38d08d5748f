// The "All Button" key queue: queuing under the queue lock, and the drain that presses the
// keys after leaving it.
#include "objects/buttonqueue.h"

#include <vector>

#include "foundation/critsect.h"
#include "core/aobject.h"
#include "core/change.h"
#include "objects/consolestate.h"

bool CONSOLESTATE::queuebutton(AOBJECT* object, int32_t value) {
  if (object == nullptr) return false;
  SCOPEDLOCK hold(queuelock);
  if (queueenabled == 0) return false;
  if (object->buttonnext == nullptr) {
    if (queuehead == nullptr) {
      queuehead = object;
    } else {
      AOBJECT* last = queuehead;
      while (last->buttonnext != QUEUE_LASTMARK) last = last->buttonnext;
      last->buttonnext = object;
    }
    object->buttonnext = QUEUE_LASTMARK;
  }
  object->buttonvalue = value;
  return true;
}

namespace {

struct QUEUEDKEY {
  AOBJECT* object;
  int32_t value;
};

// Takes the whole queue off under queuelock (appending to keys in queue order); with close
// set, clears the enable byte in the same hold, so that no key is queued after the take.
void takequeue(CONSOLESTATE& state, std::vector<QUEUEDKEY>& keys, bool close) {
  SCOPEDLOCK hold(state.queuelock);
  AOBJECT* object = state.queuehead;
  while (object != nullptr && object != QUEUE_LASTMARK) {
    AOBJECT* next = object->buttonnext;
    keys.push_back({object, object->buttonvalue});
    object->buttonnext = nullptr;
    object = next;
  }
  state.queuehead = nullptr;
  if (close) state.queueenabled = 0;
}

// Outside the queue lock: the presses take the console lock.
void presskeys(const std::vector<QUEUEDKEY>& keys) {
  for (const QUEUEDKEY& key : keys) {
    if (key.value != 0) {
      key.object->press(SRC_UI);
    } else {
      key.object->release(SRC_UI);
    }
  }
}

}  // namespace

int drainbuttonqueue(CONSOLESTATE& state) {
  std::vector<QUEUEDKEY> keys;
  takequeue(state, keys, false);
  presskeys(keys);
  return static_cast<int>(keys.size());
}

int replaybuttonqueue(CONSOLESTATE& state) {
  std::vector<QUEUEDKEY> keys;
  takequeue(state, keys, true);
  presskeys(keys);
  return static_cast<int>(keys.size());
}
