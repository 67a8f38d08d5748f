// Where a change of a console object comes from and by which road it reached the object.
//
// CHANGE_SOURCE travels with every change through every setter and notifier and decides
// which side effects run (the engine hearing it, a pending timed value holding it, the set
// trace). CHANGE_ORIGIN is passed by value to the full setters; the channel-member setters
// read it to copy a change to every other place that shows the same channel exactly once
// and never back where it came from. The automation mode is the value of AOBJECT::automode.
//
// Everything here is constant data or a value type: no locks, any thread.
#pragma once

#include <cstdint>

class AOBJECT;

// Origin code of a change, passed to every setter and notifier.
enum CHANGE_SOURCE : int32_t {
  SRC_INTERN = 0,  // console logic and the hardware inputs
  SRC_CONFIG = 1,
  SRC_UI = 2,      // on-screen views; the refreshes that resolve sends
  SRC_COPY = 3,    // copies of a channel's state into work strips and the selected channel
  SRC_GROUP = 4,   // group following
  SRC_TIMED = 5,   // the timed-change list
  SRC_DROP = 6,    // meter decay and gain-reduction rise
  SRC_EXTERN = 7,  // values reported by the engine
  SRC_RECALL = 8,  // scene recall and state files
  SRC_REMOTE = 9,  // remote text links through object addressing
  SRC_GRC = 10,    // graphic-console input
  SRC_UNDO = 11,   // undo of strip assignments
  SRC_INVALID = 12 // end of the source codes; no change carries it
};

// The name table of the change sources: codes 0-12 as above, followed by the names of the
// state-text sections 13 "RECALL", 14 "ISOLATE", 15 "ACRONYM", 16 "ERGO", 17 "SETTING".
constexpr int CHANGESOURCENAME_COUNT = 18;
// Name of a code of the table; any code outside 0..17 gives "Invalid".
const char* changesourcename(int code);

// Automation modes (AOBJECT::automode).
enum AUTOMODE : int32_t {
  AUTOMODE_WRITE = 0,
  AUTOMODE_READ = 1,
  AUTOMODE_TRIM = 2,
  AUTOMODE_TOUCH = 3,
  AUTOMODE_ISOLATE = 4,
  AUTOMODE_LATCH = 5,
  AUTOMODE_OFF = 6,  // the default of every object
  AUTOMODE_MIXED = 7,
  AUTOMODE_INVALID = 8
};

// The automation-mode name table: 0 "Write" .. 8 "Invalid!", then the write-mode choices
// 9 "Write & Release", 10 "Write & Hold", 11 "Update & Release", 12 "Update & Hold".
constexpr int AUTOMODENAME_COUNT = 13;
// Name of a code of the table; any code outside 0..12 gives "Invalid!".
const char* automodename(int code);

// Flags of CHANGE_ORIGIN::flags.
constexpr uint32_t ORIGIN_MICPRE = 0x1;     // came through a mic/pre input
constexpr uint32_t ORIGIN_CHANNEL = 0x2;    // came through a specific channel
constexpr uint32_t ORIGIN_WORKSTRIP = 0x4;  // came through a work strip
constexpr uint32_t ORIGIN_SELECT = 0x8;     // came from the selected-channel section

// The road of one change: lives on the stack of the call chain that carries the change,
// passed by value, never shared. Every derivation returns a new record (hop count one
// lower) and leaves this one unchanged.
struct CHANGE_ORIGIN {
  int32_t hopcount = 0;
  uint32_t flags = 0;
  // The specific channel the change went through and the work strip it came through. They
  // are kept as plain console objects: usemx and usework take an object of another class
  // too (after tracing it); users down-cast them with toschan and toworkchan.
  AOBJECT* channel = nullptr;
  AOBJECT* workstrip = nullptr;

  CHANGE_ORIGIN() = default;
  // A fresh origin of hop count n: no flags, no channel, no strip.
  explicit constexpr CHANGE_ORIGIN(int32_t n) : hopcount(n) {}

  // Flags, channel and strip copied.
  CHANGE_ORIGIN derive() const;
  // Adds ORIGIN_MICPRE.
  CHANGE_ORIGIN viamicpre() const;
  // Adds ORIGIN_CHANNEL and takes the object as the channel. An object that is not a
  // specific channel is traced as "usemx() invalid channel %.256s" with its long name and
  // still becomes the channel.
  CHANGE_ORIGIN usemx(AOBJECT* channel) const;
  // Adds ORIGIN_WORKSTRIP and takes the object as the work strip. An object that is not a
  // work strip is traced with the same text as usemx and still becomes the strip.
  CHANGE_ORIGIN usework(AOBJECT* strip) const;
  // Adds ORIGIN_SELECT: the change is not copied into the selected-channel section again.
  CHANGE_ORIGIN nopropagate() const;

  // True unless ORIGIN_SELECT is set.
  bool propagates() const { return (flags & ORIGIN_SELECT) == 0; }
  // True unless ORIGIN_CHANNEL is set.
  bool notviachannel() const { return (flags & ORIGIN_CHANNEL) == 0; }
  // True when the given strip is not this origin's work strip.
  bool notfrom(const AOBJECT* strip) const;
  // False for every origin: the reach of a change is bounded by the flags alone.
  bool isfinal() const { return false; }
};
