// The links' hook record, clock and panel network settings.
#include "links/linkhooks.h"

#include <arpa/inet.h>

#include "core/engineiface.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "links/network.h"
#include "platform/netif.h"

void coresetserver(VORTHANE& core, uint32_t address) {
  // The engine stays attached until the shutdown, which ends this thread first.
  ENGINE_IFACE* engine = core.engine.load(std::memory_order_acquire);
  if (engine != nullptr) engine->setserver(address);
}

int coreprogress(VORTHANE& core) {
  ENGINE_IFACE* engine = core.engine.load(std::memory_order_acquire);
  return engine != nullptr ? engine->progress() : -1;
}

void coreclearerror(VORTHANE& core, int code) { core.clearerror(code); }

LINKHOOKS linkhooks;
PANELNET panelnet;

int64_t linknow() {
  // The pointer is copied once, so the null test and the call use the same function.
  int64_t (*clock)() = linkhooks.clock;
  return clock != nullptr ? clock() : perfcounter();
}

int engineprogress(VORTHANE& core) {
  int (*progress)(VORTHANE&) = linkhooks.progress;
  return progress != nullptr ? progress(core) : -1;
}

bool PANELNET::ispanel(uint32_t address) const {
  // The address is converted because net and mask are kept in host byte order. With the default
  // settings 0x0A0A0307 (host order) masks to 0x0A0A0000 and matches.
  return (ntohl(address) & mask.load(std::memory_order_relaxed)) ==
         net.load(std::memory_order_relaxed);
}

void loadpanelnet() {
  const plat::NETSETTINGS s = plat::netsettings();
  // The prefix is masked before it is stored: ispanel compares it with an already masked address,
  // so leftover host bits would make every comparison fail. The four stores are separate and
  // relaxed, so a concurrent reader could pair a new prefix with an old mask.
  panelnet.net.store(s.panelnet & s.panelmask, std::memory_order_relaxed);
  panelnet.mask.store(s.panelmask, std::memory_order_relaxed);
  panelnet.broadcast.store(s.broadcast, std::memory_order_relaxed);
  panelnet.port.store(plat::netport(PORT_CONSOLEIN), std::memory_order_relaxed);
}
