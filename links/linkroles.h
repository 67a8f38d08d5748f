// What the links install in the core's registration record: the network start, the
// extension-bay link's start and the bodies of the link roles they implement so far: the
// panel threads ("Hardware In", "Hardware Out", "Hardware Active Sense", "All Button"), the
// PC network threads ("Engine IP Setting", "Network Monitor", "Disable Media Sense") and
// "GPIO In" and "GPIO Out", "Image Send" and "Net Serial In" with the touch reader's stop
// (links/striplink.h), and the companion programs' threads ("Remote Orv Out", "Remote Orv
// In %d", "Remote Orv Chan Select %d", "Graphic Console Out", "Graphic Console In %d").
// The other link roles keep the core's placeholder until their bodies are built here.
#pragma once

struct THREADROLES;
struct DEVICECREATORS;

// Installs the links' network start and bodies. The program's (or a test's) thread, before
// VORTHANE::init; the bodies need no context of their own (they work on the core and
// linkhooks).
void installlinks(THREADROLES& roles);

// Installs the GPIO board's creator (creategpio). The program's (or a test's) thread,
// before the core's start.
void installgpio(DEVICECREATORS& creators);
