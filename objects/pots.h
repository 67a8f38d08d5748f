// Pots, knobs and encoders: the objects whose hardware position the periodic request pass
// asks for (hardware requests: pots, the volume pot, the panel version), the reference
// value, the jog position, the pans, and the knobs, which are text objects; the encoders
// (delta knobs, controlkind 3) take relative steps from the surface. Construction, threads
// and locks as in objects/classbase.h.
#pragma once

#include "foundation/atomicfield.h"
#include "objects/classbase.h"
#include "objects/texts.h"

// Base only: never built from a class code.
class AOBJECT_HWREQUEST : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HWREQUEST)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
  AOBJECT_HWREQUEST* requestnext = nullptr;  // link of the request list
  bool onrequestlist = false;                 // pushed already (a second resolve keeps it once)

 protected:
  AOBJECT_HWREQUEST() = default;
  AOBJECT_HWREQUEST(const AOBJECT_HWREQUEST&) = default;
};

// A pot: the raw value is an absolute position. Knob bodies in behaviour/knobs.cpp.
class AOBJECT_POT : public AOBJECT_HWREQUEST {
 public:
  KVX_AOBJECT_COPY(AOBJECT_POT)
  int controlkind() override { return 1; }
  // ANCIL/UPPER/DECAYTIME takes nothing while the decay-knob debug option is set; else a
  // forced operate(raw x factor + offset truncated toward zero, INTERN). Input thread.
  void input(int32_t raw, double factor, double offset) override;
  // MONLOWER/SNAP shows its popup when the value changes; then change(value, source).
  bool operate(int32_t value, CHANGE_SOURCE source) override;
};

// The monitor volume pot: jitter below 16 raw units re-sends the last accepted position.
class AOBJECT_VOLUME : public AOBJECT_POT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_VOLUME)
  // Accepts raw when none was accepted yet or it moved 16 or more from the last accepted
  // one; the pot input with the last accepted raw; a screen wake. Input thread; the
  // filter runs under the console lock (several threads may feed the volume).
  void input(int32_t raw, double factor, double offset) override;
  // Under the console lock: the base setter, the current reference memory gets 2 (it
  // follows while active), CONSOLESTATE::volumeknob(source) unless the source is EXTERN
  // (an engine report has set the volume sums from its own level). True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  int32_t lastraw = -1;                // last accepted raw input, -1 none yet
};

class AOBJECT_VERSION : public AOBJECT_HWREQUEST {
 public:
  KVX_AOBJECT_COPY(AOBJECT_VERSION)
  // The value as any input takes it; then version word k (the element index, 0..4) of the
  // panel, with its arrival time, into the ACTIVE item above (behaviour/panelreports.cpp); elements from 5 on are ignored.
  // "Hardware In" thread.
  void input(int32_t raw, double factor, double offset) override;
};

class AOBJECT_JOGPOSN : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_JOGPOSN)
  // The position the engine binding last sent: "Local Engine Out" sends the movement since
  // then. Under the engine-out lock.
  int32_t lastsent = 0;
};

// Base only: never built from a class code.
class AOBJECT_PAN : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_PAN)

 protected:
  AOBJECT_PAN() = default;
  AOBJECT_PAN(const AOBJECT_PAN&) = default;
};

// A sound-field member of a channel (MIX/CHAN/FIELD[f]/ON, TYPE, XPAN, YPAN, DIVERGE,
// RADIUS, ANGLE, SUB, SPKRON[k] and the BUS, AUX and MASTER twins).
// Three hops as its selected-channel twin AOBJECT_SELPAN: a field control reaches the same
// places whichever of the two the operator turns.
class AOBJECT_CHNPAN : public AOBJECT_PAN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNPAN)
  KVX_CHANGE_HOPS(3)
  // An engine's field on/off report is dropped for the engine kinds that keep the field
  // on state themselves; else the base setter, the linked fields (pans, sub level,
  // speakers; never for GROUP or EXTERN), the work strips' field controls from the shown
  // field, SELECT/FIELD while f is the current field, the selected channel's stems. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // The flag of the current field's pans, divergence and sub level on the work strips and
  // of SELECT/FIELD's member of the kind.
  bool setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // An engine's X pan mode first reaches the field's on key (source GRC); the base; an on
  // key's mode reaches the stem indicators of its field and SELECT/CURFLD's summary; the
  // work strips' automation lamps.
  bool setautomode(int32_t mode, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // changetouch(1, UI), then change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
  // 2 for the X and Y pans of a channel with fields, else 0.
  int automationkind() override;
};

