// The film-strip button and the text buttons.
#include "views/textcontrols.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QBoxLayout>

#include "config/expr.h"
#include "config/treeitem.h"
#include "core/aobject.h"
#include "core/engineiface.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/numtext.h"
#include "objects/casts.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "platform/pathmap.h"
#include "views/viewgui.h"

namespace {

QColor qcolour(COLOUR c) { return QColor(colourred(c), colourgreen(c), colourblue(c)); }

// A copy of the image whose pixels of the key colour are transparent; the shared image of
// the cache is never changed.
QImage keyed(const QImage& image, QRgb key) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb k = key | 0xff000000u;
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      if ((line[x] | 0xff000000u) == k) line[x] = 0;
    }
  }
  return out;
}

// The drawing area turned by the orientation: the painter is rotated and moved so that a
// w x h area at (0, 0) covers the control. A quarter turn moves by (0, -h), not one pixel
// less: this painter's coordinates are pixel edges, so (0, -h) lands the area exactly on
// the control, where a one-pixel shift would leave its right column unpainted.
void turnarea(QPainter& p, int o, int cw, int ch, int* w, int* h) {
  *w = o % 2 == 0 ? cw : ch;
  *h = o % 2 == 0 ? ch : cw;
  p.rotate(90.0 * o);
  if (o == 1) p.translate(0, -*h);
  if (o == 2) p.translate(-*w, -*h);
  if (o == 3) p.translate(-*w, 0);
}

const SUBOBJECT_VIEW* bindingof(const VIEWOBJECT* w) { return w ? w->binding : nullptr; }

}  // namespace

QFont stylefont(const TEXTSTYLE& s) {
  // The fonts made so far, by what they are made from: making a font (the face match) costs
  // far more than drawing a short text, and the texts of a view use a handful of fonts.
  struct MADE {
    std::string name;
    int height;
    uint8_t bold, antialias;
    QFont font;
  };
  static std::vector<MADE> made;  // GUI thread only
  for (const MADE& m : made) {
    if (m.height == s.fontheight && m.bold == s.bold && m.antialias == s.antialias &&
        m.name == s.fontname) {
      return m.font;
    }
  }
  QFont f;
  const bool fallback = s.fontname.empty() || s.fontname == "Lucida Console";
  f.setFamily(QString::fromLatin1(fallback ? TEXT_DEFAULTFACE : s.fontname.c_str()));
  f.setStyleHint(QFont::Monospace);
  const int points = s.fontheight > 0 ? s.fontheight : 12;
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
  f.setBold(s.bold != 0);
  f.setStyleStrategy(s.antialias ? QFont::PreferAntialias : QFont::NoAntialias);
  if (made.size() < 64) made.push_back(MADE{s.fontname, s.fontheight, s.bold, s.antialias, f});
  return f;
}

// ---- BMPBUTN ----

BMPBUTN::BMPBUTN(QWidget* parent, VIEWOBJECT* owner, CONTROLKIND k) : VIEWCONTROL(parent, owner, k) {
  // A key pixel may leave parts of the control transparent: not opaque.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void BMPBUTN::loadstrip(const char* name, int width, int height) {
  if (width != 0) framewidth = width;
  if (height != 0) frameheight = height;
  stripname = name ? name : "";
  strip = name ? skinimage(stripname, 0) : QImage();
}

void BMPBUTN::setdrawnvalue(int32_t v) {
  value = v;
  repaintcontrol(this);
}

void BMPBUTN::showEvent(QShowEvent* e) {
  VIEWCONTROL::showEvent(e);
  // A view shown after it was made: its controls are all there and bound, so the key goes
  // above the label it covers before the view takes its first click (a label takes presses
  // only, and a press on it would hold its key down for good).
  if (bindingof(widget) != nullptr) {
    readgeometry();
    if (ontop) raise();
  }
  // Once the controls being made with it are all there (and the binding with its font items):
  // a control that a later sibling covers whole gets no paint to read its W item in.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (bindingof(widget) == nullptr) return;
        readgeometry();
        if (ontop) raise();
      },
      Qt::QueuedConnection);
}

