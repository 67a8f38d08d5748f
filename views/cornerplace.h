// A top-level window shown at the bottom right of its screen's free area, frame included.
// The frame a window manager adds is known only once the window is mapped, so the window is
// moved there when it is first exposed (and once more should the frame still grow). GUI
// thread.
#pragma once

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// Where a window of the frame size stands with its frame's bottom right on the free area's
// bottom right (a window larger than the area keeps its top left inside it).
inline QPoint cornerplace(const QRect& free, const QSize& frame) {
  return QPoint(std::max(free.left(), free.right() + 1 - frame.width()),
                std::max(free.top(), free.bottom() + 1 - frame.height()));
}

class CORNERONSHOW final : public QObject {
 public:
  explicit CORNERONSHOW(QWidget* w) : QObject(w), widget(w) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (!done && e->type() == QEvent::Expose && widget->windowHandle()->isExposed()) {
      done = true;
      place();
      // A window manager may report the frame a moment after the first exposure.
      QTimer::singleShot(200, widget, [this] { place(); });
    }
    return false;
  }

 private:
  void place() {
    QScreen* screen = widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QPoint at = cornerplace(screen->availableGeometry(), widget->frameGeometry().size());
    if (widget->frameGeometry().topLeft() != at) widget->move(at);
  }
  QWidget* widget;
  bool done = false;
};

// The window, when it is next shown, moves to the bottom right of its screen as soon as it
// is exposed.
inline void corneronshow(QWidget* window) {
  (void)window->winId();  // its native window, to watch
  window->windowHandle()->installEventFilter(new CORNERONSHOW(window));
}
