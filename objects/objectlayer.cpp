// The object layer's entries of the core's OBJECTLAYER record, and the console state's
// start step.
#include "objects/objectlayer.h"

#include <initializer_list>

#include "core/aobject.h"
#include "core/objectlayer.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/classtable.h"
#include "objects/consolestate.h"
#include "objects/meterlists.h"
#include "objects/modememory.h"

void installobjectlayer() {
  objectlayer.classrow = &classrow;
  objectlayer.clearlists = &clearmeterlists;
  objectlayer.startconsolestate = &startconsolestate;
  objectlayer.capturemode = &capturemodememory;
  objectlayer.capturelearn = &capturelearnmap;
}

namespace {

// The dictionary type of a keyword chain from the root ("MIX", "WINDOW", ...), -1 when a
// level is missing.
int typeofchain(std::initializer_list<const char*> keywords) {
  int type = 0;
  for (const char* keyword : keywords) {
    type = findobjtype(type, keyword);
    if (type < 0) return -1;
  }
  return type;
}

}  // namespace

void startconsolestate(VORTHANE& core) {
  consolestate.resetpage();
  int modify = typeofchain({"ORV", "MODIFY"});
  consolestate.orvmodify = modify < 0 ? nullptr : core.getobject(modify, 0, 0);
  consolestate.markinuse(CHANTYPE_CHANNEL, 0, 240, 0, 0);

  struct WINDOWSETTING {
    int element;
    int32_t origin;
    int32_t width;
  };
  static constexpr WINDOWSETTING windows[] = {{0, 0, 32}, {1, 0, 0}};
  int origintype = typeofchain({"MIX", "WINDOW", "ORIGIN"});
  int widthtype = typeofchain({"MIX", "WINDOW", "WIDTH"});
  for (const WINDOWSETTING& w : windows) {
    if (AOBJECT* origin = origintype < 0 ? nullptr : core.getobject(origintype, w.element))
      origin->change(w.origin, SRC_UNDO);
    if (AOBJECT* width = widthtype < 0 ? nullptr : core.getobject(widthtype, w.element))
      width->change(w.width, SRC_UNDO);
  }
  int atmsel = typeofchain({"SELECT", "LABELS", "ATMSEL"});
  if (AOBJECT* labels = atmsel < 0 ? nullptr : core.getobject(atmsel))
    labels->setvisible(false, nullptr);
}