void BMPBUTN::readgeometry() {
  if (geometrydone) return;
  if (frameheight == 0) frameheight = strip.height();
  if (framewidth == 0) framewidth = strip.width();
  rows = frameheight > 0 ? std::max(1, strip.height() / frameheight) : 1;
  columns = framewidth > 0 ? std::max(1, strip.width() / framewidth) : 1;
  const SUBOBJECT_VIEW* b = bindingof(widget);
  const char* font = b && b->item ? b->item->text(ATTR_FONT) : nullptr;
  for (const char* p = font; p != nullptr && *p;) {
    if (p[1] != ':') break;
    const char letter = p[0];
    const char* v = p + 2;
    if (letter == 'T') {
      int x = 0, y = -1;
      x = decimal32(v);
      const char* tilde = v;
      while (*tilde && *tilde != ',' && *tilde != '~') ++tilde;
      if (*tilde == '~') y = decimal32(tilde + 1);
      keyx = x;
      keyy = y;
    } else if (letter == 'W' && (*v == 'T')) {
      ontop = true;
      raise();
    }
    while (*p && *p != ',') ++p;
    if (*p == ',') ++p;
    while (*p == ' ') ++p;
  }
  if (keyx >= 0 && keyy >= 0 && keyx < strip.width() && keyy < strip.height()) {
    strip = keyed(strip, strip.pixel(keyx, keyy));
  }
  geometrydone = true;
}

BMPBUTN::CHOICE BMPBUTN::choose() const {
  CHOICE c;
  const SUBOBJECT_VIEW* b = bindingof(widget);
  AOBJECT* o = b ? b->owner : nullptr;
  int v = value;
  // The description's factor and offset may take the row past the 32-bit range or make it
  // not a number: held to the range's ends, not-a-number is row 0.
  if (b != nullptr && b->factor != 0) v = truncatevalue(b->factor * value + b->offset);
  char code[100];
  const char* print = nullptr;
  const char* format = b && b->item ? b->item->text(ATTR_FORMAT) : nullptr;
  splitformat(format, code, &print);
  if (std::strcmp(code, "-") == 0) code[0] = 0;
  if (v & 0x80) {
    v &= ~0x80;
    if (print != nullptr && print[0] == 'F') {
      const int32_t first = decimal32(print + 1);
      v = static_cast<int>(std::clamp<long long>(static_cast<long long>(v) + first, INT32_MIN, INT32_MAX));
    }
  }
  constexpr int selectt = typeofpath("SELECT");
  constexpr int seldyn = typeofpath("SELECT/DYN");
  constexpr int dynexist = typeofpath("SELECT/DYNEXIST");
  constexpr int eqexist = typeofpath("SELECT/EQEXIST");
  constexpr int eqon = typeofpath("SELECT/EQON");
  constexpr int bandon = typeofpath("SELECT/EQBAND/ON");
  constexpr int bandtype = typeofpath("SELECT/EQBAND/EQTYPE");
  auto valueat = [](int type, int i, int fallback) {
    AOBJECT* e = thecore ? thecore->getobject(type, i) : nullptr;
    return e ? e->value : fallback;
  };
  AOBJECT* parent = o ? o->parent : nullptr;
  switch (code[0]) {
    case 'A':
      if (o) v = o->automode;
      [[fallthrough]];
    case 'a':
      if (code[1] == 'D' && o && valueat(dynexist, o->index, 1) == 0) v = 4;
      if (code[1] == 'E' && valueat(eqexist, 0, 1) == 0) v = 4;
      break;
    case 'D':
      if (parent && parent->type == seldyn && valueat(dynexist, parent->index, 1) == 0) c.blank = true;
      break;
    case 'E': {
      if (o == nullptr) break;
      if (o->type == eqon && valueat(eqexist, 0, 1) == 0) c.blank = true;
      const int band = parent ? parent->index : -1;
      if (thecore && band >= 0 && band < EQGRAPH_BANDS) {
        if (o->type == bandon) thecore->eqbands[band].on = static_cast<uint8_t>(value & 0xff);
        if (o->type == bandtype) {
          thecore->eqbands[band].type = truncatevalue(value + (b ? b->offset : 0));
        }
      }
      if (parent && parent->parent && parent->parent->type == selectt &&
          valueat(eqexist, 0, 1) == 0) {
        c.blank = true;
      }
      break;
    }
    case 'I': {
      // IO: an insert's ON shows 1 while it holds a known plug-in whose first parameter (the
      // bypass) is 0.
      constexpr int inson = typeofpath("SELECT/INSERT/ON");
      constexpr int insident = typeofpath("SELECT/INSERT/IDENT");
      constexpr int insparm = typeofpath("SELECT/INSERT/PARM");
      if (code[1] != 'O' || o == nullptr || o->type != inson || thecore == nullptr) break;
      const int insert = parent ? parent->index : 0;
      COREHOLD hold;
      AOBJECT* ident = thecore->getobject(insident, insert);
      AOBJECT* bypass = thecore->getobject(insparm, insert, 0);
      PLUGINDESCR* d = nullptr;
      v = ident != nullptr && ident->value != 0 && thecore->plugins.lookup(ident->value, d) &&
                  d != nullptr && bypass != nullptr && bypass->value == 0
              ? 1
              : 0;
      break;
    }
    default:
      break;
  }
  // A negative row shows row 0.
  c.row = std::clamp(v, 0, std::max(0, rows - 1));
  return c;
}

