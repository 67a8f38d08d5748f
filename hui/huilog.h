// Two kinds of line of the HUI layer whose place depends on the HUI engine's trace channel
// (-PHE, bit 2 of tracemask): its log lines and the plug-in channel check. Any thread.
#pragma once

#include "foundation/trace.h"

// A log line of the HUI layer ("resync tracks ...", "auto resync req"): always into the log
// file; on the debugger output, which is the terminal here, only with -PHE. They come with
// every start and every track read, part of the engine's ordinary work as its channel's
// other lines are.
inline void HuiLogLine(const char* text) {
  if ((tracemask & 4u) != 0)
    logline("%s", text);
  else
    logfileonly("%s", text);
}

// "not controlling real current plug-in channel": an engine function for the plug-in channel
// reached another channel. With no plug-in channel at all (plugin -1: no plug-in window is
// open in the DAW, as at every start) that is the ordinary state, not a fault: a line of the
// HUI engine's channel (-PHE); otherwise the plain trace.
inline void TraceNotPluginChannel(int current, int plugin) {
  if (plugin == -1)
    tracechan2("not controlling real current plug-in channel CAC:%d HPC:%d", current, plugin);
  else
    trace("not controlling real current plug-in channel CAC:%d HPC:%d", current, plugin);
}
