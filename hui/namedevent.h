// Three small facilities of the HUI layer: NAMEDEVENT, an event whose name appears in its
// time-out traces and which carries a value from its setter; the fader taper between dB
// and the HUI fader position 0-511; and the ASCII case-insensitive name compare.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/astring.h"
#include "platform/event.h"

class NAMEDEVENT {
 public:
  // Wait results: the event was signalled / the time-out passed first.
  static constexpr uint32_t SIGNALLED = 0;
  static constexpr uint32_t TIMEOUT = 0x102;

  // An event (manual or auto reset, initially signalled or not) known by name in traces.
  // The security attributes of the original interface have no meaning here and are
  // ignored. Creation cannot fail on this platform.
  NAMEDEVENT(const void* security, bool manualreset, bool initialstate, const char* name);
  NAMEDEVENT(const NAMEDEVENT&) = delete;
  NAMEDEVENT& operator=(const NAMEDEVENT&) = delete;

  // Stores value, then signals the event. Any thread.
  void Set(int32_t value);
  // Value 0, then the event is reset. Any thread.
  void Reset();
  // Waits up to ms on the HUI clock (plat::INFINITE_WAIT: for ever; 0: test only); the HUI
  // stop event ends the wait as a time-out. When ms is not 0 and the time passed first,
  // traces "Event timeout (<name>) <ms> ms" (not when stopped).
  // SIGNALLED or TIMEOUT. Any thread.
  uint32_t Wait(uint32_t ms);
  // The value of the last Set (0 after Reset). Any thread.
  int32_t Value() const { return value.load(std::memory_order_acquire); }
  const char* Name() const { return name; }
  // The underlying event, for waits on several at once. Any thread.
  plat::EVENT& Event() { return event; }

 private:
  plat::EVENT event;
  ASTRING name;
  std::atomic<int32_t> value{0};
};

// dB to the HUI fader position 0-511 by the piecewise linear taper, truncated toward zero.
int FaderDbToPos(float db);
// HUI fader position to dB, the taper's inverse by position segments (512 and up: 6.0).
float FaderPosToDb(int position);

// True when the two texts are equal ignoring the case of the ASCII letters; null counts as
// the empty text. No lock.
bool EqualsNoCase(const char* a, const char* b);
