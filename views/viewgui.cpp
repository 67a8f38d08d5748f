// The dirty list and the posted calls of the views.
#include "views/viewgui.h"

#include <algorithm>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QWidget>

#include "views/views.h"

namespace {

std::atomic<uint64_t> offthread{0};

const QEvent::Type DRAINEVENT = static_cast<QEvent::Type>(QEvent::User + 200);

// Lives on the GUI thread for the life of the process; receives the drain events and the
// posted calls.
class GUIANCHOR : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == DRAINEVENT) {
      dirtylist().drain();
      return true;
    }
    return QObject::event(e);
  }
};

GUIANCHOR* anchor() {
  // Made on first use; the views' first use is installviewfactories on the GUI thread.
  static GUIANCHOR* a = [] {
    auto* o = new GUIANCHOR;
    if (QCoreApplication::instance() != nullptr) {
      o->moveToThread(QCoreApplication::instance()->thread());
    }
    return o;
  }();
  return a;
}

}  // namespace

DRAWN::~DRAWN() = default;

void DRAWN::storevalue(int32_t v) {
  value.store(v, std::memory_order_release);
  valuepending.store(1, std::memory_order_release);
  mark();
}

void DRAWN::storeshow(bool visible) {
  showpending.store(visible ? 1 : 0, std::memory_order_release);
  mark();
}

void DRAWN::mark() {
  if (dirty.exchange(1, std::memory_order_acq_rel) == 0) owner->join(this);
}

void DRAWN::drawpending() {
  dirty.store(0, std::memory_order_seq_cst);
  const int8_t show = showpending.exchange(-1, std::memory_order_acq_rel);
  if (show >= 0) applyshow(show != 0);
  if (valuepending.exchange(0, std::memory_order_acq_rel) != 0) {
    draw(value.load(std::memory_order_acquire));
  }
}

void DRAWN::leavelist() { owner->remove(this); }

void DIRTYLIST::join(DRAWN* widget) {
  bool post = false;
  {
    std::lock_guard<std::mutex> hold(lock);
    list.push_back(widget);
    if (!posted) {
      posted = true;
      post = true;
    }
  }
  if (post) {
    postcount.fetch_add(1, std::memory_order_relaxed);
    if (poster) poster();
  }
}

void DIRTYLIST::drain() {
  {
    std::lock_guard<std::mutex> hold(lock);
    taken.swap(list);
    posted = false;
  }
  for (DRAWN* w : taken) w->drawpending();
  taken.clear();
}

void DIRTYLIST::remove(DRAWN* widget) {
  std::lock_guard<std::mutex> hold(lock);
  list.erase(std::remove(list.begin(), list.end(), widget), list.end());
}

DIRTYLIST& dirtylist() {
  static DIRTYLIST views([] {
    QCoreApplication::postEvent(anchor(), new QEvent(DRAINEVENT));
  });
  return views;
}

void repaintcontrol(QWidget* control) {
  // The control itself, never its window as a whole: the controls paint opaque, so a
  // window's own repaint leaves their areas out and they would go on showing what they
  // showed before. The updates of one drain still gather into one repaint of the window's
  // changed area.
  if (control != nullptr) control->update();
}

void postgui(std::function<void()> fn) {
  QMetaObject::invokeMethod(anchor(), std::move(fn), Qt::QueuedConnection);
}

bool onguithread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void noteoffthread() { offthread.fetch_add(1, std::memory_order_relaxed); }

uint64_t viewpostcount() { return dirtylist().posts(); }
uint64_t viewoffthreadcalls() { return offthread.load(std::memory_order_relaxed); }

// Made here so the anchor exists on the GUI thread before any other thread posts.
void makeguianchor() { anchor(); }
