// Keys, buttons and toggles: press operates 1, release operates 0; isswitch for the keys
// that latch, select or act, not for the plain switch. Push buttons and their special
// kinds, radio buttons, toggles, hold, group, mix and link keys with the link lamps, the
// graphic-console knob panel's keys and the special keys. Construction, threads and locks
// as in objects/classbase.h.
#pragma once

#include "objects/classbase.h"
#include "objects/lamps.h"
#include "objects/texts.h"

class AOBJECT_DOVRAROW : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_DOVRAROW)
};

class AOBJECT_LINKLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LINKLED)
};

class AOBJECT_LINKLEDX : public AOBJECT_LINKLED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LINKLEDX)
  int32_t ledstate = -1;  // behaviour state
};

class AOBJECT_LOCKSEL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LOCKSEL)
};

class AOBJECT_MSWITCH : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MSWITCH)
};

class AOBJECT_QUARNCTRL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_QUARNCTRL)
};

class AOBJECT_REMWAKE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_REMWAKE)
};

class AOBJECT_SETBAME : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SETBAME)
};

class AOBJECT_SWITCH : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SWITCH)
  // operate(1, source) / operate(0, source).
  void press(CHANGE_SOURCE source) override { operate(1, source); }
  void release(CHANGE_SOURCE source) override { operate(0, source); }

  uint8_t pressed = 0;    // the key is held
  int64_t presstime = 0;  // counter time of the last press
  uint8_t busy = 0;       // flag of the action keys
};

class AOBJECT_BAMEBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_BAMEBTN)
  bool isswitch() override { return true; }

  uint8_t bamestate = 0;  // behaviour state
};

class AOBJECT_HKLBUTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLBUTN)
};

class AOBJECT_HKLRTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLRTOUCH)
};

class AOBJECT_HKLTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLTOUCH)
};

class AOBJECT_HKLWBUTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLWBUTN)
};

class AOBJECT_HKLWTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLWTOUCH)
};

class AOBJECT_LINKBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LINKBTN)
  bool isswitch() override { return true; }
  // forwardpress(1, source) / forwardpress(0, source).
  void press(CHANGE_SOURCE source) override { forwardpress(1, source); }
  void release(CHANGE_SOURCE source) override { forwardpress(0, source); }
  // Passes a press (down 1) or release (down 0) of the key to its partner objects; the
  // partner rules come with the link buttons' behaviour (nothing is forwarded yet).
  virtual void forwardpress(int down, CHANGE_SOURCE source);
};

// A momentary key.
class AOBJECT_PUSHBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN)
  bool isswitch() override { return true; }
};

class AOBJECT_PUSHBTN_ATM : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_ATM)
};

class AOBJECT_PUSHBTN_ERGO : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_ERGO)
};

class AOBJECT_PUSHBTN_FTOUCH : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_FTOUCH)
};

class AOBJECT_PUSHBTN_INJECT : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_INJECT)
};

class AOBJECT_PUSHBTN_KORVO : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_KORVO)
};

class AOBJECT_PUSHBTN_POST : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POST)
};

class AOBJECT_PUSHBTN_POSTBIG : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POSTBIG)
};

class AOBJECT_PUSHBTN_POSTSEL : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POSTSEL)
};

class AOBJECT_PUSHBTN_POSTSEL2 : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POSTSEL2)
};

class AOBJECT_PUSHHOLD : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHHOLD)
  bool isswitch() override { return true; }
  // A release does nothing.
  void release(CHANGE_SOURCE) override {}
};

class AOBJECT_RADIOB : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_RADIOB)
  bool isswitch() override { return true; }
};

class AOBJECT_EXTRADIO : public AOBJECT_RADIOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_EXTRADIO)
  // From the graphic console: press(UI) then release(UI), the value ignored; any other
  // source: the radio button's change.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// A latching key.
class AOBJECT_TOGGLE : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TOGGLE)
  bool isswitch() override { return true; }
};

class AOBJECT_ACTBUTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTBUTN)
};

class AOBJECT_EXTTOGGLE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_EXTTOGGLE)
  // From the graphic console: press(GRC) for 1, else release(GRC); any other source: the
  // toggle's change.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

class AOBJECT_GROUPBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_GROUPBTN)
};

class AOBJECT_HOLDBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HOLDBTN)
};

class AOBJECT_TRANSTATE : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TRANSTATE)
};

class AOBJECT_ZEMBOEDBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ZEMBOEDBTN)
};

class AOBJECT_MIXBUTN : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MIXBUTN)
};
