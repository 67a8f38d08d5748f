// The engine host: engine text lines, refreshes, plug-in descriptors and the engine's threads.
#include "core/enginehost.h"

#include <cstring>

#include "core/aobject.h"
#include "core/change.h"
#include "core/objectlayer.h"
#include "core/vorthane.h"
#include "config/textscanner.h"
#include "foundation/trace.h"
#include "platform/ticks.h"

namespace {

// Debug-window category of the incoming engine lines.
constexpr int INCOMING_CATEGORY = 21;
// How long an engine thread waits at most before it looks at the ready flag again.
constexpr uint32_t READYPOLL_MS = 1000;

// True when the context's last thread (if any) has left its entry procedure.
bool threadended(ETCWORKTHREAD& thread) {
  RUNTHREAD* run = thread.thread();
  return run == nullptr || run->ended.load(std::memory_order_acquire);
}

}  // namespace

// ---- ETCWORKTHREAD ----

bool ETCWORKTHREAD::begin(const char* name) {
  // The process's thread list is taken without waiting for it: a stop of all threads holds
  // it while it waits for them, and the engine's creator (on "Local Engine Out", one of
  // those threads) must not wait for it. Once that stop has begun no thread starts.
  for (;;) {
    if (threadlist.stopping.load(std::memory_order_acquire) != 0) return false;
    if (threadlist.lock.trylock()) {
      bool started = false;
      if (threadlist.stopping.load(std::memory_order_acquire) == 0) started = startthread(threadlist, name, true);
      threadlist.lock.unlock();
      return started;
    }
    plat::sleepms(1);
  }
}

unsigned ETCWORKTHREAD::threadmain() {
  ENGDATA& host = *context->owner;
  VORTHANE& core = host.core;
  unsigned result = 0;
  bool ready = false;
  // The procedure waits for the core to run: started earlier it would post to an object tree
  // that is still being built; a stop before then ends the thread without running it.
  plat::EVENT* events[] = {stopevent(), &host.readyevent};
  while (!stoprequested()) {
    if (core.running.load(std::memory_order_acquire) != 0) {
      ready = true;
      break;
    }
    if (plat::waitany(events, 2, READYPOLL_MS) == 0) break;
  }
  if (ready) result = static_cast<unsigned>(context->procedure(&host, this, context->userdata));
  markdone();
  // Outside the shutdown the thread leaves the list itself; the shutdown (which holds the
  // list while it waits for the threads) and the core's destruction handle the others. The
  // context is reused only once this thread has ended (startthread looks). Its thread object
  // is not deleted here: it stays with the context, which joins it when it starts the next
  // engine thread or goes with the host, and the trace says so.
  if (core.closing.load(std::memory_order_acquire) == 0 &&
      threadlist.stopping.load(std::memory_order_acquire) == 0) {
    threadlist.tryremove(this);
    // (its own id: the starter may not have stored the thread's record yet)
    tracelocked("Engine thread 0x%X --> <%.32s> ended: off the thread list, its context free",
                plat::currentthreadid(), name());
    host.release(*context);
  }
  return result;
}

// ---- ENGDATA ----

ENGDATA::ENGDATA(VORTHANE& owner) : core(owner) {
  for (int i = 0; i < MAXTHREADS; i++) {
    contexts[i].owner = this;
    contexts[i].index = i;
    contexts[i].thread.context = &contexts[i];
  }
}

ENGDATA::~ENGDATA() {
  stopthreads();
  lock.destroy();
}

void ENGDATA::stopthreads() {
  int n;
  {
    SCOPEDLOCK hold(lock);
    n = used;
  }
  WORKTHREADBASE* all[MAXTHREADS];
  for (int i = 0; i < n; i++) {
    threadlist.remove(&contexts[i].thread);
    contexts[i].thread.stop();
    all[i] = &contexts[i].thread;
  }
  // The contexts go with the host (the core's destruction): a thread that does not end is
  // said after the limit and waited for.
  WORKTHREADBASE::endeventually(all, n, threadendlimit());
}

int ENGDATA::threadcount() {
  SCOPEDLOCK hold(lock);
  int n = 0;
  for (int i = 0; i < used; i++) {
    if (contexts[i].procedure != nullptr) n++;
  }
  return n;
}

void ENGDATA::release(ENGTHREADCONTEXT& context) {
  SCOPEDLOCK hold(lock);
  context.procedure = nullptr;
  context.userdata = nullptr;
}

