// The mic preamp driver: OSC encoding and reading, "Mic/Pre Engine Out" and "Mic/Pre Engine
// In".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/treeitem.h"
#include "core/aobject.h"
#include "core/bindengine.h"
#include "core/change.h"
#include "core/corethreads.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/netsend.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "links/devicelinks.h"
#include "platform/netif.h"
#include "platform/ticks.h"

namespace {

// Carries preamp settings between the console's objects and remote preamps as OSC messages over
// UDP. Outgoing, micpreout pops bindings from the core's queue, scales the owner's value and calls
// setvalue, which builds the address and sends one message; the same thread repeats the keepalive
// round. Incoming, micprein calls poll, which filters datagrams by sender, and oscreadpacket hands
// each decoded value to apply, which finds the object and changes it. Both threads fetch the
// device from the core on each pass and carry on without one. Each direction has its own socket,
// and keepalive announces the port of the receiving one.
constexpr uint16_t RECEIVE_PORT = 7011;
constexpr uint16_t SEND_PORT = 7010;
constexpr int DATAGRAM_MAX = 4095;
constexpr int KEY_MAX = 1023;
// An OSC bundle opens with "#bundle" and its NUL (8 bytes) and an 8-byte time tag. The tag is
// skipped unread, so the elements are applied on arrival whatever time it names.
constexpr int BUNDLE_HEADER = 16;
constexpr int LEVEL_CHANNELS = 64;
constexpr uint32_t POLL_MS = 100;
constexpr uint32_t OUT_WAIT_MS = 10000;
constexpr int64_t KEEPALIVE_S = 9;
constexpr int TRACE_MICPRE = 48;
constexpr int RECEIVE_BUFFER = 4 << 20;

// The parameter objects of console input channel 0 by value type (0 for none).
constexpr int INPUTTYPES[] = {
    typeofpath("INPUT/CHAN/IPHASE"), typeofpath("INPUT/CHAN/ANALGAIN"),
    typeofpath("INPUT/CHAN/PHANTOM"), typeofpath("INPUT/CHAN/IPAD"),
    typeofpath("INPUT/CHAN/PFL"), typeofpath("INPUT/CHAN/OPAD"),
    typeofpath("INPUT/CHAN/LINEIN"), 0, typeofpath("INPUT/CHAN/AGC"),
};
constexpr int VALUETYPES = int(sizeof INPUTTYPES / sizeof INPUTTYPES[0]);
// An index into INPUTTYPES: the one value type sent as an integer, where the others go out as true
// or false.
constexpr int TYPE_ANALGAIN = 1;

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void putbe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// The length of the OSC string at data (its characters, a NUL and the padding to 4), or -1
// when no NUL lies within length or the padding runs past it.
int oscstringlength(const uint8_t* data, int length) {
  // With length 0 memchr finds nothing, so a message that ends before its tags or its path is
  // refused here too.
  const void* nul = std::memchr(data, 0, size_t(length));
  if (nul == nullptr) return -1;
  const int text = int(static_cast<const uint8_t*>(nul) - data);
  // Adding 4 before rounding down leaves room for at least one NUL: 3 characters take 4 bytes, 4
  // characters take 8.
  const int padded = (text + 4) & ~3;
  return padded <= length ? padded : -1;
}

// Appends an OSC string; false when it would pass limit.
bool putstring(uint8_t* out, int& at, int limit, const char* text) {
  const int n = int(std::strlen(text));
  const int padded = (n + 4) & ~3;
  // Tested before anything is written, so a refused string leaves both out and at as they were.
  if (at + padded > limit) return false;
  std::memcpy(out + at, text, size_t(n));
  std::memset(out + at + n, 0, size_t(padded - n));
  at += padded;
  return true;
}

// A real as an int by the one truncation; false for NaN, which is no value to send.
bool toint(double v, int32_t& out) {
  if (std::isnan(v)) return false;
  out = truncatevalue(v);
  return true;
}

// One message of a datagram or bundle element.
int readmessage(const uint8_t* data, int length, void (*report)(const OSCREPORT&, void*),
                void* context) {
  static constexpr char PROPVALUE[] = "/GXSB/propvalue";
  const int a = oscstringlength(data, length);
  // The length test has to come first: it proves that a NUL lies inside the data, which strcmp
  // relies on. The tags and the path below follow the same order.
  if (a < 0 || std::strcmp(reinterpret_cast<const char*>(data), PROPVALUE) != 0) return 0;
  const uint8_t* p = data + a;
  int left = length - a;
  const int t = oscstringlength(p, left);
  if (t < 0) return 0;
  const char* tags = reinterpret_cast<const char*>(p);
  // Just ",s" and one more tag pass: the string argument is the path of the reported value, and
  // the last tag decides how the bytes after it are read.
  if (std::strlen(tags) != 3 || tags[0] != ',' || tags[1] != 's') return 0;
  const char tag = tags[2];
  p += t;
  left -= t;
  const int s = oscstringlength(p, left);
  if (s < 0) return 0;
  const char* path = reinterpret_cast<const char*>(p);
  // micprekey steps over the first six characters, so a shorter path could give no key.
  if (std::strlen(path) < 6) return 0;
  p += s;
  left -= s;
  OSCREPORT r;
  std::snprintf(r.path, sizeof r.path, "%s", path);
  r.tag = tag;
  switch (tag) {
    // OSC true and false have no argument bytes: the tag alone is the value, and left is not
    // looked at.
    case 'F':
      r.real = 0.0;
      trace("false %.256s", r.path);
      break;
    case 'T':
      r.real = 1.0;
      r.integer = 1;
      trace("true %.256s", r.path);
      break;
    case 'i':
      if (left != 4) {
        trace("OSC invalid int packet");
        return 0;
      }
      r.integer = int32_t(be32(p));
      // apply works from real alone, so an integer report has to be set there as well.
      r.real = r.integer;
      trace("int %.256s %d", r.path, r.integer);
      break;
    case 'd': {
      if (left != 8) {
        trace("OSC invalid double packet");
        return 0;
      }
      const uint64_t bits = uint64_t(be32(p)) << 32 | be32(p + 4);
      // Copied rather than read through a cast pointer, which the aliasing rules forbid.
      std::memcpy(&r.real, &bits, sizeof r.real);
      trace("int %.256s", r.path);
      break;
    }
    case 'b':
      if (std::strstr(r.path, "meters") == nullptr && std::strstr(r.path, "version") == nullptr)
        trace("blob %.256s", r.path);
      return 0;  // not applied
    default:
      trace("etc");
      return 0;
  }
  // r lives in this frame, so a callback has to copy whatever it wants to keep.
  report(r, context);
  return 1;
}

}  // namespace

