// "Image Send" (the strip pictures to the display unit) and "Net Serial In" (the touch
// controller's reports to the view on the touch screen).
#include "links/striplink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/corethreads.h"
#include "core/firmjobs.h"
#include "core/vorthane.h"
#include "foundation/mailslot.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "links/firmprog.h"
#include "links/linkhooks.h"
#include "links/network.h"
#include "objects/consolestate.h"
#include "platform/netif.h"
#include "platform/pathmap.h"

STRIPHOOKS striphooks;
SERIALRECV serialrecv;

namespace {

constexpr const char* VFDBMP = "temp\\vfd.bmp";
constexpr int ERROR_TOUCHSCREEN = 2;
constexpr int ERROR_CONNECT = 3;
constexpr int PAGESTATE_CAPTURE = 25;
constexpr double NEWTOUCH_SECONDS = 1.0;
constexpr double HIDE_SECONDS = 5.0;

// The pixels of temp\vfd.bmp as last read ("Image Send" only).
uint8_t imagepixels[VFDPIXELS_SIZE];

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

int64_t ticksof(uint32_t ms) { return int64_t(ms) * perffrequency / 1000; }

// The panel network's address of a unit (network byte order).
uint32_t unitaddress(int group, int unit) {
  return htonl(panelnet.net.load(std::memory_order_relaxed) | uint32_t(group) << 8 |
               uint32_t(unit));
}

// Connects a new TCP socket to the unit's port, watched by the thread's forced stop; the
// socket (>= 0) or -1 with errno set (the socket closed). made (when given) tells whether a
// socket could be made at all.
int connectunit(WORKTHRD& thread, WORKTHREADBASE* base, int group, int unit, uint16_t fixed,
                bool* made = nullptr) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (made != nullptr) *made = s >= 0;
  if (s < 0) return -1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = unitaddress(group, unit);
  to.sin_port = htons(plat::netport(fixed));
  // From the configured local address (any by default), never from another one (said once
  // for every unit's link).
  static std::atomic<bool> saidbind{false};
  if (!plat::sendfrombindaddress(s, "Image Send and Net Serial In", false, saidbind)) {
    ::close(s);
    errno = EADDRNOTAVAIL;
    return -1;
  }
  if (base != nullptr) base->watchsocket(s);
  thread.setblocking(true);
  const int r = ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
  const int err = errno;
  thread.setblocking(false);
  if (r == 0) return s;
  if (base != nullptr) base->unwatchsocket(s);
  ::close(s);
  errno = err ? err : ECONNREFUSED;
  return -1;
}

void closeunit(WORKTHREADBASE* base, int s) {
  if (s < 0) return;
  if (base != nullptr) base->unwatchsocket(s);
  ::close(s);
}

// One whole send, marked as blocking; false when not all went out.
bool sendall(WORKTHRD& thread, int s, const void* data, size_t length) {
  const char* p = static_cast<const char*>(data);
  thread.setblocking(true);
  while (length > 0) {
    const ssize_t n = ::send(s, p, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      thread.setblocking(false);
      return false;
    }
    p += n;
    length -= size_t(n);
  }
  thread.setblocking(false);
  return true;
}

void pending(VORTHANE& core) {
  core.corethreads.imagepending.store(1, std::memory_order_release);
}

}  // namespace

// ---- Strip pictures ----

bool readvfdbmp(FILE* file, uint8_t* buffer, uint32_t size, VFDBMPINFO* info) {
  if (file == nullptr || buffer == nullptr) return false;
  uint8_t header[54];
  if (std::fread(header, 1, sizeof header, file) != sizeof header) return false;
  VFDBMPINFO h;
  h.type[0] = char(header[0]);
  h.type[1] = char(header[1]);
  h.filesize = le32(header + 2);
  h.offbits = le32(header + 10);
  h.headersize = le32(header + 14);
  h.width = int32_t(le32(header + 18));
  h.height = int32_t(le32(header + 22));
  h.bitcount = le16(header + 28);
  h.sizeimage = le32(header + 34);
  if (info != nullptr) *info = h;
  if (h.type[0] != 'B' || h.type[1] != 'M' || h.sizeimage > size) return false;
  if (std::fseek(file, long(h.offbits), SEEK_SET) != 0) return false;
  uint8_t copy[VFDPIXELS_SIZE];
  uint8_t* into = size <= sizeof copy ? copy : buffer;
  if (std::fread(into, 1, h.sizeimage, file) != h.sizeimage) return false;
  if (into != buffer) std::memcpy(buffer, copy, h.sizeimage);
  return true;
}

