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

// Base of every widget.
class VIEWOBJECT {
 public:
  VIEWOBJECT() = default;
  virtual ~VIEWOBJECT() = default;
  VIEWOBJECT(const VIEWOBJECT&) = delete;
  VIEWOBJECT& operator=(const VIEWOBJECT&) = delete;

  // The binding that owns this widget; set by the binding right after the factory returns.
  SUBOBJECT_VIEW* binding = nullptr;
  // The view table entry whose widget list holds the widget, and the next widget of that
  // list; set by appendwidget.
  VIEWENTRY* entry = nullptr;
  VIEWOBJECT* nextwidget = nullptr;
};

// A view window (the widget of a view's own binding).
class VIEWWINDOW : public VIEWOBJECT {};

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
