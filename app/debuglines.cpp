// The debug window's window-free work.
#include "app/debuglines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/addressing.h"
#include "core/change.h"
#include "core/vorthane.h"
#include "foundation/numtext.h"

// Decides which trace lines reach the window, and turns typed text and stored view positions into
// results for it. A tracing thread calls addline, which tests the line against the current filter
// snapshot, queues a copy under the lock and wakes the window once until take has emptied the
// queue. The category helpers climb this table by parent; a row's position is its category number,
// so inserting a row in the middle shifts later parents and stored numbers.
const DEBUGCATEGORY debugcategories[DEBUGCATEGORIES] = {
    {49, "Root"},
    {0, "--"},
    {1, "--"},
    {0, "Console hardware"},
    {3, "Outgoing"},
    {3, "All Incoming"},
    {3, "Active Sense"},
    {3, "Incoming Versions"},
    {3, "Incoming Buttons"},
    {3, "Incoming Pots"},
    {3, "Incoming Knobs"},
    {3, "Incoming Faders"},
    {3, "Incoming Unmapped"},
    {3, "Requests"},
    {0, "Engine interface"},
    {14, "Outgoing"},
    {14, "Automation out"},
    {14, "Outgoing direct"},
    {14, "Outgoing touch"},
    {14, "Outgoing snapshot data"},
    {14, "Outgoing group data"},
    {14, "Incoming"},
    {14, "Automation in"},
    {14, "Atm writemode in"},
    {14, "Bad Incoming"},
    {14, "Data request"},
    {0, "Engine discovery"},
    {26, "Incoming"},
    {26, "Outgoing"},
    {0, "Console logic"},
    {29, "Trace value changes"},
    {0, "Software Orv"},
    {31, "Incoming"},
    {31, "Outgoing"},
    {0, "Extension Bay"},
    {34, "Incoming"},
    {34, "Outgoing"},
    {0, "Graphic Console"},
    {37, "Active Sense"},
    {37, "Control Mapping"},
    {37, "Incoming"},
    {37, "Outgoing"},
    {37, "Incoming keys"},
    {0, "Memory Buttons"},
    {43, "Record"},
    {43, "Play channel"},
    {43, "Play other"},
    {0, "Mic/Pre engine"},
    {47, "Incoming"},
};

int debugdepth(int category) {
  if (category < 0 || category >= DEBUGCATEGORIES) return 0;
  int depth = 0;
  // The table has no cycles; the bound only guards against one.
  for (int c = category; debugcategories[c].parent != DEBUGNOPARENT && depth < DEBUGCATEGORIES;
       c = debugcategories[c].parent)
    depth++;
  return depth;
}

// Category 16 climbs to its parent 14, which has depth 1; the root stops at once with depth 0 and
// gives -1.
int debugtopancestor(int category) {
  if (category < 0 || category >= DEBUGCATEGORIES) return -1;
  int c = category;
  while (c >= 0 && c < DEBUGCATEGORIES && debugdepth(c) > 1) c = debugcategories[c].parent;
  return debugdepth(c) == 1 ? c : -1;
}

int debugfirstchild(int top) {
  for (int c = 0; c < DEBUGCATEGORIES; c++)
    if (debugcategories[c].parent == top && debugdepth(c) == 2) return c;
  return -1;
}

// A stored 4 is kept, 3 becomes its first child 4, and the root or a number outside the table ends
// in the last loop, which finds 2.
int debugstartcategory(int stored) {
  if (debugdepth(stored) == 2 && stored >= 0 && stored < DEBUGCATEGORIES) return stored;
  if (stored >= 0 && stored < DEBUGCATEGORIES && debugdepth(stored) == 1) {
    int child = debugfirstchild(stored);
    if (child >= 0) return child;
  }
  for (int c = 0; c < DEBUGCATEGORIES; c++)
    if (debugdepth(c) == 2) return c;
  return 0;
}

// Backs up to the last star on a mismatch; earlier stars need no retry. With line "abac" and
// pattern "*ac", the try at the first 'a' fails on 'b', the search jumps to the second 'a', and
// the rest matches.
bool wildcardmatch(const char* line, const char* pattern) {
  const char* l = line;
  const char* p = pattern;
  const char* star = nullptr;  // the pattern just after the last star met
  const char* retry = nullptr;  // where the line resumes when the part after it fails
  while (*l != '\0') {
    if (*p == '*') {
      while (*p == '*') p++;
      if (*p == '\0') return true;  // trailing stars take the rest
      star = p;
      retry = l;
    } else if (*p != '\0' && (*p == '?' || *p == *l)) {
      p++;
      l++;
    } else if (star != nullptr) {
      // The last star takes one more character; the next try starts where the character
      // after the star occurs (any character for '?').
      l = ++retry;
      if (*star != '?') {
        // star cannot point at the pattern's end, since a pattern ending in stars has already
        // returned true; strchr would otherwise find the line's terminator.
        const char* next = std::strchr(l, *star);
        if (next == nullptr) return false;
        l = retry = next;
      }
      p = star;
    } else {
      return false;
    }
  }
  while (*p == '*') p++;
  return *p == '\0';
}

