// The program's message boxes.
#include "app/shellbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/trace.h"
#include "platform/msgbox.h"
#include "views/captionwidth.h"

namespace {

// Answers message-box requests from whichever thread makes them. boxhook runs the box directly on
// the GUI thread; from another thread it queues a POSTEDBOX, writes a byte to a pipe and waits on
// that box's condition variable. The pipe's notifier calls takepostedboxes, which runs each queued
// box through runbox and hands the answer back. The state field, changed under the box's own lock,
// decides whether the GUI thread or the waiting thread settles a box. installshellboxes must come
// first, as it creates the pipe and the notifier.
std::atomic<bool> noanswer{false};
std::atomic<bool> guiblocked{false};
std::atomic<BOXRUNNER> runner{nullptr};
QPointer<QMessageBox> openbox;
bool cancelled = false;  // the open box was ended by cancelopenbox (GUI thread)

// A box posted by another thread: waiting -> taken -> answered, or waiting -> dropped.
struct POSTEDBOX {
  enum STATE { WAITING, TAKEN, ANSWERED, DROPPED };
  std::string text;
  std::string caption;
  unsigned flags = 0;
  int answer = 0;
  STATE state = WAITING;
  std::mutex lock;
  std::condition_variable done;
};

bool onguithread() {
  return QCoreApplication::instance() != nullptr &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The text where nobody answers it: standard error and the log file.
int unanswered(const char* text, const char* caption, unsigned flags) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
  logfileonly("%s: %s", caption, text);
  return boxdefault(flags);
}

// The box itself, on the GUI thread.
int runbox(const char* text, const char* caption, unsigned flags) {
  // The runner is asked before noanswer, so scripted answers also work in headless mode.
  if (BOXRUNNER r = runner.load()) return r(text, caption, flags);
  if (noanswer.load()) return unanswered(text, caption, flags);
  const bool twobuttons = (flags & 0xF) == BOXOKCANCEL;
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption), QString::fromUtf8(text),
                  twobuttons ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
  box.setDefaultButton(boxdefault(flags) == BOXANSWERCANCEL ? QMessageBox::Cancel
                                                            : QMessageBox::Ok);
  widenforcaption(box);
  // exec runs a nested event loop in which another posted box can open on top of this one; the
  // outer box becomes the open one again afterwards.
  QPointer<QMessageBox> outer = openbox;
  openbox = &box;
  cancelled = false;
  const int result = box.exec();
  openbox = outer;
  // The flag is needed because a one-button box otherwise answers OK whatever its result, and
  // cancelopenbox must yield Cancel there too.
  if (cancelled) {
    cancelled = false;
    return BOXANSWERCANCEL;
  }
  if (result == QMessageBox::Ok) return BOXANSWEROK;
  return twobuttons ? BOXANSWERCANCEL : BOXANSWEROK;
}

// Boxes posted by other threads wait in this list; a byte in the pipe wakes the GUI thread,
// whose notifier takes them. Nothing of Qt is called from the posting thread.
std::mutex postedlock;
std::deque<std::shared_ptr<POSTEDBOX>> postedboxes;
int wakepipe[2] = {-1, -1};
QSocketNotifier* wakenotifier = nullptr;

// GUI thread: shows every box waiting in the list.
void takepostedboxes() {
  // The pipe is emptied before the list is looked at. A box queued after this leaves its own byte
  // behind and wakes the notifier again, so none is missed.
  char drain[64];
  while (::read(wakepipe[0], drain, sizeof drain) > 0) {
  }
  for (;;) {
    std::shared_ptr<POSTEDBOX> posted;
    {
      std::lock_guard<std::mutex> hold(postedlock);
      if (postedboxes.empty()) return;
      posted = postedboxes.front();
      postedboxes.pop_front();
    }
    {
      std::lock_guard<std::mutex> hold(posted->lock);
      // A dropped box stays in the list after its poster has gone; the shared pointer keeps it
      // alive until it is passed over here.
      if (posted->state != POSTEDBOX::WAITING) continue;
      posted->state = POSTEDBOX::TAKEN;
    }
    // No lock is held while the box is open, so other threads can go on posting.
    const int answer = runbox(posted->text.c_str(), posted->caption.c_str(), posted->flags);
    std::lock_guard<std::mutex> hold(posted->lock);
    posted->answer = answer;
    posted->state = POSTEDBOX::ANSWERED;
    posted->done.notify_all();
  }
}

int boxhook(const char* text, const char* caption, unsigned flags) {
  if (QCoreApplication::instance() == nullptr || wakepipe[1] < 0)
    return unanswered(text, caption, flags);
  if (onguithread()) return runbox(text, caption, flags);
  auto posted = std::make_shared<POSTEDBOX>();
  posted->text = text;
  posted->caption = caption;
  posted->flags = flags;
  {
    // Queued before the byte is written, so that the woken GUI thread finds it.
    std::lock_guard<std::mutex> hold(postedlock);
    postedboxes.push_back(posted);
  }
  const char wake = 1;
  [[maybe_unused]] ssize_t written = ::write(wakepipe[1], &wake, 1);
  std::unique_lock<std::mutex> hold(posted->lock);
  for (;;) {
    if (posted->state == POSTEDBOX::ANSWERED) return posted->answer;
    // Only a box still waiting can be dropped; once taken, its poster waits for the real answer.
    if (posted->state == POSTEDBOX::WAITING && guiblocked.load()) {
      posted->state = POSTEDBOX::DROPPED;
      hold.unlock();
      logline("%s: %s", caption, text);
      return boxdefault(flags);
    }
    // setguiblocked only sets a flag and notifies nobody, so the wait ends every 20 ms to look at
    // it again.
    posted->done.wait_for(hold, std::chrono::milliseconds(20));
  }
}

}  // namespace

int boxdefault(unsigned flags) {
  // Flags 0x101 give Cancel, while 0x100 gives OK because there is no second button.
  if ((flags & 0xF) == BOXOKCANCEL && (flags & BOXDEFBUTTON2) != 0) return BOXANSWERCANCEL;
  return BOXANSWEROK;
}

void installshellboxes(bool headless) {
  noanswer = headless;
  // The pipe is kept by removeshellboxes and used again by a later install. If it cannot be made,
  // both ends are -1 and boxhook answers without showing a box.
  if (wakepipe[0] < 0 && ::pipe2(wakepipe, O_NONBLOCK | O_CLOEXEC) != 0)
    wakepipe[0] = wakepipe[1] = -1;
  if (wakepipe[0] >= 0 && wakenotifier == nullptr) {
    wakenotifier = new QSocketNotifier(wakepipe[0], QSocketNotifier::Read);
    QObject::connect(wakenotifier, &QSocketNotifier::activated, [] { takepostedboxes(); });
  }
  plat::setmessageboxhook(boxhook);
}

void removeshellboxes() {
  plat::setmessageboxhook(nullptr);
  delete wakenotifier;
  wakenotifier = nullptr;
}

BOXRUNNER setboxrunner(BOXRUNNER r) { return runner.exchange(r); }

void setguiblocked(bool blocked) { guiblocked = blocked; }

void cancelopenbox() {
  if (openbox) {
    cancelled = true;
    openbox->done(QMessageBox::Cancel);
  }
}
