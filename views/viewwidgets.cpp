// The widget family on Qt controls: the factories the core calls when it binds a view, the
// widgets' value road through the dirty list and the input road of the controls.
#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "core/bindview.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/shellhooks.h"
#include "views/drawncontrols.h"
#include "views/textcontrols.h"
#include "views/viewgui.h"
#include "views/views.h"
#include "views/viewwindow.h"

void setviewhost(const VIEWHOST* host);
VIEWWINDOW* makeviewwindow(const char* title, const VIEWRECT& r, const char* bitmap,
                           const char* kindtext, VIEWWINDOW* parent);
void makeguianchor();

// ---- Pure rules ----

namespace {

// The digit run at p as a number; p moves past it.
int digitrun(const char*& p) {
  int n = 0;
  while (*p >= '0' && *p <= '9') {
    if (n < 1000000) n = n * 10 + (*p - '0');
    ++p;
  }
  return n;
}

// The next digit run at or after p, 0 when none; p moves past it.
int nextrun(const char*& p) {
  while (*p && !(*p >= '0' && *p <= '9')) ++p;
  return *p ? digitrun(p) : 0;
}

}  // namespace

bool buttonframesize(const char* id, int* w, int* h) {
  if (id == nullptr) return false;
  const char* p = id;
  while (*p && !(p[0] == '_' && p[1] >= '0' && p[1] <= '9')) ++p;
  if (*p == 0) return false;
  ++p;
  const int a = digitrun(p);
  const int b = nextrun(p);
  if (a == 0 || b == 0) return false;
  *w = a;
  *h = b;
  return true;
}

void textframesize(const char* id, int rectw, int recth, int* w, int* h) {
  const char* p = id ? id : "";
  const int a = nextrun(p);
  const int b = nextrun(p);
  *w = a != 0 && b != 0 ? a : rectw;
  *h = a != 0 && b != 0 ? b : recth;
}

// ---- Controls ----

VIEWCONTROL::VIEWCONTROL(QWidget* parent, VIEWOBJECT* owner, CONTROLKIND k)
    : QWidget(parent), widget(owner), kind(k) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VIEWCONTROL::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0x20, 0x20, 0x20));
  p.setPen(QColor(0xA0, 0xA0, 0xA0));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(Qt::white);
  p.drawText(rect(), Qt::AlignCenter, text.isEmpty() ? QString::number(value) : text);
}

void VIEWCONTROL::setdrawnvalue(int32_t v) {
  value = v;
  repaintcontrol(this);
}

void VIEWCONTROL::touchpress() {
  if (widget == nullptr || kind == CONTROL_SHOWN) return;
  if (thecore != nullptr) thecore->viewpressed(this, widget);
  widget->press();
}

void VIEWCONTROL::mousePressEvent(QMouseEvent* e) {
  // Every mouse event stops here: none reaches the view behind the control.
  e->accept();
  if (e->button() == Qt::LeftButton) touchpress();
}

void VIEWCONTROL::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void VIEWCONTROL::mouseMoveEvent(QMouseEvent* e) { e->accept(); }

void VIEWCONTROL::mouseReleaseEvent(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton || thecore == nullptr) return;
  const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
  // The release counts where the pointer is, not where the press began.
  const QPoint global = mapToGlobal(e->position().toPoint());
  QWidget* under = nullptr;
  if (rect().contains(e->position().toPoint())) {
    under = this;
  } else {
    QWidget* top = window();
    const QPoint local = top->mapFromGlobal(global);
    under = top->rect().contains(local) ? top->childAt(local) : QApplication::widgetAt(global);
  }
  if (under == this && (kind == CONTROL_BUTTON || kind == CONTROL_CHANPIC)) {
    VIEWOBJECT* self = widget;
    thecore->viewreleased(this, ctrl);
    // The Ctrl selection is asked here, at the release, once viewreleased has settled it: a
    // widget that has just joined it (or stays in it) gets no release and stays pressed. The
    // press itself always goes through: whether it joins is only known at its release.
    if (self != nullptr && !thecore->isselected(self)) self->release();
    return;
  }
  thecore->viewreleased(dynamic_cast<VIEWCONTROL*>(under), ctrl);
}

