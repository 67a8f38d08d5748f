// "Hardware In": the panel input of the console.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include "core/aobject.h"
#include "core/bindhw.h"
#include "core/corethreads.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "links/hwmsg.h"
#include "links/linkhooks.h"
#include "links/panel.h"
#include "objects/casts.h"
#include "objects/consolestate.h"
#include "platform/ticks.h"

namespace {

constexpr uint32_t POLL_MS = 100;
constexpr int64_t QUIET_US = 100;  // an empty socket is looked at again this long before the poll
constexpr uint32_t READYLOOK_MS = 1;  // the start sets networkready just after it starts this thread
constexpr int RESTORE_MAXSECTIONS = 6;

// Sections whose lamps and displays live on the controller of a restored panel, resent
// after it in this order.
struct RESTOREROW {
  int panel;
  int sections[RESTORE_MAXSECTIONS];
  int count;
};
constexpr int WORK = typeofpath("WORK");
constexpr int MONLOWER = typeofpath("MONLOWER");
constexpr int XPORT = typeofpath("XPORT");
constexpr int ANCILLOWER = typeofpath("ANCIL/LOWER");
constexpr int POSTPANEL = typeofpath("POSTPANEL");
constexpr int HKILPANEL = typeofpath("HKILPANEL");
constexpr RESTOREROW restoretable[] = {
    {typeofpath("EQPANEL"), {WORK}, 1},
    {typeofpath("FADERPANEL"), {WORK}, 1},
    {MONLOWER, {WORK}, 1},
    {ANCILLOWER, {typeofpath("SELECT")}, 1},
    {HKILPANEL, {WORK, MONLOWER, XPORT, ANCILLOWER, POSTPANEL}, 5},
    {typeofpath("HKIXPANEL"), {WORK, MONLOWER, XPORT, ANCILLOWER, POSTPANEL, HKILPANEL}, 6},
};

constexpr int ORV = typeofpath("ORV");
constexpr int JOYSTICK_X = typeofpath("SELECT/FIELD/XPAN");
constexpr int JOYSTICK_Y = typeofpath("SELECT/FIELD/YPAN");

// Debug window channels of the input traces.
enum : int {
  DEBUG_HWIN = 5,
  DEBUG_ACTIVE = 6,
  DEBUG_VERSION = 7,
  DEBUG_OTHER = 8,
  DEBUG_POT = 9,
  DEBUG_ENCODER = 10,
  DEBUG_FADER = 11,
  DEBUG_UNBOUND = 12,
};

// A malformed datagram: traced as the thrower of the system traces it, then reported.
HWINRESULT reject(const char* text, int line) {
  trace("==> Throw at network %d", line);
  tracechan0("Invalid hware input: %s", text);
  return HWIN_REJECTED;
}

uint8_t readbyte(const uint8_t& field) {
  return std::atomic_ref<const uint8_t>(field).load(std::memory_order_relaxed);
}

// The panel owning the ACTIVE item is sent again, with its controller's sections.
void restorepanel(VORTHANE& core, AOBJECT* state, AOBJECT* panel) {
  char name[1024];
  logline("Restoring %s", panel->longname(name, sizeof name));
  panel->resendhwout();
  {
    // The next 0 is a new loss of state.
    SCOPEDLOCK hold(core.consolelock);
    state->storevalue(1);
  }
  for (const RESTOREROW& row : restoretable) {
    if (row.panel != panel->type) continue;
    for (int i = 0; i < row.count; i++) {
      if (AOBJECT* section = core.getobject(row.sections[i], 0, 0, 0)) section->resendhwout();
    }
    break;
  }
}

void traceinput(AOBJECT* object, int x, int y, uint16_t index, uint16_t word) {
  if (index >= 0xFF00) {
    debugprint(DEBUG_VERSION, "vers %d.%d %d %d", x, y, index, word);
    return;
  }
  if (object->type == JOYSTICK_X || object->type == JOYSTICK_Y) {
    if (word != 0xFFFF) debugprint(DEBUG_FADER, "joy %d.%d %d %d", x, y, index, word);
    return;
  }
  static constexpr int bykind[] = {DEBUG_OTHER, DEBUG_POT, DEBUG_FADER, DEBUG_ENCODER};
  const int kind = object->controlkind();
  debugprint(kind >= 0 && kind <= 3 ? bykind[kind] : DEBUG_OTHER, "in %d.%d %d %d", x, y, index,
             word);
}

}  // namespace

