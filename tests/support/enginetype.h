// Test support: the running configuration's engine kinds as the start derives them from an
// engine type (the raw kind and the kind of its description file: the types that share the
// PMX file count as PMX there).
#pragma once

#include <cstdint>

#include "foundation/configvalues.h"
#include "foundation/records.h"

inline void useenginetype(int type) {
  CONFIGVALUES derived;
  derived.engineguid.data1 = static_cast<uint32_t>(type);
  derived.derive();
  workingconfig.enginekind = derived.enginekind;
  workingconfig.enginefilekind = derived.enginefilekind;
}
