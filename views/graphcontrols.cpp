// The EQ graph, the dynamics graph and the surround panner.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "objects/casts.h"
#include "objects/pots.h"
#include "views/drawncontrols.h"
#include "views/textcontrols.h"

namespace {

// Set through setviewdevelopertest. EQGRAPH::mousePressEvent compares it with EQGRAPH_DEVTEST, and
// a press reaches the widget only while the two are equal.
int developertest = 0;

// Forces the alpha byte to 255, so a colour stored without alpha still paints: 0x00112233 becomes
// 0xff112233.
QColor opaque(QRgb c) { return QColor::fromRgb(c | 0xff000000u); }

// The graphs' label font: the default face at 7 points (96 dots per inch).
QFont labelfont() {
  // 7 points at 96 dots per inch are 7 * 96 / 72 = 9.33 pixels, cut to 9. A size given in pixels
  // does not change with the screen's resolution, which keeps the label offsets in the drawing
  // code valid.
  QFont f(TEXT_DEFAULTFACE);
  f.setPixelSize(9);
  return f;
}

// The image named by a cursor attribute, its number from its first digit run.
void cursorof(const SUBOBJECT_VIEW* b, int* number, int* w, int* h, QImage* image) {
  // The width doubles as the load state: callers look the cursor up while it is 0, and this
  // function stores either -1 or the width of a real picture. A failed lookup is therefore not
  // repeated at every drawing. With no attribute text, only the width is written; number, height
  // and image keep what they had.
  const char* text = b && b->item ? b->item->text(ATTR_CURSOR) : nullptr;
  if (text == nullptr) {
    *w = -1;
    return;
  }
  // Parsing starts at the first digit, wherever it stands in the name; a name without digits gives
  // number 0.
  const char* d = text;
  while (*d && !(*d >= '0' && *d <= '9')) ++d;
  *number = *d ? decimal32(d) : 0;
  const QImage& found = skinimage(text, 0);
  if (image != nullptr) *image = found;
  // A name that names no picture leaves no marker.
  *w = found.isNull() ? -1 : found.width();
  *h = found.isNull() ? 0 : found.height();
}

// The value of an object through its value table when it has one (truncated).
int32_t tablevalue(AOBJECT* o) {
  if (o == nullptr) return 0;
  const int32_t v = o->getvalue();
  return o->table != nullptr ? o->table->get(v) : v;
}

}  // namespace

void setviewdevelopertest(int number) { developertest = number; }

// ---- EQGRAPH ----

EQGRAPH::EQGRAPH(QWidget* parent, VIEWOBJECT* w, CONTROLKIND k) : DRAWNCONTROL(parent, w, k) {}

void EQGRAPH::loadbackground(const char* name, int width, int height) {
  backgroundname = name ? name : "";
  // Looked up (and turned) once so the cache holds it; the graph does not draw it.
  if (name != nullptr) (void)skinimage(backgroundname, turns());
  logicalwidth = width;
  logicalheight = height;
}

