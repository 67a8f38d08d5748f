// View windows: kinds, placement on the monitors, backgrounds from the image cache, the
// mouse road of a view and the saved positions.
#include "views/viewwindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QTransform>

#include "config/comperr.h"
#include "config/errorsubject.h"
#include "core/bindview.h"
#include "core/vorthane.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "platform/inifile.h"
#include "views/viewgui.h"
#include "views/views.h"

namespace {

std::atomic<bool> locked{false};
int viewslayout = 0;
int largestright = 0;
std::atomic<int> touchleft{0};

// GUI thread only.
std::map<std::pair<std::string, int>, QImage>& cache() {
  static std::map<std::pair<std::string, int>, QImage> images;
  return images;
}

constexpr const char* SKINSUFFIXES[] = {"", ".bmp", ".png"};

QImage loadskin(const std::string& name) {
  for (const char* suffix : SKINSUFFIXES) {
    QImage image(QString::fromStdString(":/skin/" + name + suffix));
    if (!image.isNull()) return image;
  }
  return QImage();
}

bool ctrlheld(const QMouseEvent* e) { return (e->modifiers() & Qt::ControlModifier) != 0; }

}  // namespace

// ---- Pure rules ----

QRect rotateviewrect(const QRect& r, int orientation, int w, int h) {
  const int left = r.x();
  const int top = r.y();
  const int right = r.x() + r.width();
  const int bottom = r.y() + r.height();
  int l = left, t = top, rr = right, b = bottom;
  switch (orientation & 3) {
    case 1: l = h - bottom; t = left; rr = h - top; b = right; break;
    case 2: l = w - right; t = h - bottom; rr = w - left; b = h - top; break;
    case 3: l = top; t = w - right; rr = bottom; b = w - left; break;
    default: break;
  }
  return QRect(l, t, rr - l, b - t);
}

QRect placefullscreen(int orientation, int w, int h, const std::vector<QRect>& monitors,
                      int primarywidth, int* rightedge) {
  int largestleft = 0;
  bool any = false;
  for (const QRect& m : monitors) {
    largestleft = any ? std::max(largestleft, m.x()) : m.x();
    any = true;
    if (rightedge != nullptr) *rightedge = std::max(*rightedge, m.x() + m.width());
  }
  switch (orientation & 3) {
    case 0: return QRect(primarywidth - w, 0, w, h);
    case 1:
    case 3: return QRect(largestleft, 0, h, w);
    default: return QRect(0, 0, w, h);
  }
}

QPoint keepinscreens(const QRect& window, const std::vector<QRect>& screens) {
  const QRect* best = nullptr;
  int64_t bestarea = 0;
  for (const QRect& s : screens) {
    const QRect common = s.intersected(window);
    const int64_t area = common.isEmpty() ? 0 : int64_t(common.width()) * common.height();
    if (area > bestarea) {
      best = &s;
      bestarea = area;
    }
  }
  if (best == nullptr) {
    // Covering none: the screen nearest to the window's centre.
    const QPoint centre = window.center();
    int64_t nearest = 0;
    for (const QRect& s : screens) {
      const int64_t dx = std::max({s.left() - centre.x(), 0, centre.x() - s.right()});
      const int64_t dy = std::max({s.top() - centre.y(), 0, centre.y() - s.bottom()});
      const int64_t distance = dx * dx + dy * dy;
      if (best == nullptr || distance < nearest) {
        best = &s;
        nearest = distance;
      }
    }
  }
  if (best == nullptr) return window.topLeft();
  auto fit = [](int at, int size, int start, int length) {
    return std::max(start, std::min(at, start + length - size));
  };
  return QPoint(fit(window.x(), window.width(), best->x(), best->width()),
                fit(window.y(), window.height(), best->y(), best->height()));
}

int viewsrightedge() { return largestright; }
int touchscreenleft() { return touchleft.load(std::memory_order_relaxed); }

namespace {
bool touchpress = false;  // GUI thread
}  // namespace

bool touchpressing() { return touchpress; }