HWINRESULT hardwareinput(VORTHANE& core, uint32_t sender, const uint8_t* data, int received) {
  if (!panelnet.ispanel(sender)) return HWIN_FOREIGN;
  const uint32_t host = ntohl(sender);
  const int x = int(host >> 8 & 0xFF), y = int(host & 0xFF);
  const int group = x & (HW_GROUPS - 1), unit = y & (HW_UNITS - 1);

  HWINPUT in;
  if (!readhwinput(data, received, in)) return reject("Too short", __LINE__);
  const uint16_t word = in.firstword();
  if (in.index == 0) debugprint(DEBUG_ACTIVE, "Active %d.%d %d", x, y, word);
  debugprint(DEBUG_HWIN, "Hwin %d.%d %d %d", x, y, in.index, word);
  if (in.version != 0) return reject("Wrong version", __LINE__);

  // A unit without inputs of its own feeds those its group bound under unit 0.
  const HWINWINDOW* window = &core.hwinmap.window(group, unit);
  if (window->count == 0) window = &core.hwinmap.window(group, 0);

  if (in.index == 0) {
    const int64_t now = linknow();
    core.groupunit[group].store(uint8_t(y), std::memory_order_relaxed);
    core.lastalive.store(now, std::memory_order_relaxed);
    core.groupalive[group].store(now, std::memory_order_relaxed);
  }

  if (in.index < window->first || in.index >= window->first + window->count)
    return HWIN_UNBOUND;
  SUBOBJECT_HWIN_INT* binding = window->items[in.index - window->first];
  if (binding == nullptr) {
    debugprint(DEBUG_UNBOUND, "in? %d.%d %d %d", x, y, in.index, word);
    return HWIN_UNBOUND;
  }
  if (in.request()) return HWIN_REQUEST;
  if (!in.hasvalue()) return reject("No data", __LINE__);
  if (binding->kind != SUBOBJ_HWIN_INT || binding->owner == nullptr) return HWIN_UNBOUND;

  AOBJECT* object = binding->owner;
  const int32_t raw = in.raw();
  traceinput(object, x, y, in.index, word);

  HWINRESULT result = HWIN_HELD;
  const bool held =
      readbyte(consolestate.enginepage) != 0 ||
      (readbyte(consolestate.scanmode) != 0 && core.isancestortype(object->type, ORV));
  if (!held) {
    if (binding->factor == 0.0) {
      object->input(raw, 1.0, 0.0);
    } else {
      object->input(raw, binding->factor, binding->offset);
    }
    result = HWIN_DELIVERED;
  }

  // STATE (or another of the first three members) of an ACTIVE item at 0: the panel lost
  // what it showed.
  if (raw == 0 && object->index >= 0 && object->index <= 2 && object->parent != nullptr &&
      toactive(object->parent) != nullptr && object->parent->parent != nullptr) {
    restorepanel(core, object, object->parent->parent);
  }
  return result;
}

int fionread(WORKTHRD& thread, int socket) {
  int waiting = 0;
  thread.setblocking(true);
  const int result = ::ioctl(socket, FIONREAD, &waiting);
  thread.setblocking(false);
  return result == 0 ? waiting : 0;
}

unsigned hardwarein(const ROLECALL& call) {
  VORTHANE& core = call.core;
  ROLETHREAD& thread = call.thread;
  auto closing = [&core] {
    return core.closing.load(std::memory_order_acquire) != 0;
  };
  while (!std::atomic_ref<uint8_t>(core.networkready).load(std::memory_order_acquire)) {
    if (thread.stopevent()->wait(READYLOOK_MS)) return 0;
  }
  const int s = core.sockets[CORESOCK_CONSOLEIN];
  // Datagrams are taken several at a time: one call for up to RECEIVE_BATCH of them.
  static constexpr int RECEIVE_BATCH = 32;
  struct SLOT {
    uint8_t data[HWRECEIVE_MAX + 1];
    sockaddr_in from;
    iovec vector;
  };
  std::unique_ptr<SLOT[]> slots(new SLOT[RECEIVE_BATCH]);
  mmsghdr headers[RECEIVE_BATCH];
  while (!closing() && !thread.stoprequested()) {
    pollfd p{s, POLLIN, 0};
    thread.setblocking(true);
    const int ready = ::poll(&p, 1, int(POLL_MS));
    thread.setblocking(false);
    if (ready <= 0) continue;
    // Every datagram waiting, zero-length ones included, until none has come for a moment.
    // Under a flood the thread so stays awake and takes what arrived meanwhile, where a
    // sleep after every empty look would have it woken for every datagram or two, each
    // wake-up pre-empting the sending thread on a busy machine.
    int64_t emptysince = 0;  // when the socket was found empty; 0 while datagrams come
    while (!closing() && !thread.stoprequested()) {
      for (int i = 0; i < RECEIVE_BATCH; i++) {
        SLOT& slot = slots[i];
        slot.vector = {slot.data, HWRECEIVE_MAX};
        headers[i] = {};
        headers[i].msg_hdr.msg_name = &slot.from;
        headers[i].msg_hdr.msg_namelen = sizeof slot.from;
        headers[i].msg_hdr.msg_iov = &slot.vector;
        headers[i].msg_hdr.msg_iovlen = 1;
      }
      const int n = ::recvmmsg(s, headers, RECEIVE_BATCH, MSG_DONTWAIT, nullptr);
      if (n <= 0) {
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
        const int64_t now = perfcounter();
        if (emptysince == 0) {
          emptysince = now;
        } else if (now - emptysince > perffrequency / 1'000'000 * QUIET_US) {
          break;
        }
        std::this_thread::yield();  // the sender, if it shares this processor, goes on
        continue;
      }
      emptysince = 0;
      for (int i = 0; i < n; i++) {
        const uint32_t sender = slots[i].from.sin_addr.s_addr;
        core.lastsender.store(sender, std::memory_order_relaxed);
        hardwareinput(core, sender, slots[i].data, int(headers[i].msg_len));
      }
    }
  }
  return 0;
}