namespace {

// The packed curve colours, filled by position from colours 1 to 5, so the order here must follow
// the letters after B in "BLGCSa". drawband marks the selected band's number with C and writes the
// other numbers in S.
struct EQPENS {
  QRgb L, G, C, S, a;
};

// One band's curve, label and share of the sum; stroke with pen (null: computed only).
void drawband(QPainter& p, const EQGRAPHBAND& band, int b, int sel, int W, int H, int o,
              const QColor* pen, std::vector<double>* sum, const EQPENS& c, const QFont& font) {
  // The band's settings are limited on local copies, so the core's table stays as it was. The
  // negated comparison also catches a NaN, which fails every comparison: it ends at EQ_LOWEST here
  // and at -24 for the gain below.
  double f0 = band.frequency;
  if (!(f0 >= EQ_LOWEST)) f0 = EQ_LOWEST;
  if (f0 > EQ_HIGHEST) f0 = EQ_HIGHEST;
  double g = band.gain;
  if (!(g >= -24.0)) g = -24.0;
  if (g > 24.0) g = 24.0;
  const int type = std::clamp(band.type, 0, 4);
  // The band's type counts the opposite way to the kind eqresponse takes: type 0 is kind 4 and
  // type 4 is kind 0. Kind 2 alone uses the band's own q; the others get 1 / sqrt(2), about 0.707.
  // Kinds 0 and 4 ignore the stored gain.
  static constexpr int kinds[5] = {4, 3, 2, 1, 0};
  const int kind = kinds[type];
  const double q = kind == 2 ? band.q : 1.0 / std::sqrt(2.0);
  if (kind == 0 || kind == 4) g = 0.0;
  // A cut of kind 2 is computed as the boost of the same size and negated afterwards, which makes
  // the two exact mirror images: a gain of -6 runs with level 6, and a response of 6 is then drawn
  // and summed as -6.
  const bool mirror = kind == 2 && g < 0;
  const double level = mirror ? -g : g;
  const int n = eqsweepcount(W);
  QPolygonF line;
  // One place more than the sweep has points, for the exact centre point that a kind 2 band
  // inserts below.
  line.reserve(n + 1);
  bool labelled = false;
  for (int i = 0; i < n; ++i) {
    const double fi = eqsweepfrequency(i, n);
    // Spreads the n sweep points over the whole width: i = 0 falls on x 0 and i = n - 1 on x W -
    // 1.
    const double xi = static_cast<double>(i) * (W - 1) / (n - 1);
    const double r = eqresponse(fi, kind, f0, q, level);
    // Runs once, at the first sweep point at or above the band's frequency. For kind 2 the exact
    // peak joins the line here, between its neighbours in x order; otherwise the curve could pass
    // the peak between two sweep points and look too low.
    if (!labelled && fi >= f0) {
      labelled = true;
      const double x0 = eqx(f0, W), yg = eqwarp(g, H);
      int ty = 0;
      if (kind == 2) {
        line << QPointF(x0, yg);
        // y grows downwards, so a peak in the lower half gets its number below the curve and one
        // in the upper half above it. With H 101 the middle is 50: a peak at 50 puts the number at
        // 56, one at 20 puts it at 8.
        ty = yg >= (H - 1) / 2.0 ? static_cast<int>(yg + 6) : static_cast<int>(yg - 12);
      } else {
        const double here = std::isfinite(r) ? eqwarp(r, H) : eqwarp(0, H);
        ty = static_cast<int>(here - 14);
      }
      p.setFont(font);
      // The selected band's number stands in black on a filled disc. The brush is removed again
      // after the disc.
      if (b == sel) {
        p.setPen(Qt::NoPen);
        p.setBrush(opaque(c.C));
        const QPointF at = o == 3 ? QPointF(x0 - 3, ty) : QPointF(x0 - 4, ty - 1);
        p.drawEllipse(QRectF(at, QSizeF(10, 10)));
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::black);
      } else {
        p.setPen(opaque(c.S));
      }
      p.drawText(QRectF(static_cast<int>(x0 - 3), ty, 40, 20), Qt::AlignLeft | Qt::AlignTop,
                 QString::number(b + 1));
    }
    // A response that is not finite is left out of both curve and sum; a single one added to the
    // sum would spoil the total at that point. The polyline then joins the neighbouring points
    // directly.
    if (!std::isfinite(r)) continue;
    const double y = eqwarp(mirror ? -r : r, H);
    // A band that is off still gets its curve and number, but adds nothing to the total.
    if (band.on != 0 && sum != nullptr) (*sum)[i] += mirror ? -r : r;
    line << QPointF(xi, y);
  }
  if (pen != nullptr && line.size() > 1) {
    p.setPen(QPen(*pen, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
  }
}

}  // namespace

// Builds the cached picture that drawgraph copies under the curves. The turn and the colour state
// it was made with are stored beside it, because drawgraph compares them to decide when the cache
// is stale.
void EQGRAPH::drawgrid(int W, int H, int o) {
  grid = QImage(picture.size(), QImage::Format_ARGB32_Premultiplied);
  grid.fill(opaque(colours[0]));
  gridturn = o;
  gridparsed = coloursparsed;
  QPainter p(&grid);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  turnpainter(p, o);
  p.setPen(QPen(opaque(colours[2]), 1));
  static constexpr double levels[11] = {-48, -24, -12, -6, -3, 0, 3, 6, 12, 24, 48};
  static constexpr double freqs[28] = {20,   30,   40,   50,   60,   70,   80,    90,   100,  200,
                                       300,  400,  500,  600,  700,  800,  900,   1000, 2000, 3000,
                                       4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000};
  for (double l : levels) {
    const int y = static_cast<int>(eqwarp(l, H));
    p.drawLine(QPointF(0, y), QPointF(W - 1, y));
  }
  // A second horizontal line just above the middle, which thickens the zero line: with H 101 it
  // lies at 49.
  const int zero2 = static_cast<int>((H - 1) / 2.0 - 1);
  p.drawLine(QPointF(0, zero2), QPointF(W - 1, zero2));
  for (double f : freqs) {
    const int x = static_cast<int>(eqx(f, W));
    p.drawLine(QPointF(x, 0), QPointF(x, H - 1));
  }
  p.setFont(labelfont());
  p.setPen(opaque(colours[5]));
  // A label that would cover one drawn before it is left out, so that a low graph shows
  // fewer decibel labels rather than labels on top of one another.
  std::vector<QRectF> placed;
  // Draws a number only if its text box touches no box placed before, so the order of the calls is
  // the order of priority. The frequency labels are placed first, and a decibel label that meets
  // one of them is dropped.
  auto label = [&](int x, int y, int number) {
    const QString text = QString::number(number);
    const QRectF box = p.boundingRect(QRectF(x, y, 60, 20), Qt::AlignLeft | Qt::AlignTop, text);
    for (const QRectF& other : placed)
      if (box.intersects(other)) return;
    placed.push_back(box);
    p.drawText(QRectF(x, y, 60, 20), Qt::AlignLeft | Qt::AlignTop, text);
  };
  for (int f : {20, 100, 1000, 10000}) {
    label(static_cast<int>(eqx(f, W)), static_cast<int>((H - 1) / 2.0) + (o == 3 ? 0 : 2), f);
  }
  // The ends of the scale first, then the levels from 0 outwards.
  static constexpr double labelled[10] = {48, -48, 3, -3, 6, -6, 12, -12, 24, -24};
  for (double l : labelled) {
    const double y = eqwarp(l, H);
    int at = 0;
    // Below 161 pixels the offsets shrink. On a higher graph, labels stand outside their line,
    // seen from zero, except 48 and -48, which are moved inwards to stay on the picture.
    if (H < 161) {
      at = l > 0 ? static_cast<int>(y) : static_cast<int>(y - 7);
    } else if (l > 0) {
      at = l == 48 ? static_cast<int>(y + 2) : static_cast<int>(y - 10);
    } else {
      at = l == -48 ? static_cast<int>(y - 10) : static_cast<int>(y + 2);
    }
    label(2, at, static_cast<int>(l));
  }
}

void EQGRAPH::turnpainter(QPainter& p, int o) const {
  // Pixel centres on whole numbers, as the lines' coordinates are given.
  p.translate(0.5, 0.5);
  // The logical frame turned onto the client area: its top left goes to the client's top
  // right (a quarter), bottom right (a half) or bottom left (three quarters).
  p.rotate(90.0 * o);
  // Qt applies the last transformation to a point first, so these shifts are in the logical frame.
  // For a quarter turn on a client 100 wide, logical (0, 0) is shifted to (0, -99) and then
  // rotated to (99, 0), the top right corner.
  switch (o) {
    case 1: p.translate(0, -(width() - 1)); break;
    case 2: p.translate(-(width() - 1), -(height() - 1)); break;
    case 3: p.translate(-(height() - 1), 0); break;
    default: break;
  }
}

// Draws in layers: grid, band curves with their numbers, total, and the selected band on top. The
// grid appears even when no EQ graph object is bound; the curves need one.
void EQGRAPH::drawgraph() {
  const SUBOBJECT_VIEW* b = binding();
  // The colours are read once, but not before a binding exists. A grid drawn earlier has
  // gridparsed false and is therefore drawn again when the real colours arrive.
  if (!coloursparsed && b != nullptr) {
    coloursparsed = true;
    graphcolours(b->item ? b->item->text(ATTR_COLOURS) : nullptr, "BLGCSa", colours, 8);
  }
  if (cursorwidth == 0 && b != nullptr) cursorof(b, &cursornumber, &cursorwidth, &cursorheight, nullptr);
  static constexpr int eqexist = typeofpath("SELECT/EQEXIST");
  AOBJECT* exist = thecore != nullptr ? thecore->getobject(eqexist) : nullptr;
  const int o = turns();
  // Without the EQ, the background alone.
  if (thecore == nullptr || (exist != nullptr && exist->getvalue() == 0)) {
    picture.fill(opaque(colours[0]));
    return;
  }
  const int cw = width(), ch = height();
  // W and H are the logical size: a quarter or three quarter turn swaps the client's sides, and
  // the code after turnpainter draws as if unturned.
  const int W = o % 2 == 0 ? cw : ch, H = o % 2 == 0 ? ch : cw;
  // The grid and its labels change only with the size, the turn and the colours: drawn
  // once, then copied under every drawing of the curves.
  if (grid.size() != picture.size() || gridturn != o || gridparsed != coloursparsed) {
    drawgrid(W, H, o);
  }
  // The curves are painted on a copy, so the cached grid stays free of them.
  picture = grid.copy();
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  turnpainter(p, o);
  const EQPENS c{colours[1], colours[2], colours[3], colours[4], colours[5]};
  const QFont font = labelfont();
  static constexpr int graphtype = typeofpath("SELECT/EQGRAPH");
  AOBJECT* owner = bound();
  if (owner == nullptr || owner->type != graphtype) return;
  const int n = eqsweepcount(W);
  std::vector<double> sum(n, 0.0);
  static constexpr int bandtype = typeofpath("SELECT/EQBAND");
  const int count = std::min(thecore->countobjects(bandtype), EQGRAPH_BANDS);
  const int sel = thecore->eqbandsel.load(std::memory_order_relaxed);
  const QColor lpen = opaque(c.L), cpen = opaque(c.C);
  // The selected band gets no pen in this pass but still adds its share to the sum. It is stroked
  // after the total, so that it lies on top, and that second call passes no sum, which keeps it
  // from being counted twice.
  for (int band = 0; band < count; ++band) {
    drawband(p, thecore->eqbands[band], band, sel, W, H, o, band == sel ? nullptr : &lpen, &sum, c,
             font);
  }
  QPolygonF total;
  total.reserve(n);
  for (int i = 0; i < n; ++i) {
    total << QPointF(static_cast<double>(i) * (W - 1) / (n - 1), eqwarp(sum[i], H));
  }
  p.setPen(QPen(opaque(c.S), 2));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(total);
  // The selection may lie outside the bands, so it is checked before it indexes the table. A
  // selected band that is off is stroked in the ordinary band colour.
  if (sel >= 0 && sel < count) {
    const EQGRAPHBAND& band = thecore->eqbands[sel];
    drawband(p, band, sel, sel, W, H, o, band.on != 0 ? &cpen : &lpen, nullptr, c, font);
  }
}

// The second letter of the format chooses the action, so a format shorter than two letters does
// nothing more. The drag is noted before that test, and the release handler ends it in either
// case.
void EQGRAPH::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  drag = 1;
  if (touchpressing()) grabMouse();
  const SUBOBJECT_VIEW* b = binding();
  const char* format = b && b->item ? b->item->text(ATTR_FORMAT) : nullptr;
  if (format == nullptr || std::strlen(format) < 2) return;
  if (format[1] == 'B' && developertest == EQGRAPH_DEVTEST && widget != nullptr) {
    ++presses;
    widget->press();
  }
  // 'M', and 'B' otherwise, go to the point handler, which does nothing.
}

