// Sections and channel windows: the section (the base of the channel strips) and the
// channel windows' origin and width objects. Construction, threads and locks as in
// objects/classbase.h.
#pragma once

#include "objects/classbase.h"
#include "objects/lamps.h"

// MIX/WINDOW/ORIGIN and MIX/WINDOW/WIDTH: the two windows through which the ordinary
// channels are seen. Bodies in behaviour/windows.cpp.
class AOBJECT_CHNWINDOW : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNWINDOW)
  // Under the console lock for the whole run: the base setter; window 0 or 1 (the index of
  // the owning MIX/WINDOW element) takes the value as its origin or width in the console
  // state, with an undo record (kind 1 origin, kind 2 width) unless the source is UNDO;
  // every ordinary channel's INUSE follows both windows; unless the source is UNDO, every
  // work strip showing an ordinary channel now out of use has its HOLD released and is given
  // channels 0, 1, 2 ... in strip order (undo record, deferred while its fader is touched).
  // A window number of 2 or more only stores. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_SECTION : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SECTION)
};
