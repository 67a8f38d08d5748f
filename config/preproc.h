// The preprocessing of description-file lines: comments, conditional compilation, file
// inclusion, symbol and macro definitions, macro expansion and enum blocks. The tag reader
// (TREEITEM::parsebody) calls preparebodyline for every line of a body. Compiler thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "config/nametable.h"

class COMPILERSTATE;
class TEXTSOURCE;
struct SYMBOL;

// An enum block of the body being read.
struct ENUMBLOCK {
  bool open = false;
  int counter = -1;
};

enum class BODYLINE {
  END,   // the source is exhausted
  DONE,  // the line was consumed (blank, comment, directive, skipped, enum entry or close)
  TAG    // a tag line: the compiler cursor stands on its first non-blank character, in the
         // state's shown line (the macro-expanded text)
};

// Reads the next line from the source into the state's working line and preprocesses it.
// Throws PROTOCOMPERR (3, 14, 15, 18, 22-28, 33).
BODYLINE preparebodyline(COMPILERSTATE& state, TEXTSOURCE& source, ENUMBLOCK& enumblock);

// Opens an enum block: the cursor stands after the word "enum" of a tag line. Throws
// PROTOCOMPERR 3.
void openenumblock(COMPILERSTATE& state, ENUMBLOCK& enumblock);

// Throws PROTOCOMPERR 28 when the block is still open: the reader calls it when the source
// ends inside a body.
void checkenumclosed(const ENUMBLOCK& enumblock);

// The file name of an include line into out (size bytes): the name as written; with a
// number (the :"expression" form), the first integer conversion in it (%d, %02d, %i, %x,
// ...) is replaced by the number. Every other '%' stays as written.
void formatincludename(const char* name, bool hasnumber, int32_t number, char* out,
                       size_t size);

// Defines a symbol from the value text at the compiler cursor (blank: 0; otherwise the
// expression up to ','). Throws PROTOCOMPERR 18 when it exists with another value.
void definesymbolvalue(COMPILERSTATE& state, const char* name);

// Writes "#define" lines for every symbol marked both condensed and used.
void dumpdefines(const NAMETABLE<SYMBOL*>& symbols, FILE* file);
