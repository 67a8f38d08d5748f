// Checked down-casts of console objects: the same object as the named class when it is one
// (or derives from it), else null; null gives null. Callers treat null as a negative answer.
// No locks, any thread.
#pragma once

class AOBJECT;
class AOBJECT_ACTIVE;
class AOBJECT_SELCURAUX;
class AOBJECT_METER;
class AOBJECT_SELCURFLD;
class AOBJECT_CHAN;
class AOBJECT_SCHAN;
class AOBJECT_CHNFADER;
class AOBJECT_FLDMETER;
class AOBJECT_SELPAN;
class AOBJECT_WORKCHAN;
class AOBJECT_SWITCH;
class AOBJECT_CHANPIC;

AOBJECT_ACTIVE* toactive(AOBJECT* object);
AOBJECT_SELCURAUX* toselcuraux(AOBJECT* object);
AOBJECT_METER* tometer(AOBJECT* object);
AOBJECT_SELCURFLD* toselcurfld(AOBJECT* object);
AOBJECT_CHAN* tochan(AOBJECT* object);
AOBJECT_SCHAN* toschan(AOBJECT* object);
AOBJECT_CHNFADER* tochnfader(AOBJECT* object);
AOBJECT_FLDMETER* tofldmeter(AOBJECT* object);
AOBJECT_SELPAN* toselpan(AOBJECT* object);
AOBJECT_WORKCHAN* toworkchan(AOBJECT* object);
AOBJECT_SWITCH* toswitch(AOBJECT* object);
// The channel picture's object (the one with the reload flag), as the set change, the
// strip-image copy and the channel picture's drawing ask for it.
AOBJECT_CHANPIC* castchanpic(AOBJECT* object);
