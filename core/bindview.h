// Binding of the view sub-objects (kinds 0-15): the attributes of the binding's item are
// evaluated in its owner's index context, the on-screen widget is made through the widget
// factories and entered into its view's widget list; a view link finds the binding of
// another object that it stands for.
//
// The widget factories belong to the on-screen views layer, which sits above the core: it
// installs its makers with setviewfactories. Until it does, stand-in widgets (VIEWRECORD)
// are made that only record what they were made with and what they were given, so the
// bindings work without a screen.
//
// Threads: bind and the factories run on the start's thread while the object tree is
// resolved (before the hierarchy is ready). The stand-ins' update and show may be called
// from any thread (they lock their own record).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/viewobject.h"

class SUBOBJECT;
class SUBOBJECT_VIEW;
struct VIEWENTRY;

// ---- Widget factories ----
// Each makes the widget in view window `view` and returns it (owned by the caller, which
// sets the widget's binding); null when none could be made.
VIEWBUTTON* createviewbutton(int view, const VIEWRECT& rect, const char* id);
VIEWBUTTON* createviewchanpic(int view, const VIEWRECT& rect, const char* id);
VIEWTEXT* createviewtext(int view, const VIEWRECT& rect, const char* id);
VIEWTEXT* createviewtextbmp(int view, const VIEWRECT& rect, const char* id);
VIEWTEXT* createviewtextud(int view, const VIEWRECT& rect, const char* id);
VIEWSF* createviewsf(int view, const VIEWRECT& rect, const char* id);
VIEWEQPIC* createvieweqpic(int view, const VIEWRECT& rect, const char* id);
VIEWDYNPIC* createviewdynpic(int view, const VIEWRECT& rect, const char* id);
VIEWSLIDER* createviewslider(int view, const VIEWRECT& rect, int32_t range);
VIEWEQ* createvieweq(int view, const VIEWRECT& rect);
VIEWVU* createviewvu(int view, const VIEWRECT& rect);
VIEWKNOB* createviewknob(int view, const VIEWRECT& rect, double scale);
// A view window: title, rectangle, background bitmap name (null: none), window kind text
// (the view's "format": its first letter is the kind, 'X' is followed by a percentage; null:
// none) and parent window (null: a top-level view).
VIEWWINDOW* createviewwindow(const char* title, const VIEWRECT& rect, const char* bitmap,
                             const char* kind, VIEWWINDOW* parent);
// An unbound text-bitmap button (x, y, width, height in pixels) in the window, showing the
// bitmap and sending the window message; null when none could be made.
VIEWTEXTNC* createviewtextbmpnc(VIEWWINDOW* window, int32_t x, int32_t y, int32_t width,
                                int32_t height, const char* bitmap, int32_t message);
// Links the widget at the end of the entry's widget list and makes the entry its owner.
void appendwidget(VIEWENTRY& entry, VIEWOBJECT* widget);

// The makers the views layer installs; a null member keeps the stand-in for that widget.
struct VIEWFACTORIES {
  VIEWBUTTON* (*button)(int, const VIEWRECT&, const char*) = nullptr;
  VIEWBUTTON* (*chanpic)(int, const VIEWRECT&, const char*) = nullptr;
  VIEWTEXT* (*text)(int, const VIEWRECT&, const char*) = nullptr;
  VIEWTEXT* (*textbmp)(int, const VIEWRECT&, const char*) = nullptr;
  VIEWTEXT* (*textud)(int, const VIEWRECT&, const char*) = nullptr;
  VIEWSF* (*sf)(int, const VIEWRECT&, const char*) = nullptr;
  VIEWEQPIC* (*eqpic)(int, const VIEWRECT&, const char*) = nullptr;
  VIEWDYNPIC* (*dynpic)(int, const VIEWRECT&, const char*) = nullptr;
  VIEWSLIDER* (*slider)(int, const VIEWRECT&, int32_t) = nullptr;
  VIEWEQ* (*eq)(int, const VIEWRECT&) = nullptr;
  VIEWVU* (*vu)(int, const VIEWRECT&) = nullptr;
  VIEWKNOB* (*knob)(int, const VIEWRECT&, double) = nullptr;
  VIEWWINDOW* (*window)(const char*, const VIEWRECT&, const char*, const char*,
                        VIEWWINDOW*) = nullptr;
  VIEWTEXTNC* (*textbmpnc)(VIEWWINDOW*, int32_t, int32_t, int32_t, int32_t, const char*,
                           int32_t) = nullptr;
};
// Installs the views layer's makers (null: the stand-ins again); returns the ones installed
// before. Start-up only, before the core starts.
const VIEWFACTORIES* setviewfactories(const VIEWFACTORIES* factories);

// ---- Stand-in widgets ----
// What a stand-in widget was made with and what it was given since.
class VIEWRECORD {
 public:
  virtual ~VIEWRECORD() = default;

  std::string factory;     // the factory's name, "createviewbutton" ...
  int view = -1;           // view number (-1 for a window)
  VIEWRECT rect;
  std::string id;          // id text or window title; "" for null
  bool idnull = false;     // the id (title) was null
  double number = 0.0;     // slider range, knob scale; 0 for the others
  std::string bitmap;      // window: background bitmap name
  char kindletter = 0;     // window: kind letter (the kind text's first character)
  VIEWWINDOW* parent = nullptr;  // window: parent
  int32_t message = 0;     // unbound button: its window message
  std::string text;        // unbound button: text, colours and font last set
  std::string colours;
  std::string font;

  // Updates and shows seen so far, in order. Any thread.
  std::vector<int32_t> updates() const;
  int visible() const;  // -1 never shown or hidden, else the last show's answer
  void recordupdate(int32_t value);
  void recordshow(bool shown);

 private:
  mutable std::mutex lock;
  std::vector<int32_t> seen;
  int shownstate = -1;
};

// The stand-in's record of a widget made by a stand-in factory; null for any other widget.
const VIEWRECORD* viewrecord(const VIEWOBJECT* widget);

// ---- Binding ----
// The bind of every view kind: true keeps the binding, false drops it ("cond" was 0).
// Throws PROTOCOMPERR (3, 4, 8 or the expression compiler's code) after the throw trace.
// Start's thread.
bool bindview(SUBOBJECT_VIEW* binding);

// Clears every view link of the running tree that stands for the binding; called when the
// binding is dropped while the tree is resolved, so no link keeps pointing at it. Only
// walks the tree when some link was bound to it. Start's thread.
void unlinkbinding(SUBOBJECT* binding);

// ---- View windows by number ----
// The window of view `view` (its VIEW item's binding), null when the number is outside the
// view table or the view has no window. Start's thread while the views are bound, the main
// window's thread afterwards.
VIEWWINDOW* findviewwindow(int view);
// The name and the kind text ("format") of view window `view`; false when findviewwindow
// finds none. Same threads as findviewwindow.
bool viewwindowinfo(int view, std::string* name, std::string* kind);
