// The configuration parameters as a readable list: one line "<description> = <value>" per
// row that has a value, the description's line breaks written as "\n" and the value as the
// table formats it; lines that are empty or begin with '#' are comments. A list names any
// rows in any order; a row it does not name keeps its value. Used to keep a configuration
// in a readable form beside the console description files and to write its parameter file
// from it (the tool teskcfg).
#pragma once

#include <string>

#include "app/parmtable.h"

// Parses each line of the list into its row (PARMTABLE::parse, so the row's clamping rules
// apply). False at the first line that names no row, with error "line <n>: ..."; the rows
// of the lines before it are set.
bool readparmlist(PARMTABLE& table, const std::string& list, std::string& error);
// The list of every row that has a value, in table order.
std::string writeparmlist(PARMTABLE& table);
