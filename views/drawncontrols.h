// The owner-drawn controls of the views: the slider (ASLIDER), the knob (KNOB), the level
// meter (VUMETER), the EQ dial (EQDISPLAY), the EQ graph (EQGRAPH), the dynamics graph
// (DYNGRAPH) and the surround panner (PANGRAPH).
//
// Threads: GUI thread only. The value of an update reaches a control through the dirty
// list's drain (setdrawnvalue); each control draws into a picture of its own there and
// repaints through repaintcontrol; paintEvent only copies the picture. An update may draw
// only what changed (the meter and the panner), but the picture always equals a full paint
// of the same state. The graphs read the core's EQ band table and dynamics table, which the
// text formatter writes on this same thread, so neither side locks. Drags change the bound
// objects through AOBJECT::operate (or change, for the meter) with change source UI; the
// objects take the console lock themselves.
#pragma once

#include <cstdint>
#include <string>

#include <QImage>
#include <QPainter>
#include <QSlider>

class QPainter;

#include "views/graphmath.h"
#include "views/views.h"
#include "views/viewwindow.h"

class AOBJECT;
class AOBJECT_METER;
class SUBOBJECT_VIEW;

// The developer test number (the -dev= switch) at which an EQ graph whose format's second
// letter is 'B' presses its object on a touch.
constexpr int EQGRAPH_DEVTEST = 140;

// The member of the object's parent with the keyword (element 0); null without one.
AOBJECT* siblingof(AOBJECT* o, const char* keyword);
// The FREQUENCY sibling of an EQ band's GAIN (work strip, mix or bus channel): the partner of
// a knob and the frequency of an EQ dial; null for any other object.
AOBJECT* eqfrequencyof(AOBJECT* gain);

// A control that keeps its drawing in a picture of the control's size.
class DRAWNCONTROL : public VIEWCONTROL {
 public:
  DRAWNCONTROL(QWidget* parent, VIEWOBJECT* widget, CONTROLKIND kind);
  // Stores the value, draws what changed into the picture and repaints.
  void setdrawnvalue(int32_t v) override;
  // Draws everything anew into the picture (made or resized to the control's size first).
  void paintall();

  QImage picture;  // what the control shows; RGB32 of the control's size

 protected:
  // The full drawing into the picture (of the control's size already).
  virtual void drawall() = 0;
  // What an update draws; by default everything.
  virtual void drawchanges() { drawall(); }
  // True when the picture had to be made or resized (then a full paint follows).
  bool fitpicture();
  // The full drawing, noting whether the binding was there for it.
  void redraw();
  bool unbound = true;  // the picture was drawn without the binding
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  const SUBOBJECT_VIEW* binding() const;
  AOBJECT* bound() const;
  int turns() const;  // the widget's orientation, 0-3
  // The control's size before the turn (width and height exchanged at odd turns).
  QSize unturnedsize() const;
  // Turns the painter about the control's centre so that a drawing of the unturned size
  // stands upright on the turned screen.
  void turnpainter(QPainter& p) const;
  // The part of a mouse movement along the turned screen's left-to-right.
  int alongscreen(QPoint moved) const;
};

// A trackbar drawn as the desktop draws one, over what is already there: a narrow sunken
// channel along the middle of groove (between the two places the thumb's centre reaches),
// lit from the end of the lowest value up to the thumb, and the raised thumb over handle.
// The lowest value's end is the far end of the groove (its bottom or right) unless
// lowatstart puts it at the near one (its top or left).
void drawtrackbar(QPainter& p, const QRect& groove, const QRect& handle, bool vertical, bool lowatstart);

// The slider: a track bar painted over the background colour of its colours text (item B,
// or the second colour of F:x~y; black without one). Its position is range - 1 - value, and
// the end of position 0 (the value's maximum) lies at the view's top end after the turn:
// top, right, bottom and left at orientations 0-3. With 'M' in the binding's option it
// follows a press and a drag along its own axis, and draws as usual: over the brush its view
// window gives static controls (006464), not the colours text's; without 'M' it ignores the
// pointer.
class ASLIDER : public QSlider {
 public:
  ASLIDER(QWidget* parent, VIEWOBJECT* widget, int orientation, int32_t range);
  // The position at fraction f (0 the maximum's end, 1 the other) of the channel: set, and
  // when it moved the bound object takes max - position (uichange, source UI).
  void setfraction(double f);
  // The fraction of the channel at a point of the control.
  double fractionat(const QPoint& p) const;
  QColor background() const;

  VIEWOBJECT* widget;
  const int orientation;
  bool stylesread = false;
  bool dragmode = false;
  bool dragging = false;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void readstyles();
  QColor fill = Qt::black;
};

// The knob: a navy disc with a green needle from the centre; a left drag changes the value,
// a right drag the FREQUENCY partner of an EQ band's GAIN.
class KNOB : public DRAWNCONTROL {
 public:
  KNOB(QWidget* parent, VIEWOBJECT* widget, CONTROLKIND kind);
  // The partner of the bound object; null for none.
  AOBJECT* partner() const;

  double sweep = 220.0;
  int dragmode = 0;  // 0 none, 1 value (left), 2 partner (right)
  int pressx = 0, pressy = 0;
  int32_t pressvalue = 0;

