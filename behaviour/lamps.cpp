// Bodies of the lamps' and meters' own operations: the meter decay, the engine readings of
// the level, gain-reduction, field and monitor meters with their copies to the strips and
// SELECT, the display conversion, and the objects the meters serve (field type, recorder
// section type, monitor volume sum).
#include "objects/lamps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "config/expr.h"
#include "config/valuetable.h"
#include "core/objtype.h"
#include "core/vorthane.h"
#include "foundation/critsect.h"
#include "foundation/records.h"
#include "foundation/sysutil.h"
#include "objects/casts.h"
#include "objects/channel.h"
#include "objects/channels.h"
#include "objects/consolestate.h"
#include "objects/meterlists.h"
#include "objects/spread.h"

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

// The table's entry at index v, truncated toward zero and held to the 32-bit range (a
// description's table may hold any number; not-a-number is 0).
int32_t tablestep(const VALUETABLE* table, int32_t v) {
  return truncatevalue(table->at(v));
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
        v = static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(v) - tablestep(table, v), 0, INT32_MAX));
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
        v = static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(v) + tablestep(table, v), INT32_MIN, top));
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

// ---- Engine readings ----

int32_t meterdisplayindex(const AOBJECT* display, int32_t reading) {
  if (display == nullptr) return 0;
  const VALUETABLE* table = display->table;
  if (table == nullptr) {
    spreadbound(BOUND_METERTABLE, "meter display without a value table", display->type);
    return 0;
  }
  return table->upperbound(static_cast<double>(reading) - 200) - 1;
}

