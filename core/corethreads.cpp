// The core's own work threads: places held for the link, scene, engine and view layers.
#include "core/corethreads.h"

#include <atomic>

#include "core/vorthane.h"
#include "platform/ticks.h"

namespace {

// Every thread of the record, for the stop.
template <class F>
void eachthread(CORETHREADS& t, F f) {
  WORKTHREADBASE* fixed[] = {&t.viewdrawing, &t.orvout,     &t.grcout,    &t.mediasense,
                             &t.netmonitor,  &t.hwout,      &t.scenechange, &t.crossfade,
                             &t.engineout,   &t.imagesend,  &t.xbaylink,  &t.netserialin,
                             &t.monitorout,  &t.videoout,   &t.micpreout, &t.micprein,
                             &t.gpioin,      &t.gpioout};
  for (WORKTHREADBASE* w : fixed) f(*w);
  for (auto& w : t.orvin) f(w);
  for (auto& w : t.orvchansel) f(w);
  for (auto& w : t.grcin) f(w);
}

}  // namespace

int grcinputcount(int extbaylayout) { return extbaylayout >= 3 && extbaylayout <= 6 ? 2 : 1; }

bool hasxbaylink(int extbaylayout) { return extbaylayout >= 3 && extbaylayout <= 7; }

CORETHREADS::~CORETHREADS() { stopall(); }

void CORETHREADS::stopall() {
  eachthread(*this, [](WORKTHREADBASE& w) {
    threadlist.remove(&w);
    w.stop();
  });
  eachthread(*this, [](WORKTHREADBASE& w) {
    while (!w.deletethread()) plat::sleepms(1);
  });
}

unsigned CORETHREADS::standby(WORKTHRD* thread) {
  thread->stopevent()->wait(plat::INFINITE_WAIT);
  return 0;
}

// The engine host is not part of the program yet: the attempt to create the engine makes
// none, and the start-up that waits for the attempt goes on.
unsigned CORETHREADS::localengineout(WORKTHRD* thread) {
  if (owner != nullptr)
    std::atomic_ref<uint8_t>(owner->enginestarting).store(0, std::memory_order_release);
  thread->stopevent()->wait(plat::INFINITE_WAIT);
  return 0;
}