// ---- OSC ----

int oscreadpacket(const uint8_t* data, int length, void (*report)(const OSCREPORT&, void*),
                  void* context) {
  if (data == nullptr || length <= 0) return 0;
  if (length > DATAGRAM_MAX) length = DATAGRAM_MAX;
  if (data[0] == '/') return readmessage(data, length, report, context);
  if (data[0] != '#' || length < BUNDLE_HEADER) return 0;
  int reports = 0;
  int at = BUNDLE_HEADER;
  // One more element needs its 4 size bytes and at least one byte of content. The size is compared
  // unsigned, so a huge one ends the loop instead of turning negative.
  while (length - at >= 5) {
    const uint32_t size = be32(data + at);
    at += 4;
    if (size > uint32_t(length - at)) break;  // runs past the datagram: the bundle ends
    // An element that does not start with '/', such as a nested bundle, is stepped over unread. A
    // size of 0 still moves on by its 4 size bytes, so the loop cannot stall.
    if (size > 0 && data[at] == '/') reports += readmessage(data + at, int(size), report, context);
    at += int(size);
  }
  return reports;
}

// Makes the key that apply looks up in micprepaths. Six characters are dropped, and a number
// between two slashes becomes an index, its leading slash and digits giving way to one '$':
// "/GXSB/inputs/12/g_level48" gives the key "inputs$/g_level48" and index 12. A number that ends
// the path, or has other characters after its digits, stays as text. On false the key may lack its
// NUL and must not be read.
bool micprekey(const char* path, char* key, size_t size, int32_t indexes[3], int* count) {
  *count = 0;
  if (path == nullptr || std::strlen(path) < 6 || size == 0) return false;
  const char* p = path + 6;
  size_t n = 0;
  auto put = [&](char c) {
    // One place is kept for the NUL. The size of 0 refused above would make size - 1 wrap round.
    if (n >= size - 1 || n >= size_t(KEY_MAX)) return false;
    key[n++] = c;
    return true;
  };
  while (*p != '\0') {
    if (*p == '/' && p[1] >= '0' && p[1] <= '9') {
      const char* d = p + 1;
      int64_t v = 0;
      while (*d >= '0' && *d <= '9') {
        // Growth stops once v reaches the int32 limit, so no run of digits can overflow the 64
        // bits; the rest are still consumed. 99999999999 stops at 9999999999 and is stored as
        // 2147483647.
        if (v < INT32_MAX) v = v * 10 + (*d - '0');
        d++;
      }
      if (*d == '/') {
        if (!put('$')) return false;
        // A fourth number still puts its '$' in the key, but its value is dropped.
        if (*count < 3) indexes[*count] = int32_t(v > INT32_MAX ? INT32_MAX : v);
        if (*count < 3) ++*count;
        p = d;
        continue;
      }
    }
    if (!put(*p)) return false;
    p++;
  }
  key[n] = '\0';
  return true;
}