namespace {

constexpr int ORVCHANMETER = typeofpath("ORV/CHAN/METER");
constexpr int ORVCHANOVERLOAD = typeofpath("ORV/CHAN/OVERLOAD");
constexpr int ORVCHANDYNMTR = typeofpath("ORV/CHAN/DYNMTR");
constexpr int WORKMETER = typeofpath("WORK/CHAN/METER");
constexpr int WORKPEAK = typeofpath("WORK/CHAN/PEAK");
constexpr int WORKPEAKDB = typeofpath("WORK/CHAN/PEAKDB");
constexpr int WORKOVERLOAD = typeofpath("WORK/CHAN/OVERLOAD");
constexpr int SELMETER = typeofpath("SELECT/METER");
constexpr int SELMETERX = typeofpath("SELECT/METERX");
constexpr int SELMLEV = typeofpath("SELECT/MLEV");
constexpr int SELPEAK = typeofpath("SELECT/PEAK");
constexpr int SELPEAKDB = typeofpath("SELECT/PEAKDB");
constexpr int SELOVER = typeofpath("SELECT/OVER");
constexpr int SELDYNMETER = typeofpath("SELECT/DYN/METER");
constexpr int SELDYNMETERX = typeofpath("SELECT/DYN/METERX");
constexpr int XMETERLEVEL = typeofpath("XPORT/METER/LEVEL");
constexpr int XMETERPEAK = typeofpath("XPORT/METER/PEAK");
constexpr int XMETEROVERLOAD = typeofpath("XPORT/METER/OVERLOAD");
constexpr int MIXCHANFIELDTYPE = typeofpath("MIX/CHAN/FIELD/TYPE");
constexpr int XVOLSUM = typeofpath("XPORT/VOLSUM");
constexpr int XGRCVOL = typeofpath("XPORT/GRCVOL");
constexpr int XVOLUME = typeofpath("XPORT/VOLUME");
constexpr int XDIM = typeofpath("XPORT/DIM");
constexpr int XDIMON = typeofpath("XPORT/DIMON");
constexpr int XREFKEY = typeofpath("XPORT/REF/KEY");

// Engine kinds whose field meters report linear amplitudes (0..32768) instead of half
// decibels.
constexpr int linearfieldengines[] = {0};
constexpr double LINEARFULLSCALE = 32768.0;

bool linearfieldmeters(int enginekind) {
  for (int kind : linearfieldengines) {
    if (kind == enginekind) return true;
  }
  return false;
}

// A linear amplitude as half decibels over -100 dB: 2 x (20 log10(a / 32768) + 100),
// truncated, at least 0 (an amplitude of 0 or less is -10000 dB).
int32_t linearreading(int32_t amplitude) {
  const double db =
      amplitude > 0 ? 20.0 * std::log10(static_cast<double>(amplitude) / LINEARFULLSCALE) : -10000.0;
  const double v = 2.0 * (db + 100.0);
  return v <= 0.0 ? 0 : static_cast<int32_t>(v);
}

// The intake of an engine reading by a level meter, console lock held: readings in scan
// mode (channel and field meters) and lower readings (unless "Debug: no meter drop") are
// dropped and answer false; a reading at the top marks the overload (held peak := range)
// and shows range - 1; rises are taken into the held peak and the peak with their times.
bool levelintake(AOBJECT_METER& m, int32_t& reading, bool scanned, bool stampheld) {
  if (scanned && consolestate.scanmode != 0) return false;
  int64_t now = 0;
  if (m.range > 1 && reading >= m.range) {
    m.peak1 = m.range;
    reading = m.range - 1;
  }
  if (reading >= m.peak1) {
    m.peak1 = reading;
    if (stampheld) m.peak1time = now = perfcounter();
  }
  if (reading >= m.peak2) {
    m.peak2 = reading;
    m.peak2time = now = now != 0 ? now : perfcounter();
  }
  if (consoleoptions.nometerdrop == 0 && reading < m.value) return false;
  m.risetime = now != 0 ? now : perfcounter();
  return true;
}

AOBJECT* sectionobject(int type, int i1 = 0, int i2 = 0) {
  return thecore != nullptr ? thecore->getobject(type, i1, i2) : nullptr;
}

void putvalue(AOBJECT* target, int32_t v, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  if (target != nullptr) target->setvalue(v, origin, source);
}

// A display meter's peak, with its views redrawn when it changed.
void putpeak(AOBJECT* target, int32_t peak, CHANGE_SOURCE source) {
  AOBJECT_METER* m = tometer(target);
  if (m == nullptr || m->peak2 == peak) return;
  m->peak2 = peak;
  m->refreshviews(source, false);
}

// The b of a dynamics band's gain meter (MIX/CHAN/DYN[b]/METER).
int bandof(AOBJECT* member, AOBJECT_SCHAN* channel) {
  int indices[SPREAD_MAXINDICES] = {};
  return spreadindices(member, channel, indices) > 0 ? indices[0] : 0;
}

}  // namespace

