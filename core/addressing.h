// Object addressing helpers beside the core's lookups and assignments (VORTHANE::getobject,
// findpath, findpathat, pathname, setbypath, settextbypath, ...): the text lines through
// which the engine, the debug window's command line and the graphic console set objects.
#pragma once

#include "core/change.h"

class AOBJECT;
class VORTHANE;

// Longest text line taken; a longer line is cut.
constexpr int TEXTLINE_MAX = 4095;

// One text line of an outside writer, cut at its first "=", "#" or double quote: the part
// before is an acronym path; "=" sets integer values, "#" real values converted through
// the object's input table (setbypath), a double quote hands the rest to settextbypath.
// A line without any of the three is ignored. Returns setbypath's answer, true for a text
// and false for an ignored line. Source EXTERN (engine), REMOTE (debug window) or GRC.
bool posttextline(VORTHANE& core, const char* line, CHANGE_SOURCE source);

// The object itself or its nearest ancestor that is a channel (ischannel), null when none.
AOBJECT* owningchannel(AOBJECT* object);
