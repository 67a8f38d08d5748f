// The page keys' view of the error and status lists (objects/pagelists.h).
#include "objects/pagelists.h"

PAGELIST errorview;
PAGELIST statusview;
std::atomic<uint8_t> errorflag{0};

int PAGELIST::scroll(bool up, int rows) {
  SCOPEDLOCK hold(lock);
  if (up) {
    top = top >= 5 ? top - 5 : 0;
  } else if (top + rows < count) {
    top += 5;
  }
  return top;
}

void PAGELIST::clear() {
  SCOPEDLOCK hold(lock);
  count = 0;
  top = 0;
}
