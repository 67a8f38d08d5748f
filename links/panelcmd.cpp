// The panel controllers' command link: CPanelSocket and CPanel.
#include "links/panelcmd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/trace.h"
#include "platform/netif.h"
#include "platform/ticks.h"

PANELCMDHOOKS panelcmdhooks;

namespace {

constexpr const char* FLASHDEVICE = "/dev/mtd1";

// Two characters per byte value.
struct HEXTABLE {
  char pairs[256][2];
  constexpr HEXTABLE() : pairs() {
    constexpr char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; i++) {
      pairs[i][0] = digits[i >> 4];
      pairs[i][1] = digits[i & 15];
    }
  }
};
constexpr HEXTABLE hextable;

// The texts of a pass, by kind.
struct FLASHTEXTS {
  const char* killpan;
  const char* cannotopen;
  const char* command;
  const char* nosocket;
  const char* notissued;
  const char* chunk;
  const char* readerror;
  const char* senderror;
  const char* loopdone;
  const char* resulterror;  // null: not traced
  const char* result;
  const char* closing;
};
constexpr FLASHTEXTS programtexts = {
    "[ProgramMain - could not execute killpan]",
    "[ProgramMain - can not open %s]",
    "FLASHWRITE %s %d\n",
    "[ProgramMain - can not create socket]",
    "[ProgramMain - can not issue program command]",
    "[ProgramMain - READ pos:%d n:%d]",
    "[ProgramMain - READ ERROR]",
    "[ProgramMain - send ERROR %d]",
    "[ProgramMain - Programming loop done]",
    nullptr,
    "[ProgramMain - result:%s",
    "PRINT Programming Complete\n",
};
constexpr FLASHTEXTS verifytexts = {
    "[VerifyMain - could not execute killpan]",
    "[VerifyMain - Verify can not open %s\n",
    "FLASHVERIFY %s %d\n",
    "[VerifyMain - can not create socket]",
    "[VerifyMain - can not issue verify command]",
    "[VerifyMain - READ pos:%d n:%d]",
    "[VerifyMain - Verify READ ERROR]",
    "[VerifyMain - Verify send ERROR %d]",
    "[VerifyMain - Verify loop done]",
    "[VerifyMain - Verify result receive ERROR]",
    "[VerifyMain - Verify result:%s\n",
    "PRINT Verify Complete\n",
};

// The trace format is chosen from the table above, never from outside input.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <class... ARGS>
void trace3(const char* format, ARGS... args) {
  tracechan3(format, args...);
}
#pragma GCC diagnostic pop

}  // namespace

void hextext(const uint8_t* data, int n, char* out) {
  for (int i = 0; i < n; i++) {
    std::memcpy(out, hextable.pairs[data[i]], 2);
    out += 2;
  }
}

void firmwareword(const char* reply, char* out, int size) {
  if (out == nullptr || size <= 0) return;
  out[0] = 0;
  if (reply == nullptr) return;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  const char* p = reply;
  while (*p && !blank(*p)) p++;
  while (*p == ' ' || *p == '\t') p++;
  int n = 0;
  while (p[n] && !blank(p[n]) && n < size - 1) n++;
  std::memcpy(out, p, size_t(n));
  out[n] = 0;
}

// ---- CPanelSocket ----

CPanelSocket::~CPanelSocket() { Close(); }

