// The formatter codes of the text widgets: the code in braces at the head of a "format"
// turns the bound object's value, or other console state, into the widget's text. A code's
// first letter is its family, the next letters its member; each family is a table of member
// rows. The EQ and dynamics codes also write the core's graph tables (eqbands, eqgain,
// dynunits) and mark them (eqdirty, dyndirty).
//
// GUI thread: the graph tables are written and read there only. Console state is read
// without the console lock, as the drawing always has (a text may show a value one change
// old; the next change redraws it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "views/textstyle.h"

class AOBJECT;
class SUBOBJECT_VIEW;

// One formatting: what the code reads and where the text goes.
struct FORMATCALL {
  TEXTSTYLE& style;               // the control's style (its blank flag)
  const SUBOBJECT_VIEW* binding;  // may be null
  AOBJECT* object;                // the bound object; may be null
  double v;                       // the mapped value
  int32_t r;                      // the control's raw value
  const char* print;              // the print part after the braces
  PRINTSPEC conversion;
  const char* code;               // from the family letter on
  char* out;                      // holds "?" on entry
  size_t size;
};

// Runs the code's formatter: true when the family letter has one (out holds the text, "?"
// when the member has no row), false when the caller prints v with the print part.
bool runformatter(FORMATCALL& call);

// The surround format names by index 0-13.
extern const char* const surroundnames[14];
