// What the links install in the core's registration record: the network start and the
// bodies of the link roles they implement so far ("Hardware In", "All Button"). The other
// link roles keep the core's placeholder until their bodies are built here.
#pragma once

struct THREADROLES;

// Installs the links' network start and bodies. The program's (or a test's) thread, before
// VORTHANE::init; the bodies need no context of their own (they work on the core).
void installlinks(THREADROLES& roles);
