// View windows (PWINDOW, hosted by the widget MSWWINDOW) and the controls of the widgets.
// GUI thread only, unless an operation says otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSlider>
#include <QWidget>

#include "core/viewobject.h"

class MSWWINDOW;

// The window of a view: paints its background, forwards a left press on its area to the
// control under the point, tells the core of releases, releases the Ctrl selection on a
// right press, never takes focus and saves its position when it moves.
class PWINDOW : public QWidget {
 public:
  PWINDOW(QWidget* parent, Qt::WindowFlags flags, const char* name);

  // Sets the background from the image cache turned by the window's orientation.
  void setbackground(const char* bitmap);
  // Moves the window as the program asks; refused while the views are locked, unless it is
  // the window's first place (the lock holds the views the user has placed, not a window
  // being made).
  void placeat(const QPoint& at, bool first = false);
  // Puts a new window at its rectangle (relative to its parent for a child), locked or not.
  void firstplace(const QRect& at);

  MSWWINDOW* host = nullptr;  // set last by createviewwindow, cleared by the host
  int orientation = 0;        // quarter turns clockwise
  std::string name;           // the view's "name"
  QImage background;          // turned; null when the bitmap failed to load
  // The brush the window gives its static child controls: a control that paints its
  // background as usual (a slider that follows the mouse) takes it from its view.
  static constexpr QRgb STATICCOLOUR = 0xff006464;  // red 0, green 100, blue 100
  const QBrush staticbrush{QColor::fromRgb(STATICCOLOUR)};

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  void saveposition();
  QPoint placed;        // where the program last put the window
  bool restoring = false;
};

// The widget of a view's own binding.
class MSWWINDOW : public VIEWWINDOW {
 public:
  MSWWINDOW();
  ~MSWWINDOW() override;
  // Any thread: from another thread the call is posted to the GUI thread.
  void move(int32_t x, int32_t y, bool visible) override;
  void raise(bool top) override;
  void settopmost(bool topmost) override;

  QPointer<PWINDOW> window;
  QRect viewrect;  // the unturned rectangle the children are turned in
  // Cleared by the destructor (GUI thread); posted calls test it there.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The kinds of control input.
enum CONTROLKIND : uint8_t {
  CONTROL_BUTTON,   // bitmap button: press, release over itself
  CONTROL_CHANPIC,  // channel picture: as a button
  CONTROL_TEXT,     // text buttons: presses only
  CONTROL_SHOWN,    // meters, graphs, knobs: no input of their own
};

// The stand-in control of every widget kind but the slider: a frame and the value.
class VIEWCONTROL : public QWidget {
 public:
  VIEWCONTROL(QWidget* parent, VIEWOBJECT* widget, CONTROLKIND kind);

  // The press of the input road: the press recorded with the core, then the widget's press.
  void touchpress();
  // The value the drain hands over: stored, and the control repaints (through
  // repaintcontrol) when what it shows changed. GUI thread.
  virtual void setdrawnvalue(int32_t v);

  VIEWOBJECT* widget;  // null once the widget is gone
  CONTROLKIND kind;
  int32_t value = 0;
  QString text;        // shown instead of the value when not empty
  int framewidth = 0;  // film-strip frame, for the bitmap kinds
  int frameheight = 0;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
};

// The image cache: one image per bitmap name and quarter turn, loaded once from the skin
// resources (":/skin/<name>"); a null image when the name names no bitmap.
const QImage& skinimage(const std::string& name, int quarterturns);
// The resource of a skin bitmap that is there but cannot be decoded (":/skin/<name>" with
// its suffix); empty when the name loads or names no bitmap at all. GUI thread.
std::string undecodableskin(const std::string& name);
// A bitmap a view or one of its widgets names that is there but cannot be decoded ends the
// build of the views with the drawing error (34), naming the file; a bitmap that is not there
// at all is drawn black or blank. GUI thread, while the views are built.
void requireskin(const char* name);
// Puts an image under a name (turn 0) in place of the skin's; tests. GUI thread.
void putskinimage(const std::string& name, const QImage& image);
void clearskinimages();
