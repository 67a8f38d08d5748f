// The slider, the knob, the level meter and the EQ dial, and what every drawn control shares.
#include "views/drawncontrols.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include "config/treeitem.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "objects/consolestate.h"
#include "objects/lamps.h"
#include "views/viewgui.h"
#include "views/viewwindow.h"

namespace {

// Qt's qRgb fills in the alpha byte, so a 24-bit 0x00f0ff becomes the opaque 0xff00f0ff.
QRgb rgbof(uint32_t rrggbb) { return qRgb((rrggbb >> 16) & 0xff, (rrggbb >> 8) & 0xff, rrggbb & 0xff); }

constexpr QRgb GREEN = 0xff00ff00;
constexpr QRgb RED = 0xffff0000;
constexpr QRgb WHITE = 0xffffffff;

}  // namespace

// The keyword is looked up among the types under the parent's type, and the type found names the
// slot in the parent that holds the sibling; its member 0 is returned. A null object, an object
// without a parent and a keyword the parent's type lacks give null, so callers must test the
// result.
AOBJECT* siblingof(AOBJECT* o, const char* keyword) {
  if (o == nullptr || o->parent == nullptr) return nullptr;
  const int type = findobjtype(o->parent->type, keyword);
  if (type < 0) return nullptr;
  return o->parent->member(objtype(type).slot, 0);
}

// The type is checked first, since other kinds of object may have a FREQUENCY sibling as well:
// anything but the three channel band gains gives null. The knob and the EQ dial both find the
// object of their right-button drag this way.
AOBJECT* eqfrequencyof(AOBJECT* gain) {
  static constexpr int gains[] = {typeofpath("WORK/CHAN/EQBAND/GAIN"),
                                  typeofpath("MIX/CHAN/EQBAND/GAIN"),
                                  typeofpath("BUS/CHAN/EQBAND/GAIN")};
  if (gain == nullptr || std::find(std::begin(gains), std::end(gains), gain->type) == std::end(gains))
    return nullptr;
  return siblingof(gain, "FREQUENCY");
}

// Reads pairs of a letter, a colon and a hex colour, separated by commas. The letter's place in
// letters picks the slot: with "fbFB", the text "b:000028, F:808080" sets slots 1 and 2 and leaves
// 0 and 3 as the caller filled them. Reading stops at the first malformed pair and keeps what was
// set before it, so the slots must hold their defaults on entry.
void graphcolours(const char* text, const char* letters, QRgb* slots, int count) {
  for (const char* q = text; q != nullptr && *q;) {
    if (q[0] == 0 || q[1] != ':') break;
    char* end = nullptr;
    const unsigned long x = std::strtoul(q + 2, &end, 16);
    // No digits were read: without this stop the pair would count as black.
    if (end == q + 2) break;
    if (const char* at = std::strchr(letters, q[0]); at != nullptr && q[0] != 0) {
      const int slot = static_cast<int>(at - letters);
      // Letters beyond count are read past but not stored, which keeps the write inside the
      // caller's array.
      if (slot < count) slots[slot] = rgbof(static_cast<uint32_t>(x & 0xffffff));
    }
    // Whatever follows the number up to the comma is skipped, so a second colour after a "~" has
    // no effect here.
    q = end;
    while (*q && *q != ',') ++q;
    if (*q == ',') ++q;
    while (*q == ' ' || *q == '\t') ++q;
  }
}

// ---- DRAWNCONTROL ----

DRAWNCONTROL::DRAWNCONTROL(QWidget* parent, VIEWOBJECT* w, CONTROLKIND k)
    : VIEWCONTROL(parent, w, k) {
  // Moves without a button reach the control too: they end its drags.
  setMouseTracking(true);
}

const SUBOBJECT_VIEW* DRAWNCONTROL::binding() const { return widget ? widget->binding : nullptr; }
AOBJECT* DRAWNCONTROL::bound() const {
  const SUBOBJECT_VIEW* b = binding();
  return b ? b->owner : nullptr;
}
// Quarter turns clockwise, 0 to 3; a control without its view object counts as unturned.
int DRAWNCONTROL::turns() const { return widget ? widget->orientation & 3 : 0; }

// The size the drawing code works in: a control 40 wide and 100 high on a quarter turn is drawn as
// 100 by 40.
QSize DRAWNCONTROL::unturnedsize() const { return turns() % 2 == 0 ? size() : size().transposed(); }

// Lets the drawing code use unturned coordinates. The turn is made about the control's centre, and
// the second shift uses the unturned size because width and height change places at odd turns.
// With a 40 by 100 control at turn 1, the drawing's origin lands on the top right corner, (40, 0).
void DRAWNCONTROL::turnpainter(QPainter& p) const {
  const int o = turns();
  if (o == 0) return;
  const QSize u = unturnedsize();
  p.translate(width() / 2.0, height() / 2.0);
  p.rotate(90.0 * o);
  p.translate(-u.width() / 2.0, -u.height() / 2.0);
}

// The part of a mouse movement that runs along the drawing's own x axis, which points right, down,
// left and up at turns 0 to 3. A movement of (3, 10) gives 3, 10, -3 and -10. It must agree with
// the rotation in turnpainter, or drags would run against the picture.
int DRAWNCONTROL::alongscreen(QPoint moved) const {
  switch (turns()) {
    case 1: return moved.y();
    case 2: return -moved.x();
    case 3: return -moved.y();
    default: return moved.x();
  }
}

