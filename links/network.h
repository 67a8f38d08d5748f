// The console's network: the core's six UDP sockets, the ports they use per engine file kind,
// the engine discovery request and the bodies of the network threads. The core holds the
// socket handles (VORTHANE::sockets, by CORESOCKET) and the threads (CORETHREADS); the links
// make and bind the sockets and install what the threads do (links/linkroles.h).
//
// Socket roles (-1 until created):
//   0 spare; 1 engine discovery receive (bound for the engine file kinds LGC, HUI, THU and
//   NUE); 2 engine discovery send (broadcast); 3 console hardware send (broadcast);
//   4 console input (bound to 47526 only in the active instance); 5 spare.
// Ports are the fixed ones moved by the port offset setting and sockets are bound to the
// bind address setting (platform/netif.h).
#pragma once

#include <cstdint>

class VORTHANE;
namespace plat {
class NAMEDMUTEX;
}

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

// The console-input socket of an instance that becomes active: bound to the console-input
// port on the bind address. A failure traces "bind error %d" and reports error 5 ("Console
// input, code %d"); returns 0 or the error code. Nothing (0) before the network start made
// the socket. Main window's thread.
int bindconsoleinput(VORTHANE& core);
// The console-input socket of an instance that becomes inactive: shut down, so that "Hardware
// In" lets go of it, and replaced by a fresh unbound socket under the same descriptor, so the
// thread never meets a descriptor number used again; the port is free as soon as the thread
// has left its wait on the old socket, which the shutdown ends at once.
// Main window's thread.
void releaseconsoleinput(VORTHANE& core);

// The network start (installed as THREADROLES::network, run by VORTHANE::startnetwork):
// creates the core's six sockets (false and no network when one cannot be created), binds
// the discovery and console-input ports, writes the version and address status lines,
// starts "Hardware In" (highest priority), "Hardware Active Sense", "All Button" (its event
// reset first) and "Engine IP Setting", and sets networkready. Bind failures are reported
// (console error 5) and do not stop it. The panel network settings are read once here
// (loadpanelnet). Main window's thread, once at the end of the start.
bool opennetwork(VORTHANE& core);

// Host name (status line 7), the host's addresses (status line 10) and core.hostaddress.
// Main window's thread.
void showhostaddress(VORTHANE& core);

// Sends one engine discovery request "KVX:<name> <computer name> <sequence>" to the IPv4
// address (network byte order) on the discovery send port of the engine file kind; nothing
// before networkready. The engine discovery thread (it alone counts the sequence).
void senddiscovery(VORTHANE& core, uint32_t address, const char* name);
