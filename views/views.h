// The on-screen views: view windows and their widgets as Qt 6 widgets, made by the core's
// widget factories once the program installs them here.
//
// Threads: the factories, the window operations and every control belong to the GUI thread
// (the thread that runs the QApplication and calls installviewfactories). The widgets'
// update and show may be called from any thread ("View Drawing"): they store the value
// atomically and post to the GUI thread, never wait for it. Widgets are deleted on the GUI
// thread after "View Drawing" has stopped, in any order.
#pragma once

#include <cstdint>
#include <vector>

#include <QRect>

class QWidget;

// What the program gives the views.
struct VIEWHOST {
  // The main window: the parent of every view window made without one. Null: none (the
  // view windows are then top-level windows of their own). GUI thread.
  QWidget* (*mainwindow)() = nullptr;
  // True while this program instance is the active one; an inactive instance keeps every
  // view hidden. Null: active. Any thread.
  bool (*active)() = nullptr;
};

// Installs the Qt makers of every widget kind and of view windows into the core's factory
// hooks (setviewfactories) with the program's host record, which must outlive the views.
// GUI thread, before the core binds its tree. The configuration values read are the screen
// rotation (workingconfig) and "Hide mouse cursor" (consoleoptions).
void installviewfactories(const VIEWHOST& host);
// Takes the makers out again (the core's stand-ins return). GUI thread.
void removeviewfactories();
// The host record the view windows use; null while no makers are installed. GUI thread.
const VIEWHOST* installedviewhost();

// The -dev= number the program started with (0 without the switch); an EQ graph whose
// format's second letter is 'B' presses its object on a touch only at EQGRAPH_DEVTEST
// (views/drawncontrols.h). Start-up, GUI thread.
void setviewdevelopertest(int number);

// The views file of the engine code, ".\tesk_a_<code>.ini", into viewsinifile, and the move
// lock from its SETUP/MOVELOCK (default 0). Start-up.
void setviewsfile(const char* enginecode);

// The debug window's layout choice (0-3) and its "Lock" check box, which setviewlock saves
// as SETUP/MOVELOCK ("1" or "0") of the views file. With the lock on no view moves:
// programmatic moves are refused and a dragged view is put back. GUI thread.
void setviewlayout(int layout);
void setviewlock(bool locked);
bool viewlocked();

// ---- The touch screen's road: the touch controller's reports as mouse input ----
// Posts a left press (down) or release at the point (x, y) of the touch screen to the GUI
// thread, which hands it there, as the mouse would, to the window of the view numbered
// view() (the view shown on the touch screen; asked on the GUI thread). Nothing when that
// view has no window. Any thread; never waits.
void posttouchbutton(int (*view)(), int x, int y, bool down);
// True on the GUI thread while a touch's press is handed to its window. A control dragged by
// a touch takes the mouse then (the touch's moves come as pointer moves with no button held);
// a mouse's own press needs no grab of the control's: the pressed button keeps the pointer's
// events with the window until it is let go, where a grab would last until the GUI thread
// reads the release, and on a busy console a click made just after a drag would go to the
// dragged control and never reach its key.
bool touchpressing();
// Posts a move of the mouse pointer to the desktop point. Any thread; never waits.
void posttouchcursor(int x, int y);
// The left edge of the monitor the full-screen pages go on (the largest left edge of the
// monitors at the last placement; 0 before any). Any thread.
int touchscreenleft();

// ---- Pure rules of the views, for the tests ----
// The rectangle turned by a view's orientation (0-3 quarter turns clockwise) inside the
// view's unturned width w and height h.
QRect rotateviewrect(const QRect& r, int orientation, int w, int h);
// Frame size of a bitmap button's film strip from its "id": the digit run after the first
// '_' directly followed by a digit, and the next digit run; false (keep 25 x 25) when
// either is missing or 0.
bool buttonframesize(const char* id, int* w, int* h);
// Frame size of a text's film strip: the first two digit runs anywhere in the "id"; the
// given rectangle size when either is missing or 0.
void textframesize(const char* id, int rectw, int recth, int* w, int* h);
// The screen rectangle of a full-screen view of unturned size w x h at the orientation,
// given the monitors' rectangles and the primary screen's width; *largestright (the largest
// monitor right edge seen so far) only grows.
QRect placefullscreen(int orientation, int w, int h, const std::vector<QRect>& monitors,
                      int primarywidth, int* largestright);
// Where a window of the given place and size goes so that it lies inside the screens that
// exist: on the screen it covers most (the nearest one when it covers none), moved the least
// so that it fits, its left and top edges on the screen's when it is larger than the screen.
// The place itself without screens.
QPoint keepinscreens(const QRect& window, const std::vector<QRect>& screens);
// The largest monitor right edge seen by the placements so far (0 before any); names the
// views file's section. GUI thread.
int viewsrightedge();

// ---- Counters for the tests and the benchmark ----
// How many drain events were posted to the GUI thread, and how many control calls ran off
// the GUI thread (must stay 0). Any thread.
uint64_t viewpostcount();
uint64_t viewoffthreadcalls();
