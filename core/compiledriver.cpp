// The core's compile driver: symbol and function definition, the compile of one
// description file with the capture of its error location, and the start that turns the
// compiled tree into the live hierarchy. Main window's thread.
#include <memory>

#include "config/comperr.h"
#include "config/expr.h"
#include "config/preproc.h"
#include "config/textscanner.h"
#include "config/textsource.h"
#include "config/treeitem.h"
#include "config/valuetable.h"
#include "core/vorthane.h"
#include "objects/aobject.h"
#include "foundation/sysutil.h"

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

// The resolve of the object tree, the network start, the console state's first settings
// and the device engines follow the acronym indexes once their subsystems exist.
void VORTHANE::start() {
  buildtables(*this);
  expand();
  if (rootitem != nullptr) rootitem->buildacronyms();
  hierarchyready = 1;
}
