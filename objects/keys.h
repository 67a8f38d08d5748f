// Keys, buttons and toggles: press operates 1, release operates 0; isswitch for the keys
// that latch, select or act, not for the plain switch. Push buttons and their special
// kinds, radio buttons, toggles, hold, group, mix and link keys with the link lamps, the
// graphic-console knob panel's keys and the special keys. Construction, threads and locks
// as in objects/classbase.h.
#pragma once

#include "foundation/atomicfield.h"
#include "objects/classbase.h"
#include "objects/lamps.h"
#include "objects/texts.h"

// DOVRASTATE/SELROW: a row code (number x 10000 + type x 100 + action); action 3 with
// GROUP/ON latched adds or removes the channel's EQON in the current group. Console lock;
// false.
class AOBJECT_DOVRAROW : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_DOVRAROW)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// A lamp linked to other lamps (the transport lamps XPORT/CTRL/TRSTATE and LED through
// AOBJECT_LINKLEDX; behaviour/holds.cpp).
class AOBJECT_LINKLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LINKLED)
  // XPORT/CTRL/LED element n: XPORT/CTRL/KEY element n is forced and pressed with the
  // source (touching a transport lamp works as its key). Anything else: nothing.
  void press(CHANGE_SOURCE source) override;
  // Under the console lock for the whole run, nested setters included. TRSTATE element n
  // stores the state and sets the lamps it drives: n 0 and 3 LED n to (v OR TRSTATE 5), n 5
  // TRSTATE 3 and 0 to (v OR their own value), n 6 the keypad's mode-key C lamp, any other
  // LED n to v. LED element n stores v, then ANCIL/LOWER/CTRL/LED n (and for n 5 the mode-key
  // C lamp) takes it. Any other object of the class stores nothing. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_LINKLEDX : public AOBJECT_LINKLED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LINKLEDX)
  int32_t ledstate = -1;  // behaviour state
};

// SELECT/CHANLOCKREM: any value presses SELECT/CHNUM (the lock flips); stores nothing, no
// lock of its own; false.
class AOBJECT_LOCKSEL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LOCKSEL)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_MSWITCH : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MSWITCH)
};

// POSTPANEL/ZEMBO/QUARN: a value v > 0 queues event v - 1 on each engine parameter binding
// for "Local Engine Out"; stores nothing, no lock of its own; false.
class AOBJECT_QUARNCTRL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_QUARNCTRL)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// DOVRASTATE/AWAKE: stores the value; from any source but UI the screens wake. Console
// lock; false.
class AOBJECT_REMWAKE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_REMWAKE)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// MONLOWER/SETBAME: v lights BAME element v - 1 (0: none) through the BAME setters and
// sets ORV/SELTYPE (both sections on a Zembo console). Console lock; false.
class AOBJECT_SETBAME : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SETBAME)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// A key. Its input turns a panel value into a press (any value but 0) or a release (0),
// both with source INTERN, and then asks for a screen wake: any key activity wakes the
// screens. The thread that reads the binding (panel input); no lock of its own.
class AOBJECT_SWITCH : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SWITCH)
  // press(INTERN) for a raw value other than 0 (negative ones too), else release(INTERN);
  // then CONSOLESTATE::requestwake. Factor and offset are not used.
  void input(int32_t raw, double factor, double offset) override;
  // operate(1, source) / operate(0, source).
  void press(CHANGE_SOURCE source) override { operate(1, source); }
  void release(CHANGE_SOURCE source) override { operate(0, source); }

  // 1 while the key is held (set by the toggle press, cleared by its release); read by
  // other keys and by the group rules on any thread.
  ATOMICFIELD<uint8_t> pressed = 0;
  int64_t presstime = 0;  // counter time of the last press
  uint8_t busy = 0;       // flag of the action keys
};

// MONLOWER/BAME element 0..3. Caller's thread; no lock of its own.
class AOBJECT_BAMEBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_BAMEBTN)
  bool isswitch() override { return true; }
  // Elements 0 and 3 pressed (v 1) step the work strips by -/+ 4 x the channel bank size
  // (a step that changes nothing is tried once more after the trace "retry nudge"); then,
  // for every element, the base change stores v.
  bool change(int32_t value, CHANGE_SOURCE source) override;

  uint8_t bamestate = 0;  // behaviour state
};

// The graphic console's knob buttons and touch sensors (behaviour/grcknobs.cpp); presses
// and releases on the delivering thread, reaching other objects through their setters.
// General button: an aux-send level target's ON key toggles; then the switch press.
class AOBJECT_HKLBUTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLBUTN)
  void press(CHANGE_SOURCE source) override;
};

class AOBJECT_HKLRTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLRTOUCH)
};

// General touch: while a mode memory records, its knob's target is captured instead.
class AOBJECT_HKLTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLTOUCH)
  void press(CHANGE_SOURCE source) override;
};

// Work button: toggles the strip's aux-send ON key of its knob's aux target.
class AOBJECT_HKLWBUTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLWBUTN)
  void press(CHANGE_SOURCE source) override;
};

