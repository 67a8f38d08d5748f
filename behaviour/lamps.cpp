// Bodies of the lamps' and meters' own operations: the meter decay.
#include "objects/lamps.h"

#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/records.h"

namespace {

// Counter ticks in 120 ms: a meter neither falls nor rises sooner after its last rise.
int64_t quietticks(int64_t frequency) { return frequency * 120 / 1000; }

// Hold time in counter ticks: seconds x frequency, computed in floating point and
// truncated toward zero.
int64_t holdticks(double seconds, int64_t frequency) {
  return static_cast<int64_t>(seconds * static_cast<double>(frequency));
}

// The dictionary type XPORT/METER/LEVEL, which falls by one per pass without a table.
constexpr int XPORTMETERLEVEL = typeofpath("XPORT/METER/LEVEL");

// Holds the console lock for one decay pass when a core is running: the meter's own
// setvalue, on the input threads, writes value and risetime under that lock.
using PASSLOCK = COREHOLD;

// The table's entry at index v, truncated toward zero.
int32_t tablestep(const VALUETABLE* table, int32_t v) {
  return static_cast<int32_t>(table->at(v));
}

// A released peak changes what the meter shows while its value usually stays: the set is
// forced so that every binding hears it (an unchanged set would otherwise notify nobody).
void releasepeak(AOBJECT_METER& meter) {
  meter.force = 1;
  meter.setvalue(meter.value, CHANGE_ORIGIN(2), SRC_DROP);
}

}  // namespace

void AOBJECT_METER::meterfall(int64_t now, int steps, int64_t frequency) {
  PASSLOCK lock;
  if (now - risetime >= quietticks(frequency) && value > 0) {
    int32_t v = value;
    if (type == XPORTMETERLEVEL) {
      v = v > 1 ? v - 1 : 0;
    } else if (table != nullptr) {
      for (int i = 0; i < steps && v > 0; i++) {
        v -= tablestep(table, v);
        if (v < 0) v = 0;
      }
    }
    setvalue(v, CHANGE_ORIGIN(2), SRC_DROP);
  }
  if (now - peak2time >= holdticks(consoleoptions.peak2hold * 0.1, frequency) && peak2 > 0) {
    peak2 = value;
    peak2time = now;
    releasepeak(*this);
  }
  if (consoleoptions.peak1hold != 0 &&
      now - peak1time >= holdticks(consoleoptions.peak1hold, frequency) && peak1 > 0) {
    peak1 = value;
    peak1time = now;
    releasepeak(*this);
  }
}

void AOBJECT_METER::meterrise(int64_t now, int steps, int64_t frequency) {
  PASSLOCK lock;
  const int32_t top = range - 1;
  if (now - risetime >= quietticks(frequency) && value < top) {
    int32_t v = value;
    if (table != nullptr) {
      for (int i = 0; i < steps && v < top; i++) {
        v += tablestep(table, v);
        if (v > top) v = top;
      }
    }
    setvalue(v, CHANGE_ORIGIN(2), SRC_DROP);
  }
  if (now - peak2time >= holdticks(consoleoptions.peak2hold * 0.1, frequency) && peak2 < top) {
    peak2 = value;
    peak2time = now;
    releasepeak(*this);
  }
  if (consoleoptions.peak1hold != 0 &&
      now - peak1time >= holdticks(consoleoptions.peak1hold, frequency) && peak1 < top) {
    peak1 = value;
    peak1time = now;
    releasepeak(*this);
  }
}
