// The links' entries of the core's registration record.
#include "links/linkroles.h"

#include "core/corethreads.h"
#include "links/extbay.h"
#include "links/gpio.h"
#include "links/grclink.h"
#include "links/netthreads.h"
#include "links/network.h"
#include "links/panel.h"
#include "links/striplink.h"
#include "links/softorv.h"

// Fills the record of thread bodies that the core takes from the links: three entry points are
// assigned straight to fields, the bodies in the table go through install one role at a time, and
// installstriplinks adds its own to the same record. installgpio fills a separate record, so
// neither function covers the other.
void installlinks(THREADROLES& roles) {
  roles.network = opennetwork;
  roles.hwrequest = hwrequest;
  roles.startxbay = startxbay;
  struct ENTRY {
    THREADROLE role;
    unsigned (*run)(const ROLECALL&);
  };
  static constexpr ENTRY entries[] = {
      {ROLE_HARDWAREIN, hardwarein},
      {ROLE_HWOUT, hardwareout},
      {ROLE_ACTIVESENSE, activesense},
      {ROLE_ALLBUTTON, allbutton},
      {ROLE_ENGINEIPSETTING, engineipsetting},
      {ROLE_NETMONITOR, networkmonitor},
      {ROLE_MEDIASENSE, disablemediasense},
      {ROLE_GPIOIN, gpioin},
      {ROLE_GPIOOUT, gpioout},
      {ROLE_ORVOUT, softorvout},
      {ROLE_ORVIN, softorvin},
      {ROLE_ORVCHANSEL, softorvchanselect},
      {ROLE_GRCOUT, grcout},
      {ROLE_GRCIN, grcin},
  };
  for (const ENTRY& e : entries) {
    // A fresh body per row, with only run set, lets nothing carry over from the role before.
    ROLEBODY body;
    body.run = e.run;
    roles.install(e.role, body);
  }
  installstriplinks(roles);
}

void installgpio(DEVICECREATORS& creators) { creators.creategpio = creategpio; }
