// The console between a panel unit and the DAW, timed end to end on loopback: this program
// plays both outside parties itself (no other process in the timing):
//  - a panel unit at 127.10.1.1 on the panel port (keys at 10 + strip, faders at 50 + strip;
//    lamps come back at 30 + strip, motor positions at 70 + strip);
//  - the relay of the DAW on 127.0.0.1 at the KVXD port, which the HUI engine's manager
//    connects to; it pings the four emulated surfaces as the DAW does, sends motor-fader
//    frames and reads the console's frames.
// The console: eight ordinary channels whose ON key toggles its lamp and whose LEVEL takes
// the panel fader, drives the panel motor and goes to the HUI engine's fader function.
// Three latencies, each sample started from idle threads (a pause before it), with their
// percentiles:
//  - panel key datagram -> lamp datagram at the unit (hops: the channel's ON set, the
//    datagram there);
//  - DAW fader frame -> motor datagram at the unit, with its hops: the frame sent, the unit
//    of the HUI manager decoded it, the channel's LEVEL set, the datagram at the unit;
//  - panel fader datagram -> the fader frame at the relay (hops: LEVEL set, frame there).
// Arrival times are the kernel's receive stamps of the peers' sockets, and the program
// sleeps while it waits, so neither its own scheduling nor a processor it keeps busy is
// timed as the console's. A timed program printing its figures (the figures are of whole
// threads).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <linux/net_tstamp.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "bench/figure.h"
#include "bench/loopback.h"
#include "config/comperr.h"
#include "core/objectlayer.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "hui/huiclock.h"
#include "hui/huiengine.h"
#include "hui/huimanager.h"
#include "hui/kvxdlink.h"
#include "links/linkhooks.h"
#include "links/linkroles.h"
#include "links/network.h"
#include "objects/channels.h"
#include "objects/faders.h"
#include "objects/objectlayer.h"
#include "platform/debugout.h"
#include "platform/namedmutex.h"
#include "platform/netif.h"
#include "tests/support/linesource.h"

namespace {

constexpr int STRIPS = 8;
constexpr int SAMPLES = 2000;
constexpr int KEYIN = 10, LAMPOUT = 30, FADERIN = 50, MOTOROUT = 70;
constexpr int CLASS_CHNONBTN = 131, CLASS_CHNFADER = 147;
constexpr auto PAUSE = std::chrono::microseconds(500);  // idle threads before each sample
constexpr int64_t GIVEUP_NS = 200'000'000;

int64_t now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The peers' arrival times are the kernel's receive stamps (wall clock) of their sockets, so
// a peer thread that runs late does not lengthen a figure; walloffset turns a wall-clock
// stamp into this program's clock (taken again before every sample).
int64_t walloffset = 0;
int64_t wallns(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }
void takewalloffset() {
  timespec wall{};
  const int64_t before = now();
  clock_gettime(CLOCK_REALTIME, &wall);
  const int64_t after = now();
  walloffset = wallns(wall) - (before + after) / 2;
}
// Receives into b without waiting; the bytes (<= 0: none) and their arrival in *at.
ssize_t stampedrecv(int socket, uint8_t* b, size_t size, int64_t* at) {
  iovec v{b, size};
  alignas(cmsghdr) char control[256];
  msghdr m{};
  m.msg_iov = &v;
  m.msg_iovlen = 1;
  m.msg_control = control;
  m.msg_controllen = sizeof control;
  const ssize_t n = ::recvmsg(socket, &m, MSG_DONTWAIT);
  if (n <= 0) return n;
  *at = now();  // without a stamp: the time it was taken
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c)) {
    if (c->cmsg_level != SOL_SOCKET) continue;
    timespec t{};
    if (c->cmsg_type == SCM_TIMESTAMPNS) {
      std::memcpy(&t, CMSG_DATA(c), sizeof t);
    } else if (c->cmsg_type == SCM_TIMESTAMPING) {
      std::memcpy(&t, CMSG_DATA(c), sizeof t);  // the first of three: the software stamp
    } else {
      continue;
    }
    if (t.tv_sec != 0) *at = wallns(t) - walloffset;
  }
  return n;
}

