// The core's network: its six UDP sockets, the ports they use per engine file kind, the
// network threads and the stop of every work thread at shutdown.
//
// Socket roles (VORTHANE::sockets, -1 until created):
//   0 spare; 1 engine discovery receive (bound for the engine file kinds LGC, HUI, THU and
//   NUE); 2 engine discovery send (broadcast); 3 console hardware send (broadcast);
//   4 console input (bound to 47526 only in the active instance); 5 spare.
// Ports are the fixed ones moved by the port offset setting and sockets are bound to the
// bind address setting (platform/netif.h).
#pragma once

#include <cstdint>

#include "foundation/workthread.h"
#include "platform/event.h"

class VORTHANE;
namespace plat {
class NAMEDMUTEX;
}

enum CORESOCKET : int {
  CORESOCK_SPARE = 0,
  CORESOCK_DISCOVERYRECV = 1,
  CORESOCK_DISCOVERYSEND = 2,
  CORESOCK_HARDWARESEND = 3,
  CORESOCK_CONSOLEIN = 4,
  CORESOCK_SPARE2 = 5,
  CORESOCK_COUNT = 6,
};

constexpr uint16_t PORT_CONSOLEIN = 47526;

// The engine discovery ports of one engine file kind.
struct DISCOVERYPORTS {
  int enginefilekind;
  uint16_t bindport;  // socket 1 is bound to it; 0: the kind binds nothing
  uint16_t sendport;  // requests go to it
};

// The discovery ports of an engine file kind (fixed values, before the port offset): LGC
// (0), HUI (8) and THU (14) bind and send 47525, NUE (9) binds 47527 and sends to 47528,
// every other kind binds nothing and sends to 47525.
DISCOVERYPORTS discoveryports(int enginefilekind);

// The host address among the host's addresses (network byte order): the second when there
// is one and the first lies in the console's hardware network, else the first. text (size
// bytes) gets the first in dotted form, then " and " and the second when there is one.
// False (nothing written) when count is 0.
bool pickhostaddress(const uint32_t* addresses, int count, uint32_t& chosen, char* text,
                     int size);

// The unique-instance mutex the main window took (nullptr when none); the instance holding
// it is the active one. Any thread.
void setinstancemutex(plat::NAMEDMUTEX* mutex);
bool activeinstance();

// How long the stop of all threads waits: rounds of roundms milliseconds.
struct STOPTIMING {
  int rounds = 30;
  uint32_t roundms = 1000;
};

// Stops every thread registered in list, holding the list's lock throughout and setting its
// stopping flag: asks each to stop, waits up to timing.rounds rounds for all to finish (a
// round ends early once they have), then frees every run-time thread object. Threads that did
// not finish: "Thread(s) did not exit !!", each is marked blocking and stopped again (its
// watched sockets are shut down), up to as many rounds again, then "Thread(s) could not be
// killed !!" when some still run; thread objects are kept on that path. True when every
// thread finished. Never kills a thread.
bool stopallthreads(THREADLIST& list, const STOPTIMING& timing = {});

// The network threads of the core and what they wait on. Started by
// VORTHANE::startnetwork, registered in the process's THREADLIST. Its destruction stops and
// joins them, takes them out of the list and closes the core's sockets.
class NETWORKTHREADS {
 public:
  NETWORKTHREADS();
  ~NETWORKTHREADS();
  NETWORKTHREADS(const NETWORKTHREADS&) = delete;
  NETWORKTHREADS& operator=(const NETWORKTHREADS&) = delete;

  WORKTHREAD<VORTHANE> hardwarein;      // "Hardware In": reads socket 4
  WORKTHREAD<VORTHANE> activesense;     // "Hardware Active Sense"
  WORKTHREAD<VORTHANE> allbutton;       // "All Button"
  WORKTHREAD<VORTHANE> engineipsetting; // "Engine IP Setting"
  plat::EVENT allbuttonevent{false, false};  // wakes "All Button" (auto reset)

  VORTHANE* owner = nullptr;  // whose sockets are closed at destruction
};
