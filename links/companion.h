// The TCP server side shared by the companion programs' links (soft recorder displays and
// graphic consoles): one client at a time per port, commands ended by ';', sends of
// NUL-ended items under the link's send lock, and the check of the peer's network.
//
// Peers: only a client from an allowed network is served; any other is closed at once and
// traced with its address. The allowed networks are the setting KVX_NET_PEERNETS (a list of
// "a.b.c.d/bits" separated by ',' or blanks); without it, the loopback network and the
// networks of the host's own adapters.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/companions.h"
#include "core/corethreads.h"

class VORTHANE;

// True when a client at the address (network byte order) may be served. Any thread.
// The companion ports take console commands without a login: a host outside the local
// networks must not drive the console.
bool companionpeerallowed(uint32_t address);

// Sends the text and its terminating NUL to the link's client, under its send lock, after
// showing "A=%d %.1024s" (number, text) on the debug window's channel. False without a
// client or when the send failed: an aborted, reset or broken connection clears connected;
// every failure is traced "ext orv send error %d". Any thread.
bool companionsend(COMPANIONSOCKET& link, int channel, int number, const char* text);

// The items of one Out pass for one link, sent in one write: add shows each item on the
// debug window's channel as companionsend does and gathers it with its NUL; flush sends what
// was gathered under the link's send lock, failing as companionsend does (false without a
// client or when the send failed). Gathering more than FLUSHSIZE bytes flushes first. The
// destructor flushes. One thread.
class COMPANIONBATCH {
 public:
  static constexpr size_t FLUSHSIZE = 32768;

  COMPANIONBATCH() = default;
  explicit COMPANIONBATCH(COMPANIONSOCKET& link) : link(&link) {}
  ~COMPANIONBATCH() { flush(); }
  // The link of the items to come (before the first add).
  void setlink(COMPANIONSOCKET& to) { link = &to; }
  COMPANIONBATCH(const COMPANIONBATCH&) = delete;
  COMPANIONBATCH& operator=(const COMPANIONBATCH&) = delete;
  void add(int channel, int number, const char* text);
  bool flush();

 private:
  COMPANIONSOCKET* link = nullptr;
  std::string bytes;
};

// A decimal integer (optional sign) at p, within the 32-bit range; p moves past it. False,
// with p unchanged, when none stands there. The commands' readers skip their blanks first.
bool companionreadint(const char*& p, long& value);

// Splits received bytes into commands at each ';'. The text after the last ';' is kept for
// the next receive while it stays within RECEIVESIZE bytes; a longer one is dropped (traced).
// (A stream link cannot drop it: the rest of that command comes in the next receive.)
// One thread (the link's In thread, or a test).
class COMMANDFRAMER {
 public:
  static constexpr int RECEIVESIZE = 99999;

  // Room for the next receive, and its size.
  char* room() { return buffer + partial; }
  int roomsize() const { return RECEIVESIZE - partial; }
  // Takes length bytes written at room(): calls handle(command) for every command, its ';'
  // replaced by a NUL, in order. A handle that returns bool ends the handling of this
  // receive with false: the whole commands after it are dropped (the unended rest is still
  // kept, it begins the next command of the stream).
  template <class HANDLE>
  void take(int length, HANDLE&& handle) {
    const int total = partial + length;
    buffer[total] = 0;
    partial = 0;
    char* start = buffer;
    char* const end = buffer + total;
    bool handling = true;
    while (start < end) {
      char* stop = static_cast<char*>(memchr(start, ';', size_t(end - start)));
      if (stop == nullptr) break;
      *stop = 0;
      if constexpr (std::is_same_v<decltype(handle(start)), bool>) {
        if (handling) handling = handle(start);
      } else {
        handle(start);
      }
      start = stop + 1;
    }
    keep(start, int(end - start));
  }
  // Copies the bytes in (in receives of at most roomsize) and takes them. Tests and fuzzing.
  template <class HANDLE>
  void feed(const char* data, int length, HANDLE&& handle) {
    while (length > 0) {
      const int n = length < roomsize() ? length : roomsize();
      memcpy(room(), data, size_t(n));
      take(n, handle);
      data += n;
      length -= n;
    }
  }
  void clear() { partial = 0; }
  int kept() const { return partial; }

 private:
  void keep(char* start, int rest);
  char buffer[RECEIVESIZE + 1];
  int partial = 0;
};

// What one companion server serves.
struct COMPANIONSERVER {
  uint16_t fixedport = 0;      // before the port offset; the server adds the index
  bool readyfirst = false;     // wait for the core before the first accept (else after each)
  COMPANIONSOCKET* link = nullptr;
  std::atomic<int64_t>* lasttime = nullptr;  // set to now at accept
  void* context = nullptr;
  // After an accept, on the In thread (the core is ready).
  void (*onaccept)(void* context, int index) = nullptr;
  // One command, on the In thread; false ends the handling of the receive it came in.
  bool (*command)(void* context, int index, char* text) = nullptr;
  // After the connection closed, on the In thread.
  void (*onclose)(void* context, int index) = nullptr;
};

// The body of an In thread: at once makes the socket ("Can't make soft orv server socket
// %d"), binds it to the bind-address setting and fixedport + index moved by the port offset
// ("Can't bind STP receive socket %d %d"), listens (backlog 2) and sets the link's listening
// mark, so a client that connects while the core is still starting waits in the backlog
// instead of being refused. With readyfirst it then waits for the core before the first
// accept; else each accepted client waits for it before its commands are read. Until the
// core closes or the stop: accepts a client from an allowed network (receive buffer 2000000
// bytes, no-delay), serves it until it closes, fails or connected is cleared, and closes it.
// Returns 0 after the stop, 1 when the socket could not be made or bound. The role's thread.
unsigned runcompanionserver(const ROLECALL& call, const COMPANIONSERVER& server);

// The core's hierarchy and network are ready. Any thread.
bool companionready(VORTHANE& core);
// Waits until companionready, in waits of ms milliseconds on the stop event; false on stop.
bool companionwaitready(const ROLECALL& call, uint32_t ms = 1000);
