/*
 * Turns the TABLE items under the root's MAPPINGS items into arrays of doubles and answers lookups
 * from index to value and back. buildtables walks the items in reading order; each table is sized
 * by its count attribute, filled from its child entries, given its midpoints and only then added
 * to the state's list. The bisecting searches, nearest and upperbound, need ascending values, and
 * nearest also needs computemidpoints to have run since values last changed.
 */
#include "config/valuetable.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "config/comperr.h"
#include "config/compstate.h"
#include "config/errorsubject.h"
#include "config/expr.h"
#include "config/textscanner.h"
#include "config/treeitem.h"
#include "foundation/trace.h"

// The tables are built as part of the hierarchy start and trace their throws under its name.
#undef COMPERR_SOURCE
#define COMPERR_SOURCE "hierarchy"

namespace {
constexpr int MAXTABLEVALUES = 20001;
}

// A count of zero or less leaves both arrays null, and a single value has no midpoints; the
// lookups test count before they touch either array.
VALUETABLE::VALUETABLE(const char* name, int count)
    : name(name), count(count > 0 ? count : 0), values(nullptr), midpoints(nullptr) {
  if (this->count > 0) values = new double[this->count]();
  if (this->count > 1) {
    try {
      midpoints = new double[this->count - 1]();
    } catch (...) {
      // The destructor does not run when a constructor throws, so values must be freed here.
      delete[] values;
      throw;
    }
  }
}

VALUETABLE::~VALUETABLE() {
  delete[] values;
  delete[] midpoints;
}

double VALUETABLE::at(int index) const {
  if (count < 1) return 0;
  if (index < 0) index = 0;
  if (index > count - 1) index = count - 1;
  return values[index];
}

// Floor comes first so that negatives round down: -2.5 gives -3, where truncation alone would give
// -2.
int VALUETABLE::get(int index) const { return truncatevalue(std::floor(at(index))); }

int VALUETABLE::nearest(double x) const {
  if (count <= 1) return 0;
  // Ties at the outer midpoints go outwards, inner ties go up. With values 0, 10, 20, 30 the
  // midpoints are 5, 15, 25: x = 5 gives 0, 12 gives 1, 15 gives 2 and 25 gives 3.
  if (x <= midpoints[0]) return 0;
  if (x >= midpoints[count - 2]) return count - 1;
  // midpoints[lo] < x < midpoints[hi]
  int lo = 0, hi = count - 2;
  while (hi - lo > 1) {
    int m = lo + (hi - lo) / 2;
    if (x == midpoints[m]) return m + 1;
    if (x < midpoints[m])
      hi = m;
    else
      lo = m;
  }
  return lo + 1;
}

int VALUETABLE::upperbound(double x) const {
  if (count < 1) return 0;
  if (x < values[0]) return 0;
  // These two exits establish the bracket the loop keeps. With values 0, 10, 20, 30, x = 30 gives
  // 4 here, while x = 12 narrows to lo = 1, hi = 2 and gives 2.
  if (x >= values[count - 1]) return count;
  // values[lo] <= x < values[hi]
  int lo = 0, hi = count - 1;
  while (hi - lo > 1) {
    int m = lo + (hi - lo) / 2;
    if (x == values[m]) return m + 1;
    if (x < values[m])
      hi = m;
    else
      lo = m;
  }
  return lo + 1;
}

int VALUETABLE::indexof(double x) const {
  for (int i = 0; i < count; ++i)
    if (values[i] == x) return i;
  return -1;
}

void VALUETABLE::computemidpoints() {
  for (int i = 0; i + 1 < count; ++i) midpoints[i] = (values[i] + values[i + 1]) / 2;
}

