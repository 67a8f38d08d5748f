// The console object factory: turns the hierarchy items of a description file into console
// objects while the file is read. A HIERARCHY item builds the root object; a SECTION or
// OBJECT item builds element 0 of its instance array below its parent item's object, of the
// class that its dictionary row's class code selects, and reserves the other elements in
// the parent's member slot for the expansion at start (AOBJECT::replicate).
//
// Compiler thread only (the main window's thread during start-up), before the hierarchy is
// marked ready; no lock. Failures throw PROTOCOMPERR by value after the throw trace.
#pragma once

#include <cstdint>

class AOBJECT;
class TREEITEM;
class VORTHANE;

// Largest instance count of one item: a member slot counts its instances in 16 bits.
constexpr int32_t OBJFACTORY_MAXCOUNT = 0xFFFF;

// HIERARCHY open: deletes the core's root object when it holds one (and, since everything
// of the old tree goes with it, forgets the items' runtime objects and the view table),
// then builds a fresh AOBJECT_ROOT with one cleared member slot per child type of the
// root type. It becomes the core's root object and the item's runtime object.
AOBJECT* openhierarchy(VORTHANE& core, TREEITEM* item);

// SECTION or OBJECT open: finds the dictionary row named by the item's "name" below the
// parent item's object's type (exact, case-sensitive), builds element 0 of an array of
// "count" instances (at least 1) of the row's class in the parent's member slot and sets
// its item, index 0, type, class code, parent and cleared member tables. The item's
// runtime object becomes element 0, which is returned.
// Throws 4 "Undefined item" (no name, no such row below the parent type, no parent object,
// no class), 15 "Too many of this item" (the parent's slot already holds an array) and
// 8 "Illegal value" (a count above OBJFACTORY_MAXCOUNT, which the slot cannot hold).
AOBJECT* opensectobj(TREEITEM* item);
