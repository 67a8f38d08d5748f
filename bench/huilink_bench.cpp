// The HUI manager's KVXD link. Frames: a receive buffer of mixed frames for the four units
// (meters, lamps, motor faders, V-pot rings) walked into the units, no socket; figure:
// frames per second on one core. Senders: four threads sending 6-byte fader messages, each
// its own unit's, over loopback to the relay peer (tests/peers/hui_daw.py), which checks
// every frame; figure: frames per second, and the run fails when the peer saw a frame that
// was not whole or did not get them all.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/peerprocess.h"
#include "hui/huiclock.h"
#include "hui/huimanager.h"
#include "hui/plugindisplay.h"

extern char** environ;

namespace {

void frame(std::vector<uint8_t>& out, int unit, std::initializer_list<uint8_t> midi) {
  out.push_back(0xFD);
  out.push_back(static_cast<uint8_t>(0x80 + unit));
  out.insert(out.end(), midi);
  out.push_back(0xFF);
}

void BM_FramesIntoUnits(benchmark::State& state) {
  huiPluginDisplay.Reset();
  HUIManager manager;
  std::vector<uint8_t> pings;
  for (int u = 0; u < 4; ++u) frame(pings, u, {0x90, 0x00, 0x00});
  manager.ReceiveBytes(pings.data(), static_cast<int>(pings.size()));
  std::vector<uint8_t> stream;
  int frames = 0;
  for (int round = 0; round < 64; ++round)
    for (int u = 0; u < 4; ++u)
      for (uint8_t s = 0; s < 8; ++s) {
        frame(stream, u, {0xA0, s, static_cast<uint8_t>((s + round) & 0x0F)});
        frame(stream, u, {0xB0, s, static_cast<uint8_t>(round), 0xB0, static_cast<uint8_t>(0x20 + s), 0x40});
        frame(stream, u, {0xB0, 0x0C, s, 0xB0, 0x2C, static_cast<uint8_t>(0x42 + (round & 1))});
        frame(stream, u, {0xB0, static_cast<uint8_t>(0x10 + s), static_cast<uint8_t>(1 + (round % 11))});
        frames += 4;
      }
  int64_t total = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += 4096) {
      size_t n = stream.size() - at < 4096 ? stream.size() - at : 4096;
      manager.ReceiveBytes(stream.data() + at, static_cast<int>(n));
    }
    total += frames;
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FramesIntoUnits);

// The relay peer as a child process: JSON lines in and out.
class PEER {
 public:
  int port = 0;
  bool start() {
    PEERPROCESS child;
    if (!startpython({KVX_SOURCE_DIR "/tests/peers/hui_daw.py"}, child)) return false;
    pid = child.pid;
    tochild = child.tochild;
    fromchild = child.fromchild;
    std::string first = line("listening");
    size_t at = first.find("\"port\":");
    port = at == std::string::npos ? 0 : atoi(first.c_str() + at + 7);
    return port > 0;
  }
  ~PEER() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      int status;
      waitpid(pid, &status, 0);
    }
    close(tochild);
    close(fromchild);
  }
  // Sends a command; the first answer line holding event (or the acknowledgement).
  std::string ask(const std::string& json, const char* event = "ack") {
    std::string l = json + "\n";
    if (write(tochild, l.data(), l.size()) < 0) return "";
    return line(event);
  }
  static int field(const std::string& l, const char* key) {
    std::string k = std::string("\"") + key + "\":";
    size_t at = l.find(k);
    return at == std::string::npos ? -1 : atoi(l.c_str() + at + k.size());
  }
  // The sum of the four frame counts of a stats line.
  static long frames(const std::string& l) {
    size_t at = l.find("\"frames\": [");
    if (at == std::string::npos) return -1;
    long sum = 0;
    for (const char* p = l.c_str() + at + 11; *p && *p != ']'; ++p) {
      sum += strtol(p, const_cast<char**>(&p), 10);
      if (*p == ']') break;
    }
    return sum;
  }

 private:
  std::string line(const char* event) {
    std::string want = std::string("\"event\": \"") + event + "\"";
    while (true) {
      size_t nl;
      while ((nl = buffer.find('\n')) != std::string::npos) {
        std::string l = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        if (l.find(want) != std::string::npos) return l;
      }
      pollfd p{fromchild, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) return "";
      char b[4096];
      ssize_t n = read(fromchild, b, sizeof b);
      if (n <= 0) return "";
      buffer.append(b, static_cast<size_t>(n));
    }
  }
  pid_t pid = -1;
  int tochild = -1, fromchild = -1;
  std::string buffer;
};

void BM_FourSendersToThePeer(benchmark::State& state) {
  PEER peer;
  if (!peer.start()) {
    state.SkipWithError("the peer did not start (python3?)");
    return;
  }
  peer.ask(R"({"cmd":"daw","on":false})");
  setenv("KVX_NET_PORTOFFSET", std::to_string(peer.port - KVXD_PORT).c_str(), 1);
  HUIManager manager;
  manager.SetServerAddress("127.0.0.1");
  manager.ConnectKvxd();
  if (manager.IsLinkDown()) {
    state.SkipWithError("no link to the peer");
    return;
  }
  constexpr int PERTHREAD = 50000;
  long sent = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int u = 0; u < 4; ++u)
      threads.emplace_back([&manager, u] {
        CKorvoHUI* unit = manager.GetUnit(u);
        for (int i = 0; i < PERTHREAD; ++i) unit->SetFaderPosition(i % 8, i % 512);
      });
    for (std::thread& t : threads) t.join();
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    sent += 4 * PERTHREAD;
  }
  // every frame at the peer, none of them broken
  std::string stats;
  for (int i = 0; i < 200; ++i) {
    stats = peer.ask(R"({"cmd":"stats"})", "stats");
    if (PEER::frames(stats) >= sent) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  long arrived = PEER::frames(stats);
  int violations = PEER::field(stats, "violations");
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
  state.counters["violations"] = violations;
  if (arrived != sent || violations != 0)
    state.SkipWithError(("the peer got " + std::to_string(arrived) + " of " + std::to_string(sent) +
                         " frames, " + std::to_string(violations) + " broken")
                            .c_str());
  HuiStop();
  manager.ShutdownLink();
  HuiRestart();
}
BENCHMARK(BM_FourSendersToThePeer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
