// The configuration-parameter table: typed rows, each bound to one variable of the edited
// configuration values or the console options, and PARMTABLE, which turns a row's value
// into text and back with the row's clamping rules, gives its range and type texts, reads
// and writes it as a double for the on-screen settings pages, and reads and writes the whole
// table as a parameter file.
//
// Every operation that reads or writes a bound variable holds the parameter lock
// (`parmlock`, foundation/records.h), so the parameter dialog, the settings pages and a
// file load never interleave; the table calls out to nothing under it.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "app/riffstream.h"
#include "foundation/astring.h"
#include "foundation/atomicfield.h"
#include "foundation/configvalues.h"
#include "foundation/enginekinds.h"
#include "foundation/records.h"

// Value types of the rows, numbered as parameter files and the settings pages know them.
enum PARMTYPE : int32_t {
  PTYPE_INT = 0,       // signed 32-bit
  PTYPE_UINT = 1,      // unsigned 32-bit
  PTYPE_SHORT = 2,     // signed 16-bit
  PTYPE_BYTE = 3,      // unsigned 8-bit
  PTYPE_BOOL = 4,      // 8-bit, 0 or 1
  PTYPE_INT64 = 5,     // signed 64-bit
  PTYPE_SELECT = 6,    // signed 32-bit choice index
  PTYPE_GUID = 7,      // the 16-byte GUID of the chosen engine-name entry
  PTYPE_IP = 8,        // IPv4 address, network byte order
  PTYPE_STRING = 9,    // ASTRING
  PTYPE_HEADING = 10,  // no value
};
constexpr int PARMTYPES = 11;
// The file letter of each type: "iusbljEGACF".
constexpr char PARMLETTERS[] = "iusbljEGACF";
// Bytes of a type's value (its file payload); 0 for String (any length) and heading.
int parmwidth(int type);

// Flag bits of a row: offered on the settings pages of a console without / with the Zembo
// flag.
constexpr uint32_t PARMFLAG_TOLMAR = 1;
constexpr uint32_t PARMFLAG_ZEMBO = 2;

// The on-screen settings pages' names (PARMPAGES) are in foundation/configvalues.h.

// Size of a value text (formatvalue, parminfo).
constexpr int PARMTEXTSIZE = 256;

// How a row reaches its variable: load copies the value out, store copies one in. The
// variable may be plain, an ATOMICFIELD or a std::atomic (loaded and stored through its own
// operations); size is the bytes of its value (0 for an ASTRING, copied as an ASTRING).
struct PARMFIELD {
  void* field = nullptr;
  uint32_t size = 0;
  void (*load)(const void* field, void* out) = nullptr;
  void (*store)(void* field, const void* in) = nullptr;
};

namespace parmfield {
template <typename F>
struct VALUEOF {
  using type = F;
  static constexpr bool atomic = false;
};
template <typename T>
struct VALUEOF<std::atomic<T>> {
  using type = T;
  static constexpr bool atomic = true;
};
template <typename T>
struct VALUEOF<ATOMICFIELD<T>> {
  using type = T;
  static constexpr bool atomic = true;
};
template <typename F>
using VALUE = typename VALUEOF<F>::type;

template <typename F>
void load(const void* field, void* out) {
  const F& f = *static_cast<const F*>(field);
  VALUE<F> v;
  if constexpr (VALUEOF<F>::atomic) {
    v = f.load();
  } else {
    v = f;
  }
  if constexpr (std::is_trivially_copyable_v<VALUE<F>>) {
    std::memcpy(out, &v, sizeof v);
  } else {
    *static_cast<VALUE<F>*>(out) = v;
  }
}

template <typename F>
void store(void* field, const void* in) {
  F& f = *static_cast<F*>(field);
  VALUE<F> v;
  if constexpr (std::is_trivially_copyable_v<VALUE<F>>) {
    std::memcpy(&v, in, sizeof v);
  } else {
    v = *static_cast<const VALUE<F>*>(in);
  }
  if constexpr (VALUEOF<F>::atomic) {
    f.store(v);
  } else {
    f = v;
  }
}
}  // namespace parmfield

// The binding of a variable of the records (a process-wide object).
template <typename F>
constexpr PARMFIELD bindfield(F& field) {
  using V = parmfield::VALUE<F>;
  return {&field, std::is_same_v<V, ASTRING> ? 0u : uint32_t(sizeof(V)), &parmfield::load<F>,
          &parmfield::store<F>};
}