// True means the picture was made anew and is blank, so the caller has to draw all of it before
// showing it or drawing changes into it.
bool DRAWNCONTROL::fitpicture() {
  if (picture.size() == size() && !picture.isNull()) return false;
  // At least one pixel each way: a QImage of zero size is null and no painter can be opened on it.
  picture = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  return true;
}

void DRAWNCONTROL::redraw() {
  // A drawing made before the binding was there (the factory sizes the control first)
  // lacks its colours and style: the first paint with the binding draws again.
  unbound = binding() == nullptr;
  drawall();
}

void DRAWNCONTROL::paintall() {
  // The result is not needed here, as a full drawing follows either way.
  fitpicture();
  redraw();
}

// The value is stored before drawing because the drawing code falls back on it while no object is
// bound. Drawing just the changes relies on a picture that already shows the previous state, so a
// fresh picture, or one drawn without the binding, is drawn in full instead.
void DRAWNCONTROL::setdrawnvalue(int32_t v) {
  value = v;
  if (fitpicture() || unbound) {
    redraw();
  } else {
    drawchanges();
  }
  repaintcontrol(this);
}

void DRAWNCONTROL::paintEvent(QPaintEvent*) {
  // The second test waits for the binding to arrive; testing unbound alone would redraw at each
  // paint for as long as there is none.
  if (fitpicture() || (unbound && binding() != nullptr)) redraw();
  QPainter p(this);
  p.drawImage(0, 0, picture);
}

void DRAWNCONTROL::resizeEvent(QResizeEvent* e) {
  VIEWCONTROL::resizeEvent(e);
  if (fitpicture()) redraw();
}

// ---- ASLIDER ----