namespace {

// Eight characters '0' and '1' of the low byte of v, its high bit first, as one word: the
// byte copied into every byte, bit 7 - i kept in byte i, each byte turned into 0 or 1.
constexpr uint64_t characters(uint64_t v) {
  const uint64_t bits = ((v & 0xFF) * 0x0101010101010101ull) & 0x0102040810204080ull;
  return (((bits + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull) >> 7) | 0x3030303030303030ull;
}

// Every byte gives its eight characters.
constexpr bool expands() {
  for (int v = 0; v < 256; v++) {
    uint64_t w = 0;
    for (int i = 0; i < 8; i++) w |= uint64_t('0' + ((v >> (7 - i)) & 1)) << (8 * i);
    if (characters(uint64_t(v)) != w) return false;
  }
  return true;
}
static_assert(expands());

// The 8 x 8 bit matrix of a word (bit c of byte r) turned about its diagonal: bit r of byte
// c. Three exchanges of the bits on either side of it, in 1 x 1, 2 x 2 and 4 x 4 squares.
constexpr uint64_t transposebits(uint64_t x) {
  uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
  x ^= t ^ (t << 7);
  t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
  x ^= t ^ (t << 14);
  t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
  x ^= t ^ (t << 28);
  return x;
}

// The 8 x 8 byte matrix of eight words (byte c of word r) turned about its diagonal: byte r
// of word c. The same exchanges as transposebits, of 4 x 4, 2 x 2 and 1 x 1 blocks of bytes.
constexpr void transposebytes(uint64_t (&w)[8]) {
#pragma GCC unroll 4
  for (int i = 0; i < 4; i++) {
    const uint64_t x = w[i], y = w[i + 4];
    w[i] = (x & 0x00000000FFFFFFFFull) | (y << 32);
    w[i + 4] = (x >> 32) | (y & 0xFFFFFFFF00000000ull);
  }
#pragma GCC unroll 4
  for (int i : {0, 1, 4, 5}) {
    const uint64_t x = w[i], y = w[i + 2];
    w[i] = (x & 0x0000FFFF0000FFFFull) | ((y & 0x0000FFFF0000FFFFull) << 16);
    w[i + 2] = ((x >> 16) & 0x0000FFFF0000FFFFull) | (y & 0xFFFF0000FFFF0000ull);
  }
#pragma GCC unroll 4
  for (int i : {0, 2, 4, 6}) {
    const uint64_t x = w[i], y = w[i + 1];
    w[i] = (x & 0x00FF00FF00FF00FFull) | ((y & 0x00FF00FF00FF00FFull) << 8);
    w[i + 1] = ((x >> 8) & 0x00FF00FF00FF00FFull) | (y & 0xFF00FF00FF00FF00ull);
  }
}

// Each single byte (byte c of word r) lands on byte r of word c.
constexpr bool transposesbytes() {
  for (int r = 0; r < 8; r++) {
    for (int c = 0; c < 8; c++) {
      uint64_t w[8] = {};
      w[r] = uint64_t{0xA5} << (8 * c);
      transposebytes(w);
      for (int k = 0; k < 8; k++) {
        if (w[k] != (k == c ? uint64_t{0xA5} << (8 * r) : 0)) return false;
      }
    }
  }
  return true;
}
static_assert(transposesbytes());

// Each single bit (bit c of byte r) lands on bit r of byte c.
constexpr bool transposes() {
  for (int r = 0; r < 8; r++) {
    for (int c = 0; c < 8; c++) {
      if (transposebits(uint64_t{1} << (8 * r + c)) != uint64_t{1} << (8 * c + r)) return false;
    }
  }
  return true;
}
static_assert(transposes());

}  // namespace

void stripcharacters(const uint8_t* pixels, int strip, char* out) {
  // The strip's 32 rows of 8 bytes, each row as one word: byte b of rows[k] is byte b of
  // stored row k. The loops run a fixed number of times and are laid out in full.
  static_assert(std::endian::native == std::endian::little);
  uint64_t rows[32];
  std::memcpy(rows, pixels + (96 - strip) * STRIPBLOCK, sizeof rows);
  // Eight rows at a time (group g): their 8 x 8 bytes turned so that each byte position's
  // bytes of those rows lie in one word, then each such word's 8 x 8 bits turned so that
  // byte 7 - j holds column j's bits of those rows (bit i: row 8g + i).
  uint64_t columns[4][8];
#pragma GCC unroll 4
  for (int g = 0; g < 4; g++) {
    uint64_t bytes[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; i++) bytes[i] = rows[8 * g + i];
    transposebytes(bytes);
#pragma GCC unroll 8
    for (int b = 0; b < 8; b++) columns[g][b] = transposebits(bytes[b]);
  }
  // Column j of byte b: rows 31 down to 0, so the top row comes out first.
#pragma GCC unroll 8
  for (int b = 0; b < 8; b++) {
#pragma GCC unroll 8
    for (int j = 0; j < 8; j++) {
      const int shift = 8 * (7 - j);
      const uint64_t w[4] = {characters(columns[3][b] >> shift), characters(columns[2][b] >> shift),
                             characters(columns[1][b] >> shift), characters(columns[0][b] >> shift)};
      std::memcpy(out + (8 * b + j) * 32, w, sizeof w);
    }
  }
}

const char* stripterminator(int strip, int count, int programversion) {
  return programversion >= 1002 && strip < count - 1 ? "#\r\n" : ".\r\n";
}

void resetstripimage() { std::memset(imagepixels, 0, sizeof imagepixels); }

bool sendstripimages(VORTHANE& core, WORKTHRD& thread) {
  WORKTHREADBASE* base = dynamic_cast<WORKTHREADBASE*>(&thread);
  bool havefile = false;
  {
    SCOPEDLOCK hold(vfdbmplock);
    const std::string path = plat::mappath(VFDBMP);
    FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
      trace("Can't open %s", VFDBMP);
    } else {
      havefile = true;
      readvfdbmp(f, imagepixels, VFDPIXELS_SIZE, nullptr);
      std::fclose(f);
    }
  }
  int n = workingconfig.recorderchannels;
  if (n > STRIPS_MAX) n = STRIPS_MAX;
  const int version = striphooks.programversion.load(std::memory_order_relaxed);
  // The socket of the transfer under way, -1 while none is open.
  int imagesocket = -1;
  char text[STRIPCHARS];
  for (int i = 0; i < n; i++) {
    if (i == 0) {
      const int unit = core.groupunit[GROUP_DISPLAYUNIT].load(std::memory_order_relaxed);
      if (unit == 0) return false;
      imagesocket = connectunit(thread, base, GROUP_DISPLAYUNIT, unit, PORT_DISPLAYUNIT);
      if (imagesocket < 0) {
        char message[64];
        std::snprintf(message, sizeof message, "Connect error %d", errno);
        core.reporterror(ERROR_CONNECT, message, 0);
        errno = 0;
        return false;
      }
      static const char header[] = "IMAGE 1\r\n";
      if (!sendall(thread, imagesocket, header, sizeof header - 1)) {
        tracewsaerror("error2 %d");
        closeunit(base, imagesocket);
        return false;
      }
    }
    if (havefile) {
      stripcharacters(imagepixels, i, text);
      if (!sendall(thread, imagesocket, text, sizeof text)) tracewsaerror("error3 %d");
    }
    if (!sendall(thread, imagesocket, stripterminator(i, n, version), 3)) {
      tracewsaerror("error4 %d");
      closeunit(base, imagesocket);
      return false;
    }
  }
  if (imagesocket >= 0) {
    if (base != nullptr) base->unwatchsocket(imagesocket);
    if (::close(imagesocket) != 0) {
      tracewsaerror("error5 %d");
      return false;
    }
  }
  return true;
}

