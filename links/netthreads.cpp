// "Engine IP Setting", "Network Monitor" and "Disable Media Sense".
#include "links/netthreads.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "core/corethreads.h"
#include "links/adapters.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/consolestate.h"

namespace {

constexpr uint32_t ENGINEIP_WAIT_MS = 10000;
constexpr uint32_t READYLOOK_MS = 1000;
constexpr int64_t LOOKUP_EVERY_S = 30;
constexpr int FMODE_NETWORKPAGE = 35;
constexpr uint32_t LOCALHOST = 0x7F000001;  // 127.0.0.1, host order
constexpr size_t HOSTNAME_MAX = 1025;       // NI_MAXHOST

bool systemhostbyaddress(uint32_t address, char* name, size_t size) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  return getnameinfo(reinterpret_cast<const sockaddr*>(&a), sizeof a, name, socklen_t(size),
                     nullptr, 0, NI_NAMEREQD) == 0;
}

// The name a discovered DAW announces for itself at the address, as a name service of the
// local network answers for a host that announces itself: false when no entry holds it.
bool announcedhostbyaddress(uint32_t address, char* name, size_t size) {
  COREHOLD hold;
  const int count = consolestate.dawcount < 0 ? 0
                    : consolestate.dawcount > DAWTABLE_SIZE ? DAWTABLE_SIZE
                                                            : consolestate.dawcount;
  for (int i = 0; i < count; i++) {
    const DAWENTRY& e = consolestate.dawtable[i];
    const char* host = static_cast<const char*>(e.host);
    if (e.address != address || host == nullptr || *host == 0) continue;
    std::snprintf(name, size, "%s", host);
    return true;
  }
  return false;
}

bool bothready(VORTHANE& core) {
  return std::atomic_ref<uint8_t>(core.networkready).load(std::memory_order_acquire) != 0 &&
         core.hierarchyready != 0;
}

// Waits, looking every second, until the network and the hierarchy are ready; false when a
// stop came first.
bool waitready(VORTHANE& core, ROLETHREAD& thread) {
  while (!bothready(core)) {
    if (thread.stopevent()->wait(READYLOOK_MS)) return false;
  }
  return true;
}

void lookuphostname(VORTHANE& core) {
  const uint32_t address = core.dawip.load(std::memory_order_acquire);
  if (address == 0) {
    core.setenginehostname("");
    return;
  }
  char name[HOSTNAME_MAX] = {};
  bool (*lookup)(uint32_t, char*, size_t) =
      linkhooks.hostbyaddress != nullptr ? linkhooks.hostbyaddress : systemhostbyaddress;
  const bool found = lookup(address, name, sizeof name) ||
                     (linkhooks.hostbyaddress == nullptr && announcedhostbyaddress(address, name, sizeof name));
  core.setenginehostname(found ? name : "");
}

}  // namespace

bool usablenetwork(const std::vector<ADAPTERADDRESS>& addresses) {
  for (const ADAPTERADDRESS& a : addresses) {
    if (a.address == 0 || ntohl(a.address) == LOCALHOST || !a.running) continue;
    if (panelnet.ispanel(a.address)) continue;
    return true;
  }
  return false;
}

void networkmonitorpass(VORTHANE& core, bool lookup) {
  std::vector<ADAPTERADDRESS> list;
  errno = 0;
  if (!readadapters(list)) {
    trace("GetIpAddrTable failed with error %d\n", errno);
  } else {
    const uint8_t usable = usablenetwork(list) ? 1 : 0;
    if (usable != core.networkusable.load(std::memory_order_acquire)) {
      core.networkusable.store(usable, std::memory_order_release);
      // The page is asked about only when there is a page to redraw.
      if (linkhooks.showippage != nullptr &&
          consolestate.fmode.load(std::memory_order_relaxed) ==
              FMODE_NETWORKPAGE)
        linkhooks.showippage(core);
      if (usable) {
        if (linkhooks.clearerror != nullptr) linkhooks.clearerror(core, ERROR_NETWORK);
      } else {
        core.reporterror(ERROR_NETWORK, "Please check the network connection", 0);
      }
    }
  }
  if (lookup) lookuphostname(core);
}

int switchoffmediasense() { return ENOTSUP; }

unsigned engineipsetting(const ROLECALL& call) {
  VORTHANE& core = call.core;
  plat::EVENT* events[] = {call.thread.stopevent(), call.event};
  const int nevents = call.event != nullptr ? 2 : 1;
  for (;;) {
    const int woke = plat::waitany(events, nevents, ENGINEIP_WAIT_MS);
    if (woke == 0) return 0;
    if (woke == 1 && linkhooks.setserver != nullptr)
      linkhooks.setserver(core, core.dawip.load(std::memory_order_acquire));
  }
}

unsigned networkmonitor(const ROLECALL& call) {
  VORTHANE& core = call.core;
  ROLETHREAD& thread = call.thread;
  if (!waitready(core, thread)) return 0;
  bool first = true;
  int64_t lastlookup = 0;
  uint32_t lookedup = 0;  // the engine address of the last lookup
  do {
    const int64_t now = linknow();
    // A new engine address is looked up at once: the name of the old one would stand for
    // the new DAW until the next round.
    const uint32_t address = core.dawip.load(std::memory_order_acquire);
    const bool lookup = first || address != lookedup || now - lastlookup >= LOOKUP_EVERY_S * perffrequency;
    networkmonitorpass(core, lookup);
    if (lookup) {
      lastlookup = now;
      lookedup = address;
    }
    first = false;
  } while (!thread.stopevent()->wait(linkhooks.monitorms));
  return 0;
}

unsigned disablemediasense(const ROLECALL& call) {
  VORTHANE& core = call.core;
  ROLETHREAD& thread = call.thread;
  if (!waitready(core, thread)) return 0;
  plat::EVENT* events[] = {thread.stopevent(), call.event};
  const int nevents = call.event != nullptr ? 2 : 1;
  while (plat::waitany(events, nevents, plat::INFINITE_WAIT) != 0) {
    const int result = switchoffmediasense();
    if (result != 0 && result != EINPROGRESS)
      trace("DisableMediaSense failed with error %d\n", result);
  }
  return 0;
}
