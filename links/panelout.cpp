// "Hardware Out" and "Hardware Active Sense": the panel outputs, requests and the sending of
// the unit buffers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/aobject.h"
#include "core/corethreads.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "core/workqueue.h"
#include "foundation/netsend.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "links/hwmsg.h"
#include "links/linkhooks.h"
#include "links/network.h"
#include "links/panel.h"
#include "objects/consolestate.h"
#include "platform/spin.h"

namespace {

constexpr uint32_t HWOUT_WAKE_MS = 1000;
constexpr uint32_t SPIN_US = 50;  // how long an idle "Hardware Out" looks for more before sleeping
constexpr int POP_BATCH = 64;
constexpr int64_t UNICAST_SILENCE_S = 10;  // unicasts stop this long after the last alive
constexpr int DEBUG_HWOUT = 4;
constexpr int DEBUG_REQUEST = 13;

constexpr int ORVCHAN = typeofpath("ORV/CHAN");
constexpr int OVERLOAD = typeofpath("ORV/CHAN/OVERLOAD");

bool networkready(VORTHANE& core) {
  return std::atomic_ref<uint8_t>(core.networkready).load(std::memory_order_acquire) != 0;
}

uint8_t octet(uint32_t address, int i) { return reinterpret_cast<const uint8_t*>(&address)[i]; }

// The address with a unit byte of 0 replaced by the unit of its group last seen alive.
uint32_t replaceunit0(VORTHANE& core, uint32_t address) {
  if (octet(address, 3) != 0) return address;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&address);
  bytes[3] = core.groupunit[bytes[2] & (HW_GROUPS - 1)].load(std::memory_order_relaxed);
  return address;
}

uint8_t readbyte(const uint8_t& field) {
  return std::atomic_ref<const uint8_t>(field).load(std::memory_order_relaxed);
}

// What the encodings of one HWOUT_INT read besides its value.
HWENCODECONTEXT encodecontext(VORTHANE& core, const SUBOBJECT_HWOUT_INT& out, AOBJECT* object) {
  HWENCODECONTEXT c;
  const char* format = out.format;
  const char letter = format[0];
  if (letter == 'B' && format[1] == 'c') c.strips = core.countobjects(ORVCHAN);
  if (letter == 'T') {
    c.scenemode = readbyte(consolestate.scenemode) != 0;
    c.storemode = readbyte(consolestate.storemode);
    c.instance = object->index;
  }
  if (letter == 'Y' && object->parent != nullptr) {
    const int xpantype = lookupchildtype(object->parent->type, "XPAN");
    AOBJECT* xpan = xpantype > 0 ? object->parent->member(objtype(xpantype).slot, 0) : nullptr;
    if (xpan != nullptr) {
      c.hasxpan = true;
      c.xpan = xpan->getvalue();
      c.xpanrange = xpan->range;
    }
  }
  return c;
}

void sendint(VORTHANE& core, const SUBOBJECT_HWOUT_INT& out) {
  AOBJECT* object = out.owner;
  uint32_t address;
  std::memcpy(&address, out.address, sizeof address);
  const double d = hwoutscaled(object->getvalue(), out.factor, out.offset, out.table);
  const int32_t value =
      hwoutencode(out.format, d, out.table2, encodecontext(core, out, object));
  const uint16_t word = uint16_t(value);
  if (object->type == OVERLOAD && value == 0) {
    // Clearing the overload lamp clears its two companions first.
    const uint16_t zero = 0;
    for (int32_t offset : {out.p1, out.p2}) {
      const int32_t index = int32_t(out.control) + offset;
      if (offset != 0 && index >= 0) hwvalue(core, address, uint16_t(index), 1, 1, &zero);
    }
  }
  hwvalue(core, address, out.control, 1, 1, &word);
}

void sendtext(VORTHANE& core, const SUBOBJECT_HWOUT_TEXT& out) {
  uint8_t bytes[16];
  int count;
  {
    // sethwtext changes the text under the console lock: the copy is whole.
    SCOPEDLOCK hold(core.consolelock);
    count = hwouttextbytes(bytes, out.text, out.p1, out.attribute);
  }
  uint32_t address;
  std::memcpy(&address, out.address, sizeof address);
  hwvalue(core, address, out.control, count, 0, bytes);
}

}  // namespace

