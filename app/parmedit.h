// The parameter dialog's list without its window: one cell per listed row (rows with a
// description, in table order) holding the Value text being edited and the row's state
// (1 unchanged, 2 changed in the dialog), and the operations the dialog's handlers call:
// fill, apply, normalise, toggle, the editor's range and ticks, a value from the editors.
//
// Threads: the dialog's thread. apply holds the parameter lock across every row it writes,
// so a settings page's setparm on another thread never sees half of an apply.
#pragma once

#include <string>
#include <vector>

#include "app/parmtable.h"

struct PARMCELL {
  int row = 0;             // table row
  std::string value;       // the Value column: the editing buffer
  std::string description; // line breaks removed (at most 4095 characters)
  std::string type;        // the list "Type" text
  std::string range;       // the range text
  int state = 1;           // state icon: 1 unchanged, 2 changed
};

// The slider's range and ticks for a row: positions run from minimum to maximum (32-bit);
// step = 1, times 10 while step x 10 is below maximum - minimum; a tick at every multiple
// of step from the first one not below minimum up to maximum.
struct PARMEDITOR {
  int minimum = 0, maximum = 0, current = 0;
  int step = 1;
  std::vector<int> ticks;  // the values ticked (not slider positions)
};

class PARMEDIT {
 public:
  explicit PARMEDIT(PARMTABLE& table) : parms(table) {}

  // Rebuilds the cells from the table's current values, every state 1.
  void fill();
  int size() const { return int(cells.size()); }
  PARMCELL& cell(int position) { return cells[size_t(position)]; }

  // Parses the Value text of every cell (position -1) or of one into its row, holding the
  // parameter lock throughout.
  void apply(int position);
  // The cell's Value text parsed by its type (nothing stored) and written back formatted.
  void normalise(int position);
  // Boolean rows: the text becomes "F" when its first letter, upper-cased, is 'T', else
  // "T"; true. Other rows: false, nothing changed.
  bool toggle(int position);
  // False for IP Address, String and heading rows; else the bounds and the value parsed
  // from the Value text.
  bool editorrange(int position, double* minimum, double* maximum, double* current);
  // The slider's set-up for the cell; false where editorrange gives none, and for the 64-bit
  // row, which is edited as text only.
  bool slider(int position, PARMEDITOR* out);
  // Rows of types 0-7: the Value text becomes the value formatted by the type (Selection
  // and GUID: the name of choice index value), state 2.
  void settextfromdouble(int position, double value);
  // Selection and GUID rows: the choice names 0..maximum; false for other rows.
  bool choices(int position, std::vector<std::string>* names, int* current);
  // The editor a cell shows: 0 none, 1 slider, 2 choice box.
  int editorkind(int position);

 private:
  PARMTABLE& parms;
  std::vector<PARMCELL> cells;
};

// The same rule, for any bounds.
PARMEDITOR slidersetup(int minimum, int maximum, int current);