std::string console() {
  return "#define NCHAN " + std::to_string(STRIPS) + "\n" + R"TEXT(
MAPPINGS {
  TABLE HUIFADER ( count=1024 ) {
    FUNCTOR I ( value="FLOOR(I/2)" count=1024 )
  }
}
HIERARCHY {
  SECTION MIX {
    SECTION CHAN ( count=NCHAN ) {
      OBJECT ON ( range=2 )
      OBJECT LEVEL ( range=1024 )
    }
  }
}
HARDWARE {
  SECTION MIX {
    SECTION CHAN {
      OBJECT ON {
        IN ( class=INT ip="1.1" addr=CHAN+10 )
        OUT ( class=INT ip="1.1" addr=CHAN+30 )
      }
      OBJECT LEVEL {
        IN ( class=INT ip="1.1" addr=CHAN+50 )
        OUT ( class=INT ip="1.1" addr=CHAN+70 )
      }
    }
  }
}
CONNECTION {
  SECTION MIX ( id=mix ) {
    SECTION CHAN {
      OBJECT LEVEL {
        ENGINE ( id=fader class=INT addr=3 table=HUIFADER format="%d" p1=CHAN p2=0 p3=0 p4=0 type=0 )
      }
    }
  }
}
)TEXT";
}

// ---- The hops inside the console ----

// When the channel's LEVEL and its ON were set (their setters entered); 0 none since armed.
std::atomic<int64_t> levelset{0};
std::atomic<int64_t> onset{0};
// When unit 0 of the HUI manager decoded a fader position of the armed strip.
std::atomic<int64_t> decoded{0};
std::atomic<int> armedstrip{-1};

// A console class whose setter notes when it was first entered for the armed strip.
template <class BASE, std::atomic<int64_t>* STAMP>
class TIMED : public BASE {
 public:
  KVX_AOBJECT_COPY(TIMED)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override {
    if (this->parent != nullptr &&
        this->parent->index == armedstrip.load(std::memory_order_relaxed) &&
        STAMP->load(std::memory_order_relaxed) == 0)
      STAMP->store(now(), std::memory_order_relaxed);
    return BASE::setvalue(value, origin, source);
  }
};
using TIMEDFADER = TIMED<AOBJECT_CHNFADER, &levelset>;
using TIMEDONBTN = TIMED<AOBJECT_CHNONBTN, &onset>;
template <class CLASS>
const CLASSROW timedrow = {"TIMED", sizeof(CLASS), alignof(CLASS),
                           [](void* at) -> AOBJECT* { return new (at) CLASS; }};
const CLASSROW* (*layerrow)(int) = nullptr;
const CLASSROW* benchrow(int code) {
  if (code == CLASS_CHNFADER) return &timedrow<TIMEDFADER>;
  if (code == CLASS_CHNONBTN) return &timedrow<TIMEDONBTN>;
  return layerrow(code);
}

// Listens to unit 0's decoded messages (before the unit handles them).
struct DECODELISTENER : IHUICallback {
  void FaderPositionCallback(int strip, int) override {
    if (strip == armedstrip.load(std::memory_order_relaxed) &&
        decoded.load(std::memory_order_relaxed) == 0)
      decoded.store(now(), std::memory_order_relaxed);
  }
};

// ---- Sockets ----

uint32_t address(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

sockaddr_in endpoint(const char* dotted, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address(dotted);
  a.sin_port = htons(port);
  return a;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "surfacelatency: %s (%s)\n", what, std::strerror(errno));
  std::exit(1);
}

// The panel unit: its socket, the console's address, the messages it sends.
struct UNIT {
  int socket = -1;
  sockaddr_in console{};

  void send(uint16_t index, uint16_t value) {
    const uint8_t m[8] = {0, 1, uint8_t(index), uint8_t(index >> 8), 2, 0, uint8_t(value),
                          uint8_t(value >> 8)};
    ::sendto(socket, m, sizeof m, 0, reinterpret_cast<const sockaddr*>(&console), sizeof console);
  }
  void alive() { send(0, 1); }

  // Takes every datagram waiting; true (with the time) once one holds a 16-bit value at
  // index. Never blocks.
  bool look(uint16_t index, int64_t* at) {
    uint8_t b[2048];
    bool found = false;
    for (;;) {
      int64_t t = 0;
      const ssize_t n = stampedrecv(socket, b, sizeof b, &t);
      if (n < 0) return found;
      for (ssize_t p = 0; p + 6 <= n;) {
        const int length = b[p + 4] | b[p + 5] << 8;
        const int i = b[p + 2] | b[p + 3] << 8;
        if (i == index && !found) {
          found = true;
          *at = t;
        }
        p += 6 + ((b[p + 1] & 0x80) != 0 ? 0 : length);
      }
    }
  }
  void drain() {
    int64_t t;
    look(0xFFFF, &t);
  }
};

