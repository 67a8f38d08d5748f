// The engine the program creates until the HUI engine is part of it: it takes every call
// and does nothing, and its connection counts as complete (progress 100).
#pragma once

#include "core/engineiface.h"

class NULLENGINE final : public ENGINE_IFACE {
 public:
  void getmeters(int, int, ENGINEMETER*, int, int) override {}
  void setvalue(int, const int32_t*, double) override {}
  void reserved6(int, int, int) override {}
  void touch(int, const int32_t*, uint8_t) override {}
  void command(int) override {}
  void setserver(uint32_t) override {}
};

// The creator the program installs as the core's engine creator: with version 1001 attaches
// a new NULLENGINE to the host; any other version makes nothing ("Engine interface version
// conflict !!" traced). "Local Engine Out" thread.
void createnullengine(ENGCONTEXT* host, int version);
