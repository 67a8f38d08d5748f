// Strip picture, touch and panel programming figures, printed (median of the runs, with the
// target):
//  - 96 strips converted to their characters (target under 1 ms);
//  - one whole transfer of 96 strips to an in-process display unit on loopback, connect to
//    close (target under 20 ms);
//  - touch reports parsed per second (target 10 million);
//  - a touch report to its press on the GUI thread (Qt offscreen; target under 2 ms);
//  - a 16 MiB image programmed through an in-process command service, in MB of hexadecimal
//    text per second (target 50).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/vorthane.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/workthread.h"
#include "links/linkhooks.h"
#include "links/panelcmd.h"
#include "links/striplink.h"
#include "objects/objectlayer.h"
#include "platform/netif.h"
#include "tests/support/testports.h"
#include "views/views.h"

namespace {

using CLOCK = std::chrono::steady_clock;

// A steady clock cannot be set back, so a difference is never negative; the fraction of a
// millisecond is kept.
double msince(CLOCK::time_point t) {
  return std::chrono::duration<double, std::milli>(CLOCK::now() - t).count();
}

// Takes a copy, so sorting leaves the caller's runs in their order. An even count gives the upper
// of the two middle values: 200 runs give index 100. The list must not be empty, which callers
// that can fail check first.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A listening TCP socket at the dotted address and the fixed port moved by the console's
// offset (the services listen at 9000 and 9020 moved by it).
int listenat(const char* dotted, uint16_t fixed) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, dotted, &a.sin_addr);
  a.sin_port = htons(plat::netport(fixed));
  // A failure here ends the whole program, so callers use the descriptor unchecked and close it
  // themselves once their server thread is joined.
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 16) != 0) {
    std::perror("listen");
    std::exit(1);
  }
  return s;
}

// Reads every connection to its end.
void drainserver(int listener, std::atomic<bool>& stop) {
  std::vector<char> buffer(1 << 20);
  while (!stop) {
    pollfd p{listener, POLLIN, 0};
    // The 50 ms limit lets the loop see stop while nobody connects. Inside a connection stop is
    // not looked at, so the peer has to close before the thread can be joined.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int c = ::accept(listener, nullptr, nullptr);
    if (c < 0) continue;
    while (::recv(c, buffer.data(), buffer.size(), 0) > 0) {
    }
    ::close(c);
  }
}

// The command service: one line per connection, a reply unless none is due; a flash pass
// read to its '.' and NUL, then "OK".
void commandserver(int listener, std::atomic<bool>& stop) {
  std::vector<char> buffer(1 << 20);
  while (!stop) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int c = ::accept(listener, nullptr, nullptr);
    if (c < 0) continue;
    std::string line;
    ssize_t n = 0;
    size_t used = 0;
    // TCP keeps no message borders: the line may come in pieces, and the last piece may already
    // hold bytes that follow the newline.
    while ((n = ::recv(c, buffer.data(), buffer.size(), 0)) > 0) {
      line.append(buffer.data(), size_t(n));
      if (line.find('\n') != std::string::npos) break;
    }
    const size_t end = line.find('\n');
    if (end == std::string::npos) {
      ::close(c);
      continue;
    }
    const std::string command = line.substr(0, end);
    // Bytes of a flash pass that arrived together with its command line; they count towards
    // finding its end.
    used = line.size() - end - 1;
    if (command.rfind("FLASH", 0) == 0) {
      // The last two bytes of the stream so far, with 0 for one not yet received. Only these are
      // kept, so the pass is not stored.
      char last = used > 0 ? line.back() : 0;
      char before = used > 1 ? line[line.size() - 2] : 0;
      while (!(before == '.' && last == 0) && (n = ::recv(c, buffer.data(), buffer.size(), 0)) > 0) {
        // Must come before last is replaced. When a single byte arrives, the old last becomes
        // before: a piece ending in '.' followed by a piece of one NUL still ends the pass.
        before = n > 1 ? buffer[size_t(n) - 2] : last;
        last = buffer[size_t(n) - 1];
      }
      ::send(c, "OK done", 7, MSG_NOSIGNAL);
    } else if (command == "FIRMWARE") {
      ::send(c, "OK 1.0.0.0 x", 12, MSG_NOSIGNAL);
    } else if (command != "." && command != "EXECUTE reboot") {
      ::send(c, "OK", 2, MSG_NOSIGNAL);
    }
    ::close(c);
  }
}