ASLIDER::ASLIDER(QWidget* parent, VIEWOBJECT* w, int o, int32_t range)
    : QSlider(o % 2 == 0 ? Qt::Vertical : Qt::Horizontal, parent), widget(w), orientation(o & 3) {
  // Without focus the slider takes no keys away from the window it stands in.
  setFocusPolicy(Qt::NoFocus);
  setTickPosition(QSlider::NoTicks);
  // A range counts values, so 101 values give the positions 0 to 100; a range of 0 or less leaves
  // the single position 0.
  setRange(0, range > 0 ? range - 1 : 0);
  // Starts at the last position, which stands for the value 0: positions count down from the
  // maximum.
  setValue(range > 0 ? range - 1 : 0);
  // Position 0 (the value's maximum) at the top end: a vertical slider's minimum sits at
  // its bottom and a horizontal one's at its left unless inverted.
  setInvertedAppearance(orientation == 0 || orientation == 1);
  // paintEvent fills the whole rectangle first, so Qt need not clear it.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// Called by both the painting and the press, whichever comes first. It returns without marking the
// styles as read while the binding is missing, so a later call tries again.
void ASLIDER::readstyles() {
  const SUBOBJECT_VIEW* b = widget ? widget->binding : nullptr;
  // Read once the binding is there (the factory makes the control before it binds it).
  if (stylesread || b == nullptr) return;
  stylesread = true;
  const char* option = b && b->item ? b->item->text(ATTR_OPTION) : nullptr;
  // An M in the option text makes this a slider the mouse can move; without it presses are
  // swallowed and the slider just shows its value.
  dragmode = option != nullptr && std::strchr(option, 'M') != nullptr;
  const char* colours = b && b->item ? b->item->text(ATTR_COLOURS) : nullptr;
  // B gives the background, and so does the second colour of an F pair written with "~"; the later
  // one in the text wins. "F:00ff00~202020,B:101010" first sets 202020 and ends with 101010.
  for (const char* q = colours; q != nullptr && *q;) {
    if (q[1] != ':') break;
    char* end = nullptr;
    const unsigned long x = std::strtoul(q + 2, &end, 16);
    if (end == q + 2) break;
    if (q[0] == 'B') fill = QColor::fromRgb(rgbof(static_cast<uint32_t>(x & 0xffffff)));
    if (q[0] == 'F' && *end == '~') {
      char* second = nullptr;
      const unsigned long y = std::strtoul(end + 1, &second, 16);
      if (second == end + 1) break;
      fill = QColor::fromRgb(rgbof(static_cast<uint32_t>(y & 0xffffff)));
      end = second;
    }
    q = end;
    while (*q && *q != ',') ++q;
    if (*q == ',') ++q;
    while (*q == ' ') ++q;
  }
}

QColor ASLIDER::background() const { return fill; }

// Along the groove less the thumb, from the thumb's centre: the thumb stays under the
// cursor while dragged and both ends of the range can be reached.
double ASLIDER::fractionat(const QPoint& at) const {
  // The geometry is asked of the style with the same option and sub-controls as in paintEvent, so
  // that the position worked out matches the thumb drawn.
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  const bool vertical = orientation % 2 == 0;
  const int start = vertical ? groove.top() : groove.left();
  const int length = vertical ? groove.height() : groove.width();
  const int thumb = vertical ? handle.height() : handle.width();
  const int span = length - thumb;
  // A thumb as long as the groove leaves no way to travel; this also keeps the division below from
  // a zero.
  if (span <= 0) return 0.0;
  // Measured from the end of position 0: the top at 0, the right at 1, the bottom at 2, the
  // left at 3.
  const int along = vertical ? at.y() : at.x();
  // With a groove from 0 to 110 and a thumb of 10, the span is 100: y = 30 gives 30 - 5 = 25, so
  // 0.25 at orientation 0 and, counted from the bottom, 0.75 at orientation 2. A cursor beyond the
  // ends gives less than 0 or more than 1, which setfraction clamps.
  double offset = along - start - thumb / 2.0;
  if (orientation == 1 || orientation == 2) offset = span - offset;
  return offset / span;
}

void ASLIDER::setfraction(double f) {
  const int lo = minimum(), hi = maximum();
  if (!std::isfinite(f)) return;
  // The added 0.5 rounds to the nearest position: with positions 0 to 100, a fraction of 0.256
  // gives 26.1 and so position 26.
  const double raw = lo + (hi - lo) * f + 0.5;
  // Clamped while still a double, since converting a double outside int's range is undefined.
  const int pos = static_cast<int>(std::clamp(std::trunc(raw), static_cast<double>(lo),
                                              static_cast<double>(hi)));
  // Read before setValue so that a drag within one position sends nothing on. The value is the
  // position counted from the far end: 26 of 0 to 100 is sent as 74.
  const int previous = value();
  setValue(pos);
  if (pos != previous && widget != nullptr) widget->setvalue(hi - pos);
}

// Paints the channel, the lit part and then the thumb over both, so the order matters. lowatstart
// says that the value's 0 lies at the top or left end, which decides the side of the thumb that is
// lit.
void drawtrackbar(QPainter& p, const QRect& groove, const QRect& handle, bool vertical, bool lowatstart) {
  const QColor shadow(0x80, 0x80, 0x80), darkshadow(0x69, 0x69, 0x69), light(0xff, 0xff, 0xff),
      face(0xf0, 0xf0, 0xf0), lit(0x00, 0x78, 0xd7), channelface(0xff, 0xff, 0xff);
  // The channel runs between the thumb's two extreme centres, 6 pixels across, in the middle.
  const int half = (vertical ? handle.height() : handle.width()) / 2;
  const int across = 6;
  QRect channel;
  if (vertical) {
    // With a groove 110 long and a thumb of 10, half is 5 and the channel runs 100 pixels from 5:
    // exactly the way the thumb's centre travels.
    channel = QRect(groove.center().x() - across / 2, groove.top() + half, across, groove.height() - 2 * half);
  } else {
    channel = QRect(groove.left() + half, groove.center().y() - across / 2, groove.width() - 2 * half, across);
  }
  p.save();
  // The edges are one-pixel lines, which antialiasing could smear over two.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(channel, channelface);
  // Lit from the lowest value's end to the thumb's centre.
  const QPoint centre = handle.center();
  // Starts as the whole channel; just the edge at the thumb is moved, so the lit part keeps the
  // channel's thickness.
  QRect fill = channel;
  if (vertical) {
    if (lowatstart) fill.setBottom(centre.y()); else fill.setTop(centre.y());
  } else {
    if (lowatstart) fill.setRight(centre.x()); else fill.setLeft(centre.x());
  }
  // Cut to the channel, in case the thumb's centre lies outside it.
  p.fillRect(fill.intersected(channel), lit);
  // A rectangle's edges: one colour at the top and left, another at the bottom and right.
  auto edges = [&p](const QRect& r, const QColor& topleft, const QColor& bottomright) {
    p.setPen(topleft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, so the corners shared at the top right and bottom left take this colour.
    p.setPen(bottomright);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
  };
  edges(channel, shadow, light);  // sunken
  // Raised thumb: face, light at the top and left, two shadows at the bottom and right, and
  // a grip line across its middle.
  const QRect t = handle.adjusted(0, 0, -1, -1);
  p.fillRect(handle, face);
  edges(t.adjusted(1, 1, -1, -1), face, shadow);
  edges(t, light, darkshadow);
  p.setPen(shadow);
  if (vertical) {
    p.drawLine(t.left() + 3, centre.y(), t.right() - 3, centre.y());
  } else {
    p.drawLine(centre.x(), t.top() + 3, centre.x(), t.bottom() - 3);
  }
  p.restore();
}

void ASLIDER::paintEvent(QPaintEvent*) {
  // Comes before the background is chosen, since it sets both dragmode and the fill colour.
  readstyles();
  QPainter p(this);
  // A slider that follows the mouse draws as usual: its background in the brush its view
  // gives static controls. The colour of its colours text is the background of a slider
  // that only shows its value.
  const auto* view = dynamic_cast<const PWINDOW*>(parentWidget());
  if (dragmode && view != nullptr) {
    p.fillRect(rect(), view->staticbrush);
  } else {
    p.fillRect(rect(), fill);
  }
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  // The value's 0 (the last position) lies at the bottom, left, top and right end at the
  // orientations 0-3.
  drawtrackbar(p, groove, handle, orientation % 2 == 0, orientation == 1 || orientation == 2);
}

void ASLIDER::mousePressEvent(QMouseEvent* e) {
  e->accept();
  readstyles();
  if (!dragmode || e->button() != Qt::LeftButton) return;
  // A second press during a drag, by another press event or a double click, must not touch the
  // bound object again: one release ends the drag.
  if (dragging) return;
  dragging = true;
  if (touchpressing()) grabMouse();
  // The drag holds the fader as a finger on it does: the press touches the bound object
  // before the first position, the release lets it go after the last one.
  if (widget != nullptr) widget->press();
  // The press itself already moves the thumb to the cursor, without waiting for a move.
  setfraction(fractionat(e->position().toPoint()));
}

void ASLIDER::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void ASLIDER::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (dragging) setfraction(fractionat(e->position().toPoint()));
}

void ASLIDER::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (!dragging) return;
  // There is no test of the button: the first release that arrives ends the drag.
  dragging = false;
  releaseMouse();
  if (widget != nullptr) widget->release();
}

