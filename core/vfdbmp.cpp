// The lock of the strip picture.
#include "core/vfdbmp.h"

CRITSECT vfdbmplock;