// One row of the table.
struct CONFIGPARM {
  uint32_t accession = 0;        // identity in files: 1..4094, unique; 0 on heading rows
  PARMFIELD field;               // none on heading rows
  const char* description = "";  // may hold line breaks; a trailing "~" needs a restart
  int32_t type = PTYPE_HEADING;
  uint32_t flags = 0;
  double minimum = 0;
  double maximum = 0;                    // highest choice (Selection, GUID), longest text (String)
  const char* const* names = nullptr;    // Selection: one name per choice index
  const ENGINEENTRY* entries = nullptr;  // GUID: the engine-name table
  int32_t page = 0;
};

// The rows of this program, in table order, and their number.
constexpr int PARMROWS = 72;
extern const CONFIGPARM parmrows[PARMROWS];
// The form tag of this program's parameter files.
constexpr const char* PARMFORMTAG = "TESK";

// True when the accession indexes above 0 of the rows are unique (compared unsigned).
bool accessionunique(const CONFIGPARM* rows, int count);

class PARMTABLE {
 public:
  // Takes the first four characters of formtag; copies the rows.
  PARMTABLE(const char* formtag, const CONFIGPARM* rows, int count);

  int count() const { return int(rows.size()); }
  // The row at a table position (the position must be below count()).
  const CONFIGPARM& row(int position) const { return rows[size_t(position)]; }
  const char* formtag() const { return tag; }

  // The engine-type row (whose choices are the engine-name table) gets the maximum
  // min(19 + servers, 400) - 1. Start-up, after the servers were read.
  void setenginemaximum(int servers);

  // The row's value as text (PARMTEXTSIZE bytes with the terminator); a Selection index at
  // or above the row's maximum (taken as unsigned) is first stored as the maximum.
  void formatvalue(int row, char* text);
  // Parses text by the row's type and clamping rules and stores the result.
  void parse(int row, const char* text);
  // The text parse would give back, formatted, without storing it (the list's Value cell).
  void normalise(int row, const char* text, char* out);
  // The list "Type" text and the settings-page type text of the row's type.
  const char* typetext(int row) const;
  const char* pagetypetext(int row) const;
  // The range text (PARMTEXTSIZE bytes).
  void rangetext(int row, char* text) const;
  // The value as a double: numbers exactly, Selection and GUID rows the sorted position of
  // their choice, String and heading rows and positions outside the table 0.0.
  double getdouble(int row);
  // Stores a double truncated toward zero (no clamping); Selection and GUID rows take the
  // choice at that sorted position; IP Address rows set byte octet (0..3, 0 = the first
  // dotted number) only.
  void setdouble(int row, double value, int octet);
  // The name of a choice index of a Selection or GUID row ("" for none).
  const char* choicetext(int row, int index) const;
  // The text a value would show for the row's type (types 0-7; Selection and GUID: the
  // choice index value), nothing stored (PARMTEXTSIZE bytes).
  void formatdouble(int row, double value, char* text) const;
  // The text parsed by the row's type and clamping rules, as a double (Selection and GUID:
  // the choice index; IP Address, String and heading: 0), nothing stored.
  double parsedouble(int row, const char* text) const;
  // Builds the sorted-choice cache for a Selection or GUID row.
  void sortchoices(int row);
  // The row shown at a list position (counting rows with a description); -1 past the end.
  int rowatposition(int position) const;
  // Reads (write false) or writes the whole table from or to the file at its current
  // position. Throws RIFFERROR for a malformed file and RIFFIOERROR for a failed read or
  // write; the values read before stay.
  void readwrite(FILE* file, bool write);

 private:
  struct VALUE {
    int64_t number = 0;
    ENGINEGUID guid;
    ASTRING text;
  };
  VALUE load(const CONFIGPARM& r) const;
  void store(const CONFIGPARM& r, const VALUE& v) const;
  VALUE parsevalue(const CONFIGPARM& r, const char* text) const;
  void formatof(const CONFIGPARM& r, const VALUE& v, char* text) const;
  int choicecount(const CONFIGPARM& r) const;
  const char* choicename(const CONFIGPARM& r, int index) const;
  int guidindex(const CONFIGPARM& r, const ENGINEGUID& guid) const;
  void readdata();
  void writetable();

  static constexpr int MAXCHOICES = 500;
  char tag[5] = {};
  std::vector<CONFIGPARM> rows;
  RIFFSTREAM stream;
  int cacherow = -1;           // the row the sorted-choice cache belongs to
  int cachecount = 0;          // n
  int order[MAXCHOICES] = {};  // order[k]: the choice index at sorted position k
  int place[MAXCHOICES] = {};  // place[i]: the sorted position of choice index i
};
