// The core's compile driver: symbol and function definition, the compile of one
// description file with the capture of its error location, and the start that turns the
// compiled tree into the live hierarchy. Main window's thread.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "config/comperr.h"
#include "config/errorsubject.h"
#include "config/expr.h"
#include "config/preproc.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "core/objectlayer.h"
#include "core/aobject.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "foundation/trace.h"
#include "foundation/workthread.h"
#include "core/change.h"
#include "platform/registry.h"
#include "platform/thread.h"
#include "platform/ticks.h"

#undef COMPERR_SOURCE
#define COMPERR_SOURCE "hierarchy"

void VORTHANE::definesymbol(const char* name) { definesymbolvalue(*this, name); }

void VORTHANE::addfunction(const char* name) {
  FUNCTION* existing = nullptr;
  if (functions.lookup(name, existing)) throwcomperr(COMPERR_REDEFINITION);
  FUNCTION* function = makefunction(name);
  if (function != nullptr) functions[name] = function;
}

void VORTHANE::compilefile(const char* name) {
  char path[4096];
  safecopy(path, configfolder, sizeof path);
  safeappend(path, name, sizeof path);
  tracefiletime(path);
  errorfile = path;
  errorline = -1;
  comperrsubject.empty();
  shownline[0] = 0;
  FILESOURCE source;
  if (!source.open(path)) {
    comperrsubject = path;
    throwcomperr(COMPERR_CANTOPEN);
  }
  try {
    parse(source);
  } catch (...) {
    source.closeall();
    throw;
  }
  source.closeall();
}

void VORTHANE::parse(TEXTSOURCE& source) {
  FILESOURCE* files = dynamic_cast<FILESOURCE*>(&source);
  if (files != nullptr) files->linecount[0] = 0;
  ifdepth = 0;
  rootitem->context = this;
  try {
    rootitem->parsebody(source, 1u << TAG_CONTAINER);
    if (ifdepth != 0) throwcomperr(COMPERR_IFMISMATCH);
  } catch (PROTOCOMPERR code) {
    // The innermost open file; after a complete read none is open and the first file's
    // last line counts.
    int level = source.level();
    if (level < 0) level = 0;
    errorline = files != nullptr ? files->linecount[level] : -1;
    errorfile = source.filenames[0];
    errorfilescrambled = source.isscrambled(0) ? 1 : 0;
    if (level > 0) {
      errorinclude = source.filenames[level];
      errorincludescrambled = source.isscrambled(level) ? 1 : 0;
    } else {
      errorinclude.empty();
      errorincludescrambled = 0;
    }
    throw code;
  }
}

void VORTHANE::expand() {
  TREEITEM* hierarchy = rootitem != nullptr ? rootitem->firstchild : nullptr;
  while (hierarchy != nullptr && hierarchy->kind != TAG_HIERARCHY) hierarchy = hierarchy->next;
  if (hierarchy == nullptr) throwcomperr(COMPERR_NOHIERARCHY);
  // The root object is built when the HIERARCHY item opens; its member arrays now get
  // their copies of element 0.
  if (rootobject != nullptr) rootobject->replicate();
}

// The whole start. The tree is resolved while only this thread sees it as ready: the
// bindings look objects up as they bind, and no other thread may reach an object whose
// bindings, ranges and values are still being set. Every other thread sees the ready flag
// once the resolve has finished.
void VORTHANE::start() {
  // No line causes an error from here on: what it is about is recorded instead.
  errorline = -1;
  comperrsubject.empty();
  buildtables(*this);
  expand();
  if (rootitem != nullptr) rootitem->buildacronyms();

  // The meter and request lists are filled by the resolve; none may keep objects of an
  // earlier tree.
  if (objectlayer.clearlists != nullptr) objectlayer.clearlists();
  hierarchyready.openforthisthread();
  uint32_t self = plat::currentthreadid();
  int priority = plat::getthreadpriority(self);
  plat::setthreadpriority(self, plat::THREAD_PRIORITY_ABOVE_NORMAL);
  try {
    if (rootobject != nullptr) rootobject->resolve();
  } catch (...) {
    plat::setthreadpriority(self, priority);
    hierarchyready.closeforthisthread();
    throw;
  }
  plat::setthreadpriority(self, priority);
  hierarchyready = 1;
  hierarchyready.closeforthisthread();

  startnetwork();
  startconsolestate();
  startdevices();
  corethreads.writestarted();
}

// The console state's start step belongs to the object layer.
void VORTHANE::startconsolestate() {
  if (objectlayer.startconsolestate != nullptr) objectlayer.startconsolestate(*this);
}

namespace {

// Runs a device creator for its device; a text the creator throws is traced as the
// device's problem and leaves the device absent. False when the creator threw.
template <class IFACE>
bool createdevice(std::unique_ptr<IFACE>& device, IFACE* (*creator)(int), const char* what) {
  if (creator == nullptr) return true;
  try {
    device.reset(creator(DEVICE_IFACEVERSION));
  } catch (const char* text) {
    trace("%s problem: %s", what, text != nullptr ? text : "");
    return false;
  } catch (const std::exception& e) {
    trace("%s problem: %s", what, e.what());
    return false;
  }
  return true;
}

// The class identifier text of the GPIO server: the name of the first sub-key of the
// NidaqServers key; empty when the key or a sub-key is missing.
std::string gpioserver() {
  plat::REGKEY key;
  if (!key.open("Software\\Korvo AV Tesk\\NidaqServers")) return {};
  std::vector<std::string> names = key.subkeys();
  return names.empty() ? std::string() : names.front();
}

}  // namespace

// Each device comes from the creator its link installed; without one, or when its creator
// threw, the device stays absent. "Monitor Out" starts in every case: it runs with or
// without its device and drops the monitor outputs while there is none.
void VORTHANE::startdevices() {
  CORETHREADS& t = corethreads;
  const DEVICECREATORS& make = devicecreators;
  if (workingconfig.monitorkind == 1) createdevice(devices.monitor, make.createmoniface, "Monitor");
  // "Monitor Out" starts also when the monitor's creation failed, as it does with no
  // monitor configured: the monitor bindings queue themselves whatever the device, and the
  // thread takes their values off and drops them while there is none.
  monitorevent.reset();
  t.start(ROLE_MONITOROUT);

  if (workingconfig.videokind == 1 &&
      createdevice(devices.video, make.createvidiface, "Video player") && devices.video) {
    videoevent.reset();
    t.start(ROLE_VIDEOOUT);
  }

  if (workingconfig.micprekind == 1 &&
      createdevice(devices.micpre, make.createmicpreiface, "Mic/Pre engine") && devices.micpre) {
    micpreevent.reset();
    t.start(ROLE_MICPREOUT);
    t.start(ROLE_MICPREIN);
  }

  if (workingconfig.gpioon == 0) return;
  t.gpioevent.reset();
  if (make.creategpio == nullptr) return;
  const std::string server = gpioserver();
  if (server.empty()) return;
  devices.gpio.reset(make.creategpio(server.c_str(), GPIO_IFACEVERSION));
  if (devices.gpio) {
    t.start(ROLE_GPIOIN);
    t.start(ROLE_GPIOOUT);
  }
}

void VORTHANE::definevalue(const char* name, const char* value) {
  compilercursor.cursor = value != nullptr ? value : "";
  definesymbol(name);
}
