// The TCP message link: its sizes, its two threads, connect, receive framing and send.
#include "links/tcplink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/netsend.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "links/linkhooks.h"
#include "platform/netif.h"
#include "platform/ticks.h"

namespace {

constexpr int MINMESSAGE = 64;
constexpr int64_t RETRYSECONDS = 5;  // between failed connect attempts

// The errors that mean the peer is gone: an aborted, reset or broken connection.
bool connectionlost(int error) {
  return error == ECONNABORTED || error == ECONNRESET || error == EPIPE;
}

void closesocket(WORKTHREADBASE& watcher, int& fd) {
  if (fd < 0) return;
  watcher.unwatchsocket(fd);
  ::close(fd);
  fd = -1;
}

}  // namespace

// ---- ATCPLINK ----

ATCPLINK::ATCPLINK() = default;

ATCPLINK::~ATCPLINK() {
  halt();
  if (sock >= 0) ::close(sock);
  sock = -1;
  delete[] buffer;
}

void ATCPLINK::halt() {
  for (WORKTHREADBASE* t : {static_cast<WORKTHREADBASE*>(&inthread),
                            static_cast<WORKTHREADBASE*>(&outthread)}) {
    threadlist.remove(t);
    t->stop();
  }
  // The In thread sees its stop within one receive wait, the Out thread within its send's
  // silence limit; the link goes once both have ended, so one that has not after the limit
  // is said and still waited for.
  WORKTHREADBASE* both[] = {&inthread, &outthread};
  WORKTHREADBASE::endeventually(both, 2, threadendlimit());
}

bool ATCPLINK::setsizes(int messagesize, int buffersize, int socketbuffer) {
  if (started) return false;
  msgsize = messagesize < MINMESSAGE ? MINMESSAGE : messagesize;
  bufsize = buffersize < 2 * msgsize ? 2 * msgsize : buffersize;
  sockbuffer = socketbuffer < bufsize ? bufsize : socketbuffer;
  return true;
}

bool ATCPLINK::start(uint32_t address, uint16_t port, bool nodelay, int keepalive, int silence,
                     const char* linkname) {
  if (started) return false;
  buffer = new (std::nothrow) char[size_t(bufsize)];
  if (buffer == nullptr) return false;
  peeraddress = address;
  peerport = port;
  nodelayflag = nodelay ? 1 : 0;
  keepaliveseconds = keepalive;
  silenceseconds = silence;
  name = linkname != nullptr ? linkname : "";
  wake = externalwake != nullptr ? externalwake : &ownwake;
  wake->reset();
  char threadname[300];
  snprintf(threadname, sizeof threadname, "%.256s In", static_cast<const char*>(name));
  inthread.start(this, &ATCPLINK::inproc, threadlist, threadname);
  snprintf(threadname, sizeof threadname, "%.256s Out", static_cast<const char*>(name));
  outthread.start(this, &ATCPLINK::outproc, threadlist, threadname);
  started = 1;
  return true;
}

bool ATCPLINK::send(const char* text) {
  SCOPEDLOCK hold(sendlock);
  if (sock < 0) return false;
  const int length = int(strlen(text)) + (terminator == 0 ? 1 : 0);
  // A peer that takes nothing for the whole silence time is dropped anyway.
  const int64_t limit = int64_t(silenceseconds) * perffrequency;
  if (sendretry(sock, text, length, 0, limit) >= 0) return true;
  if (connectionlost(errno)) setdisconnected();
  return false;
}

void ATCPLINK::receive(WORKTHRD* thread) {
  if (sock < 0) return;
  pollfd p{sock, POLLIN, 0};
  thread->setblocking(true);
  const int ready = ::poll(&p, 1, int(waits.receivems));
  if (ready <= 0) {
    thread->setblocking(false);
    return;
  }
  const int room = bufsize - partial - 1;
  const ssize_t n = ::recv(sock, buffer + partial, size_t(room), 0);
  const int error = errno;
  thread->setblocking(false);
  if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)) return;
  if (n <= 0) {
    // The peer closed the connection or it broke: the socket would stay readable for ever.
    setdisconnected();
    return;
  }
  lastreceive.store(linknow(), std::memory_order_release);
  takebytes(int(n));
}

void ATCPLINK::receivebytes(const char* data, int length) {
  if (buffer == nullptr) buffer = new char[size_t(bufsize)];
  while (length > 0) {
    const int room = bufsize - partial - 1;
    const int n = length < room ? length : room;
    memcpy(buffer + partial, data, size_t(n));
    takebytes(n);
    data += n;
    length -= n;
  }
}