// Accepted without calling QSlider, so the wheel neither moves the thumb behind the bound object's
// back nor goes on to the parent. Keys are treated the same way below.
void ASLIDER::wheelEvent(QWheelEvent* e) { e->accept(); }
void ASLIDER::keyPressEvent(QKeyEvent* e) { e->accept(); }

// ---- KNOB ----

KNOB::KNOB(QWidget* parent, VIEWOBJECT* w, CONTROLKIND k) : DRAWNCONTROL(parent, w, k) {
  // The corners around the ellipse stay transparent, so what lies behind the knob has to be
  // painted first.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

AOBJECT* KNOB::partner() const { return eqfrequencyof(bound()); }

// Drawn and dragged as the screen shows it: on a turned view the needle and the drag
// direction must follow what the user sees.
void KNOB::drawall() {
  picture.fill(Qt::transparent);
  AOBJECT* o = bound();
  // The bound object's current value is drawn; the stored one serves while nothing is bound.
  const int32_t v = o ? o->getvalue() : value;
  const int32_t r = o ? o->range : 1;
  QPainter p(&picture);
  turnpainter(p);
  const int w = unturnedsize().width(), h = unturnedsize().height();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 128));
  p.drawEllipse(QRect(0, 0, w, h));
  int x = 0, y = 0;
  // The needle's end is worked out in the unturned size, as the painter already carries the turn.
  knobneedle(w, h, v, r, sweep, &x, &y);
  p.setPen(QPen(QColor(0, 255, 0), 2));
  p.drawLine(QPointF(w / 2.0, h / 2.0), QPointF(x, y));
}

// The left button turns the bound object and the right one its frequency partner. The value and
// place at the press are kept because each move is reckoned from them rather than from the move
// before, so rounding does not add up over a long drag. A press of the other button during a drag
// starts over with that button's object.
void KNOB::mousePressEvent(QMouseEvent* e) {
  e->accept();
  AOBJECT* o = bound();
  if (e->button() == Qt::LeftButton) {
    dragmode = 1;
    pressvalue = o ? o->getvalue() : 0;
  } else if (e->button() == Qt::RightButton) {
    dragmode = 2;
    AOBJECT* f = partner();
    pressvalue = f ? f->getvalue() : 0;
  } else {
    return;
  }
  pressx = e->position().toPoint().x();
  pressy = e->position().toPoint().y();
  if (touchpressing()) grabMouse();
}

void KNOB::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void KNOB::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (dragmode == 0) return;
  const bool left = (e->buttons() & Qt::LeftButton) != 0;
  const bool right = (e->buttons() & Qt::RightButton) != 0;
  // The button of this drag is up although no release ended it: the drag stops before this move
  // can change a value.
  if ((dragmode == 1 && !left) || (dragmode == 2 && !right)) {
    releaseMouse();
    dragmode = 0;
    return;
  }
  const SUBOBJECT_VIEW* b = binding();
  const auto* kb = dynamic_cast<const SUBOBJECT_VIEW_KNOB*>(b);
  // A knob binding has a factor of its own, which goes before the general one; without a binding
  // the factor is 0.
  const double factor = kb ? kb->knobfactor : b ? b->factor : 0.0;
  const int dx = alongscreen(e->position().toPoint() - QPoint(pressx, pressy));
  const int hw = unturnedsize().width() / 2;
  // An object of one value (or none) has nothing to turn to.
  AOBJECT* target = dragmode == 1 ? bound() : partner();
  if (target == nullptr || target->range <= 1) return;
  // The sweep belongs to the needle of the bound object, so a drag of the partner passes 0 for it.
  target->operate(knobdrag(dx, hw, target->range, factor, dragmode == 1 ? sweep : 0.0, pressvalue),
                  SRC_UI);
}

void KNOB::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (dragmode == 0) return;
  dragmode = 0;
  releaseMouse();
}

// ---- VUMETER ----

struct VUMETER::STATE {
  // One snapshot of all that a paint or a drag needs, made anew by state() so that both work from
  // the same measures. L and T are the unturned width and height, u the pixels per step of the
  // value, s the pixels from one segment to the next, g the first segment in the fore colour and p
  // the peak's segment.
  METERFORMAT format;
  int32_t v = 0, range = 1;
  int L = 0, T = 0;
  double u = 1.0;
  // Segments are drawn s - 1 pixels thick, so 2 is the least that still shows something.
  int s = 2;
  int g = 10;
  int p = 0;
  bool overload = false, dim = false, shown = true;
  QRgb fore = 0, back = 0;
};

