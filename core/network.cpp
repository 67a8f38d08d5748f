// The core's network start, the engine discovery request and the stop of all threads.
#include "core/network.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "core/vorthane.h"
#include "foundation/netsend.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "foundation/version.h"
#include "core/objectlayer.h"
#include "platform/namedmutex.h"
#include "platform/netif.h"
#include "platform/thread.h"
#include "platform/ticks.h"

namespace {

constexpr uint16_t PORT_DISCOVERY = 47525;

// Engine file kinds that listen for engines; every other kind binds nothing.
constexpr DISCOVERYPORTS discoverytable[] = {
    {0, 47525, 47525},   // LGC
    {8, 47525, 47525},   // HUI
    {14, 47525, 47525},  // THU
    {9, 47527, 47528},   // NUE
};

// Sibling programs whose versions a Zembo console shows, with their status lines.
struct SIBLING {
  int line;
  const char* path;
};
constexpr SIBLING siblings[] = {
    {2, "Zembo\\dovra.exe"},
    {3, "MonOrv\\orvane.exe"},
    {4, "Ardweil\\ardweil.exe"},
};

constexpr int STATUS_HOSTNAME = 7;
constexpr int STATUS_ADDRESSES = 10;
constexpr int ERROR_BIND = 5;
constexpr uint32_t STOP_POLLMS = 2;

std::atomic<plat::NAMEDMUTEX*> instancemutex{nullptr};

// Binds the socket to the bind address setting and the (moved) fixed port; 0 or the error
// (EINVAL when the port offset moves the port out of range).
int bindudp(int socket, uint16_t fixedport) {
  uint16_t port = plat::netport(fixedport);
  if (port == 0) return EINVAL;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(plat::netsettings().bindaddress);
  addr.sin_port = htons(port);
  if (::bind(socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return 0;
  return errno ? errno : EINVAL;
}

void allowbroadcast(int socket) {
  int on = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

void dotted(uint32_t address, char* out, size_t size) {
  in_addr a{};
  a.s_addr = address;
  if (!inet_ntop(AF_INET, &a, out, socklen_t(size)) && size) out[0] = 0;
}

// True when every thread of the list has finished (list lock held).
bool allfinished(THREADLIST& list) {
  for (WORKTHREADBASE* t = list.head; t; t = t->nextinlist())
    if (!t->wait()) return false;
  return true;
}

// Up to rounds rounds of roundms: true as soon as every thread has finished.
bool waitrounds(THREADLIST& list, const STOPTIMING& timing) {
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

DISCOVERYPORTS discoveryports(int enginefilekind) {
  for (const DISCOVERYPORTS& p : discoverytable)
    if (p.enginefilekind == enginefilekind) return p;
  return {enginefilekind, 0, PORT_DISCOVERY};
}

bool pickhostaddress(const uint32_t* addresses, int count, uint32_t& chosen, char* text,
                     int size) {
  if (count <= 0 || !addresses) return false;
  uint32_t a = addresses[0];
  bool hasb = count > 1;
  uint32_t b = hasb ? addresses[1] : 0;
  chosen = hasb && plat::inpanelnet(a) ? b : a;
  char da[INET_ADDRSTRLEN], db[INET_ADDRSTRLEN];
  dotted(a, da, sizeof da);
  if (size > 0) {
    if (hasb) {
      dotted(b, db, sizeof db);
      snprintf(text, size_t(size), "%s and %s", da, db);
    } else {
      snprintf(text, size_t(size), "%s", da);
    }
  }
  return true;
}

void setinstancemutex(plat::NAMEDMUTEX* mutex) {
  instancemutex.store(mutex, std::memory_order_release);
}

bool activeinstance() {
  plat::NAMEDMUTEX* m = instancemutex.load(std::memory_order_acquire);
  return m && m->held();
}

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
  return false;
}

// ---- NETWORKTHREADS ----

NETWORKTHREADS::NETWORKTHREADS() = default;

NETWORKTHREADS::~NETWORKTHREADS() {
  WORKTHREADBASE* threads[] = {&hardwarein, &activesense, &allbutton, &engineipsetting};
  for (WORKTHREADBASE* t : threads) threadlist.remove(t);
  // End them before their sockets close, so no descriptor number is used again under them.
  for (WORKTHREADBASE* t : threads) {
    t->stop();
    while (!t->deletethread()) plat::sleepms(1);
  }
  if (!owner) return;
  for (int& s : owner->sockets) {
    if (s >= 0) ::close(s);
    s = -1;
  }
}

// ---- VORTHANE: network start ----

bool VORTHANE::startnetwork() {
  network.owner = this;
  static constexpr int createorder[CORESOCK_COUNT] = {0, 1, 2, 4, 3, 5};
  for (int i : createorder) {
    if (sockets[i] >= 0) continue;
    int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
      tracewsaerror("socket error %d");
      return false;
    }
    sockets[i] = s;
  }
  allowbroadcast(sockets[CORESOCK_HARDWARESEND]);

  DISCOVERYPORTS ports = discoveryports(workingconfig.enginefilekind);
  if (ports.bindport) {
    if (int err = bindudp(sockets[CORESOCK_DISCOVERYRECV], ports.bindport)) {
      errno = err;
      tracewsaerror("bind error %d");
      char text[64];
      snprintf(text, sizeof text, "Engine discovery, code %d", err);
      reporterror(ERROR_BIND, text, 0);
    }
  }
  if (activeinstance()) {
    if (int err = bindudp(sockets[CORESOCK_CONSOLEIN], PORT_CONSOLEIN)) {
      errno = err;
      tracewsaerror("bind error %d");
      char text[64];
      snprintf(text, sizeof text, "Console input, code %d", err);
      reporterror(ERROR_BIND, text, 0);
    }
  }
  allowbroadcast(sockets[CORESOCK_DISCOVERYSEND]);

  // The program's own version, with commas shown as points.
  char version[64];
  snprintf(version, sizeof version, "%s", KVX_PRODUCTVERSION);
  for (char* p = version; *p; ++p)
    if (*p == ',') *p = '.';
  setstatus(workingconfig.zembo ? 1 : 0, version, 0);
  if (workingconfig.zembo) {
    for (const SIBLING& s : siblings)
      if (const char* v = productversion(s.path)) setstatus(s.line, v, 0);
  }
  showhostaddress();

  if (network.hardwarein.start(this, &VORTHANE::hardwarein, threadlist, "Hardware In")) {
    if (RUNTHREAD* run = network.hardwarein.thread())
      plat::setthreadpriority(run->threadid.load(std::memory_order_acquire),
                              plat::THREAD_PRIORITY_HIGHEST);
  }
  network.activesense.start(this, &VORTHANE::hardwareactivesense, threadlist,
                            "Hardware Active Sense");
  network.allbuttonevent.reset();
  network.allbutton.start(this, &VORTHANE::allbutton, threadlist, "All Button");
  network.engineipsetting.start(this, &VORTHANE::engineipsetting, threadlist,
                                "Engine IP Setting");

  std::atomic_ref<uint8_t>(networkready).store(1, std::memory_order_release);
  return true;
}

void VORTHANE::showhostaddress() {
  std::string name = plat::hostname(1024);
  setstatus(STATUS_HOSTNAME, name.c_str(), 0);
  std::vector<uint32_t> addresses = plat::hostaddresses();
  char text[512];
  if (pickhostaddress(addresses.data(), int(addresses.size()), hostaddress, text, sizeof text))
    setstatus(STATUS_ADDRESSES, text, 1);
}

void VORTHANE::senddiscovery(uint32_t address, const char* name) {
  if (!std::atomic_ref<uint8_t>(networkready).load(std::memory_order_acquire)) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  to.sin_port = htons(plat::netport(discoveryports(workingconfig.enginefilekind).sendport));
  std::string computer = plat::hostname(1024);
  char text[4096];
  int n = snprintf(text, sizeof text, "KVX:%s %s %d", name ? name : "", computer.c_str(),
                   int(discoverysequence));
  ++discoverysequence;
  if (n < 0) return;
  int length = n < int(sizeof text) ? n : int(sizeof text) - 1;
  int result = sendtoretry(sockets[CORESOCK_DISCOVERYSEND], text, length, 0,
                           reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (result != -1) debugprint(28, "%.1024s", text);
}

bool VORTHANE::stopthreads() {
  if (serialstop) serialstop();
  return stopallthreads(threadlist);
}

// ---- Network thread bodies ----
// The panel protocol, the active sense, the button drain and the engine address setting
// belong to the link layer; until it is part of the program these bodies only hold their
// threads' places: each waits for its stop (Hardware In inside its socket) and ends.

unsigned VORTHANE::hardwarein(WORKTHRD* thread) {
  int s = sockets[CORESOCK_CONSOLEIN];
  network.hardwarein.watchsocket(s);
  char buffer[2048];
  while (!thread->stoprequested()) {
    thread->setblocking(true);
    ssize_t n = thread->stoprequested() ? 0 : ::recv(s, buffer, sizeof buffer, 0);
    thread->setblocking(false);
    if (n < 0 && errno != EINTR) thread->stopevent()->wait(plat::INFINITE_WAIT);
  }
  network.hardwarein.unwatchsocket(s);
  return 0;
}

unsigned VORTHANE::hardwareactivesense(WORKTHRD* thread) {
  thread->stopevent()->wait(plat::INFINITE_WAIT);
  return 0;
}

unsigned VORTHANE::allbutton(WORKTHRD* thread) {
  // Each wake is the end of a run over the recorder strips: the keys queued meanwhile are
  // pressed now, outside the queue's lock.
  plat::EVENT* events[] = {thread->stopevent(), &network.allbuttonevent};
  while (plat::waitany(events, 2, plat::INFINITE_WAIT) != 0) {
    if (objectlayer.drainbuttons != nullptr) objectlayer.drainbuttons();
  }
  return 0;
}

unsigned VORTHANE::engineipsetting(WORKTHRD* thread) {
  thread->stopevent()->wait(plat::INFINITE_WAIT);
  return 0;
}
