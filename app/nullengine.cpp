// The engine of a program without the HUI engine.
#include "app/nullengine.h"

#include "foundation/trace.h"

void createnullengine(ENGCONTEXT* host, int version) {
  if (version != ENGINE_IFACEVERSION || host == nullptr) {
    trace("Engine interface version conflict !!");
    return;
  }
  host->attachengine(new NULLENGINE);
}