// The relay of the DAW: one console connection; the pings of the DAW from a thread of its
// own, every frame sent whole under one lock.
struct RELAY {
  int listener = -1;
  int connection = -1;
  std::mutex sendlock;
  std::atomic<bool> stop{false};
  std::thread pinger;
  std::vector<uint8_t> pending;

  void sendframe(int unit, std::initializer_list<uint8_t> midi) {
    uint8_t f[16];
    size_t n = 0;
    f[n++] = KVXD_FRAMESTART;
    f[n++] = uint8_t(KVXD_UNITBASE + unit);
    for (uint8_t b : midi) f[n++] = b;
    f[n++] = KVXD_FRAMEEND;
    std::lock_guard<std::mutex> g(sendlock);
    ::send(connection, f, n, MSG_NOSIGNAL);
  }
  void startpings() {
    pinger = std::thread([this] {
      while (!stop.load()) {
        for (int u = 0; u < 4; u++) sendframe(u, {0x90, 0x00, 0x00});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    });
  }
  // Takes every byte waiting; true (with the time) once a whole fader frame of unit 0 for
  // strip arrived. Never blocks.
  bool look(int strip, int64_t* at) {
    uint8_t b[4096];
    bool found = false;
    for (;;) {
      int64_t t = 0;
      const ssize_t n = stampedrecv(connection, b, sizeof b, &t);
      if (n <= 0) break;
      pending.insert(pending.end(), b, b + n);
      size_t start = 0;
      for (size_t i = 0; i < pending.size(); i++) {
        if (pending[i] != KVXD_FRAMEEND) continue;
        const uint8_t* f = pending.data() + start;
        const size_t length = i + 1 - start;
        if (length == 9 && f[0] == KVXD_FRAMESTART && f[1] == KVXD_UNITBASE && f[2] == 0xB0 &&
            f[3] == strip && f[5] == 0xB0 && f[6] == 0x20 + strip && !found) {
          found = true;
          *at = t;
        }
        start = i + 1;
      }
      pending.erase(pending.begin(), pending.begin() + long(start));
    }
    return found;
  }
  void drain() {
    int64_t t;
    look(-1, &t);
  }
};

// ---- Figures ----

struct SERIES {
  const char* name;
  std::vector<int64_t> ns;
};

double at(std::vector<int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return double(v[std::min(v.size() - 1, size_t(double(v.size()) * p))]) / 1e3;
}

void table(const char* title, const std::vector<SERIES>& rows, int lost) {
  std::printf("%s (%zu samples, %d lost)\n", title, rows.empty() ? size_t(0) : rows[0].ns.size(),
              lost);
  std::printf("  %-34s %9s %9s %9s %9s\n", "us", "p50", "p90", "p99", "max");
  for (const SERIES& s : rows) {
    std::printf("  %-34s %9.1f %9.1f %9.1f %9.1f\n", s.name, at(s.ns, 0.50), at(s.ns, 0.90),
                at(s.ns, 0.99), at(s.ns, 1.0));
  }
}

void printload(const char* when) {
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    double l1 = 0, l5 = 0, l15 = 0;
    if (std::fscanf(f, "%lf %lf %lf", &l1, &l5, &l15) == 3)
      std::printf("load average %s: %.2f %.2f %.2f (1, 5, 15 min)\n", when, l1, l5, l15);
    std::fclose(f);
  }
}

// Waits until done(), sleeping on socket between looks: true, or false once the give-up
// time passed. The waiting thread sleeps rather than spins: the console's thread woken by
// its send would often be placed on its processor and wait there for the next tick.
template <class DONE>
bool waitfor(int64_t start, int socket, DONE done) {
  while (!done()) {
    if (now() - start > GIVEUP_NS) return false;
    pollfd p{socket, POLLIN, 0};
    ::poll(&p, 1, 10);
  }
  return true;
}

