// The stop signals' pipe.
#include "app/stopsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Read end first, then write end; -1 marks no pipe, so a later install tries again and taking
// yields 0.
int pipeends[2] = {-1, -1};

void onstopsignal(int signal) {
  // The write may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  // A full pipe drops the number: one waiting signal is enough to stop.
  [[maybe_unused]] ssize_t written = ::write(pipeends[1], &number, 1);
  errno = saved;
}

}  // namespace

int installstopsignals() {
  if (pipeends[0] >= 0) return pipeends[0];
  if (::pipe2(pipeends, O_NONBLOCK | O_CLOEXEC) != 0) {
    pipeends[0] = pipeends[1] = -1;
    return -1;
  }
  struct sigaction action = {};
  action.sa_handler = onstopsignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  return pipeends[0];
}

int takestopsignal() {
  if (pipeends[0] < 0) return 0;
  unsigned char number = 0;
  // On an empty pipe the non-blocking read returns -1, giving the 0 that ends a draining loop.
  return ::read(pipeends[0], &number, 1) == 1 ? number : 0;
}
