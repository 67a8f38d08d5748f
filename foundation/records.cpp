/*
 * Defines the shared records; their order here fixes their construction order.
 */
#include "foundation/records.h"

CONFIGVALUES workingconfig;
CONSOLEOPTIONS consoleoptions;
CONFIGVALUES editedconfig;
ASTRING viewsinifile;

CRITSECT parmlock;
