#include "foundation/workthread.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <sys/socket.h>

#include "foundation/shellhooks.h"
#include "foundation/trace.h"
#include "platform/thread.h"
#include "platform/ticks.h"

constinit THREADLIST threadlist;

namespace {
std::atomic<uint32_t> endlimit{THREADEND_MS};

double secondssincestart() { return plat::tickcount() / 1000.0; }

// True when every listed thread has ended (null entries count as ended).
bool allended(WORKTHREADBASE* const* threads, int count) {
  for (int i = 0; i < count; ++i)
    if (threads[i] != nullptr && !threads[i]->wait()) return false;
  return true;
}

// Joins and frees a run-time thread object nobody else can reach any more.
void freerun(RUNTHREAD* run) {
  if (!run) return;
  if (run->handle.joinable()) run->handle.join();
  delete run;
}
}  // namespace

bool corecloses() {
  const SHELLHOOKS* h = shellhooks();
  return h && h->corecloses && h->corecloses();
}

uint32_t threadendlimit() { return endlimit.load(std::memory_order_relaxed); }

uint32_t setthreadendlimit(uint32_t ms) { return endlimit.exchange(ms, std::memory_order_relaxed); }

bool waitwithin(uint32_t ms, const std::function<bool()>& done) {
  const int64_t start = plat::performancecounter();
  const int64_t span = int64_t(ms) * (plat::performancefrequency() / 1000);
  for (;;) {
    if (done()) return true;
    if (plat::performancecounter() - start >= span) return done();
    plat::sleepms(1);
  }
}

// ---- WORKTHREADBASE ----

WORKTHREADBASE::WORKTHREADBASE() { strcpy(threadname, "??"); }

WORKTHREADBASE::~WORKTHREADBASE() {
  endthread();
  lock.destroy();
}

RUNTHREAD* WORKTHREADBASE::thread() {
  SCOPEDLOCK hold(lock);
  return runthread.load(std::memory_order_acquire);
}

unsigned WORKTHREADBASE::threadmain() { return 0; }

void WORKTHREADBASE::markdone() {
  SCOPEDLOCK hold(lock);
  done.set();
}

bool WORKTHREADBASE::startthread(THREADLIST& list, const char* name, bool traced) {
  // The "Started" line is written before the thread is entered in the list.
  if (!launchthread(name, traced, plat::THREAD_PRIORITY_NORMAL)) return false;
  writestarted();
  list.add(this);
  return true;
}

bool WORKTHREADBASE::launchthread(const char* name, bool traced, int priority) {
  RUNTHREAD* old = nullptr;
  {
    SCOPEDLOCK hold(lock);
    RUNTHREAD* run = runthread.load(std::memory_order_acquire);
    if (run && !done.isset() && !run->ended.load(std::memory_order_acquire)) return true;
    old = runthread.exchange(nullptr, std::memory_order_acq_rel);
  }
  freerun(old);  // the previous run has returned: its thread ends at once

  const char* text = name ? name : "??";
  size_t n = strnlen(text, sizeof threadname - 1);
  memcpy(threadname, text, n);
  threadname[n] = 0;
  // Both events are reset before the thread exists, so a stop made as soon as this returns
  // is never lost.
  stopev.reset();
  done.reset();
  startpriority = priority;

  RUNTHREAD* run = new RUNTHREAD;
  run->startpending.store(traced, std::memory_order_relaxed);
  try {
    run->handle = std::thread(threadentry, this, run);
  } catch (...) {
    delete run;
    return false;
  }
  runthread.store(run, std::memory_order_release);
  return true;
}

void WORKTHREADBASE::writestarted() {
  SCOPEDLOCK hold(lock);
  writestartedlocked(runthread.load(std::memory_order_acquire));
}

void WORKTHREADBASE::writestartedlocked(RUNTHREAD* run) {
  if (!run || !run->startpending.exchange(false, std::memory_order_acq_rel)) return;
  run->threadid.wait(0, std::memory_order_acquire);
  tracelocked("Started <%s> thread -> 0x%X time=%.3f", threadname,
              run->threadid.load(std::memory_order_acquire), secondssincestart());
}