namespace {

// What the send rules make of one datagram.
enum SENDGATE { GATE_REFUSED, GATE_DROPPED, GATE_OPEN };

SENDGATE sendgate(VORTHANE& core, uint32_t address, int length) {
  if (!networkready(core) || length <= 0) return GATE_REFUSED;
  if (core.firmwarejob.load(std::memory_order_relaxed) != 0 || !activeinstance())
    return GATE_DROPPED;
  // No sender: it could not be bound to the bind address (said once at the network start).
  if (core.sockets[CORESOCK_HARDWARESEND] < 0) return GATE_DROPPED;
  const bool broadcast = ntohl(address) == panelnet.broadcast.load(std::memory_order_relaxed);
  if (!broadcast) {
    const int64_t last = core.lastalive.load(std::memory_order_relaxed);
    if (last == 0 || linknow() - last > UNICAST_SILENCE_S * perffrequency) return GATE_REFUSED;
  }
  return GATE_OPEN;
}

sockaddr_in panelport(uint32_t address) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  to.sin_port = htons(panelnet.port.load(std::memory_order_relaxed));
  return to;
}

bool sendone(VORTHANE& core, const sockaddr_in& to, const uint8_t* data, int length) {
  const int sent = sendtoretry(core.sockets[CORESOCK_HARDWARESEND], data, length, 0,
                               reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (sent < 0) {
    tracewsaerror("hw send error %d");
    return false;
  }
  return true;
}

// The unit buffers "Hardware Out" sends in one pass leave together: each datagram that
// passed the send rules is copied here and the batch goes out in one system call when it
// is full and at the end of every flush, in the order the datagrams were made.
struct OUTBATCH {
  static constexpr int SIZE = 32;
  int count = 0;
  uint8_t data[SIZE][HWDATAGRAM_MAX];
  iovec vectors[SIZE];
  sockaddr_in to[SIZE];
  mmsghdr headers[SIZE];
};
// The batch of the "Hardware Out" thread while its body runs; null on every other thread.
thread_local OUTBATCH* outbatch = nullptr;

void sendbatch(VORTHANE& core, OUTBATCH& b) {
  const int socket = core.sockets[CORESOCK_HARDWARESEND];
  for (int i = 0; i < b.count; i++) {
    b.vectors[i] = {b.data[i], b.vectors[i].iov_len};
    b.headers[i] = {};
    b.headers[i].msg_hdr.msg_name = &b.to[i];
    b.headers[i].msg_hdr.msg_namelen = sizeof b.to[i];
    b.headers[i].msg_hdr.msg_iov = &b.vectors[i];
    b.headers[i].msg_hdr.msg_iovlen = 1;
  }
  for (int at = 0; at < b.count;) {
    const int sent = ::sendmmsg(socket, b.headers + at, unsigned(b.count - at), MSG_NOSIGNAL);
    if (sent > 0) {
      at += sent;
      continue;
    }
    // The first of the rest cannot go now: the one-datagram send with its retries and
    // error trace takes it; the batch goes on after it.
    sendone(core, b.to[at], b.data[at], int(b.vectors[at].iov_len));
    at++;
  }
  b.count = 0;
}

// Sends a unit buffer: batched on the "Hardware Out" thread, at once elsewhere. The result
// is hwsend's; a batched datagram counts as sent (a failure of the batch's send is traced).
bool sendunit(VORTHANE& core, uint32_t address, const uint8_t* data, int length) {
  OUTBATCH* b = outbatch;
  if (b == nullptr || length > HWDATAGRAM_MAX) {
    if (b != nullptr) sendbatch(core, *b);  // keep the order
    return hwsend(core, address, data, length);
  }
  const SENDGATE gate = sendgate(core, address, length);
  if (gate != GATE_OPEN) return gate == GATE_DROPPED;
  std::memcpy(b->data[b->count], data, size_t(length));
  b->vectors[b->count].iov_len = size_t(length);
  b->to[b->count] = panelport(address);
  if (++b->count == OUTBATCH::SIZE) sendbatch(core, *b);
  return true;
}

}  // namespace

bool hwsend(VORTHANE& core, uint32_t address, const uint8_t* data, int length) {
  const SENDGATE gate = sendgate(core, address, length);
  if (gate != GATE_OPEN) return gate == GATE_DROPPED;
  return sendone(core, panelport(address), data, length);
}

bool hwaggregate(VORTHANE& core, uint32_t address, const uint8_t* message, int length) {
  if (!networkready(core)) return false;
  const int g = octet(address, 2) & (HW_GROUPS - 1), u = octet(address, 3) & (HW_UNITS - 1);
  uint8_t* buffer = core.unitbuffer[g][u];
  uint16_t& fill = core.unitfill[g][u];
  bool ok = true;
  // An empty buffer is not sent: only one that the message would overflow.
  if (fill > 0 && fill + length > VORTHANE::UNITBUFFER_SIZE) {
    ok = sendunit(core, address, buffer, fill) && ok;
    fill = 0;
  }
  if (length > VORTHANE::UNITBUFFER_SIZE) return sendunit(core, address, message, length) && ok;
  std::memcpy(buffer + fill, message, size_t(length));
  fill = uint16_t(fill + length);
  core.unitaddress[g][u] = address;
  if (fill >= HWDATAGRAM_EARLY) {
    ok = sendunit(core, address, buffer, fill) && ok;
    fill = 0;
  }
  return ok;
}