void posttouchbutton(int (*view)(), int x, int y, bool down) {
  postgui([view, x, y, down] {
    const int number = view != nullptr ? view() : -1;
    auto* host = number >= 0 ? dynamic_cast<MSWWINDOW*>(findviewwindow(number)) : nullptr;
    PWINDOW* w = host != nullptr ? host->window.data() : nullptr;
    if (w == nullptr) return;
    const QPointF local(x, y);
    QMouseEvent e(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local,
                  w->mapToGlobal(local), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                  Qt::NoModifier);
    touchpress = down;
    QCoreApplication::sendEvent(w, &e);
    touchpress = false;
  });
}

void posttouchcursor(int x, int y) {
  postgui([x, y] { QCursor::setPos(x, y); });
}
void setviewlayout(int n) { viewslayout = n; }
void setviewlock(bool on) {
  locked.store(on, std::memory_order_relaxed);
  if (!viewsinifile.isempty())
    plat::writeprofilestring(static_cast<const char*>(viewsinifile), "SETUP", "MOVELOCK", on ? "1" : "0");
}
bool viewlocked() { return locked.load(std::memory_order_relaxed); }

void setviewsfile(const char* enginecode) {
  char name[300];
  std::snprintf(name, sizeof name, ".\\tesk_a_%.256s.ini", enginecode ? enginecode : "");
  viewsinifile = name;
  // The move lock the debug window's "Lock" box saved last.
  const std::string lock = plat::getprofilestring(name, "SETUP", "MOVELOCK", "0");
  locked.store(decimal32(lock.c_str()) != 0, std::memory_order_relaxed);
}

// ---- Image cache ----

// One picture per name and quarter turn: views of different turns that share a bitmap each
// draw it turned their own way, where one shared picture turned in place would show every
// view in the turn asked last.
const QImage& skinimage(const std::string& name, int quarterturns) {
  const int q = quarterturns & 3;
  auto& images = cache();
  auto found = images.find({name, q});
  if (found != images.end()) return found->second;
  auto base = images.find({name, 0});
  if (base == images.end()) base = images.emplace(std::make_pair(name, 0), loadskin(name)).first;
  if (q == 0) return base->second;
  QImage turned = base->second.isNull()
                      ? QImage()
                      : base->second.transformed(QTransform().rotate(90.0 * q));
  return images.emplace(std::make_pair(name, q), std::move(turned)).first->second;
}

std::string undecodableskin(const std::string& name) {
  if (name.empty() || !skinimage(name, 0).isNull()) return {};
  for (const char* suffix : SKINSUFFIXES) {
    const std::string path = ":/skin/" + name + suffix;
    if (QFileInfo(QString::fromStdString(path)).isFile()) return path;
  }
  return {};
}

void requireskin(const char* name) {
  if (name == nullptr) return;
  const std::string broken = undecodableskin(name);
  if (broken.empty()) return;
  comperrsubject = ("skin bitmap " + broken + " cannot be loaded").c_str();
  throwcomperr(COMPERR_GDIPLUS);
}

void putskinimage(const std::string& name, const QImage& image) {
  auto& images = cache();
  for (auto it = images.begin(); it != images.end();) {
    it = it->first.first == name ? images.erase(it) : std::next(it);
  }
  images.emplace(std::make_pair(name, 0), image);
}

void clearskinimages() { cache().clear(); }

// ---- PWINDOW ----

PWINDOW::PWINDOW(QWidget* parent, Qt::WindowFlags flags, const char* title)
    : QWidget(parent, flags), name(title ? title : "") {
  setWindowTitle(QString::fromStdString(name));
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // No view window takes the keyboard focus, tool windows included: a touch on a screen must
  // leave the keys typed into the main window and the debug window where they were.
  if (isWindow()) setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  if (consoleoptions.hidecursor) setCursor(Qt::BlankCursor);
}

void PWINDOW::setbackground(const char* bitmap) {
  background = bitmap ? skinimage(bitmap, orientation) : QImage();
  update();
}

void PWINDOW::placeat(const QPoint& at, bool first) {
  if (viewlocked() && !first) return;
  QPoint to = at;
  if (isWindow()) {
    // A window never goes where no screen shows it (a views file from a larger desktop, a
    // page wider than the screen).
    std::vector<QRect> screens;
    for (QScreen* s : QGuiApplication::screens()) screens.push_back(s->geometry());
    to = keepinscreens(QRect(at, size()), screens);
  }
  placed = to;
  QWidget::move(to);
}

