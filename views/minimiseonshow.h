// A top-level window that starts minimised. A window manager takes the minimised state only
// from a window it manages, so a window asked to be minimised before it is mapped shows
// normal: the state is asked for once the window is first exposed. GUI thread.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <QWindow>

class MINIMISEONSHOW final : public QObject {
 public:
  explicit MINIMISEONSHOW(QWidget* w) : QObject(w), widget(w) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (!done && e->type() == QEvent::Expose && widget->windowHandle()->isExposed()) {
      done = true;
      QTimer::singleShot(0, widget, [w = widget] {
        w->setWindowState(w->windowState() | Qt::WindowMinimized);
      });
    }
    return false;
  }

 private:
  QWidget* widget;
  bool done = false;
};

// The window, when it is next shown, minimises itself as soon as it is exposed.
inline void minimiseonshow(QWidget* window) {
  (void)window->winId();  // its native window, to watch
  window->windowHandle()->installEventFilter(new MINIMISEONSHOW(window));
}
