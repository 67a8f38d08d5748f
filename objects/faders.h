// Fader classes (controlkind 2): the plain fader, the active fader, the channel fader with
// its automation mode, the time-o-meter, the work-strip aux-send fader and the work-strip
// fader. Construction, threads and locks as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"

class AOBJECT_FADER : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_FADER)
  int controlkind() override { return 2; }
};

class AOBJECT_ACTFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTFADER)
};

class AOBJECT_CHNFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNFADER)
  KVX_MIRRORED
  // Channel mirroring of the automation mode.
  bool setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool ischanfader() override { return true; }
  int automationkind() override { return 1; }
  KVX_CHANGE_HOPS(2)

  double followlevel = 0.0;  // fader level kept for relative group following
};

class AOBJECT_TIMEOMETER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TIMEOMETER)
};

class AOBJECT_WAUXFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXFADER)
  int controlkind() override { return 2; }
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKFADER)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
  // operate(value, UI): a value typed on a work-strip fader takes the full operation path.
  bool uichange(int32_t value) override { return operate(value, SRC_UI); }
};