// Returns the message length, or -1 when it does not fit; out may then hold a part of it. Only the
// tag 'i' adds an argument, so integer is ignored for 'T' and 'F'. "/GXSB/reglistener" with 'i'
// takes 20 bytes for its 17 characters, 4 for the tags and 4 for the integer, 28 in all.
int oscmessage(uint8_t* out, size_t size, const char* address, char tag, int32_t integer) {
  const int limit = int(size < 4096 ? size : 4096);
  int at = 0;
  if (!putstring(out, at, limit, address)) return -1;
  const char tags[3] = {',', tag, '\0'};
  if (!putstring(out, at, limit, tags)) return -1;
  if (tag == 'i') {
    if (at > 4089 || at + 4 > limit) return -1;
    putbe32(out + at, uint32_t(integer));
    at += 4;
  } else if (at > 4093) {
    return -1;
  }
  return at;
}

// Turns the last path element into its set form: "g_count" becomes "s_count" by replacing the
// letter before the underscore, while "gain" has none and becomes "s_gain". Without a slash the
// whole address counts as the element. The buffers must not overlap, as memcpy is used.
bool micpresetform(const char* address, char* out, size_t size) {
  const size_t length = std::strlen(address);
  const char* slash = std::strrchr(address, '/');
  const size_t last = slash != nullptr ? size_t(slash - address) + 1 : 0;
  const char* element = address + last;
  if (element[0] != '\0' && element[1] == '_') {
    if (length + 1 > size) return false;
    std::memcpy(out, address, length + 1);
    out[last] = 's';
    return true;
  }
  // The 3 stands for the two added characters and the NUL, which the last copy below takes along.
  if (length > 4093 || length + 3 > size) return false;
  std::memcpy(out, address, last);
  out[last] = 's';
  out[last + 1] = '_';
  std::memcpy(out + last + 2, element, length - last + 1);
  return true;
}

// ---- DSTAGE_MICPRE ----

DSTAGE_MICPRE::DSTAGE_MICPRE(VORTHANE* c, uint32_t a) : core(c), preamp(a) {
  init(plat::netport(RECEIVE_PORT), plat::netport(SEND_PORT));
}

// Takes both ports as given, where the other constructor passes the fixed ones through
// plat::netport. With a receive port of 0 the system picks a free one, which init reads back into
// boundport.
DSTAGE_MICPRE::DSTAGE_MICPRE(VORTHANE* c, uint32_t a, uint16_t receive, uint16_t sendto)
    : core(c), preamp(a) {
  init(receive, sendto);
}

