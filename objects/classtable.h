// The class-code table: class code 0..222 of a dictionary entry -> the AOBJECT class of its
// objects, with the class's name, its element size (the stride of a member array) and a
// maker that default-constructs it. Constant data; any thread.
//
// The factory allocates a member array for n elements of classobjectsize(code) bytes
// (AOBJECT::allocslot) and builds element 0 in place with makeobjectofclass(code, block).
#pragma once

#include <cstddef>

#include "core/objectlayer.h"
#include "core/objtype.h"

class AOBJECT;

// Number of class codes; CLASSCODE_NONE (what the base constructor stores) selects no class.
constexpr int CLASSCODE_COUNT = CLASSCODE_NONE;


// The row of a class code, null outside 0..222.
const CLASSROW* classrow(int classcode);
// Element size of a class code's class, 0 outside 0..222.
size_t classobjectsize(int classcode);
// Default-constructs the class of the code in destination (raw memory of at least
// classobjectsize(code) bytes aligned for operator new) and returns it; null (nothing
// built) outside 0..222. The object's classcode stays the base's until the factory sets it.
AOBJECT* makeobjectofclass(int classcode, void* destination);
// The same on fresh memory from operator new: a prototype that is deleted through its
// virtual destructor.
AOBJECT* makeobjectofclass(int classcode);
