/*
 * Turns environment variables into the addresses and ports that sockets use, and puts bind
 * failures into words. netsettings reads the environment on each call, and bindsender, netport and
 * inpanelnet go through it, so nothing is cached. After a failed bind, saybindfailure asks
 * portholder, which looks up the port's socket inodes in the kernel's table and then searches the
 * open descriptors of processes for them. Settings hold addresses in host byte order, while
 * inpanelnet takes and hostaddresses returns network order.
 */
#include "platform/netif.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/openfiles.h"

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
    // At most four digits are read, so n can't overflow before this test. An octet beyond the
    // allowed count fails here too.
    if (n > 255 || octets == maxoctets) return false;
    // Octets fill from the top: "10.20" gives value 0x0A140000 and mask 0xFFFF0000.
    v |= n << (24 - 8 * octets);
    m |= 0xFFu << (24 - 8 * octets);
    ++octets;
    if (*p == 0) break;
    // After a dot the loop needs a digit, so "10." fails.
    if (*p++ != '.') return false;
  }
  value = v;
  mask = m;
  return true;
}

bool parseaddress(const char* text, uint32_t& out) {
  uint32_t v, m;
  // The mask is all ones only when four octets were given, so a shorter prefix is no address.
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
  // Three octets at most, so the last octet of an address is never part of the net. A value that
  // does not parse leaves the default.
  if (const char* t = env("KVX_NET_PANELNET"); t && parseprefix(t, 3, v, m)) {
    s.panelnet = v;
    s.panelmask = m;
  }
  if (const char* t = env("KVX_NET_BROADCAST"); t && parseaddress(t, v)) s.broadcast = v;
  if (const char* t = env("KVX_NET_BINDADDR"); t && parseaddress(t, v)) s.bindaddress = v;
  if (const char* t = env("KVX_NET_PORTOFFSET")) {
    char* end = nullptr;
    long n = strtol(t, &end, 10);
    // The whole text must be a number: "12x" leaves end on 'x' and is ignored. An overflowing
    // number is clamped by strtol and fails the range test.
    if (end && *end == 0 && n > -65536 && n < 65536) s.portoffset = int(n);
  }
  return s;
}

int bindsender(int socket) {
  const uint32_t address = netsettings().bindaddress;
  // No address is set, so the socket stays unbound and the system picks its source address.
  if (address == 0) return 0;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(address);
  // Port 0 lets the kernel choose a free port; only the source address is fixed.
  local.sin_port = 0;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) return 0;
  // Never 0, since callers take 0 as success.
  return errno != 0 ? errno : EINVAL;
}

namespace {

// The socket inodes the kernel lists for the port in /proc/net/udp or /proc/net/tcp: bound
// on the address or on every address (for TCP only unconnected sockets: listening or bound).
std::vector<std::string> portinodes(bool udp, uint32_t address, uint16_t port) {
  std::vector<std::string> inodes;
  std::ifstream in(udp ? "/proc/net/udp" : "/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    unsigned slot = 0, localaddress = 0, localport = 0, remoteaddress = 0, remoteport = 0,
             state = 0;
    char inode[32] = {};
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
    if (std::sscanf(line.c_str(), " %u: %8X:%4X %8X:%4X %2X %*x:%*x %*x:%*x %*x %*u %*u %31s",
                    &slot, &localaddress, &localport, &remoteaddress, &remoteport, &state,
                    inode) != 7)
      continue;
    if (localport != port) continue;
    // The kernel writes the address as the bytes in memory: network order read as a number.
    const uint32_t local = ntohl(localaddress);
    if (local != 0 && address != 0 && local != address) continue;
    if (!udp && state != 0x0A && state != 0x07) continue;  // listening, or bound and closed
    inodes.push_back(std::string("socket:[") + inode + "]");
  }
  return inodes;
}

// The system's text of an errno value (thread-safe).
std::string errortext(int err) {
  char buffer[128];
  // This strerror_r returns the text's address, which need not be the buffer, so the result is
  // used and not the buffer.
  return strerror_r(err, buffer, sizeof buffer);
}

}  // namespace

std::string portholder(bool udp, uint32_t address, uint16_t port) {
  const std::vector<std::string> inodes = portinodes(udp, address, port);
  if (inodes.empty()) return {};
  std::string found;
  findopenfile([&](const char* pid, const char*, const char* path) {
    char target[64];
    // readlink adds no NUL, so one byte is held back for it. A socket's link reads like
    // "socket:[1234]", the form portinodes builds.
    const ssize_t n = ::readlink(path, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    for (const std::string& inode : inodes)
      if (inode == target) found = pid;
    return !found.empty();
  });
  if (found.empty()) return {};
  std::string name;
  std::ifstream comm("/proc/" + found + "/comm");
  std::getline(comm, name);
  // The process may have ended since, in which case the name is empty and the number stands alone.
  return "process " + found + (name.empty() ? "" : " (" + name + ")");
}

std::string saybindfailure(const char* what, bool udp, uint32_t address, uint16_t port, int err) {
  char dotted[INET_ADDRSTRLEN] = "0.0.0.0";
  in_addr a{};
  a.s_addr = htonl(address);
  inet_ntop(AF_INET, &a, dotted, sizeof dotted);
  std::string line = std::string("Can't bind ") + (udp ? "UDP" : "TCP") + " port " +
                     std::to_string(port) + " on " + dotted + " for " + (what ? what : "") +
                     ": " + errortext(err);
  // Only this error means that another socket is in the way. The holder can still be unknown, and
  // then the line goes out without it.
  if (err == EADDRINUSE) {
    const std::string holder = portholder(udp, address, port);
    if (!holder.empty()) line += ", held by " + holder;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  return line;
}

bool sendfrombindaddress(int socket, const char* what, bool udp, std::atomic<bool>& said) {
  const int err = bindsender(socket);
  if (err == 0) return true;
  // exchange lets one thread alone print, however many fail at once. Later failures return false
  // silently while the flag stays set.
  if (!said.exchange(true)) {
    char dotted[INET_ADDRSTRLEN] = "0.0.0.0";
    in_addr a{};
    a.s_addr = htonl(netsettings().bindaddress);
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    const std::string line = std::string("Can't bind ") + (udp ? "UDP" : "TCP") + " sender on " + dotted +
                             " for " + (what ? what : "") + ": " + errortext(err) + "; it sends nothing";
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }
  return false;
}

uint16_t netport(uint16_t fixed) {
  // Added as long, so the sum can't wrap: 65000 with an offset of 1000 gives 66000 and returns 0,
  // not port 464.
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
    // getifaddrs may list an interface without an address, so the null test must come first.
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
  // One byte of the zeroed buffer is held back, so the name ends in a NUL even if it was cut.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
  std::string name(buffer);
  // size counts the ending NUL as a C buffer would: 16 gives at most 15 characters.
  if (name.size() > size - 1) name.resize(size - 1);
  return name;
}

}  // namespace plat