bool CPanelSocket::Connect(uint32_t to) {
  Close();
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (s < 0) return false;
  peer = to;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = to;
  a.sin_port = htons(plat::netport(PORT_PANELCOMMAND));
  // From the configured local address (any by default), never from another one.
  static std::atomic<bool> saidbind{false};
  if (!plat::sendfrombindaddress(s, "Panel commands", false, saidbind)) {
    ::close(s);
    errno = EADDRNOTAVAIL;
    return false;
  }
  int r = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (r != 0 && errno == EINPROGRESS) {
    // The wait for the connection: until the socket is writable, at most connectms.
    pollfd p{s, POLLOUT, 0};
    const int ready = ::poll(&p, 1, int(panelcmdhooks.connectms));
    int error = 0;
    socklen_t length = sizeof error;
    if (ready == 1 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
      r = 0;
    else
      errno = ready == 0 ? ETIMEDOUT : (error ? error : errno);
  }
  if (r != 0) {
    const int err = errno;
    ::close(s);
    errno = err;
    return false;
  }
  const int flags = ::fcntl(s, F_GETFL);
  ::fcntl(s, F_SETFL, flags & ~O_NONBLOCK);
  handle = s;
  open = 1;
  return true;
}

void CPanelSocket::Close() {
  if (open == 0) return;
  ::close(handle);
  handle = -1;
  open = 0;
}

// Waits up to ms for the socket to be ready for events; false, traced with what, when the
// time ran out first.
bool CPanelSocket::waitready(short events, uint32_t ms, const char* what) {
  for (;;) {
    pollfd p{handle, events, 0};
    const int ready = ::poll(&p, 1, int(ms));
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 0) return true;  // ready, or an error the call itself reports
    char dotted[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = peer;
    inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    tracechan3("[Panel %s %s within %s]", dotted, what, LIMITTEXT(ms).text());
    errno = ETIMEDOUT;
    return false;
  }
}

int CPanelSocket::Receive(char* buffer, int size) {
  if (open == 0 || size <= 0) return -1;
  if (!waitready(POLLIN, replywait, "sent no reply")) return -1;
  for (;;) {
    const ssize_t n = ::recv(handle, buffer, size_t(size), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : int(n);
  }
}

int CPanelSocket::Send(const char* data, int length) {
  if (open == 0 || length < 0) return -1;
  int sent = 0;
  while (sent < length) {
    const ssize_t n = ::send(handle, data + sent, size_t(length - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!waitready(POLLOUT, panelcmdhooks.sendms, "took no data")) return -1;
      continue;
    }
    if (n <= 0) return -1;
    sent += int(n);
  }
  return sent;
}

// ---- CPanel ----

bool CPanel::SimpleCommand(const char* text, char* reply, int size) {
  tracechan3("[simple command - send:%s]", text);
  CPanelSocket s;
  if (!s.Connect(address)) {
    tracechan3("[simple command - could not create socket");
    return false;
  }
  const int length = int(std::strlen(text));
  if (s.Send(text, length) != length) {
    tracechan3("[simple command - send error]");
    return false;
  }
  if (reply == nullptr || size <= 0) return true;
  const int n = s.Receive(reply, size - 1);
  if (n == 0) {
    reply[0] = 0;
    tracechan3("[simple command - socket closed on us]");
    return false;
  }
  if (n < 0) {
    reply[0] = 0;
    tracechan3("[simple command - socket error]");
    return false;
  }
  reply[n] = 0;
  if (std::strncmp(reply, "OK", 2) != 0) {
    tracechan3("[simple command - bad result:%s]", reply);
    return false;
  }
  return true;
}

bool CPanel::Find(uint32_t to) {
  address = to;
  foundflag = 0;
  if (!SimpleCommand(".\n", nullptr, 0)) return false;
  char reply[PANELREPLY_MAX + 1];
  if (!SimpleCommand("FIRMWARE\n", reply, sizeof reply)) return false;
  firmwareword(reply, firmware, sizeof firmware);
  tracechan3("[Find - firmware:%s]", firmware);
  foundflag = 1;
  return true;
}

const char* CPanel::FirmwareName() { return foundflag ? firmware : nullptr; }

void CPanel::Reboot() {
  if (!foundflag) return;
  SimpleCommand("EXECUTE reboot\n", nullptr, 0);
  tracechan3("[Rebooting]");
  plat::sleepms(panelcmdhooks.rebootms);
  tracechan3("[Reboot]");
}

bool CPanel::keepimage(const char* path, std::atomic<float>* target) {
  if (!foundflag || path == nullptr) return false;
  // A path the record cannot hold is refused whole: cut short it would name another file.
  if (std::strlen(path) >= sizeof imagepath) return false;
  progress = target;
  std::snprintf(imagepath, sizeof imagepath, "%s", path);
  return true;
}

bool CPanel::Program(const char* path, std::atomic<float>* target) {
  return keepimage(path, target) && ProgramMain();
}

bool CPanel::Verify(const char* path, std::atomic<float>* target) {
  return keepimage(path, target) && VerifyMain();
}

bool CPanel::ProgramMain() { return FlashMain(false); }
bool CPanel::VerifyMain() { return FlashMain(true); }

bool CPanel::FlashMain(bool verify) {
  const FLASHTEXTS& t = verify ? verifytexts : programtexts;
  struct stat st {};
  if (!foundflag || ::stat(imagepath, &st) != 0) return false;
  const double total = double(st.st_size);
  auto setprogress = [this](float v) {
    if (progress != nullptr) progress->store(v, std::memory_order_relaxed);
  };

  char reply[PANELREPLY_MAX + 1];
  if (!SimpleCommand("EXECUTE killpan\n", reply, sizeof reply)) trace3(t.killpan);

  bool success = false;
  FILE* file = std::fopen(imagepath, "rb");
  struct stat opened {};
  if (file != nullptr && (::fstat(fileno(file), &opened) != 0 || !S_ISREG(opened.st_mode))) {
    std::fclose(file);  // a folder or a device is no image
    file = nullptr;
  }
  if (file == nullptr) {
    // Without the image nothing is written or compared: the controller is only told the
    // pass is over.
    trace3(t.cannotopen, imagepath);
  } else {
    CPanelSocket s;
    bool ready = s.Connect(address);
    if (!ready) trace3(t.nosocket);
    char command[64];
    const int length = std::snprintf(command, sizeof command, t.command, FLASHDEVICE, 0);
    if (ready && s.Send(command, length) != length) {
      trace3(t.notissued);
      ready = false;
    }
    // Without a connection, or with the write or verify command not delivered, no image
    // goes out: the controller would read the hexadecimal text as command lines. The pass
    // is still ended below, so the controller's panel application is not left stopped.
    if (ready) {
      std::unique_ptr<uint8_t[]> data(new uint8_t[PANELCHUNK]);
      std::unique_ptr<char[]> text(new char[2 * PANELCHUNK]);
      int sent = 0;
      for (;;) {
        const size_t n = std::fread(data.get(), 1, PANELCHUNK, file);
        trace3(t.chunk, sent, int(n));
        if (n > 0) {
          const float now = float(total > 0 ? double(sent) / total * 100.0 : 0.0);
          hextext(data.get(), int(n), text.get());
          if (panelcmdhooks.hexsend != nullptr) panelcmdhooks.hexsend(int(2 * n), now);
          const int out = s.Send(text.get(), int(2 * n));
          if (out != int(2 * n)) {
            trace3(t.senderror, out);
            break;
          }
          setprogress(now);
          sent += int(n);
          continue;
        }
        static const char end[2] = {'.', 0};
        s.Send(end, 2);
        if (std::ferror(file)) {
          trace3(t.readerror);
          break;
        }
        trace3(t.loopdone);
        s.setreplywait(panelcmdhooks.resultms);
        const int r = s.Receive(reply, PANELREPLY_MAX);
        if (r <= 0) {
          if (t.resulterror != nullptr) trace3(t.resulterror);
          break;
        }
        reply[r] = 0;
        trace3(t.result, reply);
        // Like every reply, a good result begins with "OK"; anything else is the controller
        // refusing the pass (a flash that differs from the image, a write that failed).
        if (std::strncmp(reply, "OK", 2) != 0) break;
        setprogress(100.0f);
        success = true;
        break;
      }
    }
    s.Close();
  }
  SimpleCommand(t.closing, reply, sizeof reply);
  if (file != nullptr) std::fclose(file);
  return success;
}
