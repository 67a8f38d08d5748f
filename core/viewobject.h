// The on-screen widget family as the core sees it: the abstract widgets that a view binding
// owns and hands its object's value to. The view layer implements them with real controls
// and creates them through its widget factories when a view binding is bound; the core only
// updates, shows, hides and deletes them.
//
// update and show are called on the "View Drawing" thread (the view layer marshals to the
// GUI thread itself); the binding that owns a widget deletes it through the virtual
// destructor.
#pragma once

#include <cstdint>

class SUBOBJECT_VIEW;
struct VIEWENTRY;

// A widget's rectangle in its view window, in pixels; right and bottom exclusive.
struct VIEWRECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const VIEWRECT&) const = default;
};

// Base of every widget.
class VIEWOBJECT {
 public:
  VIEWOBJECT() = default;
  virtual ~VIEWOBJECT() = default;
  VIEWOBJECT(const VIEWOBJECT&) = delete;
  VIEWOBJECT& operator=(const VIEWOBJECT&) = delete;

  // The bound object's press and release with change source UI; nothing when the widget
  // has no binding or the binding no object (an unbound button overrides them). Main
  // window's thread; the object takes the console lock itself.
  virtual void press();
  virtual void release();
  // The bound object's uichange with the value (a value entered on the screen); nothing
  // without a bound object. Main window's thread.
  void setvalue(int32_t value);

  // The control's place in its view window's client area, after the turn by the view's
  // orientation (0-3 quarter turns clockwise, copied from the view window at creation).
  // Written by the factory before the widget is handed out.
  VIEWRECT rect;
  int32_t orientation = 0;

  // The binding that owns this widget; set by the binding right after the factory returns.
  SUBOBJECT_VIEW* binding = nullptr;
  // The view table entry whose widget list holds the widget, and the next widget of that
  // list; set by appendwidget.
  VIEWENTRY* entry = nullptr;
  VIEWOBJECT* nextwidget = nullptr;
};

// A view window (the widget of a view's own binding). The window operations run on the
// thread that owns the windows (the main window's); a window without a screen (the base)
// does nothing.
class VIEWWINDOW : public VIEWOBJECT {
 public:
  // Shows the window (placing it at (x, y) when both are 0 or more, else where it is) or,
  // with visible false, hides it.
  virtual void move(int32_t, int32_t, bool) {}
  // To the top (true) or the bottom (false) of the window order; keeps place and size.
  virtual void raise(bool) {}
  // Into the top-most layer (true) or out of it to the bottom (false); keeps place and size.
  virtual void settopmost(bool) {}
};

// An unbound text-bitmap button of the program's own screens (not bound to any console
// object): it sends its window message to the main window with 1 on press and 0 on release
// (SHELLHOOKS::windowmessage). Its text, colour text and font text may be set after creation
// (defaults: "?", "f:ffff00,b:0", "H:20,X:0,Y:6,A:C,F:Arial"). Main window's thread.
class VIEWTEXTNC : public VIEWOBJECT {
 public:
  virtual void settext(const char* text) = 0;
  virtual void setcolours(const char* colours) = 0;
  virtual void setfont(const char* font) = 0;
};

// Buttons and channel pictures.
class VIEWBUTTON : public VIEWOBJECT {
 public:
  virtual void update(int32_t value) = 0;  // redraw with the value
  virtual void show(bool visible) = 0;     // show or hide
};

// Text fields and labels, plain or drawn on a bitmap, and the up/down text.
class VIEWTEXT : public VIEWOBJECT {
 public:
  virtual void update(int32_t value) = 0;
  virtual void show(bool visible) = 0;
};

class VIEWSLIDER : public VIEWOBJECT {
 public:
  virtual void update(int32_t value) = 0;
};

class VIEWEQ : public VIEWOBJECT {
 public:
  virtual void update(int32_t value) = 0;
};

class VIEWVU : public VIEWOBJECT {
 public:
  virtual void update(int32_t value) = 0;
  virtual void show(bool visible) = 0;
};

class VIEWSF : public VIEWOBJECT {
 public:
  virtual void update(int32_t value) = 0;
  virtual void show(bool visible) = 0;
};

class VIEWEQPIC : public VIEWOBJECT {
 public:
  virtual void update(int32_t value) = 0;
  virtual void show(bool visible) = 0;
};

class VIEWDYNPIC : public VIEWOBJECT {
 public:
  virtual void update(int32_t value) = 0;
  virtual void show(bool visible) = 0;
};

class VIEWKNOB : public VIEWOBJECT {
 public:
  virtual void update(int32_t value) = 0;
};
