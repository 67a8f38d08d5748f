// The handlers of the action keys, by family: the page navigation and dialog page
// (behaviour/actions.cpp) and the transport, monitor and strip keys
// (behaviour/transportkeys.cpp). Each runs on the caller's thread once the dispatcher has
// tested the key's press rule; none takes a lock of its own.
#pragma once

#include <cstdint>

#include "core/change.h"

class AOBJECT_ACTION;

namespace actionkeys {

// The talkback and slate key: a tap toggles its lamp, a hold lights it while held.
void talkback(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// A speaker set becoming usable or unusable.
void speakerok(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// Stem select.
void setstem(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// The lower panel's transport key: the change passes to XPORT/CTRL/KEY of its index.
void lowerctrl(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// Keys that only store their value.
void stored(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// DOVRASTATE/SCENEMODE: stored, then the scene mode follows a new value.
void scenemode(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// The DOVRASTATE/SCENEMODE key pressed: the scene mode switches over (the key then takes the
// new state).
void scenemodeswitch(AOBJECT_ACTION& key, CHANGE_SOURCE source);
// The ALL key.
void allkey(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// The bank nudge.
void nudge(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);

// ---- The plug-in pages, the resync and the sub-page selectors (behaviour/pluginpages.cpp) ----
// PLUGPAGE/OPEN (every change): the parameter page of the current insert's plug-in, when
// its description has parameters and flag bit 0 clear; the engine is told the insert.
void plugopen(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// PLUGPAGE/ADD: the engine (EXTERN, REMOTE) sets the key; a user's press, while the key is
// not 1, opens the add list with the class mask the engine gives.
void plugadd(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// PLUGPAGE/DELETE (every change, no confirmation): the engine empties the current insert;
// back to the insert page. Nothing without a selected channel, an insert or an engine.
void plugdelete(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// PLUGPAGE/ESCAPE (press): the page reset from the three plug-in pages.
void plugescape(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// PLUGPAGE/SETCTRL (every change): the insert page drawn again while it is shown.
void plugsetctrl(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// SYSPAGE/PLUGSYNC (every change): the engine's request (error 9 while it stands); a
// user's press clears it and opens the resync dialog (44), except in strip scan mode.
void plugsync(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// DIALOGPAGE/CONFIRM in 44: the running resync (45), its progress at 0, the engine's
// command 2.
void resyncstart();
// SYSPAGE/TRACKSYNC (every change): the engine's request (error 8 while it stands); a
// user's change stores a forced 0 and clears it.
void tracksync(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// SYSPAGE/PAGESELECT (press): without an automation mode the close-up pages of the
// selected channel; with one, the parameter the mode applies to.
void pageselect(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// PLUMBPAGE/SOLOSAFE (press): the solo-safe dialog (54).
void solosafe(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// MACHINEPAGE/TABKEYS (every change): the machine page's tab is the key's element.
void machinetab(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);

}  // namespace actionkeys
