#include "platform/netif.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

namespace {

// A dotted prefix of one to four octets; false when it does not parse.
bool parseprefix(const char* text, int maxoctets, uint32_t& value, uint32_t& mask) {
  uint32_t v = 0, m = 0;
  int octets = 0;
  const char* p = text;
  while (true) {
    if (*p < '0' || *p > '9') return false;
    unsigned n = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9' && digits < 4) n = n * 10 + unsigned(*p++ - '0'), ++digits;
    if (n > 255 || octets == maxoctets) return false;
    v |= n << (24 - 8 * octets);
    m |= 0xFFu << (24 - 8 * octets);
    ++octets;
    if (*p == 0) break;
    if (*p++ != '.') return false;
  }
  value = v;
  mask = m;
  return true;
}

bool parseaddress(const char* text, uint32_t& out) {
  uint32_t v, m;
  if (!parseprefix(text, 4, v, m) || m != 0xFFFFFFFFu) return false;
  out = v;
  return true;
}

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

}  // namespace

NETSETTINGS netsettings() {
  NETSETTINGS s;
  uint32_t v, m;
  if (const char* t = env("KVX_NET_PANELNET"); t && parseprefix(t, 3, v, m)) {
    s.panelnet = v;
    s.panelmask = m;
  }
  if (const char* t = env("KVX_NET_BROADCAST"); t && parseaddress(t, v)) s.broadcast = v;
  if (const char* t = env("KVX_NET_BINDADDR"); t && parseaddress(t, v)) s.bindaddress = v;
  if (const char* t = env("KVX_NET_PORTOFFSET")) {
    char* end = nullptr;
    long n = strtol(t, &end, 10);
    if (end && *end == 0 && n > -65536 && n < 65536) s.portoffset = int(n);
  }
  return s;
}

int bindsender(int socket) {
  const uint32_t address = netsettings().bindaddress;
  if (address == 0) return 0;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(address);
  local.sin_port = 0;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) return 0;
  return errno != 0 ? errno : EINVAL;
}

uint16_t netport(uint16_t fixed) {
  long p = long(fixed) + netsettings().portoffset;
  return p >= 1 && p <= 65535 ? uint16_t(p) : 0;
}

bool inpanelnet(uint32_t address) {
  NETSETTINGS s = netsettings();
  return (ntohl(address) & s.panelmask) == s.panelnet;
}

std::vector<uint32_t> hostaddresses() {
  std::vector<uint32_t> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    out.push_back(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
  }
  freeifaddrs(list);
  return out;
}

std::string hostname(size_t size) {
  if (size == 0) return {};
  char buffer[1024] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
  std::string name(buffer);
  if (name.size() > size - 1) name.resize(size - 1);
  return name;
}

}  // namespace plat