// A member of the selected-channel section's sound-field panner (SELECT/FIELD/ON, TYPE,
// XPAN, YPAN, DIVERGE, RADIUS, ANGLE, SUB, SPKRON[k]): it stands for the same member of the
// selected channel's field column of the current stem (selectedfieldcolumn, objects/
// select.h) by the exchange rule of objects/selected.h, and the X pan's hardware control
// picks the pan up: its moves act only once its position came within 5 % of the pan value
// (CONSOLESTATE::panatref). The setter and adddelta hold the console lock; input, operate,
// press, touches and recall take none of their own.
class AOBJECT_SELPAN : public AOBJECT_PAN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPAN)
  KVX_CHANGE_HOPS(3)
  // The SPKRON keys: a raw 1 presses (INTERN). The X pan: ignored while caught with
  // ANCIL/LOWER/HLOCK on, except the release code 65535, which always clears held and
  // releases the touch (UI); any other raw value sets held and inputpos (raw x factor +
  // offset, truncated), tests the pick-up while not caught and operates the pan while
  // caught. Every other item ignores hardware input.
  void input(int32_t raw, double factor, double offset) override;
  // Capture and learn first; the modifier of MONLOWER/MODIF element 2 centres the X pan
  // ((range - 1) / 2) or zeroes the Y pan; names the stem's X pan on the active encoder;
  // change and touch; the speakers of the field type; the scene cross fade of the
  // channel's X and Y pan stopped where they are (under the fade queue's lock, taken
  // after the console lock when the caller holds it). True.
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // A speaker key flips; the X pan opens the sound-field page (page and function mode 50,
  // page 32); every item names the stem's X pan on the active encoder.
  void press(CHANGE_SOURCE source) override;
  // Passes the touch to the channel member. Screens and graphic consoles (UI, GRC) and
  // items other than the pans switch auto-touch on with a touch; the X and Y pan's touches
  // from any other source pass only in pairs (a release only after such a touch),
  // remembered in CONSOLESTATE::fieldpans.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // The step to the channel member with origin.nopropagate(), unless the origin came
  // through a channel; the object keeps no delta.
  void adddelta(int32_t step, CHANGE_ORIGIN origin) override;
  // Applies a memory entry to the channel's field member of the same kind (ON: nothing);
  // TYPE also relights PANEL/SFTYPE.
  void recall(AOBJECT* channel, int32_t value) override;
  // While a memory is current: records the channel member (channel level '*') and answers
  // true, also when there is none; false otherwise.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  // The base setter; the active encoder; the pick-up bookkeeping; the requested value to
  // the channel member (not for COPY or a change that came through a channel); TYPE lights
  // its PANEL/SFTYPE lamp only and redraws the pans. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;

  // Pick-up state of the X pan's control, read by the sound-field view on the GUI thread:
  // atomic. Written by the input and the setter (under the console lock).
  ATOMICFIELD<int32_t> inputpos = 0;  // last control position, scaled to the pan's range
  ATOMICFIELD<uint8_t> caught = 0;    // 1 once the control picked the pan up
  ATOMICFIELD<uint8_t> moved = 1;     // the pan went away from the control; the view clears it
  ATOMICFIELD<uint8_t> held = 0;      // 1 while the hand is on the control
};

// A monitor reference memory (XPORT/REF/REFVAL): while active it follows the volume.
class AOBJECT_REFVAL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_REFVAL)
  // Under the console lock. RECALL: the base setter only. Otherwise a value below 2 sets
  // the active byte (0 off, 1 on), 2 or more leaves it; while active the memory takes the
  // volume's value through the base setter. Then CONSOLESTATE::volumeknob(source) unless
  // the console is a Zembo console and the memory is not active. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  uint8_t lastset = 0;  // the active byte: 1 while the memory follows the volume
};

class AOBJECT_KNOB : public AOBJECT_TEXT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_KNOB)
};

// A dynamics parameter (MIX/CHAN/DYN[b]/PARM[k]).
class AOBJECT_CHANDYN : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANDYN)
  KVX_SPREAD
  KVX_SPREAD_FLAG
  KVX_CHANGE_HOPS(3)
  // The base settouch; the same parameter of every linked band takes the touch with source
  // GROUP (not for a GROUP touch). No auto-touch, no group.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // changetouch(1, UI), then change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
  // Resolve: the base resolve, then the link mask from the "version" attribute when present.
  void resolve() override;

  int32_t linkmask = 0;  // bit i: a change also applies to dynamics unit i of the channel
};

// An EQ band parameter (MIX/CHAN/EQBAND[b]/EQTYPE, GAIN, FREQUENCY, Q).
class AOBJECT_CHANEQKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHANEQKNOB)
  KVX_SPREAD
  KVX_SPREAD_FLAG
  KVX_CHANGE_HOPS(3)
  // A touch switches auto-touch on; the base settouch; along the EQ key's group the same
  // parameter of every other channel takes the touch with source GROUP.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // changetouch(1, UI), then change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
};