std::string trimblanks(const std::string& text) {
  const char* blanks = " \t\r\n";
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Capacity 0 becomes 1, as addline would otherwise drop every line.
DEBUGLINES::DEBUGLINES(size_t cap, void (*w)(void*), void* ctx)
    : current(std::make_shared<DEBUGFILTER>()), capacity(cap == 0 ? 1 : cap), wake(w), context(ctx) {}

void DEBUGLINES::setfilter(const std::string& filter) {
  // Copying the published snapshot carries the exclusion over and leaves readers of the old one
  // undisturbed. snapshot takes the lock itself, so it must run before hold.
  auto next = std::make_shared<DEBUGFILTER>(*snapshot());
  next->filter = trimblanks(filter);
  next->pattern = "*" + next->filter + "*";
  std::lock_guard<std::mutex> hold(lock);
  current = std::move(next);
}

void DEBUGLINES::setexclusion(const std::string& exclusion) {
  auto next = std::make_shared<DEBUGFILTER>(*snapshot());
  next->exclusion = trimblanks(exclusion);
  std::lock_guard<std::mutex> hold(lock);
  current = std::move(next);
}

std::shared_ptr<const DEBUGFILTER> DEBUGLINES::snapshot() const {
  std::lock_guard<std::mutex> hold(lock);
  return current;
}

bool DEBUGLINES::passes(const char* line) const {
  std::shared_ptr<const DEBUGFILTER> f = snapshot();
  // Until the first setfilter the pattern is empty too and would match just an empty line, so the
  // filter is tested first. The exclusion is a plain substring without wildcards.
  if (!f->filter.empty() && !wildcardmatch(line, f->pattern.c_str())) return false;
  if (!f->exclusion.empty() && std::strstr(line, f->exclusion.c_str()) != nullptr) return false;
  return true;
}

void DEBUGLINES::addline(const char* line) {
  if (line == nullptr || !passes(line)) return;
  std::string copy(line);
  bool wakeup = false;
  {
    std::lock_guard<std::mutex> hold(lock);
    // Entries before head are already taken. A full queue drops the new line and keeps the older
    // ones.
    if (queue.size() - head >= capacity) {
      droppedsince++;
      dropped.fetch_add(1, std::memory_order_relaxed);
    } else {
      queue.push_back(std::move(copy));
    }
    if (!posted) {
      posted = true;
      wakeup = true;
    }
  }
  // Runs after the lock is released, so a callback that calls take cannot deadlock.
  if (wakeup && wake != nullptr) wake(context);
}

uint64_t DEBUGLINES::take(std::vector<std::string>& out, size_t max) {
  std::lock_guard<std::mutex> hold(lock);
  while (max > 0 && head < queue.size()) {
    out.push_back(std::move(queue[head++]));
    max--;
  }
  // When max leaves lines behind, posted stays set and addline wakes nobody, so the caller must
  // arrange the next take.
  if (head == queue.size()) {
    queue.clear();
    head = 0;
    posted = false;
  } else if (head > capacity) {
    // Erasing taken entries in bulk avoids shifting the vector on every take, yet keeps it within
    // twice the capacity.
    queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(head));
    head = 0;
  }
  uint64_t d = droppedsince;
  droppedsince = 0;
  return d;
}

bool DEBUGLINES::more() const {
  std::lock_guard<std::mutex> hold(lock);
  return head < queue.size();
}

DEBUGASSIGN debugassign(VORTHANE& core, const char* text) {
  if (text == nullptr || *text == '\0') return ASSIGN_EMPTY;
  // Cut before the separator search, so a separator beyond the limit counts as missing.
  std::string line(text, strnlen(text, TEXTLINE_MAX));
  if (line.find_first_of("=#\"") == std::string::npos) return ASSIGN_NOSEPARATOR;
  return posttextline(core, line.c_str(), SRC_REMOTE) ? ASSIGN_DONE : ASSIGN_FAILED;
}

// With a right edge of 1920, an x of 1860 or more counts as missing, and its entry is marked for
// reset even if the view stays hidden. Stacked views get x 1860 and y 20, 40, 60 for stackindex 0,
// 1, 2.
VIEWPLACE placeviewentry(const std::string& entry, int rightedge, int screenheight, bool place,
                         int stackindex) {
  VIEWPLACE out;
  int x = decimal32(entry.c_str());
  size_t comma = entry.find(',');
  int y = comma == std::string::npos ? -1 : decimal32(entry.c_str() + comma + 1);
  if (x >= rightedge - 60) {
    x = -1;
    out.resetentry = true;
  }
  if (x < 0 || y < 0) {
    if (place) {
      out.show = true;
      out.stacked = true;
      out.x = rightedge - 60;
      out.y = 20 * stackindex + 20;
    }
    return out;
  }
  out.show = true;
  out.x = std::min(x, rightedge - 10);
  // With a height of 1080, a y of 1200 becomes 1070.
  out.y = std::min(y, screenheight - 10);
  return out;
}
