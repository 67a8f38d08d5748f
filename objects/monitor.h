// The monitor section and the recorder strips: the monitor source, input and speaker-set
// objects, the monitor volume read-out, and the recorder strips' select key and lamps with
// the recorder-monitor display's channel key. Construction, threads and locks as in
// objects/classbase.h.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "objects/texts.h"

class AOBJECT_ENGINEDATA : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ENGINEDATA)
  // The lamp's change; XPORT/VOLUMEDB then pops up (behaviour/transportkeys.cpp): the
  // popup time, the active labels give way (hide bit 4) and the read-out is shown.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

class AOBJECT_ORVARMBTN : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVARMBTN)
};

class AOBJECT_ORVMUTEBTN : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVMUTEBTN)
};

class AOBJECT_ORVSOLOBTN : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVSOLOBTN)
};

class AOBJECT_MONORVSEL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MONORVSEL)
  // change(1, source) / change(0, source).
  void press(CHANGE_SOURCE source) override { change(1, source); }
  void release(CHANGE_SOURCE source) override { change(0, source); }
};

class AOBJECT_ORVSELBTN : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVSELBTN)
};

class AOBJECT_MONSOURCE : public AOBJECT_RADIOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MONSOURCE)
  // From the graphic console: press(UI) then release(UI), the value ignored; any other
  // source: the radio button's change.
  bool change(int32_t value, CHANGE_SOURCE source) override;

  int32_t sourcestate = -1;  // behaviour state
};

class AOBJECT_MONINPUT : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MONINPUT)
};

class AOBJECT_SPKRSET : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SPKRSET)
};
