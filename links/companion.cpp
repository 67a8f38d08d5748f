// The companion programs' TCP server loop, framing, sends and peer check.
#include "links/companion.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/vorthane.h"
#include "foundation/netsend.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "foundation/workthread.h"
#include "links/linkhooks.h"
#include "platform/netif.h"
#include "platform/ticks.h"

namespace {

// Runs the TCP side of a companion link on one role thread: runcompanionserver makes the listener,
// acceptclient admits a peer whose network is allowed, and the receive loop feeds a COMMANDFRAMER
// that hands each command to the server's callback. Other threads may send on the same link
// meanwhile, so the client socket is set, used for sending and closed under sendlock. A failed
// send doesn't close anything itself: it clears connected, and the receive loop then leaves and
// closes the socket.
constexpr int CLIENTBUFFER = 2000000;
constexpr uint32_t ACCEPTSLICEMS = 200;
constexpr uint32_t RECEIVEMS = 100;
constexpr int64_t SENDLIMITSECONDS = 10;

struct NETWORK {
  uint32_t net;   // host order
  uint32_t mask;  // host order
};

// Without a slash the whole 32 bits must match. Text that is empty, too long for the buffer or
// followed by stray characters is refused and leaves out untouched.
bool parsenetwork(const char* text, NETWORK& out) {
  char address[32] = {};
  int bits = 32;
  const char* slash = strchr(text, '/');
  const size_t n = slash != nullptr ? size_t(slash - text) : strlen(text);
  if (n == 0 || n >= sizeof address) return false;
  memcpy(address, text, n);
  if (slash != nullptr) {
    char* end = nullptr;
    const long b = strtol(slash + 1, &end, 10);
    if (end == slash + 1 || *end != 0 || b < 0 || b > 32) return false;
    bits = int(b);
  }
  in_addr a{};
  if (inet_pton(AF_INET, address, &a) != 1) return false;
  // Zero bits is handled apart because shifting a 32-bit value by 32 is undefined. With /24 the
  // shift is 8 and the mask 0xFFFFFF00; host bits given in the address are masked away below.
  out.mask = bits == 0 ? 0 : 0xFFFFFFFFu << (32 - bits);
  out.net = ntohl(a.s_addr) & out.mask;
  return true;
}

// The allowed networks now in force.
std::vector<NETWORK> allowednetworks() {
  std::vector<NETWORK> list;
  // A setting that is present replaces the defaults altogether, so if none of its words parses the
  // list is empty and every peer is refused.
  if (const char* setting = std::getenv("KVX_NET_PEERNETS")) {
    std::string text(setting);
    for (char& c : text)
      if (c == ',') c = ' ';
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = text.find(' ', at);
      const std::string word = text.substr(at, end == std::string::npos ? end : end - at);
      NETWORK n{};
      if (!word.empty() && parsenetwork(word.c_str(), n)) list.push_back(n);
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return list;
  }
  list.push_back({0x7F000000, 0xFF000000});
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) == 0) {
    for (ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
      // getifaddrs also lists adapters that have no address, with a null pointer here.
      if (i->ifa_addr == nullptr || i->ifa_netmask == nullptr) continue;
      if (i->ifa_addr->sa_family != AF_INET) continue;
      const uint32_t a = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
      const uint32_t m = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
      list.push_back({a & m, m});
    }
    freeifaddrs(all);
  }
  return list;
}

bool lostconnection(int error) {
  return error == ECONNABORTED || error == ECONNRESET || error == EPIPE;
}

// Holding the send lock keeps a sender from using the descriptor after the close, when the system
// may already have given its number to another socket.
void closeclient(ROLETHREAD& thread, COMPANIONSOCKET& link) {
  SCOPEDLOCK hold(link.sendlock);
  link.connected.store(0, std::memory_order_release);
  if (link.clientsock >= 0) {
    thread.unwatchsocket(link.clientsock);
    ::close(link.clientsock);
  }
  link.clientsock = -1;
}

