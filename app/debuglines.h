// The debug window's work without its window: the table of trace categories, the wildcard
// match of its filter, the filter texts published as one immutable snapshot, the bounded
// queue that carries accepted lines from the tracing threads to the window's thread, the
// typed console assignment and the placement rule of a view set.
//
// Threads: addline and passes run on any thread that traces; they read one snapshot of the
// filter texts (taken under the queue's lock, a leaf) and never wait for the window. The
// setters and take run on the window's thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class VORTHANE;

// ---- Trace categories ----
struct DEBUGCATEGORY {
  int parent;  // DEBUGNOPARENT: none
  const char* name;
};
constexpr int DEBUGCATEGORIES = 49;
constexpr int DEBUGNOPARENT = 49;
extern const DEBUGCATEGORY debugcategories[DEBUGCATEGORIES];
// Number of ancestors (0 for the root); 0 for a number outside the table.
int debugdepth(int category);
// The ancestor of depth 1 (the category itself when it has depth 1), -1 when none.
int debugtopancestor(int category);
// The first category of depth 2 whose parent is top; -1 when none.
int debugfirstchild(int top);
// The category the window starts with from the stored DEBUGID: the stored one when it has
// depth 2, else the first category of depth 2 below it (a top category), else the first of
// depth 2 in the table.
int debugstartcategory(int stored);

// ---- Wildcard match ----
// Case-sensitive; '?' matches any one character, a run of '*' any run of characters (none
// too); every other character itself. Iterative: at most length(line) x length(pattern)
// steps.
bool wildcardmatch(const char* line, const char* pattern);

// ---- Filter and the line queue ----
struct DEBUGFILTER {
  std::string filter;     // blanks trimmed
  std::string pattern;    // "*" + filter + "*"
  std::string exclusion;  // blanks trimmed
};

// Blanks (spaces, tabs, line breaks) trimmed at both ends.
std::string trimblanks(const std::string& text);

class DEBUGLINES {
 public:
  // capacity: lines held until the window takes them; a line past it is dropped and
  // counted. wake: called (on the tracing thread, without the lock) when the first line
  // arrives after the window emptied the queue, so one posted event carries any number of
  // lines.
  DEBUGLINES(size_t capacity, void (*wake)(void* context), void* context);

  // Window's thread: publish new texts (a new snapshot replaces the old one whole).
  void setfilter(const std::string& filter);
  void setexclusion(const std::string& exclusion);
  std::shared_ptr<const DEBUGFILTER> snapshot() const;

  // True when the line passes the current filter and exclusion. Any thread.
  bool passes(const char* line) const;
  // Filters the line and queues a copy. Any thread; never waits for the window.
  void addline(const char* line);
  // Window's thread: moves up to max queued lines into out (in order) and returns the lines
  // dropped since the last take. When the queue is then empty, the next addline wakes the
  // window again; more() tells whether lines are left.
  uint64_t take(std::vector<std::string>& out, size_t max);
  bool more() const;
  // Lines dropped in all.
  uint64_t droppedtotal() const { return dropped.load(std::memory_order_relaxed); }

 private:
  mutable std::mutex lock;  // the queue, the posted mark and the snapshot pointer
  std::shared_ptr<const DEBUGFILTER> current;
  std::vector<std::string> queue;
  size_t head = 0;
  size_t capacity;
  bool posted = false;
  uint64_t droppedsince = 0;
  std::atomic<uint64_t> dropped{0};
  void (*wake)(void*);
  void* context;
};

// ---- Console assignment ----
enum DEBUGASSIGN { ASSIGN_DONE, ASSIGN_EMPTY, ASSIGN_NOSEPARATOR, ASSIGN_FAILED };
// The message box texts of the two failures.
constexpr const char* ASSIGN_NOSEPARATOR_TEXT = "Syntax requires '=' or '#' or '\"'";
constexpr const char* ASSIGN_FAILED_TEXT = "Syntax error";
// Applies a typed line (at most 4095 characters taken) like an engine text line with source
// REMOTE: "=" integer values, "#" real values, a double quote a text. Caller's thread; the
// core's setters take the console lock.
DEBUGASSIGN debugassign(VORTHANE& core, const char* text);

// ---- View-set placement ----
struct VIEWPLACE {
  bool show = false;
  int x = -1, y = -1;
  bool resetentry = false;  // write "-1,-1" back into the views file
  bool stacked = false;     // placed at the right edge (counts for the next stacked view)
};
// The place of one view window from its entry "x,y" in the views file: an x within 60
// pixels of the desktop's right edge or beyond it is reset; a missing position is stacked
// at (right - 60, 20 k + 20) with place, else hidden; otherwise shown at x, y limited to
// right - 10 and height - 10.
VIEWPLACE placeviewentry(const std::string& entry, int rightedge, int screenheight, bool place,
                         int stackindex);
