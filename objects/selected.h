// The selected-channel section (SELECT): its keys, toggles and state objects that stand for
// the selected channel's members. Construction, threads and locks as in
// objects/classbase.h.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"

class AOBJECT_SELCURAUX : public AOBJECT {
 public:
  AOBJECT_SELCURAUX();
  KVX_AOBJECT_COPY(AOBJECT_SELCURAUX)
  // The aux automation summary: over the sends of SELECT/AUXSEND that have a destination
  // name and a kept mode other than 6 (Off), their one mode, 7 (Mixed) when they differ,
  // 6 when there is none; applied with changeautomode(summary, source). Sends past the 18
  // modes kept are left out (traced once). Console lock held by the caller.
  void updatestate(CHANGE_SOURCE source);
  int32_t sendmode[SELCURAUX_SENDS];  // per send its automation mode, 6 (Off) at start
};

class AOBJECT_SELCURFLD : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELCURFLD)
  int32_t fieldstate[6] = {-1, -1, -1, -1, -1, -1};  // behaviour state
};

class AOBJECT_SELDYNSHADE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELDYNSHADE)
};

class AOBJECT_SELMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELMICPRE)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(5)
};

class AOBJECT_SELATM : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELATM)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELAUXON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELAUXON)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELAUXPRE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELAUXPRE)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELDYNON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELDYNON)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELEQBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELEQGAIN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQGAIN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELEQON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQON)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELONBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELONBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELPHASEBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPHASEBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(5)
  // A release refreshes the console's lamps.
  void release(CHANGE_SOURCE source) override;
};

class AOBJECT_SELROUTEBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELROUTEBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(4)
};

class AOBJECT_SELSOLOBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSOLOBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};
