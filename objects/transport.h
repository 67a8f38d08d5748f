// Transport, machine control and time code: the machine keys, states and texts, the
// time-code capture key and lamps, the recall item and the transport keys. Construction,
// threads and locks as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "objects/texts.h"

class AOBJECT_TCLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TCLED)
};

class AOBJECT_TCPOINT : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TCPOINT)
};

class AOBJECT_MACHARM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHARM)
};

class AOBJECT_MACHCHSTAT : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHCHSTAT)
  KVX_CHANGE_HOPS(2)
};

class AOBJECT_RECALLITEM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_RECALLITEM)
  KVX_CHANGE_HOPS(2)

  uint8_t pending = 0;        // a value is held
  int32_t pendingvalue = 0;   // the value it holds

  // The pending mark, cleared as it is taken. Console lock.
  bool takerecallmark() override {
    const bool was = pending != 0;
    pending = 0;
    return was;
  }
};

class AOBJECT_MACHBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHBTN)
};

class AOBJECT_MACHPUSH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHPUSH)
};

class AOBJECT_MACHTC : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHTC)
};

class AOBJECT_MACHXPT : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHXPT)
  KVX_CHANGE_HOPS(2)
};

class AOBJECT_MULTIACTION : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MULTIACTION)
  // XPORT/CTRL/KEY only (behaviour/transportkeys.cpp): forced, then the switch's change, so
  // a repeated value is notified too; a press (1) also ends the time-code entry and, while
  // XPORT/CTRL/LED element 3 is off, resets the meters. Any other item does nothing.
  bool change(int32_t value, CHANGE_SOURCE source) override;
  int32_t keystate[4] = {};  // behaviour state
  int32_t lastkey = 0;       // behaviour state
};

class AOBJECT_TCCAPT : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TCCAPT)
  int32_t capturestate = 0;  // behaviour state
};

class AOBJECT_MACHCHASE : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHCHASE)
  KVX_CHANGE_HOPS(2)
};

class AOBJECT_MACHTEXT : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHTEXT)
};