void BMPBUTN::paintEvent(QPaintEvent*) {
  readgeometry();
  QPainter p(this);
  const SUBOBJECT_VIEW* b = bindingof(widget);
  COLOURTABLES unused = defaultcolours();
  (void)unused;
  // The fill: colour b of the colours text, black without one.
  QColor fill(0, 0, 0);
  const char* colours = b && b->item ? b->item->text(ATTR_COLOURS) : nullptr;
  for (const char* q = colours; q != nullptr && *q;) {
    if (q[1] != ':') break;
    char* end = nullptr;
    const unsigned long x = std::strtoul(q + 2, &end, 16);
    if (end == q + 2) break;
    if (q[0] == 'b') fill = qcolour(colourof(static_cast<uint32_t>(x & 0xffffff)));
    q = end;
    while (*q && *q != ',') ++q;
    if (*q == ',') ++q;
    while (*q == ' ') ++q;
  }
  const CHOICE c = choose();
  if (c.blank) {
    p.fillRect(rect(), fill);
    return;
  }
  const int o = widget ? widget->orientation & 3 : 0;
  int w = 0, h = 0;
  turnarea(p, o, width(), height(), &w, &h);
  const int column = std::min(pressed ? 2 : focused ? 1 : 0, columns - 1);
  // The painter maps the turned area onto the control exactly, so every orientation takes
  // its frame from where it lies in the strip (no pixel of a neighbouring frame).
  const QRect source(framewidth * column, frameheight * c.row, framewidth, frameheight);
  p.drawImage(QRect(0, 0, w, h), strip, source);
}

void BMPBUTN::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    pressed = true;
    repaintcontrol(this);
  }
  VIEWCONTROL::mousePressEvent(e);
}

void BMPBUTN::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && pressed) {
    pressed = false;
    repaintcontrol(this);
  }
  VIEWCONTROL::mouseReleaseEvent(e);
}

// ---- TEXTBUTN ----

