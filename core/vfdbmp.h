// The lock of the strip picture temp\vfd.bmp.
#pragma once

#include "foundation/critsect.h"

// Guards temp\vfd.bmp: "Image Send" reads it under this lock, the set-file actions replace
// it under it. Process-wide; a leaf (nothing else is taken under it).
extern CRITSECT vfdbmplock;
