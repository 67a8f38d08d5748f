// Lamps and meters: the plain lamp (the base of every lamp class), the level and
// gain-reduction meters with their decay, the meter lamp and the meter-driven objects
// (volume sum, sound-field type, recorder-strip type). Construction, threads and locks as
// in objects/classbase.h.
#pragma once

#include "objects/classbase.h"

class AOBJECT_FLDTYPE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_FLDTYPE)
  KVX_CHANGE_HOPS(3)
};

class AOBJECT_LED : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_LED)
};

// A meter: registered in a meter list by its resolve and decayed by the facade's
// periodic meter pass.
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

class AOBJECT_CHNGAINMTR : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNGAINMTR)
  KVX_CHANGE_HOPS(2)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
};

class AOBJECT_CHNMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_CHNMETER)
  KVX_CHANGE_HOPS(2)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;

  uint8_t meterflag[2] = {0, 0};  // behaviour flags; the second selects the meter for decay
};

class AOBJECT_FLDMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_FLDMETER)
  KVX_CHANGE_HOPS(2)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
};

class AOBJECT_MONMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_MONMETER)
  // Resolve: the base resolve, then pushed at the head of its meter or request list.
  void resolve() override;
};

class AOBJECT_ORVMETER : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVMETER)
};

class AOBJECT_SELGAINMTR : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELGAINMTR)
  KVX_CHANGE_HOPS(2)
};

class AOBJECT_SELLEVMTR : public AOBJECT_METER {
 public:
  KVX_AOBJECT_COPY(AOBJECT_SELLEVMTR)
  KVX_CHANGE_HOPS(2)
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

class AOBJECT_ORVTYPE : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_ORVTYPE)
  // A press does nothing.
  void press(CHANGE_SOURCE) override {}
};

class AOBJECT_VOLSUM : public AOBJECT {
 public:
  KVX_AOBJECT_COPY(AOBJECT_VOLSUM)
};