void ENGDATA::attachengine(ENGINE_IFACE* engine) {
  if (engine != nullptr) engine->context = this;
  core.engine.store(engine, std::memory_order_release);
}

ENGINE_IFACE* ENGDATA::engine() { return core.engine.load(std::memory_order_acquire); }

void ENGDATA::posttext(const char* line, int) {
  // Lines an engine sends before the core runs are dropped: the objects they name may not be
  // built yet, and a value posted into a half-built tree could land on the wrong object.
  if (core.running.load(std::memory_order_acquire) == 0 || line == nullptr) return;
  debugprint(INCOMING_CATEGORY, "%.256s", line);
  char buffer[LINESIZE];
  safecopy(buffer, line, sizeof buffer);
  char* separator = std::strpbrk(buffer, "=#\"");
  if (separator == nullptr) return;
  const char kind = *separator;
  *separator = 0;
  const char* rest = separator + 1;
  switch (kind) {
    case '=':
      core.setbypath(buffer, rest, false, SRC_EXTERN, false);
      break;
    case '#':
      core.setbypath(buffer, rest, true, SRC_EXTERN, false);
      break;
    default:
      core.settextbypath(buffer, rest, SRC_EXTERN);
      break;
  }
}

void ENGDATA::refresh(const char* path) {
  if (core.running.load(std::memory_order_acquire) == 0 || path == nullptr) return;
  AOBJECT* object = core.findpath(path);
  if (object == nullptr) return;
  // The object is marked, not sent again: the engine asks for it from its own handler of
  // that object's function (the DAW row, DOVRASTATE/SELROW), where a send would call the
  // handler again, and again. Marked, the object's next set notifies even an unchanged
  // value, so the same row chosen again reaches the engine.
  SCOPEDLOCK hold(core.consolelock);
  object->force = 1;
}

bool ENGDATA::selectchannel(const char* path) {
  if (path == nullptr) return false;
  AOBJECT* object = core.findpathat(path, 0);
  if (object == nullptr || !object->ischannel()) return false;
  if (objectlayer.selectchannel == nullptr) return false;
  return objectlayer.selectchannel(core, object);
}

void ENGDATA::getpluginpage(int* type, int* number) {
  int t = -1;
  int n = -1;
  if (objectlayer.getpluginpage != nullptr) objectlayer.getpluginpage(&t, &n);
  if (type != nullptr) *type = t;
  if (number != nullptr) *number = n;
}

bool ENGDATA::startthread(const char* name, ENGTHREADPROC procedure, void* userdata) {
  if (procedure == nullptr) return false;
  // Once the threads are being stopped no new one starts.
  if (threadlist.stopping.load(std::memory_order_acquire) != 0 ||
      core.closing.load(std::memory_order_acquire) != 0)
    return false;
  ENGTHREADCONTEXT* context = nullptr;
  {
    SCOPEDLOCK hold(lock);
    for (int i = 0; i < used && context == nullptr; i++) {
      // A context whose procedure returned is free only once its thread has ended: its
      // thread object is started again.
      if (contexts[i].procedure == nullptr && threadended(contexts[i].thread)) {
        context = &contexts[i];
      }
    }
    if (context == nullptr) {
      if (used >= MAXTHREADS) return false;
      context = &contexts[used++];
    }
    context->userdata = userdata;
    context->procedure = procedure;
  }
  if (context->thread.begin(name)) return true;
  release(*context);
  return false;
}

bool ENGDATA::describeplugin(int number, const PLUGINDESCR* descriptor, bool quiet) {
  SCOPEDLOCK hold(core.consolelock);
  if (descriptor != nullptr) {
    PLUGINDESCR* copy = descriptor->clone();
    PLUGINDESCR*& slot = core.plugins[number];
    delete slot;
    slot = copy;
  }
  if (!quiet && objectlayer.pluginpages != nullptr) objectlayer.pluginpages(core, number);
  return true;
}

void ENGDATA::setmode(uint32_t mask) {
  if (objectlayer.setmode != nullptr) objectlayer.setmode(mask);
}

void ENGDATA::selectbank(int stem) {
  if (objectlayer.selectbank != nullptr) objectlayer.selectbank(core, stem);
}

bool ENGDATA::showbusypage(bool show) {
  return objectlayer.showbusypage != nullptr && objectlayer.showbusypage(core, show);
}