unsigned imagesend(const ROLECALL& call) {
  VORTHANE& core = call.core;
  std::atomic<uint8_t>& request = core.corethreads.imagepending;
  plat::EVENT* events[] = {call.thread.stopevent(), call.event};
  const int nevents = call.event != nullptr ? 2 : 1;
  for (;;) {
    if (plat::waitany(events, nevents, striphooks.imagewaitms) == 0) return 0;
    if (core.groupunit[GROUP_DISPLAYUNIT].load(std::memory_order_relaxed) == 0) {
      pending(core);
      continue;
    }
    if (request.exchange(0, std::memory_order_acq_rel) == 0) continue;
    if (!sendstripimages(core, call.thread)) pending(core);
  }
}

// ---- Touch reports ----

namespace {

// The touch state: Net Serial In only.
struct TOUCHSTATE {
  int64_t last = 0;        // counter time of the last report; 0 none
  bool newtouch = true;    // the next touching report is a new press
  bool pressed = false;    // a press was posted and its release not yet
  int lastx = 0, lasty = 0;
};
TOUCHSTATE touch;

}  // namespace

void resettouch() { touch = TOUCHSTATE{}; }

void touchpress(int x, int y, bool down) {
  const int64_t now = linknow();
  const double since = touch.last != 0 ? double(now - touch.last) / double(perffrequency) : 1e9;
  if (!down) {
    touch.newtouch = true;
    // A touch that ends lets go of what its press took.
    if (touch.pressed) {
      touch.pressed = false;
      if (striphooks.postbutton != nullptr) striphooks.postbutton(touch.lastx, touch.lasty, false);
    }
  }
  if (since > NEWTOUCH_SECONDS) touch.newtouch = true;
  const int left = striphooks.screenleft != nullptr ? striphooks.screenleft() : 0;
  if (striphooks.movecursor != nullptr) striphooks.movecursor(x + left, y);
  if (down && touch.newtouch) {
    tracechan0("Press %d %d", x, y);
    if (striphooks.postbutton != nullptr) {
      if (touch.pressed) striphooks.postbutton(touch.lastx, touch.lasty, false);
      striphooks.postbutton(x, y, true);
      touch.pressed = true;
    }
    touch.newtouch = false;
  }
  if (touch.pressed) {
    touch.lastx = x;
    touch.lasty = y;
  }
  const int page = consolestate.page.load(std::memory_order_relaxed);
  if (page != PAGESTATE_CAPTURE && since > HIDE_SECONDS) {
    if (striphooks.lumevard != nullptr)
      striphooks.lumevard("HIDE");
    else
      sendlumevardcommand("HIDE");
  }
  touch.last = now;
}

