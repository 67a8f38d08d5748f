// The console options on the system page: the option keys show whether their option is on.
#pragma once

// Only while a core runs (its start is complete): clears the strip-pictures option, gives
// each option key of the system page view state 2 when its option is on and 0 when off
// (SYSPAGE/DBDISPLAY: 0 "Off", 2 "Replace Name", 1 "Under Name"), presses
// SYSPAGE/PLAYPLAYALT and labels it "Play-Play User 2" when the alternative play-play user
// is set, and marks the disk-space state unknown so that it is reported again. Change
// source UI; holds the console lock. Main window's thread and the settings pages' threads.
void showconsoleoptions();