void EQGRAPH::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void EQGRAPH::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  // Ends a drag whose release never arrived here: a move without the left button held shows that
  // it is over.
  if (drag != 0 && (e->buttons() & Qt::LeftButton) == 0) {
    drag = 0;
    releaseMouse();
  }
}

void EQGRAPH::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (drag == 0) return;
  drag = 0;
  releaseMouse();
}

// ---- DYNGRAPH ----

DYNGRAPH::DYNGRAPH(QWidget* parent, VIEWOBJECT* w, CONTROLKIND k) : DRAWNCONTROL(parent, w, k) {}

// Draws in stages and stops at the first one that lacks data: background alone for a bad unit or
// kind 0, axes alone when dynsegments gives no curve. A binding of another class counts as none,
// leaving unit 0 and a scale from -100 to 0.
void DYNGRAPH::drawgraph() {
  const auto* b = dynamic_cast<const SUBOBJECT_VIEW_DYNPIC*>(binding());
  if (!coloursparsed && b != nullptr) {
    coloursparsed = true;
    graphcolours(b->item ? b->item->text(ATTR_COLOURS) : nullptr, "BGrw", colours, 8);
  }
  picture.fill(opaque(colours[0]));
  const int unit = b ? b->p1 : 0;
  if (thecore == nullptr || unit < 0 || unit >= DYNGRAPH_UNITS) return;
  const DYNGRAPHUNIT& u = thecore->dynunits[unit];
  if (u.kind == 0) return;
  const double m0 = b ? b->p2 : -100.0, m1 = b ? b->p3 : 0.0;
  const int wd = width(), ht = height(), o = turns();
  const int W = o % 2 == 0 ? wd : ht, H = o % 2 == 0 ? ht : wd;
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(0.5, 0.5);
  p.rotate(90.0 * o);
  switch (o) {
    case 1: p.translate(0, 1 - wd); break;
    case 2: p.translate(-wd, -ht); break;
    case 3: p.translate(-ht, 0); break;
    default: break;
  }
  int x0 = 0, y0 = 0;
  if (!dynaxes(m0, m1, W, H, &x0, &y0)) return;
  p.setPen(QPen(opaque(colours[1]), 1));
  p.drawLine(QPointF(0, y0), QPointF(W, y0));
  p.drawLine(QPointF(x0, 0), QPointF(x0, H));
  DYNSEGMENTS s;
  if (!dynsegments(u.kind, u.threshold, u.inputgain, u.outputgain, u.ratio, m0, m1, W, H, &s))
    return;
  const QColor w = opaque(colours[3]), r = opaque(colours[2]);
  // wfirst tells which of the two segments takes colour w; the other one takes r.
  p.setPen(QPen(s.wfirst ? w : r, 1));
  p.drawLine(QPointF(s.x[0], s.y[0]), QPointF(s.x[1], s.y[1]));
  p.setPen(QPen(s.wfirst ? r : w, 1));
  p.drawLine(QPointF(s.x[2], s.y[2]), QPointF(s.x[3], s.y[3]));
}

