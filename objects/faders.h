// Fader classes (controlkind 2): the plain fader, the active fader, the channel fader with
// its automation mode, the time-o-meter, the work-strip aux-send fader and the work-strip
// fader. Construction, threads and locks as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"

class AOBJECT_FADER : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_FADER)
  int controlkind() override { return 2; }
  // A fader held on a screen (source UI) is touched while it is held, as the panel's touch
  // sensor touches it: press touches (changetouch 1), release lets go (changetouch 0), so the
  // engine hears touch, the moves, release. Other sources press nothing.
  void press(CHANGE_SOURCE source) override;
  void release(CHANGE_SOURCE source) override;
};

// ANCIL/UPPER/ACTIVEVAL: serves the open system page (lists, parameters, machine shuttle)
// or sets the active parameter's object and passes its touch. Takes the console lock on the
// plug-in parameter page only; its other targets go through their setters.
class AOBJECT_ACTFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTFADER)
  // Nothing while the active knob is disabled; 0xffff releases the touch (INTERN); else
  // raw x factor + offset clamped to the range is operated (UI), touched and wakes.
  void input(int32_t raw, double factor, double offset) override;
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // Passes a touch (1), and the release of a touch passed before, to the active
  // parameter's object; the fader keeps no touch state of its own.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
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

// WORK/CHAN/AUX/AUXLEVEL: the level fader of the strip's current send (bodies in
// behaviour/workaux.cpp).
class AOBJECT_WAUXFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXFADER)
  int controlkind() override { return 2; }
  KVX_CHANGE_HOPS(3)
  // Raw 65535 releases the fader's touch (INTERN) and the strip's TOUCH. Any other raw
  // value touches both; then nothing within 50 ms of the strip's last send selection, nor
  // while an earlier strip showing the same channel has its TOUCH on; else
  // operate(factor x raw + offset, UI).
  void input(int32_t raw, double factor, double offset) override;
  // Capture first; else the difference to the stored value goes to the send as a step (the
  // fader's own value is not set), and the channel is chosen with the current send on the
  // active encoder unless another strip's fader or TOUCH is held or the lock is on.
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // Console lock: unless from the channel, the current send's LEVEL takes the step.
  void adddelta(int32_t step, CHANGE_ORIGIN origin) override;
  // Console lock: stored; unless from the channel or a COPY, the current send's LEVEL. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // INTERN and UI only; a repeat of the present state is dropped. A release stays a touch
  // of the send while another strip showing the channel holds its aux fader; a send level
  // touched less than 150 ms ago keeps its touch.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // With a memory current: the current send's LEVEL recorded; true.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
};

// WORK/CHAN/LEVEL: the fader of the channel a work strip shows (rules as in
// objects/workstrips.h).
class AOBJECT_WORKFADER : public AOBJECT_FADER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKFADER)
  KVX_CHANGE_HOPS(3)
  // Raw 65535 releases the strip's FADERTOUCH and does nothing else; any other raw value
  // is ignored while an earlier strip showing the same channel has its fader touched, else
  // FADERTOUCH 1, operate(raw x factor + offset, INTERN) and a screen wake.
  void input(int32_t raw, double factor, double offset) override;
  // Capture; with an automation mode chosen the fader does not move (the mode goes to the
  // selected channel's track, or with the inject option to the strip channel's LEVEL and
  // ON); otherwise change and the null lamps UPDOWN 0 (below 766) and 1 (above).
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // Held on a screen (source UI): the strip's FADERTOUCH, 1 on the press and 0 on the
  // release, as the panel fader's touch sensor gives it.
  void press(CHANGE_SOURCE source) override;
  void release(CHANGE_SOURCE source) override;
  // The channel's LEVEL: touched, then change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
  // With a memory current: the channel's LEVEL recorded in memory set 0; true.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  // Exchange rule; the strip text rebuilt.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // operate(value, UI): a value typed on a work-strip fader takes the full operation path.
  bool uichange(int32_t value) override { return operate(value, SRC_UI); }
};
