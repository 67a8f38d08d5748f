// The video player driver and "Video Player Out".
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/aobject.h"
#include "core/corethreads.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/netsend.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "links/devicelinks.h"
#include "platform/netif.h"

namespace {

constexpr uint16_t PLAYER_PORT = 36880;
constexpr int PACKET = 36;
constexpr uint32_t KEY_FIRST = 0x40000000u;
constexpr uint32_t KEY_LAST = 0x4000002Cu;
constexpr uint32_t OUT_WAIT_MS = 1000;
constexpr uint32_t CONNECT_SLICE_MS = 100;

void putle32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace

const PYXISCOMMAND pyxisc_cmd_names[PYXIS_COMMANDS] = {
    {0x40000000, "Pyxis - Transport", "Stop"},
    {0x40000001, "Pyxis - Transport", "Play"},
    {0x40000005, "Pyxis - Transport", "Exit"},
    {0x40000009, "Pyxis - Transport", "Rewind"},
    {0x4000000A, "Pyxis - Transport", "Fast Forward"},
    {0x40000020, "Pyxis - ADR", "Show Window"},
    {0x40000021, "Pyxis - ADR", "Hide Window"},
    {0x40000022, "Pyxis - ADR", "Toggle Window"},
    {0x40000023, "Pyxis - ADR", "Take"},
    {0x40000024, "Pyxis - ADR", "Mark In"},
    {0x40000025, "Pyxis - ADR", "Mark Out"},
    {0x40000026, "Pyxis - ADR", "Clear In"},
    {0x40000027, "Pyxis - ADR", "Clear Out"},
    {0x40000028, "Pyxis - ADR", "Add Event"},
    {0x40000029, "Pyxis - ADR", "Edit Event"},
    {0x4000002A, "Pyxis - ADR", "Previous Event"},
    {0x4000002B, "Pyxis - ADR", "Next Event"},
    {0x4000002C, "Pyxis - ADR", "Review Take"},
};

void pyxispacket(int32_t command, uint8_t out[36]) {
  std::memset(out, 0, PACKET);
  std::memcpy(out, "ML64P01", 8);
  putle32(out + 8, PACKET);
  putle32(out + 12, 1);
  putle32(out + 16, 0);
  putle32(out + 20, uint32_t(command));
  putle32(out + 24, 0);
  std::memcpy(out + 28, "ML64P01", 8);
}

// The player's socket is closed with it: a console that makes the device again (a new
// configuration) would otherwise keep one open connection per start.
PYXIS_VIDPLAYER::~PYXIS_VIDPLAYER() {
  if (sock >= 0) ::close(sock);
}

bool PYXIS_VIDPLAYER::connect(uint32_t to) {
  address = to;
  if (connected) return false;
  if (sock >= 0) {
    ::close(sock);
    sock = -1;
  }
  sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (sock < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  a.sin_port = htons(playerport != 0 ? playerport : plat::netport(PLAYER_PORT));
  // From the configured local address (any by default), never from another one.
  static std::atomic<bool> saidbind{false};
  if (!plat::sendfrombindaddress(sock, "Video Player Out", false, saidbind)) {
    ::close(sock);
    sock = -1;
    return false;
  }
  // A blocking connect: no limit of its own, the player's answer or the network's own
  // time-out ends it. Meanwhile the thread is marked blocking with the socket watched, so
  // that a stop shuts the socket down and the wait returns at once; the wait also looks at
  // the stop every 100 ms, for a stop made before the connect had begun.
  if (thread != nullptr) {
    thread->watchsocket(sock);
    thread->setblocking(true);
  }
  int error = 0;
  if (::connect(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    error = errno;
    while (error == EINPROGRESS) {
      if (thread != nullptr && thread->stoprequested()) {
        error = ECANCELED;
        break;
      }
      pollfd p{sock, POLLOUT, 0};
      const int ready = ::poll(&p, 1, int(CONNECT_SLICE_MS));
      if (ready > 0) {
        socklen_t length = sizeof error;
        if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      } else if (ready < 0 && errno != EINTR) {
        error = errno;
      }
    }
  }
  if (thread != nullptr) {
    thread->setblocking(false);
    thread->unwatchsocket(sock);
  }
  if (error != 0) tracechan0("Pyxis connect error %d", error);
  connected = error == 0;
  return connected;
}

void PYXIS_VIDPLAYER::lookforclose() {
  if (sock < 0) {
    connected = false;
    return;
  }
  // The player never sends: readable means it closed or reset (or sent what is dropped).
  for (;;) {
    pollfd p{sock, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    if ((p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
      connected = false;
      return;
    }
    uint8_t drop[256];
    const ssize_t n = ::recv(sock, drop, sizeof drop, MSG_DONTWAIT);
    if (n <= 0) {
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) connected = false;
      return;
    }
  }
}

int32_t PYXIS_VIDPLAYER::sendcommand(int32_t command, double value) {
  if (value == 0.0) return 0;
  lookforclose();
  if (!connected && !connect(address)) return 0;  // the command is lost
  uint8_t packet[PACKET];
  pyxispacket(command, packet);
  const int64_t limit = int64_t(sendms) * perffrequency / 1000;
  int unsent = 0;
  const int sent = sendretry(sock, packet, PACKET, 0, limit, &unsent);
  if (unsent > 0) {
    const int error = errno;
    tracechan0("Pyxis send error %d", error);
    // Part of it out, or none with the buffer still full: the wait ran out.
    if (sent >= 0 || error == EAGAIN || error == EWOULDBLOCK) {
      // The player stopped reading: the command is lost and the connection dropped (one cut
      // short would shift every later command); the next command connects anew.
      trace("Pyxis player took no command within %s; connection closed", LIMITTEXT(sendms).text());
      ::close(sock);
      sock = -1;
      connected = false;
    }
  }
  return 0;
}

void PYXIS_VIDPLAYER::setvalue(uint32_t key, int32_t value, bool) {
  if (key < KEY_FIRST || key > KEY_LAST || value == 0) return;
  const int32_t command = int32_t(key - KEY_FIRST);
  // A plain trace, as the mic preamps' reports: trace channel 0 carries socket errors and
  // send retries only, and a key sent to the player is neither.
  trace("Pyxis SetValue %d %d", command, value);
  std::lock_guard<std::mutex> hold(keylock);
  if (keycount == KEYQUEUE) {
    trace("Pyxis command %d dropped: %d waiting", command, keycount);
    return;
  }
  keys[(keyfirst + keycount) % KEYQUEUE] = command;
  keycount++;
}

void PYXIS_VIDPLAYER::sendqueued() {
  for (;;) {
    int32_t command;
    {
      std::lock_guard<std::mutex> hold(keylock);
      if (keycount == 0) return;
      command = keys[keyfirst];
      keyfirst = (keyfirst + 1) % KEYQUEUE;
      keycount--;
    }
    sendcommand(command, 1.0);
  }
}

bool PYXIS_VIDPLAYER::commandname(int index, char* text, size_t size, uint32_t* key) {
  if (index < 0 || index >= PYXIS_COMMANDS) return false;
  const PYXISCOMMAND& c = pyxisc_cmd_names[index];
  std::snprintf(text, size, "%s | %s", c.group, c.name);
  *key = c.key;
  trace("KEYCMD pyxisc_cmd_names: %s, id: %d", text, int(c.key));  // plain, as SetValue
  return true;
}

VIDIFACE* createvidiface(int version) {
  if (version != DEVICE_IFACEVERSION) {
    trace("Incompatible software version for Pyxis Video Interface");
    return nullptr;
  }
  return new PYXIS_VIDPLAYER;
}

unsigned videoout(const ROLECALL& call) {
  VORTHANE& core = call.core;
  VIDIFACE* player = core.devices.video.get();
  // The player's connect marks the thread blocking itself, at the start and at every
  // reconnect of a command.
  if (auto* pyxis = dynamic_cast<PYXIS_VIDPLAYER*>(player)) pyxis->thread = &call.thread;
  if (player != nullptr) player->connect(htonl(workingconfig.videoaddr));
  plat::EVENT* events[] = {call.thread.stopevent(), call.event};
  const int count = call.event != nullptr ? 2 : 1;
  while (plat::waitany(events, count, OUT_WAIT_MS) != 0) {
    while (SUBOBJECT* b = core.queues.videoqueue.pop()) {
      if (b->kind != SUBOBJ_VIDEO || b->owner == nullptr) continue;
      const auto& v = static_cast<const SUBOBJECT_VIDEO&>(*b);
      const double value = b->owner->getvalue();
      if (player != nullptr) player->sendcommand(v.p1, value);
    }
    if (player != nullptr) player->sendqueued();
  }
  if (player != nullptr) player->close();
  return 0;
}
