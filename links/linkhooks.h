// What the panel and network threads reach outside their own layer, in one record the
// program fills (and tests replace): the clock, the host's adapters and the name resolver
// (null: the system's own), the engine's setserver and progress and the system-page
// operations the network monitor calls (null: nothing to call, no engine). Beside it the
// panel network settings in force, read once by the network start instead of on every
// datagram.
//
// Threads: linkhooks is written before the core's threads start (program start, test set-up)
// and read by any thread without a lock; the panel network record is atomic.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class VORTHANE;

// One IPv4 address of the host with its interface's state. Addresses in network byte order.
struct ADAPTERADDRESS {
  uint32_t address = 0;
  bool running = true;    // the interface is up and connected (a cable in)
  uint32_t mask = 0;      // the address's subnet mask
  uint32_t gateway = 0;   // the interface's first gateway in the routing table, 0 for none
  bool dhcp = false;      // the address came from DHCP (false when unknown)
  bool loopback = false;  // a loopback interface
  char name[16] = {};     // the interface name
};

// The core's own engine and error list, the defaults of the record below. Any thread.
void coresetserver(VORTHANE& core, uint32_t address);
int coreprogress(VORTHANE& core);
void coreclearerror(VORTHANE& core, int code);

struct LINKHOOKS {
  // The performance counter (perfcounter when null).
  int64_t (*clock)() = nullptr;
  // Every IPv4 address of the host; false with errno set when the list cannot be read
  // (getifaddrs when null).
  bool (*adapters)(std::vector<ADAPTERADDRESS>& list) = nullptr;
  // Whether the console's connection on that adapter takes its address from DHCP: 1 yes, 0
  // no, -1 unknown (the adapter's own flag then stands). Null: the network command's query
  // (adapterdhcp, links/adapters.h). May start a program: not under a queue lock.
  int (*dhcpquery)(const ADAPTERADDRESS& adapter) = nullptr;
  // The host name of an IPv4 address into name (size bytes); false when there is none
  // (getnameinfo when null).
  bool (*hostbyaddress)(uint32_t address, char* name, size_t size) = nullptr;

  // The engine the core holds (VORTHANE::engine): hands it the DAW address; its progress
  // (-1 for no engine). The core's own by default; null: no engine to reach.
  void (*setserver)(VORTHANE& core, uint32_t address) = coresetserver;
  int (*progress)(VORTHANE& core) = coreprogress;
  // The system pages' error withdrawal (the core's clearerror by default) and network page
  // redraw. Null: nothing to do.
  void (*clearerror)(VORTHANE& core, int code) = coreclearerror;
  void (*showippage)(VORTHANE& core) = nullptr;

  // Periods in milliseconds: the active-sense request and the network monitor's look.
  uint32_t activesensems = 2500;
  uint32_t monitorms = 2000;
};

extern LINKHOOKS linkhooks;

// The clock of the links: linkhooks.clock or perfcounter. Any thread.
int64_t linknow();
// The engine's progress through linkhooks (-1: no engine, or no way to ask it). Any thread.
int engineprogress(VORTHANE& core);

// The panel network in force: the prefix of the panel units' addresses, the broadcast
// address and the panel port (host byte order). Read from the network settings by
// loadpanelnet (the network start, test set-up); the default is the settings' default.
struct PANELNET {
  std::atomic<uint32_t> net{0x0A0A0000};
  std::atomic<uint32_t> mask{0xFFFF0000};
  std::atomic<uint32_t> broadcast{0xFFFFFFFF};
  std::atomic<uint16_t> port{47526};

  // True when the address (network byte order) is a panel unit's.
  bool ispanel(uint32_t address) const;
};
extern PANELNET panelnet;
// Reads the network settings into panelnet. Before the panel threads start.
void loadpanelnet();
