// The panel link on loopback, timed as a whole: "Hardware In" under a flood of fader
// datagrams from one unit (datagrams per second, lost ones, latency from the send to the
// object's new value), and "Hardware Out" under a stream of lamp changes (lamp values per
// second on the wire, latency from one change to its datagram at the unit). A timed
// program printing its figures (not Google Benchmark: the figures are of whole threads).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "config/comperr.h"
#include "core/objectlayer.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/sysutil.h"
#include "links/linkhooks.h"
#include "links/linkroles.h"
#include "links/network.h"
#include "links/panel.h"
#include "objects/lamps.h"
#include "objects/objectlayer.h"
#include "platform/debugout.h"
#include "platform/namedmutex.h"
#include "platform/ticks.h"
#include "tests/support/linesource.h"
#include "bench/figure.h"
#include "bench/loopback.h"

namespace {

constexpr int STRIPS = 240;
constexpr int FLOOD_RATE = 200000;  // datagrams per second into "Hardware In"
constexpr double FLOOD_SECONDS = 1.0;
constexpr double LAMP_SECONDS = 1.0;
constexpr int LATENCY_SAMPLES = 2000;

// The console: 240 recorder strips whose LEVEL takes 32-bit panel values at 1.3 (index
// 20 + strip) and whose five lamps go to 1.5 (index 1000 + 240 x lamp + strip).
std::string console() {
  std::string text = "#define NSTRIPS " + std::to_string(STRIPS) + "\n" + R"(
HIERARCHY {
  SECTION ORV ( count=1 ) {
    SECTION CHAN ( count=NSTRIPS ) {
      OBJECT LEVEL ( range=2000000000 )
      OBJECT FADEUP ( range=65536 )
      OBJECT FADEDN ( range=65536 )
      OBJECT GROUP ( range=65536 )
      OBJECT PEAK ( range=65536 )
      OBJECT UPO ( range=65536 )
    }
  }
}
HARDWARE {
  SECTION ORV {
    SECTION CHAN {
      OBJECT LEVEL {
        IN ( class=INT ip="1.3" addr=CHAN+20 )
      }
)";
  const char* lamps[] = {"FADEUP", "FADEDN", "GROUP", "PEAK", "UPO"};
  for (int i = 0; i < 5; i++) {
    text += std::string("      OBJECT ") + lamps[i] +
            " {\n        OUT ( class=INT ip=\"1.5\" addr=CHAN+" +
            std::to_string(1000 + 240 * i) + " )\n      }\n";
  }
  text += "    }\n  }\n}\n";
  return text;
}

// Arrival time of each sequence number a fader received (0: never).
std::vector<std::atomic<int64_t>>* arrivals = nullptr;

// The lamps' class with the faders' input timed: the object's own operation, then the time.
class TIMEDLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(TIMEDLED)
  void input(int32_t raw, double factor, double offset) override {
    AOBJECT_LED::input(raw, factor, offset);
    if (arrivals != nullptr && raw >= 0 && size_t(raw) < arrivals->size())
      (*arrivals)[size_t(raw)].store(perfcounter(), std::memory_order_relaxed);
  }
};
const CLASSROW timedrow = {"TIMEDLED", sizeof(TIMEDLED), alignof(TIMEDLED),
                           [](void* at) -> AOBJECT* { return new (at) TIMEDLED; }};
const CLASSROW* (*layerrow)(int) = nullptr;
const CLASSROW* benchrow(int code) { return code == 1 ? &timedrow : layerrow(code); }

uint32_t address(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

int udpbound(const char* dotted, uint16_t port) {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address(dotted);
  a.sin_port = htons(port);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    std::perror("bind");
    std::exit(1);
  }
  int big = 8 << 20;
  ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
  return s;
}

double us(int64_t ticks) { return double(ticks) * 1e6 / double(perffrequency); }

double median(std::vector<int64_t> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return us(v[v.size() / 2]);
}

double percentile(std::vector<int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return us(v[std::min(v.size() - 1, size_t(double(v.size()) * p))]);
}

// A fader message of a 32-bit value.
void fader(uint8_t* m, int strip, int32_t value) {
  const uint16_t index = uint16_t(20 + strip);
  const uint8_t header[] = {0, 2, uint8_t(index), uint8_t(index >> 8), 4, 0};
  std::memcpy(m, header, 6);
  std::memcpy(m + 6, &value, 4);
}

void floodin(VORTHANE& core, uint16_t port) {
  const int total = int(FLOOD_RATE * FLOOD_SECONDS);
  std::vector<std::atomic<int64_t>> arrived(size_t(total) + LATENCY_SAMPLES);
  std::vector<int64_t> sent(arrived.size());
  arrivals = &arrived;
  const int unit = udpbound("127.10.1.3", 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address("127.0.0.1");
  to.sin_port = htons(port);
  uint8_t m[10];

  // Throughput: paced at the target rate, SEND_BATCH datagrams per call (one sendto each
  // cannot reach the rate on a slow system call path).
  constexpr int SEND_BATCH = 32;
  uint8_t batch[SEND_BATCH][10];
  iovec vectors[SEND_BATCH];
  mmsghdr headers[SEND_BATCH];
  for (int k = 0; k < SEND_BATCH; k++) {
    vectors[k] = {batch[k], sizeof batch[k]};
    headers[k] = {};
    headers[k].msg_hdr.msg_name = &to;
    headers[k].msg_hdr.msg_namelen = sizeof to;
    headers[k].msg_hdr.msg_iov = &vectors[k];
    headers[k].msg_hdr.msg_iovlen = 1;
  }
  // The sender sleeps until each batch is due: a sender spinning flat out is preempted on a
  // loaded machine, and a preemption between its reading of the clock and its send would
  // be timed as the console's.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  const int64_t start = perfcounter();
  const int64_t step = perffrequency / FLOOD_RATE;
  for (int i = 0; i < total; i += SEND_BATCH) {
    const int64_t due = start + int64_t(i) * step;
    const int64_t early = due - perfcounter();
    if (early > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(early * 1'000'000'000 / perffrequency));
    const int count = std::min(SEND_BATCH, total - i);
    const int64_t now = perfcounter();
    for (int k = 0; k < count; k++) {
      fader(batch[k], (i + k) % STRIPS, i + k);
      sent[size_t(i + k)] = now;
    }
    for (int done = 0; done < count;) {
      const int n = ::sendmmsg(unit, headers + done, unsigned(count - done), 0);
      if (n <= 0) break;
      done += n;
    }
  }
  const int64_t sendend = perfcounter();
  plat::sleepms(200);
  int received = 0;
  std::vector<int64_t> flat;
  for (int i = 0; i < total; i++) {
    const int64_t at = arrived[size_t(i)].load();
    if (at == 0) continue;
    received++;
    flat.push_back(at - sent[size_t(i)]);
  }

  // Latency of one datagram at a time.
  std::vector<int64_t> single;
  for (int k = 0; k < LATENCY_SAMPLES; k++) {
    const int i = total + k;
    fader(m, k % STRIPS, i);
    sent[size_t(i)] = perfcounter();
    ::sendto(unit, m, sizeof m, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    while (arrived[size_t(i)].load() == 0 &&
           perfcounter() - sent[size_t(i)] < perffrequency / 10) {
    }
    if (arrived[size_t(i)].load() != 0)
      single.push_back(arrived[size_t(i)].load() - sent[size_t(i)]);
  }
  arrivals = nullptr;
  ::close(unit);

  // The handling of one datagram alone, without the socket.
  constexpr int HANDLED = 200000;
  const uint32_t sender = address("127.10.1.3");
  const int64_t h0 = perfcounter();
  for (int i = 0; i < HANDLED; i++) {
    fader(m, i % STRIPS, i);
    hardwareinput(core, sender, m, sizeof m);
  }
  const double handling = us(perfcounter() - h0) / HANDLED;
  std::printf(
      "Hardware In: %d datagrams in %.3f s (%.0f/s), %d lost; flood latency median %.1f us, "
      "p99 %.1f us\n",
      total, us(sendend - start) / 1e6, total / (us(sendend - start) / 1e6), total - received,
      median(flat), percentile(flat, 0.99));
  std::printf(
      "Hardware In: one datagram at a time: median %.1f us, p99 %.1f us (%zu samples); "
      "handling alone %.2f us\n",
      median(single), percentile(single, 0.99), single.size(), handling);
  benchfigure::print("panel flood: datagrams/s the sender reached", total / (us(sendend - start) / 1e6),
                     "/s", '>', FLOOD_RATE * 0.99);
  benchfigure::print("panel flood 200,000/s: datagrams lost", total - received, "", '=', 0);
  benchfigure::print("panel flood 200,000/s: latency p99", percentile(flat, 0.99) / 1000, "ms",
                     '<', 2);
}

// Counts the lamp values arriving at unit 1.5 and notes when a given value first arrives.
struct LAMPRECEIVER {
  int socket = -1;
  std::atomic<bool> stop{false};
  std::atomic<long> values{0};
  std::atomic<long> datagrams{0};
  std::atomic<int> watched{-1};  // the value waited for; -1 none
  std::atomic<int64_t> seen{0};  // when it arrived
  std::thread thread;

  void run() {
    constexpr int BATCH = 32;
    static uint8_t buffers[BATCH][512];
    iovec vectors[BATCH];
    mmsghdr headers[BATCH];
    while (!stop.load()) {
      pollfd p{socket, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      for (;;) {
        for (int i = 0; i < BATCH; i++) {
          vectors[i] = {buffers[i], sizeof buffers[i]};
          headers[i] = {};
          headers[i].msg_hdr.msg_iov = &vectors[i];
          headers[i].msg_hdr.msg_iovlen = 1;
        }
        const int got = ::recvmmsg(socket, headers, BATCH, MSG_DONTWAIT, nullptr);
        if (got <= 0) break;
        for (int i = 0; i < got; i++) count(buffers[i], ssize_t(headers[i].msg_len));
      }
    }
  }

  void count(const uint8_t* b, ssize_t n) {
    datagrams.fetch_add(1, std::memory_order_relaxed);
    for (ssize_t at = 0; at + 6 <= n;) {
      const int length = b[at + 4] | b[at + 5] << 8;
      if (length == 2 && at + 8 <= n) {
        const int v = b[at + 6] | b[at + 7] << 8;
        if (v == watched.load(std::memory_order_relaxed) && seen.load() == 0)
          seen.store(perfcounter());
      }
      values.fetch_add(1, std::memory_order_relaxed);
      at += 6 + length;
    }
  }
};

void lampsout(VORTHANE& core, uint16_t port) {
  LAMPRECEIVER r;
  r.socket = udpbound("127.10.1.5", port);
  r.thread = std::thread([&] { r.run(); });
  const int types[] = {typeofpath("ORV/CHAN/FADEUP"), typeofpath("ORV/CHAN/FADEDN"),
                       typeofpath("ORV/CHAN/GROUP"), typeofpath("ORV/CHAN/PEAK"),
                       typeofpath("ORV/CHAN/UPO")};
  std::vector<AOBJECT*> lamps;
  for (int t : types)
    for (int i = 0; i < STRIPS; i++) lamps.push_back(core.getobject(t, 0, i));

  // Throughput: every lamp changes again and again; each change taken from the queue goes
  // out with the value of the moment.
  core.lastalive.store(linknow());
  const int64_t start = perfcounter();
  const int64_t end = start + int64_t(LAMP_SECONDS * double(perffrequency));
  long changes = 0;
  for (int32_t v = 1; perfcounter() < end; v = v % 60000 + 1) {
    for (AOBJECT* lamp : lamps) lamp->change(v, SRC_UI);
    changes += long(lamps.size());
  }
  plat::sleepms(100);
  const double seconds = us(perfcounter() - 100 * perffrequency / 1000 - start) / 1e6;
  const long values = r.values.load();
  std::printf(
      "Hardware Out: %ld lamp changes, %ld values in %ld datagrams on the wire in "
      "%.3f s: %.0f values/s\n",
      changes, values, r.datagrams.load(), seconds, double(values) / seconds);

  // Latency: one change, its datagram at the unit.
  std::vector<int64_t> single;
  for (int k = 0; k < LATENCY_SAMPLES; k++) {
    const int v = 61000 + k % 4000;
    r.seen.store(0);
    r.watched.store(v);
    AOBJECT* lamp = lamps[size_t(k) % lamps.size()];
    const int64_t t0 = perfcounter();
    lamp->change(v, SRC_UI);
    while (r.seen.load() == 0 && perfcounter() - t0 < perffrequency / 10) {
    }
    if (r.seen.load() != 0) single.push_back(r.seen.load() - t0);
    if (k % 500 == 0) core.lastalive.store(linknow());
  }
  std::printf(
      "Hardware Out: one change to the unit: median %.1f us, p99 %.1f us (%zu samples)\n",
      median(single), percentile(single, 0.99), single.size());
  r.stop = true;
  r.thread.join();
  ::close(r.socket);
}

}  // namespace

int main() {
  installobjectlayer();
  layerrow = objectlayer.classrow;
  objectlayer.classrow = benchrow;
  plat::setdebugsink([](const char*) {});

  // Loopback only: the panel network 127.10, broadcasts to 127.255.255.255.
  const std::string folder = benchloopback::setup("kvxbench-");

  plat::NAMEDMUTEX mutex;
  mutex.take("tesk-instance");
  setinstancemutex(&mutex);
  {
    auto core = std::make_unique<VORTHANE>();
    thecore = core.get();
    core->mediasense = false;
    installlinks(core->corethreads.roles);
    core->init();
    LINESOURCE source(console());
    try {
      core->parse(source);
      core->start();
    } catch (PROTOCOMPERR code) {
      std::fprintf(stderr, "compile error %d\n", int(code));
      return 1;
    }
    const uint16_t port = panelnet.port.load();
    int granted = 0;
    socklen_t length = sizeof granted;
    ::getsockopt(core->sockets[CORESOCK_CONSOLEIN], SOL_SOCKET, SO_RCVBUF, &granted, &length);
    std::printf("Hardware In: receive buffer granted %d bytes\n", granted);
    floodin(*core, port);
    lampsout(*core, port);
    core->closing.store(1);
    core->stopthreads();
  }
  setinstancemutex(nullptr);
  std::filesystem::remove_all(folder);
  std::printf(
      "panel: targets: Hardware In 200000 datagrams/s without loss, median under 50 us; "
      "Hardware Out 2000000 lamp values/s, one change under 100 us median\n");
  return 0;
}