// An encoder (controlkind 3): relative steps from the surface. The raw value is a signed
// 16-bit step d; e = detent x (factor x d + offset); the value moves by the whole part of
// e + remainder, the fraction is kept; then detent snapping and the clamp. Knob bodies in
// behaviour/knobs.cpp. Input and operate run on the delivering thread; the arithmetic
// (remainder, stored value) runs under the console lock, so two threads turning one knob
// (the panel and a graphic console) lose no fraction.
class AOBJECT_DELTAKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_DELTAKNOB)
  int controlkind() override { return 3; }
  // The base resolve, then the detent from "step" and its phase from "offset" when present.
  void resolve() override;
  // The encoder input above (XPORT/GRCDIM with dim on turns XPORT/DIM the other way).
  void input(int32_t raw, double factor, double offset) override;
  // XPORT/DIM: the dim level (while dim is on) and its popup; XPORT/GRCDIM: the step lowers
  // the volume and the knob re-centres; any other: change(value, source).
  bool operate(int32_t value, CHANGE_SOURCE source) override;

  int32_t laststeps = 0;    // truncated new value minus the value before, of the last input
  double remainder = 0.0;   // fractional part carried from one input to the next
  int32_t step = 1;         // detent, from the "step" attribute
  int32_t offset = 0;       // detent phase, from the "offset" attribute
};

class AOBJECT_JOGKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_JOGKNOB)
  KVX_CHANGE_HOPS(3)
  // Resolve: the plain object resolve (the delta-knob fields keep their start values), then
  // the jog scale from "p1" and the jog step from "p2" when present; the step is at least
  // 0.001.
  void resolve() override;
  // Under the console lock: the bank slide, clicks of jogrest units into the keys of the
  // held post key or ZEMBO button, or the free wheel moving POSTPANEL/JOG/POSN. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;

  int32_t position = 0;          // the wheel value at the last click or re-centring
  int32_t jogrest = 80;          // movement from the position that makes one click
  double jogscale = 0.5;         // "p1" attribute when present
  double jogstep = 2.0;          // "p2" attribute when present
};

// A selected-channel function knob (ANCIL/UPPER/UKNOBS k): re-centred before every turn,
// so its setter reads the turn as a relative step; what a step does depends on the open
// page (behaviour/knobpages.cpp).
class AOBJECT_SELKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELKNOB)
  KVX_CHANGE_HOPS(4)
  // Centre, the encoder input, the shelf-band selection of knobs 12 and 13, the knob lock.
  void input(int32_t raw, double factor, double offset) override;
  // capturemode first (it never captures), then change(value, source).
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // False in every case: the knob is never taken by a capture mode.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  // Under the console lock: the base setter, then the page's use of the step. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;

  double accumulator = 0.0;  // fractional scaled steps carried between turns, never reset
};

// Base only: never built from a class code.
// No reserved integers on this knob family: nothing reads them, and the targeting knobs keep
// only what they use (scale, target, subindex).
class AOBJECT_TARGKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TARGKNOB)

 protected:
  AOBJECT_TARGKNOB() = default;
  AOBJECT_TARGKNOB(const AOBJECT_TARGKNOB&) = default;
};

// The active-parameter knob (ANCIL/UPPER/ACTIVEPARM): re-centred before every turn; a step
// works the active parameter or the open page's item (behaviour/knobpages.cpp).
class AOBJECT_ACTKNOB : public AOBJECT_TARGKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTKNOB)
  KVX_CHANGE_HOPS(3)
  // Zembo: element 0 feeds element 1 (factor x 10) while ACTIVEPARMSW is on. Otherwise
  // centre, the encoder input, the knob lock and a screen wake.
  void input(int32_t raw, double factor, double offset) override;
  // change(value, source).
  bool operate(int32_t value, CHANGE_SOURCE source) override { return change(value, source); }
  // The active knob's part in the capture modes; true when it handled the request.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  // Under the console lock: the base setter, then the page's or parameter's use. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // accumulator += x; the whole part n (toward zero) is taken out and returned.
  int32_t takefraction(double x);

  double accumulator = 0.0;  // fractional steps carried between turns, never reset
};

// A graphic console's general knob (HKILPANEL/CTRL/KNOB): re-centred integer steps worked
// on its target (behaviour/grcknobs.cpp). The knob lists of the graphic-console link set
// target and scale under the console lock.
class AOBJECT_HKLKNOB : public AOBJECT_TARGKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLKNOB)
  KVX_CHANGE_HOPS(5)
  // Under the console lock: centre; d = signed 16-bit raw; when d is not 0,
  // operate(range/2 + d x (scale truncated toward zero), INTERN). Offset not used.
  void input(int32_t raw, double factor, double offset) override;
  // Under the console lock: the step to the target (the root object: follow the function
  // knob of the same index). True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;

  double scale = 1.0;            // factor from the knob list: d becomes d x scale, truncated
  AOBJECT* target = nullptr;     // the target object; the root: follow the function knob
};

