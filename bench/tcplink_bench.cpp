// TCP message link and GPIO figures: "ACRO:" items per second each way over loopback between
// the link and an in-process server, the time from a value change on the console to its item
// at the peer's socket (median), and one GPIO input poll over 64 channels of 32 bound bits
// on a board that answers at once.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "config/textsource.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "links/extbay.h"
#include "links/gpio.h"
#include "links/tcplink.h"
#include "objects/objectlayer.h"
#include "platform/debugout.h"

namespace {

using CLOCK = std::chrono::steady_clock;

// A listening socket on 127.0.0.1 and its port.
int listener(uint16_t& port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(s, 4);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  // The address asked for port 0, so the kernel picked a free one at bind. getsockname reads it
  // back, and callers get it in host byte order, while they pass the address itself in network
  // order.
  port = ntohs(a.sin_port);
  return s;
}

class COUNTINGLINK : public ATCPCLIENT {
 public:
  // Halting here, not only in the base, matters because message() is overridden in this class:
  // once this destructor ends, received is gone and a virtual call no longer reaches the override.
  ~COUNTINGLINK() override { halt(); }
  std::atomic<long> received{0};

 protected:
  // Relaxed is enough: the value is only a tally, and no other data is read on the strength of it.
  void message(char*) override { received.fetch_add(1, std::memory_order_relaxed); }
};

// One item is 16 bytes and holds a single ';' at its end, so counting semicolons counts items.
constexpr const char* ITEM = "ACRO:Mc12F=1023;";
// Keep this a multiple of 1000: the return direction sends blocks of 1000 items, here 200 of them,
// and another total would be rounded up to a whole block.
constexpr long ITEMS = 200000;

void itemseachway() {
  uint16_t port = 0;
  const int server = listener(port);
  COUNTINGLINK link;
  link.waits = {5, 20, 1000};
  link.start(htonl(INADDR_LOOPBACK), port, true, 5, 15, "Bench");
  // accept() can return before the link's own side has noted the connection, so isconnected() is
  // still awaited before anything is timed.
  const int peer = ::accept(server, nullptr, nullptr);
  int one = 1;
  ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  while (!link.isconnected()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // Console to peer: the link's sends, counted at the peer.
  std::atomic<long> counted{0};
  // The peer reads while the sends below are still running, so the socket buffers are emptied as
  // they fill.
  std::thread reader([&] {
    char buffer[65536];
    long items = 0;
    while (items < ITEMS) {
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      // recv may cut the stream in the middle of an item. Counting terminators needs no
      // reassembly: an item split over two reads is counted once, in the read that holds its ';'.
      items += std::count(buffer, buffer + n, ';');
      counted.store(items, std::memory_order_relaxed);
    }
  });
  auto begin = CLOCK::now();
  for (long i = 0; i < ITEMS; i++) link.send(ITEM);
  // The clock is read only after the join, so the figure covers delivery to the peer and not just
  // the return of the last send().
  reader.join();
  double seconds = std::chrono::duration<double>(CLOCK::now() - begin).count();
  std::printf("console -> peer: %ld items in %.3f s: %.0f items/s\n", counted.load(), seconds,
              double(counted.load()) / seconds);

  // Peer to console: whole buffers of items, framed and handed over by the In thread.
  std::string block;
  for (int i = 0; i < 1000; i++) block += ITEM;
  begin = CLOCK::now();
  for (long sent = 0; sent < ITEMS; sent += 1000) ::send(peer, block.data(), block.size(), 0);
  while (link.received.load() < ITEMS) std::this_thread::sleep_for(std::chrono::microseconds(50));
  seconds = std::chrono::duration<double>(CLOCK::now() - begin).count();
  std::printf("peer -> console: %ld items in %.3f s: %.0f items/s\n", link.received.load(),
              seconds, double(link.received.load()) / seconds);
  ::close(peer);
  ::close(server);
}

// BAME has 64 instances because GPIOSETUP looks one up for each channel number 0 to 63. LEVEL's
// range of 1024 admits the 511 and 512 that valuechange() sets.
constexpr const char* BAYCONSOLE[] = {
    "HIERARCHY {",
    " SECTION MIX {",
    "  SECTION CHAN ( count=4 ) {",
    "   OBJECT LEVEL ( range=1024 )",
    "  }",
    " }",
    " SECTION SELECT {",
    "  OBJECT BAME ( count=64 range=2 )",
    " }",
    "}",
    "HARDWARE {",
    " SECTION MIX {",
    "  SECTION CHAN {",
    "   OBJECT LEVEL {",
    "    XBAY ( id=\"Mc%dF=%d\" class=OUT p1=CHAN+c0 )",
    "   }",
    "  }",
    " }",
    "}",
};

// The object layer is installed before the core is made, and thecore is set before init(). The
// caller owns the result and must stop its threads before deleting it.
VORTHANE* buildconsole() {
  installobjectlayer();
  auto* core = new VORTHANE;
  thecore = core;
  core->mediasense = false;
  core->init();
  std::string text;
  for (const char* line : BAYCONSOLE) text += std::string(line) + "\n";
  MEMSOURCE source(text.c_str(), text.size());
  core->parse(source);
  core->start();
  return core;
}

void valuechange(VORTHANE& core) {
  uint16_t port = 0;
  const int server = listener(port);
  std::atomic_ref<uint8_t>(core.networkready).store(1);
  EXTBAY bay(core);
  bay.waits = {5, 20, 1000};
  bay.start(htonl(INADDR_LOOPBACK), port, true, 5, 15, "Ext bay");
  const int peer = ::accept(server, nullptr, nullptr);
  while (!bay.isconnected()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Whatever the connect sent first.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  char buffer[65536];
  // Empties the socket without blocking; a ';' left over from the connect would otherwise end the
  // first sample early.
  while (::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
  AOBJECT* level = core.getobject(typeofpath("MIX/CHAN/LEVEL"), 1);
  std::vector<double> times;
  for (int i = 0; i < 2000; i++) {
    const auto begin = CLOCK::now();
    // Alternating 512 and 511 makes each value differ from the one before, so no pass after the
    // first repeats the value already set.
    level->change(i % 2 == 0 ? 512 : 511, SRC_UI);
    std::string got;
    while (got.find(';') == std::string::npos) {
      pollfd p{peer, POLLIN, 0};
      ::poll(&p, 1, 1000);
      // poll() may time out with nothing to read; the non-blocking recv then returns at once and
      // the loop waits again.
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) got.append(buffer, size_t(n));
    }
    times.push_back(std::chrono::duration<double, std::micro>(CLOCK::now() - begin).count());
  }
  // With 2000 sorted samples the median is element 1000 and the 90% figure element 1800.
  std::sort(times.begin(), times.end());
  std::printf("value change to the peer's socket: median %.1f us, 90%% %.1f us\n",
              times[times.size() / 2], times[times.size() * 9 / 10]);
  ::close(peer);
  ::close(server);
  bay.halt();
}

// A board that answers every read at once with the mask set for the pass.
class BENCHSERVER final : public GPIOSERVER {
 public:
  uint32_t bits = 0xFFFFFFFFu;
  int32_t openinput(const char*, int32_t* handle) override { *handle = 1; return 0; }
  int32_t openoutput(const char*, int32_t* handle) override { *handle = 1; return 0; }
  int32_t close(int32_t) override { return 0; }
  int32_t read(int32_t, uint32_t* out, int32_t*) override { *out = bits; return 0; }
  int32_t write(int32_t, uint32_t) override { return 0; }
  void release() override {}
};

// The channels and list hold raw pointers into these vectors, so the vectors get their full size
// at once and must not be resized, nor the struct copied, while a poll uses it.
struct GPIOSETUP {
  std::vector<GPIOCHANNEL> channels = std::vector<GPIOCHANNEL>(64);
  std::vector<SUBOBJECT_HWIN_GP> inputs = std::vector<SUBOBJECT_HWIN_GP>(64 * 32);
  std::vector<GPIOCHANNEL*> list;
  BENCHSERVER server;

  explicit GPIOSETUP(VORTHANE& core) {
    for (int c = 0; c < 64; c++) {
      list.push_back(&channels[size_t(c)]);
      for (int b = 0; b < 32; b++) {
        // Inputs lie channel by channel: channel 2, bit 5 is element 2 * 32 + 5 = 69. The 32
        // inputs of a channel share one BAME object as owner.
        SUBOBJECT_HWIN_GP& in = inputs[size_t(c * 32 + b)];
        in.owner = core.getobject(typeofpath("SELECT/BAME"), c);
        in.factor = 1.0;
        in.bit = b;
        channels[size_t(c)].inputs[b] = &in;
      }
      channels[size_t(c)].mask = 0xFFFFFFFFu;
    }
  }
};

void BM_GpioPollNoChange(benchmark::State& state, VORTHANE* core) {
  GPIOSETUP g(*core);
  for (auto _ : state) gpiopoll(g.server, g.list.data(), int(g.list.size()));
}

void BM_GpioPollOneBitPerChannel(benchmark::State& state, VORTHANE* core) {
  GPIOSETUP g(*core);
  int i = 0;
  for (auto _ : state) {
    // The first pass has i = 1 and answers 0xFFFFFFFE, the second 0xFFFFFFFF, so bit 0 flips on
    // each pass in all 64 channels and the other 31 bits stay set.
    g.server.bits = (++i & 1) != 0 ? 0xFFFFFFFEu : 0xFFFFFFFFu;
    gpiopoll(g.server, g.list.data(), int(g.list.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  plat::setdebugsink([](const char*) {});
  itemseachway();
  VORTHANE* core = buildconsole();
  // Set before valuechange() constructs and starts its EXTBAY.
  workingconfig.extbaylayout = 5;
  valuechange(*core);
  // Registered at run time rather than by macro because the benchmarks take the core built above
  // as an argument.
  benchmark::RegisterBenchmark("GpioPoll64x32/NoChange", BM_GpioPollNoChange, core)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("GpioPoll64x32/OneBitPerChannel", BM_GpioPollOneBitPerChannel,
                               core)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The benchmarks use the core's objects, so its threads stop only after the runs, and before the
  // core is deleted.
  core->stopthreads();
  delete core;
  return 0;
}