bool AOBJECT_CHNMETER::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  if (source == SRC_EXTERN && !levelintake(*this, value, true, true)) return true;
  AOBJECT::setvalue(value, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) return true;
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  const int32_t reading = this->value;
  bool shown = false;
  for (int s = 0; s < RECORDER_SECTIONS; s++) {
    AOBJECT* strip = consolestate.channelstrip(channel, s);
    if (strip == nullptr) continue;
    AOBJECT* display = spreadmemberat(strip, ORVCHANMETER, nullptr, 0);
    if (display == nullptr) continue;
    if (AOBJECT_METER* d = tometer(display)) d->peak2 = meterdisplayindex(display, peak2);
    display->setvalue(meterdisplayindex(display, reading), copy, source);
    if (consolestate.metermode == 0) {
      putvalue(spreadmemberat(strip, ORVCHANOVERLOAD, nullptr, 0),
               meterdisplayindex(display, peak1), copy, source);
    }
    shown = true;
  }
  if (channelshown(channel)) {
    int position = 0;
    while (AOBJECT_WORKCHAN* strip = nextshowingstrip(channel, origin, &position)) {
      AOBJECT* display = spreadmemberat(strip, WORKMETER, nullptr, 0);
      if (AOBJECT_METER* d = tometer(display)) d->peak2 = meterdisplayindex(display, peak2);
      putvalue(display, meterdisplayindex(display, reading), copy, source);
      putvalue(spreadmemberat(strip, WORKPEAK, nullptr, 0), meterdisplayindex(display, peak2),
               copy, source);
      putvalue(spreadmemberat(strip, WORKPEAKDB, nullptr, 0), peak1, copy, source);
      putvalue(spreadmemberat(strip, WORKOVERLOAD, nullptr, 0), meterdisplayindex(display, peak1),
               copy, source);
      shown = true;
    }
  }
  if (origin.propagates() && channelselected(channel)) {
    AOBJECT* meter = sectionobject(SELMETER);
    putpeak(meter, peak2, source);
    putvalue(meter, reading, copy, source);
    AOBJECT* mlev = sectionobject(SELMLEV);
    putvalue(mlev, meterdisplayindex(mlev, reading), copy, source);
    putvalue(sectionobject(SELPEAK), meterdisplayindex(mlev, peak2), copy, source);
    putvalue(sectionobject(SELPEAKDB), peak1, copy, source);
    putvalue(sectionobject(SELOVER), meterdisplayindex(mlev, peak1), copy, source);
  }
  meterflag[1] = shown ? 1 : 0;
  return true;
}

bool AOBJECT_CHNGAINMTR::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  if (source == SRC_EXTERN) {
    int64_t now = 0;
    if (value <= peak2) {
      peak2 = value;
      peak2time = now = perfcounter();
    }
    if (consoleoptions.nometerdrop == 0 && value > this->value) return true;
    risetime = now != 0 ? now : perfcounter();
  }
  AOBJECT::setvalue(value, origin, source);
  AOBJECT_SCHAN* channel = thecore != nullptr ? spreadowner(this) : nullptr;
  if (channel == nullptr) return true;
  const CHANGE_ORIGIN copy = origin.usemx(channel);
  const int32_t reading = this->value;
  const int band = bandof(this, channel);
  if (origin.propagates() && channelselected(channel)) {
    AOBJECT* meter = sectionobject(SELDYNMETER, band);
    putpeak(meter, peak2, source);
    putvalue(meter, reading, copy, source);
  }
  for (int s = 0; s < RECORDER_SECTIONS; s++) {
    AOBJECT* strip = consolestate.channelstrip(channel, s);
    putvalue(spreadmemberat(strip, ORVCHANDYNMTR, &band, 1), reading, copy, source);
  }
  return true;
}

bool AOBJECT_SELLEVMTR::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  AOBJECT* display = sectionobject(SELMETERX);
  if (AOBJECT_METER* d = tometer(display)) d->peak2 = meterdisplayindex(display, peak2);
  putvalue(display, meterdisplayindex(display, this->value), origin, source);
  return true;
}

bool AOBJECT_SELGAINMTR::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  AOBJECT* display = parent != nullptr ? spreadmemberat(parent, SELDYNMETERX, nullptr, 0) : nullptr;
  if (AOBJECT_METER* d = tometer(display)) d->peak2 = meterdisplayindex(display, peak2);
  putvalue(display, meterdisplayindex(display, this->value), origin, source);
  return true;
}

bool AOBJECT_ORVMETER::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  const AOBJECT* strip = parent;
  if (strip != nullptr && strip->parent != nullptr) {
    consolestate.orvstripmeter(strip->parent->index, strip->index);
  }
  return true;
}

