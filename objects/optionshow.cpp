// The console options on the system page.
#include "objects/optionshow.h"

#include "core/aobject.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/records.h"

namespace {

// Copies the stored console options onto the system page's keys, in one pass under one lock. The
// type numbers are worked out at compile time, and each key is looked up on every call, so a key
// that is missing is passed over.
constexpr int MIXLABELS = typeofpath("SYSPAGE/MIXLABELS");
constexpr int DBDISPLAY = typeofpath("SYSPAGE/DBDISPLAY");
constexpr int SHUTTLEWIND = typeofpath("SYSPAGE/SHUTTLEWIND");
constexpr int FADERATMXCL = typeofpath("SYSPAGE/FADERATMXCL");
constexpr int VOLUMEKNOBDIS = typeofpath("SYSPAGE/VOLUMEKNOBDIS");
constexpr int MIXPIX = typeofpath("SYSPAGE/MIXPIX");
constexpr int HILITESTRIP = typeofpath("SYSPAGE/HILITESTRIP");
constexpr int PLAYPLAYALT = typeofpath("SYSPAGE/PLAYPLAYALT");

// View state of each "Display fader dB on VFD" choice: "Off", "Replace Name", "Under Name".
constexpr int DBDISPLAYSTATES[] = {0, 2, 1};

void showstate(VORTHANE& core, int type, bool on) {
  if (AOBJECT* o = core.getobject(type)) o->setviewstate(SRC_UI, on ? 2 : 0);
}

}  // namespace

void showconsoleoptions() {
  VORTHANE* core = thecore;
  // Tested before the lock is taken; without a running core even mixpix keeps its value.
  if (core == nullptr || core->running == 0) return;
  COREHOLD hold;
  CONSOLEOPTIONS& o = consoleoptions;
  // Cleared before the keys are drawn, so MIXPIX below gets view state 0.
  o.mixpix = 0;
  showstate(*core, MIXLABELS, o.vfdname != 0);
  showstate(*core, SHUTTLEWIND, o.shuttlewind != 0);
  showstate(*core, FADERATMXCL, o.injectatm != 0);
  showstate(*core, VOLUMEKNOBDIS, o.volumeguard != 0);
  showstate(*core, HILITESTRIP, o.dawfollows != 0);
  showstate(*core, MIXPIX, o.mixpix != 0);
  const int faderdb = o.vfdfaderdb;
  // Guards the table index: 1 gives view state 2, 2 gives 1, and a value such as 3 leaves the key
  // as it was.
  if (faderdb >= 0 && faderdb <= 2) {
    if (AOBJECT* d = core->getobject(DBDISPLAY)) d->setviewstate(SRC_UI, DBDISPLAYSTATES[faderdb]);
  }
  // With the option off the key is not touched, so an earlier press or label stays.
  if (o.playplayalt != 0) {
    if (AOBJECT* p = core->getobject(PLAYPLAYALT)) {
      p->press(SRC_UI);
      p->setlabeltext(SRC_UI, "Play-Play User 2", 0);
    }
  }
  core->lowdisk = -1;
}