// One measured path: rows[0] takes the whole time from t0 to seen; when every mark between
// was taken (not 0), the rows after it take the hops t0 -> mark -> ... -> seen in turn.
void sample(std::vector<SERIES>& rows, int64_t t0, std::initializer_list<int64_t> marks, int64_t seen) {
  rows[0].ns.push_back(seen - t0);
  for (int64_t m : marks)
    if (m == 0) return;
  int64_t from = t0;
  size_t row = 1;
  for (int64_t m : marks) {
    rows[row++].ns.push_back(m - from);
    from = m;
  }
  rows[row].ns.push_back(seen - from);
}

void keytolamp(UNIT& unit, std::vector<SERIES>& rows, int& lost) {
  rows = {{"key datagram -> lamp datagram", {}},
          {"  datagram sent -> ON set", {}},
          {"  ON set -> lamp datagram", {}}};
  for (int k = 0; k < SAMPLES; k++) {
    const int strip = k % STRIPS;
    std::this_thread::sleep_for(PAUSE);
    unit.drain();
    onset.store(0);
    armedstrip.store(strip);
    int64_t seen = 0;
    takewalloffset();
    const int64_t t0 = now();
    unit.send(uint16_t(KEYIN + strip), 1);
    if (waitfor(t0, unit.socket, [&] { return unit.look(uint16_t(LAMPOUT + strip), &seen); })) {
      sample(rows, t0, {onset.load()}, seen);
    } else {
      lost++;
    }
    armedstrip.store(-1);
    unit.send(uint16_t(KEYIN + strip), 0);
    if (k % 256 == 0) unit.alive();
  }
}

void dawtomotor(UNIT& unit, RELAY& relay, std::vector<SERIES>& rows, int& lost) {
  rows = {{"frame -> motor datagram (whole)", {}},
          {"  frame sent -> unit decoded", {}},
          {"  unit decoded -> LEVEL set", {}},
          {"  LEVEL set -> motor datagram", {}}};
  for (int k = 0; k < SAMPLES; k++) {
    const int strip = k % STRIPS;
    const int position = 50 + (k * 37) % 400;
    std::this_thread::sleep_for(PAUSE);
    unit.drain();
    levelset.store(0);
    decoded.store(0);
    armedstrip.store(strip);
    int64_t seen = 0;
    takewalloffset();
    const int64_t t0 = now();
    relay.sendframe(0, {0xB0, uint8_t(strip), uint8_t(position >> 2), 0xB0, uint8_t(0x20 + strip),
                        uint8_t((position & 3) << 5)});
    if (waitfor(t0, unit.socket, [&] { return unit.look(uint16_t(MOTOROUT + strip), &seen); })) {
      sample(rows, t0, {decoded.load(), levelset.load()}, seen);
    } else {
      lost++;
    }
    armedstrip.store(-1);
    if (k % 256 == 0) unit.alive();
  }
}

void fadertodaw(UNIT& unit, RELAY& relay, std::vector<SERIES>& rows, int& lost) {
  rows = {{"fader datagram -> frame (whole)", {}},
          {"  datagram sent -> LEVEL set", {}},
          {"  LEVEL set -> frame at the relay", {}}};
  for (int k = 0; k < SAMPLES; k++) {
    const int strip = k % STRIPS;
    const int value = 512 + (k * 37) % 400;
    std::this_thread::sleep_for(PAUSE);
    relay.drain();
    unit.drain();
    levelset.store(0);
    armedstrip.store(strip);
    int64_t seen = 0;
    takewalloffset();
    const int64_t t0 = now();
    unit.send(uint16_t(FADERIN + strip), uint16_t(value));
    if (waitfor(t0, relay.connection, [&] { return relay.look(strip, &seen); })) {
      sample(rows, t0, {levelset.load()}, seen);
    } else {
      lost++;
    }
    armedstrip.store(-1);
    if (k % 256 == 0) unit.alive();
  }
}

}  // namespace

