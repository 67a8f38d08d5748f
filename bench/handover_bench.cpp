// The surface handed from one build to another across two processes: the time from the
// giving side writing NextEngine to the taking program (the Release tesk on the demo
// console, started inactive) holding the console-input port. Each round starts a fresh
// taker; the figures are printed with their median. Target: median under 100 ms.
//
//   bench_handover_bench [rounds]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/coexist.h"
#include "platform/namedmutex.h"
#include "platform/registry.h"
#include "tests/support/programrun.h"
#include "tests/support/testports.h"

namespace fs = std::filesystem;
using programrun::CHILD;

namespace {

const fs::path DEMO = fs::path(KVX_SOURCE_DIR) / "consoles" / "demo";
const fs::path BUILD = KVX_BINARY_DIR;
constexpr const char* DEMOFILES[] = {"korvoc01.xmc", "hardware.xmc", "THUengine.xmc",
                                     "monitor.xmc",  "video.xmc",    "views.xmc",
                                     "micpre.xmc",   "gpio.xmc"};
constexpr const char* STARTED = "Started <Monitor Out> thread";

bool coex(const char* name, const char* text) {
  plat::REGKEY key;
  return key.create(COEXISTENCEKEY) && key.setstring(name, text);
}

// One hand-over; the milliseconds from NextEngine written to the port bound, or -1.
double handover(const fs::path& root, const std::vector<std::string>& net, uint16_t port) {
  if (!coex("KEY0", "tesk_thu") || !coex("KEY1", "tesk_tlm") || !coex("NextEngine", "")) {
    std::fprintf(stderr, "the Coexistence key cannot be written\n");
    return -1;
  }
  plat::NAMEDMUTEX giver;
  if (!giver.take("Korvo_A_V_Tesk_Unique_Instance")) {
    std::fprintf(stderr, "the unique instance is held by another program\n");
    return -1;
  }
  const int held = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = inet_addr("127.0.0.1");
  at.sin_port = htons(port);
  if (::bind(held, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    std::fprintf(stderr, "port %u is taken\n", port);
    ::close(held);
    return -1;
  }
  CHILD taker = programrun::spawn(root / "debug_thu" / "tesk", {"-pab", "-X"}, root, root, net);
  if (!taker.waitfor(STARTED, 60)) {
    std::fprintf(stderr, "the taker did not start:\n%s\n", taker.err.c_str());
    ::close(held);
    ::kill(taker.pid, SIGKILL);
    taker.wait(10);
    return -1;
  }
  // Let the taker settle into its inactive poll.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::close(held);
  giver.release();
  coex("HWPositions", "1=3 ");
  const auto handed = std::chrono::steady_clock::now();
  coex("NextEngine", "tesk_thu");
  bool bound = false;
  while (!bound && std::chrono::steady_clock::now() - handed < std::chrono::seconds(10)) {
    bound = programrun::holdssocket(taker.pid, programrun::udpinodes(port));
    if (!bound) std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - handed).count();
  ::kill(taker.pid, SIGTERM);
  if (taker.wait(30) != 0) std::fprintf(stderr, "the taker did not end cleanly\n");
  return bound ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const fs::path tesk = BUILD / "app" / "tesk", teskcfg = BUILD / "app" / "teskcfg";
  if (!fs::exists(tesk) || !fs::exists(teskcfg)) {
    std::fprintf(stderr, "build app/tesk and app/teskcfg first\n");
    return 1;
  }
  const fs::path root = fs::temp_directory_path() / ("kvx_handover_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "debug_thu");
  fs::copy_file(tesk, root / "debug_thu" / "tesk");
  fs::create_directories(root / "x_THU");
  for (const char* f : DEMOFILES) fs::copy_file(DEMO / f, root / "x_THU" / f);
  fs::create_directories(root / "cfg");
  CHILD tool = programrun::spawn(teskcfg, {(DEMO / "configuration.txt").string(),
                                           (root / "cfg" / "Default THU.cfg").string()},
                                 root, root);
  if (tool.wait(30) != 0) {
    std::fprintf(stderr, "the configuration tool failed:\n%s\n", tool.err.c_str());
    return 1;
  }
  // This process is the giving build: it shares the program's registry and runtime folder.
  ::setenv("KVX_REGISTRY_ROOT", (root / "registry").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  fs::create_directories(root / "run");
  // Ports checked free and held for this process (and so for its consoles), as the tests
  // take theirs.
  const int offset = testports::claim();
  const std::vector<std::string> net = {"KVX_NET_BINDADDR=127.0.0.1", "KVX_NET_PANELNET=127.10",
                                        "KVX_NET_PORTOFFSET=" + std::to_string(offset),
                                        "QT_QPA_PLATFORM=offscreen"};
  const uint16_t port = uint16_t(47526 + offset);

  std::vector<double> figures;
  for (int r = 0; r < rounds; r++) {
    const double ms = handover(root, net, port);
    if (ms < 0) {
      fs::remove_all(root);
      return 1;
    }
    std::printf("hand-over %d: %.1f ms\n", r + 1, ms);
    figures.push_back(ms);
  }
  std::sort(figures.begin(), figures.end());
  std::printf("NextEngine written to port bound, median of %d: %.1f ms (target 100 ms)\n",
              rounds, figures[figures.size() / 2]);
  fs::remove_all(root);
  return 0;
}
