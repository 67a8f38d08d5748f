// Groups: console objects linked so that a change on one member follows on the others. The
// console state keeps up to GROUP_COUNT groups as singly linked lists through the members
// (AOBJECT::group, AOBJECT::nextingroup, heads in CONSOLESTATE::groupheads), with a flag
// word per group, the current group of the group keys, the group mode and the adding mode.
// Channel faders in a group keep their level relative to the group in
// AOBJECT_CHNFADER::followlevel (the fader's group offset).
//
// The operations themselves are members of CONSOLESTATE (objects/consolestate.h); this
// header holds their constants and the small helpers.
//
// Group text: one line per group, members as acronym paths each followed by ";", a
// channel fader's path by ":<offset relative to the group's first fader>" before the ";",
// in the monitor section a member joined to stem slot k by ":<k>". Lines are separated by
// a single "\n" with none after the last. The caller writes each section under its heading
// "[BASE]" or "[MONITOR]"; the reader takes both sections in one text.
#pragma once

#include <cstdint>

class AOBJECT;

constexpr int GROUP_COUNT = 200;

// Bits of CONSOLESTATE::groupflags.
constexpr int32_t GROUPFLAG_EXTERNAL = 0x1;  // defined from outside the group keys; engine
                                             // and recall changes follow the group
constexpr int32_t GROUPFLAG_ABSOLUTE = 0x2;  // faders follow absolutely, not relatively
constexpr int32_t GROUPFLAG_MONITOR = 0x4;   // a monitor-stem group ([MONITOR] section)

// Flags of CONSOLESTATE::ungroup.
constexpr int UNGROUP_FORCE = 0x1;    // leave a monitor group too
constexpr int UNGROUP_MONITOR = 0x4;  // only external groups are protected

// CONSOLESTATE::groupadd: what the group key does; any other value only removes.
constexpr int GROUPADD_SELECT = 0;
constexpr int GROUPADD_ADD = 1;
constexpr int GROUPADD_TOGGLE = 3;
// Group-edit states of the group recall: armed by GROUP/ON while a recall key is latched,
// and a group laid out on the work strips by a fader touch.
constexpr int GROUPEDIT_RECALLARMED = 4;
constexpr int GROUPEDIT_LAIDOUT = 5;

// Group mode after construction: the channel fader role.
constexpr int GROUPMODE_START = 13;

// Longest member path the group text holds, written and read (characters, without the
// terminating zero).
// 1023 rather than 99: the writer allows paths this long, so whatever is written is read
// back, and one long member path does not end the parse of every group after it.
constexpr int GROUPPATH_MAX = 1023;
// Step by which the group text buffer grows.
constexpr int GROUPTEXT_STEP = 1024;
// A fader's offset relative to its group's first fader is written clamped to this.
constexpr int GROUPOFFSET_LIMIT = 10000;

// Element of MONLOWER/GROUP/LEDS that lights for a group mode (a channel member role
// 0..94): role 0 and 13 LED 0, role 4 LED 1, every other role LED 2; -1 outside 0..94.
// Constant data; any thread.
int groupmodeled(int role);

// The object's table value at position v: its value table's entry rounded down, or v
// itself when it has no table. Reads constant data; any thread.
int grouptablevalue(const AOBJECT* object, int v);