void hwflush(VORTHANE& core) {
  if (!networkready(core)) return;
  for (int g = 0; g < HW_GROUPS; g++) {
    for (int u = 0; u < HW_UNITS; u++) {
      uint16_t& fill = core.unitfill[g][u];
      if (fill == 0) continue;
      sendunit(core, core.unitaddress[g][u], core.unitbuffer[g][u], fill);
      fill = 0;
    }
  }
  if (outbatch != nullptr) sendbatch(core, *outbatch);
}

bool hwvalue(VORTHANE& core, uint32_t address, uint16_t index, int count, int sizecode,
             const void* values) {
  uint8_t message[HWMSG_MAXSIZE];
  const int length = encodehwmsg(message, sizeof message, index, count, sizecode, values);
  if (length == 0) return false;
  address = replaceunit0(core, address);
  HWINPUT shown;
  readhwinput(message, length, shown);
  debugprint(DEBUG_HWOUT, "ip=%d.%d.%d.%d addr=%d val=%d", octet(address, 0), octet(address, 1),
             octet(address, 2), octet(address, 3), index, shown.firstword());
  return hwaggregate(core, address, message, length);
}

void hwrequest(VORTHANE& core, uint32_t address, uint16_t index, int count, int sizecode) {
  uint8_t message[HWMSG_HEADERSIZE];
  encodehwrequest(message, index, count, sizecode);
  address = replaceunit0(core, address);
  debugprint(DEBUG_REQUEST, "ip~%d.%d.%d.%d addr=%d", octet(address, 0), octet(address, 1),
             octet(address, 2), octet(address, 3), index);
  hwsend(core, address, message, HWMSG_HEADERSIZE);
}

void hwoutput(VORTHANE& core, SUBOBJECT* binding) {
  if (binding == nullptr || binding->owner == nullptr) return;
  if (binding->kind == SUBOBJ_HWOUT_INT) {
    sendint(core, *static_cast<SUBOBJECT_HWOUT_INT*>(binding));
  } else if (binding->kind == SUBOBJ_HWOUT_TEXT) {
    sendtext(core, *static_cast<SUBOBJECT_HWOUT_TEXT*>(binding));
  }
}

unsigned hardwareout(const ROLECALL& call) {
  VORTHANE& core = call.core;
  SUBOBJQUEUE& queue = core.queues.hwqueue;
  std::unique_ptr<OUTBATCH> batch(new OUTBATCH);
  outbatch = batch.get();
  struct RELEASE {
    ~RELEASE() { outbatch = nullptr; }
  } release;
  plat::EVENT* events[] = {call.thread.stopevent(), call.event};
  const int nevents = call.event != nullptr ? 2 : 1;
  for (;;) {
    // Changes come in bursts: one queued within a moment of the last pass is taken without
    // the thread sleeping and being woken for it (its wake event is set by then, so the
    // wait returns at once).
    plat::spinfor(SPIN_US, [&] {
      return queue.head.load(std::memory_order_acquire) != nullptr || call.thread.stoprequested();
    });
    if (plat::waitany(events, nevents, HWOUT_WAKE_MS) == 0) return 0;
    // Bindings are taken a few at a time under one hold of the queue's lock, and sent after
    // it is released (each with its object's value of that moment).
    SUBOBJECT* popped[POP_BATCH];
    int taken;
    do {
      taken = 0;
      {
        SCOPEDLOCK hold(queue.lock);
        while (taken < POP_BATCH && (popped[taken] = queue.pop()) != nullptr) taken++;
      }
      for (int i = 0; i < taken; i++) hwoutput(core, popped[i]);
    } while (taken == POP_BATCH);
    hwflush(core);
  }
}

unsigned activesense(const ROLECALL& call) {
  VORTHANE& core = call.core;
  for (;;) {
    if (core.closing.load(std::memory_order_acquire)) return 0;
    if (call.thread.stopevent()->wait(linkhooks.activesensems)) return 0;
    hwrequest(core, htonl(panelnet.broadcast.load(std::memory_order_relaxed)), 0, 1, 1);
  }
}
