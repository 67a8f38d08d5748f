// The core's threads that look after the PC's own network: "Engine IP Setting" hands a new
// DAW address (VORTHANE::dawip, announced by corethreads.engineipevent) to the engine,
// "Network Monitor" watches whether the PC has a usable address outside the panel network
// (console error 25 while it has lost it) and keeps the DAW's host name, "Disable Media
// Sense" answers its event, which nothing sets. The last two are started by init unless
// "-pab" is given (the network then counts as usable).
#pragma once

#include <cstdint>
#include <vector>

#include "links/linkhooks.h"

struct ROLECALL;
class VORTHANE;

constexpr int ERROR_NETWORK = 25;

// Whether one of the addresses makes the network usable: not 0, not 127.0.0.1, outside
// the panel network (panelnet) and on a running interface. Any thread.
bool usablenetwork(const std::vector<ADAPTERADDRESS>& addresses);

// One look of the network monitor: reads the adapters (linkhooks.adapters or getifaddrs;
// a failure is traced "GetIpAddrTable failed with error %d" and changes nothing) and, when
// usability changed, stores it, redraws the network page when it is shown (function mode
// 35) and withdraws error 25 (usable) or reports it ("Please check the network connection").
// With lookup, then stores the host name of dawip (empty without one, or when the lookup
// fails) in the core. The "Network Monitor" thread (tests: any one thread).
void networkmonitorpass(VORTHANE& core, bool lookup);

// The media-sense switch of the operating system: Linux has none, so the answer is always
// "not supported" (ENOTSUP).
int switchoffmediasense();

// ---- Thread bodies (installed by installlinks) ----
// "Engine IP Setting": each event (or 10 s) with an engine: setserver(dawip) through
// linkhooks.setserver.
unsigned engineipsetting(const ROLECALL& call);
// "Network Monitor": once the network and the hierarchy are ready, a pass every
// linkhooks.monitorms; the host name lookup at the first pass and then at most every 30 s.
unsigned networkmonitor(const ROLECALL& call);
// "Disable Media Sense": once both are ready, waits for its event (never set by the system)
// and traces "DisableMediaSense failed with error %d" for the answer.
unsigned disablemediasense(const ROLECALL& call);
