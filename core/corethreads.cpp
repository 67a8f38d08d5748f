// The core's work threads as roles: their names, the bodies the layers install, the
// placeholders, and the stop of all threads.
#include "core/corethreads.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "core/vorthane.h"
#include "foundation/trace.h"
#include "platform/thread.h"
#include "platform/ticks.h"

namespace {

constexpr uint32_t STOP_POLLMS = 2;
constexpr int NORMAL = plat::THREAD_PRIORITY_NORMAL;

// By THREADROLE.
constexpr ROLEINFO roletable[ROLE_COUNT] = {
    {"View Drawing", 1, NORMAL},
    {"Remote Orv Out", 1, NORMAL},
    {"Graphic Console Out", 1, NORMAL},
    {"Disable Media Sense", 1, NORMAL},
    {"Network Monitor", 1, NORMAL},
    {"Remote Orv In %d", CORETHREADS::ORV_COUNT, NORMAL},
    {"Remote Orv Chan Select %d", CORETHREADS::ORV_COUNT, NORMAL},
    {"Graphic Console In %d", CORETHREADS::GRC_COUNT, NORMAL},
    {"Hardware Out", 1, NORMAL},
    {"Scene Change", 1, NORMAL},
    {"Scene Cross Fade", 1, NORMAL},
    {"Local Engine Out", 1, NORMAL},
    {"Image Send", 1, NORMAL},
    {"Net Serial In", 1, NORMAL},
    {"Hardware In", 1, plat::THREAD_PRIORITY_HIGHEST},
    {"Hardware Active Sense", 1, NORMAL},
    {"All Button", 1, NORMAL},
    {"Engine IP Setting", 1, NORMAL},
    {"Monitor Out", 1, NORMAL},
    {"Video Player Out", 1, NORMAL},
    {"Mic/Pre Engine Out", 1, NORMAL},
    {"Mic/Pre Engine In", 1, NORMAL},
    {"GPIO In", 1, NORMAL},
    {"GPIO Out", 1, NORMAL},
};

// The first thread slot of each role: the roles' threads lie one after the other.
struct SLOTS {
  int first[ROLE_COUNT + 1] = {};
  constexpr SLOTS() {
    for (int r = 0; r < ROLE_COUNT; r++) first[r + 1] = first[r] + roletable[r].count;
  }
};
constexpr SLOTS slots;

// The placeholder of every role nobody installed a body for: waits for its stop.
unsigned standby(const ROLECALL& call) {
  call.thread.stopevent()->wait(plat::INFINITE_WAIT);
  return 0;
}

// The core's own bodies: the engine host's "Local Engine Out" and "View Drawing".
unsigned engineout(const ROLECALL& call) { return call.core.localengineout(call.thread); }
unsigned drawviews(const ROLECALL& call) { return call.core.viewdrawing(call.thread); }

// True when every thread of the list has finished (list lock held).
bool allfinished(THREADLIST& list) {
  for (WORKTHREADBASE* t = list.head; t; t = t->nextinlist())
    if (!t->wait()) return false;
  return true;
}

// Up to rounds rounds of roundms: true as soon as every thread has finished. Threads that
// only wait for their stop end within a fraction of a millisecond: the first millisecond is
// looked at every 100 us.
// Looked at often rather than once a second so a shutdown takes only as long as the slowest
// thread; the rounds still bound the wait.
bool waitrounds(THREADLIST& list, const STOPTIMING& timing) {
  for (int look = 0; look < 10; ++look) {
    if (allfinished(list)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  for (int round = 0; round < timing.rounds; ++round) {
    if (allfinished(list)) return true;
    for (uint32_t slept = 0; slept < timing.roundms; slept += STOP_POLLMS) {
      plat::sleepms(STOP_POLLMS);
      if (allfinished(list)) break;
    }
  }
  return allfinished(list);
}

}  // namespace

static_assert(slots.first[ROLE_COUNT] == CORETHREADS::THREAD_COUNT);

const ROLEINFO& roleinfo(THREADROLE role) { return roletable[role]; }

int grcinputcount(int extbaylayout) { return extbaylayout >= 3 && extbaylayout <= 6 ? 2 : 1; }

bool hasxbaylink(int extbaylayout) { return extbaylayout >= 3 && extbaylayout <= 7; }

// ---- ROLETHREAD ----

unsigned ROLETHREAD::threadmain() {
  ROLECALL call{*core, *this, wakeevent, body.context, threadindex};
  unsigned (*run)(const ROLECALL&) = body.run;
  if (run == nullptr) {
    switch (threadrole) {
      case ROLE_ENGINEOUT: run = engineout; break;
      case ROLE_VIEWDRAWING: run = drawviews; break;
      default: run = standby; break;
    }
  }
  unsigned result = run(call);
  markdone();
  return result;
}

// ---- CORETHREADS ----

CORETHREADS::CORETHREADS() {
  for (int r = 0; r < ROLE_COUNT; r++) {
    for (int i = 0; i < roletable[r].count; i++) {
      ROLETHREAD& t = threads[slots.first[r] + i];
      t.threadrole = THREADROLE(r);
      t.threadindex = i;
    }
  }
}

CORETHREADS::~CORETHREADS() { stopall(); }

void CORETHREADS::bind(VORTHANE& core) {
  struct WAKE {
    THREADROLE role;
    int index;
    plat::EVENT* event;
  };
  const WAKE wakes[] = {
      {ROLE_VIEWDRAWING, 0, &core.viewevent},
      {ROLE_ORVOUT, 0, &core.orvoutevent},
      {ROLE_GRCOUT, 0, &core.grcoutevent},
      {ROLE_MEDIASENSE, 0, &mediasenseevent},
      {ROLE_ORVCHANSEL, 0, &orvchanselevent[0]},
      {ROLE_ORVCHANSEL, 1, &orvchanselevent[1]},
      {ROLE_ORVCHANSEL, 2, &orvchanselevent[2]},
      {ROLE_HWOUT, 0, &core.hwoutevent},
      {ROLE_SCENECHANGE, 0, &scenechangeevent},
      {ROLE_CROSSFADE, 0, &crossfadeevent},
      {ROLE_ENGINEOUT, 0, &core.engineoutevent},
      {ROLE_IMAGESEND, 0, &imageevent},
      {ROLE_ALLBUTTON, 0, &allbuttonevent},
      {ROLE_ENGINEIPSETTING, 0, &engineipevent},
      {ROLE_MONITOROUT, 0, &core.monitorevent},
      {ROLE_VIDEOOUT, 0, &core.videoevent},
      {ROLE_MICPREOUT, 0, &core.micpreevent},
      {ROLE_GPIOIN, 0, &gpioevent},
      {ROLE_GPIOOUT, 0, &core.gpiooutevent},
  };
  owner = &core;
  for (ROLETHREAD& t : threads) t.core = &core;
  for (const WAKE& w : wakes) thread(w.role, w.index).wakeevent = w.event;
}

ROLETHREAD& CORETHREADS::thread(THREADROLE role, int index) {
  if (index < 0 || index >= roletable[role].count) index = 0;
  return threads[slots.first[role] + index];
}

bool CORETHREADS::start(THREADROLE role, int index) {
  ROLETHREAD& t = thread(role, index);
  if (!t.wait()) return true;
  const ROLEINFO& info = roletable[role];
  char name[64];
  if (info.count > 1)
    snprintf(name, sizeof name, info.name, t.threadindex);
  else
    snprintf(name, sizeof name, "%s", info.name);
  t.body = roles.bodies[role];
  if (t.body.wake != nullptr) {
    void (*wake)(void*, int) = t.body.wake;
    void* context = t.body.context;
    int instance = t.threadindex;
    t.setwakeup([wake, context, instance] { wake(context, instance); });
  } else {
    t.setwakeup({});
  }
  if (!t.launchthread(name, true, info.priority)) return false;
  if (pendingcount < THREAD_COUNT) {
    pending[pendingcount++] = &t;
  } else {
    t.writestarted();
    threadlist.add(&t);
  }
  return true;
}

// Each thread is entered in the process's list after its "Started" line.
void CORETHREADS::writestarted() {
  for (int i = 0; i < pendingcount; i++) {
    pending[i]->writestarted();
    threadlist.add(pending[i]);
  }
  pendingcount = 0;
}

void CORETHREADS::stophooks() {
  writestarted();
  for (int r = 0; r < ROLE_COUNT; r++) {
    const ROLEBODY& b = roles.bodies[r];
    if (b.stop != nullptr && owner != nullptr) b.stop(*owner, b.context);
  }
}

void CORETHREADS::stopall() {
  writestarted();
  WORKTHREADBASE* all[THREAD_COUNT];
  int n = 0;
  for (ROLETHREAD& w : threads) {
    threadlist.remove(&w);
    w.stop();
    all[n++] = &w;
  }
  // The threads run on the core, which goes once they have: a thread that does not end is
  // said after the limit and waited for (the shutdown leaves the core rather than come here
  // with threads it could not stop).
  WORKTHREADBASE::endeventually(all, n, threadendlimit());
}

// ---- The stop of all threads ----

bool stopallthreads(THREADLIST& list, const STOPTIMING& timing) {
  SCOPEDLOCK hold(list.lock);
  list.setstopping();
  for (WORKTHREADBASE* t = list.head; t; t = t->nextinlist())
    if (t->thread()) t->stop();

  if (waitrounds(list, timing)) {
    for (WORKTHREADBASE* t = list.head; t; t = t->nextinlist()) t->deletethread();
    return true;
  }

  trace("Thread(s) did not exit !!");
  for (WORKTHREADBASE* t = list.head; t; t = t->nextinlist()) {
    if (t->thread() && !t->wait()) {
      // Wakes it out of any socket call it registered: the thread itself is never killed.
      t->setblocking(true);
      t->stop();
    }
  }
  if (waitrounds(list, timing)) return true;
  trace("Thread(s) could not be killed !!");
  // Each one left is named with the whole time it was given.
  const uint64_t total = 2 * uint64_t(timing.rounds) * timing.roundms;
  const LIMITTEXT limit(total > UINT32_MAX ? UINT32_MAX : uint32_t(total));
  for (WORKTHREADBASE* t = list.head; t; t = t->nextinlist())
    if (!t->wait()) trace("Thread <%s> did not end within %s; left running", t->name(), limit.text());
  return false;
}
