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

}  // namespace

int drainbuttonqueue(CONSOLESTATE& state) {
  std::vector<QUEUEDKEY> keys;
  {
    SCOPEDLOCK hold(state.queuelock);
    AOBJECT* object = state.queuehead;
    while (object != nullptr && object != QUEUE_LASTMARK) {
      AOBJECT* next = object->buttonnext;
      keys.push_back({object, object->buttonvalue});
      object->buttonnext = nullptr;
      object = next;
    }
    state.queuehead = nullptr;
  }
  // Outside the queue lock: the presses take the console lock.
  for (const QUEUEDKEY& key : keys) {
    if (key.value != 0) {
      key.object->press(SRC_UI);
    } else {
      key.object->release(SRC_UI);
    }
  }
  return static_cast<int>(keys.size());
}