VUMETER::VUMETER(QWidget* parent, VIEWOBJECT* w, CONTROLKIND k)
    : DRAWNCONTROL(parent, w, k), f(rgbof(0x00f0ff)), b(rgbof(0x000028)), F(f), B(b) {}

namespace {

// The PEAK and OVERLOAD siblings of the meters that have them.
struct METERSIBLINGS {
  int meter;
  const char* peak;
  const char* overload;
};
// The one entry without an overload sibling holds null there, which link() tests before its
// lookup.
constexpr METERSIBLINGS meters[] = {
    {typeofpath("WORK/CHAN/METER"), "PEAK", "OVERLOAD"},
    {typeofpath("ORV/CHAN/METER"), "PEAK", "OVERLOAD"},
    {typeofpath("ORV/CHAN/METERX"), "PEAKX", nullptr},
    {typeofpath("XPORT/METER/LEVEL"), "PEAK", "OVERLOAD"},
};
const METERSIBLINGS* siblingsof(const AOBJECT* o) {
  // Meters of other types, and a null object, give null and so get neither a peak nor an overload
  // object.
  for (const METERSIBLINGS& m : meters) {
    if (o != nullptr && o->type == m.meter) return &m;
  }
  return nullptr;
}

// A SELECT/FIELD/DIVERGE or SUB bar shows only for field types 3 and 4.
bool fieldtypehides(AOBJECT* type) {
  // A missing type object counts as 0 and therefore hides the bar.
  const int32_t t = type ? type->getvalue() : 0;
  return t != 3 && t != 4;
}

}  // namespace

void VUMETER::link() {
  const SUBOBJECT_VIEW* bind = binding();
  AOBJECT* o = bound();
  // Returns with linked still false, so state() tries again at the next paint or drag.
  if (bind == nullptr || o == nullptr) return;
  // The tree is complete once a binding exists: what the meter reads is found once.
  linked = true;
  // The item's own format text goes first; a missing or empty one falls back on the format of the
  // binding.
  const char* format = bind->item ? bind->item->text(ATTR_FORMAT) : nullptr;
  if (format == nullptr || !*format) format = bind->format;
  look.format = meterformat(format);
  const auto* vb = dynamic_cast<const SUBOBJECT_VIEW_VU*>(bind);
  look.g = vb ? vb->p1 : 10;
  look.meter = o->ismeter() ? dynamic_cast<AOBJECT_METER*>(o) : nullptr;
  if (const METERSIBLINGS* sib = siblingsof(o)) {
    look.peak = siblingof(o, sib->peak);
    look.overload = sib->overload ? siblingof(o, sib->overload) : nullptr;
  }
  // Formats beginning with G follow an ON object with the index of this meter's parent; while that
  // is 0, state() has the meter drawn in its dim colours.
  if (look.format.first == 'G' && o->parent != nullptr && thecore != nullptr) {
    static constexpr int dynon = typeofpath("SELECT/DYN/ON");
    look.dynon = thecore->getobject(dynon, o->parent->index);
  }
  static constexpr int diverge = typeofpath("SELECT/FIELD/DIVERGE");
  static constexpr int sub = typeofpath("SELECT/FIELD/SUB");
  if (o->type == diverge || o->type == sub) {
    look.fieldbar = true;
    look.fieldtype = siblingof(o, "TYPE");
  }
}

VUMETER::STATE VUMETER::state() {
  STATE s;
  if (!linked) link();
  AOBJECT* o = bound();
  s.format = look.format;
  // Read from the bound object at each call, so a paint shows its latest value even if
  // setdrawnvalue was given an older one.
  s.v = o ? o->getvalue() : value;
  s.range = o ? o->range : 1;
  if (look.dynon != nullptr) s.dim = look.dynon->getvalue() == 0;
  s.fore = s.dim ? F : f;
  s.back = s.dim ? B : b;
  s.g = look.g;
  if (look.meter != nullptr) s.p = look.meter->peak1;
  // In meter mode 2 the PEAK sibling takes the place of the meter's own peak1, for segment formats
  // with the letter a.
  if (s.format.segments() && s.format.second == 'a' && consolestate.metermode == 2 &&
      look.peak != nullptr) {
    s.p = look.peak->getvalue();
  }
  const int o4 = turns();
  // Settled: a half turn keeps the width and the height; the fills are turned by 180°.
  s.L = o4 == 0 || o4 == 2 ? width() : height();
  s.T = o4 == 0 || o4 == 2 ? height() : width();
  // A range of 1 or less would otherwise divide by zero in the next line.
  const int n = std::max(s.range - 1, 1);
  // With a height of 200 and a range of 41, each step of an upright meter is 200 / 40 = 5 pixels.
  s.u = (s.format.horizontal() ? s.L : s.T) / static_cast<double>(n);
  if (s.format.segments()) {
    // Rounds up to whole pixels: a step of 4.2 gives 5, and 5.0 stays 5.
    s.s = std::max(static_cast<int>(s.u + 0.99999), 2);
    s.overload = look.overload != nullptr && look.overload->getvalue() != 0;
  } else {
    // Bars have no peak: -1 equals no level from 0 up, so the comparisons in paint() do not hold
    // back a step for it.
    s.p = -1;
    if (look.fieldbar && fieldtypehides(look.fieldtype)) s.v = 0;
  }
  return s;
}

