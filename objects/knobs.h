// The knobs' shared services: the clock of the knob lock and the monitor popups, the timer
// pass that ends both, the step of a re-centred knob, the machine-page fields the function
// knobs edit, and the page services the knobs call on the system pages (scene list,
// configuration and versions pages), which the program installs.
//
// Threads: the knob bodies run on the thread that delivered the input (panel input, a
// graphic console, the screens); the timer pass on the main window's timer. The clock and
// the page record are installed before the threads start (any thread may read them).
#pragma once

#include <cstdint>

class AOBJECT;

// Bits of the label hide mask for the monitor popups.
constexpr int32_t HIDE_DIMPOPUP = 2;
constexpr int32_t HIDE_VOLUMEPOPUP = 4;
constexpr int32_t HIDE_SNAPPOPUP = 8;
// Bit value of the selected-channel lock word that a turned function knob sets.
constexpr int32_t CHANLOCK_KNOB = 2;

// Where the machine page keeps its tab and its arm offsets A and B: elements of
// CONSOLESTATE::machine (the current machine and the change counter: objects/links.h).
constexpr int MACHINE_TAB = 0;
constexpr int MACHINE_ARMA = 4;
constexpr int MACHINE_ARMB = 5;

// Post strips: the last channel offset of the eight post strips.
constexpr int POSTOFFSET_MAX = 232;

// The clock of the knob lock and the popups in performance-counter ticks (perfcounter
// unless a test installed another). setknobclock installs one (null: perfcounter) and
// returns the one installed before. Any thread.
using KNOBCLOCK = int64_t (*)();
KNOBCLOCK setknobclock(KNOBCLOCK clock);
int64_t knobnow();


// The knob lock of a turned function or active knob: the lock time is taken; when the knob
// bit of the selected-channel lock word was clear it is set (one atomic update) and
// SELECT/CHNUM, SELECT/CHANLOCK and the selected channel's LOCKED member show the lock.
// The knob's input thread; the console lock may be held.
void knoblock();

// The step of a re-centred knob: the value change wrapped into -range/2 .. range/2 - 1; 0
// for a range below 2 (such a knob takes no step).
int32_t knobstep(int32_t newvalue, int32_t oldvalue, int32_t range);

// Page services the knobs call while their page is open. The program installs the record
// with the page layer; a null record or field does nothing. Called with the console lock
// held. (The scene list, the destination and the versions lists are the console state's
// and the core's own: the knobs call them directly.)
struct KNOBPAGES {
  // Redraw of the configuration page after its row moved by the step.
  void (*showconfigpage)(int step) = nullptr;
};
// Installs a record (null: none) and returns the one installed before. Any thread.
const KNOBPAGES* setknobpages(const KNOBPAGES* pages);
const KNOBPAGES* knobpages();
