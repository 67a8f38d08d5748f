// The parameter dialog's list cells.
#include "app/parmedit.h"

#include <cctype>
#include <cstdint>

#include "foundation/critsect.h"
#include "foundation/numtext.h"

// Edits configuration rows as text, in cells kept apart from the table. fill copies the listed
// rows into cells, the editing operations change a cell's text, and apply parses that text back;
// until then the table keeps its old values. Positions index the cells, not the table, so fill
// must run first and the table is reached through the row number stored in each cell. The slider
// set-up is plain arithmetic on the bounds.
PARMEDITOR slidersetup(int minimum, int maximum, int current) {
  PARMEDITOR e;
  e.minimum = minimum;
  e.maximum = maximum;
  e.current = current;
  // 64 bits, because the difference of two 32-bit bounds can exceed an int. Bounds 0 and 100 give
  // step 10, as 10 x 10 is not below 100, and eleven ticks; 0 and 101 give step 100.
  const int64_t span = int64_t(maximum) - minimum;
  int64_t step = 1;
  while (step * 10 < span) step *= 10;
  e.step = int(step);
  // The first multiple of step not below the minimum.
  int64_t t = minimum >= 0 ? (int64_t(minimum) + step - 1) / step * step : -((-int64_t(minimum)) / step * step);
  // With step 10, a minimum of 7 starts at 10 and one of -25 at -20. The 64-bit counter can pass
  // the largest int without wrapping.
  for (; t <= maximum; t += step) e.ticks.push_back(int(t));
  return e;
}

void PARMEDIT::fill() {
  cells.clear();
  char text[PARMTEXTSIZE];
  for (int position = 0;; position++) {
    const int row = parms.rowatposition(position);
    // A negative row marks the end of the list.
    if (row < 0) break;
    PARMCELL c;
    c.row = row;
    parms.formatvalue(row, text);
    c.value = text;
    std::string d = parms.row(row).description;
    std::string flat;
    for (char ch : d)
      if (ch != '\n' && ch != '\r') flat.push_back(ch);
    c.description = flat.substr(0, 4095);
    c.type = parms.typetext(row);
    // The buffer is reused here; the value text was already copied into the cell.
    parms.rangetext(row, text);
    c.range = text;
    c.state = 1;
    cells.push_back(std::move(c));
  }
}

void PARMEDIT::apply(int position) {
  SCOPEDLOCK hold(parmlock);
  // Cell states stay as they are until the next fill. A position past the end writes nothing.
  if (position < 0) {
    for (const PARMCELL& c : cells) parms.parse(c.row, c.value.c_str());
  } else if (position < size()) {
    parms.parse(cells[size_t(position)].row, cells[size_t(position)].value.c_str());
  }
}

void PARMEDIT::normalise(int position) {
  if (position < 0 || position >= size()) return;
  PARMCELL& c = cells[size_t(position)];
  char out[PARMTEXTSIZE];
  parms.normalise(c.row, c.value.c_str(), out);
  c.value = out;
}

bool PARMEDIT::toggle(int position) {
  if (position < 0 || position >= size()) return false;
  PARMCELL& c = cells[size_t(position)];
  if (parms.row(c.row).type != PTYPE_BOOL) return false;
  // An empty text counts as not true and becomes "T". The cast is needed because toupper is
  // undefined for negative char values.
  const bool t = !c.value.empty() && std::toupper(static_cast<unsigned char>(c.value[0])) == 'T';
  c.value = t ? "F" : "T";
  return true;
}

bool PARMEDIT::editorrange(int position, double* minimum, double* maximum, double* current) {
  if (position < 0 || position >= size()) return false;
  const PARMCELL& c = cells[size_t(position)];
  const CONFIGPARM& r = parms.row(c.row);
  if (r.type == PTYPE_IP || r.type == PTYPE_STRING || r.type == PTYPE_HEADING) return false;
  if (minimum != nullptr) *minimum = r.minimum;
  if (maximum != nullptr) *maximum = r.maximum;
  // Taken from the cell's text, so an edit not yet applied counts.
  if (current != nullptr) *current = parms.parsedouble(c.row, c.value.c_str());
  return true;
}

int PARMEDIT::editorkind(int position) {
  if (position < 0 || position >= size()) return 0;
  const int type = parms.row(cells[size_t(position)].row).type;
  if (type == PTYPE_IP || type == PTYPE_STRING || type == PTYPE_HEADING) return 0;
  if (type == PTYPE_SELECT || type == PTYPE_GUID) return 2;
  // The 64-bit row's range does not fit the slider's positions: text only.
  if (type == PTYPE_INT64) return 0;
  // What is left gets a slider, Boolean rows included.
  return 1;
}

bool PARMEDIT::slider(int position, PARMEDITOR* out) {
  double lo = 0, hi = 0, now = 0;
  // The kind is tested as well because editorrange alone would accept the 64-bit row.
  if (editorkind(position) != 1 || !editorrange(position, &lo, &hi, &now)) return false;
  *out = slidersetup(truncatevalue(lo), truncatevalue(hi), truncatevalue(now));
  return true;
}

bool PARMEDIT::choices(int position, std::vector<std::string>* names, int* current) {
  if (editorkind(position) != 2) return false;
  const PARMCELL& c = cells[size_t(position)];
  const CONFIGPARM& r = parms.row(c.row);
  names->clear();
  // The maximum is the last index, not a count: 3 gives four names.
  const int last = truncatevalue(r.maximum);
  // A bound on a list box: a damaged maximum must not build millions of entries.
  for (int i = 0; i <= last && i < 500; i++) names->push_back(parms.choicetext(c.row, i));
  if (current != nullptr) *current = truncatevalue(parms.parsedouble(c.row, c.value.c_str()));
  return true;
}

void PARMEDIT::settextfromdouble(int position, double value) {
  if (position < 0 || position >= size()) return;
  PARMCELL& c = cells[size_t(position)];
  // Relies on the order of the type numbers: rows above PTYPE_GUID keep their text and state.
  if (parms.row(c.row).type > PTYPE_GUID) return;
  char text[PARMTEXTSIZE];
  parms.formatdouble(c.row, value, text);
  c.value = text;
  c.state = 2;
}
