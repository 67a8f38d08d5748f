// Lamps that summarise console state rather than one object's value: the recorder strips'
// UPO, group and automation LEDs, the work strips' EQ-on and aux-on LEDs, the lower
// monitor panel's memory, recorder, modifier and ERGO LEDs, the post-panel LEDs, the keypad
// during store and recall and the time-code digits; the key latch, the post-panel button
// code, the page reset and automatic touch. The operations are CONSOLESTATE members
// (objects/consolestate.h); this header holds the tables they share with the keypad logic
// of the scene pages and the edit-track lookup of the post keys.
//
// LED values: 0 off, 1 on, 129 flashing (the panel blinks values with bit 7 set).
#pragma once

#include <cstdint>

class AOBJECT;

constexpr int32_t LED_OFF = 0;
constexpr int32_t LED_ON = 1;
constexpr int32_t LED_FLASH = 129;

// Kinds of the keypad keys.
enum KEYPADKIND : uint8_t {
  KEYPAD_DIGIT = 0,      // '0'..'9' (element 15 is of this kind but no digit)
  KEYPAD_UPDOWN = 1,     // 'U', 'D'
  KEYPAD_STORE = 2,      // store 'S', recall 'R' and 'K'
  KEYPAD_MODE = 3,       // 'C', 'L'
  KEYPAD_TRANSPORT = 4,  // 'B', 'F', 'S', 'P', 'R'
};

// One key of XPORT/KEYPAD: its kind and character.
struct KEYPADKEY {
  KEYPADKIND kind;
  char key;
};

// The 23 keys of XPORT/KEYPAD (KEY and LED elements) in element order.
constexpr int KEYPAD_KEYS = 23;
inline constexpr KEYPADKEY keypadkeys[KEYPAD_KEYS] = {
    {KEYPAD_DIGIT, '7'},     {KEYPAD_DIGIT, '8'},     {KEYPAD_DIGIT, '9'},
    {KEYPAD_UPDOWN, 'U'},    {KEYPAD_DIGIT, '4'},     {KEYPAD_DIGIT, '5'},
    {KEYPAD_DIGIT, '6'},     {KEYPAD_UPDOWN, 'D'},    {KEYPAD_DIGIT, '1'},
    {KEYPAD_DIGIT, '2'},     {KEYPAD_DIGIT, '3'},     {KEYPAD_STORE, 'S'},
    {KEYPAD_STORE, 'R'},     {KEYPAD_STORE, 'K'},     {KEYPAD_DIGIT, '0'},
    {KEYPAD_DIGIT, 'D'},     {KEYPAD_MODE, 'C'},      {KEYPAD_MODE, 'L'},
    {KEYPAD_TRANSPORT, 'B'}, {KEYPAD_TRANSPORT, 'F'}, {KEYPAD_TRANSPORT, 'S'},
    {KEYPAD_TRANSPORT, 'P'}, {KEYPAD_TRANSPORT, 'R'},
};

// How a post-panel button's code is formed from its parent's instance index i.
enum POSTCODEFORM : uint8_t {
  POSTCODE_INDEX,   // base + i
  POSTCODE_POST8,   // base + i, 10 more while the post-8 offset is set
  POSTCODE_FIXED,   // base
  POSTCODE_EXTEND,  // base + 10 x (i / 8) + i mod 8
};

// The post-panel button families below HKILPANEL (each "<group>/BUTTON") and their codes.
struct POSTCODE {
  const char* group;
  int32_t base;
  POSTCODEFORM form;
};
inline constexpr POSTCODE postcodes[] = {
    {"POST4", 120, POSTCODE_INDEX},
    {"POST8", 100, POSTCODE_POST8},
    {"POSTC", 130, POSTCODE_INDEX},
    {"CUSTOM", 149, POSTCODE_FIXED},
    {"EXTEND", 160, POSTCODE_EXTEND},
};

// The PMXEDITTRACKS member of the track for post-key kind 1 MUTE, 2 MONITOR, 3 SOLO,
// 4 SELECT, 5 RECMODE, 6 WINDOW; null for any other kind, a missing track or before the
// hierarchy is ready. Reads the tree without a lock; any thread.
AOBJECT* edittrackobject(int kind, int track);