// Takes a rectangle in unturned coordinates and writes it straight into the picture's pixels. At
// turn 1 with L = 20 and T = 200, the strip at y = 195, 4 high and 20 wide, becomes x = 1, 4 wide
// and 20 high: the meter's foot lies at the left.
void VUMETER::fill(int x, int y, int w, int h, QRgb colour, int L, int T) {
  if (w <= 0 || h <= 0) return;
  QRect r;
  switch (turns()) {
    case 1: r = QRect(T - y - h, x, h, w); break;
    case 2: r = QRect(L - x - w, T - y - h, w, h); break;
    case 3: r = QRect(y, L - x - w, h, w); break;
    default: r = QRect(x, y, w, h); break;
  }
  // The loop below writes to memory without further checks, so this cut is what keeps it inside
  // the picture.
  r = r.intersected(picture.rect());
  if (r.isEmpty()) return;
  // The format has four bytes a pixel, which turns the line length in bytes into a step in pixels.
  const int stride = picture.bytesPerLine() / 4;
  auto* bits = reinterpret_cast<QRgb*>(picture.bits());
  for (int row = r.top(); row <= r.bottom(); ++row) {
    std::fill_n(bits + row * stride + r.left(), r.width(), colour);
  }
}

// Draws the difference between the last state drawn and the present one, unless full is set or a
// dimming or ended overload calls for a fresh start. The last level, peak, overload and dim state
// must therefore match what the picture shows; changing the picture elsewhere without resetting
// them would leave stale segments.
void VUMETER::paint(bool full) {
  fitpicture();
  if (!coloursread && binding() != nullptr) {
    coloursread = true;
    const SUBOBJECT_VIEW* bind = binding();
    // Starts from the present colours, so letters missing from the text keep them. The order must
    // match the letters "fbFB".
    QRgb slots[4] = {f, b, F, B};
    graphcolours(bind && bind->item ? bind->item->text(ATTR_COLOURS) : nullptr, "fbFB", slots, 4);
    f = slots[0], b = slots[1], F = slots[2], B = slots[3];
  }
  const STATE s = state();
  const int L = s.L, T = s.T;
  // Turning the overload strip off clears what it covered: the top segments are drawn
  // again by a full paint.
  if (full || s.dim != lastdim || (lastoverload && !s.overload)) {
    fill(0, 0, L, T, s.back, L, T);
    // With the level and peak back at 0, the code below sees a rise from nothing and draws the
    // whole meter again.
    lastlevel = lastpeak = 0;
    lastoverload = false;
    lastdim = s.dim;
  }
  const bool seg = s.format.segments();
  auto segment = [&](int i, QRgb colour) {
    // Counted from the foot: with T = 200 and u = 5, segment 1 covers the rows 195 to 198 and
    // leaves 199 as the gap. Segment 0 would start at row 200, outside the picture, so fill()
    // drops it and a peak of 0 shows nothing.
    fill(0, static_cast<int>(T - i * s.u), L, s.s - 1, colour, L, T);
  };
  // With g = 10 the segments 1 to 9 are green and those from 10 up take the fore colour.
  auto levelcolour = [&](int i) { return i < s.g ? GREEN : s.fore; };
  auto bar = [&](int from, int to, QRgb colour) {
    if (to <= from) return;
    const double a = from * s.u, z = to * s.u;
    if (s.format.centred()) {
      // A centred bar grows both ways, so a change is two mirrored strips. With L = 200 and a
      // change from 40 to 60 pixels, they run from 120 to 130 and from 70 to 80.
      const int x0 = static_cast<int>((a + L) / 2), x1 = static_cast<int>((L + z) / 2);
      fill(x0, 0, x1 - x0, T, colour, L, T);
      const int y0 = static_cast<int>((L - z) / 2), y1 = static_cast<int>((L - a) / 2);
      fill(y0, 0, y1 - y0, T, colour, L, T);
    } else if (s.format.horizontal()) {
      // Each end is cut to whole pixels on its own, not the width: the next strip then starts
      // exactly where this one stopped, without a gap or an overlap.
      fill(static_cast<int>(a), 0, static_cast<int>(z) - static_cast<int>(a), T, colour, L, T);
    } else if (s.format.downward()) {
      fill(0, static_cast<int>(a), L, static_cast<int>(z) - static_cast<int>(a), colour, L, T);
    } else {
      const int top = static_cast<int>(T - z), bottom = static_cast<int>(T - a);
      fill(0, top, L, bottom - top, colour, L, T);
    }
  };
  const int A = lastlevel, v = s.v, p = s.p;
  bool overdrawn = false;
  if (A < v) {
    // The segment that holds the peak is left out, as it is painted red further down. A rise from
    // 5 to 8 with the peak at 8 draws 6 and 7 here.
    const int top = v == p ? v - 1 : v;
    if (seg) {
      for (int i = A + 1; i <= top; ++i) segment(i, levelcolour(i));
      // Notes that the loop has painted over the old peak's segment, so that it is neither
      // restored twice nor left without its red.
      overdrawn = A < lastpeak && lastpeak <= top;
    } else {
      bar(A, v, s.fore);
    }
  } else if (v < A) {
    // On a fall, a peak standing at the old level keeps its red segment: from 8 to 3 with the peak
    // at 8, the segments 4 to 7 are cleared.
    const int top = A == p ? A - 1 : A;
    if (v < top) {
      if (seg) {
        for (int i = v + 1; i <= top; ++i) segment(i, s.back);
      } else {
        bar(v, top, s.back);
      }
    }
    overdrawn = v < lastpeak && lastpeak <= top;
  }
  if (seg) {
    if (p != lastpeak) {
      // The old peak's segment goes back to what belongs there: background above the level, the
      // level's colour at or below it.
      if (!overdrawn) segment(lastpeak, v < lastpeak ? s.back : levelcolour(lastpeak));
      segment(p, RED);
    } else if (overdrawn) {
      // The peak has not moved, but its segment was just painted over and needs its red again.
      segment(p, RED);
    }
    if (s.overload) {
      // Comes last, as the strip lies over the top segments.
      fill(0, 0, L, s.s - 1, WHITE, L, T);
    } else if (lastoverload) {
      fill(0, 0, L, s.s - 1, s.back, L, T);
    }
  }
  // The snapshot becomes the base of the next difference.
  lastlevel = v;
  lastpeak = p;
  lastoverload = s.overload;
}

