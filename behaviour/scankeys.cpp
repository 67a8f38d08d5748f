// The system page's keys that hand work to other programs: the strip scan mode with its
// strip scanner and captures, the two desktop tools, and the shutdown. Key's thread; the
// waits pump the window's messages and hold no lock.
#include <cstdio>
#include <string>

#include "behaviour/keywalk.h"
#include "behaviour/outsidekeys.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/mailslot.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "objects/actions.h"
#include "objects/consolestate.h"
#include "objects/keys.h"
#include "objects/mirror.h"
#include "objects/outside.h"
#include "platform/process.h"

using namespace keywalk;

namespace {

constexpr int T_SELECT = typeofpath("SYSPAGE/SELECT");
constexpr int T_CONFIRM = typeofpath("SYSPAGE/CONFIRM");
constexpr int T_METER = typeofpath("ORV/CHAN/METER");
constexpr int T_PEAK = typeofpath("ORV/CHAN/PEAKX");
constexpr int T_OVERLOAD = typeofpath("ORV/CHAN/OVERLOAD");
constexpr int T_METERMODE = typeofpath("ORV/METERMODE");
constexpr int T_ACTIVESTATE = typeofpath("ORV/ACTIVE/STATE");
constexpr const char* SCANNERMUTEX = "Korvo A/V Lumevard Unique Instance";
constexpr const char* SCANNERKEY = "Software\\Korvo AV Lumevard\\lumevard\\EXECPATH";

template <class FN>
void each(int type, FN&& fn) {
  eachof(object(0), type, fn);
}

// The debounce of SYSPAGE/SELECT: a press is taken when no action of the key runs and a
// second has passed since the last one ended.
bool debounced(AOBJECT_SWITCH& key) {
  if (key.busy != 0 || actionclock() - key.presstime < perffrequency) return false;
  key.busy = 1;
  return true;
}
void debounceend(AOBJECT_SWITCH& key) {
  key.presstime = actionclock();
  key.busy = 0;
}

// Starts the strip scanner from its registered path: the path, -b<console size>,
// -c<unit of hardware group 6>, no shell.
void startscanner() {
  const ASTRING value = getregstring(SCANNERKEY, "");
  const char* path = value;
  if (path == nullptr || *path == 0) {
    const char* text = "Can't find Lumevard -- please run it manually";
    if (outsidehooks().messagebox != nullptr) {
      outsidehooks().messagebox(text);
    } else {
      trace("%s", text);
    }
    return;
  }
  const int unit = thecore != nullptr ? int(thecore->groupunit[6].load()) : 0;
  const std::vector<std::string> args = {path, "-b" + std::to_string(workingconfig.consolesize),
                                         "-c" + std::to_string(unit)};
  const pid_t pid = plat::spawnprocess(args, "", false);
  if (pid < 0) {
    trace("Lumevard %s could not be started", path);
    return;
  }
  // The scanner runs on by itself; its end is only reaped.
  plat::reapprocess(pid, [](int status) { trace("Lumevard ended with exit status %d", plat::exitcodeof(status)); });
}

void scanswitch(AOBJECT_SWITCH& key, CHANGE_SOURCE s) {
  CONSOLESTATE& cs = consolestate;
  cs.scanmode = cs.scanmode != 0 ? 0 : 1;
  const bool on = cs.scanmode != 0;
  cs.page = on ? PAGE_SCAN : PAGE_SYSTEM;
  cs.loadingimages = cs.scanmode;
  cs.refreshworkstrips();
  for (int i = 0; i < 2; ++i) {
    if (AOBJECT* o = object(T_SELECT, i)) o->setviewstate(s, on ? 2 : 0);
  }
  pageops().draw(DRAW_SYSPAGE, 0, SRC_UI);
  if (on) {
    pageops().showpage(5);
    cs.metermodeaux = cs.metermode;
    cs.metermode = 0;
    each(T_METER, [](AOBJECT* o) { o->change(16, SRC_UI); });
    each(T_METERMODE, [](AOBJECT* o) { o->change(0, SRC_UI); });
    const OUTSIDEHOOKS& hooks = outsidehooks();
    const bool running = hooks.mutexheld == nullptr || hooks.mutexheld(SCANNERMUTEX);
    // The line keeps the form of an opened handle and the error of the open: a held mutex
    // reads as handle 1 with no error, a free one as no handle with error 2 (not found).
    tracechan0("Lumevard running %x %d", running ? 1U : 0U, running ? 0 : 2);
    if (!running) startscanner();
  } else {
    pageops().draw(DRAW_SYSPAGE, 0, SRC_UI);
    pageops().showpage(2);
    cs.metermode = cs.metermodeaux;
    const int mode = cs.metermode;
    each(T_METERMODE, [mode](AOBJECT* o) { o->change(o->index == mode ? 1 : 0, SRC_UI); });
    each(T_METER, [](AOBJECT* o) { o->change(0, SRC_UI); });
    each(T_PEAK, [](AOBJECT* o) { o->change(0, SRC_UI); });
    each(T_OVERLOAD, [](AOBJECT* o) {
      forceupdate(o);
      o->change(0, SRC_UI);
    });
    sendlumevardcommand("PAUSE");
  }
  (void)key;
}

void stripscan(AOBJECT* o, int32_t, CHANGE_SOURCE s) {
  auto* key = dynamic_cast<AOBJECT_SWITCH*>(o);
  if (key == nullptr) return;
  if (key->index == 0) {
    if (!debounced(*key)) return;
    scanswitch(*key, s);
    debounceend(*key);
  } else if (key->index == 1) {
    if (consolestate.page != PAGE_SCAN) {
      pageops().draw(DRAW_SYSPAGE, 0, SRC_UI);
      return;
    }
    if (!debounced(*key)) return;
    key->setviewstate(s, 1);
    sendlumevardcommand("PAUSE");
    outsideclock().wait(500);
    sendlumevardcommand("CAPTURE");
    debounceend(*key);
    pageops().draw(DRAW_SYSPAGE, 0, SRC_UI);
  }
}

// A desktop tool of a Zembo console: started without a shell; its dialog lasts while it runs.
void tool(bool touch) {
  if (workingconfig.zembo == 0) return;
  std::vector<std::string> args = toolcommand(touch);
  if (args.empty()) return;  // not configured: as a failed start
  if (!touch) {
    const int layout = editedconfig.extbaylayout;
    args.push_back(layout == 0 || layout == 3 || layout == 4 ? "ZemboSingle" : "ZemboDual");
  }
  const pid_t pid = plat::spawnprocess(args, "", false);
  if (pid < 0) {
    trace("Tool %s could not be started", args[0].c_str());
    return;
  }
  (touch ? touchtool() : displaytool()).adopt(pid);
  opendialog(touch ? PAGE_TOUCHCALIBRATE : PAGE_MONITORSETUP);
}

void touchtoolkey(AOBJECT*, int32_t, CHANGE_SOURCE) { tool(true); }
void displaytoolkey(AOBJECT*, int32_t, CHANGE_SOURCE) { tool(false); }

void shutdownarm(AOBJECT*, int32_t, CHANGE_SOURCE) {
  consolestate.page = PAGE_SHUTDOWNARMED;
  if (AOBJECT* confirm = object(T_CONFIRM)) {
    confirm->setlabeltext(SRC_UI, "Confirm", 0);
    confirm->setviewstate(SRC_UI, 1);
  }
  pageops().draw(DRAW_SYSPAGE, 0, SRC_UI);
}

// The recorder panels are told the console goes away, the set is saved, the program closes
// without asking and the PC is powered off after the close. Cannot be cancelled.
void shutdown(AOBJECT*, int32_t, CHANGE_SOURCE) {
  opendialog(30);
  outsideclock().wait(1000);
  each(T_ACTIVESTATE, [](AOBJECT* o) {
    o->storevalue(0xDEAD);
    o->sendhwout(SRC_UI);
  });
  outsideclock().wait(2000);
  consolestate.changeset(-1);
  const OUTSIDEHOOKS& hooks = outsidehooks();
  if (hooks.closeunasked != nullptr) hooks.closeunasked();
  enableshutdownprivilege();
  if (hooks.poweroffafterclose != nullptr) hooks.poweroffafterclose();
}

}  // namespace

void installscankeys() {
  actionjobs[JOB_STRIPSCAN] = stripscan;
  actionjobs[JOB_TOUCHTOOL] = touchtoolkey;
  actionjobs[JOB_MONITORTOOL] = displaytoolkey;
  actionjobs[JOB_SHUTDOWNARM] = shutdownarm;
  actionjobs[JOB_SHUTDOWN] = shutdown;
}