// ---- Widgets ----

namespace {

void checkgui() {
  if (!onguithread()) noteoffthread();
}

// A widget on a control: the value and visibility go through the dirty list.
template <class BASE, class CONTROL = VIEWCONTROL>
class MSWCONTROLLED : public BASE, public DRAWN {
 public:
  ~MSWCONTROLLED() override {
    leavelist();
    if (thecore != nullptr) thecore->forgetwidget(this);
    if (CONTROL* c = control.data()) delete c;
  }
  void update(int32_t value) override { storevalue(value); }
  QPointer<CONTROL> control;

 protected:
  void draw(int32_t value) override {
    checkgui();
    if (VIEWCONTROL* c = dynamic_cast<VIEWCONTROL*>(control.data())) c->setdrawnvalue(value);
  }
  void applyshow(bool visible) override {
    checkgui();
    if (CONTROL* c = control.data()) c->setVisible(visible);
  }
};

template <class BASE>
class MSWSHOWN : public MSWCONTROLLED<BASE> {
 public:
  void show(bool visible) override { this->storeshow(visible); }
};

// The shown widgets of the buttons (film strips, channel pictures) and of the texts. They
// have no format, colours, font or cursor getters: a control reads its style texts from its
// binding's item itself (a text through styleinput, views/textstyle.h; a film strip and a
// channel picture directly), and the unbound text of the program's own screens keeps its
// own (OWNTEXT of MSWTEXTNC), so there is nothing for a widget to override.
using MSWBUTTONBASE = MSWSHOWN<VIEWBUTTON>;
using MSWTEXTBASE = MSWSHOWN<VIEWTEXT>;
class MSWBUTTON : public MSWBUTTONBASE {};
class MSWCHANPIC : public MSWBUTTONBASE {};
class MSWTEXT : public MSWTEXTBASE {};
// A text with its up-down arrows.
class MSWTEXTUD : public MSWTEXT {
 public:
  ~MSWTEXTUD() override {
    if (TEXTSPIN* s = spin.data()) delete s;
  }
  QPointer<TEXTSPIN> spin;

 protected:
  void applyshow(bool visible) override {
    MSWTEXT::applyshow(visible);
    if (TEXTSPIN* s = spin.data()) s->setVisible(visible);
  }
};
template <class BASE, class CONTROL>
class MSWSHOWNAS : public MSWCONTROLLED<BASE, CONTROL> {
 public:
  void show(bool visible) override { this->storeshow(visible); }
};
class MSWVU : public MSWSHOWNAS<VIEWVU, VUMETER> {};
class MSWSF : public MSWSHOWNAS<VIEWSF, PANGRAPH> {};
class MSWEQPIC : public MSWSHOWNAS<VIEWEQPIC, EQGRAPH> {};
class MSWDYNPIC : public MSWSHOWNAS<VIEWDYNPIC, DYNGRAPH> {};
class MSWEQ : public MSWCONTROLLED<VIEWEQ, EQDISPLAY> {};
class MSWKNOB : public MSWCONTROLLED<VIEWKNOB, KNOB> {};

// The slider: its position is range - 1 - value.
class MSWSLIDER : public MSWCONTROLLED<VIEWSLIDER, ASLIDER> {
 public:
  int32_t range = 0;
  void show(bool visible) { storeshow(visible); }

