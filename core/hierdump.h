// The dictionary dump: the object dictionary as an indented text tree, whole or reduced to
// the types the engine may write (and their ancestors). Debug aid; runs on the caller's
// thread and reads only the read-only dictionary.
#pragma once

#include <cstdio>
#include <span>

#include "core/objtype.h"

// The dump's file name, written in the working folder.
constexpr const char* HIERARCHY_DUMP_FILE = "hierarchy_dump.txt";

// Writes the header line and one line per type of the derived dictionary to `out` (an open
// file; nothing is written without one). With `enginewritableonly` only the types whose
// flags hold OBJFLAG_ENGINEWRITE and their ancestors are written. A type whose depth or
// parent does not fit the rows before it ends the dump with a message line.
void dumphierarchycsv(FILE* out, bool enginewritableonly);
// The same over any derived rows (row 0 the root, child counts derived).
void dumphierarchycsv(FILE* out, bool enginewritableonly, std::span<const OBJTYPE> rows);

// The debug command: opens HIERARCHY_DUMP_FILE in the working folder in binary mode (lines
// end in a single line feed), dumps into it and closes it. False when the file cannot be
// opened or written.
bool dumphierarchyfile(bool enginewritableonly);
