// The graphic consoles: companion programs with their own touch screens that show console
// state and work as a second surface. Console n (0, or 0 and 1 with extension-bay layouts 3
// to 6) connects to TCP port 51950 + n ("Graphic Console In %d"), gets the full state at
// once, sends object assignments (source GRC), knob targets for the HKIL panel, on-screen
// keyboard keys and a keep-alive ("Dovra ") at least every 10 s. "Graphic Console Out" sends
// the GRC_OUT values and texts, the GRC_OUTRPT values one by one, a status item every pass
// and, once requested, the list of engine key names and video-player commands.
//
// Threads: messages run on the console's In thread through the objects' own operations
// (console lock); the Out thread reads the queued outputs' values, texts and flags under the
// console lock and then the graphic-console lock, which guards their pending marks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/corethreads.h"

class VORTHANE;
class SUBOBJECT_GRC_OUT;

constexpr uint16_t GRC_PORT = 51950;

// One message of console n (its ';' removed) as the In thread handles it. Any thread in
// tests; the In thread otherwise.
void grcmessage(VORTHANE& core, int console, char* text);

// The item of a queued GRC_OUT (value and text mode; also a GRC_OUTRPT, which its flag
// change queues) into item (size bytes), taking its pending mark; false when nothing is to
// be sent (no mark, no '=' or '"', a refused format, too long). The Out thread (tests: any
// one with the core).
bool grcitem(VORTHANE& core, SUBOBJECT_GRC_OUT& output, char* item, size_t size);
// The item of a repeat-ring entry with its stored value; false when it has no '=' or a format
// is refused.
bool grcrepeatitem(const SUBOBJECT_GRC_OUT& output, int32_t value, char* item, size_t size);
// The status item: "XmS", '"', "M:<page kind>,", "E:<engine address>," and, with a GUI
// flavour, "F:<flavour>,", then ';'.
void grcstatus(VORTHANE& core, char* item, size_t size);

// One pass of "Graphic Console Out" at now (links' clock); timedout: the wait ended without a
// wake (the keep-alive test runs only then).
void grcpass(VORTHANE& core, bool timedout, int64_t now);

// Role bodies.
unsigned grcout(const ROLECALL& call);
unsigned grcin(const ROLECALL& call);