// Failures are not returned but left in the members. A sendsocket of -1 makes send answer false,
// and a boundport still at 0 makes poll wait without reading, so either direction can work without
// the other.
void DSTAGE_MICPRE::init(uint16_t receive, uint16_t sendto) {
  destport = sendto;
  receivesocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sendsocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  std::atomic<bool> said{false};
  if (sendsocket >= 0 && !plat::sendfrombindaddress(sendsocket, "Mic preamps", true, said)) {
    // Not from another address: the device sends nothing (send answers false, untraced).
    ::close(sendsocket);
    sendsocket = -1;
  }
  if (sendsocket >= 0) {
    // No preamp address stored: the messages go to every preamp on the network.
    if (preamp == BROADCAST) {
      int on = 1;
      ::setsockopt(sendsocket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    }
  }
  if (receivesocket < 0) return;
  // A request only: the system may grant less, and the link runs with whatever it gets.
  int buffer = RECEIVE_BUFFER;
  ::setsockopt(receivesocket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(plat::netsettings().bindaddress);
  local.sin_port = htons(receive);
  if (::bind(receivesocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    const int err = errno;
    tracechan0("Can't bind DSTAGE receive socket %d", err);
    plat::saybindfailure("Mic preamps", true, ntohl(local.sin_addr.s_addr), receive, err);
    return;  // the device sends only
  }
  socklen_t length = sizeof local;
  if (::getsockname(receivesocket, reinterpret_cast<sockaddr*>(&local), &length) == 0)
    boundport = ntohs(local.sin_port);
}

DSTAGE_MICPRE::~DSTAGE_MICPRE() {
  if (receivesocket >= 0) ::close(receivesocket);
  if (sendsocket >= 0) ::close(sendsocket);
}

bool DSTAGE_MICPRE::send(const uint8_t* data, int length) {
  // With an address of 0 nothing is sent, and poll accepts no sender either, so the device is idle
  // both ways.
  if (sendsocket < 0 || preamp == 0) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // The broadcast address is the network's, as the settings give it (loopback in tests).
  to.sin_addr.s_addr = htonl(preamp == BROADCAST ? plat::netsettings().broadcast : preamp);
  to.sin_port = htons(destport);
  if (sendtoretry(sendsocket, data, length, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) <
      0) {
    tracechan0("D-Stage send error %d", errno);
    return false;
  }
  return true;
}

// The result is 0 on every path, whether a message went out or not. The order matters: the path is
// filled first, channel 0 is settled on the console alone, and only then is the set form built and
// sent.
int32_t DSTAGE_MICPRE::setvalue(const char* format, int32_t type, int32_t channel,
                                double value) {
  char filled[sizeof address];
  if (!fillmicprepath(filled, sizeof filled, format != nullptr ? format : "", channel)) {
    trace("D-Stage address refused: %.256s", format != nullptr ? format : "");
    return 0;
  }
  if (channel == 0) {
    // Channel 0 is no preamp: the console's own input channel 0 goes back to 0.
    if (type >= 0 && type < VALUETYPES && INPUTTYPES[type] != 0 && core != nullptr) {
      if (AOBJECT* o = core->getobject(INPUTTYPES[type], 0)) o->change(0, SRC_EXTERN);
    }
    return 0;
  }
  if (!micpresetform(filled, address, sizeof address)) return 0;
  // Stored before the type is checked, so the two members name the last address built even when no
  // message follows.
  addresslength = int(std::strlen(address));
  if (type < 0 || type >= VALUETYPES || INPUTTYPES[type] == 0) return 0;
  uint8_t message[4096];
  int length;
  if (type == TYPE_ANALGAIN) {
    int32_t integer = 0;
    if (!toint(value, integer)) return 0;  // NaN: nothing to send
    length = oscmessage(message, sizeof message, address, 'i', integer);
  } else {
    // Anything but zero goes out as true, a negative or fractional value included.
    length = oscmessage(message, sizeof message, address, value != 0.0 ? 'T' : 'F', 0);
  }
  if (length > 0) send(message, length);
  return 0;
}

// One round is 66 messages: the registration, the input count and 64 channel levels, each with the
// receive port as its integer. Send results are not looked at, as the next round repeats
// everything.
void DSTAGE_MICPRE::keepalive() {
  // The preamps answer to the port the receive socket is bound to.
  const int32_t port = boundport != 0 ? boundport : plat::netport(RECEIVE_PORT);
  uint8_t message[256];
  char name[64];
  auto one = [&](const char* text) {
    const int length = oscmessage(message, sizeof message, text, 'i', port);
    if (length > 0) send(message, length);
  };
  one("/GXSB/reglistener");
  one("/GXSB/inputs/g_count");
  for (int i = 0; i < LEVEL_CHANNELS; i++) {
    std::snprintf(name, sizeof name, "/GXSB/inputs/%d/g_level48", i);
    one(name);
  }
}

bool DSTAGE_MICPRE::apply(const OSCREPORT& report) {
  if (core == nullptr) return false;
  char key[KEY_MAX + 1];
  // micprekey writes only the indexes it finds, so the others must already be 0 when getobject
  // takes all three.
  int32_t indexes[3] = {0, 0, 0};
  int count = 0;
  if (!micprekey(report.path, key, sizeof key, indexes, &count)) return false;
  MICPREPATH entry;
  if (!core->micprepaths.lookup(ASTRING(key), entry) || entry.item == nullptr) return false;
  AOBJECT* o = core->getobject(entry.item->pathtype, indexes[0], indexes[1], indexes[2]);
  if (o == nullptr) return false;
  double offset = 0.0, factor = 0.0;
  // The first preamp binding of the object gives the scaling; without one the factor stays 0 and
  // the report is taken unscaled.
  for (SUBOBJECT* b = o->subobjects; b != nullptr; b = AOBJECT::nextsubobject(b)) {
    if (b->kind != SUBOBJ_MICPRE) continue;
    const auto& m = static_cast<const SUBOBJECT_MICPRE&>(*b);
    offset = m.offset;
    factor = m.factor;
    break;
  }
  // The inverse of the scaling in micpreout. With factor 10 and offset 5 a console value of 3 is
  // sent as 35, and a report of 35 comes back as 3. The test for 0 also prevents a division by
  // zero.
  const double scaled = factor != 0.0 ? (report.real - offset) / factor : report.real;
  int32_t value = 0;
  if (!toint(scaled, value)) return false;  // NaN is no value
  o->change(value, SRC_EXTERN);
  appliedcount.fetch_add(1, std::memory_order_relaxed);
  char name[300];
  debugprint(TRACE_MICPRE, "%.256s = %d", o->longname(name, sizeof name), value);
  return true;
}

// Waits up to POLL_MS, then empties the socket. True means that some datagram was taken, even if
// it came from a foreign sender or changed nothing.
bool DSTAGE_MICPRE::poll(WORKTHRD& thread) {
  if (receivesocket < 0 || boundport == 0) {
    // Without this wait the loop in micprein would spin when there is no bound socket.
    thread.stopevent()->wait(POLL_MS);
    return false;
  }
  pollfd p{receivesocket, POLLIN, 0};
  thread.setblocking(true);
  const int ready = ::poll(&p, 1, int(POLL_MS));
  thread.setblocking(false);
  if (ready < 0) {
    if (errno != EINTR) tracechan0("net receive error %d", errno);
    return false;
  }
  if (ready == 0) return false;
  bool any = false;
  uint8_t data[DATAGRAM_MAX + 1];
  // Every datagram waiting is taken (FIONREAD gives the size of the next one only).
  while (core == nullptr || core->closing.load(std::memory_order_acquire) == 0) {
    sockaddr_in from{};
    socklen_t fromlength = sizeof from;
    // poll vouched for the first datagram only. MSG_DONTWAIT makes the read after the last one
    // fail with EAGAIN, which ends the loop, where a blocking read would hang.
    const ssize_t n = ::recvfrom(receivesocket, data, DATAGRAM_MAX, MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &fromlength);
    if (n < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        tracechan0("net receive error %d", errno);
      break;
    }
    any = true;
    const uint32_t sender = ntohl(from.sin_addr.s_addr);
    // Messages sent to the broadcast address are answered by whichever preamps are there: their
    // reports are taken from any sender. A preamp at a stored address is the only one heard.
    if (preamp == 0 || (preamp != BROADCAST && sender != preamp)) {
      foreigncount.fetch_add(1, std::memory_order_relaxed);
      // Each foreign sender is traced once, until the table is full; later new ones are only
      // counted.
      bool seen = false;
      for (int i = 0; i < tracedcount; i++) seen = seen || traced[i] == sender;
      if (!seen && tracedcount < int(sizeof traced / sizeof traced[0])) {
        traced[tracedcount++] = sender;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        trace("D-Stage datagram from %s ignored: not the preamps' address", text);
      }
      continue;
    }
    // The callback is a plain function pointer, so the device travels as the context. An empty
    // datagram has n 0 and yields no report.
    oscreadpacket(data, int(n),
                  [](const OSCREPORT& r, void* self) { static_cast<DSTAGE_MICPRE*>(self)->apply(r); },
                  this);
  }
  return any;
}

// The caller owns the result. Null means a version mismatch only: a device whose sockets could not
// be set up is still returned.
MICPREIFACE* createmicpreiface(int version) {
  if (version != DEVICE_IFACEVERSION) {
    trace("Incompatible software version for D-Stage Interface");
    return nullptr;
  }
  return new DSTAGE_MICPRE(thecore, workingconfig.micpreaddr);
}

unsigned micpreout(const ROLECALL& call) {
  VORTHANE& core = call.core;
  // The stop event stands first, so a wait result of 0 means stop. Without call.event the queue is
  // still emptied, but only at each timeout.
  plat::EVENT* events[] = {call.thread.stopevent(), call.event};
  const int count = call.event != nullptr ? 2 : 1;
  int64_t last = plat::performancecounter();
  const int64_t period = KEEPALIVE_S * plat::performancefrequency();
  for (;;) {
    if (plat::waitany(events, count, OUT_WAIT_MS) == 0) return 0;
    MICPREIFACE* device = core.devices.micpre.get();
    const int64_t now = plat::performancecounter();
    // Tested only after a wake-up: an idle thread sends a round at every 10 s timeout, a busy one
    // at the first wake past 9 s. As last starts at the current time, the first round waits as
    // long.
    if (now - last > period) {
      if (device != nullptr) device->keepalive();
      last = now;
    }
    // Emptied even when there is no device, so old entries do not pile up and go out later.
    while (SUBOBJECT* b = core.queues.micprequeue.pop()) {
      if (b->kind != SUBOBJ_MICPRE || b->owner == nullptr) continue;
      const auto& m = static_cast<const SUBOBJECT_MICPRE&>(*b);
      // Read when the entry is popped, not when it was queued, so the message carries the owner's
      // present value.
      double value = b->owner->getvalue();
      if (m.factor != 0.0) value = value * m.factor + m.offset;
      if (device != nullptr) device->setvalue(m.path, m.p1, m.p2, value);
    }
  }
}

unsigned micprein(const ROLECALL& call) {
  VORTHANE& core = call.core;
  // The device's poll waits up to 100 ms for the socket itself: a datagram is taken as it
  // comes, and the stop is seen within one wait.
  for (;;) {
    if (call.thread.stoprequested()) return 0;
    MICPREIFACE* device = core.devices.micpre.get();
    if (device == nullptr) {
      // Paces the loop while there is no device whose poll could do the waiting.
      if (call.thread.stopevent()->wait(POLL_MS)) return 0;
      continue;
    }
    device->poll(call.thread);
  }
}
