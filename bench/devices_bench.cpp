// Device link figures, printed:
//  - a serial write (a 7-byte monitor frame into the transmit ring) while the writer thread
//    drains the ring into a socat pseudo-terminal;
//  - "Mic/Pre Engine In" taking 50,000 datagrams a second on loopback for two seconds (meter
//    blobs and value reports, one report in four datagrams): every report must reach its
//    object;
//  - the time from a report's send to its object's new value (median of 1000).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "config/textsource.h"
#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "links/devicelinks.h"
#include "objects/objectlayer.h"
#include "platform/registry.h"
#include "tests/support/linesource.h"

extern char** environ;

namespace {

using CLOCK = std::chrono::steady_clock;

double nsince(CLOCK::time_point t) {
  return std::chrono::duration<double, std::nano>(CLOCK::now() - t).count();
}

// Pads with NULs to a multiple of four and leaves at least one as terminator: 15 characters get 1
// NUL, 21 get 3, and 16 get 4, not 0.
void putstring(std::string& out, const std::string& text) {
  out += text;
  out.append(4 - text.size() % 4, '\0');
}
// Big-endian, as OSC integers are: 256 becomes the bytes 00 00 01 00.
void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift);
}
// The object's path travels as the first OSC argument, not as the message address. The bytes in
// arg are appended as they are, so the caller must have encoded them to match tag and padded them
// to four bytes.
std::string report(const std::string& path, char tag, const std::string& arg) {
  std::string m;
  putstring(m, "/GXSB/propvalue");
  putstring(m, std::string(",s") + tag);
  putstring(m, path);
  return m + arg;
}

