// Sections and channel windows: the section (the base of the channel strips) and the
// channel-window lamp. Construction, threads and locks as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"
#include "objects/lamps.h"

class AOBJECT_CHNWINDOW : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNWINDOW)
};

class AOBJECT_SECTION : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SECTION)
};