void PWINDOW::firstplace(const QRect& at) {
  placed = at.topLeft();
  setGeometry(at);
}

void PWINDOW::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (background.isNull()) {
    // Without a background the area is filled black: an opaque window left unpainted shows
    // whatever the screen held before.
    p.fillRect(rect(), Qt::black);
  } else {
    p.drawImage(rect(), background);
  }
}

void PWINDOW::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    // A press on the view itself (the touch road posts here): to the visible control under
    // the point.
    const QPoint point = e->position().toPoint();
    QWidget* child = childAt(point);
    while (child != nullptr && child->parentWidget() != this) child = child->parentWidget();
    auto* control = dynamic_cast<VIEWCONTROL*>(child);
    const bool visible = child != nullptr && child->isVisible();
    if (visible && control != nullptr && control->kind != CONTROL_SHOWN) {
      control->touchpress();
    } else if (visible && (control != nullptr || dynamic_cast<QSlider*>(child) != nullptr)) {
      // A meter, knob, graph or slider takes the press as its own button-down: it starts
      // its drag (and holds the mouse) as under a pointer.
      QMouseEvent press(QEvent::MouseButtonPress, child->mapFrom(this, point),
                        e->globalPosition(), Qt::LeftButton, Qt::LeftButton, e->modifiers());
      QCoreApplication::sendEvent(child, &press);
    }
  } else if (e->button() == Qt::RightButton) {
    if (thecore != nullptr) thecore->releaseselection();
  }
  e->accept();
}

void PWINDOW::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void PWINDOW::mouseReleaseEvent(QMouseEvent* e) {
  // A drag that a forwarded press began ends with the release that reaches the view.
  QWidget* grabber = QWidget::mouseGrabber();
  if (e->button() == Qt::LeftButton && grabber != nullptr && grabber != this &&
      isAncestorOf(grabber)) {
    QMouseEvent up(QEvent::MouseButtonRelease, grabber->mapFrom(this, e->position().toPoint()),
                   e->globalPosition(), Qt::LeftButton, Qt::NoButton, e->modifiers());
    QCoreApplication::sendEvent(grabber, &up);
  }
  if (e->button() == Qt::LeftButton && thecore != nullptr) {
    thecore->viewreleased(nullptr, ctrlheld(e));
  }
  e->accept();
}

void PWINDOW::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  // Child views save their place too (on the screen, like the others).
  if (restoring) return;
  if (viewlocked()) {
    if (pos() != placed) {
      restoring = true;
      QWidget::move(placed);
      restoring = false;
    }
    return;
  }
  placed = pos();
  saveposition();
}

void PWINDOW::saveposition() {
  if (host == nullptr || host->binding == nullptr || viewsinifile.isempty()) return;
  std::string key = name.substr(0, 1023);
  std::replace(key.begin(), key.end(), ' ', '_');
  const QPoint at = isWindow() ? frameGeometry().topLeft() : mapToGlobal(QPoint(0, 0));
  char value[64];
  std::snprintf(value, sizeof value, "%d,%d", std::max(at.x(), 0), std::max(at.y(), 0));
  char section[64];
  std::snprintf(section, sizeof section, "VIEWS_%d_%d", viewslayout, largestright);
  plat::writeprofilestring(static_cast<const char*>(viewsinifile), section, key.c_str(), value);
}

// ---- MSWWINDOW ----

MSWWINDOW::MSWWINDOW() = default;

MSWWINDOW::~MSWWINDOW() {
  *alive = false;
  if (thecore != nullptr) thecore->forgetwidget(this);
  if (PWINDOW* w = window.data()) {
    w->host = nullptr;
    delete w;
  }
}

namespace {

bool activeinstance();

// Runs fn now on the GUI thread, else posts it there for as long as the window lives.
template <class FN>
void onwindow(MSWWINDOW* self, FN fn) {
  if (onguithread()) {
    fn();
    return;
  }
  std::shared_ptr<bool> alive = self->alive;
  postgui([self, alive, fn] {
    if (*alive) fn();
  });
}

}  // namespace

