// System-page objects: the action keys, the panel state and version reports, the progress
// display and the DAW choice. Construction, threads and locks as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"
#include "objects/texts.h"

class AOBJECT_ACTIVE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTIVE)
  int64_t lastseen = 0;         // counter time of the panel's last state input
  int64_t alivetime = 0;        // counter time of the panel's last alive message
  uint8_t reported = 0;         // the panel's version was reported too old
  uint32_t firmware = 0;        // major x 1000 + minor, 0 while stale
  int32_t version[5] = {};      // version words
  int64_t versiontime[5] = {};  // counter time each version word arrived
};

class AOBJECT_ACTSTATE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTSTATE)
};

class AOBJECT_PROGRESS : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PROGRESS)
};

class AOBJECT_ACTION : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTION)
  bool isswitch() override { return true; }
};

class AOBJECT_DAW : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_DAW)
  // change(1, source) / change(0, source).
  void press(CHANGE_SOURCE source) override { change(1, source); }
  void release(CHANGE_SOURCE source) override { change(0, source); }
};
