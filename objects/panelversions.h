// The panel firmware versions table: for each of 16 hardware groups and 32 units the four
// version words the panel reported last (words 0 to 3), written by the panel reports on
// "Hardware In" and read by the versions pages. A version is written and read whole under
// the table's own lock, a leaf: no reader sees half of one.
#pragma once

#include <cstdint>

#include "foundation/critsect.h"

struct PANELVERSIONS {
  static constexpr int GROUPS = 16;
  static constexpr int UNITS = 32;
  static constexpr int WORDS = 4;

  // Stores the words of (group mod 16, unit mod 32). Any thread.
  void set(int group, int unit, const int32_t* words);
  // Copies the words of (group mod 16, unit mod 32) into `words`. Any thread.
  void get(int group, int unit, int32_t* words) const;
  // Every entry back to 0. Any thread.
  void clear();

 private:
  mutable CRITSECT lock;
  int32_t table[GROUPS][UNITS][WORDS] = {};
};

// The console's table.
extern PANELVERSIONS panelversions;