 protected:
  void drawall() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// The level meter: segments with peak and overload strip (format V, Va), a bar from the
// bottom, the top, the left or the centre (h, u, Dh), dimmed with its dynamics unit (G). An
// update draws only what changed since the last drawing.
class VUMETER : public DRAWNCONTROL {
 public:
  VUMETER(QWidget* parent, VIEWOBJECT* widget, CONTROLKIND kind);
  // Draws the bound object's state: all of it with full set (or on a change of dim),
  // else what changed since the last drawing.
  void paint(bool full);
  // The value of a drag to a client point, given to the object (change, source UI) while
  // "Debug: no meter drop" is on.
  void drag(int x, int y);

  int dragging = 0;
  int lastlevel = 0, lastpeak = 0;
  bool lastoverload = false, lastdim = false;
  bool coloursread = false;
  QRgb f, b, F, B;

 protected:
  void drawall() override { paint(true); }
  void drawchanges() override { paint(false); }
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  struct STATE;
  STATE state();
  void link();
  // What the meter reads besides its object, found once its binding is there.
  struct LOOK {
    METERFORMAT format;
    int g = 10;
    AOBJECT_METER* meter = nullptr;  // the object as a meter (its held peak)
    AOBJECT* peak = nullptr;
    AOBJECT* overload = nullptr;
    AOBJECT* dynon = nullptr;  // the unit's SELECT/DYN/ON of a G meter
    bool fieldbar = false;     // a SELECT/FIELD/DIVERGE or SUB bar
    AOBJECT* fieldtype = nullptr;
  } look;
  bool linked = false;
  void fill(int x, int y, int w, int h, QRgb colour, int length, int thickness);
};

// The EQ dial of one band: the frequency as a position among 13 steps around the dial, the
// gain as the length and colour of a bar there; a left drag changes the gain, a right drag
// the frequency.
class EQDISPLAY : public DRAWNCONTROL {
 public:
  EQDISPLAY(QWidget* parent, VIEWOBJECT* widget, CONTROLKIND kind);
  AOBJECT* frequency() const;  // the FREQUENCY sibling of the bound GAIN; null for none

  bool geometryready = false;
  int dragmode = 0;
  int pressx = 0, pressy = 0;
  int32_t pressvalue = 0;
  QPoint plus[15][10];
  QPoint minus[15][10];
  QPoint piestart, pieend;

 protected:
  void drawall() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void buildgeometry();
};

// The colour slots of the graphs' colours text: the letter's place in the letters.
void graphcolours(const char* text, const char* letters, QRgb* slots, int count);

// The EQ graph of the selected channel: grids, labels, each band's curve, their sum and the
// selected band.
class EQGRAPH : public DRAWNCONTROL {
 public:
  EQGRAPH(QWidget* parent, VIEWOBJECT* widget, CONTROLKIND kind);
  // The background's cache entry turned to the orientation, and the logical size.
  void loadbackground(const char* name, int width, int height);

  int logicalwidth = 200, logicalheight = 200;
  bool coloursparsed = false;
  int drag = 0;
  int cursorwidth = 0, cursorheight = 0, cursornumber = 0;
  QRgb colours[8] = {};
  std::string backgroundname;
  uint64_t presses = 0;  // presses of the 'B' rule made (the tests)
  QImage grid;           // background, grid and labels as drawn last
  int gridturn = -1;
  bool gridparsed = false;

  // The full drawing of the graph into the picture.
  void drawgraph();

 protected:
  void drawall() override { drawgraph(); }
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void drawgrid(int W, int H, int o);
  void turnpainter(QPainter& p, int o) const;
};

// The transfer curve of one dynamics unit of the selected channel, with the 0 dB axes.
class DYNGRAPH : public DRAWNCONTROL {
 public:
  DYNGRAPH(QWidget* parent, VIEWOBJECT* widget, CONTROLKIND kind);

  bool coloursparsed = false;
  int logicalwidth = 200, logicalheight = 200;
  QRgb colours[8] = {};
  // The full drawing of the graph into the picture.
  void drawgraph();

 protected:
  void drawall() override { drawgraph(); }
};

// The surround panner: a frame of the speaker-layout strip by field type and display
// state, the reference marker and the white 6 x 6 dot; touches move the pan. An update
// repairs and redraws only the dot and the marker when the frame stays.
class PANGRAPH : public DRAWNCONTROL {
 public:
  PANGRAPH(QWidget* parent, VIEWOBJECT* widget, CONTROLKIND kind);
  void loadbackground(const char* name, int width, int height);
  // Moves the pan to a client point (operate, source UI).
  void moveto(int mx, int my);
  // Draws: everything with paint set, else what changed.
  void drawgraph(bool paint);

  int framewidth = 200, frameheight = 200, framecount = 1;
  std::string backgroundname;
  int drag = 0;
  int lastrow = -1, lastcolumn = -1;
  QRect lastdot;     // client area of the dot drawn last; empty when none
  QRect lastmarker;  // client area of the reference marker drawn last; empty when none
  int cursorwidth = 0, cursorheight = 0, cursornumber = 0;
  QImage cursor;
  QImage frame;  // the background frame drawn last, as placed on the control

 protected:
  void drawall() override { drawgraph(true); }
  void drawchanges() override { drawgraph(false); }
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void loadcursor();
  void restore(const QRect& area);
};
