// The network settings of the console and the host's own addresses.
//
// Addresses and ports the system fixes (the panel network 10.10.<group>.<unit>, the ports
// 47525 to 47528) keep their values as defaults but are settings underneath, read from the
// environment on every call:
//   KVX_NET_PANELNET    dotted prefix of the console's own hardware network, one to three
//                       octets ("10.10" by default; "127.10" lets a panel at 127.10.3.4
//                       stand for 10.10.3.4)
//   KVX_NET_BROADCAST   the address broadcasts are sent to (default 255.255.255.255)
//   KVX_NET_BINDADDR    the local address the console's sockets are bound to, receiving and
//                       sending ones alike (default any)
//   KVX_NET_PORTOFFSET  a signed number added to every fixed port (default 0)
// A value that does not parse leaves the default.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct NETSETTINGS {
  uint32_t panelnet = 0x0A0A0000;    // host order: 10.10.0.0
  uint32_t panelmask = 0xFFFF0000;   // the octets the prefix gives
  uint32_t broadcast = 0xFFFFFFFF;   // host order
  uint32_t bindaddress = 0;          // host order; 0 is any
  int portoffset = 0;
};

// The settings now in force. Any thread.
NETSETTINGS netsettings();

// Binds a socket that only sends to the bind address on a port the system picks, so that it
// is not left on every address (the kernel's choice at the first send). Nothing to do, and 0,
// when the bind address is any; else 0 or the error (errno value) of the bind.
int bindsender(int socket);

// A sender's bind to the bind address (bindsender) whose failure keeps it silent: a socket that
// cannot leave from the configured address sends from no other. The first failure a sender
// meets (said, the sender's own mark, false until then) is said on the terminal (stderr) with
// the address and what the socket was for:
//   "Can't bind UDP sender on 10.9.9.9 for Mic preamps: Cannot assign requested address; it
//    sends nothing"
// True when the socket may send (bound, or the bind address is any). Any thread: a mark shared
// by several threads of one kind of sender makes the line come once for all of them.
bool sendfrombindaddress(int socket, const char* what, bool udp, std::atomic<bool>& said);

// Who holds a local port of this machine: "process <id> (<name>)" for the first process
// found with a socket bound to the port (UDP, or TCP bound or listening) on the address
// (host order; 0 any) or on every address; "" when none can be seen (another
// user's processes are not readable). Any thread.
std::string portholder(bool udp, uint32_t address, uint16_t port);

// Says on the terminal (stderr) that a port could not be had, with the port and, where it
// can be found, the process that holds it:
//   "Can't bind UDP port 47525 on 127.0.0.1 for Engine discovery: Address already in use,
//    held by process 4711 (python3)"
// err is the bind's errno value; address in host order. The line, as written. Any thread.
std::string saybindfailure(const char* what, bool udp, uint32_t address, uint16_t port, int err);

// A fixed port moved by the port offset; 0 when the result lies outside 1..65535.
uint16_t netport(uint16_t fixed);

// True when the address (network byte order) lies in the console's hardware network.
bool inpanelnet(uint32_t address);

// The host's IPv4 addresses (network byte order) in the interface list's order, from every
// interface that is up and not a loopback interface. Empty when there is none. Any thread.
std::vector<uint32_t> hostaddresses();

// The host name, cut to at most size - 1 characters ("" when unknown). Any thread.
std::string hostname(size_t size);

}  // namespace plat