int main() {
  installobjectlayer();
  layerrow = objectlayer.classrow;
  objectlayer.classrow = benchrow;
  plat::setdebugsink([](const char*) {});

  // Loopback only: the panel network 127.10, broadcasts to 127.255.255.255.
  const std::string folder = benchloopback::setup("kvxlatency-");
  // The HUI engine's files: the output names known, so no output scan runs.
  std::filesystem::current_path(folder);
  std::filesystem::copy_file(KVX_SOURCE_DIR "/consoles/demo/hui_outs.names",
                             folder + "/hui_outs.names");

  // The relay listens before the console starts: the manager connects on its first tick.
  RELAY relay;
  relay.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(relay.listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // A port another program took since the offset was checked moves the whole offset on,
  // before the console reads it.
  for (int tries = 1;; ++tries) {
    const sockaddr_in relayat = endpoint("127.0.0.1", plat::netport(KVXD_PORT));
    if (::bind(relay.listener, reinterpret_cast<const sockaddr*>(&relayat), sizeof relayat) == 0)
      break;
    if (errno != EADDRINUSE || tries == testports::STARTS) fail("relay bind");
    setenv("KVX_NET_PORTOFFSET", std::to_string(testports::another()).c_str(), 1);
  }
  ::listen(relay.listener, 4);

  plat::NAMEDMUTEX mutex;
  mutex.take("tesk-instance");
  setinstancemutex(&mutex);
  printload("at the start");
  {
    auto core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    installlinks(core->corethreads.roles);
    core->enginecreator = RegisterHuiEngine;
    core->init();
    LINESOURCE source(console());
    try {
      core->parse(source);
      core->start();
    } catch (PROTOCOMPERR code) {
      std::fprintf(stderr, "compile error %d\n", int(code));
      return 1;
    }
    while (core->enginestarting.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ENGINE_IFACE* engine = core->engine.load();
    if (engine == nullptr) fail("no engine");
    core->setready(true);
    engine->setserver(address("127.0.0.1"));

    // The unit.
    UNIT unit;
    const uint16_t port = panelnet.port.load();
    unit.socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in unitat = endpoint("127.10.1.1", port);
    if (::bind(unit.socket, reinterpret_cast<const sockaddr*>(&unitat), sizeof unitat) != 0)
      fail("unit bind");
    unit.console = endpoint("127.0.0.1", port);
    ::setsockopt(unit.socket, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    unit.alive();

    // The console's connection; the DAW pings until unit 0 is on line.
    pollfd p{relay.listener, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) fail("no connection from the HUI manager");
    relay.connection = ::accept4(relay.listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::setsockopt(relay.connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int stamping = SOF_TIMESTAMPING_RX_SOFTWARE | SOF_TIMESTAMPING_SOFTWARE;
    ::setsockopt(relay.connection, SOL_SOCKET, SO_TIMESTAMPING, &stamping, sizeof stamping);
    relay.startpings();
    HUIManager* manager = HuiEngineManager();
    const int64_t waited = now();
    while (manager->OnlineUnitCount() < HUIManager::UNITS) {
      relay.drain();
      if (now() - waited > 10'000'000'000) fail("the surfaces did not come on line");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The track read that follows (its output scan skipped by the names file) holds the
    // DAW's fader moves back until it ends.
    const int64_t online = now();
    while (manager->IsReadingNames() == 0 && now() - online < 5'000'000'000) {
      relay.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    while (manager->IsReadingNames() != 0) {
      relay.drain();
      if (now() - online > 60'000'000'000) fail("the track read did not end");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last jobs settle
    DECODELISTENER listener;
    manager->GetUnit(0)->SetSecondListener(&listener);
    relay.drain();
    unit.drain();
    std::printf("surfaces on line and read in %.1f s\n", double(now() - waited) / 1e9);

    std::vector<SERIES> keys, daw, panel;
    int keyslost = 0, dawlost = 0, panellost = 0;
    keytolamp(unit, keys, keyslost);
    dawtomotor(unit, relay, daw, dawlost);
    fadertodaw(unit, relay, panel, panellost);
    printload("after the samples");
    table("panel key -> lamp datagram", keys, keyslost);
    table("DAW fader frame -> panel motor datagram", daw, dawlost);
    table("panel fader datagram -> DAW fader frame at the relay", panel, panellost);
    benchfigure::print("panel key to lamp datagram: p99", at(keys[0].ns, 0.99), "us", '<', 100);
    benchfigure::print("DAW fader frame to panel motor datagram: p99", at(daw[0].ns, 0.99), "us",
                       '<', 500);
    benchfigure::print("panel fader datagram to DAW fader frame: p99", at(panel[0].ns, 0.99),
                       "us", '<', 300);

    manager->GetUnit(0)->SetSecondListener(nullptr);
    relay.stop = true;
    relay.pinger.join();
    core->closing.store(1);
    core->stopthreads();
    manager->ShutdownLink();
    ::close(unit.socket);
    ::close(relay.connection);
    ::close(relay.listener);
  }
  setinstancemutex(nullptr);
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  std::filesystem::remove_all(folder);
  return 0;
}
