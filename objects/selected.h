// The selected-channel section (SELECT): its keys, toggles and state objects that stand for
// the selected channel's members. Construction, threads and locks as in
// objects/classbase.h.
//
// The SEL* members (and the knobs AOBJECT_SELEQKNOB, AOBJECT_SELDYNKNOB, AOBJECT_SELAUXKNOB
// and the panner AOBJECT_SELPAN of objects/pots.h) exchange values with the selected
// channel by one rule (behaviour/selected.cpp): the setter takes the console lock for its
// whole run, stores the value through the base AOBJECT::setvalue, runs the class's side
// effects and, unless the change came through a specific channel (origin bit 1), sets the
// member it stands for on the selected channel with origin.nopropagate(), so the channel
// does not copy it back. ON, EQON, SOLO and AUTOMATE stop and answer false when the value
// did not change; every other setter copies anyway and answers true. Steps (adddelta) pass
// straight to the channel member; touches switch auto-touch on (state 1) and pass to it;
// the presses move the active encoder or select a band or send instead of flipping the
// key; a capture offered while a mode memory is current records the channel member with
// the channel level marked '*'. Presses, touches, captures and recalls take no lock of
// their own; the channel is the one selected at the moment of the call.
#pragma once

#include "objects/classbase.h"
#include "objects/keys.h"

class AOBJECT_SELCURAUX : public AOBJECT {
 public:
  AOBJECT_SELCURAUX();
  KVX_AOBJECT_COPY(AOBJECT_SELCURAUX)
  // The aux automation summary: over the sends of SELECT/AUXSEND that have a destination
  // name and a kept mode other than 6 (Off), their one mode, 7 (Mixed) when they differ,
  // 6 when there is none; applied with changeautomode(summary, source). Sends past the 18
  // modes kept are left out (traced once). Console lock held by the caller.
  void updatestate(CHANGE_SOURCE source);
  int32_t sendmode[SELCURAUX_SENDS];  // per send its automation mode, 6 (Off) at start
};

class AOBJECT_SELCURFLD : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELCURFLD)
  int32_t fieldstate[6] = {-1, -1, -1, -1, -1, -1};  // behaviour state
};

class AOBJECT_SELDYNSHADE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELDYNSHADE)
  // The base setter, then the shading of SELECT/DYN[b]/PARM[p] (same band, same index)
  // is shown again; nothing reaches the channel. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_SELMICPRE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELMICPRE)
  KVX_CHANGE_HOPS(5)
  // The exchange rule onto MIC element 0's member of the same name (INAME: none); the
  // active encoder takes the mic/pre parameter.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // Names the mic/pre parameter on the active encoder.
  void press(CHANGE_SOURCE source) override;
  // While a memory is current: records the channel's MIC member (channel level '*') and
  // answers true, also when nothing was recorded; false otherwise.
  bool capturemode(int memoryset, bool markchannels, AOBJECT* valueobject) override;
};

class AOBJECT_SELATM : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELATM)
  KVX_CHANGE_HOPS(3)
  // The exchange rule onto AUTOMATE; false when unchanged.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_SELAUXON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELAUXON)
  KVX_CHANGE_HOPS(3)
  // The exchange rule onto AUXSEND[n]/ON, n = the element plus 6 x SELECT/AUXSEND/BANK
  // with the 18-send option on, only below the channel's sends; with a skin, first
  // SELECT/AUXSEND[0]/SEL shows whether any send is on.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // Auto-touch on a touch; the touch to the same send the value goes to.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // Presses the element's SEL radio key.
  void press(CHANGE_SOURCE source) override;
};

class AOBJECT_SELAUXPRE : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELAUXPRE)
  KVX_CHANGE_HOPS(3)
  // The exchange rule onto AUXSEND[s]/PRE; the active item is the send.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  void press(CHANGE_SOURCE source) override;
};

class AOBJECT_SELDYNON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELDYNON)
  KVX_CHANGE_HOPS(3)
  // The exchange rule onto DYN[b]/ON; a change redraws SELECT/DYN[b]/METERX.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // Names the band's parameter of the active column on the active encoder.
  void press(CHANGE_SOURCE source) override;
};

class AOBJECT_SELEQBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQBTN)
  KVX_CHANGE_HOPS(3)
  // The exchange rule onto EQON; false when unchanged.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // Auto-touch on a touch; the touch to EQON with the incoming origin.
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // Puts the current band's frequency (gain or Q when active) on the active encoder;
  // the EQ is not switched.
  void press(CHANGE_SOURCE source) override;
};

class AOBJECT_SELEQGAIN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQGAIN)
  KVX_CHANGE_HOPS(3)
  // The exchange rule onto EQGAIN (only for a channel with EQ bands); true also unchanged.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_SELEQON : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELEQON)
  KVX_CHANGE_HOPS(3)
  // The exchange rule onto EQBAND[b]/ON; with an EQ parameter active, the active item
  // and the views of the band's FREQUENCY and of SELECT/EQGRAPH.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  void settouch(int32_t state, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // Presses the band's SEL radio key.
  void press(CHANGE_SOURCE source) override;
};

class AOBJECT_SELONBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELONBTN)
  KVX_CHANGE_HOPS(3)
  // The exchange rule onto ON; false when unchanged.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_SELPHASEBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELPHASEBTN)
  KVX_CHANGE_HOPS(5)
  // The exchange rule onto the channel's PHASE; the active encoder takes the phase.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // change(value, source) unless a mode memory captures it.
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // From a screen (UI): only names the phase on the active encoder. Any other source:
  // flips the key through operate and shows the channels' phase states on the
  // recorder-strip keys (CONSOLESTATE::phasemode) until the release.
  void press(CHANGE_SOURCE source) override;
  // Ends the phase display and refreshes the lamps.
  void release(CHANGE_SOURCE source) override;
  // The given channel's PHASE takes change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
};

class AOBJECT_SELROUTEBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELROUTEBTN)
  KVX_CHANGE_HOPS(4)
  // SELECT/ROUTESEL shows whether any route is on; then the channel's ROUTE element of
  // the same index takes the value, also for a change that came through the channel.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // change(value, source) unless a mode memory or a learn map captures it.
  bool operate(int32_t value, CHANGE_SOURCE source) override;
  // The given channel's ROUTE element takes change(value, UI).
  void recall(AOBJECT* channel, int32_t value) override;
  // With a memory current and the selected channel the look channel: its ROUTE element's
  // learn capture.
  bool capturelearn() override;
};

class AOBJECT_SELSOLOBTN : public AOBJECT_TOGGLE {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELSOLOBTN)
  KVX_CHANGE_HOPS(3)
  // The exchange rule onto SOLO; false when unchanged.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};
