// System-page objects: the action keys, the panel state and version reports, the progress
// display and the DAW choice. Construction, threads and locks as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"
#include "objects/texts.h"

class AOBJECT_ACTIVE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTIVE)
  // Written by "Hardware In", read by the key and strip threads: atomic.
  ATOMICFIELD<int64_t> lastseen = 0;   // counter time of the panel's last state input
  int64_t alivetime = 0;        // counter time of the panel's last alive message
  uint8_t reported = 0;         // the panel's version was reported too old
  ATOMICFIELD<uint32_t> firmware = 0;  // major x 1000 + minor, 0 while stale
  int32_t version[5] = {};      // version words
  int64_t versiontime[5] = {};  // counter time each version word arrived
};

class AOBJECT_ACTSTATE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTSTATE)
  // The value as any input takes it; then the panel's sign of life
  // (behaviour/panelreports.cpp): its ACTIVE parent's last-seen
  // time, and while its version has not been reported too old, the status line, the
  // version table and the lower panel's options from the fresh version words. "Hardware
  // In" thread.
  void input(int32_t raw, double factor, double offset) override;
};

// DIALOGPAGE/PROGRESS (the dialog page's progress bars) and DIALOGPAGE/ERRORFLAG (set
// while the engine reports trouble): the engine's report of a plug-in resync. The base
// setter under the console lock; then, outside it, on the setter's thread: PROGRESS at its
// last value (range - 1) in the running resync (state 45) returns to the system page;
// ERRORFLAG not 0 in 45 shows the trouble dialog (46), back to 0 in 46 the running one.
// True.
class AOBJECT_PROGRESS : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PROGRESS)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_ACTION : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTION)
  bool isswitch() override { return true; }
  // The dispatcher of every action key (behaviour/actions.cpp): runs the action of the
  // key's dictionary type when its press rule allows; a type without an action does
  // nothing, not even store the value. Caller's thread, no lock of its own.
  bool change(int32_t value, CHANGE_SOURCE source) override;
  // A key press or release, from a panel or a screen: the scene mode key switches the scene
  // mode over on its press and does nothing on its release; every other key operates with 1
  // and 0 (change above).
  void press(CHANGE_SOURCE source) override;
  void release(CHANGE_SOURCE source) override;
  // The switch's own change (stores and notifies the value).
  bool basechange(int32_t value, CHANGE_SOURCE source);
};

class AOBJECT_DAW : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_DAW)
  // An entry of ENGINEPAGE/DAWS (behaviour/enginekeys.cpp): with the manual DAW choice of
  // the build chosen on the engine page, the entry's DAW becomes that build's DAW (and, for
  // this build, the core's DAW address at once). A value of 0, ENGINEPAGE/DAWS2 and an entry
  // without text do nothing; no value is stored. Caller's thread.
  bool change(int32_t value, CHANGE_SOURCE source) override;
  // change(1, source) / change(0, source).
  void press(CHANGE_SOURCE source) override { change(1, source); }
  void release(CHANGE_SOURCE source) override { change(0, source); }
  // The discovered DAW the row shows, filled by the DAW list's drawing: its IPv4 address
  // (network byte order) and its physical address.
  ATOMICFIELD<uint32_t> address = 0;
  uint8_t mac[6] = {};
};
