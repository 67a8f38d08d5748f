// Scene keys and the scene members of the channels and of SELECT. Construction, threads and
// locks as in objects/classbase.h.
//
// The scene members of a channel (its SCENE section: RECALL and ISOLATE rows, FADING and
// PANNING, FADETIME and PANTIME) and the SELECT/SCENE buttons stay in step by the scene
// page's ORVORCHAN pair: while element 1 (selected channel) is lit a channel member copies
// itself to the button with a channel origin, and a button forwards to the selected
// channel only an origin that did not come through a channel, so a change never returns
// to where it started (FADING, PANNING, FADETIME and PANTIME follow while element 0 reads
// 0). Every setter holds the console lock for its whole run (re-entrant) and returns true,
// but the SELECT buttons, which answer false for an unchanged value and then reach nothing.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"

class AOBJECT_CHNSCENEFTIME : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEFTIME)
  // Marks a screen change as modified (RECALL), then the copy to SELECT/SCENE.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  KVX_CHANGE_HOPS(3)
  // The base resolve, then "step" and "offset" as reals (when present) and the "table"
  // attribute's table. Core start thread, before the tree is marked ready.
  void resolve() override;

  double step = 1.0;               // from the "step" attribute
  double offset = 0.0;             // from the "offset" attribute
  VALUETABLE* steptable = nullptr; // the "table" attribute's table

  // Through the step table when there is one, else value * step + offset.
  double fadeseconds(int32_t value) override;
};

class AOBJECT_SCENEBTN : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SCENEBTN)
  // The key of the scene pages its dictionary type names: moves between the scene pages
  // (page state and function mode), arms the manage jobs the dialog's confirm key runs,
  // recalls, stores and reverts, steps the scene list (PREV and NEXT, as the list's knob),
  // switches the SELECT/SCENE buttons between the recorder view and the selected channel,
  // and edits the name being typed. Keys that need the
  // scene-list cursor on an entry do nothing without one. Caller's thread; no lock of its
  // own (the setters it calls take the console lock).
  void press(CHANGE_SOURCE source) override;
};

class AOBJECT_CHNSCENEFADING : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEFADING)
  // Marks a screen change as modified (RECALL), then the copy to SELECT/SCENE.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNSCENEISO : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEISO)
  // Marks a screen change as modified (RECALL), then the copy to SELECT/SCENE.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_CHNSCENEREC : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNSCENEREC)
  // Marks a screen change as modified (RECALL), then the copy to SELECT/SCENE.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSCENEFADING : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEFADING)
  // Records into the mode memory being recorded (capturemode), else changes.
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // The selected channel's member (ORVORCHAN element 1 lit) or this button, into the mode
  // memory being recorded; false while none is.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  // change(value, UI) of the channel's member this button stands for.
  void recall(AOBJECT* channel, int32_t value) override;
  // Base setter; false when unchanged; then to the selected channel (see above).
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSCENEFTIME : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEFTIME)
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  void recall(AOBJECT* channel, int32_t value) override;
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSCENEFTSEL : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEFTSEL)
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // Element 0 passes the capture to SELECT/SCENE/FADETIME, element 1 to PANTIME (true
  // when the target does not exist).
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
};

class AOBJECT_SELSCENEISO : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEISO)
  // Records into the mode memory being recorded (capturemode), else changes.
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // The selected channel's member (ORVORCHAN element 1 lit) or this button, into the mode
  // memory being recorded; false while none is.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  // change(value, UI) of the channel's member this button stands for.
  void recall(AOBJECT* channel, int32_t value) override;
  // Base setter; false when unchanged; then to the selected channel (see above).
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELSCENEPASTE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEPASTE)
  // Base setter, then the selective-copy page is drawn again. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_SELSCENEREC : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSCENEREC)
  // Records into the mode memory being recorded (capturemode), else changes.
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // The selected channel's member (ORVORCHAN element 1 lit) or this button, into the mode
  // memory being recorded; false while none is.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  // change(value, UI) of the channel's member this button stands for.
  void recall(AOBJECT* channel, int32_t value) override;
  // Base setter; false when unchanged; then to the selected channel (see above).
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  KVX_CHANGE_HOPS(3)
};
