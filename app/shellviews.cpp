// Stand-in view windows and unbound buttons on Qt widgets.
#include "app/shellviews.h"

#include <QPushButton>
#include <QWidget>

#include "core/bindview.h"
#include "foundation/shellhooks.h"

namespace {

// Puts plain Qt windows and push buttons behind the core's view interfaces. installshellviews
// registers the shellfactories table; its makers create each window or button under the Qt widget
// that shellviewwidget finds for the given view window, and that parent, when there is one, then
// owns it. A button's press and release leave through the windowmessage hook.
class SHELLVIEWWINDOW final : public QWidget, public VIEWWINDOW {
 public:
  SHELLVIEWWINDOW(const char* title, const VIEWRECT& rect, QWidget* parent)
      : QWidget(parent, Qt::Window) {
    setWindowTitle(QString::fromUtf8(title != nullptr ? title : ""));
    // Right and bottom lie outside: left 10 and right 110 make a width of 100.
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  }
  void move(int32_t x, int32_t y, bool visible) override {
    if (!visible) {
      hide();
      return;
    }
    // A negative coordinate leaves the window where it is but still shows it.
    if (x >= 0 && y >= 0) QWidget::move(x, y);
    show();
  }
  void raise(bool top) override {
    if (top)
      QWidget::raise();
    else
      lower();
  }
  void settopmost(bool topmost) override {
    // Only a change of the layer makes the native window anew (the window manager would
    // place it again); the window keeps its place.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topmost) {
      const bool shown = isVisible();
      const QPoint at = pos();
      setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
      QWidget::move(at);
      if (shown) show();  // changing the flags hides the window
    }
    // Runs even when the flag did not change, so each call with false sends the window to the
    // back.
    if (!topmost) lower();
  }
};

class SHELLTEXTNC final : public QPushButton, public VIEWTEXTNC {
 public:
  SHELLTEXTNC(QWidget* parent, const QRect& rect, int32_t message)
      : QPushButton(QStringLiteral("?"), parent) {
    setGeometry(rect);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::pressed, [message] { send(message, 1); });
    connect(this, &QPushButton::released, [message] { send(message, 0); });
  }
  void settext(const char* text) override { setText(QString::fromUtf8(text ? text : "")); }
  void setcolours(const char* colours) override { this->colours = colours ? colours : ""; }
  void setfont(const char* font) override { this->font = font ? font : ""; }

 private:
  static void send(int32_t message, int param) {
    // Looked up at each press and release, so hooks installed after the button was made are used
    // too.
    const SHELLHOOKS* h = shellhooks();
    if (h != nullptr && h->windowmessage != nullptr) h->windowmessage(message, param);
  }
  std::string colours = "f:ffff00,b:0";
  std::string font = "H:20,X:0,Y:6,A:C,F:Arial";
};

VIEWWINDOW* makewindow(const char* title, const VIEWRECT& rect, const char*, const char*,
                       VIEWWINDOW* parent) {
  return new SHELLVIEWWINDOW(title, rect, shellviewwidget(parent));
}

VIEWTEXTNC* makebutton(VIEWWINDOW* window, int32_t x, int32_t y, int32_t width,
                       int32_t height, const char*, int32_t message) {
  return new SHELLTEXTNC(shellviewwidget(window), QRect(x, y, width, height), message);
}

const VIEWFACTORIES shellfactories = [] {
  VIEWFACTORIES f;
  f.window = makewindow;
  f.textbmpnc = makebutton;
  return f;
}();

}  // namespace

void installshellviews() {
  // The former table is known only from the exchange, so this one goes in first; a former table
  // that already has a window maker is put back.
  const VIEWFACTORIES* before = setviewfactories(&shellfactories);
  if (before != nullptr && before->window != nullptr && before != &shellfactories)
    setviewfactories(before);
}

QWidget* shellviewwidget(VIEWWINDOW* window) {
  // A null pointer stays null here, so makewindow without a parent makes a top-level window.
  return dynamic_cast<SHELLVIEWWINDOW*>(window);
}
