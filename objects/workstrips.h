// Work strips: their keys, toggles, lamps and texts, and the aux-send section of the work
// strips. Construction, threads and locks as in objects/classbase.h.
//
// A work strip shows any channel (its SELTYPE and SELNO); its members stand for the same
// members of that channel. A change made on a strip member is stored and passed to the
// channel member with origin.usework(strip), from where it spreads everywhere but back to
// this strip; a change that came from the channel (origin bit 1) is only stored. A strip
// that shows no channel stores its values and passes nothing. The setters hold the console
// lock for their whole run (nested channel setters included); press, operate, settouch,
// recall and capturemode take no lock of their own. Bodies in behaviour/workstrips.cpp.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"
#include "objects/lamps.h"
#include "objects/texts.h"

// WORK/CHAN/AUX/ON[i]: the on lamp and key of send i of the strip's channel (with "18 aux
// sends" on, of the strip's bank). The aux section's bodies are in behaviour/workaux.cpp;
// send i is the channel's MIX/CHAN/AUXSEND[i].
class AOBJECT_AUXLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_AUXLED)
  KVX_CHANGE_HOPS(3)
  // Capture (no marking) first; else change.
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // With a memory current: send i's ON, PRE, INPL and LEVEL recorded (marked); true.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  // On a strip showing a channel: 1 switches auto-touch on; unless the change came through
  // the channel, send i's ON takes the touch with the strip's origin.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // Console lock. On a strip showing a channel: stored, ONH[i] lit while the channel's
  // AUXEXIST is on, and unless from the channel send i's ON takes the value. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// The strip's channel number + 1 (set by the strip assignment only).
class AOBJECT_WORKSELNO : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKSELNO)
  // A value from a remote link is taken as a press (which does nothing); every other
  // change is the base change.
  bool change(int32_t value, CHANGE_SOURCE source) override;
  void press(CHANGE_SOURCE) override {}
};

// WORK/CHAN/EQON: the channel's EQ key.
class AOBJECT_WORKEQBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQBTN)
  KVX_CHANGE_HOPS(3)
  // Only while the channel's EQEXIST is not 0: the touch-select capture, the EQ reset with
  // MONLOWER/MODIF element 2 held, group editing (mode 27) with GROUP/ON latched, or the
  // flip with the touch, the channel choice and the current band on the active encoder.
  void press(CHANGE_SOURCE source) override;
  // With a memory current: the channel's whole EQ captured, nothing changed. Without an
  // automation mode chosen: change. Otherwise the chosen mode goes to the channel's EQ.
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // A touch (1 switches auto-touch on) reaches the channel's EQON.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // The base resolve; then the 0 dB make-up gain value is taken (takeeqgainzero).
  void resolve() override;
  // Exchange rule; the EQONLED flashes (129) while the chosen automation mode is the EQ's.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// WORK/CHAN/EQSHADE[b]: shading of strip band b; re-runs the band's lamp rules.
class AOBJECT_WORKEQSHADE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQSHADE)
  KVX_CHANGE_HOPS(3)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// WORK/CHAN/EQLOSHELF and EQHISHELF: the shelf keys (the band type of a shelf band by the
// engine kind, and which bands the strip's EQ knobs reach).
class AOBJECT_WORKEQSHELF : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQSHELF)
  KVX_CHANGE_HOPS(3)
  // Only while the channel's EQEXIST is not 0: flips, sets the band type by engine kind,
  // selects the channel (lock off), puts band 0 or 2 on the active encoder and shows the
  // channel's EQ again on every strip that shows it.
  void press(CHANGE_SOURCE source) override;
};

// WORK/CHAN/ON: the channel's on key.
class AOBJECT_WORKONBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKONBTN)
  KVX_CHANGE_HOPS(3)
  // Group editing (mode 4) with GROUP/ON latched, the touch-select capture, or the flip
  // with the touch; then (not after a capture) the channel choice.
  void press(CHANGE_SOURCE source) override;
  // Unless from the channel: the touch reaches the channel's ON.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// WORK/CHAN/SOLO: the channel's solo key.
class AOBJECT_WORKSOLOBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKSOLOBTN)
  KVX_CHANGE_HOPS(3)
  // Group editing (mode 5) with GROUP/ON latched; then the flip and the touch.
  void press(CHANGE_SOURCE source) override;
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // The inject solo memory, the exchange rule, then (lock released; UI, GRC, INTERN; the
  // selected-channel lock off) the channel choice.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// WORK/CHAN/AUX/AUXON, AUXPRE and AUXINPL: the on, pre and in-place keys of the strip's
// current send (its AUXSEL). A press flips the send member (nothing while the channel's
// AUXEXIST is off), touches it and chooses the channel (lock and other faders permitting);
// AUXON applies the chosen automation mode to the send-on automation instead. A release
// does nothing. The setter (console lock) stores and lights the key's lamp (AUXONH flashing
// 129 while the chosen automation mode is the key's own); a touch reaches the send member.
class AOBJECT_WAUXINPL : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXINPL)
  void press(CHANGE_SOURCE source) override;
  void release(CHANGE_SOURCE) override {}
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // With a memory current: the current send's ON, PRE, INPL and LEVEL recorded; true.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
};

