// Scene keys and the scene members of the channels and of SELECT. Construction, threads and
// locks as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"

class AOBJECT_CHNSCENEFTIME : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEFTIME)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)

  double step = 1.0;               // from the "step" attribute
  double offset = 0.0;             // from the "offset" attribute
  VALUETABLE* steptable = nullptr; // the "table" attribute's table

  // Through the step table when there is one, else value * step + offset.
  double fadeseconds(int32_t value) override;
};

class AOBJECT_SCENEBTN : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SCENEBTN)
};

class AOBJECT_CHNSCENEFADING : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEFADING)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNSCENEISO : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEISO)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNSCENEREC : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEREC)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSCENEFADING : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEFADING)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSCENEFTIME : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEFTIME)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSCENEFTSEL : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEFTSEL)
};

class AOBJECT_SELSCENEISO : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEISO)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSCENEPASTE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEPASTE)
};

class AOBJECT_SELSCENEREC : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEREC)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};
