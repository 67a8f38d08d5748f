// The soft recorder displays: companion programs that show the strips of the recorder
// sections on their own screens. Display n (0..2) connects to TCP port 51654 + n ("Remote
// Orv In %d"), announces itself and the strips it shows with "SoftOrv" at least every 10 s,
// asks for layer, modify, meter-mode, group-mode and channel-select changes, and receives
// NUL-ended items: the values and texts of the recorder outputs (XORV_OUT, XORV_RCOUT,
// XORV_TEXTOUT, queued on the core's recorder queue), the strips it shows ("V0c%dX=1;"), the
// section's layer count, channel count and meter mode, the modify value and the layer.
// "Remote Orv Out" sends to every display; "Remote Orv Chan Select %d" presses the recorder
// select keys a display asked for while the console is idle.
//
// Threads: commands run on the display's In thread and change objects through their own
// operations (console lock); the maps are written under the map lock (core/companions.h);
// sends to a display come from "Remote Orv Out" only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/corethreads.h"

class VORTHANE;
class SUBOBJECT;

constexpr uint16_t SOFTORV_PORT = 51654;

// One command of display n (its ';' removed), as the In thread handles it: "SoftOrv",
// "SOLayer", "SOChrome", "SOMeter", "SOGroup", "SOChan"; anything else is ignored. False when
// the command did not parse (nothing of it applied). Shown on the debug window's channel 32.
bool softorvcommand(VORTHANE& core, int display, char* text);

// The recorder item of one queued output into item (size bytes, at most 1023 characters) and
// the section whose active displays receive it (-1: every active display; -2: display
// number section only, for a recall output). False when the output is skipped (bounds, an
// empty or refused format, a text output whose strip no display shows). Any thread; reads
// the object.
bool softorvitem(VORTHANE& core, SUBOBJECT* output, char* item, size_t size, int* section);

// The state of "Remote Orv Out" between passes.
struct SOFTORVOUT {
  bool refreshed = false;  // a full refresh went out
  int64_t lastrefresh = 0;
};

// One pass of "Remote Orv Out" at now (links' clock): the silence drop of displays not heard
// for 10 s, the 10-second refresh, the modify and layer items, then every queued output.
void softorvpass(VORTHANE& core, SOFTORVOUT& state, int64_t now);

// Role bodies.
unsigned softorvout(const ROLECALL& call);
unsigned softorvin(const ROLECALL& call);
unsigned softorvchanselect(const ROLECALL& call);
