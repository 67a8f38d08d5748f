// What the core holds for the companion programs that connect to it over TCP: the soft
// recorder displays (up to three, "Remote Orv In %d", "Remote Orv Chan Select %d" and
// "Remote Orv Out") and the graphic consoles (one or two, "Graphic Console In %d" and
// "Graphic Console Out"). The links' bodies (links/softorv.h, links/grclink.h) work on these
// records; the recorder selection behaviour reads the select map.
//
// Threads and locks: a link's client socket is written (set at accept, closed at the end of a
// connection) and every send to it is made under the link's sendlock, so a send never reaches
// a descriptor closed and reused meanwhile. The recorder maps, ranges and active marks are
// written under SOFTORVLINKS::maplock; every entry is atomic, so the Out thread reads them
// without the lock; the recorder-monitor keys read the select map with the ranges under it.
// The pending select is guarded by its display's selectlock. The graphic consoles'
// command-list state is changed under listlock.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/critsect.h"

constexpr int SOFTORV_DISPLAYS = 3;
constexpr int SOFTORV_SECTIONS = 2;
constexpr int SOFTORV_STRIPS = 240;
constexpr int SOFTORV_RANGES = 3;
constexpr int GRC_CONSOLES = 2;

// The connection of one companion: what the server loop and the senders share.
struct COMPANIONSOCKET {
  // The server's socket is bound and listening: a client that connects from now on is
  // queued until it is accepted. Set by the server at its start, cleared when it ends.
  std::atomic<uint8_t> listening{0};
  std::atomic<uint8_t> connected{0};  // a client is connected; cleared to end the connection
  int clientsock = -1;                // under sendlock; -1 between connections
  CRITSECT sendlock;
};

// One soft recorder display n (0..2).
struct SOFTORVTHREAD : COMPANIONSOCKET {
  int display = 0;
  std::atomic<int64_t> laststatus{0};  // links' clock: the accept and every "SoftOrv"
  // 0: not announced; else the IPv4 address (network order) of its first "SoftOrv".
  std::atomic<uint32_t> active{0};
  std::atomic<int32_t> section{0};     // the recorder section shown, fixed while active
  // Up to three ranges (first strip a, count b, first selection position k); under maplock.
  int32_t ranges[SOFTORV_RANGES][3] = {};
  int32_t rangecount = 0;
  CRITSECT selectlock;
  int32_t pendingsection = -1;  // -1 none; under selectlock
  int32_t pendingchannel = 0;
  // The "L" value last sent ("Remote Orv Out"); -1 again at the end of a connection.
  std::atomic<int32_t> lastlayer{-1};
};

// Kept per display (connected, up to three strip ranges) and per section (value and selection
// maps): the recorder-monitor keys (MONORV/CHAN/SEL) read the selection map directly, without
// a region lookup, and then the range of the display it names.
struct SOFTORVLINKS {
  SOFTORVTHREAD displays[SOFTORV_DISPLAYS];
  CRITSECT maplock;
  // Per section and strip the display that shows the strip, -1 none.
  std::atomic<int8_t> valuemap[SOFTORV_SECTIONS][SOFTORV_STRIPS];
  // Per section and selection position the display whose range covers it, -1 none.
  std::atomic<int8_t> selectmap[SOFTORV_SECTIONS][SOFTORV_STRIPS];
  int32_t lastmodify = -1;  // the "C" value last sent; "Remote Orv Out" only

  SOFTORVLINKS() {
    for (int d = 0; d < SOFTORV_DISPLAYS; d++) displays[d].display = d;
    for (int s = 0; s < SOFTORV_SECTIONS; s++) {
      for (int i = 0; i < SOFTORV_STRIPS; i++) {
        valuemap[s][i].store(-1, std::memory_order_relaxed);
        selectmap[s][i].store(-1, std::memory_order_relaxed);
      }
    }
  }
  // The display whose range covers selection position p of the section, -1 none. Any
  // thread, no lock.
  int selectdisplay(int section, int position) const {
    if (section < 0 || section >= SOFTORV_SECTIONS || position < 0 ||
        position >= SOFTORV_STRIPS) {
      return -1;
    }
    return selectmap[section][position].load(std::memory_order_acquire);
  }
};

// One graphic console n (0 or 1).
struct GRCTHREAD : COMPANIONSOCKET {
  int console = 0;
  std::atomic<int64_t> lastkeepalive{0};  // links' clock
  std::atomic<uint32_t> announced{0};     // IPv4 of the keep-alive, network order; 0 dropped
};

// The graphic consoles' command list: 0 none requested, 1 requested, 2 being sent, 3 sent.
enum GRCLISTSTATE : int { GRCLIST_NONE = 0, GRCLIST_REQUESTED, GRCLIST_SENDING, GRCLIST_SENT };

struct GRCLINKS {
  GRCTHREAD consoles[GRC_CONSOLES];
  CRITSECT listlock;
  int liststate = GRCLIST_NONE;  // under listlock
  int listindex = 0;             // next list index ("Graphic Console Out" while sending)
  int videoindex = 0;            // next video-player command index

  GRCLINKS() {
    for (int n = 0; n < GRC_CONSOLES; n++) consoles[n].console = n;
  }
  // Asks for the engine's key list and the video player's commands (state 1). Any thread.
  void requestlist() {
    SCOPEDLOCK hold(listlock);
    liststate = GRCLIST_REQUESTED;
  }
  int state() {
    SCOPEDLOCK hold(listlock);
    return liststate;
  }
};
