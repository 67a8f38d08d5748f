/*
 * Sends data over a socket in as many pieces as the kernel accepts, and switches a socket's
 * blocking mode. Both public sends go through one loop, which makes a first attempt and then
 * alternates a timed wait with another attempt on the remaining bytes. The retry wait is shared by
 * all threads, so a change applies from the next wait on.
 */
#include "foundation/netsend.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>

#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "foundation/workthread.h"
#include "platform/event.h"

namespace {

std::atomic<uint32_t> retrywaitms{1000};

bool bufferfull(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

// The retry loop of both sends; limit 0 or below: none.
int sendloop(int socket, const char* data, int length, int flags, const sockaddr* address,
             socklen_t addresslength, int64_t limit, bool datagram, int* unsent) {
  flags |= MSG_NOSIGNAL;
  auto sendrest = [&](const char* from, int count) -> int {
    ssize_t r = address ? ::sendto(socket, from, size_t(count), flags, address, addresslength)
                        : ::send(socket, from, size_t(count), flags);
    return static_cast<int>(r);
  };
  int64_t begin = perfcounter();
  // A negative length counts as 0; one send of zero bytes is still made.
  int remaining = length < 0 ? 0 : length;
  const char* rest = data;
  int result = sendrest(rest, remaining);
  if (result > 0) {
    rest += result;
    remaining -= result;
  }
  // Set before the early returns, so a hard error also reports its unsent bytes.
  if (unsent != nullptr) *unsent = remaining;
  if (remaining <= 0) return result;
  if (result < 0 && !bufferfull(errno)) return -1;

  plat::EVENT never(true, false);  // a wait that only times out
  while (remaining > 0) {
    // Tested only before a wait: with 1000 ms waits, a 1.5 s limit ends after about 2 s.
    if (limit > 0 && perfcounter() - begin > limit) break;
    never.wait(retrywaitms.load(std::memory_order_relaxed));
    if (datagram)
      tracechan0("sendto retry %d/%d", remaining, length);
    else
      tracechan0("send retry %d/%d", remaining, length);
    result = sendrest(rest, remaining);
    if (result < 0 && !bufferfull(errno)) break;
    if (result > 0) {
      rest += result;
      remaining -= result;
    }
    if (unsent != nullptr) *unsent = remaining;
    if (corecloses()) break;
  }
  // The last send's result, not the total: 1000 bytes sent as 600 and 400 give 400.
  return result;
}

}  // namespace

int sendtoretry(int socket, const void* data, int length, int flags, const sockaddr* address,
                socklen_t addresslength) {
  return sendloop(socket, static_cast<const char*>(data), length, flags, address,
                  addresslength, -1, true, nullptr);
}

int sendretry(int socket, const void* data, int length, int flags, int64_t limit, int* unsent) {
  return sendloop(socket, static_cast<const char*>(data), length, flags, nullptr, 0, limit,
                  false, unsent);
}

void setsocketblocking(int socket, bool blocking) {
  int f = ::fcntl(socket, F_GETFL, 0);
  // A failed read gives -1, which written back would set every flag.
  if (f < 0) return;
  ::fcntl(socket, F_SETFL, blocking ? (f & ~O_NONBLOCK) : (f | O_NONBLOCK));
}

uint32_t setsendretrywait(uint32_t ms) { return retrywaitms.exchange(ms); }
