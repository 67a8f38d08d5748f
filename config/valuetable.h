// Value tables: lists of doubles compiled from the TABLE items of the description files,
// mapping an object's integer value to a real quantity and back. Built once at start; then
// only read (any thread).
#pragma once

#include "foundation/astring.h"

class COMPILERSTATE;

class VALUETABLE {
 public:
  VALUETABLE(const char* name, int count);
  ~VALUETABLE();
  VALUETABLE(const VALUETABLE&) = delete;
  VALUETABLE& operator=(const VALUETABLE&) = delete;

  // The value at the index clamped to 0..count-1.
  double at(int index) const;
  // at(index) rounded down (floor).
  int get(int index) const;
  // Index of the value nearest to x, through the midpoints.
  int nearest(double x) const;
  // Number of values not above x (ascending values).
  int upperbound(double x) const;
  // First index whose value equals x exactly, -1 when none.
  int indexof(double x) const;
  // Computes the midpoints from the values.
  void computemidpoints();

  ASTRING name;
  int count;
  double* values;     // count values
  double* midpoints;  // count - 1 midpoints
};

// Builds every table from the MAPPINGS items of the state's root item into its table list.
// On an error shows "Compile error -- table %.256s\n%.512s" in the error box and throws
// PROTOCOMPERR 0 instead.
void buildtables(COMPILERSTATE& state);
// The first table of that name; nullptr for a null name; throws PROTOCOMPERR 4 when none.
VALUETABLE* findtable(COMPILERSTATE& state, const char* name);