TEXTBUTN::TEXTBUTN(QWidget* parent, VIEWOBJECT* owner, bool isbitmap)
    : VIEWCONTROL(parent, owner, CONTROL_TEXT), bitmap(isbitmap) {
  // A bitmap text with a transparent key is not opaque; a plain text fills its rectangle.
  if (bitmap) setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TEXTBUTN::setframe(const char* name, int w, int h) {
  style.framewidth = w;
  style.frameheight = h;
  if (!bitmap) return;
  stripimage = name ? skinimage(name, 0) : QImage();
  if (style.framewidth == 0) style.framewidth = stripimage.width();
  if (style.frameheight == 0) style.frameheight = stripimage.height();
  style.columns = style.framewidth > 0 ? std::max(1, stripimage.width() / style.framewidth) : 1;
  style.rows = style.frameheight > 0 ? std::max(1, stripimage.height() / style.frameheight) : 1;
}

void TEXTBUTN::loadpicture(const std::string& name, int opacity) {
  marker = skinimage(name, 0);
  style.markerwidth = marker.isNull() ? -1 : marker.width();
  style.markerheight = marker.height();
  style.markeropacity = opacity;
  if (!marker.isNull()) marker = keyed(marker, marker.pixel(0, 0));
}

void TEXTBUTN::format() {
  if (own != nullptr) {
    STYLEINPUT in;
    in.colours = own->colours.c_str();
    in.font = own->font.c_str();
    const bool freshfont = style.fontheight == 0;
    runtextpipeline(style, in);
    // The fit starts from the font's own height every time (a shorter text gets it back).
    if (freshfont || ownfontheight == 0) ownfontheight = style.fontheight;
    style.fontheight = ownfontheight;
    std::snprintf(style.text, sizeof style.text, "%s", own->text.c_str());
    fitowntext();
  } else {
    runtextpipeline(style, styleinput(bindingof(widget)));
  }
  if (style.markerwanted) {
    style.markerwanted = false;
    loadpicture(style.markername, style.markeropacity);
  }
}

void TEXTBUTN::fitowntext() {
  // The program's own screens show a file name or a reason that must be read whole: a line
  // wider than its box is drawn in a smaller font, down to 6 points, rather than cut.
  const QString line = QString::fromLatin1(style.text, int(std::strcspn(style.text, "\r\n")));
  const int room = width() - 2 * std::abs(style.xoffset) - 4;
  if (line.isEmpty() || room <= 0) return;
  if (style.fontheight == 0) style.fontheight = 12;
  while (style.fontheight > 6 && QFontMetrics(stylefont(style)).horizontalAdvance(line) > room)
    --style.fontheight;
}

int TEXTBUTN::striprow() const {
  int row = style.value;
  // An insert's plug-in button shows its bypass: the row is the insert's parameter 0 for a
  // plug-in whose description has flag 2, else 1 while that parameter is 0; 0 for no plug-in.
  constexpr int insident = typeofpath("SELECT/INSERT/IDENT");
  constexpr int insparm = typeofpath("SELECT/INSERT/PARM");
  const SUBOBJECT_VIEW* b = bindingof(widget);
  const AOBJECT* o = b != nullptr ? b->owner : nullptr;
  if (o != nullptr && o->type == insident && thecore != nullptr) {
    const int insert = o->parent != nullptr ? o->parent->index : 0;
    COREHOLD hold;
    PLUGINDESCR* d = nullptr;
    row = 0;
    if (style.value != 0 && thecore->plugins.lookup(style.value, d) && d != nullptr) {
      const AOBJECT* bypass = thecore->getobject(insparm, insert, 0);
      const int32_t parm = bypass != nullptr ? bypass->value : 0;
      row = (d->flags & PLUGINFLAG_ONSENSE) != 0 ? parm : parm == 0 ? 1 : 0;
    }
  }
  return std::clamp(row, 0, std::max(0, style.rows - 1));
}

void TEXTBUTN::setdrawnvalue(int32_t v) {
  value = v;
  style.value = v;
  format();
  const auto* b = dynamic_cast<const SUBOBJECT_VIEWTEXTLIKE*>(bindingof(widget));
  bool changed = !drawnonce || style.fore != lastfore || style.back != lastback ||
                 lasttext != style.text || style.markerpos != lastmarker;
  // A bitmap text compares the frame it would draw now with the one drawn last, by row
  // rather than by value: an insert's plug-in button changes its row with the bypass while
  // its value stays the plug-in, and a value past the last row draws the same frame.
  int row = 0, column = 0;
  if (bitmap) {
    if (!style.blank) {
      row = striprow();
      column = std::min(std::max(style.framestate, 0), style.columns - 1);
    }
    changed = changed || style.repaintalways || row != lastrow || column != lastcolumn;
  } else {
    changed = changed || (b != nullptr && b->repaint != 0);
  }
  if (!changed) return;
  drawnonce = true;
  lastfore = style.fore;
  lastback = style.back;
  lastmarker = style.markerpos;
  lasttext = style.text;
  if (bitmap) {
    lastrow = row;
    lastcolumn = column;
  }
  ++repaints;
  repaintcontrol(this);
}

void TEXTBUTN::paintEvent(QPaintEvent*) {
  if (style.fontheight == 0) format();
  QPainter p(this);
  const int o = widget ? widget->orientation & 3 : 0;
  const int cw = width(), ch = height();
  // One line: a text with line breaks shows its first line.
  const QString text = QString::fromLatin1(style.text, int(std::strcspn(style.text, "\r\n")));
  p.setFont(stylefont(style));
  p.setRenderHint(QPainter::TextAntialiasing, style.antialias != 0);
  int x = 0, y = 0, length = cw;
  // On turned views the marker's top follows the turn, so it is drawn on the control and
  // not clipped away outside it; m past the text would put it beyond the last character.
  int markertop = 0, markerheight = ch;
  if (bitmap) {
    int w = 0, h = 0;
    turnarea(p, o, cw, ch, &w, &h);
    int row = striprow(), column = std::min(std::max(style.framestate, 0), style.columns - 1);
    if (style.blank) row = column = 0;
    QImage source = stripimage;
    if (style.transparent && !source.isNull()) source = keyed(source, source.pixel(0, 0));
    const QRect frame(column * style.framewidth - (o == 3 ? 1 : 0), row * style.frameheight,
                      style.framewidth, style.frameheight);
    if (!source.isNull()) {
      const QPoint mid = frame.center();
      if (source.rect().contains(mid)) centre = source.pixel(mid);
      p.drawImage(QRect(0, 0, w, h), source, frame);
    }
    x = style.textx + style.xoffset + (o == 3 ? 1 : 0);
    y = style.texty + style.yoffset + (o == 3 ? 1 : 0);
    length = w;
    markerheight = ch;
  } else {
    p.fillRect(rect(), qcolour(style.back));
    p.rotate(90.0 * o);
    x = style.xoffset;
    y = style.yoffset;
    if (o == 1) {
      y -= cw;
      length = ch;
      markertop = -cw;
    } else if (o == 3) {
      x -= ch;
      length = ch;
    } else if (o == 2) {
      x -= cw;
      y -= ch;
      markertop = -ch;
    }
    markerheight = o % 2 ? cw : ch;
  }
  // The text from its origin: left from x, centred on x + length / 2, right up to x + length;
  // the origin is the text's top. Drawn at a point: no layout is needed for one line.
  const QFontMetrics metrics(p.font());
  const int advance = metrics.horizontalAdvance(text);
  int left = x;
  if (style.align == 0) left = x + length / 2 - advance / 2;
  if (style.align == 1) left = x + length - advance;
  p.setPen(qcolour(style.fore));
  p.drawText(QPoint(left, y + metrics.ascent()), text);
  // The marker after the m-th character (m limited to the text's length).
  if (!marker.isNull() && style.markerwidth > 0) {
    int m = style.markerpos;
    if (m > text.size()) m = static_cast<int>(text.size());
    const int w = m > 0 ? metrics.horizontalAdvance(text.left(m)) : 0;
    int mx = w + style.xoffset - style.markerwidth / 2;
    if (!bitmap && o == 3) mx -= ch;
    p.setOpacity(std::clamp(style.markeropacity, 0, 100) / 100.0);
    p.drawImage(QRect(mx, markertop, style.markerwidth, markerheight), marker);
    p.setOpacity(1.0);
  }
}

// ---- CHANPIC ----

namespace {

// The colours of the channel picture: background and foreground of display states 0-2.
void picturecolours(const char* text, QRgb back[3], QRgb fore[3]) {
  const uint32_t b[3] = {0xff0000, 0x505000, 0x00ffff};
  const uint32_t f[3] = {0x00ffff, 0x00ff00, 0xff0000};
  for (int k = 0; k < 3; ++k) {
    back[k] = 0xff000000u | b[k];
    fore[k] = 0xff000000u | f[k];
  }
  for (const char* q = text; q != nullptr && *q;) {
    if (q[1] != ':') break;
    const char* digits = q + 2;
    uint32_t x = 0;
    int n = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*digits)); ++digits) {
      if (n++ < 8) x = (x << 4) | static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(*digits))
                                                      ? *digits - '0'
                                                      : (std::tolower(*digits) - 'a' + 10));
    }
    if (n == 0) break;
    const QRgb c = 0xff000000u | (x & 0xffffff);
    if (const char* at = std::strchr("bsB", q[0])) back[at - "bsB"] = c;
    if (const char* at = std::strchr("ftF", q[0])) fore[at - "ftF"] = c;
    q = digits;
    while (*q && *q != ',') ++q;
    if (*q == ',') ++q;
    while (*q == ' ') ++q;
  }
}

}  // namespace