void MSWWINDOW::move(int32_t x, int32_t y, bool visible) {
  onwindow(this, [this, x, y, visible] {
    PWINDOW* w = window.data();
    if (w == nullptr) return;
    if (!visible || !activeinstance()) {
      w->hide();
    // Shown without activation on every console: no view window takes the focus (PWINDOW).
    } else if (x < 0 || y < 0) {
      w->show();
    } else {
      w->placeat(QPoint(x, y));
      w->show();
    }
  });
}

void MSWWINDOW::raise(bool top) {
  onwindow(this, [this, top] {
    if (PWINDOW* w = window.data()) top ? w->raise() : w->lower();
  });
}

void MSWWINDOW::settopmost(bool topmost) {
  onwindow(this, [this, topmost] {
    PWINDOW* w = window.data();
    if (w == nullptr || !w->isWindow()) return;
    // Changing a window's flags makes its native window anew, which a window manager places
    // again (a frame's height lower each time): only a change of the layer does it, and the
    // window keeps its place.
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topmost) {
      const bool shown = w->isVisible();
      const QPoint at = w->pos();
      w->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
      w->move(at);
      if (shown) w->show();
    }
    if (!topmost) w->lower();
  });
}

// ---- createviewwindow ----

namespace {

const VIEWHOST* viewhost = nullptr;

bool activeinstance() {
  return viewhost == nullptr || viewhost->active == nullptr || viewhost->active();
}

}  // namespace

void setviewhost(const VIEWHOST* host) { viewhost = host; }
const VIEWHOST* installedviewhost() { return viewhost; }

VIEWWINDOW* makeviewwindow(const char* title, const VIEWRECT& r, const char* bitmap,
                           const char* kindtext, VIEWWINDOW* parent) {
  // A background that names no bitmap paints nothing.
  requireskin(bitmap);
  auto* host = new MSWWINDOW;
  QWidget* parentwidget = nullptr;
  if (auto* p = dynamic_cast<MSWWINDOW*>(parent)) {
    parentwidget = p->window.data();
  } else if (viewhost != nullptr && viewhost->mainwindow != nullptr) {
    parentwidget = viewhost->mainwindow();
  }
  const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
  const char kind = kindtext ? kindtext[0] : 0;
  host->rect = r;
  host->viewrect = rect;
  PWINDOW* w = nullptr;
  bool shown = true;
  if (kind == 'C') {
    w = new PWINDOW(parentwidget, Qt::Widget, title);
    w->firstplace(rect);
  } else if (kind == 'F' || kind == 'X') {
    w = new PWINDOW(parentwidget, Qt::Window | Qt::FramelessWindowHint, title);
    w->orientation = workingconfig.screenrotation & 3;
    host->viewrect = QRect(0, 0, rect.width(), rect.height());
    host->rect = VIEWRECT{0, 0, rect.width(), rect.height()};
    if (kind == 'F') {
      shown = std::strcmp(kindtext, "F0") != 0;
    } else {
      // The description's percent, held to 0-100 (a window is never more than opaque).
      const int percent = std::clamp(decimal32(kindtext + 1), 0, 100);
      const int alpha = percent * 255 / 100;
      w->setWindowOpacity(alpha / 255.0);
      shown = false;
    }
    std::vector<QRect> monitors;
    int left = 0;
    for (QScreen* s : QGuiApplication::screens()) {
      left = monitors.empty() ? s->geometry().x() : std::max(left, s->geometry().x());
      monitors.push_back(s->geometry());
    }
    touchleft.store(left, std::memory_order_relaxed);
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect placed = placefullscreen(w->orientation, rect.width(), rect.height(), monitors,
                                         primary ? primary->geometry().width() : 0,
                                         &largestright);
    w->resize(placed.size());
    w->placeat(placed.topLeft(), true);
  } else {
    w = new PWINDOW(parentwidget, Qt::Tool, title);
    w->resize(rect.size());
    w->placeat(rect.topLeft(), true);
  }
  host->orientation = w->orientation;
  host->window = w;
  w->setbackground(bitmap);
  if (shown && activeinstance()) {
    w->show();
  } else {
    w->hide();
  }
  w->host = host;
  return host;
}
