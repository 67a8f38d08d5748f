// Work strips: their keys, toggles, lamps and texts, and the aux-send section of the work
// strips. Construction, threads and locks as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "objects/texts.h"

class AOBJECT_AUXLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_AUXLED)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKSELNO : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKSELNO)
};

class AOBJECT_WORKEQBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKEQSHADE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQSHADE)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKEQSHELF : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQSHELF)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKONBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKONBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKSOLOBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKSOLOBTN)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WAUXINPL : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXINPL)
  // A release does nothing.
  void release(CHANGE_SOURCE) override {}
};

class AOBJECT_WAUXON : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXON)
  // A release does nothing.
  void release(CHANGE_SOURCE) override {}
};

class AOBJECT_WAUXPRE : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXPRE)
  // A release does nothing.
  void release(CHANGE_SOURCE) override {}
};

class AOBJECT_WAUXSEL : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXSEL)
  KVX_CHANGE_HOPS(4)
};

class AOBJECT_WAUXTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXTOUCH)
  int32_t touchstate[2] = {0, 0};  // behaviour state
};

class AOBJECT_AUXBUTN : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_AUXBUTN)
};

class AOBJECT_WAUXDEST : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXDEST)
};

class AOBJECT_WAUXLEVG : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXLEVG)
  KVX_CHANGE_HOPS(3)
};

// A work strip's select key.
class AOBJECT_WORKCURRENT : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKCURRENT)
  // The base setter under the console lock; then, with the lock released, the strip's channel
  // becomes the selected one unless the selected-channel lock is on or another work strip's
  // fader is touched; from a graphic console the open plug-in insert page is drawn again.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_WORKPLUGID : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKPLUGID)
};

class AOBJECT_WORKDYNON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKDYNON)
  KVX_MIRRORED
};

class AOBJECT_WORKEQON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQON)
};

class AOBJECT_WORKFLDON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKFLDON)
};

class AOBJECT_WORKKEQON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKKEQON)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKMICPRE)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKPHASE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKPHASE)
  KVX_CHANGE_HOPS(3)
};