// A linear congruential sequence from a fixed seed, so every run measures the same bytes. Bits 16
// to 23 are taken because the low bits of such a sequence repeat after short periods. The first
// seed becomes 1103527590, which gives the byte 198.
std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> p(size);
  uint32_t seed = 1;
  for (auto& v : p) {
    seed = seed * 1103515245u + 12345u;
    v = uint8_t(seed >> 16);
  }
  return p;
}

// Writes the low byte first whatever the host's byte order, as bitmap headers need: 62 becomes 3E
// 00 00 00. The four bytes must already exist in b.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

void writebitmap(const char* path) {
  // 14 bytes of file header, 40 of info header and 8 for a palette of two colours make 62, which
  // is also the pixel offset stored at 10.
  std::vector<uint8_t> b(62, 0);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 10, 62);
  put32(b, 14, 40);
  put32(b, 34, VFDPIXELS_SIZE);
  const std::vector<uint8_t> pixels = pattern(VFDPIXELS_SIZE);
  b.insert(b.end(), pixels.begin(), pixels.end());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                              std::streamsize(b.size()));
}

// One run converts all STRIPS_MAX strips, and the median is taken over whole runs. The 96 in the
// printed text is fixed and does not follow the constant.
void convertfigure() {
  const std::vector<uint8_t> pixels = pattern(VFDPIXELS_SIZE);
  static char out[STRIPS_MAX][STRIPCHARS];
  std::vector<double> runs;
  for (int r = 0; r < 2000; r++) {
    const auto t = CLOCK::now();
    for (int i = 0; i < STRIPS_MAX; i++) stripcharacters(pixels.data(), i, out[i]);
    runs.push_back(msince(t));
  }
  std::printf("96 strips converted: median %.4f ms (target under 1 ms)\n", median(runs));
}

void transferfigure() {
  writebitmap("temp/vfd.bmp");
  std::atomic<bool> stop{false};
  // The socket listens before the thread starts, so the first connect is queued even if the server
  // is not yet polling.
  const int l = listenat("127.10.6.1", PORT_DISPLAYUNIT);
  std::thread server(drainserver, l, std::ref(stop));
  VORTHANE core;
  core.groupunit[GROUP_DISPLAYUNIT].store(1);
  workingconfig.recorderchannels = 240;
  WORKTHREADBASE thread;
  std::vector<double> runs;
  for (int r = 0; r < 200; r++) {
    const auto t = CLOCK::now();
    if (!sendstripimages(core, thread)) {
      std::printf("transfer failed\n");
      // Leaves only the loop: the server must still be stopped and joined, and the runs so far
      // still give a median.
      break;
    }
    runs.push_back(msince(t));
  }
  stop = true;
  // Joined before the listener is closed, since the thread polls that descriptor until it ends.
  server.join();
  ::close(l);
  if (!runs.empty())
    std::printf("96-strip transfer to the display unit: median %.3f ms (target under 20 ms)\n",
                median(runs));
}

void parsefigure() {
  // 8190 is 5 times 1638, so the stream holds whole reports and none is cut at the end.
  std::vector<uint8_t> stream(8190);
  for (size_t i = 0; i + 5 <= stream.size(); i += 5) {
    const uint8_t r[5] = {uint8_t(0x90 | (i & 0x10)), uint8_t(i & 0x7F), 0x11, 0x40, 0x22};
    std::memcpy(stream.data() + i, r, 5);
  }
  std::vector<uint8_t> buffer(stream.size());
  long sum = 0;
  std::vector<double> rates;
  for (int r = 0; r < 200; r++) {
    const auto t = CLOCK::now();
    long reports = 0;
    for (int k = 0; k < 100; k++) {
      // Each pass parses a fresh copy, so nothing parsetouch does to the buffer reaches the next
      // pass. The copying is part of the measured time.
      std::memcpy(buffer.data(), stream.data(), stream.size());
      parsetouch(buffer.data(), int(buffer.size()), false, [&](int x, int y, bool d) {
        sum += x + y + d;
        reports++;
      });
    }
    rates.push_back(double(reports) / (msince(t) / 1000.0));
  }
  // Printing a bit of sum keeps the callback's work in use, so the compiler cannot drop it.
  std::printf("touch reports parsed: median %.1f million/s (target 10 million/s) [%ld]\n",
              median(rates) / 1e6, sum & 1);
}

// The time from a report handed to touchpress on another thread to its press on the GUI
// thread.
std::atomic<bool> pressed{false};
int pressview() {
  // Pairs with the acquire load in pressfigure's waiting loop.
  pressed.store(true, std::memory_order_release);
  return -1;
}