// ---- PANGRAPH ----

PANGRAPH::PANGRAPH(QWidget* parent, VIEWOBJECT* w, CONTROLKIND k) : DRAWNCONTROL(parent, w, k) {}

// The size is that of one frame, not of the whole strip; drawgraph uses it to count the frames and
// to cut one out.
void PANGRAPH::loadbackground(const char* name, int width, int height) {
  backgroundname = name ? name : "";
  if (name != nullptr) (void)skinimage(backgroundname, turns());
  framewidth = width;
  frameheight = height;
}

void PANGRAPH::loadcursor() { cursorof(binding(), &cursornumber, &cursorwidth, &cursorheight, &cursor); }

// Wipes a dot or marker by putting the same area of the cached frame back. Black goes underneath
// for places the frame leaves transparent or does not cover. An empty rectangle means that nothing
// was drawn there.
void PANGRAPH::restore(const QRect& area) {
  if (area.isEmpty()) return;
  QPainter p(&picture);
  p.fillRect(area, Qt::black);
  p.drawImage(area.topLeft(), frame, area);
}

namespace {

// The selected-field members of the panner's object (XPAN, or RADIUS with only TYPE).
struct PANOBJECTS {
  AOBJECT* x = nullptr;  // the bound object
  AOBJECT* y = nullptr;
  AOBJECT* type = nullptr;
  AOBJECT* radius = nullptr;
  AOBJECT* angle = nullptr;
};
// The y, radius and angle members are looked up only when the bound object is an XPAN, and
// otherwise stay null. Callers must test them, as drawgraph and moveto do before using two axes.
PANOBJECTS panobjects(AOBJECT* o) {
  PANOBJECTS p;
  p.x = o;
  if (o == nullptr) return p;
  p.type = siblingof(o, "TYPE");
  static constexpr int xpan = typeofpath("SELECT/FIELD/XPAN");
  if (o->type == xpan) {
    p.y = siblingof(o, "YPAN");
    p.radius = siblingof(o, "RADIUS");
    p.angle = siblingof(o, "ANGLE");
  }
  return p;
}

// Letter 0 is the position mode and letter 1 the mouse action. A missing or empty format gives
// mode 'X' and no action; "R" alone gives polar drawing, but presses do nothing.
char modeletter(const SUBOBJECT_VIEW* b, int at) {
  const char* format = b && b->item ? b->item->text(ATTR_FORMAT) : nullptr;
  if (format == nullptr || std::strlen(format) <= static_cast<size_t>(at)) return at == 0 ? 'X' : 0;
  return format[at];
}

}  // namespace

