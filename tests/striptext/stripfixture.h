// The strip tests build their consoles with the channel tests' fixture: a core with a small
// description compiled into a started, resolved object tree, and a capture of the assertion
// reports written to the debugger output.
#pragma once

#include "tests/chanstate/chanfixture.h"

using STRIPTREE = CHANTREE;
