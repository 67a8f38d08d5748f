// What a compile error that no line caused is about.
#pragma once

#include "foundation/astring.h"

// The subject of the last compile error that no line caused (errorline -1: a file that
// cannot be opened, an error of the start): the file, a missing table, the binding that
// failed; empty when not known. Its thrower sets it; a compile and a start empty it when
// they begin. Compiler thread only, like the compiler cursor.
extern ASTRING comperrsubject;
