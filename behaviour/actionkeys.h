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
// The ALL key.
void allkey(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);
// The bank nudge.
void nudge(AOBJECT_ACTION& key, int32_t value, CHANGE_SOURCE source);

}  // namespace actionkeys