void WORKTHREADBASE::threadentry(WORKTHREADBASE* self, RUNTHREAD* run) {
  plat::setthreadname(self->threadname);
  if (self->startpriority != plat::THREAD_PRIORITY_NORMAL)
    plat::setthreadpriority(plat::currentthreadid(), self->startpriority);
  run->threadid.store(plat::currentthreadid(), std::memory_order_release);
  run->threadid.notify_all();

  unsigned result = self->threadmain();
  const bool closing = corecloses();
  if (closing) result = 0;

  // A thread that ends before its starter has written its "Started" line (work that needs
  // nothing, such as an engine start without an engine) gives the starter a moment to write
  // it: the lines keep the order of the starts, and each comes before the thread is listed.
  for (int i = 0; i < 2000 && run->startpending.load(std::memory_order_acquire); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  bool selfdelete;
  {
    SCOPEDLOCK hold(self->lock);
    // A thread that left by itself (its work done, as a panel's firmware update, or on the
    // core's close) before anything asked it to stop says so as a stopped one does, so that
    // every "Started" line has its end; a later stop finds it done and says nothing.
    if (!self->stopev.isset()) {
      self->writestartedlocked(run);
      tracelocked("Ending thread 0x%X --> <%.32s> time=%.3f", run->threadid.load(std::memory_order_acquire),
                  self->threadname, secondssincestart());
    }
    run->exitcode = run->forced ? 1 : result;
    selfdelete = run->autodelete;
    if (selfdelete) {
      // Nobody joins this thread: let it go and forget its object.
      run->handle.detach();
      self->runthread.store(nullptr, std::memory_order_release);
    }
  }
  // Nothing of the work thread is touched after this point: its owner may free it as soon
  // as it sees the thread ended.
  if (selfdelete)
    delete run;
  else
    run->ended.store(true, std::memory_order_release);
}

void WORKTHREADBASE::stop() {
  if (!runthread.load(std::memory_order_acquire)) return;
  SCOPEDLOCK hold(lock);
  RUNTHREAD* run = runthread.load(std::memory_order_acquire);
  if (!run || done.isset()) return;
  run->autodelete = false;
  writestartedlocked(run);
  stopev.set();
  // A thread only just launched may not have published its id yet; it does so first thing.
  run->threadid.wait(0, std::memory_order_acquire);
  uint32_t id = run->threadid.load(std::memory_order_acquire);
  if (blocking.load(std::memory_order_acquire)) {
    // The thread sits in a blocking call and cannot see its stop event: wake the call.
    tracelocked("Forced stop thread 0x%X  --> <%.32s> time=%.3f", id, threadname,
                secondssincestart());
    run->forced = true;
    wakelocked();
  } else {
    tracelocked("Ending thread 0x%X --> <%.32s> time=%.3f", id, threadname, secondssincestart());
  }
}

bool WORKTHREADBASE::wait() {
  SCOPEDLOCK hold(lock);
  RUNTHREAD* run = runthread.load(std::memory_order_acquire);
  if (!run || done.isset()) return true;
  return run->ended.load(std::memory_order_acquire);
}

void WORKTHREADBASE::wakelocked() {
  for (int i = 0; i < watchcount; ++i) shutdown(watched[i], SHUT_RDWR);
  if (wakeup) wakeup();
}

bool WORKTHREADBASE::watchsocket(int fd) {
  SCOPEDLOCK hold(lock);
  for (int i = 0; i < watchcount; ++i)
    if (watched[i] == fd) return true;
  if (watchcount == MAXWATCH) return false;
  watched[watchcount++] = fd;
  if (stopev.isset() && blocking.load(std::memory_order_acquire)) shutdown(fd, SHUT_RDWR);
  return true;
}

void WORKTHREADBASE::unwatchsocket(int fd) {
  SCOPEDLOCK hold(lock);
  for (int i = 0; i < watchcount; ++i) {
    if (watched[i] == fd) {
      watched[i] = watched[--watchcount];
      return;
    }
  }
}

void WORKTHREADBASE::setwakeup(std::function<void()> wake) {
  SCOPEDLOCK hold(lock);
  wakeup = std::move(wake);
}

void WORKTHREADBASE::setautodelete(bool on) {
  SCOPEDLOCK hold(lock);
  if (RUNTHREAD* run = runthread.load(std::memory_order_acquire)) run->autodelete = on;
}

bool WORKTHREADBASE::deletethread() {
  RUNTHREAD* run;
  {
    SCOPEDLOCK hold(lock);
    run = runthread.load(std::memory_order_acquire);
    if (!run) return true;
    if (!done.isset() && !run->ended.load(std::memory_order_acquire)) return false;
    runthread.store(nullptr, std::memory_order_release);
    // The thread may not have left its entry yet: it is joined here, so it must not let
    // itself go and free this object as well.
    run->autodelete = false;
  }
  freerun(run);
  return true;
}

bool WORKTHREADBASE::endwithin(WORKTHREADBASE* const* threads, int count, uint32_t ms) {
  waitwithin(ms, [threads, count] { return allended(threads, count); });
  bool all = true;
  for (int i = 0; i < count; ++i) {
    WORKTHREADBASE* t = threads[i];
    if (t == nullptr) continue;
    if (t->deletethread()) continue;
    all = false;
    tracelocked("Thread <%s> did not end within %s; left running", t->threadname, LIMITTEXT(ms).text());
  }
  return all;
}

bool WORKTHREADBASE::endwithin(uint32_t ms) {
  WORKTHREADBASE* self = this;
  return endwithin(&self, 1, ms);
}

void WORKTHREADBASE::endeventually(WORKTHREADBASE* const* threads, int count, uint32_t ms) {
  waitwithin(ms, [threads, count] { return allended(threads, count); });
  for (int i = 0; i < count; ++i) {
    WORKTHREADBASE* t = threads[i];
    if (t == nullptr || t->deletethread()) continue;
    tracelocked("Thread <%s> did not end within %s; waiting on for it", t->threadname, LIMITTEXT(ms).text());
    while (!t->deletethread()) plat::sleepms(1);
  }
}

void WORKTHREADBASE::endthread() {
  if (!wait()) {
    stop();
    // It may ignore the stop event while it blocks: wake whatever it registered.
    {
      SCOPEDLOCK hold(lock);
      wakelocked();
    }
    // Its object goes with this one: it is waited for, said once it takes too long.
    WORKTHREADBASE* self = this;
    endeventually(&self, 1, threadendlimit());
  }
  RUNTHREAD* run;
  {
    SCOPEDLOCK hold(lock);
    run = runthread.exchange(nullptr, std::memory_order_acq_rel);
    if (run) run->autodelete = false;  // joined here (see deletethread)
  }
  freerun(run);
}

// ---- THREADLIST ----

void THREADLIST::setstopping() {
  SCOPEDLOCK hold(lock);
  stopping.store(1, std::memory_order_release);
}

bool THREADLIST::add(WORKTHREADBASE* thread) {
  SCOPEDLOCK hold(lock);
  for (WORKTHREADBASE* t = head; t; t = t->listnext)
    if (t == thread) return false;
  thread->listnext = head;
  head = thread;
  return true;
}

bool THREADLIST::remove(WORKTHREADBASE* thread) {
  SCOPEDLOCK hold(lock);
  for (WORKTHREADBASE** link = &head; *link; link = &(*link)->listnext) {
    if (*link == thread) {
      *link = thread->listnext;
      thread->listnext = nullptr;
      return true;
    }
  }
  return false;
}

bool THREADLIST::tryremove(WORKTHREADBASE* thread) {
  if (!lock.trylock()) return false;
  bool removed = false;
  if (stopping.load(std::memory_order_acquire) == 0) {
    for (WORKTHREADBASE** link = &head; *link; link = &(*link)->listnext) {
      if (*link == thread) {
        *link = thread->listnext;
        thread->listnext = nullptr;
        removed = true;
        break;
      }
    }
  }
  lock.unlock();
  return removed;
}

int THREADLIST::count() {
  SCOPEDLOCK hold(lock);
  int n = 0;
  for (WORKTHREADBASE* t = head; t; t = t->listnext) ++n;
  return n;
}
