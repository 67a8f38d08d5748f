/*
 * Passes messages through non-blocking Unix datagram sockets; reader and writer meet because both
 * derive the socket file from the name with mailslotpath. create binds the socket and notes the
 * file's device and inode, which close compares before it removes the file. Writers keep nothing
 * open: mailslotwrite makes a socket for each message and closes it again.
 */
#include "platform/mailslot.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/runtime.h"

namespace plat {

namespace {

constexpr char SLOTPREFIX[] = "\\\\.\\mailslot\\";

bool fillsockaddr(const std::string& path, sockaddr_un& addr) {
  memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // An empty path is how a name that does not map arrives here. The >= leaves room for the ending
  // NUL.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

int newdgramsocket() { return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

}  // namespace

std::string mailslotpath(const char* name) {
  if (!name) return {};
  size_t n = strlen(name);
  size_t prefix = sizeof SLOTPREFIX - 1;
  if (n >= prefix && strncasecmp(name, SLOTPREFIX, prefix) == 0) name += prefix;
  if (!*name) return {};
  std::string mapped = "mailslot.";
  for (const char* p = name; *p; ++p) {
    // isalnum and tolower are undefined for negative values, which a plain char above 127 could
    // be.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\' || c == '/')
      mapped += '.';
    else if (isalnum(c) || c == '.' || c == '-' || c == '_')
      mapped += static_cast<char>(tolower(c));
    else
      return {};
  }
  std::string folder = runtimefolder();
  if (folder.empty()) return {};
  std::string path = folder + "/" + mapped;
  if (path.size() >= sizeof(sockaddr_un::sun_path)) return {};
  return path;
}

bool MAILSLOT::create(const char* name) {
  close();
  std::string p = mailslotpath(name);
  sockaddr_un addr;
  if (!fillsockaddr(p, addr)) return false;
  int s = newdgramsocket();
  if (s < 0) return false;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EADDRINUSE) {
      ::close(s);
      return false;
    }
    // Someone's socket file: refused connection means its owner is gone.
    int probe = newdgramsocket();
    // connect must come right before the errno test. If it succeeds, a live owner is listening;
    // any error but a refusal also leaves the file alone.
    bool stale = probe >= 0 &&
                 ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
                 errno == ECONNREFUSED;
    if (probe >= 0) ::close(probe);
    if (!stale || ::unlink(p.c_str()) != 0 ||
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(s);
      return false;
    }
  }
  struct stat st;
  if (::stat(p.c_str(), &st) == 0) {
    // Identifies the file just bound, since another process may later put its own under the same
    // path.
    dev = st.st_dev;
    ino = st.st_ino;
  }
  fd = s;
  path = p;
  return true;
}

void MAILSLOT::close() {
  if (fd < 0) return;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino)
    ::unlink(path.c_str());
  ::close(fd);
  fd = -1;
  path.clear();
}

int MAILSLOT::read(void* buffer, size_t size) {
  if (fd < 0) return -1;
  // MSG_TRUNC makes recv return the message's full length even when the buffer is smaller: 300
  // bytes read into 256 return 300, which the size test below catches.
  ssize_t n = ::recv(fd, buffer, size, MSG_TRUNC | MSG_DONTWAIT);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  if (static_cast<size_t>(n) > size) return -1;  // cut by the kernel: dropped whole
  return static_cast<int>(n);
}

long mailslotwrite(const char* name, const void* data, size_t length) {
  sockaddr_un addr;
  if (!fillsockaddr(mailslotpath(name), addr)) return 0;
  int s = newdgramsocket();
  if (s < 0) return -1;
  ssize_t n = ::sendto(s, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
                       sizeof addr);
  // Saved first because close may change errno.
  int err = errno;
  ::close(s);
  if (n >= 0) return n;
  // No socket file, or one whose owner has gone, both mean that nobody reads the slot.
  return err == ENOENT || err == ECONNREFUSED ? 0 : -1;
}

}  // namespace plat