void serialfigure(const std::string& folder) {
  const std::string a = folder + "/a", b = folder + "/b";
  pid_t pid = -1;
  std::string l1 = "pty,raw,echo=0,link=" + a, l2 = "pty,raw,echo=0,link=" + b;
  char* argv[] = {const_cast<char*>("socat"), l1.data(), l2.data(), nullptr};
  if (posix_spawnp(&pid, "socat", nullptr, nullptr, argv, environ) != 0) {
    std::printf("serial write: socat missing\n");
    return;
  }
  struct stat st;
  // socat creates the links some time after it is spawned, so wait up to 5 seconds (500 times 10
  // ms) for both.
  for (int i = 0; i < 500 && (::stat(a.c_str(), &st) != 0 || ::stat(b.c_str(), &st) != 0); i++)
    usleep(10000);
  plat::REGKEY key;
  key.create(SERIALPORTSKEY);
  // This maps the port name to the near end of the pair, and must be stored before COM2 is opened
  // below.
  key.setstring("COM2", a);
  const int far = ::open(b.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  termios t{};
  tcgetattr(far, &t);
  // Raw mode keeps the line discipline from acting on data bytes: the frame ends in 0x03, which is
  // the interrupt character in cooked mode.
  cfmakeraw(&t);
  tcsetattr(far, TCSANOW, &t);
  std::atomic<bool> done{false};
  // Empties the far end so that the terminal's buffer does not fill up and stall the writer. The
  // 50 ms poll timeout bounds how long the thread takes to notice done when no data comes.
  std::thread reader([&] {
    char buffer[65536];
    while (!done.load()) {
      pollfd p{far, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0 && ::read(far, buffer, sizeof buffer) < 0) break;
    }
  });
  {
    STDSERIALPORT port;
    port.stopbits = 2;
    if (port.open("COM2", 9600, 10000, 10000)) {
      port.setenabled(true);
      const uint8_t frame[7] = {0x02, 0x40, 0x83, 0x81, 0xC0, 0x84, 0x03};
      constexpr int COUNT = 200000;
      int accepted = 0;
      double best = 1e18;
      for (int round = 0; round < 5; round++) {
        accepted = 0;
        const auto start = CLOCK::now();
        // Refused writes are timed too, so the figure is the mean cost of a call, whether or not
        // the ring had room.
        for (int i = 0; i < COUNT; i++) accepted += port.write(frame, sizeof frame) ? 1 : 0;
        best = std::min(best, nsince(start) / COUNT);
        // The pause falls outside the timed part and gives the ring time to drain before the next
        // round.
        usleep(20000);
      }
      std::printf("serial write: %.1f ns per 7-byte write (best of 5 rounds of %d; %d accepted "
                  "in the last, the rest found the ring full)\n",
                  best, COUNT, accepted);
      port.close();
    } else {
      std::printf("serial write: the port did not open\n");
    }
  }
  // Set only after the port is closed and destroyed, so the far end is still being read while the
  // port shuts down.
  done = true;
  reader.join();
  ::close(far);
  ::kill(pid, SIGTERM);
  // Reaps the child, which would otherwise stay behind as a zombie until this program ends.
  waitpid(pid, nullptr, 0);
}

void micprefigures() {
  auto core = std::make_unique<VORTHANE>();
  thecore = core.get();
  core->init();
  LINESOURCE source(
      "HIERARCHY {\n SECTION INPUT {\n  SECTION CHAN ( count=64 ) {\n"
      "   OBJECT ANALGAIN ( range=100000 )\n  }\n }\n}\n"
      "CONNECTION {\n SECTION INPUT {\n  SECTION CHAN {\n"
      "   OBJECT ANALGAIN ( id=\":inputs$\" ) {\n"
      "    MICPRE ( id=\"g_gain\" p1=1 p2=CHAN )\n   }\n  }\n }\n}\n");
  core->parse(source);
  core->start();
  core->rootobject->resolve();
  // Worked out at compile time from the same path that the description above declares.
  constexpr int type = typeofpath("INPUT/CHAN/ANALGAIN");

  DSTAGE_MICPRE device(core.get(), 0x7F000001, 0, 9);
  // The device is asked for its port, which is then used as the destination of the datagrams.
  const uint16_t port = device.receiveport();
  WORKTHREADBASE pollthread;
  std::atomic<bool> stop{false};
  std::thread in([&] {
    while (!stop.load(std::memory_order_relaxed)) device.poll(pollthread);
  });

  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(0x7F000001);
  to.sin_port = htons(port);
  auto send = [&](const std::string& d) {
    return ::sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  };

  // Throughput: 50,000 datagrams a second for two seconds, paced in 1 ms slices.
  std::string blob;
  // A blob is its length followed by its bytes; 256 is already a multiple of four, so it needs no
  // padding.
  put32(blob, 256);
  blob.append(256, '\x11');
  const std::string meters = report("/GXSB/inputs/1/meters", 'b', blob);
  constexpr int RATE = 50000, SECONDS = 2;
  // applied() is a running count, so later reads are compared with this one. The unsigned
  // subtraction stays right even if the counter wraps.
  const uint32_t before = device.applied();
  int reports = 0, sent = 0;
  const auto start = CLOCK::now();
  for (int ms = 0; ms < SECONDS * 1000; ms++) {
    // Each slice is reckoned from the common start, so a late slice is followed by shorter waits
    // and the average rate holds. Spinning avoids the overshoot of a sleep, which could exceed the
    // 1 ms slice.
    const auto slice = start + std::chrono::milliseconds(ms);
    while (CLOCK::now() < slice) {
    }
    for (int k = 0; k < RATE / 1000; k++, sent++) {
      if (sent % 4 == 0) {
        std::string arg;
        // The values run up to 99996, within the object's range of 100000.
        put32(arg, uint32_t(sent % 100000));
        // Only multiples of four get here, so the channels reported are 0, 4, 8 up to 60. Channel
        // 5, used for the latency below, is left alone.
        send(report("/GXSB/inputs/" + std::to_string(sent % 64) + "/g_gain", 'i', arg));
        reports++;
      } else {
        send(meters);
      }
    }
  }
  const double elapsed = nsince(start) / 1e9;
  // Reports still queued get up to 5 seconds to arrive. This wait is not part of elapsed, which
  // covers the sending alone.
  const auto deadline = CLOCK::now() + std::chrono::seconds(5);
  while (device.applied() - before < uint32_t(reports) && CLOCK::now() < deadline) usleep(1000);
  std::printf("mic/pre in: %d datagrams in %.2f s (%.0f/s), %d reports, %u applied, %s\n", sent,
              elapsed, sent / elapsed, reports, device.applied() - before,
              device.applied() - before == uint32_t(reports) ? "none lost" : "LOST");

  // Latency: one report at a time, until its object shows the value.
  std::vector<double> samples;
  AOBJECT* o = core->getobject(type, 5);
  for (int i = 0; i < 1000; i++) {
    // Alternates between 1 and 2, so each report changes the value and the wait below cannot be
    // satisfied by the previous one.
    const int32_t v = 1 + i % 2;
    std::string arg;
    put32(arg, uint32_t(v));
    const std::string r = report("/GXSB/inputs/5/g_gain", 'i', arg);
    const auto t = CLOCK::now();
    send(r);
    // A report that never shows is given up after one second and enters the samples as about
    // 1,000,000 us.
    while (o->getvalue() != v && nsince(t) < 1e9) {
    }
    samples.push_back(nsince(t) / 1000.0);
  }
  std::sort(samples.begin(), samples.end());
  std::printf("mic/pre report to object: median %.1f us, 90th %.1f us, max %.1f us\n",
              samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples.back());
  // The polling thread uses the device, which was given the core, so it must end before the core
  // is destroyed.
  stop = true;
  in.join();
  ::close(s);
  core.reset();
  thecore = nullptr;
}

}  // namespace

// The exit status is 0 only if the temporary folder was created and later removed.
int main() {
  installobjectlayer();
  char pattern[] = "/tmp/kvxdevbench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string folder = pattern;
  setenv("KVX_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
  setenv("KVX_NET_BINDADDR", "127.0.0.1", 1);
  serialfigure(folder);
  micprefigures();
  std::string command = "rm -rf '" + folder + "'";
  return std::system(command.c_str()) == 0 ? 0 : 1;
}