// ---- Net Serial In ----

void SERIALRECV::stop(VORTHANE& core) {
  core.corethreads.thread(ROLE_NETSERIALIN).stop();
  active.store(0, std::memory_order_release);
}

unsigned SERIALRECV::receive(VORTHANE& core, WORKTHRD& thread) {
  active.store(1, std::memory_order_release);
  attempts.store(0, std::memory_order_relaxed);
  WORKTHREADBASE* base = dynamic_cast<WORKTHREADBASE*>(&thread);
  auto ending = [&] {
    return thread.stoprequested() || core.closing.load(std::memory_order_acquire) != 0;
  };
  auto pause = [&](uint32_t ms) { return thread.stopevent()->wait(ms); };
  auto drop = [&] {
    const int s = socket.exchange(-1);
    closeunit(base, s);
  };
  uint8_t buffer[TOUCHBUFFER_SIZE];
  int buffered = 0;
  auto report = [](int x, int y, bool touching) { touchpress(x, y, touching); };
  while (!ending()) {
    if (!activeinstance()) {
      drop();
      if (pause(striphooks.inactivems)) break;
      continue;
    }
    drop();
    const int unit = core.groupunit[GROUP_TOUCHUNIT].load(std::memory_order_relaxed);
    if (unit == 0) {
      if (pause(striphooks.nounitms)) break;
      continue;
    }
    bool made = false;
    const int s = connectunit(thread, base, GROUP_TOUCHUNIT, unit, PORT_TOUCHUNIT, &made);
    attempts.fetch_add(1, std::memory_order_relaxed);
    if (!made) {
      // No socket to be had (the process is out of descriptors): the reader ends rather than
      // spin on a failure that a retry does not mend.
      trace("Can't make PMX receive socket");
      break;
    }
    if (s < 0) {
      if (ending()) break;
      const int64_t job = core.firmware.lastjob.load(std::memory_order_relaxed);
      const bool quiet =
          job != 0 && linknow() - job <= ticksof(striphooks.firmwarequietms);
      if (!quiet) {
        tracewsaerror("Can't connect to touchscreen %d");
        core.reporterror(ERROR_TOUCHSCREEN, nullptr, 0);
        if (pause(striphooks.failpausems)) break;
      } else {
        // Shortly after a firmware job the controller may still be rebooting: the next
        // attempt follows the silence time, unreported.
        errno = 0;
        if (pause(striphooks.silencems)) break;
      }
      continue;
    }
    socket.store(s);
    buffered = 0;
    int64_t lastdata = linknow();
    for (;;) {
      if (ending() || !activeinstance()) break;
      int waiting = 0;
      thread.setblocking(true);
      if (::ioctl(s, FIONREAD, &waiting) != 0) waiting = 0;
      thread.setblocking(false);
      if (waiting == 0) {
        if (core.groupunit[GROUP_TOUCHUNIT].load(std::memory_order_relaxed) == 0) break;
        if (striphooks.programversion.load(std::memory_order_relaxed) >= 1002 &&
            linknow() - lastdata > ticksof(striphooks.silencems))
          break;
        pollfd p{s, POLLIN, 0};
        thread.setblocking(true);
        const int ready = ::poll(&p, 1, int(striphooks.readwaitms));
        thread.setblocking(false);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        if (p.revents & (POLLERR | POLLNVAL)) break;
        waiting = 0;
        if (::ioctl(s, FIONREAD, &waiting) != 0 || waiting == 0) break;  // the peer closed
      }
      thread.setblocking(true);
      const ssize_t n = ::recv(s, buffer + buffered, size_t(TOUCHBUFFER_SIZE - buffered), 0);
      thread.setblocking(false);
      if (n <= 0) break;
      lastdata = linknow();
      buffered = parsetouch(buffer, buffered + int(n), consoleoptions.touchupsidedown != 0,
                            report);
    }
  }
  drop();
  return 0;
}

namespace {

unsigned runimagesend(const ROLECALL& call) { return imagesend(call); }
unsigned runserialin(const ROLECALL& call) {
  return static_cast<SERIALRECV*>(call.context)->receive(call.core, call.thread);
}
void stopserialin(VORTHANE& core, void* context) {
  static_cast<SERIALRECV*>(context)->stop(core);
}

}  // namespace

void installstriplinks(THREADROLES& roles) {
  ROLEBODY image;
  image.run = runimagesend;
  roles.install(ROLE_IMAGESEND, image);
  ROLEBODY serial;
  serial.run = runserialin;
  serial.context = &serialrecv;
  serial.stop = stopserialin;
  roles.install(ROLE_NETSERIALIN, serial);
  firmwareprogrammer = programjobpanel;
}
