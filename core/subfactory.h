// The binding factories: each binding item of a description file (VIEW, WIDGET, IN, OUT,
// ENGINE, QUARN, MONITOR, VIDEO, MICPRE, XORV, GRC, XBAY) becomes one sub-object of the kind
// its item names, attached to the console object it binds. Nothing is evaluated here: the
// sub-object reads its item's attributes when it is bound at start.
//
// Compiler thread only, while the description files are read; no lock. Failures throw
// PROTOCOMPERR by value after the throw trace.
#pragma once

#include <cstddef>

class SUBOBJECT;
class TREEITEM;
class VORTHANE;

// Capacity of the name a binding item's kind is searched by (terminator included).
constexpr size_t SUBFACTORY_NAMESIZE = 1024;

// The sub-object kind a binding item makes, -1 when its name matches no keyword or the item
// is no binding item. VIEW and WIDGET search "VIEW_" + class, IN "HWIN_" + class, OUT
// "HWOUT_" + class, ENGINE "ENGINE_" + class, XORV "XORV_" + class, GRC "GRC_" + class,
// XBAY "XBAY_" + class, QUARN "QUARN" or, when the item has a class, "QUARN_" + class (all
// compared without regard to case, the name cut at 1023 characters); MONITOR, VIDEO and
// MICPRE always make their own kind.
int bindingkind(const TREEITEM* item);

// Open of a binding item: makes the item's sub-object, records the item in it and attaches
// it. VIEW attaches to the core's root object, enters it in the core's view table and makes
// the root object the item's runtime object; WIDGET takes the number of the view read last
// and attaches to the parent item's object; the others attach to the parent item's object.
// Returns the sub-object (owned by the object it hangs in).
// Throws 4 "Undefined item" (no kind for the name, or no object on the parent item to
// attach to), 5 "No hierarchy defined" (a VIEW read before any HIERARCHY, so with no root
// object to hold it) and 15 "Too many of this item" (a VIEW when the view table is full).
SUBOBJECT* openbinding(VORTHANE& core, TREEITEM* item);