// Sets the bound object from the cursor's place, measured along the meter in its unturned
// direction. It does nothing unless the nometerdrop option is set, and nothing on a field bar that
// is hidden.
void VUMETER::drag(int x, int y) {
  if (!consoleoptions.nometerdrop) return;
  AOBJECT* o = bound();
  if (o == nullptr) return;
  const STATE s = state();
  if (look.fieldbar && fieldtypehides(look.fieldtype)) return;
  const int L = s.L, T = s.T;
  int pos = 0, len = 0;
  const int o4 = turns();
  if (s.format.horizontal()) {
    pos = o4 == 0 ? x : o4 == 1 ? y : o4 == 2 ? L - x : L - y;
    len = L;
  } else {
    // Counted from the foot, wherever the turn puts it: with T = 200 and no turn, y = 150 gives
    // 50. The cases mirror those in fill().
    pos = o4 == 0 ? T - y : o4 == 1 ? x : o4 == 2 ? y : T - x;
    len = T;
  }
  o->change(meterdragvalue(s.format, pos, len, o->range), SRC_UI);
}

// The press touches the object but changes no value; that begins with the first move.
void VUMETER::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  dragging = 1;
  if (touchpressing()) grabMouse();
  if (widget != nullptr) {
    if (thecore != nullptr) thecore->viewpressed(this, widget);
    widget->press();
  }
}

void VUMETER::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void VUMETER::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (dragging == 0) return;
  if ((e->buttons() & Qt::LeftButton) != 0) {
    drag(e->position().toPoint().x(), e->position().toPoint().y());
  } else {
    releaseMouse();
    dragging = 0;
  }
}

void VUMETER::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  // Releasing another button leaves the drag going while the left one is held.
  if (dragging == 0 || e->button() != Qt::LeftButton) return;
  dragging = 0;
  releaseMouse();
}

// ---- EQDISPLAY ----

EQDISPLAY::EQDISPLAY(QWidget* parent, VIEWOBJECT* w, CONTROLKIND k) : DRAWNCONTROL(parent, w, k) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

AOBJECT* EQDISPLAY::frequency() const { return eqfrequencyof(bound()); }

// Works out once the corner points of 15 spokes, 15 degrees apart, at 10 distances from the
// centre; drawall() then picks its shapes from these tables. Spokes run from -1 to 13, so the
// tables are indexed one higher.
void EQDISPLAY::buildgeometry() {
  constexpr double DEG = 0.0174532925;
  const double rx = unturnedsize().width() / 2.0, ry = unturnedsize().height() / 2.0;
  const auto* b = dynamic_cast<const SUBOBJECT_VIEW_EQ*>(binding());
  const double a = b ? b->ioffset : 0;
  auto at = [&](double deg) {
    return QPoint(static_cast<int>(rx + rx * std::cos(deg * DEG)),
                  static_cast<int>(ry - rx * std::sin(deg * DEG)));
  };
  piestart = at(a - 15);
  pieend = at(a + 195);
  for (int i = -1; i <= 13; ++i) {
    const double t = (a + 15.0 * i) * DEG;
    for (int j = 0; j < 10; ++j) {
      // Entries 0 to 7 are the steps of the bar, from 0.3 to about 0.81 of the radius. Entries 8
      // and 9 bound the wider outer mark, which starts where the bar ends and reaches 0.95.
      const int k = j <= 7 ? j : j == 8 ? 7 : 9;
      const double f = 0.3 + 0.0722222222222222 * k;
      const double g = j <= 7 ? 0.1 : 0.15;
      const double cx = rx + f * rx * std::cos(t), cy = ry - f * rx * std::sin(t);
      // A step at right angles to the spoke; adding and subtracting it gives the two sides. The
      // signs allow for the screen's y axis pointing down.
      const double ox = g * rx * std::sin(t), oy = g * rx * std::cos(t);
      plus[i + 1][j] = QPoint(static_cast<int>(cx + ox - 0.5), static_cast<int>(cy + oy - 0.5));
      minus[i + 1][j] = QPoint(static_cast<int>(cx - ox - 0.5), static_cast<int>(cy - oy - 0.5));
    }
  }
  // The start angle is the binding's: a ring made before the binding is made again.
  geometryready = b != nullptr;
}