void ATCPLINK::takebytes(int length) {
  const int total = partial + length;
  buffer[total] = 0;
  partial = 0;
  char* start = buffer;
  char* const end = buffer + total;
  while (start < end) {
    char* stop = static_cast<char*>(memchr(start, terminator, size_t(end - start)));
    if (stop == nullptr) break;
    *stop = 0;
    message(start);
    start = stop + 1;
  }
  const int rest = int(end - start);
  if (rest <= 0) return;
  // Kept whatever its place in the buffer: a message split across two receives is whole at
  // the next one, where dropping it would lose a good message.
  if (rest < msgsize) {
    // The rest of the message comes with the next receive.
    memmove(buffer, start, size_t(rest));
    partial = rest;
    return;
  }
  trace("%.256s TCP message wrongly terminated: %.256s", static_cast<const char*>(name), start);
}

// ---- ATCPCLIENT ----

ATCPCLIENT::~ATCPCLIENT() { halt(); }

void ATCPCLIENT::connect(WORKTHRD* thread) {
  SCOPEDLOCK hold(connectlock);
  calls.fetch_add(1, std::memory_order_relaxed);
  if (isconnected()) return;
  const int64_t now = linknow();
  if (everfailed && now - lastfailed < RETRYSECONDS * perffrequency) return;
  {
    SCOPEDLOCK swap(sendlock);
    closesocket(inthread, sock);
  }
  tries.fetch_add(1, std::memory_order_relaxed);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  linger l{1, 0};  // a close resets the connection at once
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelayflag, sizeof nodelayflag);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &sockbuffer, sizeof sockbuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = peeraddress;
  a.sin_port = htons(peerport);
  // The connection leaves from the configured local address (any by default), never from
  // another one: the attempt fails as a refused one does.
  static std::atomic<bool> saidbind{false};
  if (!plat::sendfrombindaddress(fd, static_cast<const char*>(name), false, saidbind)) {
    ::close(fd);
    everfailed = true;
    lastfailed = now;
    return;
  }

  // The connect waits in slices so that a stop of the In thread ends it; the socket is
  // watched as well, so a forced stop shuts it down.
  setsocketblocking(fd, false);
  inthread.watchsocket(fd);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (!ok && errno == EINPROGRESS) {
    thread->setblocking(true);
    while (!thread->stoprequested()) {
      pollfd p{fd, POLLOUT, 0};
      const int r = ::poll(&p, 1, int(waits.receivems));
      if (r < 0 && errno != EINTR) break;
      if (r <= 0) continue;
      int error = 0;
      socklen_t size = sizeof error;
      ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
      break;
    }
    thread->setblocking(false);
  }
  if (!ok) {
    closesocket(inthread, fd);
    lastfailed = linknow();
    everfailed = true;
    return;
  }
  lastreceive.store(linknow(), std::memory_order_release);
  SCOPEDLOCK swap(sendlock);
  sock = fd;
  connected.store(1, std::memory_order_release);
}

unsigned ATCPCLIENT::inproc(WORKTHRD* thread) {
  while (!ready()) {
    if (thread->stopevent()->wait(waits.retryms)) return 0;
  }
  while (!corecloses() && !thread->stoprequested()) {
    if (!isconnected()) {
      partial = 0;
      connect(thread);
      if (!isconnected()) {
        if (thread->stopevent()->wait(waits.retryms)) break;
        continue;
      }
      onconnect();  // the first keep-alive goes in the Out thread's next pass
    }
    receive(thread);
  }
  return 0;
}

unsigned ATCPCLIENT::outproc(WORKTHRD* thread) {
  bool keptalive = false;  // no keep-alive yet: the first goes in the first connected pass
  int64_t lastkeepalive = 0;
  plat::EVENT* events[] = {thread->stopevent(), wake};
  while (!thread->stoprequested()) {
    if (plat::waitany(events, 2, waits.outms) == 0) break;
    const int64_t now = linknow();
    // Connected first: the receive time read after it is the connection's own.
    if (isconnected() &&
        now - lastreceive.load(std::memory_order_acquire) > silenceseconds * perffrequency) {
      setdisconnected();
    }
    if (!isconnected()) continue;
    if (!keptalive || now - lastkeepalive > keepaliveseconds * perffrequency) {
      send(keepalivetext());
      lastkeepalive = now;
      keptalive = true;
    }
    service();
  }
  return 0;
}
