// Bodies of the scene members' own operations: the scene fade time in seconds.
#include "objects/scenes.h"

#include "config/valuetable.h"

double AOBJECT_CHNSCENEFTIME::fadeseconds(int32_t value) {
  return steptable != nullptr ? steptable->at(value) : value * step + offset;
}
