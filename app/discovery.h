// The main window's side of the DAW discovery: the discovered-DAW table
// (CONSOLESTATE::dawtable) built from the announcer's entries, the choice of the DAW the
// core drives (automatic, manual or fixed), the start-up value of the core's DAW address and
// the console's own announcement text. No windows: the shell calls these from its start-up
// and its timer 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

class HELLOKORVO;
class VORTHANE;

// The engine-kind bit of an announced name ("THU" 0x800, "HUI" 0x100, ...; any other 0).
// Any thread.
uint32_t dawtypebit(const char* name, size_t length);
// The engine kinds an announcement text names: items "<letter>_<name>(<arguments>)"
// separated by ';', each 'E' item adding the bit of its name. Reading stops at the first
// malformed item; the kinds found so far count. Any thread.
uint32_t announcedtypes(const char* text);
// The bit of this build's engine code.
uint32_t ownenginebit();

// The DAW choice of this build (dawchoiceof with the build name): 0 automatic, 1 manual,
// 2 fixed; 0 when missing. Any thread.
int getdawchoice();
// Loads the options "Chosen DAW IP address" and "Chosen DAW physical address" from the own
// profile's SETUP/DAWIP and SETUP/DAWMAC. Main window's thread.
void readdawsettings();
// With an engine: the core's DAW address by the choice (the chosen address, or the fixed
// one for choice 2), status line 11, and the engine-address thread woken. Main window's
// thread.
void startdaw(VORTHANE& core);

// One pass of timer 0 at counter time now: the announcer's entries into the table (under
// the console lock), the name the DAW in use announces as the engine's host name while it has
// none, the page redraws, the choice of another DAW when the current one went
// silent (saveparms is called after a change is stored in the profile) and the own
// announcement text. Main window's thread.
void discoverypass(VORTHANE& core, HELLOKORVO& hello, int64_t now,
                   const std::function<void()>& saveparms);

// The dotted text of an IPv4 address in network byte order.
void dottedaddress(uint32_t address, char* text, size_t size);
