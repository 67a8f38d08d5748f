// The device links' entries in the core's creators and roles.
#include "links/devicelinks.h"

#include "core/corethreads.h"
#include "core/vorthane.h"

// Fills the core's three device creators, then walks a table pairing each thread role with its
// function and installs a ROLEBODY in which just run is set. A new device thread needs its own
// table row.
void installdevices(VORTHANE& core) {
  core.devicecreators.createmoniface = createmoniface;
  core.devicecreators.createvidiface = createvidiface;
  core.devicecreators.createmicpreiface = createmicpreiface;
  struct ENTRY {
    THREADROLE role;
    unsigned (*run)(const ROLECALL&);
  };
  static constexpr ENTRY entries[] = {
      {ROLE_MONITOROUT, monitorout},
      {ROLE_VIDEOOUT, videoout},
      {ROLE_MICPREOUT, micpreout},
      {ROLE_MICPREIN, micprein},
  };
  for (const ENTRY& e : entries) {
    ROLEBODY body;
    body.run = e.run;
    core.corethreads.roles.install(e.role, body);
  }
}
