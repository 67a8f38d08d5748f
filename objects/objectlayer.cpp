// The object layer's entries of the core's OBJECTLAYER record, and the console state's
// start step.
#include "objects/objectlayer.h"

#include "core/aobject.h"
#include "core/objectlayer.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "objects/classtable.h"
#include "objects/consolestate.h"
#include "objects/enginehost.h"
#include "objects/keypadjobs.h"
#include "objects/meterlists.h"
#include "objects/modememory.h"
#include "objects/outside.h"
#include "objects/plugins.h"

// Connects the core to the object layer through a record of function pointers, so that the core
// can call down without naming this layer's functions. The start step is one of those pointers: it
// runs later, on a core whose tree can already be searched, and puts the shared consolestate and a
// few objects into their starting condition.
void installobjectlayer() {
  objectlayer.classrow = &classrow;
  objectlayer.clearlists = &clearmeterlists;
  objectlayer.startconsolestate = &startconsolestate;
  objectlayer.capturemode = &capturemodememory;
  objectlayer.capturelearn = &capturelearnmap;
  objectlayer.insertshading = &insertshading;
  installenginehost(objectlayer);
  installoutsideactions();
}

void startconsolestate(VORTHANE& core) {
  consolestate.resetpage();
  installkeypadjobs();
  // The result is kept unchecked, so orvmodify is null when the tree has no such object.
  consolestate.orvmodify = core.getobject(typeofpath("ORV/MODIFY"), 0, 0);
  consolestate.orvmodifyindex = 0;
  consolestate.markinuse(CHANTYPE_CHANNEL, 0, 240, 0, 0);

  struct WINDOWSETTING {
    int element;
    int32_t origin;
    int32_t width;
  };
  static constexpr WINDOWSETTING windows[] = {{0, 0, 32}, {1, 0, 0}};
  // Each row sets origin before width; an element the tree lacks is skipped and the other settings
  // still go through.
  for (const WINDOWSETTING& w : windows) {
    if (AOBJECT* origin = core.getobject(typeofpath("MIX/WINDOW/ORIGIN"), w.element))
      origin->change(w.origin, SRC_UNDO);
    if (AOBJECT* width = core.getobject(typeofpath("MIX/WINDOW/WIDTH"), w.element))
      width->change(w.width, SRC_UNDO);
  }
  if (AOBJECT* labels = core.getobject(typeofpath("SELECT/LABELS/ATMSEL")))
    labels->setvisible(false, nullptr);
}

