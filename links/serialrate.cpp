// Baud rates that have no termios constant, through the kernel's arbitrary-rate call
// (TCSETS2 with BOTHER). Kept apart: the kernel's termios header cannot share a translation
// unit with the C library's.
#include <asm/termbits.h>
#include <sys/ioctl.h>

// Sets both speeds of the open terminal to rate; false when the device refuses it.
bool setarbitraryrate(int fd, int rate) {
  struct termios2 t;
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~CBAUD;
  t.c_cflag |= BOTHER;
  t.c_cflag &= ~(CBAUD << IBSHIFT);
  t.c_cflag |= BOTHER << IBSHIFT;
  t.c_ispeed = static_cast<speed_t>(rate);
  t.c_ospeed = static_cast<speed_t>(rate);
  return ::ioctl(fd, TCSETS2, &t) == 0;
}