bool AOBJECT_FLDMETER::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  if (source == SRC_EXTERN) {
    if (consolestate.scanmode != 0) return true;
    if (linearfieldmeters(workingconfig.enginekind)) value = linearreading(value);
    if (!levelintake(*this, value, false, false)) return true;
  }
  AOBJECT::setvalue(value, origin, source);
  // XPORT/FIELD[f]/LEVEL[k]: the field is the parent's index, the meter its own.
  if (parent == nullptr) return true;
  const int field = parent->index;
  if (field < 0 || field >= 32) {
    spreadbound(BOUND_MASKBIT, "field mask bit", field);
    return true;
  }
  if ((static_cast<uint32_t>(consolestate.fieldmask) & (1u << field)) == 0) return true;
  AOBJECT* monitor = sectionobject(XMETERLEVEL, index);
  if (monitor == nullptr) return true;
  const int32_t shown = meterdisplayindex(monitor, this->value);
  if (monitor->getvalue() < shown) monitor->setvalue(shown, origin, source);
  return true;
}

bool AOBJECT_MONMETER::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  // XPORT/METER[k]/LEVEL: its peak and overload displays show the values before this reading.
  AOBJECT* meter = parent;
  if (meter != nullptr) {
    putvalue(spreadmemberat(meter, XMETERPEAK, nullptr, 0), peak2, origin, source);
    putvalue(spreadmemberat(meter, XMETEROVERLOAD, nullptr, 0), peak1, origin, source);
  }
  if (source == SRC_EXTERN && !levelintake(*this, value, false, true)) return true;
  AOBJECT::setvalue(value, origin, source);
  return true;
}

bool AOBJECT_FLDTYPE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  if (thecore == nullptr || parent == nullptr) return true;
  // XPORT/FIELD[f]/TYPE sets field f's type of every ordinary channel.
  const int field = parent->index;
  const int channels = consolestate.channelcount(CHANTYPE_CHANNEL);
  for (int c = 0; c < channels; c++) {
    putvalue(thecore->getobject(MIXCHANFIELDTYPE, c, field), value, origin, source);
  }
  if (field == consolestate.fieldsel) consolestate.updatefieldspeakers(field);
  return true;
}

bool AOBJECT_ORVTYPE::setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) {
  COREHOLD hold;
  AOBJECT::setvalue(value, origin, source);
  // ORV[i]/SELTYPE: the bank type of recorder section i.
  if (parent == nullptr) return true;
  const int section = parent->index;
  if (section < 0 || section >= RECORDER_SECTIONS) {
    spreadbound(BOUND_BANKTABLE, "recorder section", section);
    return true;
  }
  consolestate.banks.type[section] = this->value;
  consolestate.refreshorvstrips(section, source);
  return true;
}

bool AOBJECT_VOLSUM::change(int32_t value, CHANGE_SOURCE source) {
  if (source != SRC_EXTERN || workingconfig.zembo == 0) return true;
  COREHOLD hold;
  AOBJECT* sum = sectionobject(XVOLSUM);
  AOBJECT* grc = sectionobject(XGRCVOL);
  CONSOLESTATE& cs = consolestate;
  AOBJECT* refkey = sectionobject(XREFKEY);
  if (cs.refindex >= 0 && refkey != nullptr && refkey->getvalue() != 0) {
    // A reference level is in force: the engine's volume is not taken.
    if (grc != nullptr) grc->notifyvalue(SRC_UI);
    if (sum != nullptr) sum->notifyvalue(SRC_UI);
    return true;
  }
  if (sum != nullptr) {
    sum->storevalue(value);
    sum->notifyvalue(source);
  }
  int32_t level = value;
  AOBJECT* dimon = sectionobject(XDIMON);
  if (dimon != nullptr && dimon->getvalue() != 0) {
    if (AOBJECT* dim = sectionobject(XDIM)) level += (dim->range - dim->getvalue()) * 100;
  }
  if (grc != nullptr) {
    grc->storevalue(level);
    grc->notifyvalue(source);
  }
  AOBJECT* volume = sectionobject(XVOLUME);
  if (volume != nullptr) {
    const int32_t position = volume->table != nullptr ? volume->table->nearest(level) : level;
    cs.lastvolume = position;
    volume->force = 1;
    volume->setvalue(position, CHANGE_ORIGIN(1), source);
  }
  return true;
}
