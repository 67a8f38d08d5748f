// "All Button": presses the select key of one recorder strip after the other.
#include <algorithm>
#include <atomic>

#include "core/aobject.h"
#include "core/corethreads.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "links/linkhooks.h"
#include "links/panel.h"
#include "objects/buttonqueue.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/groups.h"

namespace {

constexpr uint32_t READYLOOK_MS = 100;
constexpr uint32_t IDLE_WAIT_MS = 10000;
constexpr int MIN_PACE_MS = 10;
// Strips a sweep reaches while the engine cannot tell which channels are in use.
constexpr int NOENGINE_STRIPS = 48;

constexpr int ORVCHAN = typeofpath("ORV/CHAN");
constexpr int ORVCHANSEL = typeofpath("ORV/CHAN/SEL");
constexpr int MONLOWERALL = typeofpath("MONLOWER/ALL");
constexpr int GROUPCOUNT =
    int(sizeof consolestate.groupflags / sizeof consolestate.groupflags[0]);

// Whether the strip's channel is left out: not in use (only asked with an engine that
// knows), or its ON key in a group flagged as a monitor group.
bool skipchannel(VORTHANE& core, AOBJECT_SCHAN* channel, bool askinuse) {
  SCOPEDLOCK hold(core.consolelock);
  if (askinuse) {
    AOBJECT* inuse = chanmember(channel, ROLE_INUSE);
    if (inuse == nullptr || inuse->getvalue() == 0) return true;
  }
  AOBJECT* on = chanmember(channel, ROLE_ON);
  if (on == nullptr || on->group < 0 || on->group >= GROUPCOUNT) return false;
  return (consolestate.groupflags[on->group] & GROUPFLAG_MONITOR) != 0;
}

// The end of a sweep: the ALL keys go off and the keys queued meanwhile are replayed.
void endsweep(VORTHANE& core) {
  core.allbuttoncursor.store(-1, std::memory_order_release);
  for (int i = 0; i < 2; i++) {
    if (AOBJECT* all = core.getobject(MONLOWERALL, i)) all->change(0, SRC_TIMED);
  }
  replaybuttonqueue(consolestate);
}

}  // namespace

unsigned allbutton(const ROLECALL& call) {
  VORTHANE& core = call.core;
  ROLETHREAD& thread = call.thread;
  while (!std::atomic_ref<uint8_t>(core.networkready).load(std::memory_order_acquire)) {
    if (thread.stopevent()->wait(READYLOOK_MS)) return 0;
  }
  int strips = core.countobjects(ORVCHAN);
  plat::EVENT* events[] = {thread.stopevent(), call.event};
  const int nevents = call.event != nullptr ? 2 : 1;
  for (;;) {
    const bool running = core.allbuttoncursor.load(std::memory_order_acquire) >= 0;
    const int pace = std::max(consoleoptions.allbuttonpace.load(), MIN_PACE_MS);
    const uint32_t wait = running ? uint32_t(pace) : IDLE_WAIT_MS;
    const int woke = plat::waitany(events, nevents, wait);
    if (woke == 0) return 0;
    if (woke == 1 && core.allbuttoncursor.load(std::memory_order_acquire) >= 0) {
      // Presses of other keys wait in the queue until the sweep is over.
      SCOPEDLOCK hold(consolestate.queuelock);
      consolestate.queueenabled = 1;
    }
    // One strip per step; skipped strips take no time.
    bool pressed = false;
    while (!pressed) {
      const int cursor = core.allbuttoncursor.load(std::memory_order_acquire);
      if (cursor < 0) break;
      const bool knowsinuse = engineprogress(core) > 0;
      if (!knowsinuse) strips = std::min(strips, NOENGINE_STRIPS);
      if (cursor < strips) {
        AOBJECT* strip = core.getobject(ORVCHAN, 0, cursor);
        AOBJECT_SCHAN* channel = consolestate.stripchannel(strip);
        if (!skipchannel(core, channel, knowsinuse)) {
          if (AOBJECT* sel = core.getobject(ORVCHANSEL, 0, cursor)) {
            sel->press(SRC_UI);
            sel->release(SRC_UI);
            pressed = true;
          }
        }
      }
      if (cursor + 1 >= strips) {
        endsweep(core);
      } else {
        core.allbuttoncursor.store(cursor + 1, std::memory_order_release);
      }
    }
  }
}