// A graphic console's work-strip knob (HKILPANEL/WORKCTRL/KNOB i, of work strip i).
class AOBJECT_HKLWKNOB : public AOBJECT_TARGKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLWKNOB)
  KVX_CHANGE_HOPS(4)
  // As AOBJECT_HKLKNOB's.
  void input(int32_t raw, double factor, double offset) override;
  // Under the console lock: the knob keeps its position; the step to the target. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;

  double scale = 1.0;            // factor from the knob list
  AOBJECT* target = nullptr;     // the target object
  int32_t subindex = -1;         // the send index given with an aux-level target
};

// WORK/CHAN/EQBAND[b]/GAIN, FREQUENCY, Q: a strip EQ knob; reaches the channel band that
// strip band b stands for (workband) and steps it only while the channel is the selected
// one. Console-lock rules as in objects/workstrips.h.
class AOBJECT_WORKEQKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQKNOB)
  KVX_CHANGE_HOPS(3)
  // GAIN while a KORVO key is on: the same band's Q knob takes the input; otherwise the
  // encoder input, then the touch-select.
  void input(int32_t raw, double factor, double offset) override;
  // Capture; a step to the channel when the strip shows the selected channel; FREQUENCY
  // switches a cut band; the touch; the touch-select.
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // Under the console lock: unless from the channel, the step to the mapped band's member.
  void adddelta(int32_t step, CHANGE_ORIGIN origin) override;
  void recall(AOBJECT* channel, int32_t value) override;
  // GAIN lights GAINH (the middle while shaded); the copy to the mapped band's member.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// WORK/CHAN/XPAN, YPAN, DIV, SUB: the strip pans, standing for FIELD[col]/XPAN, YPAN,
// DIVERGE, SUB of the channel (col = the current field). A strip that shows no channel, or
// a channel without fields, stores nothing.
class AOBJECT_WORKPAN : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKPAN)
  KVX_CHANGE_HOPS(3)
  // Capture; XPAN centred with MONLOWER/MODIF element 2 held; the step to the channel; the
  // touch; the channel choice with the X pan on the active encoder; the pans' scene cross
  // fade stopped where they are (under the fade queue's lock only).
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  void adddelta(int32_t step, CHANGE_ORIGIN origin) override;
  void recall(AOBJECT* channel, int32_t value) override;
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  // XPAN lights the XPANH ring (dark for field type 0 or 13, and off a Zembo console the X
  // pan of such a field is not stored); the exchange rule; then, the lock released, the
  // strip shows the pan for 2 s (not for COPY).
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// The SELECT knobs (objects/selected.h has their exchange rule): each stands for an EQ
// band parameter, a dynamics parameter or an aux send's level of the selected channel;
// DEST names the send's destination. The channel is looked up before the base setter.
// Steps pass to the channel member unchanged (no delta of their own); a press selects the
// band or send (a dynamics parameter with a memory current records the whole band).
#define KVX_SELKNOB                                                                     \
  KVX_CHANGE_HOPS(3)                                                                    \
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;   \
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;  \
  void adddelta(int32_t step, CHANGE_ORIGIN origin) override;                         \
  void press(CHANGE_SOURCE source) override;                                          \
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;

// SELECT/AUXSEND/DEST and LEVEL. DEST's text becomes the engine's name of its destination
// (auxdestname, objects/mirror.h, asked under the console lock) and reaches no channel.
class AOBJECT_SELAUXKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELAUXKNOB)
  KVX_SELKNOB
};

// SELECT/DYN[b]/PARM[p].
class AOBJECT_SELDYNKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELDYNKNOB)
  KVX_SELKNOB
};

// SELECT/EQBAND[b]/GAIN, FREQUENCY, Q, EQTYPE.
class AOBJECT_SELEQKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQKNOB)
  KVX_SELKNOB
};

// WORK/CHAN/DYNK[b]/PARM[p]: the channel's DYN[b]/PARM[p] (source COPY not copied).
class AOBJECT_WORKDYNKKNOB : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKDYNKKNOB)
  KVX_CHANGE_HOPS(3)
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  void adddelta(int32_t step, CHANGE_ORIGIN origin) override;
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// WORK/CHAN/EQBANDK[b]/GAIN, FREQ, Q, TYPE: the channel's EQBAND[b] one to one (also
// copied for source COPY).
class AOBJECT_WORKEQKKNOB : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQKKNOB)
  KVX_CHANGE_HOPS(3)
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  void adddelta(int32_t step, CHANGE_ORIGIN origin) override;
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};