 protected:
  void draw(int32_t value) override {
    checkgui();
    if (ASLIDER* c = control.data()) c->setValue(range - 1 - value);
  }
};

// An unbound text button of the program's own screens: its text drawn on a frame of its
// bitmap in its own colours and font; press and release post its window message with 1
// and 0.
class MSWTEXTNC : public VIEWTEXTNC {
 public:
  ~MSWTEXTNC() override {
    if (thecore != nullptr) thecore->forgetwidget(this);
    if (VIEWCONTROL* c = control.data()) delete c;
  }
  void press() override { post(1); }
  void release() override { post(0); }
  void settext(const char* t) override {
    own.text = t ? t : "";
    redraw(false);
  }
  void setcolours(const char* c) override {
    own.colours = c ? c : "";
    redraw(false);
  }
  void setfont(const char* f) override {
    own.font = f ? f : "";
    redraw(true);
  }

  QPointer<TEXTBUTN> control;
  int32_t message = 0;
  OWNTEXT own{"f:ffff00,b:0", "H:20,X:0,Y:6,A:C,F:Arial", "?"};

  // Formats the text again (a new font is read afresh) and repaints it.
  void redraw(bool newfont) {
    TEXTBUTN* c = control.data();
    if (c == nullptr) return;
    if (newfont) {
      c->style.fontname.clear();
      c->style.fontheight = 0;
    }
    c->text = QString::fromStdString(own.text);
    c->drawnonce = false;
    c->setdrawnvalue(c->value);
  }

 private:
  void post(int param) {
    if (message == 0) return;
    const int m = message;
    postgui([m, param] {
      const SHELLHOOKS* hooks = shellhooks();
      if (hooks != nullptr && hooks->windowmessage != nullptr) hooks->windowmessage(m, param);
    });
  }
};

const VIEWHOST* installedhost = nullptr;

// The view window of the view number as the views made it; null when none.
MSWWINDOW* viewwindowof(int view) { return dynamic_cast<MSWWINDOW*>(findviewwindow(view)); }

// The common steps of the child factories: the window, the turned rectangle, the control.
template <class WIDGET, class CONTROL = VIEWCONTROL, class... ARGS>
WIDGET* makechild(int view, const VIEWRECT& r, CONTROLKIND kind, ARGS... args) {
  MSWWINDOW* host = viewwindowof(view);
  if (host == nullptr || host->window.isNull()) return nullptr;
  auto* widget = new WIDGET;
  const QRect turned = rotateviewrect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                                      host->orientation, host->viewrect.width(),
                                      host->viewrect.height());
  widget->rect = VIEWRECT{turned.x(), turned.y(), turned.x() + turned.width(),
                          turned.y() + turned.height()};
  widget->orientation = host->orientation;
  CONTROL* control;
  if constexpr (sizeof...(ARGS) == 0) {
    control = new CONTROL(host->window.data(), widget, kind);
  } else {
    control = new CONTROL(host->window.data(), widget, args...);
  }
  control->setGeometry(turned);
  control->show();
  widget->control = control;
  return widget;
}

// A film-strip button: its strip from the cache, the frame size from the name (0 and 0
// when either number is missing: the button keeps 25 x 25).
MSWBUTTON* makestripbutton(int view, const VIEWRECT& r, const char* id) {
  requireskin(id);
  MSWBUTTON* w = makechild<MSWBUTTON, BMPBUTN>(view, r, CONTROL_BUTTON);
  if (w == nullptr) return nullptr;
  auto* c = static_cast<BMPBUTN*>(w->control.data());
  int fw = 0, fh = 0;
  if (!buttonframesize(id, &fw, &fh)) fw = fh = 0;
  c->framewidth = c->frameheight = 25;
  c->loadstrip(id, fw, fh);
  return w;
}

// A text button; a bitmap text takes its strip and frame size from the "id".
template <class WIDGET>
WIDGET* maketext(int view, const VIEWRECT& r, const char* id, bool bitmap) {
  if (bitmap) requireskin(id);
  WIDGET* w = makechild<WIDGET, TEXTBUTN>(view, r, CONTROL_TEXT, bitmap);
  if (w == nullptr) return nullptr;
  auto* c = static_cast<TEXTBUTN*>(w->control.data());
  int fw = 0, fh = 0;
  textframesize(id, r.right - r.left, r.bottom - r.top, &fw, &fh);
  c->setframe(id, fw, fh);
  c->framewidth = c->style.framewidth;
  c->frameheight = c->style.frameheight;
  return w;
}

