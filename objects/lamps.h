// Lamps and meters: the plain lamp (the base of every lamp class), the level and
// gain-reduction meters with their decay, the meter lamp and the meter-driven objects
// (volume sum, sound-field type, recorder-strip type). Construction, threads and locks as
// in objects/classbase.h.
#pragma once

#include "foundation/atomicfield.h"
#include "objects/classbase.h"

// XPORT/FIELD[f]/TYPE: a field type for all channels.
class AOBJECT_FLDTYPE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_FLDTYPE)
  KVX_CHANGE_HOPS(3)
  // Under the console lock the base setter; field f's TYPE of every ordinary channel takes
  // the value; while f is SELECT's current field its speaker states are refreshed. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_LED : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LED)
};

// A meter: registered in a meter list by its resolve and decayed by the facade's
// periodic meter pass. Readings are in half decibels with 200 = 0 dB; the engine's
// readings (source EXTERN) keep the peak (peak2) and the held peak (peak1, the range itself
// once a reading reached the top) with their times, and store only rises unless
// "Debug: no meter drop" is on: the decay brings the meters down. A display meter (LED
// bar, segment meter) shows a reading as meterdisplayindex (objects/meterlists.h).
class AOBJECT_METER : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_METER)
  bool ismeter() override { return true; }

  // One decay pass of a level meter: after 120 ms without a rise the value falls (by one
  // for XPORT/METER/LEVEL, else steps times by the value table's entry at the value), and
  // the peaks are released after their hold times. now: performance-counter ticks;
  // frequency: ticks per second. Changes go through setvalue(origin 2, DROP). Takes the
  // console lock for the whole pass (when a core runs), so a rise on an input thread is
  // never half seen; the fields are touched only by the meter's own operations.
  void meterfall(int64_t now, int steps, int64_t frequency);
  void meterfall(int64_t now, int steps) { meterfall(now, steps, perffrequency); }
  // The same for a gain-reduction meter, which returns toward range - 1.
  void meterrise(int64_t now, int steps, int64_t frequency);
  void meterrise(int64_t now, int steps) { meterrise(now, steps, perffrequency); }

  AOBJECT_METER* meternext = nullptr;  // link of the meter list it is registered in
  bool onmeterlist = false;            // pushed already (a second resolve keeps it once)
  int32_t peak2 = 0;                   // second held peak
  int32_t peak1 = 0;                   // first held peak
  int64_t risetime = 0;                // counter time of the last rise
  int64_t peak2time = 0;               // counter time peak2 was last taken
  int64_t peak1time = 0;               // counter time peak1 was last taken
};

// A dynamics band's gain-reduction meter (MIX/CHAN/DYN[b]/METER): runs downwards, so an
// engine reading at or below the peak becomes the peak and only falls are stored.
class AOBJECT_CHNGAINMTR : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNGAINMTR)
  KVX_CHANGE_HOPS(2)
  // Under the console lock the intake, the base setter, SELECT/DYN[b]/METER (peak and
  // reading, while the channel is selected), every recorder strip's ORV/CHAN/DYNMTR[b].
  // True, also for a dropped reading.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
};

// A channel's level meter (.../CHAN/METER).
class AOBJECT_CHNMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNMETER)
  KVX_CHANGE_HOPS(2)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
  // Under the console lock: the intake of an engine reading (dropped in scan mode), the
  // base setter, then the displays of every recorder strip and work strip that shows the
  // channel (reading, peak, held peak, each by the strip meter's table; the overload lamp
  // of the recorder strips only in meter mode 0) and SELECT's meter displays while the
  // channel is selected; the shown byte tells whether a strip was reached. True, also for
  // a dropped reading.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;

  // meterflag[1], the shown byte: 1 when the last stored reading reached a recorder or
  // work strip (the decay pass lowers such meters). Written under the console lock by the
  // reading's thread, read by the decay pass without it.
  ATOMICFIELD<uint8_t> meterflag[2] = {};
};

// A sound-field meter (XPORT/FIELD[f]/LEVEL[k]).
class AOBJECT_FLDMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_FLDMETER)
  KVX_CHANGE_HOPS(2)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
  // Under the console lock the intake (scan mode drops it; engine kinds that report linear
  // amplitudes have them turned into half decibels), the base setter; while bit f of the
  // field mask is set the monitor meter XPORT/METER[k]/LEVEL rises to the reading (by its
  // table). A field past bit 31 feeds no monitor meter (traced once). True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// A monitor meter (XPORT/METER[k]/LEVEL).
class AOBJECT_MONMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MONMETER)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
  // Under the console lock XPORT/METER[k]/PEAK and OVERLOAD take the peak and held peak as
  // they stood, then the intake and the base setter. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// A recorder strip's meter (ORV/CHAN/METER).
class AOBJECT_ORVMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVMETER)
  // Under the console lock the base setter, then its strip's meter display by the
  // recorder meter mode. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SELECT/DYN[b]/METER.
class AOBJECT_SELGAINMTR : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELGAINMTR)
  KVX_CHANGE_HOPS(2)
  // Under the console lock the base setter; SELECT/DYN[b]/METERX shows the reading and the
  // peak by its table. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// SELECT/METER.
class AOBJECT_SELLEVMTR : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELLEVMTR)
  KVX_CHANGE_HOPS(2)
  // Under the console lock the base setter; SELECT/METERX shows the reading and the peak
  // by its table. True.
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

class AOBJECT_WORKMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_WORKMETER)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
};

class AOBJECT_METERLED : public AOBJECT_LED {
 public:
  KVX_AOBJECT_COPY(AOBJECT_METERLED)
  bool ismeter() override { return true; }
};

// ORV[i]/SELTYPE: the channel type recorder section i shows.
class AOBJECT_ORVTYPE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVTYPE)
  // A press does nothing.
  void press(CHANGE_SOURCE) override {}
  // Under the console lock the base setter; the section's bank type takes the value and its
  // strips are redrawn at once (their views follow from any thread). A section past the
  // bank table only stores (traced once).
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
};

// XPORT/VOLSUM and XPORT/GRCVOL: the monitor volume as the engine of a Zembo console
// reports it.
class AOBJECT_VOLSUM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_VOLSUM)
  // Only an engine report (EXTERN) on a Zembo console does anything. Under the console
  // lock: while a reference level is in force (XPORT/REF/KEY on) the present volumes are
  // sent again (UI) and the report dropped; otherwise VOLSUM stores it unclamped and
  // notifies, GRCVOL stores it raised by the dim, and XPORT/VOLUME moves to its table's
  // nearest position (kept as the volume knob's last position). True.
  bool change(int32_t value, CHANGE_SOURCE source) override;
};
