// Link buttons, the channel-wide automation state and the walk over a channel's automation
// modes, and the object name used in trace lines.
//
// The operations are members of the console object classes:
//
//   AOBJECT_LINKBTN::forwardpress(down, source)  a link button's press (down 1) or release
//       (down 0) stands for a press, release or change of its partner object, chosen by
//       the button's dictionary type (table below). The forwarded change, press or release
//       carries the given source, except the chase toggle of the machine page (UI). No lock
//       of its own: each change takes the console lock inside its setter.
//   AOBJECT_CHAN::setautomate(mode, kind, index, source)  the channel's track automation
//       state for the whole channel (Isolate is stored as Off), then the lamp refresh.
//   AOBJECT_CHAN::nextautomode(...)  one step of the walk over the channel's automation-
//       bearing members (see objects/channels.h).
//   AOBJECT::tracename()  the object's long name as a text of its own.
//
// Threads: any thread that runs the behaviour; the machine-change counter is incremented
// atomically.
#pragma once

#include <cstdint>

// Automation summary entries of nextautomode: index 0 unused, then the groups below.
constexpr int AUTOSUMMARY_DYN = 1;
constexpr int AUTOSUMMARY_EQ = 2;
constexpr int AUTOSUMMARY_AUTOMATE = 3;
constexpr int AUTOSUMMARY_AUX = 4;
constexpr int AUTOSUMMARY_FIELD = 5;
constexpr int AUTOSUMMARY_FADER = 6;
constexpr int AUTOSUMMARY_COUNT = 7;

// The filter of nextautomode that lets every group through.
constexpr int AUTOFILTER_ALL = 95;

// Where the machine page keeps its machine: the current machine, the machine made active
// last and the counter of machine changes are elements of CONSOLESTATE::machine.
constexpr int MACHINE_CURRENT = 1;
constexpr int MACHINE_ACTIVE = 2;
constexpr int MACHINE_CHANGES = 3;