// Work touch: one held at a time (CONSOLESTATE::knobtouch); selects its strip's channel.
class AOBJECT_HKLWTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLWTOUCH)
  void press(CHANGE_SOURCE source) override;
  void release(CHANGE_SOURCE source) override;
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

// A momentary key: 1 while held, 0 once let go. Its change is also the first step of the
// push-button subclasses' own changes.
class AOBJECT_PUSHBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN)
  bool isswitch() override { return true; }
  // Nothing for source EXTERN (the engine never reaches a push button); otherwise stores the
  // value (setvalue with origin 1) and runs the console operation of the key's dictionary
  // type: solo clear, look, undo, redo, auto touch, modifier, recorder chrome. Caller's
  // thread; the setters take the console lock, the key state is written without it.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// The special push buttons (behaviour/holds.cpp, behaviour/fadertouch.cpp). Each stores
// its value through AOBJECT_PUSHBTN::change (nothing for source EXTERN) and runs on the
// thread of its input; no lock of its own, the setters they call take the console lock,
// the console-state fields they write are atomic.

// MONLOWER/ORV/KEY n: the console's automation mode n while held (6 Off when let go), the
// automation labels shown meanwhile. Queued during an "All Button" run; with KORVO held a
// press forces the ORV/KORVOKEY instead and nothing more.
class AOBJECT_PUSHBTN_ATM : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_ATM)
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// MONLOWER/ERGO/SEL: stores (MONLOWER/STORE latched) or recalls the spread of its
// MONLOWER/ERGO instance (records 0..9 of the memory records; an instance from ten on has
// none, a work strip from 32 on is neither stored nor recalled).
class AOBJECT_PUSHBTN_ERGO : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_ERGO)
  // Raw not 0 presses, 0 releases (source INTERN) the key itself, or with MONLOWER/KORVO on
  // the ERGO/SEL key of the ERGO instance four on (none: nothing); then a screen wake.
  void input(int32_t raw, double factor, double offset) override;
  // The push button's change; a press (v 1) stores or recalls the spread.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// WORK/CHAN/FADERTOUCH: the touch sensor of the strip's fader. Its presstime holds the
// counter time of its last accepted touch (the 20 ms gate of the indicator flashes).
class AOBJECT_PUSHBTN_FTOUCH : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_FTOUCH)
  // v 1 touched, 0 released: arrows, indicator flashes, the engine touch of the channel
  // fader (and its group), group layout and grouping by touch, selection, inject by fader,
  // the deferred assignment on release. A repeat of the key's value is dropped unless the
  // channel fader's touch state disagrees and was last changed 150 ms ago or more.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// WORK/CHAN/INJECT: brings channels onto its strip (memory, automation, modifier, solo-safe
// page, look strip, inject by fader, swap or range with another held INJECT, the selection
// of a lone press) and restores the strip on release.
class AOBJECT_PUSHBTN_INJECT : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_INJECT)
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// ANCIL/LOWER/KORVO and MONLOWER/KORVO: shift keys read by the other keys. The release
// ends a HOLD range begun while it was held.
class AOBJECT_PUSHBTN_KORVO : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_KORVO)
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// A post-panel function key (GROUP2..5, 7..D, F): follow key, bank steps, function keys
// with engine post-key bindings, held keys. Nothing for source EXTERN. Caller's thread.
class AOBJECT_PUSHBTN_POST : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POST)
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// A GROUPE key of the post panel: modifiers S, A, C and held keys. Nothing for EXTERN.
class AOBJECT_PUSHBTN_POSTBIG : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POSTBIG)
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// A post strip key (GROUP0/KEY): applies the last function key to the strip's track.
// Nothing for EXTERN.
class AOBJECT_PUSHBTN_POSTSEL : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POSTSEL)
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// A second-row post strip key (GROUP1/KEY): applies the GROUP6 function that is on to the
// strip's track. Nothing for EXTERN.
class AOBJECT_PUSHBTN_POSTSEL2 : public AOBJECT_PUSHBTN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHBTN_POSTSEL2)
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// MONLOWER/STORE, RECALL/TRANS and RECALL/PERM: latching keys (the press latches or
// unlatches; RECALL/TRANS with KORVO held presses RECALL/PERM instead). Unlatching switches
// GROUP/ON off. Caller's thread; no lock of its own.
class AOBJECT_PUSHHOLD : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PUSHHOLD)
  bool isswitch() override { return true; }
  void press(CHANGE_SOURCE source) override;
  // A release does nothing.
  void release(CHANGE_SOURCE) override {}
  // The base change, then the LEDs refreshed.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// A key that chooses one of several: the press switches it on, its rivals (found through
