// Companion link figures over loopback: recorder items per second from "Remote Orv Out" to a
// connected display and graphic-console items per second from "Graphic Console Out" (with
// the objects changed as fast as one thread can), the time from a value change to its item
// at the peer's socket (median) for each, and assignments per second applied from a graphic
// console.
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
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "config/textsource.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"
#include "links/grclink.h"
#include "links/softorv.h"
#include "objects/objectlayer.h"
#include "platform/debugout.h"
#include "platform/netif.h"
#include "tests/support/testports.h"

namespace {

using CLOCK = std::chrono::steady_clock;

constexpr const char* CONSOLE[] = {
    "HIERARCHY {",
    " SECTION ORV ( count=2 ) {",
    "  SECTION CHAN ( count=240 ) {",
    "   OBJECT LEVEL ( range=1024 )",
    "  }",
    " }",
    " SECTION WORK {",
    "  SECTION CHAN ( count=32 ) {",
    "   OBJECT LEVEL ( range=1024 )",
    "  }",
    " }",
    "}",
    "HARDWARE {",
    " SECTION ORV {",
    "  SECTION CHAN {",
    "   OBJECT LEVEL {",
    "    XORV ( class=OUT id=\"A%dc%dL%d\" p1=ORV p2=CHAN )",
    "   }",
    "  }",
    " }",
    " SECTION WORK {",
    "  SECTION CHAN {",
    "   OBJECT LEVEL {",
    "    GRC ( class=OUT id=\"Wc%dL=%.0f\" p1=CHAN )",
    "   }",
    "  }",
    " }",
    "}",
};

VORTHANE* buildconsole() {
  installobjectlayer();
  auto* core = new VORTHANE;
  thecore = core;
  core->mediasense = false;
  ROLEBODY body;
  body.run = softorvout;
  core->corethreads.roles.install(ROLE_ORVOUT, body);
  body.run = softorvin;
  core->corethreads.roles.install(ROLE_ORVIN, body);
  body.run = grcout;
  core->corethreads.roles.install(ROLE_GRCOUT, body);
  body.run = grcin;
  core->corethreads.roles.install(ROLE_GRCIN, body);
  std::atomic_ref<uint8_t>(core->networkready).store(1);
  core->init();
  std::string text;
  for (const char* line : CONSOLE) text += std::string(line) + "\n";
  MEMSOURCE source(text.c_str(), text.size());
  core->parse(source);
  core->start();
  // The servers serve a console once the tree and the network are ready.
  core->hierarchyready = 1;
  std::atomic_ref<uint8_t>(core->networkready).store(1);
  return core;
}

int connectto(uint16_t fixed) {
  for (int attempt = 0; attempt < 200; attempt++) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(plat::netport(fixed));
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      int one = 1;
      ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return s;
    }
    ::close(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::fprintf(stderr, "no connection to %u\n", unsigned(fixed));
  std::exit(1);
}

void drain(int peer) {
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  char buffer[65536];
  while (::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

// Items per second at the peer while one thread changes the objects as fast as it can.
void itemrate(const char* what, int peer, std::vector<AOBJECT*>& objects, const char* prefix) {
  constexpr long ITEMS = 200000;
  std::atomic<bool> done{false};
  std::atomic<long> received{0};
  std::thread reader([&] {
    char buffer[65536];
    long items = 0;
    std::string rest;
    while (items < ITEMS) {
      pollfd p{peer, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      rest.append(buffer, size_t(n));
      size_t at = 0, end;
      while ((end = rest.find('\0', at)) != std::string::npos) {
        if (rest.compare(at, strlen(prefix), prefix) == 0) items++;
        at = end + 1;
      }
      rest.erase(0, at);
      received.store(items, std::memory_order_relaxed);
    }
    done = true;
  });
  const auto begin = CLOCK::now();
  int32_t v = 0;
  while (!done.load()) {
    v = (v + 1) % 1000;
    for (AOBJECT* o : objects) o->change(v, SRC_UI);
  }
  reader.join();
  const double seconds = std::chrono::duration<double>(CLOCK::now() - begin).count();
  std::printf("%s: %ld items in %.3f s: %.0f items/s (target 100000)\n", what, received.load(),
              seconds, double(received.load()) / seconds);
}

// needle: the item's text for a value ("%d" in it), found up to its NUL. A change whose item
// does not come within a second counts as lost and is reported, never waited for again.
void latency(const char* what, int peer, AOBJECT* object, const char* needle) {
  object->change(0, SRC_UI);
  drain(peer);
  char buffer[65536];
  std::vector<double> times;
  int lost = 0;
  for (int i = 0; i < 2000 && !(lost >= 5 && times.empty()); i++) {
    const int value = i % 2 == 0 ? 512 : 511;
    char item[64];
    std::snprintf(item, sizeof item, needle, value);
    const auto begin = CLOCK::now();
    object->change(value, SRC_UI);
    std::string got;
    for (;;) {
      if (CLOCK::now() - begin > std::chrono::seconds(1)) {
        if (lost++ == 0) {
          std::string shown = got.substr(0, 300);
          for (char& c : shown) if (c == 0) c = '|';
          std::fprintf(stderr, "%s: no \"%s\" in %zu bytes: %s\n", what, item, got.size(), shown.c_str());
        }
        break;
      }
      pollfd p{peer, POLLIN, 0};
      ::poll(&p, 1, 100);
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) got.append(buffer, size_t(n));
      // The item of this change (status items of the graphic console may come between).
      const size_t at = got.find(item);
      if (at != std::string::npos && got.find('\0', at) != std::string::npos) {
        times.push_back(std::chrono::duration<double, std::micro>(CLOCK::now() - begin).count());
        break;
      }
    }
  }
  if (times.empty()) {
    std::printf("%s value change to the peer's socket: no item arrived (%d lost)\n", what, lost);
    return;
  }
  std::sort(times.begin(), times.end());
  std::printf("%s value change to the peer's socket: median %.1f us, 90%% %.1f us, %d lost "
              "(target median < 200 us)\n",
              what, times[times.size() / 2], times[times.size() * 9 / 10], lost);
}

void assignments(VORTHANE& core, int peer) {
  constexpr long COUNT = 200000;
  std::string block;
  std::vector<std::string> messages;
  char path[64];
  for (int c = 0; c < 32; c++) {
    core.pathname(path, sizeof path, core.getobject(typeofpath("WORK/CHAN/LEVEL"), c));
    messages.push_back(path);
  }
  for (long i = 0; i < 1000; i++)
    block += messages[size_t(i % 32)] + "=" + std::to_string(i % 1000) + ";";
  AOBJECT* last = core.getobject(typeofpath("WORK/CHAN/LEVEL"), 31);
  last->change(0, SRC_UI);
  const auto begin = CLOCK::now();
  for (long sent = 0; sent < COUNT; sent += 1000) {
    if (sent + 1000 >= COUNT) {
      // The last block ends with a marker value.
      std::string tail = block + messages[31] + "=1001;";
      ::send(peer, tail.data(), tail.size(), MSG_NOSIGNAL);
    } else {
      ::send(peer, block.data(), block.size(), MSG_NOSIGNAL);
    }
    // The console's items come back: read them so neither side stalls.
    char buffer[65536];
    while (::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
  }
  while (last->getvalue() != 1001) {
    char buffer[65536];
    while (::recv(peer, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  const double seconds = std::chrono::duration<double>(CLOCK::now() - begin).count();
  std::printf("graphic console assignments: %ld in %.3f s: %.0f per second (target 50000)\n",
              COUNT + 1, seconds, double(COUNT + 1) / seconds);
}

}  // namespace

int main() {
  // Each figure is printed as it is measured.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  plat::setdebugsink([](const char*) {});
  setenv("KVX_NET_BINDADDR", "127.0.0.1", 0);
  // Ports checked free and held for this process, as the tests take theirs.
  setenv("KVX_NET_PORTOFFSET", std::to_string(testports::claim()).c_str(), 1);
  VORTHANE* core = buildconsole();

  const int display = connectto(SOFTORV_PORT);
  const std::string announce = "SoftOrv 0 127.0.0.1:1 0:240:0;";
  ::send(display, announce.c_str(), announce.size(), MSG_NOSIGNAL);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<AOBJECT*> strips;
  for (int c = 0; c < 240; c++) strips.push_back(core->getobject(typeofpath("ORV/CHAN/LEVEL"), 0, c));
  drain(display);
  itemrate("recorder items to a display", display, strips, "A0c");
  latency("recorder", display, strips[17], "A0c17L0=%d;");

  const int console = connectto(GRC_PORT);
  std::vector<AOBJECT*> work;
  for (int c = 0; c < 32; c++) work.push_back(core->getobject(typeofpath("WORK/CHAN/LEVEL"), c));
  drain(console);
  itemrate("graphic console items", console, work, "Wc");
  latency("graphic console", console, work[3], "Wc3L=@%d;");
  assignments(*core, console);

  ::close(display);
  ::close(console);
  core->closing.store(1);
  core->stopthreads();
  delete core;
  return 0;
}