namespace {
// The channel picture's private copy of its strip-picture file.
constexpr const char* CHANPICCOPY = "temp\\chanpic.bmp";
}  // namespace

CHANPIC::CHANPIC(QWidget* parent, VIEWOBJECT* owner, CONTROLKIND k) : VIEWCONTROL(parent, owner, k) {
  // Without a picture, and where a tile lies past the picture's end, the control draws
  // nothing: the view behind it shows there (an opaque control left unpainted would show
  // whatever the screen held before, a stale channel picture among it).
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CHANPIC::setdrawnvalue(int32_t v) {
  value = v;
  repaintcontrol(this);
}

void CHANPIC::reload() {
  ++reloads;
  picture = QImage();
  pictureheight = picturewidth = 0;
  const SUBOBJECT_VIEW* b = bindingof(widget);
  const char* id = b && b->item ? b->item->text(ATTR_ID) : nullptr;
  if (id == nullptr || id[0] == 0) return;
  // The picture is taken from a private copy, made under the strip image's lock: the file
  // may be replaced at any moment by the set change or the periodic strip-image copy.
  if (!consolestate.copyfile(id, CHANPICCOPY)) return;
  std::ifstream in(plat::mappath(CHANPICCOPY), std::ios::binary);
  if (!in) return;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) {
    return;
  }
  if (image.width() < 1 || image.height() < 1) return;
  // The file's own two palette entries (a 1-bit BMP): the decoder may order its colour table
  // otherwise, so the entries are matched by colour when the picture is recoloured.
  filepalette[0] = filepalette[1] = 0;
  filepaletteknown = false;
  if (bytes.size() >= 54 && bytes[0] == 'B' && bytes[1] == 'M') {
    auto word = [&](size_t at, int n) {
      uint32_t v = 0;
      for (int k = n - 1; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(bytes[at + k]);
      return v;
    };
    const size_t table = 14 + word(14, 4);
    if (word(28, 2) == 1 && table + 8 <= bytes.size()) {
      filepalette[0] = 0xff000000u | (word(table, 4) & 0xffffff);
      filepalette[1] = 0xff000000u | (word(table + 4, 4) & 0xffffff);
      filepaletteknown = filepalette[0] != filepalette[1];
    }
  }
  if (image.colorCount() < 2) image = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  pictureheight = image.height();
  picturewidth = image.width();
  picture = image;
}

int CHANPIC::tile() const {
  constexpr int orvchan = typeofpath("ORV/CHAN");
  int n = value;
  const int count = thecore != nullptr ? thecore->countobjects(orvchan) : 0;
  if (n > count || consolestate.selchan.type != 0) n = 0;
  return n;
}

void CHANPIC::paintEvent(QPaintEvent*) {
  const SUBOBJECT_VIEW* b = bindingof(widget);
  AOBJECT* o = b ? b->owner : nullptr;
  bool again = picture.isNull();
  if (auto* pic = castchanpic(o)) {
    again = again || pic->reload != 0;
    pic->reload = 0;
  }
  if (again) reload();
  QPainter p(this);
  // No picture (its file missing or unreadable): nothing is drawn until one can be read.
  if (picture.isNull()) return;
  QRgb back[3], fore[3];
  picturecolours(b && b->item ? b->item->text(ATTR_COLOURS) : nullptr, back, fore);
  const int s = std::clamp(b ? b->viewstate : 0, 0, 2);
  QImage shown = picture;
  if (shown.colorCount() >= 2) {
    const QRgb first = shown.color(0) | 0xff000000u;
    const bool swapped = filepaletteknown && first == filepalette[1];
    shown.setColor(0, swapped ? fore[s] : back[s]);
    shown.setColor(1, swapped ? back[s] : fore[s]);
  }
  const int n = tile();
  if (n == 0) {
    p.fillRect(rect(), QColor::fromRgb(back[s]));
    return;
  }
  // Recoloured first, then turned (a turned copy loses the palette).
  const int orientation = widget ? widget->orientation & 3 : 0;
  if (orientation != 0) shown = shown.transformed(QTransform().rotate(90.0 * orientation));
  const int h = pictureheight;
  QRect source;
  switch (orientation) {
    case 1: source = QRect((h / 32 - n) * 32, 0, 32, 64); break;
    case 2: source = QRect(0, h - n * 32, 64, 32); break;  // the tile of 0 turned half round
    case 3: source = QRect((n - 1) * 32, 0, 32, 64); break;
    default: source = QRect(0, (n - 1) * 32, 64, 32); break;
  }
  p.drawImage(rect(), shown, source);
}

// ---- TEXTSPIN ----

TEXTSPIN::TEXTSPIN(QWidget* parent, VIEWOBJECT* owner, Qt::Orientation direction)
    : QWidget(parent), widget(owner) {
  setFocusPolicy(Qt::NoFocus);
  up = new QToolButton(this);
  down = new QToolButton(this);
  up->setArrowType(direction == Qt::Vertical ? Qt::UpArrow : Qt::RightArrow);
  down->setArrowType(direction == Qt::Vertical ? Qt::DownArrow : Qt::LeftArrow);
  for (QToolButton* b : {up, down}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
  }
  QBoxLayout* layout = new QBoxLayout(direction == Qt::Vertical ? QBoxLayout::TopToBottom
                                                                : QBoxLayout::RightToLeft,
                                      this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(up);
  layout->addWidget(down);
  QObject::connect(up, &QToolButton::clicked, this, [this] { textspinstep(widget, 1); });
  QObject::connect(down, &QToolButton::clicked, this, [this] { textspinstep(widget, -1); });
}

void textspinstep(VIEWOBJECT* widget, int delta) {
  AOBJECT* o = widget && widget->binding ? widget->binding->owner : nullptr;
  if (o == nullptr) return;
  const int64_t top = std::max<int64_t>(0, static_cast<int64_t>(o->range) - 1);
  const int64_t v = std::clamp<int64_t>(static_cast<int64_t>(o->getvalue()) + delta, 0, top);
  o->change(static_cast<int32_t>(v), SRC_UI);
}
