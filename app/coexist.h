// Coexistence of builds: several builds of the console program run side by side on one PC,
// and the one holding the unique-instance mutex drives the surface. The shared registry key
// "Software\Korvo AV Tesk\Coexistence" links them:
//   MaxEngines   how many builds may coexist (text; missing or empty 2; limited to 1..4)
//   KEY0..KEY3   the build named on each library slot; a build is welcome while one of
//                KEY0..KEY(MaxEngines-1) names it exactly
//   NextEngine   the build that is to take the surface over ("" none)
//   HWPositions  the unit last seen alive per hardware group, "%d=%d " pairs
// The window-free part: reading the key and the hand-over values. Main window's thread.
#pragma once

#include <cstdint>
#include <string>

class VORTHANE;

constexpr const char* COEXISTENCEKEY = "Software\\Korvo AV Tesk\\Coexistence";

// What the poll of an inactive instance found.
enum COEXPOLL {
  COEX_NOKEY,     // the key cannot be opened: nothing happens
  COEX_STAY,      // still welcome, no hand-over for this build
  COEX_LEAVE,     // no slot names this build any more: it ends itself
  COEX_TAKEOVER,  // NextEngine names this build: it takes the surface
};

// MaxEngines of the key text: missing or empty 2, not a number 0, then limited to 1..4.
int coexmaxengines(const std::string* text);
// One poll for the build: reads MaxEngines, the slots and NextEngine. A NextEngine naming the
// build answers COEX_TAKEOVER and is left as it is: the take-over clears it once it holds the
// unique instance, so a take-over that finds it still held is tried again at the next poll.
COEXPOLL coexpoll(const char* build);
// Clears NextEngine when the key exists (the start of an active instance, a take-over that
// holds the unique instance).
void coexclearnext();

// The HWPositions text read as pairs "<group>=<unit> " into the core's units last seen alive
// (groupunit, groupalive = now) for groups 0..15 and units other than 0; returns the number
// of groups set. Parsing ends at the end of the text or where an '=' or a blank is missing.
int applyhwpositions(VORTHANE& core, const char* text, int64_t now);
// Reads HWPositions (up to 2048 characters) and applies it; nothing when the key or the value
// is missing.
int readhwpositions(VORTHANE& core, int64_t now);

// Lights the library LEDs (ANCIL/UPPER/LIBRARY/LED elements 12..15) of the slots that name
// the build; nothing when the key cannot be opened.
void showcoexkeys(VORTHANE& core, const char* build);