void pressfigure() {
  static int argc = 1;
  static char name[] = "bench_striplink";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt picks its platform while this is constructed, so the variable is set before it. Qt keeps
  // references to argc and argv, which must outlive the application.
  QApplication app(argc, argv);
  static std::atomic<int64_t> clock{0};
  clock = 1000000000;
  linkhooks.clock = [] { return clock.load(); };
  striphooks.movecursor = nullptr;
  striphooks.lumevard = [](const char*) {};
  // Only presses are posted, so the release that opens each round cannot set pressed.
  striphooks.postbutton = [](int x, int y, bool down) {
    if (down) posttouchbutton(pressview, x, y, down);
  };
  std::mutex m;
  std::condition_variable cv;
  // Counts the rounds asked for; the reader compares it with its own done, so a notify sent before
  // it waits is not lost.
  int go = 0;
  bool quit = false;
  std::thread reader([&] {
    int done = 0;
    for (;;) {
      std::unique_lock<std::mutex> g(m);
      cv.wait(g, [&] { return go > done || quit; });
      if (quit) return;
      done = go;
      g.unlock();
      touchpress(320, 240, false);
      // Puts two seconds of the fake clock between the release and the press without any real
      // waiting.
      clock += 2 * perffrequency;
      touchpress(320, 240, true);
    }
  });
  std::vector<double> runs;
  for (int r = 0; r < 1000; r++) {
    pressed = false;
    QApplication::processEvents();
    // Cleared again because the events just processed may include a press left from before, which
    // would end this round at once.
    pressed = false;
    const auto t = CLOCK::now();
    {
      std::lock_guard<std::mutex> g(m);
      go++;
    }
    cv.notify_one();
    // The GUI thread has to process events itself here, as the posted press is carried out on it.
    while (!pressed.load(std::memory_order_acquire))
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    runs.push_back(msince(t));
  }
  {
    std::lock_guard<std::mutex> g(m);
    quit = true;
  }
  cv.notify_one();
  reader.join();
  // The hooks are cleared only after the join, because the reader calls touchpress until then.
  striphooks.postbutton = nullptr;
  linkhooks.clock = nullptr;
  std::printf("touch report to press on the GUI thread: median %.3f ms (target under 2 ms)\n",
              median(runs));
}

void programfigure() {
  const std::vector<uint8_t> image = pattern(16 << 20);
  // The temporary stream is destroyed at the end of this statement, so the file is complete and
  // closed before Program opens it.
  std::ofstream("image.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  std::atomic<bool> stop{false};
  const int l = listenat("127.10.4.1", PORT_PANELCOMMAND);
  std::thread server(commandserver, l, std::ref(stop));
  uint32_t address = 0;
  inet_pton(AF_INET, "127.10.4.1", &address);
  CPanel panel;
  std::vector<double> rates;
  if (panel.Find(address)) {
    for (int r = 0; r < 5; r++) {
      std::atomic<float> progress{0};
      const auto t = CLOCK::now();
      if (!panel.Program("image.bin", &progress)) {
        std::printf("programming failed\n");
        break;
      }
      // Each image byte is sent as two hexadecimal digits: 16777216 bytes are 33.55 MB of text, so
      // a run of 500 ms gives 67.1 MB/s.
      rates.push_back(2.0 * double(image.size()) / 1e6 / (msince(t) / 1000.0));
    }
  }
  stop = true;
  server.join();
  ::close(l);
  if (!rates.empty())
    std::printf("16 MiB image programmed: median %.1f MB/s of hexadecimal text (target 50)\n",
                median(rates));
}

}  // namespace

int main() {
  installobjectlayer();
  // A writable array, as mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/kvxstripbench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string folder = pattern;
  // The figures write temp/vfd.bmp and image.bin by relative path, so they land in this folder and
  // go with it at the end.
  if (chdir(folder.c_str()) != 0) return 1;
  ::mkdir("temp", 0755);
  setenv("KVX_REGISTRY_ROOT", (folder + "/registry").c_str(), 1);
  setenv("KVX_NET_PANELNET", "127.10", 1);
  // Ports checked free and held for this process, as the tests take theirs.
  setenv("KVX_NET_PORTOFFSET", std::to_string(testports::claim()).c_str(), 1);
  loadpanelnet();
  convertfigure();
  transferfigure();
  parsefigure();
  pressfigure();
  programfigure();
  std::string command = "rm -rf '" + folder + "'";
  // The exit code tells whether the folder was removed; a figure that misses its target or fails
  // to transfer only shows in the printed text.
  return std::system(command.c_str()) == 0 ? 0 : 1;
}
