// Common ground of the console object classes, which are declared by family in
// objects/faders.h, pots.h, lamps.h, texts.h, keys.h, windows.h, channels.h, selected.h,
// workstrips.h, scenes.h, transport.h, monitor.h, plugins.h and pages.h: one class per kind
// of control or display that behaves differently, all derived from AOBJECT (AOBJECT_ROOT
// lives with the base). A class carries its own fields with their defaults, its kind
// answers (isswitch, ischanfader, ismeter, ischannel, controlkind, automationkind,
// chantype) and the small operations it answers directly: change wrappers that start a
// change with a fresh origin of another hop count, press and release of the switches, the
// text object's text, and the meter decay. The rest of each class's behaviour is added with
// that behaviour.
//
// Construction: every class is built with its default constructor, which sets its own
// fields to their defaults; copies are real C++ copies (KVX_AOBJECT_COPY). The four classes
// marked "base only" are never built from a class code.
//
// Threads and locks: as AOBJECT. The own fields are read and written under the console lock
// by the object's operations, or before the hierarchy is marked ready.
#pragma once

#include <cstdint>

#include "foundation/sysutil.h"
#include "core/aobject.h"

// Entries of a channel's member role table.
constexpr int CHANROLE_COUNT = 95;
// Aux sends whose automation mode SELECT/CURAUX keeps.
constexpr int SELCURAUX_SENDS = 18;

// change(value, source) of a class that starts its changes with a fresh origin of hop count
// N: setvalue(value, CHANGE_ORIGIN(N), source).
#define KVX_CHANGE_HOPS(N)                                        \
  bool change(int32_t value, CHANGE_SOURCE source) override {     \
    return setvalue(value, CHANGE_ORIGIN(N), source);             \
  }

// Channel mirroring: setvalue and setflag store the change and hand it
// on by where the object lies: a specific channel's member to the recorder strips, SELECT
// and work strips showing the channel and to its group; a work strip's member, or
// SELECT's, to the channel shown. Each holds the console lock for the whole propagation.
#define KVX_MIRRORED                                                                    \
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;   \
  bool setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;

// Channel-member spread (objects/spread.h): setvalue stores the change and copies it to the
// places and the group the class's spread row names, under the console lock.
#define KVX_SPREAD \
  bool setvalue(int32_t value, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
// The same for the flag byte: the row's work strips and SELECT member take it.
#define KVX_SPREAD_FLAG \
  bool setflag(uint8_t flag, CHANGE_ORIGIN origin, CHANGE_SOURCE source) override;
