// The error and status lists as the system-page keys scroll and empty them: the number of
// entries, the first row shown and each list's lock, with the unseen-errors flag. The
// lists' own entries and reports live with the lists; these are the page keys' view of
// them until the lists carry these operations themselves.
//
// Threads: any. Each list's lock is a leaf: nothing that takes another lock (the console
// lock among them) runs under it; lamps and redraws follow after it is released.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/critsect.h"

struct PAGELIST {
  CRITSECT lock;
  int count = 0;  // entries held (under lock)
  int top = 0;    // first row shown (under lock)

  // Moves the first shown row by 5 under the lock: up stops at 0; down only while the
  // first shown row plus `rows` (the rows the page shows) is below the count. Returns the
  // new first row.
  int scroll(bool up, int rows);
  // Empties the list (count and first row 0) under the lock.
  void clear();
};

// The console error list (the errors page) and the status list (the info page).
extern PAGELIST errorview;
extern PAGELIST statusview;
// Set while there are errors the user has not looked at (lights library lamp 3).
extern std::atomic<uint8_t> errorflag;