// Drawn and dragged as the screen shows it, like the knob, on turned views too.
void EQDISPLAY::drawall() {
  picture.fill(Qt::transparent);
  if (!geometryready) buildgeometry();
  const auto* b = dynamic_cast<const SUBOBJECT_VIEW_EQ*>(binding());
  AOBJECT* o = bound();
  const int32_t v = o ? o->getvalue() : value;
  const int32_t range = o ? o->range : 1;
  const int32_t mid = range / 2;
  // The number of bar steps to draw for the value, used below as an index into the spoke tables.
  const int k = eqdialbar(v, range);
  AOBJECT* f = frequency();
  const int steps = b ? b->p1 : 13;
  const int first = b ? b->p2 : 0;
  // The dial shows 13 steps beginning at first. Without a frequency object the mark goes to 13,
  // one place past them, where no bar is drawn.
  const int pos = f ? eqdialposition(f->getvalue(), f->range, steps, first) : 13;
  const double a = b ? b->ioffset : 0;

  QPainter p(&picture);
  turnpainter(p);
  p.setPen(Qt::NoPen);
  const QColor navy(0, 0, 128), red(255, 0, 0), green(0, 255, 0), yellow(255, 255, 0),
      olive(96, 96, 0);
  p.setBrush(navy);
  // drawPie counts in sixteenths of a degree. The 210 degrees are the 14 gaps of 15 degrees
  // between spokes -1 and 13.
  p.drawPie(QRect(QPoint(0, 0), unturnedsize()), static_cast<int>(std::lround((a - 15) * 16)), 210 * 16);
  // Fills the piece of a spoke between two distances; at is the spoke's number from -1 to 13.
  auto quad = [&](int at, int j0, int j1, const QColor& c) {
    const int i = at + 1;
    const QPoint pts[4] = {plus[i][j0], plus[i][j1], minus[i][j1], minus[i][j0]};
    p.setBrush(c);
    p.drawPolygon(pts, 4);
  };
  // The end marks tell that there are steps outside the 13 shown: with 31 steps from 10 both
  // appear, with 13 steps from 0 neither does.
  if (first > 0) quad(13, 8, 9, navy);
  if (first + 13 < steps) quad(-1, 8, 9, navy);
  const double rx = unturnedsize().width() / 2.0, ry = unturnedsize().height() / 2.0;
  // The hub has a radius of 0.29 against the bar's start at 0.3, so the two do not run into each
  // other.
  const int l = static_cast<int>(0.71 * rx + 1), t = static_cast<int>(ry - 0.29 * rx + 2);
  const int r = static_cast<int>(1.29 * rx), bt = static_cast<int>(ry + 0.29 * rx);
  p.setBrush(olive);
  p.drawEllipse(QRect(l, t, r - l, bt - t));
  if (pos >= 0 && pos <= 12 && k > 0) quad(pos, 0, k, v < mid ? red : green);
  // The mark is drawn at the middle value too, in yellow: there it still shows the frequency.
  quad(pos, 8, 9, v == mid ? yellow : v < mid ? red : green);
}

// As on the knob, the left button drags the gain and the right one the frequency, each from its
// value at the press.
void EQDISPLAY::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() == Qt::LeftButton) {
    dragmode = 1;
    AOBJECT* o = bound();
    pressvalue = o ? o->getvalue() : 0;
  } else if (e->button() == Qt::RightButton) {
    dragmode = 2;
    AOBJECT* f = frequency();
    pressvalue = f ? f->getvalue() : 0;
  } else {
    return;
  }
  pressx = e->position().toPoint().x();
  pressy = e->position().toPoint().y();
  if (touchpressing()) grabMouse();
}

void EQDISPLAY::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void EQDISPLAY::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  if (dragmode == 0) return;
  // Just the button that started the drag counts; the other one being held does not keep it alive.
  const bool held = (e->buttons() & (dragmode == 1 ? Qt::LeftButton : Qt::RightButton)) != 0;
  if (!held) {
    releaseMouse();
    dragmode = 0;
    return;
  }
  const int dx = alongscreen(e->position().toPoint() - QPoint(pressx, pressy));
  const int hw = unturnedsize().width() / 2;
  if (dragmode == 1) {
    AOBJECT* o = bound();
    const SUBOBJECT_VIEW* b = binding();
    if (o != nullptr) o->operate(eqdialdrag(dx, b ? b->ifactor : 0, hw, o->range, pressvalue), SRC_UI);
    return;
  }
  AOBJECT* f = frequency();
  if (f == nullptr) return;
  // The frequency moves by the factor of its own first view, not by the dial's, which belongs to
  // the gain. If no view shows the frequency, the step is 1.
  double step = 1.0;
  for (SUBOBJECT* s = f->subobjects; s != nullptr; s = s->next) {
    if (s->isview()) {
      step = static_cast<SUBOBJECT_VIEW*>(s)->factor;
      break;
    }
  }
  f->operate(eqdialdrag(dx, step, hw, f->range, pressvalue), SRC_UI);
}

void EQDISPLAY::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (dragmode == 0) return;
  dragmode = 0;
  releaseMouse();
}
