// The serial transport: rings, threads and the terminal device.
#include "links/serialport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/trace.h"
#include "platform/registry.h"

bool setarbitraryrate(int fd, int rate);  // links/serialrate.cpp

namespace {

constexpr uint32_t PACING_MS = 200;
constexpr int READ_CHUNK = 512;

// The rates open takes, with their termios constant (0: none, set through the kernel's
// arbitrary-rate call).
struct RATE {
  int rate;
  speed_t constant;
};
constexpr RATE RATES[] = {
    {1200, B1200},   {2400, B2400},     {4800, B4800}, {9600, B9600},     {14400, 0},
    {19200, B19200}, {38400, B38400},   {56000, 0},    {57600, B57600},   {115200, B115200},
    {128000, 0},     {256000, 0},
};

const RATE* rateof(int rate) {
  for (const RATE& r : RATES)
    if (r.rate == rate) return &r;
  return nullptr;
}

}  // namespace

bool serialdevicepath(const char* name, ASTRING& path) {
  if (name == nullptr || strncmp(name, "COM", 3) != 0) return false;
  const char* digits = name + 3;
  if (*digits < '1' || *digits > '9') return false;
  char* end = nullptr;
  const long n = std::strtol(digits, &end, 10);
  if (*end != '\0' || n < 1 || n > 255) return false;
  plat::REGKEY key;
  std::string mapped;
  if (key.open(SERIALPORTSKEY) && key.getstring(name, mapped) && !mapped.empty()) {
    path = mapped.c_str();
    return true;
  }
  char device[32];
  std::snprintf(device, sizeof device, "/dev/ttyS%ld", n - 1);
  path = device;
  return true;
}

// ---- SERIALPORT ----

SERIALPORT::~SERIALPORT() { stopthreads(); }

bool SERIALPORT::prepare(const char* name, int baudrate, uint32_t receivesize,
                         uint32_t transmitsize) {
  portname = name != nullptr ? name : "";
  if (rateof(baudrate) != nullptr) baud = baudrate;
  if (receivesize < 2 || transmitsize < 2) return false;
  rxbuffer.reset(new (std::nothrow) uint8_t[receivesize]);
  txbuffer.reset(new (std::nothrow) uint8_t[transmitsize]);
  if (!rxbuffer || !txbuffer) {
    rxbuffer.reset();
    txbuffer.reset();
    return false;
  }
  rxsize = receivesize;
  txsize = transmitsize;
  rxhead.store(0, std::memory_order_relaxed);
  rxtail.store(0, std::memory_order_relaxed);
  txhead.store(0, std::memory_order_relaxed);
  txtail.store(0, std::memory_order_relaxed);
  return true;
}

bool SERIALPORT::startthreads(THREADLIST& list) {
  char name[300];
  threads = &list;
  std::snprintf(name, sizeof name, "Serial Port %.256s Read", static_cast<const char*>(portname));
  if (!readthread.start(this, &SERIALPORT::reader, list, name)) return false;
  std::snprintf(name, sizeof name, "Serial Port %.256s Write",
                static_cast<const char*>(portname));
  if (!writethread.start(this, &SERIALPORT::writer, list, name)) {
    stopthreads();
    return false;
  }
  return true;
}

void SERIALPORT::stopthreads() {
  for (WORKTHREADBASE* t : {static_cast<WORKTHREADBASE*>(&readthread),
                            static_cast<WORKTHREADBASE*>(&writethread)}) {
    t->stop();
  }
  // Both bodies see their stop within one pacing period (the device is never waited on
  // longer); the port's descriptor and rings go once they have ended, so one that has not
  // after the limit is said and still waited for.
  WORKTHREADBASE* both[] = {&readthread, &writethread};
  WORKTHREADBASE::endeventually(both, 2, threadendlimit());
  if (threads != nullptr)
    for (WORKTHREADBASE* t : both) threads->remove(t);
}

bool SERIALPORT::write(const void* bytes, uint32_t count) {
  if (count == 0) return true;
  if (!txbuffer) return false;
  const uint32_t head = txhead.load(std::memory_order_relaxed);
  const uint32_t tail = txtail.load(std::memory_order_acquire);
  int64_t free = int64_t(tail) - int64_t(head) - 1;
  if (free < 0) free += txsize;
  if (count > free) return false;
  const auto* in = static_cast<const uint8_t*>(bytes);
  const uint32_t first = count < txsize - head ? count : txsize - head;
  std::memcpy(&txbuffer[head], in, first);
  uint32_t next = head + first == txsize ? 0 : head + first;
  if (first < count) {
    std::memcpy(&txbuffer[0], in + first, count - first);
    next = count - first;
  }
  // Published before the wake flag is looked at: the writer clears the flag before its last
  // look at the head, so either it sees these bytes or this write wakes it.
  txhead.store(next, std::memory_order_seq_cst);
  if (!wakepending.exchange(true, std::memory_order_seq_cst)) writewake.set();
  return true;
}

uint8_t SERIALPORT::readbyte() {
  const uint32_t tail = rxtail.load(std::memory_order_relaxed);
  if (!rxbuffer || rxhead.load(std::memory_order_acquire) == tail) {
    tracechan0("Serial illegal read");
    return 0xFF;
  }
  const uint8_t b = rxbuffer[tail];
  rxtail.store(tail + 1 == rxsize ? 0 : tail + 1, std::memory_order_release);
  return b;
}

void SERIALPORT::received(const uint8_t* bytes, int count) {
  uint32_t head = rxhead.load(std::memory_order_relaxed);
  const uint32_t tail = rxtail.load(std::memory_order_acquire);
  for (int i = 0; i < count; i++) {
    const uint32_t next = head + 1 == rxsize ? 0 : head + 1;
    if (next == tail) break;  // full: the rest is dropped, unread bytes are kept
    rxbuffer[head] = bytes[i];
    head = next;
  }
  rxhead.store(head, std::memory_order_release);
}

