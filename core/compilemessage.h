// The text of a compile error as the console program shows it: the message of the code,
// the line and file of the error (and the include file when the error lies in one) and the
// shown line, marked "<--!! " where the compiler stood. Main window's thread, after a compile
// or start of the core threw.
#pragma once

#include <string>

#include "config/comperr.h"

class VORTHANE;

// "Compile error -- %.256s in line %d of %s\n%.512s", or with an include file
// "Compile error -- %.256s in line %d of %s from %s\n%.512s" (include file, then the first
// file). The shown line is taken up to 2048 characters. Empty when the file holding the
// error is stored scrambled and showscrambled is false, and for code 0 (already handled).
// A first file that cannot be opened gives "Compile error -- Can't open file in line -1 of
// <that file>\n". Any other error that no line caused (errorline -1, the start's) gives
// "Compile error -- %.256s: %.512s\n" with what it is about (comperrsubject: a table, a
// binding), or without ": " and the subject when that is not known.
std::string compileerrortext(const VORTHANE& core, PROTOCOMPERR code, bool showscrambled);
