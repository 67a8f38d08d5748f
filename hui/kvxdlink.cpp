/*
 * Carries framed MIDI bytes over one TCP socket shared by several threads, and cuts the received
 * stream back into frames. Send and Receive borrow the descriptor through Acquire and give it back
 * with Release, so the slot mutex is never held while they wait on the network. Close relies on
 * that count of borrowers to know when the descriptor can go. Connect builds its socket privately
 * and publishes it only once it is connected, raising the generation so that results can be
 * matched to a connection.
 */
#include "hui/kvxdlink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/trace.h"
#include "hui/huiclock.h"
#include "platform/netif.h"

namespace {

constexpr int MINFRAME = 4;        // FD, unit, two MIDI bytes
constexpr int CONNECTSLICEMS = 100;

}  // namespace

void KVXDFRAMER::Reset() {
  length = 0;
  overlong = false;
}

void KVXDFRAMER::Corrupt(int position) {
  tracechan2("Received corrupted MIDI msg i=%d line #%d - \n MsgLen = %d", position, __LINE__, length);
  for (int i = 0; i < length; ++i) tracechan2("Received corrupted MIDI msg byte #%d = %x", i, frame[i]);
}

// State lives in length and overlong, so a frame may be split over calls at any byte. Example: FD
// 82 3C 40 FF stores four bytes, then FF hands the sink unit 2 with 3C 40 and length 2. The sink
// gets a pointer into the frame buffer, which the next frame overwrites.
void KVXDFRAMER::Feed(const uint8_t* bytes, int n, IKVXDFRAMES& sink) {
  for (int i = 0; i < n; ++i) {
    uint8_t b = bytes[i];
    if (b == KVXD_FRAMESTART) {
      if (length > 0) tracechan2("Received corrupted MIDI msg i=%d line #%d", i, __LINE__);
      overlong = false;
      frame[0] = b;
      length = 1;
    } else if (overlong) {
      continue;  // the rest of an over-long frame, up to the next FD
    } else if (b == KVXD_FRAMEEND) {
      // An FF with nothing collected is ignored without a trace.
      if (length == 0) continue;
      // FF is never stored, so the length counts FD, the unit byte and the MIDI bytes. Stray bytes
      // that arrive with no FD before them are collected too, and the frame[0] test rejects them
      // here.
      if (length >= MINFRAME && frame[0] == KVXD_FRAMESTART && frame[1] >= KVXD_UNITBASE &&
          frame[1] <= KVXD_UNITBASE + 4)
        sink.KvxdFrame(frame[1] & 0x0F, frame + 2, length - 2);
      else
        Corrupt(i);
      length = 0;
    } else if (length == KVXD_BUFFERSIZE) {
      // Reached only when one more data byte arrives at a full buffer; a frame of exactly 4096
      // stored bytes followed by FF still passes.
      tracechan2("KVXD frame longer than %d bytes dropped", KVXD_BUFFERSIZE);
      length = 0;
      overlong = true;
    } else {
      frame[length++] = b;
    }
  }
}

KVXDLINK::~KVXDLINK() { Close(); }

int KVXDLINK::Acquire(uint64_t* gen) {
  std::lock_guard<std::mutex> g(slotmutex);
  // Refusing newcomers while closing means users can only fall, so the wait in Close can end.
  if (fd < 0 || closing) return -1;
  ++users;
  if (gen) *gen = generation;
  return fd;
}

void KVXDLINK::Release() {
  std::lock_guard<std::mutex> g(slotmutex);
  --users;
  released.notify_all();
}

uint64_t KVXDLINK::Generation() {
  std::lock_guard<std::mutex> g(slotmutex);
  return generation;
}

bool KVXDLINK::IsOpen() {
  std::lock_guard<std::mutex> g(slotmutex);
  return fd >= 0 && !closing;
}

void KVXDLINK::Close() {
  std::unique_lock<std::mutex> g(slotmutex);
  // Both waits give up the mutex, which lets Release and the other closer get in.
  released.wait(g, [this] { return !closing; });  // a close under way ends first
  if (fd < 0) return;
  closing = true;
  int old = fd;
  ::shutdown(old, SHUT_RDWR);
  // Closing earlier would free the descriptor number for reuse while another thread still polls or
  // reads it.
  released.wait(g, [this] { return users == 0; });
  ::close(old);
  fd = -1;
  closing = false;
  released.notify_all();
}

