// The core's compile driver: symbol and function definition, the compile of one
// description file with the capture of its error location, and the start that turns the
// compiled tree into the live hierarchy. Main window's thread.
#include <cstdint>
#include <memory>

#include "config/comperr.h"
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
#include "foundation/sysutil.h"
#include "foundation/workthread.h"
#include "core/change.h"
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
  shownline[0] = 0;
  FILESOURCE source;
  if (!source.open(path)) throwcomperr(COMPERR_CANTOPEN);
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
}

// The console state's start step belongs to the object layer.
void VORTHANE::startconsolestate() {
  if (objectlayer.startconsolestate != nullptr) objectlayer.startconsolestate(*this);
}

// The device creators: the monitor controller, video player, mic preamp and GPIO drivers
// belong to the device links; until those are part of the program no kind creates a device,
// so only "Monitor Out" starts (it runs with or without its device).
void VORTHANE::startdevices() {
  corethreads.start(ROLE_MONITOROUT);
  // Video player, mic preamps and GPIO: no interface exists, so their threads stay down.
}

void VORTHANE::definevalue(const char* name, const char* value) {
  compilercursor.cursor = value != nullptr ? value : "";
  definesymbol(name);
}