class AOBJECT_WAUXON : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXON)
  void press(CHANGE_SOURCE source) override;
  void release(CHANGE_SOURCE) override {}
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // With a memory current: ON, PRE, INPL and LEVEL of every send recorded; true.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
};

class AOBJECT_WAUXPRE : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXPRE)
  void press(CHANGE_SOURCE source) override;
  void release(CHANGE_SOURCE) override {}
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
};

// WORK/CHAN/AUX/SEL[i]: chooses the strip's current send i (with "18 aux sends" on: send
// i + 6 x the strip's bank, and keys 6 and up choose bank i - 6).
class AOBJECT_WAUXSEL : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXSEL)
  KVX_CHANGE_HOPS(4)
  // A bank key: the strip's and the channel's bank, the channel copied to the strip and its
  // sends to SELECT again. A send key (the channel has the send and a CURAUX; no capture or
  // learn took it): held, lit, the strip's AUXSEL and the channel's CURAUX take the send, the
  // aux fader's send-selection time restarts; an injecting strip chooses the send on every
  // strip showing a channel, their send controls taking the send's values and the send key
  // that stands for it in each strip's bank lit (the others dark, the bank keys kept); the
  // recorder meters show the send; the channel is chosen (lock and other faders permitting)
  // with the send on the active encoder. No lock of its own.
  void press(CHANGE_SOURCE source) override;
  // While held: the recorder meters show no send again. The key's value stays.
  void release(CHANGE_SOURCE source) override;
  // Console lock: stored; SELH[i] lit while the channel's AUXEXIST is on; a key going to 0
  // releases the touch of the send it stands for (in the strip's bank). True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // With a memory current: the ON, PRE, INPL and LEVEL of the send the key stands for (in
  // the strip's bank; nothing for a bank key) recorded; true.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  // With a memory current and the selected channel (with sends) the look channel: the learn
  // of the ON of the send the key stands for decides (false for a bank key).
  bool capturelearn() override;
};

// WORK/CHAN/AUX/TOUCH: the aux fader's touch sensor. Its touch time is the time of the
// strip's last send selection (0 at the start).
class AOBJECT_WAUXTOUCH : public AOBJECT_SWITCH {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXTOUCH)
  // An unchanged value (not forced) does nothing; else the base change with source UI, and
  // on 0 the strip's AUXLEVEL is sent to its hardware again (the motor fader returns).
  bool change(int32_t value, CHANGE_SOURCE source) override;
  int32_t touchstate[2] = {0, 0};  // behaviour state
};

// SYSPAGE/ROUTESZ and SYSPAGE/AUXNAMES: the aux-format keys.
class AOBJECT_AUXBUTN : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_AUXBUTN)
  // The aux-format choice becomes the key's index; in function mode 39 the aux-format page
  // is drawn again.
  void press(CHANGE_SOURCE source) override;
};

// WORK/CHAN/AUX/DESTS[i]: send i's destination, shown as the engine's name of it.
class AOBJECT_WAUXDEST : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXDEST)
  // Console lock: stored, then the text becomes the destination's name (auxdestname). True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// WORK/CHAN/AUX/LEVELS[i]: the level of send i.
class AOBJECT_WAUXLEVG : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WAUXLEVG)
  KVX_CHANGE_HOPS(3)
  // Sources INTERN and UI only: 1 switches auto-touch on; send i's LEVEL takes the touch.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // Console lock: stored; unless from the channel or a COPY, send i's LEVEL takes the value
  // with the strip's origin. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// A work strip's select key.
class AOBJECT_WORKCURRENT : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKCURRENT)
  // The base setter under the console lock; then, with the lock released, the strip's channel
  // becomes the selected one unless the selected-channel lock is on or another work strip's
  // fader is touched; from a graphic console the open plug-in insert page is drawn again.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_WORKPLUGID : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKPLUGID)
};

// WORK/CHAN/DYNK[b]/ON: shows the channel's band on (stored only); a capture key.
class AOBJECT_WORKDYNON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKDYNON)
  // Capture, else change.
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // With a memory current: the channel's DYN[b]/ON and every DYN[b]/PARM recorded; true.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
};

// WORK/CHAN/EQBAND[b]/ON: display only; its ONH lamp is dark while the band is shaded.
class AOBJECT_WORKEQON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQON)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// WORK/CHAN/FLDON: stored only; a capture key of the channel's sound fields.
class AOBJECT_WORKFLDON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKFLDON)
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // With a memory current: XPAN, YPAN, DIVERGE and SUB of every field recorded; true.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
};

// WORK/CHAN/EQBANDK[b]/ON: the channel's EQBAND[b]/ON (source COPY not copied).
class AOBJECT_WORKKEQON : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKKEQON)
  KVX_CHANGE_HOPS(3)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// WORK/CHAN/MIC/...: the channel's MIC member of the same name; MIC/PHASE stands for the
// channel's PHASE (source COPY not copied).
class AOBJECT_WORKMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKMICPRE)
  KVX_CHANGE_HOPS(3)
  // Only MIC/TRIM records (the channel's MIC/TRIM) while a memory is current.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// A strip phase key (no dictionary item): the channel's PHASE (source COPY not copied).
class AOBJECT_WORKPHASE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKPHASE)
  KVX_CHANGE_HOPS(3)
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};
