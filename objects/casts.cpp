// Checked down-casts of console objects.
#include "objects/casts.h"

#include "objects/channels.h"
#include "objects/faders.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "objects/pages.h"
#include "objects/pots.h"
#include "objects/selected.h"

AOBJECT_ACTIVE* toactive(AOBJECT* object) { return dynamic_cast<AOBJECT_ACTIVE*>(object); }
AOBJECT_SELCURAUX* toselcuraux(AOBJECT* object) {
  return dynamic_cast<AOBJECT_SELCURAUX*>(object);
}
AOBJECT_METER* tometer(AOBJECT* object) { return dynamic_cast<AOBJECT_METER*>(object); }
AOBJECT_SELCURFLD* toselcurfld(AOBJECT* object) {
  return dynamic_cast<AOBJECT_SELCURFLD*>(object);
}
AOBJECT_SCHAN* toschan(AOBJECT* object) { return dynamic_cast<AOBJECT_SCHAN*>(object); }
AOBJECT_CHNFADER* tochnfader(AOBJECT* object) { return dynamic_cast<AOBJECT_CHNFADER*>(object); }
AOBJECT_FLDMETER* tofldmeter(AOBJECT* object) { return dynamic_cast<AOBJECT_FLDMETER*>(object); }
AOBJECT_SELPAN* toselpan(AOBJECT* object) { return dynamic_cast<AOBJECT_SELPAN*>(object); }
AOBJECT_WORKCHAN* toworkchan(AOBJECT* object) { return dynamic_cast<AOBJECT_WORKCHAN*>(object); }
AOBJECT_SWITCH* toswitch(AOBJECT* object) { return dynamic_cast<AOBJECT_SWITCH*>(object); }
