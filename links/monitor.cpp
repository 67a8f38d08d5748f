// The monitor controller driver and "Monitor Out".
#include <cmath>
#include <cstdio>

#include "config/valuetable.h"
#include "core/aobject.h"
#include "core/corethreads.h"
#include "core/subobject.h"
#include "core/vorthane.h"
#include "foundation/numtext.h"
#include "foundation/records.h"
#include "foundation/trace.h"
#include "links/devicelinks.h"

namespace {

// Drives a monitor controller over a serial port. monitorout pops bindings from the core's queue,
// maps each value through monitorvalue and passes it to setvalue, which updates the state fields
// and sends a frame. A frame carries the whole switch state or the whole level state, not a
// difference, so fields that did not change go out again with their last values. createmoniface
// opens the port and sends the first switch frame before anyone else has the device.
constexpr int MONITOR_BAUD = 9600;
constexpr uint32_t MONITOR_RING = 10000;
constexpr uint32_t MONITOROUT_WAIT_MS = 1000;

}  // namespace

AUDIENT_MONITOR::~AUDIENT_MONITOR() { serial.close(); }

bool AUDIENT_MONITOR::open(int port, THREADLIST& list) {
  serial.stopbits = 2;
  char name[32];
  std::snprintf(name, sizeof name, "COM%d", port);
  if (!serial.open(name, MONITOR_BAUD, MONITOR_RING, MONITOR_RING, list)) return false;
  serial.setenabled(true);
  serial.setdtr(true);
  return true;
}

// Packs the switches into four bytes between 0x02 and 0x03; the added 0x40 and 0x80 keep the
// packed bytes apart from those two. A speaker fills two bits with 0 or 3: speakers 0 and 1 on
// give 0x40 + 48 + 3 = 0x73 in out[1]. Each field must stay within its bits, or the sum carries
// into its neighbour.
void AUDIENT_MONITOR::stateframe(uint8_t out[7]) const {
  out[0] = 0x02;
  out[1] = uint8_t(0x40 + speaker[0] * 16 + speaker[4] * 4 + speaker[1]);
  out[2] = uint8_t(0x80 + speakerset * 64 + speaker[3] * 16 + speaker[5] * 4 + speaker[2]);
  out[3] = uint8_t(0x80 + spare * 64 + variant * 16 + (tapeflag == 0 ? 8 : 0) + input);
  out[4] = uint8_t(0x80 + high * 64 + mono * 16 + options[0] * 8 + options[1] * 4 +
                   options[2] * 2 + options[3]);
  out[5] = uint8_t((out[1] + out[2] + out[3] + out[4]) % 128 + 0x80);
  out[6] = 0x03;
}

void AUDIENT_MONITOR::levelframe(uint8_t out[6]) const {
  out[0] = 0x02;
  out[1] = uint8_t(0x80 + level);
  out[2] = uint8_t(0x80 + extras[0]);
  out[3] = uint8_t(0x80 + extras[1]);
  // The checksum is the sum's low seven bits with the top bit set. Level 100 with both extras 0
  // gives 228 + 128 + 128 = 484, which leaves 100 and is sent as 228.
  out[4] = uint8_t((out[1] + out[2] + out[3]) % 128 + 0x80);
  out[5] = 0x03;
}

void AUDIENT_MONITOR::sendstate() {
  uint8_t frame[7];
  stateframe(frame);
  serial.write(frame, sizeof frame);  // a full ring loses the frame
  tracechan0("audient %2.2x  %2.2x  %2.2x  %2.2x", frame[1], frame[2], frame[3], frame[4]);
  tracechan2("audient %2.2x  %2.2x  %2.2x  %2.2x", frame[1], frame[2], frame[3], frame[4]);
}

void AUDIENT_MONITOR::sendlevel() {
  uint8_t frame[6];
  levelframe(frame);
  serial.write(frame, sizeof frame);
}

