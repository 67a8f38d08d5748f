// Pots, knobs and encoders: the objects whose hardware position the periodic request pass
// asks for (hardware requests: pots, the volume pot, the panel version), the reference
// value, the jog position, the pans, and the knobs, which are text objects; the encoders
// (delta knobs, controlkind 3) take relative steps from the surface. Construction, threads
// and locks as in objects/classbase.h.
#pragma once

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

class AOBJECT_POT : public AOBJECT_HWREQUEST {
 public:
  KVX_AOBJECT_COPY(AOBJECT_POT)
  int controlkind() override { return 1; }
};

class AOBJECT_VOLUME : public AOBJECT_POT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_VOLUME)
  int32_t lastraw = -1;                // last raw input, -1 none yet
  int32_t volstate[2] = {-1, -1};       // behaviour state
  int32_t volscale[2] = {1000, 1000};   // behaviour state
};

class AOBJECT_VERSION : public AOBJECT_HWREQUEST {
 public:
  KVX_AOBJECT_COPY(AOBJECT_VERSION)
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

class AOBJECT_SELPAN : public AOBJECT_PAN {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPAN)
  KVX_CHANGE_HOPS(3)

  int32_t inputpos = 0;  // the last input position
  uint8_t caught = 0;    // behaviour state
  uint8_t moved = 1;     // behaviour state
  uint8_t held = 0;      // behaviour state
};

class AOBJECT_REFVAL : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_REFVAL)
  uint8_t lastset = 0;  // the last value set, kept as a flag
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

// An encoder (controlkind 3): relative steps from the surface.
class AOBJECT_DELTAKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_DELTAKNOB)
  int controlkind() override { return 3; }

  int32_t laststeps = 0;    // steps of the last input
  double remainder = 0.0;   // fractional remainder of the input steps
  int32_t step = 1;         // from the "step" attribute
  int32_t offset = 0;       // from the "offset" attribute
};

class AOBJECT_JOGKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_JOGKNOB)
  KVX_CHANGE_HOPS(3)
  // Resolve: the plain object resolve (the delta-knob fields keep their start values), then
  // the jog scale from "p1" and the jog step from "p2" when present; the step is at least
  // 0.001.
  void resolve() override;

  int32_t jogstate[2] = {0, 0};  // behaviour state
  int32_t jogrest = 80;          // behaviour state
  uint8_t jogon = 1;             // behaviour state
  double jogscale = 0.5;         // "p1" attribute when present
  double jogstep = 2.0;          // "p2" attribute when present
};

class AOBJECT_SELKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELKNOB)
  KVX_CHANGE_HOPS(4)

  int32_t knobstate[2] = {0, 0};  // behaviour state
};

// Base only: never built from a class code.
class AOBJECT_TARGKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_TARGKNOB)
  int32_t targstate[2] = {0, 0};  // behaviour state

 protected:
  AOBJECT_TARGKNOB() = default;
  AOBJECT_TARGKNOB(const AOBJECT_TARGKNOB&) = default;
};

class AOBJECT_ACTKNOB : public AOBJECT_TARGKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ACTKNOB)
  KVX_CHANGE_HOPS(3)

  int32_t knobstate[2] = {0, 0};  // behaviour state
};

class AOBJECT_HKLKNOB : public AOBJECT_TARGKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLKNOB)
  KVX_CHANGE_HOPS(5)

  int32_t hklstate[2] = {0, 0};  // behaviour state
  double scale = 1.0;            // scale factor
  AOBJECT* target = nullptr;     // the target object
};

class AOBJECT_HKLWKNOB : public AOBJECT_TARGKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_HKLWKNOB)
  KVX_CHANGE_HOPS(4)

  int32_t hklstate[2] = {0, 0};  // behaviour state
  double scale = 1.0;            // scale factor
  AOBJECT* target = nullptr;     // the target object
  int32_t workstate = -1;        // behaviour state
};

class AOBJECT_WORKEQKNOB : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQKNOB)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKPAN : public AOBJECT_DELTAKNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKPAN)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELAUXKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELAUXKNOB)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELDYNKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELDYNKNOB)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_SELEQKNOB : public AOBJECT_KNOB {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQKNOB)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKDYNKKNOB : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKDYNKKNOB)
  KVX_MIRRORED
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_WORKEQKKNOB : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKEQKKNOB)
  KVX_CHANGE_HOPS(3)
};
