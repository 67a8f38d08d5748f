// What the links install in the core's registration record: the network start and the
// bodies of the link roles they implement so far: the panel threads ("Hardware In",
// "Hardware Out", "Hardware Active Sense", "All Button") and the PC network threads
// ("Engine IP Setting", "Network Monitor", "Disable Media Sense"). The other link roles keep
// the core's placeholder until their bodies are built here.
#pragma once

struct THREADROLES;

// Installs the links' network start and bodies. The program's (or a test's) thread, before
// VORTHANE::init; the bodies need no context of their own (they work on the core and
// linkhooks).
void installlinks(THREADROLES& roles);
