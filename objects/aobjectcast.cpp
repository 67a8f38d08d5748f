// Checked down-casts of console objects. The classes they name join the program with the
// console object classes; until then no object is one of them and every cast answers
// null.
#include "objects/aobject.h"

AOBJECT_ACTIVE* toactive(AOBJECT*) { return nullptr; }
AOBJECT_SELCURAUX* toselcuraux(AOBJECT*) { return nullptr; }
AOBJECT_METER* tometer(AOBJECT*) { return nullptr; }
AOBJECT_SELCURFLD* toselcurfld(AOBJECT*) { return nullptr; }
AOBJECT_SCHAN* toschan(AOBJECT*) { return nullptr; }
AOBJECT_CHNFADER* tochnfader(AOBJECT*) { return nullptr; }
AOBJECT_FLDMETER* tofldmeter(AOBJECT*) { return nullptr; }
AOBJECT_SELPAN* toselpan(AOBJECT*) { return nullptr; }
AOBJECT_WORKCHAN* toworkchan(AOBJECT*) { return nullptr; }
