// Bodies of the channel family's own operations: the channel strip's construction.
#include "objects/channels.h"

AOBJECT_CHAN::AOBJECT_CHAN() {
  for (int16_t& slot : roles) slot = -1;
}