// Works out where the dot and the reference marker belong, then repaints only what differs from
// the last call. With paint set, the frame is cut and everything is drawn again.
void PANGRAPH::drawgraph(bool paint) {
  fitpicture();
  const SUBOBJECT_VIEW* b = binding();
  if (cursorwidth == 0 && b != nullptr) loadcursor();
  AOBJECT* o = bound();
  const PANOBJECTS objs = panobjects(o);
  const int o4 = turns();
  const int cw = width(), ch = height();
  const int W = o4 % 2 == 0 ? cw : ch, H = o4 % 2 == 0 ? ch : cw;
  const QImage& strip = skinimage(backgroundname, 0);
  // Frames lie one below another in the strip: a height of 450 with frames of 150 gives 3. The
  // count is never below 1, so the clamp of the row further down has a valid range.
  framecount = frameheight > 0 && !strip.isNull() ? std::max(1, strip.height() / frameheight) : 1;
  const int column = b && b->viewstate != 0 ? 1 : 0;
  const int t = tablevalue(objs.type);

  // Positions in the logical frame.
  bool dotshown = o != nullptr;
  // dx, dy and rx, ry are the top left corners of 6 by 6 boxes in the logical frame, hence W / 2 -
  // 3 for the centre and W - 6 for the travel. A negative rx means no marker, as in the polar
  // mode.
  int dx = 0, dy = 0, rx = -1, ry = -1;
  const int32_t X = o ? o->getvalue() : 0, xr = o ? o->range : 1;
  AOBJECT_SELPAN* xpan = toselpan(o);
  AOBJECT_SELPAN* ypan = toselpan(objs.y);
  const int32_t xref = xpan ? xpan->inputpos.load() : 0;
  if (t == 0 || t == 13) {
    dx = rx = W / 2 - 3;
    dy = ry = H / 2 - 3;
  } else if (t == 1) {
    dx = panposition(W - 6, X, xr);
    dy = ry = H / 2 - 3;
    rx = panposition(W - 6, xref, xr);
    dotshown = dotshown && xr > 1;
  } else if (modeletter(b, 0) == 'X') {
    // A range of 1 offers no travel to show, so the dot is hidden rather than placed by a
    // meaningless scale.
    if (objs.y != nullptr && xr > 1 && objs.y->range > 1) {
      dx = panposition(W - 6, X, xr);
      dy = panposition(H - 6, objs.y->getvalue(), objs.y->range);
      if (consoleoptions.panref) {
        rx = panposition(W - 6, xref, xr);
        ry = panposition(H - 6, ypan ? ypan->inputpos.load() : 0, objs.y->range);
      }
    } else {
      dotshown = false;
    }
  } else {
    if (objs.radius != nullptr && objs.angle != nullptr && xr > 1 && objs.radius->range > 1) {
      // Angle 0 points up and the angle grows clockwise, because y runs downwards and the cosine
      // is subtracted. With W and H 206, r 1 and angle 0, the dot is at x 103 and y 103 - 100 = 3.
      const double r = static_cast<double>(objs.radius->getvalue()) / (xr - 1);
      const double a = objs.angle->getvalue() * 6.2831853 / (objs.radius->range - 1);
      dx = static_cast<int>(W / 2 + ((W - 6) / 2) * r * std::sin(a));
      dy = static_cast<int>(H / 2 - ((H - 6) / 2) * r * std::cos(a));
    } else {
      dotshown = false;
    }
  }
  // Client places by the turn (a half turn: both axes reversed).
  auto client = [&](int x, int y) {
    switch (o4) {
      case 1: return QPoint((H - 6) - y, x);
      case 2: return QPoint((W - 6) - x, (H - 6) - y);
      case 3: return QPoint(y, (W - 6) - x);
      default: return QPoint(x, y);
    }
  };
  const QPoint dot = client(dx, dy);
  const bool hidden = xpan != nullptr && xpan->caught.load() != 0;
  const bool markershown = cursorwidth > 0 && !hidden && rx >= 0;
  QPoint marker(-1, -1);
  if (markershown) {
    const QPoint c = client(rx, ry);  // the top left of a dot at the reference
    // Centres the marker on the reference box, whose middle is 3 pixels in: a cursor 16 wide
    // starts 5 pixels left of the box.
    marker = QPoint(c.x() + 3 - cursorwidth / 2, c.y() + 3 - cursorheight / 2);
    if (o4 == 0) marker = QPoint(rx - (cursorwidth - 6) / 2, ry - (cursorheight - 6) / 2);
    if (o4 == 3) {
      marker = QPoint(ry - (cursorheight - 6) / 2, (W - rx) - (cursorwidth + 6) / 2);
    }
  }

  // The background frame.
  const int row = std::clamp(t, 0, framecount - 1);
  if (paint || t != lastrow || column != lastcolumn) {
    frame = QImage();
    if (!strip.isNull()) {
      const QImage piece = strip.copy(framewidth * column, frameheight * row, framewidth, frameheight);
      frame = o4 == 0 ? piece : piece.transformed(QTransform().rotate(90.0 * o4));
      frame = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    picture.fill(Qt::black);
    if (!frame.isNull()) {
      QPainter p(&picture);
      p.drawImage(0, 0, frame);
    }
    lastrow = t;
    lastcolumn = column;
    // The new frame has already covered the old dot and marker, so their places are forgotten and
    // the restores below do nothing.
    lastdot = lastmarker = QRect();
    paint = true;
  }
  // The object's moved flag forces a redraw even if both rectangles are unchanged; it is cleared
  // at the end of this call.
  uint8_t redraw = xpan ? xpan->moved.load() : 0;
  const QRect dotarea = dotshown ? QRect(dot, QSize(6, 6)) : QRect();
  const QRect markerarea = markershown ? QRect(marker, QSize(cursorwidth, cursorheight)) : QRect();
  const bool moved = paint || redraw != 0 || dotarea != lastdot || markerarea != lastmarker;
  if (moved) {
    // Both come off and go back on, so that neither is left half drawn where they meet.
    restore(lastdot);
    restore(lastmarker);
    QPainter p(&picture);
    if (markershown) {
      const QPoint key = o4 == 0   ? QPoint(0, 0)
                         : o4 == 1 ? QPoint(cursorwidth - 1, 0)
                         : o4 == 2 ? QPoint(cursorwidth - 1, cursorheight - 1)
                                   : QPoint(0, cursorheight - 1);
      QImage keyed = cursor.convertToFormat(QImage::Format_ARGB32);
      // The pixel in the corner where the logical top left lies gives the transparent colour.
      // Alpha is forced on both sides of the comparison, so only red, green and blue decide.
      const QRgb k = keyed.pixel(key) | 0xff000000u;
      for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
          if ((line[x] | 0xff000000u) == k) line[x] = 0;
        }
      }
      p.drawImage(marker, keyed);
    }
    if (dotshown) p.fillRect(dotarea, Qt::white);
  }
  lastdot = dotarea;
  lastmarker = markerarea;
  if (xpan != nullptr) xpan->moved = 0;
}

