// The console's network start, the engine discovery request and the network threads' bodies.
#include "links/network.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>
#include <string>
#include <sys/socket.h>

#include "core/corethreads.h"
#include "core/vorthane.h"
#include "foundation/netsend.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "foundation/version.h"
#include "links/linkhooks.h"
#include "platform/namedmutex.h"
#include "platform/netif.h"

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
// Room for about 16,000 small panel datagrams (the kernel counts each at its buffer's whole
// size, about 1 KB on loopback): 80 ms of a 200,000 datagrams/s burst while "Hardware In"
// waits for a processor.
constexpr int CONSOLEIN_BUFFER = 16 << 20;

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

// A bind of a fixed port that failed, said on the terminal with the port and its holder.
void saybind(const char* what, uint16_t fixedport, int err) {
  plat::saybindfailure(what, true, plat::netsettings().bindaddress, plat::netport(fixedport), err);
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

namespace {

// Asks for the console input's receive buffer: beyond the system's limit for the user where
// the process may (SO_RCVBUFFORCE), else up to that limit; logs the size the system granted.
void sizeconsoleinput(int socket) {
  int receivebuffer = CONSOLEIN_BUFFER;
  if (::setsockopt(socket, SOL_SOCKET, SO_RCVBUFFORCE, &receivebuffer, sizeof receivebuffer) !=
      0) {
    ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &receivebuffer, sizeof receivebuffer);
  }
  int granted = 0;
  socklen_t length = sizeof granted;
  if (::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &granted, &length) == 0) {
    // A socket's detail: in the log file, and on the terminal with the sockets' channel.
    logfileonly("Console input: receive buffer %d bytes", granted);
    tracechan0("Console input: receive buffer %d bytes", granted);
  }
}

}  // namespace

int bindconsoleinput(VORTHANE& core) {
  const int s = core.sockets[CORESOCK_CONSOLEIN];
  if (s < 0) return 0;
  const int err = bindudp(s, PORT_CONSOLEIN);
  if (err != 0) {
    errno = err;
    tracewsaerror("bind error %d");
    saybind("Console input", PORT_CONSOLEIN, err);
    char text[64];
    snprintf(text, sizeof text, "Console input, code %d", err);
    core.reporterror(ERROR_BIND, text, 0);
  }
  return err;
}

void releaseconsoleinput(VORTHANE& core) {
  const int s = core.sockets[CORESOCK_CONSOLEIN];
  if (s < 0) return;
  ::shutdown(s, SHUT_RDWR);  // wakes "Hardware In" out of its wait on the old socket
  const int fresh = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fresh < 0) return;
  sizeconsoleinput(fresh);
  ::dup3(fresh, s, O_CLOEXEC);
  ::close(fresh);
}

// ---- The network start ----

bool opennetwork(VORTHANE& core) {
  int* sockets = core.sockets;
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
  sizeconsoleinput(sockets[CORESOCK_CONSOLEIN]);
  // The sending sockets stay on the configured local address too (any by default). One that
  // cannot be bound there is closed and stays -1: its sends are dropped without a word, as
  // a sender from another address would reach the panels or the DAWs from the wrong host.
  struct SENDER {
    int socket;
    const char* what;
  };
  for (const SENDER& s : {SENDER{CORESOCK_HARDWARESEND, "Hardware Out and Active Sense"},
                          SENDER{CORESOCK_DISCOVERYSEND, "Engine discovery"}}) {
    std::atomic<bool> said{false};
    if (plat::sendfrombindaddress(sockets[s.socket], s.what, true, said)) continue;
    ::close(sockets[s.socket]);
    sockets[s.socket] = -1;
  }
  loadpanelnet();

  DISCOVERYPORTS ports = discoveryports(workingconfig.enginefilekind);
  if (ports.bindport) {
    if (int err = bindudp(sockets[CORESOCK_DISCOVERYRECV], ports.bindport)) {
      errno = err;
      tracewsaerror("bind error %d");
      saybind("Engine discovery", ports.bindport, err);
      char text[64];
      snprintf(text, sizeof text, "Engine discovery, code %d", err);
      core.reporterror(ERROR_BIND, text, 0);
    }
  }
  if (activeinstance()) {
    if (int err = bindudp(sockets[CORESOCK_CONSOLEIN], PORT_CONSOLEIN)) {
      errno = err;
      tracewsaerror("bind error %d");
      saybind("Console input", PORT_CONSOLEIN, err);
      char text[64];
      snprintf(text, sizeof text, "Console input, code %d", err);
      core.reporterror(ERROR_BIND, text, 0);
    }
  }
  allowbroadcast(sockets[CORESOCK_DISCOVERYSEND]);

  // The program's own version, with commas shown as points.
  char version[64];
  snprintf(version, sizeof version, "%s", KVX_PRODUCTVERSION);
  for (char* p = version; *p; ++p)
    if (*p == ',') *p = '.';
  core.setstatus(workingconfig.zembo ? 1 : 0, version, 0);
  if (workingconfig.zembo) {
    for (const SIBLING& s : siblings)
      if (const char* v = productversion(s.path)) core.setstatus(s.line, v, 0);
  }
  showhostaddress(core);

  CORETHREADS& t = core.corethreads;
  t.start(ROLE_HARDWAREIN);
  t.start(ROLE_ACTIVESENSE);
  t.allbuttonevent.reset();
  t.start(ROLE_ALLBUTTON);
  t.start(ROLE_ENGINEIPSETTING);
  t.writestarted();

  std::atomic_ref<uint8_t>(core.networkready).store(1, std::memory_order_release);
  return true;
}

void showhostaddress(VORTHANE& core) {
  std::string name = plat::hostname(1024);
  core.setstatus(STATUS_HOSTNAME, name.c_str(), 0);
  std::vector<uint32_t> addresses = plat::hostaddresses();
  char text[512];
  // Several threads refresh it (the pages, the network start); the ext bay reads it.
  uint32_t chosen = 0;
  if (pickhostaddress(addresses.data(), int(addresses.size()), chosen, text, sizeof text)) {
    std::atomic_ref<uint32_t>(core.hostaddress).store(chosen, std::memory_order_release);
    core.setstatus(STATUS_ADDRESSES, text, 1);
  }
}

void senddiscovery(VORTHANE& core, uint32_t address, const char* name) {
  if (!std::atomic_ref<uint8_t>(core.networkready).load(std::memory_order_acquire)) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  to.sin_port = htons(plat::netport(discoveryports(workingconfig.enginefilekind).sendport));
  std::string computer = plat::hostname(1024);
  char text[4096];
  int n = snprintf(text, sizeof text, "KVX:%s %s %d", name ? name : "", computer.c_str(),
                   int(core.discoverysequence));
  ++core.discoverysequence;
  if (n < 0) return;
  int length = n < int(sizeof text) ? n : int(sizeof text) - 1;
  if (core.sockets[CORESOCK_DISCOVERYSEND] < 0) return;  // no sender on the bind address
  int result = sendtoretry(core.sockets[CORESOCK_DISCOVERYSEND], text, length, 0,
                           reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (result != -1) debugprint(28, "%.1024s", text);
}