bool KVXDLINK::Connect(const char* address, uint16_t port, uint32_t timeoutms) {
  tracechan2(". Load WinSock\n");
  tracechan2(". Create the socket\n");
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) {
    tracechan2("ERROR: socket() failed; \n");
    return false;
  }
  tracechan2(". Socket Created\n");
  tracechan2(". Resolve the recipient's IP address\n");
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  bool ok = port != 0 && address && inet_pton(AF_INET, address, &to.sin_addr) == 1;
  // The connection leaves from the configured local address (any by default), never from
  // another one.
  static std::atomic<bool> saidbind{false};
  if (ok && !plat::sendfrombindaddress(s, "DAW link", false, saidbind)) ok = false;
  if (ok) {
    tracechan2(". connect to the recipient\n");
    int r = ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
    if (r != 0 && errno == EINPROGRESS) {
      // the attempt may take its time, in slices so that a HUI stop ends it
      ok = false;
      // Time is counted in whole slices: a timeout of 250 allows three, up to about 300 ms. An
      // interrupted poll counts as a full slice.
      for (uint32_t waited = 0; waited < timeoutms && !HuiStopping(); waited += CONNECTSLICEMS) {
        pollfd p{s, POLLOUT, 0};
        int n = ::poll(&p, 1, CONNECTSLICEMS);
        if (n < 0 && errno != EINTR) break;
        if (n > 0) {
          int error = 0;
          socklen_t len = sizeof error;
          // Writable only means the attempt has finished; SO_ERROR tells whether it succeeded.
          ok = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
          break;
        }
      }
    } else {
      ok = r == 0;
    }
  }
  if (!ok) {
    tracechan2("ERROR: connect() failed: \n");
    ::close(s);
    return false;
  }
  int flags = ::fcntl(s, F_GETFL);
  ::fcntl(s, F_SETFL, flags & ~O_NONBLOCK);
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  Close();  // a connection still open gives way to the new one
  std::unique_lock<std::mutex> g(slotmutex);
  released.wait(g, [this] { return !closing; });
  if (fd >= 0) {  // another Connect won meanwhile: this one gives way
    g.unlock();
    ::close(s);
    return true;
  }
  // Descriptor and generation change under one lock, so Acquire always returns a matching pair.
  fd = s;
  ++generation;
  return true;
}

int KVXDLINK::Send(const uint8_t* frame, int length) {
  SCOPEDLOCK hold(sendlock);
  int s = Acquire(nullptr);
  if (s < 0) return -1;
  int sent = 0;
  while (sent < length) {
    ssize_t r = ::send(s, frame + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The limit applies to each stall, not the whole frame: any bytes accepted start a new wait.
      const uint32_t waitms = sendwaitms.load(std::memory_order_relaxed);
      pollfd p{s, POLLOUT, 0};
      int n;
      do n = ::poll(&p, 1, static_cast<int>(waitms));
      while (n < 0 && errno == EINTR);
      if (n != 0) continue;  // room, or an error the send reports
      trace("KVXD took no data within %s; the link is shut down", LIMITTEXT(waitms).text());
      ::shutdown(s, SHUT_RDWR);
      // Part of the frame may already have gone out; after the shutdown no later frame can follow
      // that fragment on this connection.
      sent = -1;
      break;
    }
    if (r <= 0) {
      sent = -1;
      break;
    }
    sent += static_cast<int>(r);
  }
  Release();
  return sent;
}

int KVXDLINK::Receive(uint8_t* buffer, int size, uint32_t waitms, uint64_t* gen) {
  // On NOSOCKET the caller's generation variable is left unwritten.
  int s = Acquire(gen);
  if (s < 0) return NOSOCKET;
  pollfd p{s, POLLIN, 0};
  int n = ::poll(&p, 1, static_cast<int>(waitms));
  int result;
  if (n == 0 || (n < 0 && errno == EINTR)) {
    result = IDLE;
  } else if (n < 0) {
    result = -1;
  } else {
    ssize_t r = ::recv(s, buffer, static_cast<size_t>(size), 0);
    result = r < 0 && errno == EINTR ? IDLE : static_cast<int>(r);
  }
  // Release locks and notifies, which may change errno before the caller reads it.
  int saved = errno;
  Release();
  errno = saved;
  return result;
}