namespace {

// Puts the compiler cursor back when a DATA list is done or fails.
struct CURSORKEEPER {
  const char* saved = compilercursor.cursor;
  ~CURSORKEEPER() { compilercursor.cursor = saved; }
};

// Fills the table from the TABLE item's entries; n values are expected.
void readentries(COMPILERSTATE& state, TREEITEM* item, VALUETABLE& table) {
  const int n = table.count;
  int filled = 0;
  for (TREEITEM* entry = item->firstchild; entry; entry = entry->next) {
    switch (entry->kind) {
      case TAG_TABLE: {
        int found = -1;
        const char* name = entry->name();
        // Only tables already in the list can be named, so a nested TABLE must refer to one built
        // earlier; its list index becomes the value.
        for (int i = 0; name && i < state.tablecount && found < 0; ++i)
          if (state.tables[i] && strcmp(state.tables[i]->name, name) == 0) found = i;
        if (found < 0) throwcomperr(COMPERR_UNDEFINED);
        if (filled >= n) throwcomperr(COMPERR_TOOMANY);
        table.values[filled++] = found;
        break;
      }
      case TAG_FUNCTOR: {
        // A FUNCTOR read without its header has no value to evaluate.
        EXPRNODE* value = entry->expression(ATTR_VALUE);
        if (!value) throwcomperr(COMPERR_REQUIREDMISSING);
        int repeat = entry->integer(ATTR_COUNT);
        // A count not given reads as zero and still yields one value.
        if (repeat < 1) repeat = 1;
        for (int j = 0; j < repeat; ++j) {
          if (filled >= n) throwcomperr(COMPERR_TOOMANYDATA);
          EXPRARGS args;
          args.argcount = 1;
          // The expression sees the repeat number from 0: a count of 3 evaluates it with 0, 1 and
          // 2.
          args.args[0] = j;
          table.values[filled++] = value->evaluate(&args);
        }
        break;
      }
      case TAG_DATA: {
        const char* text = entry->name();
        if (!text) break;
        // The compiler cursor is shared, so it is restored on every way out, throws included.
        CURSORKEEPER keeper;
        compilercursor.cursor = text;
        while (!compilercursor.skipblanks()) {
          std::unique_ptr<EXPRNODE> expression(compileexpression(nullptr, ","));
          double v = expression->evaluate(nullptr);
          expression.reset();
          if (filled >= n) throwcomperr(COMPERR_TOOMANY);
          table.values[filled++] = v;
          // Stepping over the comma lets the next pass start at a new expression; "1, 2, 3" fills
          // three values.
          if (*compilercursor.cursor == ',') ++compilercursor.cursor;
        }
        break;
      }
      default: break;
    }
  }
  if (filled < n) throwcomperr(COMPERR_TOOFEWDATA);
}

void buildtable(COMPILERSTATE& state, TREEITEM* item) {
  const int n = item->integer(ATTR_COUNT);
  if (n < 1) throwcomperr(COMPERR_TOOSHORT);
  if (n > MAXTABLEVALUES) throwcomperr(COMPERR_TOOLONG);
  if (state.tablecount >= COMPILE_MAXTABLES) throwcomperr(COMPERR_TOOMANY);
  std::unique_ptr<VALUETABLE> table;
  try {
    table = std::make_unique<VALUETABLE>(item->name(), n);
  } catch (const std::bad_alloc&) {
    throwcomperr(COMPERR_NOMEMORY);
  }
  // The table is not yet listed, so an entry cannot name its own table, and a throw frees it and
  // leaves the list unchanged.
  readentries(state, item, *table);
  table->computemidpoints();
  state.tables[state.tablecount++] = table.release();
}

}  // namespace

void buildtables(COMPILERSTATE& state) {
  if (!state.rootitem) return;
  for (TREEITEM* mappings = state.rootitem->firstchild; mappings; mappings = mappings->next) {
    if (mappings->kind != TAG_MAPPINGS) continue;
    for (TREEITEM* item = mappings->firstchild; item; item = item->next) {
      if (item->kind != TAG_TABLE) continue;
      try {
        buildtable(state, item);
      } catch (PROTOCOMPERR code) {
        errorbox("Compile error -- table %.256s\n%.512s", item->name() ? item->name() : "",
                 comperrmessage(code));
        throw COMPERR_HANDLED;
      }
    }
  }
}

VALUETABLE* findtable(COMPILERSTATE& state, const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < state.tablecount; ++i)
    if (state.tables[i] && strcmp(state.tables[i]->name, name) == 0) return state.tables[i];
  comperrsubject = (std::string("table ") + name).c_str();
  throwcomperr(COMPERR_UNDEFINED);
}
