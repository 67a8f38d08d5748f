// The port offset of every test that starts a console or binds the console's ports.
//
// A console and its peers use a fixed set of ports, all moved by one offset
// (KVX_NET_PORTOFFSET). Tests run side by side with each other, with the tests of another
// clone and with consoles that people started (scripts/run), and the moved ports lie in the
// ephemeral range, where any connection's local end can sit. So an offset is taken only when
//  - no other process of the user holds it: each port has a lock file in one folder shared by
//    the tests and scripts/run ("/tmp/kvx-ports-<uid>/<port>.lock", flock), taken for every
//    port of the block and held until this process ends (the file says "<pid> <program>", so
//    that scripts/run, started by the test, counts the test's hold as its own), and
//  - every port of the block can be bound now, UDP and TCP, on every address.
// A block found so is this process's for its life: the next test of the process gets the same
// offset back when its ports are still free, or another one. When a console's bind at its
// start still fails (a program took a port after the check), the test takes another().
//
// Threads: any; the held blocks are guarded by one lock.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace testports {

// Every fixed port of a console and of the peers it talks to.
inline constexpr int CONSOLEPORTS[] = {
    7010,  7011,                // mic preamps: their commands, their reports
    9000,  9010,  9020,         // a panel unit's strip pictures, touch screen, command service
    36880,                      // video player
    47525, 47526, 47527, 47528, // engine discovery, console input and panel units, discovery
    47585,                      // the DAW's MIDI service
    51654, 51655, 51656,        // soft recorder displays
    51950, 51951,               // graphic consoles
    52222,                      // extension bay
    55766,                      // host announcements
};
// Offsets keep every port in 1024..65535. A multiple of 100 from 0 to 4900 is left to the
// consoles people start with scripts/run, which try those first.
inline constexpr int LOWEST = 1024 - 7010;
inline constexpr int HIGHEST = 65535 - 55766;

// How many offsets a start tries before it fails: a bind that fails after the check is rare,
// but on a machine busy with loopback connections a local end may take a port of the next
// offset too.
inline constexpr int STARTS = 5;

inline std::string lockfolder() { return "/tmp/kvx-ports-" + std::to_string(::getuid()); }

// True when a socket of the kind can be bound to the port on every address now (a TCP one with
// SO_REUSEADDR and listening, as the console's own listeners; a closing connection holds
// nothing).
inline bool bindable(int type, int port) {
  const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  if (type == SOCK_STREAM) {
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(uint16_t(port));
  const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  (type != SOCK_STREAM || ::listen(s, 1) == 0);
  ::close(s);
  return ok;
}

// Every port of the block moved by the offset can be bound, UDP and TCP.
inline bool blockfree(int offset) {
  for (int fixed : CONSOLEPORTS)
    if (!bindable(SOCK_DGRAM, fixed + offset) || !bindable(SOCK_STREAM, fixed + offset)) return false;
  return true;
}

// Writes "<pid> <program>" of this process into a port's lock file; false when it could not.
inline bool nameholder(int fd) {
  char comm[64] = "?";
  if (FILE* f = std::fopen("/proc/self/comm", "r")) {
    if (std::fgets(comm, sizeof comm, f) == nullptr) comm[0] = 0;
    std::fclose(f);
  }
  const std::string who = std::to_string(::getpid()) + " " + comm;
  return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, who.data(), who.size(), 0) == ssize_t(who.size());
}

// The lock of one port, taken without waiting; its descriptor, or -1 when another process
// holds it. The file then says who holds it.
inline int lockport(int port) {
  std::error_code ec;
  std::filesystem::create_directories(lockfolder(), ec);
  const std::string path = lockfolder() + "/" + std::to_string(port) + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  // (the lock holds without the text; scripts/run then counts it as another process's)
  nameholder(fd);
  return fd;
}

struct HELD {
  std::mutex lock;
  std::vector<int> slots;        // the offset each slot of the process uses now
  std::vector<int> descriptors;  // every lock taken, kept open until the process ends
};
inline HELD& held() {
  static HELD* h = new HELD;  // never destroyed: the locks last to the process's end
  return *h;
}

// Takes the locks of every port of the block and checks them free; true with the locks'
// descriptors added to fds (closing them lets the block go), false with none taken.
inline bool tryblock(int offset, std::vector<int>& fds) {
  if (offset < LOWEST || offset > HIGHEST) return false;
  // Quick look first: most blocks that fail, fail here without touching the lock files.
  if (!blockfree(offset)) return false;
  std::vector<int> taken;
  for (int fixed : CONSOLEPORTS) {
    const int fd = lockport(fixed + offset);
    if (fd < 0) break;
    taken.push_back(fd);
  }
  // Free again once locked: a process that bound a port between the look and the locks.
  if (taken.size() == std::size(CONSOLEPORTS) && blockfree(offset)) {
    fds.insert(fds.end(), taken.begin(), taken.end());
    return true;
  }
  for (int fd : taken) ::close(fd);
  return false;
}

// `count` blocks `step` apart (offset, offset + step, ...) not held by anyone, their locks
// taken and every port free; the first offset, 0 when none was found in many tries (the test
// then fails on its first bind, saying which port). Caller holds the lock.
inline int claimblocks(HELD& h, int count, int step) {
  static std::mt19937 pick(std::random_device{}() ^ unsigned(::getpid()));
  std::uniform_int_distribution<int> range(LOWEST, HIGHEST - (count - 1) * step);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int offset = range(pick);
    bool people = false;
    for (int n = 0; n < count; ++n) {
      const int o = offset + n * step;
      people = people || (o >= 0 && o <= 4900 && o % 100 == 0);
    }
    if (people) continue;
    std::vector<int> taken;
    int n = 0;
    while (n < count && tryblock(offset + n * step, taken)) ++n;
    if (n == count) {
      h.descriptors.insert(h.descriptors.end(), taken.begin(), taken.end());
      return offset;
    }
    for (int fd : taken) ::close(fd);
  }
  return 0;
}
inline int claimblock(HELD& h) { return claimblocks(h, 1, 0); }

// The offset of the slot (a test needs a second one for a second console beside the first),
// taken at a test's start: the one the slot had when every port of it is still free, else a
// new block.
inline int claim(size_t slot = 0) {
  HELD& h = held();
  std::lock_guard<std::mutex> g(h.lock);
  if (h.slots.size() <= slot) h.slots.resize(slot + 1, 0);
  int& offset = h.slots[slot];
  if (offset == 0 || !blockfree(offset)) offset = claimblock(h);
  return offset;
}

// Offsets `step` apart for a test of consoles that look for their offset themselves, a step
// at a time (scripts/run: a hundred): the first of `count` blocks, every one held.
inline int claimspaced(int count, int step) {
  HELD& h = held();
  std::lock_guard<std::mutex> g(h.lock);
  return claimblocks(h, count, step);
}

// The offset the slot has now, unchecked (its console may be running on it); a claim() when
// it has none yet.
inline int current(size_t slot = 0) {
  {
    HELD& h = held();
    std::lock_guard<std::mutex> g(h.lock);
    if (slot < h.slots.size() && h.slots[slot] != 0) return h.slots[slot];
  }
  return claim(slot);
}

// A new block for the slot: a console's bind at its start failed under the one it had (the
// old one stays held, as a port of it is another program's now).
inline int another(size_t slot = 0) {
  HELD& h = held();
  std::lock_guard<std::mutex> g(h.lock);
  if (h.slots.size() <= slot) h.slots.resize(slot + 1, 0);
  h.slots[slot] = claimblock(h);
  return h.slots[slot];
}

}  // namespace testports