template <class WIDGET>
WIDGET* makeframed(int view, const VIEWRECT& r, const char* id, CONTROLKIND kind) {
  WIDGET* w = makechild<WIDGET>(view, r, kind);
  if (w == nullptr) return nullptr;
  textframesize(id, r.right - r.left, r.bottom - r.top, &w->control->framewidth,
                &w->control->frameheight);
  return w;
}

VIEWBUTTON* qtbutton(int view, const VIEWRECT& r, const char* id) {
  return makestripbutton(view, r, id);
}
VIEWBUTTON* qtchanpic(int view, const VIEWRECT& r, const char* id) {
  MSWCHANPIC* w = makechild<MSWCHANPIC, CHANPIC>(view, r, CONTROL_CHANPIC);
  if (w == nullptr) return nullptr;
  int fw = 25, fh = 25;
  buttonframesize(id, &fw, &fh);
  w->control->framewidth = fw;
  w->control->frameheight = fh;
  return w;
}
VIEWTEXT* qttext(int view, const VIEWRECT& r, const char* id) {
  return maketext<MSWTEXT>(view, r, id, false);
}
VIEWTEXT* qttextbmp(int view, const VIEWRECT& r, const char* id) {
  return maketext<MSWTEXT>(view, r, id, true);
}
// The text takes the rectangle but for a strip of arrows at its right end (its bottom end
// on a turned view), where the spin goes.
// Inside the rectangle because view layouts leave no room beside a field: arrows placed
// there would cover the next control.
VIEWTEXT* qttextud(int view, const VIEWRECT& r, const char* id) {
  MSWTEXTUD* w = maketext<MSWTEXTUD>(view, r, id, false);
  if (w == nullptr) return nullptr;
  VIEWCONTROL* c = w->control.data();
  const QRect all = c->geometry();
  const bool lying = w->orientation % 2 != 0;
  const int strip = std::min(16, (lying ? all.height() : all.width()) / 3);
  QRect text = all, arrows = all;
  if (lying) {
    text.setHeight(all.height() - strip);
    arrows.setTop(text.bottom() + 1);
  } else {
    text.setWidth(all.width() - strip);
    arrows.setLeft(text.right() + 1);
  }
  c->setGeometry(text);
  auto* spin = new TEXTSPIN(c->parentWidget(), w, lying ? Qt::Horizontal : Qt::Vertical);
  spin->setGeometry(arrows);
  spin->show();
  w->spin = spin;
  return w;
}
// The panner and the EQ graph take their frame size from the "id" (the rectangle's when
// either number is missing or 0) and look their background up turned.
VIEWSF* qtsf(int view, const VIEWRECT& r, const char* id) {
  requireskin(id);
  MSWSF* w = makechild<MSWSF, PANGRAPH>(view, r, CONTROL_SHOWN);
  if (w == nullptr) return nullptr;
  textframesize(id, r.right - r.left, r.bottom - r.top, &w->control->framewidth,
                &w->control->frameheight);
  w->control->loadbackground(id, w->control->framewidth, w->control->frameheight);
  return w;
}
VIEWEQPIC* qteqpic(int view, const VIEWRECT& r, const char* id) {
  requireskin(id);
  MSWEQPIC* w = makechild<MSWEQPIC, EQGRAPH>(view, r, CONTROL_SHOWN);
  if (w == nullptr) return nullptr;
  int fw = 0, fh = 0;
  textframesize(id, r.right - r.left, r.bottom - r.top, &fw, &fh);
  w->control->framewidth = fw;
  w->control->frameheight = fh;
  w->control->loadbackground(id, fw, fh);
  return w;
}
VIEWDYNPIC* qtdynpic(int view, const VIEWRECT& r, const char*) {
  MSWDYNPIC* w = makechild<MSWDYNPIC, DYNGRAPH>(view, r, CONTROL_SHOWN);
  if (w != nullptr) {
    w->control->framewidth = w->control->logicalwidth = r.right - r.left;
    w->control->frameheight = w->control->logicalheight = r.bottom - r.top;
  }
  return w;
}
VIEWEQ* qteq(int view, const VIEWRECT& r) {
  return makechild<MSWEQ, EQDISPLAY>(view, r, CONTROL_SHOWN);
}
VIEWVU* qtvu(int view, const VIEWRECT& r) {
  return makechild<MSWVU, VUMETER>(view, r, CONTROL_SHOWN);
}
VIEWKNOB* qtknob(int view, const VIEWRECT& r, double sweep) {
  MSWKNOB* w = makechild<MSWKNOB, KNOB>(view, r, CONTROL_SHOWN);
  if (w != nullptr) w->control->sweep = sweep;
  return w;
}

