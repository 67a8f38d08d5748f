// The road from any thread to the GUI thread: one dirty list of widgets whose latest value
// or visibility waits to be drawn, drained by one posted event, and posted window calls.
//
// A widget that is not yet dirty joins the list when it is marked; the first joiner after
// a drain posts the one drain event. The drain (GUI thread) takes the whole list, clears
// each widget's mark before it reads the widget's latest state, so a change that comes in
// meanwhile marks it again and is drawn by the next drain. Lock order: the list lock is a
// leaf; nothing is drawn or posted under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// The list itself. The views use one (dirtylist()); the tests make their own with a
// poster that counts.
class DRAWN;
class DIRTYLIST {
 public:
  // post: wakes the drainer once (any thread, called without the list lock).
  explicit DIRTYLIST(std::function<void()> post) : poster(std::move(post)) {}
  // Adds a widget that was not dirty; posts when it is the first since the last drain.
  void join(DRAWN* widget);
  // Draws every widget on the list with its latest state. The drainer's thread.
  void drain();
  // Takes the widget off the list (it is being deleted). Drainer's thread.
  void remove(DRAWN* widget);
  uint64_t posts() const { return postcount.load(std::memory_order_relaxed); }

 private:
  std::function<void()> poster;
  std::mutex lock;
  std::vector<DRAWN*> list;
  // What the drain took, kept between drains so the list it swaps back keeps its room and a
  // mark seldom allocates. The drainer's thread only.
  std::vector<DRAWN*> taken;
  bool posted = false;
  std::atomic<uint64_t> postcount{0};
};

// The views' dirty list, drained on the GUI thread.
DIRTYLIST& dirtylist();

// A widget's state waiting for the GUI thread.
class DRAWN {
 public:
  // Marks go to the list given (the views' own by default).
  explicit DRAWN(DIRTYLIST& list = dirtylist()) : owner(&list) {}
  virtual ~DRAWN();
  DRAWN(const DRAWN&) = delete;
  DRAWN& operator=(const DRAWN&) = delete;

  // The latest value, to be drawn. Any thread; never waits for the GUI thread.
  void storevalue(int32_t value);
  // Show (true) or hide; the latest request wins. Any thread.
  void storeshow(bool visible);
  // Applies what is pending: visibility first, then the value. GUI thread (the drain).
  void drawpending();

 protected:
  // The control's own drawing of the value and its showing or hiding. GUI thread.
  virtual void draw(int32_t value) = 0;
  virtual void applyshow(bool visible) = 0;
  // Takes the widget off the dirty list; its destructor's first step (GUI thread).
  void leavelist();

 private:
  friend class DIRTYLIST;
  void mark();
  DIRTYLIST* owner;
  std::atomic<int32_t> value{0};
  std::atomic<uint8_t> valuepending{0};
  std::atomic<int8_t> showpending{-1};  // -1 none, 0 hide, 1 show
  std::atomic<uint8_t> dirty{0};
};

// Repaints a control whose drawn state changed: the control itself (a window's repaint does
// not reach its opaque controls). GUI thread.
class QWidget;
void repaintcontrol(QWidget* control);

// Runs fn on the GUI thread later (posted; never waits). Any thread.
void postgui(std::function<void()> fn);
// True on the GUI thread (the QApplication's).
bool onguithread();
// Counts a control call made off the GUI thread (a fault the tests look for).
void noteoffthread();