bool running(const ROLECALL& call) { return !corecloses() && !call.thread.stoprequested(); }

// Waits for a client on the listening socket; -1 on stop or when none came in this slice.
int acceptclient(const ROLECALL& call, int listener) {
  pollfd p{listener, POLLIN, 0};
  call.thread.setblocking(true);
  // The short slice brings the caller back to check running about five times a second.
  const int ready = ::poll(&p, 1, int(ACCEPTSLICEMS));
  call.thread.setblocking(false);
  if (ready <= 0) return -1;
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
  if (fd < 0) {
    // After other errors, such as running out of descriptors, the connection stays pending and
    // poll would return at once; the one-second wait prevents a busy loop and still ends on a
    // stop.
    if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) {
      call.thread.stopevent()->wait(1000);
    }
    return -1;
  }
  if (!companionpeerallowed(peer.sin_addr.s_addr)) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    trace("Companion peer %s refused on port %u", text, unsigned(ntohs(peer.sin_port)));
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool companionpeerallowed(uint32_t address) {
  // The networks are gathered anew for each peer, so an adapter that came up after the start
  // counts too.
  const uint32_t a = ntohl(address);
  for (const NETWORK& n : allowednetworks())
    if ((a & n.mask) == n.net) return true;
  return false;
}

namespace {

// Sends the bytes to the link's client; the caller holds the send lock.
bool sendlocked(COMPANIONSOCKET& link, const char* data, size_t length) {
  if (link.clientsock < 0) return false;
  if (sendretry(link.clientsock, data, int(length), 0, SENDLIMITSECONDS * perffrequency) >= 0) {
    return true;
  }
  const int error = errno;
  if (lostconnection(error)) link.connected.store(0, std::memory_order_release);
  // Clearing connected comes between the failure and the trace, and tracewsaerror is passed no
  // error code, so errno is put back for it.
  errno = error;
  tracewsaerror("ext orv send error %d");
  return false;
}

}  // namespace

bool companionsend(COMPANIONSOCKET& link, int channel, int number, const char* text) {
  SCOPEDLOCK hold(link.sendlock);
  if (link.clientsock < 0) return false;
  debugprint(channel, "A=%d %.1024s", number, text);
  return sendlocked(link, text, strlen(text) + 1);
}

