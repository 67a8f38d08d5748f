// The monitor section and the recorder strips: the monitor source, input and speaker-set
// objects, the monitor volume read-out, and the recorder strips' select key and lamps with
// the recorder-monitor display's channel key. Construction, threads and locks as in
// objects/classbase.h.
#pragma once

#include <cstdint>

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

// The recorder strips' mute, solo and arm lamps (ORV/CHAN/ON, SOLO, ARM): the setter
// (console lock) stores and, unless the change came from the channel, passes the value to
// the strip's channel's ON, SOLO or ARM with the derived origin. Bodies in
// behaviour/recorderkeys.cpp.
class AOBJECT_ORVARMBTN : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVARMBTN)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_ORVMUTEBTN : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVMUTEBTN)
  // setvalue(value, hop count 1, source), then a touch.
  bool change(int32_t value, CHANGE_SOURCE source) override;
  // 1 switches auto-touch on; unless from the channel, the channel's ON takes the touch (the
  // lamp keeps no touch of its own).
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_ORVSOLOBTN : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVSOLOBTN)
  // As the mute lamp's, to the channel's SOLO.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// MONORV/CHAN/SEL[s][i]: the recorder-monitor display's channel key.
class AOBJECT_MONORVSEL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MONORVSEL)
  // change(1, source) / change(0, source).
  void press(CHANGE_SOURCE source) override { change(1, source); }
  void release(CHANGE_SOURCE source) override { change(0, source); }
  // Only with 240 recorder channels on one layer: the base change; with no soft recorder
  // display connected ORV/CHAN/SEL[s][i] is pressed (value not 0) or released (REMOTE);
  // then, unless KORVO is held, the display that the links' select map gives position i of
  // section s presses the recorder strip its range maps i to (range a:b:k: strip i - k + a,
  // through the section's group strip map while ORV/GROUPMODE[s] is on); else, with "MonORV
  // auto-paging", an index below or above every range of displays 0 and 1 (those showing
  // section s) presses ORV/SCROLL[s][0] or [1] toward the nearest range edge. The layout is
  // the links' own record (VORTHANE::softorv), read under its map lock. True.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// ORV/CHAN/SEL: the recorder strip's select key, the console's main way to a channel.
class AOBJECT_ORVSELBTN : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVSELBTN)
  // Lights ORV/CHAN/TOUCHED (the key's value and SELXLED stay the strip's selection, which
  // the channel's SEL member sets); with a channel on the strip the first case that
  // matches takes the press: look pick, post-panel group, last post key, mode memory,
  // solo-safe page, scene isolate/recall pages, automation mode, STORE/RECALL/GROUP latch,
  // then by the key mode (modifier held, or ORV/CHROME with ORV/MODIFY) the chosen key, null,
  // mute, solo or arm slide, solo alone, the inject strip, the next free work strip or the
  // chair spread. Any thread; no lock of its own (shared words atomic, setters lock).
  void press(CHANGE_SOURCE source) override;
  // Stores 0 with the base setter (hop count 1; SELXLED keeps the selection) and turns
  // ORV/CHAN/TOUCHED off.
  void release(CHANGE_SOURCE source) override;
  // REMOTE: a press with source UI, whatever the value; else the push button's change.
  bool change(int32_t value, CHANGE_SOURCE source) override;
  // Console lock: stored; SELXLED takes 2 x value + the strip channel's INUSE. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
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