// the tree by the key's dictionary type) off, and applies the choice to the console state;
// release matters for the solo mode, memory and post-panel function keys only; the key stays
// on until a rival or the console logic switches it off. press and release take no lock of
// their own (the setters they call take the console lock).
class AOBJECT_RADIOB : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_RADIOB)
  bool isswitch() override { return true; }
  // The press behaviour of the dictionary type (objects without one: the base change to 1).
  void press(CHANGE_SOURCE source) override;
  void release(CHANGE_SOURCE source) override;
  // From a graphic console MONLOWER/MEMORY/KEY takes 1 as press(UI) and any other value as
  // release(UI); every other change is setvalue(value, origin 4, source).
  bool change(int32_t value, CHANGE_SOURCE source) override;
  // Under the console lock: the base setter; SELECT/AUXSEND/SEL on (skin 0) sets the
  // selected channel's CURAUX to its send; XPORT/REF/SPEAKERS lights its SPKLED and, set to
  // 1, becomes the speaker set (volume recomputed). True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_EXTRADIO : public AOBJECT_RADIOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_EXTRADIO)
  // From the graphic console: press(UI) then release(UI), the value ignored; any other
  // source: the radio button's change.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// A latching key: each press flips its value. A handful of dictionary types carry console
// logic on press (the selected-channel lock, group editing and suspension, the auto-write
// mode, the system-page options, the transport monitor and scene keys); the table of them
// lives with the bodies. press, release and change take no lock of their own: every value
// they change goes through setters that take the console lock.
class AOBJECT_TOGGLE : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TOGGLE)
  bool isswitch() override { return true; }
  // The base change (origin 1), then ANCIL/LOWER/AB passes the value to the selected
  // channel's AB member and MONLOWER/GROUP/SUB lights SUBLED while on or held; from a
  // graphic console MONLOWER/ATWRMODE takes 1 as a press (UI) and ignores anything else.
  bool change(int32_t value, CHANGE_SOURCE source) override;
  // Sets pressed, then the press behaviour of the dictionary type (flip by default).
  void press(CHANGE_SOURCE source) override;
  // Clears pressed; MONLOWER/GROUP/SUB ends a suspension.
  void release(CHANGE_SOURCE source) override;
  // The base setter under the console lock; XPORT/DIMON recomputes the monitor volume.
  // True whatever the base answered.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// ANCIL/UPPER/ACTIVEITEM: serves the open system page or switches the active parameter's on
// companion. Holds the console lock for its whole change.
class AOBJECT_ACTBUTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTBUTN)
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

class AOBJECT_EXTTOGGLE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_EXTTOGGLE)
  // From the graphic console: press(GRC) for 1, else release(GRC); any other source: the
  // toggle's change.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// MONLOWER/GROUP/ON: opens and closes group work; with a recall key latched it arms the
// group recall (group-edit state 4) instead of latching. Caller's thread; no lock of its
// own.
class AOBJECT_GROUPBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_GROUPBTN)
  void press(CHANGE_SOURCE source) override;
  // The toggle's change; then the group state: on lights the group mode's LED and prints
  // the groups, off dissolves a group of one; both end group work (no current group, state
  // 0, ADD and SUB off). In state 4 off only disarms the recall.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};

// WORK/CHAN/HOLD: keeps the strip's channel (bit 0; bit 1 a temporary hold of a KORVO
// range; 129 while flashing). The values are stored as they are (0..255). Caller's thread;
// no lock of its own.
class AOBJECT_HOLDBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HOLDBTN)
  // KORVO range marking, clearing of temporary holds, arming the inject latch, or the
  // toggle with the selection of the strip's channel.
  void press(CHANGE_SOURCE source) override;
  // The toggle's setter with the value clamped to 0..255 instead of the described range.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// The transport state: its LED elements 0..4 on both transport panels show which state
// (11, 9, 0, 1, 5) it holds. setvalue holds the console lock; true.
class AOBJECT_TRANSTATE : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TRANSTATE)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// The post-panel and ZEMBO buttons and wheels: their values go to the engine as jog data.
// setvalue holds the console lock, the engine call included; false.
class AOBJECT_ZEMBOEDBTN : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ZEMBOEDBTN)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SYSPAGE/MIXNAMES element n: the name of stem n. Caller's thread.
class AOBJECT_MIXBUTN : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MIXBUTN)
  // Makes stem n current (the STEM keys, the stem pair, SELECT/FIELD, the active parameter,
  // the work strips' fields, the mix format page). No lock of its own.
  void press(CHANGE_SOURCE source) override;
  // Under the console lock: the text setter stores the name; the stem indicators and
  // SELECT/FIELD/ON send their views again; the stem names are copied to their texts. True.
  bool settext(const char* text, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// Comparator of two 32-bit integers (qsort) for ascending order: negative, 0 or positive as
// the first is below, equal to or above the second.
int compareints(const void* a, const void* b);

// The clock of the keys' time stamps (MONLOWER/ATOUCH/KEY), in performance-counter ticks
// (perfcounter unless a test installed another; perffrequency ticks per second).
// setkeyclock installs one (null: perfcounter) and returns the one installed before. Test
// support; any thread.
using KEYCLOCK = int64_t (*)();
KEYCLOCK setkeyclock(KEYCLOCK clock);
// The keys' clock now. Any thread.
int64_t keytime();