unsigned SERIALPORT::reader(WORKTHRD* thread) {
  uint8_t buffer[READ_CHUNK];
  int lasterror = 0;  // an error repeating every cycle (a hung-up line) is traced once
  while (!thread->stoprequested()) {
    if (!isenabled()) {
      if (thread->stopevent()->wait(PACING_MS)) break;
      continue;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(PACING_MS));
    if (ready <= 0 || thread->stoprequested()) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      received(buffer, int(n));
      lasterror = 0;
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      if (errno != lasterror) tracechan0("Serial read error %s %d", name(), errno);
      lasterror = errno;
      if (thread->stopevent()->wait(PACING_MS)) break;
    } else if (n == 0 || (p.revents & (POLLHUP | POLLERR)) != 0) {
      if (thread->stopevent()->wait(PACING_MS)) break;
    }
  }
  return 0;
}

bool SERIALPORT::sendpiece(WORKTHRD* thread, const uint8_t* bytes, uint32_t count) {
  uint32_t sent = 0;
  while (sent < count) {
    const ssize_t n = ::write(fd, bytes + sent, count - sent);
    if (n > 0) {
      sent += uint32_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      tracechan0("Serial write error %s %d", name(), errno);
      return true;  // the piece is not sent again
    }
    // The device's queue is full: wait until it takes more, a stop ends the wait.
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, int(PACING_MS));
    if (thread->stoprequested()) return false;
    if ((p.revents & (POLLHUP | POLLERR)) != 0) {
      tracechan0("Serial write failed %s %d [%d]", name(), int(sent), int(count));
      return true;
    }
  }
  return true;
}

unsigned SERIALPORT::writer(WORKTHRD* thread) {
  plat::EVENT* events[] = {thread->stopevent(), &writewake};
  for (;;) {
    if (plat::waitany(events, 2, PACING_MS) == 0) return 0;
    wakepending.store(false, std::memory_order_seq_cst);
    while (isenabled()) {
      const uint32_t head = txhead.load(std::memory_order_seq_cst);
      const uint32_t tail = txtail.load(std::memory_order_relaxed);
      if (head == tail) break;
      // One piece up to the head, or up to the end of the buffer when the data wraps.
      const uint32_t end = head > tail ? head : txsize;
      if (!sendpiece(thread, &txbuffer[tail], end - tail)) return 0;
      txtail.store(end == txsize ? 0 : end, std::memory_order_release);
    }
  }
}

// ---- STDSERIALPORT ----

struct STDSERIALPORT::SAVED {
  termios settings;
};

STDSERIALPORT::STDSERIALPORT() = default;
STDSERIALPORT::~STDSERIALPORT() { close(); }

bool STDSERIALPORT::open(const char* name, int rate, uint32_t receivesize,
                         uint32_t transmitsize, THREADLIST& list) {
  if (fd >= 0) return false;  // open already
  if (!prepare(name, rate, receivesize, transmitsize)) return false;
  ASTRING path;
  if (!serialdevicepath(name, path)) {
    tracechan0("Serial open failed %s %d", name != nullptr ? name : "", ENOENT);
    return false;
  }
  const int d = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (d < 0) {
    tracechan0("Serial open failed %s %d", name, errno);
    return false;
  }
  // Exclusive: a second open of the device is refused (EBUSY) until this one closes.
  auto fail = [&](int error) {
    tracechan0("Serial open failed %s %d", name, error);
    ::close(d);
    return false;
  };
  termios t{};
  if (::tcgetattr(d, &t) != 0) return fail(errno);
  if (::ioctl(d, TIOCEXCL) != 0) return fail(errno);
  // TIOCEXCL does not hold against a privileged opener: the lock does, among our ports.
  if (::flock(d, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? EBUSY : errno);
  saved = std::make_unique<SAVED>();
  saved->settings = t;

  ::cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CREAD | CLOCAL;
  switch (bytesize) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  if (stopbits != 0) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  const RATE* r = rateof(baud);
  if (r != nullptr && r->constant != 0) {
    ::cfsetispeed(&t, r->constant);
    ::cfsetospeed(&t, r->constant);
  }
  if (::tcsetattr(d, TCSANOW, &t) != 0) {
    const int error = errno;
    ::tcsetattr(d, TCSANOW, &saved->settings);
    saved.reset();
    return fail(error);
  }
  if (r != nullptr && r->constant == 0 && !setarbitraryrate(d, baud)) {
    const int error = errno;
    ::tcsetattr(d, TCSANOW, &saved->settings);
    saved.reset();
    return fail(error);
  }
  fd = d;
  // The threads start only after the line is set: started earlier, the reader could take
  // bytes at the device's old speed and framing, and a line that cannot be set would leave
  // two threads to stop for a port that never opened.
  // DTR and RTS up; a device without modem lines (a pseudo-terminal) refuses, which is
  // fine.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &lines);
  if (!startthreads(list)) {
    tracechan0("Serial open failed %s %d", name, EAGAIN);
    close();
    return false;
  }
  return true;
}

void STDSERIALPORT::close() {
  setenabled(false);
  stopthreads();
  if (fd < 0) return;
  setdtr(false);
  if (saved) ::tcsetattr(fd, TCSANOW, &saved->settings);
  ::tcflush(fd, TCIOFLUSH);
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
  fd = -1;
  saved.reset();
}

bool STDSERIALPORT::setdtr(bool on) {
  if (fd < 0) return false;
  int line = TIOCM_DTR;
  return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0;
}
