// Binding of the plug-in host, device, engine, conversion and link sub-objects. None of
// these binds talks to its outside party: each evaluates its item's attributes into the
// binding's fields, which the output threads and the path setter read later. The mic/pre
// bind also builds its preamp parameter's engine path and enters its item in the core's
// mic/pre path map.
//
// Threads: the binds run on the start's thread while the object tree is resolved, before the
// hierarchy is marked ready; the mic/pre path map is only read afterwards. Failures throw
// PROTOCOMPERR by value after the throw trace (4 for a "table" naming no compiled table).
#pragma once

#include <cstddef>

#include "foundation/astring.h"

class TREEITEM;
class SUBOBJECT_QUARN;
class SUBOBJECT_QUARN_PLUGIN;
class SUBOBJECT_MONITOR;
class SUBOBJECT_VIDEO;
class SUBOBJECT_MICPRE;
class SUBOBJECT_ENGINE_INT;
class SUBOBJECT_ENGINE_POSTKEY;
class SUBOBJECT_ENGINE_INMAP;
class SUBOBJECT_GRC_INMAP;
class SUBOBJECT_XORV_OUT;
class SUBOBJECT_XORV_TEXTOUT;
class SUBOBJECT_GRC_OUT;
class SUBOBJECT_XBAY_OUT;

// A value of the core's mic/pre path map: the MICPRE item entered under its plain path.
// The map does not own the item (the item tree does).
struct MICPREPATH {
  TREEITEM* item = nullptr;
};

// Engine path of a MICPRE item for the owner's dictionary type: walks the item and its tag
// ancestors, and at each that has an "id" puts '/' and the id, every '$' of it made "/%d",
// before the path (an id beginning with ':' loses the ':' and ends the walk); the result is
// "/GXSB" and that path. Sets the item's pathtype to the type and its pathchantype to the
// channel type of the channel the type's first object belongs to (8 when none), and enters
// the item in the core's mic/pre path map under the ids joined by '/', outermost first (a
// later item of the same path replaces the earlier). "Gain$" under ":Preamp$" gives
// "/GXSB/Preamp/%d/Gain/%d" and the plain path "Preamp$/Gain$".
ASTRING enginepath(TREEITEM* item, int type);

// Fills the one "%d" place of a mic/pre engine path with the preamp channel (the binding's
// p2) into out (size bytes) through the checked formatter: false, with out "", when the path
// holds more places or any other conversion (an id of the description may carry a '%'), so
// such a path is never handed to printf. For the mic/pre device threads.
bool fillmicprepath(char* out, size_t size, const char* path, int channel);

// The key of a graphic console output: its "id" as a format filled with p1, p2 and p3
// through the checked formatter into out (size bytes); false, with out "", when the id asks
// for anything but those three numbers. For the graphic console sender.
bool fillgrcid(char* out, size_t size, const SUBOBJECT_GRC_OUT& binding);

// The binds; true keeps the binding, false drops it. A binding without a configuration item
// has nothing to bind and is kept as it is.
// QUARN, QUARN_PLUGWIN: "cond" is read only when the owner or one of its ancestors has an
// instance index other than 0.
bool bindquarn(SUBOBJECT_QUARN& binding);
// QUARN_PLUGIN: never reads "cond"; always true.
bool bindquarnplugin(SUBOBJECT_QUARN_PLUGIN& binding);
bool bindmonitor(SUBOBJECT_MONITOR& binding);
bool bindvideo(SUBOBJECT_VIDEO& binding);
bool bindmicpre(SUBOBJECT_MICPRE& binding);
// ENGINE_INT and ENGINE_DIRECT.
bool bindengineint(SUBOBJECT_ENGINE_INT& binding);
bool bindenginepostkey(SUBOBJECT_ENGINE_POSTKEY& binding);
bool bindengineinmap(SUBOBJECT_ENGINE_INMAP& binding);
bool bindgrcinmap(SUBOBJECT_GRC_INMAP& binding);
// XORV_OUT and XORV_RCOUT.
bool bindxorvout(SUBOBJECT_XORV_OUT& binding);
bool bindxorvtextout(SUBOBJECT_XORV_TEXTOUT& binding);
// GRC_OUT and GRC_OUTRPT.
bool bindgrcout(SUBOBJECT_GRC_OUT& binding);
bool bindxbayout(SUBOBJECT_XBAY_OUT& binding);
