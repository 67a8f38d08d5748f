// The links' entries of the core's registration record.
#include "links/linkroles.h"

#include "core/corethreads.h"
#include "links/network.h"

void installlinks(THREADROLES& roles) {
  roles.network = opennetwork;
  ROLEBODY body;
  body.run = hardwarein;
  roles.install(ROLE_HARDWAREIN, body);
  body.run = allbutton;
  roles.install(ROLE_ALLBUTTON, body);
}
