// Fader classes (controlkind 2): the plain fader, the active fader, the channel fader with
// its automation mode, the time-o-meter, the work-strip aux-send fader and the work-strip
// fader. Construction, threads and locks as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"

class AOBJECT_FADER : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_FADER)
  int controlkind() override { return 2; }
};

class AOBJECT_ACTFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTFADER)
};

// A channel's level fader (MIX, BUS, AUX, MASTER .../CHAN/LEVEL): the channel-member spread
// with a touch guard against engine and recall positions while an operator holds a strip
// fader of the channel or its group, the recorder strips' direction lamps, absolute or
// relative group following and the group offset. Every operation holds the console lock
// for its whole run, group moves and lamps included; copies run nested on the caller's
// thread.
class AOBJECT_CHNFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNFADER)
  // The fader's value: the touch guard (EXTERN and RECALL dropped, force set, while a work
  // strip other than the origin's shows the channel, or a grouped partner's channel, with its
  // fader touched), the direction lamps of the recorder strips (lit 0.5 s), the base setter,
  // the recorder strips' meters in meter mode 2, the copies to recorder strips, work strips
  // and SELECT (the requested value), the group, the offset after outside moves. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // The group lamps of the channel's recorder strips; SELECT/LEVEL takes the mode (7 Mixed
  // on an ordinary channel whose ON has another); the work strips' automation lamps.
  bool setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // The base setstatus, the group lamps of the channel's recorder strips, the automation
  // lamps and strip text of every work strip showing the channel but the origin's.
  bool setstatus(int32_t status, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // A memorised position applied as a touched move: changetouch(1, UI), change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
  bool ischanfader() override { return true; }
  int automationkind() override { return 1; }
  KVX_CHANGE_HOPS(2)

  // The group offset, in the units of the fader's value table: relative group following
  // keeps get(value) + offset equal across the group. Console lock.
  double followlevel = 0.0;
  // The value remembered when MONLOWER/GROUP/SUB was pressed with no button latched;
  // written and read only by that key, under the console lock.
  int32_t subvalue = 0;
};

class AOBJECT_TIMEOMETER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TIMEOMETER)
};

class AOBJECT_WAUXFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXFADER)
  int controlkind() override { return 2; }
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKFADER)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
  // operate(value, UI): a value typed on a work-strip fader takes the full operation path.
  bool uichange(int32_t value) override { return operate(value, SRC_UI); }
};