VIEWSLIDER* qtslider(int view, const VIEWRECT& r, int32_t range) {
  MSWWINDOW* host = viewwindowof(view);
  if (host == nullptr || host->window.isNull()) return nullptr;
  auto* widget = new MSWSLIDER;
  const QRect turned = rotateviewrect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top),
                                      host->orientation, host->viewrect.width(),
                                      host->viewrect.height());
  widget->rect = VIEWRECT{turned.x(), turned.y(), turned.x() + turned.width(),
                          turned.y() + turned.height()};
  widget->orientation = host->orientation;
  widget->range = range;
  // Upright at 0 and 2 (a half turn keeps the slider's direction), lying at 1 and 3.
  auto* control = new ASLIDER(host->window.data(), widget, host->orientation, range);
  control->setGeometry(turned);
  control->show();
  widget->control = control;
  return widget;
}

VIEWWINDOW* qtwindow(const char* title, const VIEWRECT& r, const char* bitmap,
                     const char* kind, VIEWWINDOW* parent) {
  return makeviewwindow(title, r, bitmap, kind, parent);
}

VIEWTEXTNC* qttextbmpnc(VIEWWINDOW* window, int32_t x, int32_t y, int32_t width,
                        int32_t height, const char* bitmap, int32_t message) {
  requireskin(bitmap);
  auto* host = dynamic_cast<MSWWINDOW*>(window);
  if (host == nullptr || host->window.isNull()) return nullptr;
  auto* widget = new MSWTEXTNC;
  widget->message = message;
  widget->rect = VIEWRECT{x, y, x + width, y + height};
  widget->orientation = host->orientation;
  auto* control = new TEXTBUTN(host->window.data(), widget, true);
  control->own = &widget->own;
  int fw = 0, fh = 0;
  textframesize(bitmap, width, height, &fw, &fh);
  control->setframe(bitmap, fw, fh);
  control->framewidth = control->style.framewidth;
  control->frameheight = control->style.frameheight;
  control->setGeometry(x, y, width, height);
  control->show();
  widget->control = control;
  widget->redraw(true);
  return widget;
}

const VIEWFACTORIES qtfactories = [] {
  VIEWFACTORIES f;
  f.button = qtbutton;
  f.chanpic = qtchanpic;
  f.text = qttext;
  f.textbmp = qttextbmp;
  f.textud = qttextud;
  f.sf = qtsf;
  f.eqpic = qteqpic;
  f.dynpic = qtdynpic;
  f.slider = qtslider;
  f.eq = qteq;
  f.vu = qtvu;
  f.knob = qtknob;
  f.window = qtwindow;
  f.textbmpnc = qttextbmpnc;
  return f;
}();

}  // namespace

void installviewfactories(const VIEWHOST& host) {
  installedhost = &host;
  setviewhost(&host);
  makeguianchor();
  setviewfactories(&qtfactories);
}

void removeviewfactories() {
  setviewfactories(nullptr);
  setviewhost(nullptr);
  installedhost = nullptr;
}