bool companionreadint(const char*& p, long& value) {
  const char* start = p;
  if (*p == '-' || *p == '+') p++;
  // strtol would skip blanks by itself, so the first digit is checked here: " 5" and a lone "-"
  // are both refused.
  if (*p < '0' || *p > '9') {
    p = start;
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const long v = strtol(start, &end, 10);
  // long can be wider than 32 bits, so 2147483648 may parse without an error and is refused by the
  // range test.
  if (errno != 0 || v < INT_MIN || v > INT_MAX) {
    p = start;
    return false;
  }
  value = v;
  p = end;
  return true;
}

void COMPANIONBATCH::add(int channel, int number, const char* text) {
  const size_t length = strlen(text) + 1;
  // With 32000 bytes gathered, an item of 900 would make 32900, over 32768, so the 32000 go out
  // first. A single item above the limit is still gathered whole.
  if (!bytes.empty() && bytes.size() + length > FLUSHSIZE) flush();
  debugprint(channel, "A=%d %.1024s", number, text);
  bytes.append(text, length);
}

bool COMPANIONBATCH::flush() {
  if (bytes.empty() || link == nullptr) return true;
  bool sent = false;
  {
    SCOPEDLOCK hold(link->sendlock);
    sent = sendlocked(*link, bytes.data(), bytes.size());
  }
  // The bytes are dropped after a failed send too, so a later client doesn't receive items meant
  // for the earlier one.
  bytes.clear();
  return sent;
}

void COMMANDFRAMER::keep(char* start, int rest) {
  if (rest <= 0) return;
  // Keeping at most RECEIVESIZE - 1 bytes leaves room for at least one more; a receive of size
  // zero would return 0 and look like a closed connection.
  if (rest < RECEIVESIZE) {
    memmove(buffer, start, size_t(rest));
    partial = rest;
    return;
  }
  trace("Companion command without ';' dropped: %.64s", start);
}

bool companionready(VORTHANE& core) {
  return core.hierarchyready != 0 &&
         std::atomic_ref<uint8_t>(core.networkready).load(std::memory_order_acquire) != 0;
}

bool companionwaitready(const ROLECALL& call, uint32_t ms) {
  while (!companionready(call.core)) {
    if (call.thread.stopevent()->wait(ms)) return false;
  }
  return true;
}

unsigned runcompanionserver(const ROLECALL& call, const COMPANIONSERVER& server) {
  const int n = call.index;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    tracechan0("Can't make soft orv server socket %d", n);
    return 1;
  }
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(plat::netsettings().bindaddress);
  a.sin_port = htons(plat::netport(uint16_t(server.fixedport + n)));
  // Port 0 counts as a failure, since bind would otherwise pick any free port and clients couldn't
  // find it.
  if (a.sin_port == 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener, 2) != 0) {
    const int err = errno;
    tracechan0("Can't bind STP receive socket %d %d", n, err);
    if (a.sin_port != 0 && err != 0)
      plat::saybindfailure("Companion link", false, ntohl(a.sin_addr.s_addr), ntohs(a.sin_port), err);
    ::close(listener);
    return 1;
  }
  call.thread.watchsocket(listener);
  // The framer holds a buffer of 100000 bytes, so it lives on the heap instead of the thread's
  // stack.
  auto framer = std::make_unique<COMMANDFRAMER>();
  COMPANIONSOCKET& link = *server.link;
  link.listening.store(1, std::memory_order_release);
  if (server.readyfirst && !companionwaitready(call)) {
    link.listening.store(0, std::memory_order_release);
    call.thread.unwatchsocket(listener);
    ::close(listener);
    return 0;
  }

  while (running(call)) {
    const int fd = acceptclient(call, listener);
    if (fd < 0) continue;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &CLIENTBUFFER, sizeof CLIENTBUFFER);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The receive and the sends must not block on this socket; waiting is done in poll, in slices
    // that let the loop see a stop.
    setsocketblocking(fd, false);
    call.thread.watchsocket(fd);
    {
      SCOPEDLOCK hold(link.sendlock);
      link.clientsock = fd;
      link.connected.store(1, std::memory_order_release);
    }
    if (server.lasttime != nullptr) server.lasttime->store(linknow(), std::memory_order_release);
    // Half a command left by the previous client must not become the start of this one's first
    // command.
    framer->clear();

    // When the wait is ended by a stop, onaccept is skipped but the close and onclose below still
    // run.
    if (server.readyfirst || companionwaitready(call)) {
      if (server.onaccept != nullptr) server.onaccept(server.context, n);
      while (running(call) && link.connected.load(std::memory_order_acquire) != 0) {
        pollfd p{fd, POLLIN, 0};
        call.thread.setblocking(true);
        const int ready = ::poll(&p, 1, int(RECEIVEMS));
        if (ready <= 0) {
          call.thread.setblocking(false);
          continue;
        }
        const ssize_t got = ::recv(fd, framer->room(), size_t(framer->roomsize()), 0);
        // errno is saved before setblocking, which could change it.
        const int error = errno;
        call.thread.setblocking(false);
        if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)) continue;
        // Zero means the client closed its side; a negative result here is a real error.
        if (got <= 0) break;
        framer->take(int(got), [&](char* text) {
          return server.command == nullptr || server.command(server.context, n, text);
        });
      }
    }
    // The link has no client any more when onclose runs, so a companionsend from there returns
    // false.
    closeclient(call.thread, link);
    if (server.onclose != nullptr) server.onclose(server.context, n);
  }
  link.listening.store(0, std::memory_order_release);
  call.thread.unwatchsocket(listener);
  ::close(listener);
  return 0;
}