void PANGRAPH::moveto(int mx, int my) {
  AOBJECT* o = bound();
  if (o == nullptr) return;
  const PANOBJECTS objs = panobjects(o);
  const int t = objs.type ? objs.type->getvalue() : 0;
  const int cw = width(), ch = height();
  int x = mx, y = my, W = cw, H = ch;
  // The reverse of the turn used for drawing: the client's mouse place goes back to the logical
  // frame, with W and H swapped for odd turns.
  switch (turns()) {
    case 1: x = my, y = cw - mx, W = ch, H = cw; break;
    case 2: x = cw - mx, y = ch - my; break;
    case 3: x = ch - my, y = mx, W = ch, H = cw; break;
    default: break;
  }
  if (t == 0 || t == 13) return;
  if (t == 1) {
    const int32_t n = pantouch(x, W, o->range);
    // A negative result from pantouch means that the touch gives no value, and the object is left
    // alone.
    if (n >= 0) o->operate(n, SRC_UI);
    return;
  }
  const char mode = modeletter(binding(), 0);
  if (mode == 'R') {
    if (objs.radius == nullptr || objs.angle == nullptr) return;
    int32_t radius = 0, angle = 0;
    if (!panpolar(x, y, W, H, o->range, objs.radius->range, &radius, &angle)) return;
    objs.radius->operate(radius, SRC_UI);
    objs.angle->operate(angle, SRC_UI);
  } else if (mode == 'X') {
    if (objs.y == nullptr) return;
    const int32_t nx = pantouch(x, W, o->range);
    const int32_t ny = pantouch(y, H, objs.y->range);
    // Both axes are computed before either is operated, so a touch that is invalid on one axis
    // does not move the other.
    if (nx < 0 || ny < 0) return;
    o->operate(nx, SRC_UI);
    objs.y->operate(ny, SRC_UI);
  }
}

void PANGRAPH::mousePressEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  // 'C' follows the mouse until release, while 'M' moves once per press. 'B' presses the widget
  // when the newgraph option is on and otherwise moves once, like 'M'.
  switch (modeletter(binding(), 1)) {
    case 'B':
      if (consoleoptions.newgraph) {
        if (widget != nullptr) widget->press();
      } else {
        moveto(at.x(), at.y());
      }
      break;
    case 'C':
      moveto(at.x(), at.y());
      drag = 1;
      if (touchpressing()) grabMouse();
      break;
    case 'M':
      moveto(at.x(), at.y());
      break;
    default:
      break;
  }
}

// Qt sends a double click in place of the second press, so it is handled as one; otherwise every
// second quick press would be lost.
void PANGRAPH::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void PANGRAPH::mouseMoveEvent(QMouseEvent* e) {
  e->accept();
  const QPoint at = e->position().toPoint();
  tracechan0("Moveto %d %d %d", at.x(), at.y(), drag);
  // Only a 'C' press sets drag, so moves after other presses change nothing.
  if (drag == 1) moveto(at.x(), at.y());
}

void PANGRAPH::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (drag == 0) return;
  drag = 0;
  releaseMouse();
}