int32_t AUDIENT_MONITOR::setvalue(int32_t code, int32_t index, int32_t, int32_t value,
                                  int32_t) {
  switch (code) {
    case MONOBJ_SPEAKER_ON:
      tracechan2("AUDIENT_MONITOR::setvalue MONOBJ_SPEAKER_ON %d", index);
      if (index < 0 || index > 5) return 0;
      // 3 sets both bits of the speaker's field in stateframe.
      speaker[index] = value != 0 ? 3 : 0;
      sendstate();
      return 0;
    case MONOBJ_LEVEL:
      // The level shares its byte with the 0x80 marker, so anything above 127 would wrap round.
      level = value < 0 ? 0 : value > 127 ? 127 : value;
      sendlevel();
      return 0;
    case MONOBJ_MONITOR_MONO:
      tracechan2("AUDIENT_MONITOR::setvalue MONOBJ_MONITOR_MONO");
      mono = value != 0 ? 3 : 0;
      sendstate();
      return 0;
    case MONOBJ_INPUT_SOURCE:
      tracechan2("AUDIENT_MONITOR::setvalue MONOBJ_INPUT_SOURCE %d", index);
      // Only switching a source on acts. The one switched off needs no frame, since the next
      // choice overwrites the same fields.
      if (value == 0) return 0;
      switch (index) {
        case 0: input = 1, tapeflag = 0, variant = 0; break;
        case 1: input = 1, tapeflag = 1, variant = 0; break;
        case 2: input = 1, tapeflag = 1, variant = 1; break;
        case 3: input = 1, tapeflag = 1, variant = 2; break;
        default: input = 0, tapeflag = 0; break;
      }
      sendstate();
      return 0;
    case MONOBJ_INPUT_TAPE:
      tracechan2("AUDIENT_MONITOR::setvalue MONOBJ_INPUT_TAPE %d", index);
      if (value == 0) return 0;
      switch (index) {
        case 0: input = 2, tapeflag = 0; break;
        case 1: input = 4, tapeflag = 0; break;
        case 2: input = 2, tapeflag = 1; break;
        case 3: input = 4, tapeflag = 1; break;
        default: input = 0, tapeflag = 1; break;
      }
      sendstate();
      return 0;
    case MONOBJ_SPEAKER:
      tracechan2("AUDIENT_MONITOR::setvalue MONOBJ_SPEAKER %d", index);
      if (value == 0) return 0;
      speakerset = index == 0 ? 1 : 0;
      sendstate();
      return 0;
    default:
      return 0;
  }
}

MONIFACE* createmoniface(int version) {
  if (version != DEVICE_IFACEVERSION) {
    trace("Incompatible software verison for Audient Monitor Interface");
    return nullptr;
  }
  auto* monitor = new AUDIENT_MONITOR;
  if (!monitor->open(workingconfig.monitorport)) {
    delete monitor;
    return nullptr;
  }
  // Brings the controller's switches in line with the fields at once; the level is not sent until
  // the first MONOBJ_LEVEL.
  monitor->sendstate();
  return monitor;
}

// Without a table the value passes unchanged. A format starting with 'R' takes the table's nearest
// for the value, any other the table's entry at it, truncated.
int32_t monitorvalue(const SUBOBJECT_MONITOR& binding, int32_t value) {
  if (binding.table == nullptr) return value;
  const char* format = binding.format;
  if (format != nullptr && format[0] == 'R') return binding.table->nearest(value);
  return truncatevalue(binding.table->at(value));
}

unsigned monitorout(const ROLECALL& call) {
  VORTHANE& core = call.core;
  plat::EVENT* events[] = {call.thread.stopevent(), call.event};
  const int count = call.event != nullptr ? 2 : 1;
  for (;;) {
    const int waited = plat::waitany(events, count, MONITOROUT_WAIT_MS);
    if (waited == 0) return 0;
    // Runs after a timeout too, so entries are taken within about a second even without
    // call.event. With no device they are popped and dropped.
    while (SUBOBJECT* b = core.queues.monitorqueue.pop()) {
      if (b->kind != SUBOBJ_MONITOR || b->owner == nullptr) continue;
      const auto& m = static_cast<const SUBOBJECT_MONITOR&>(*b);
      const int32_t value = monitorvalue(m, b->owner->getvalue());
      if (MONIFACE* device = core.devices.monitor.get())
        device->setvalue(m.p1, m.p2, 0, value, waited);
    }
  }
}
