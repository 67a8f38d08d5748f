// Transport, machine control and time code: the machine keys, states and texts, the
// time-code capture key and lamps, the recall item and the transport keys. Construction,
// threads and locks as in objects/classbase.h.
//
// The machine page shows the machines the engine controls (MACHINEPAGE/MACHINES, "the
// machine" of a member is its MACHINES element's index) and acts on the current one
// (CONSOLESTATE::machine[MACHINE_CURRENT]); the machines' ARM, CHASING, CHASE and XPORT
// mirror themselves onto the page's BUTTONS, CHASEBTN and XPTLEDS while they belong to
// the current machine. The time-code display takes the engine's time code (XPORT/TIMECODE
// LED and POINT from the engine) except while a time code is typed or during the 500 ms
// after a locate. Every setter holds the console lock for its whole run and returns true;
// the change and press operations take no lock of their own (the setters they call do).
// The machine-page change counter is incremented atomically.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "objects/texts.h"

// The typed time code (CONSOLESTATE::enteredtc) as one word, hours in the low byte, and
// back. No lock; the keypad's and locate keys' threads.
int32_t enteredtimecode();
void setenteredtimecode(int32_t code);
// Shows the machine's running time code on the display and takes it as the entered one, so
// that a store or a locate that follows works on the code the machine stands at. No lock;
// the keypad's and locate keys' threads.
void takerunningtimecode();

class AOBJECT_TCLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TCLED)
  // From the engine (EXTERN) digit pair k (0..3) goes into the incoming time code; pair 3
  // completes it: it becomes the engine time code, shown outside entry mode, unless the
  // locate hold is on (which it ends 500 ms after the locate). Nothing in scene mode.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_TCPOINT : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TCPOINT)
  // From the engine (EXTERN) point k (0..7) is kept as the point shown outside entry mode;
  // stored only outside entry mode.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_MACHARM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHARM)
  // Element a in A..A+3 shows on page button a - A, in B+4..B+7 on button a - B.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_MACHCHSTAT : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHCHSTAT)
  KVX_CHANGE_HOPS(2)
  // The current machine's chase state shows on MACHINEPAGE/CHASEBTN.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_RECALLITEM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_RECALLITEM)
  KVX_CHANGE_HOPS(2)

  uint8_t pending = 0;        // a value is held
  int32_t pendingvalue = 0;   // the value it holds

  // With source RECALL the value is held as the recalled value and marked pending; then
  // the base setter. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // The pending mark, cleared as it is taken. Console lock.
  bool takerecallmark() override {
    const bool was = pending != 0;
    pending = 0;
    return was;
  }
};

class AOBJECT_MACHBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHBTN)
  // MACHINES/ACTIVE: from a screen (UI) the value changes; from anything else a non-zero
  // value makes the machine the active one (the page redrawn in state 79), the value kept.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

class AOBJECT_MACHPUSH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHPUSH)
  // MACHINEPAGE/BUTTONS element k on the current machine: 0..8 arm toggles, 12/14 locate
  // to a loop time code, 13/15 loop go-to, 16..23 the chase source.
  void press(CHANGE_SOURCE source) override;
};

class AOBJECT_MACHTC : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHTC)
  // The base change; a MACHINES/TIMECODES element that the machine's TCTYPE chooses
  // passes the value to the machine's TIMECODE.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

class AOBJECT_MACHXPT : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHXPT)
  KVX_CHANGE_HOPS(2)
  // The current machine's transport state lights MACHINEPAGE/XPTLEDS: 0 stopped (element
  // 2), bits 8, 16, 1 and 2 elements 0, 1, 3 and 4.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_MULTIACTION : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MULTIACTION)
  // XPORT/CTRL/KEY only (behaviour/transportkeys.cpp): forced, then the switch's change, so
  // a repeated value is notified too; a press (1) also ends the time-code entry and, while
  // XPORT/CTRL/LED element 3 is off, resets the meters. Any other item does nothing.
  bool change(int32_t value, CHANGE_SOURCE source) override;
  int32_t keystate[4] = {};  // behaviour state
  int32_t lastkey = 0;       // behaviour state
};

class AOBJECT_TCCAPT : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TCCAPT)
  // ANCIL/LOWER/LOCATE/KEY element k. With the keypad's store armed a release stores the
  // typed time code into locate memory k, with recall armed it recalls and locates memory
  // k. Otherwise a press captures the typed time code and lights the key until the hold
  // time (option "Locator hold time", 0.5..5 s) runs out or the key is let go; a release
  // after the hold time stores the captured code, a shorter one recalls and locates the
  // memory. The change of the hold's end (source TIMED) only puts the lamp out.
  bool change(int32_t value, CHANGE_SOURCE source) override;
  int32_t capturestate = 0;  // behaviour state
  int32_t captured = 0;      // the time code captured at the last press
};

class AOBJECT_MACHCHASE : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHCHASE)
  KVX_CHANGE_HOPS(2)
  // The current machine's chase source e shows on page button e + 16.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_MACHTEXT : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MACHTEXT)
  // MACHINES/IDENT: its machine becomes the current one (the page redrawn).
  void press(CHANGE_SOURCE source) override;
};
