// The configuration-parameter table: text and double conversions, range and type texts,
// the sorted-choice cache and the parameter file's layout.
#include "app/parmtable.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/numtext.h"

namespace {

struct TYPETEXTS {
  const char* list;  // the list's "Type" column
  const char* page;  // the settings pages
};
// Indexed by the PTYPE_ constant, as are WIDTHS and PARMLETTERS, so a new type needs its entry at
// the same place in each. An entry left off the end would compile and hold null pointers.
constexpr TYPETEXTS TYPETEXT[PARMTYPES] = {
    {"Integer", "Numeric (Active Controls)"},
    {"+ve Integer", "Numeric (Active Controls)"},
    {"Integer", "Numeric (Active Controls)"},
    {"+ve Integer", "Numeric (Active Controls)"},
    {"Boolean", "On/Off (Active Button)"},
    {"64bit Integer", "Numeric"},
    {"Selection", "List (Active Controls)"},
    {"GUID", "List (Active Controls)"},
    {"IP Address", "IP (Right Knobs)"},
    {"String", "String"},
    {"", ""},
};

// Bytes a value of each type takes in the parameter file; readdata refuses a chunk of another
// length. The two zeros at the end are the string, whose length varies, and the heading, which has
// no value.
constexpr int WIDTHS[PARMTYPES] = {4, 4, 2, 1, 1, 8, 4, 16, 4, 0, 0};

constexpr const char* DATATAG = "data";

// Guards each lookup in the arrays above, since a row's type is a plain integer.
bool validtype(int type) { return type >= 0 && type < PARMTYPES; }

// A bound of the row as an integer of 64 bits, truncated toward zero (saturated).
int64_t bound(double d) {
  // Converting NaN or a number beyond 64 bits to an integer is undefined in C++, so these cases
  // are settled before the cast. The thresholds lie a little inside the true limit of about
  // 9.223e18; what passes them is cut toward zero, 2.9 to 2 and -2.9 to -2.
  if (std::isnan(d)) return 0;
  if (d >= 9.2e18) return INT64_MAX;
  if (d <= -9.2e18) return INT64_MIN;
  return int64_t(d);
}

int32_t bound32(double d) { return truncatevalue(d); }

// The decimal integer at the start of the text (leading blanks and a sign), 0 when none.
int64_t leadingnumber(const char* text) { return std::strtoll(text, nullptr, 10); }

// Clamping before the cast keeps a large number large: 4294967297 becomes 2147483647 and then
// meets the row's maximum, where a bare cast would wrap it to 1.
int32_t saturate32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Case-insensitive order of two choice names, ties by index (a stable order).
bool namebefore(const char* a, int ia, const char* b, int ib) {
  // The tie on the index matters because std::sort keeps no order among equals; with it, names
  // that differ only in case always sort the same way.
  const int c = strcasecmp(a, b);
  return c != 0 ? c < 0 : ia < ib;
}

}  // namespace

// The result is 0 for an unknown type as well as for strings and headings, so it does not tell
// them apart.
int parmwidth(int type) { return validtype(type) ? WIDTHS[type] : 0; }

// Zeros are left out, as headings share them. Accessions 0, 5, 3, 0, 5 leave 3, 5, 5 after
// sorting, where the neighbouring fives make the result false; an empty table counts as unique.
bool accessionunique(const CONFIGPARM* rows, int count) {
  std::vector<uint32_t> seen;
  for (int i = 0; i < count; i++)
    if (rows[i].accession > 0) seen.push_back(rows[i].accession);
  std::sort(seen.begin(), seen.end());
  return std::adjacent_find(seen.begin(), seen.end()) == seen.end();
}

// The rows are copied, so setenginemaximum can change a maximum while the constant source stays as
// it is. A negative count gives an empty table.
PARMTABLE::PARMTABLE(const char* formtag, const CONFIGPARM* first, int count)
    : rows(first, first + (count > 0 ? count : 0)) {
  // A chunk tag has four characters: a shorter one is filled with blanks, "AB" becoming "AB" and
  // two blanks, and a longer one is cut.
  std::memset(tag, ' ', 4);
  for (int i = 0; i < 4 && formtag != nullptr && formtag[i] != 0; i++) tag[i] = formtag[i];
  tag[4] = 0;
}

void PARMTABLE::setenginemaximum(int servers) {
  SCOPEDLOCK hold(parmlock);
  // Here top counts the usable entries, the fixed ones plus one per server and at most the whole
  // table; the row gets top - 1 because its maximum is the last index.
  int top = FIRSTSERVERENTRY + (servers > 0 ? servers : 0);
  if (top > ENGINEENTRIES) top = ENGINEENTRIES;
  for (CONFIGPARM& r : rows)
    if (r.type == PTYPE_GUID && r.entries == enginetable.data()) r.maximum = top - 1;
  // The cached order covers the old number of choices, so it is dropped and built again at the
  // next getdouble or setdouble.
  if (cacherow >= 0 && rows[size_t(cacherow)].type == PTYPE_GUID) cacherow = -1;
}

// ---- Values ----

PARMTABLE::VALUE PARMTABLE::load(const CONFIGPARM& r) const {
  VALUE v;
  if (r.field.load == nullptr) return v;
  // Sixteen bytes hold the widest value, a GUID. The accessor moves raw bytes of the field's own
  // width, and the row's type decides how they are read, so type and bound field must agree.
  uint8_t bytes[16] = {};
  switch (r.type) {
    case PTYPE_STRING:
      r.field.load(r.field.field, &v.text);
      return v;
    case PTYPE_GUID:
      r.field.load(r.field.field, bytes);
      std::memcpy(&v.guid, bytes, sizeof v.guid);
      return v;
    case PTYPE_HEADING:
      return v;
    default:
      break;
  }
  r.field.load(r.field.field, bytes);
  int32_t i32;
  uint32_t u32;
  int16_t i16;
  switch (r.type) {
    case PTYPE_INT:
    case PTYPE_SELECT:
      std::memcpy(&i32, bytes, 4);
      v.number = i32;
      break;
    case PTYPE_UINT:
    case PTYPE_IP:
      std::memcpy(&u32, bytes, 4);
      // Read as unsigned so that an address or count with its top bit set does not turn negative
      // in the 64-bit number.
      v.number = u32;
      break;
    case PTYPE_SHORT:
      std::memcpy(&i16, bytes, 2);
      v.number = i16;
      break;
    case PTYPE_BYTE:
    case PTYPE_BOOL:
      v.number = bytes[0];
      break;
    case PTYPE_INT64:
      std::memcpy(&v.number, bytes, 8);
      break;
    default:
      break;
  }
  return v;
}

// The reverse of load. It only narrows the number to the field's width and applies no limits;
// those are the business of parsevalue and the other callers.
void PARMTABLE::store(const CONFIGPARM& r, const VALUE& v) const {
  if (r.field.store == nullptr) return;
  uint8_t bytes[16] = {};
  switch (r.type) {
    case PTYPE_STRING:
      r.field.store(r.field.field, &v.text);
      return;
    case PTYPE_GUID:
      std::memcpy(bytes, &v.guid, sizeof v.guid);
      break;
    case PTYPE_HEADING:
      return;
    case PTYPE_INT64: {
      const int64_t n = v.number;
      std::memcpy(bytes, &n, 8);
      break;
    }
    case PTYPE_SHORT: {
      // The cast keeps the low 16 bits, so -5 is stored as FFFB and load reads it back as -5.
      const uint16_t n = uint16_t(v.number);
      std::memcpy(bytes, &n, 2);
      break;
    }
    case PTYPE_BYTE:
    case PTYPE_BOOL:
      bytes[0] = uint8_t(v.number);
      break;
    default: {
      const uint32_t n = uint32_t(v.number);
      std::memcpy(bytes, &n, 4);
      break;
    }
  }
  r.field.store(r.field.field, bytes);
}

int PARMTABLE::choicecount(const CONFIGPARM& r) const {
  const int64_t n = bound(r.maximum) + 1;
  // At least one choice is reported even for a negative maximum, so that cachecount - 1 is a valid
  // upper end wherever an index is clamped to it.
  if (n < 1) return 1;
  return n >= MAXCHOICES ? MAXCHOICES : int(n);
}

const char* PARMTABLE::choicename(const CONFIGPARM& r, int index) const {
  const char* name = nullptr;
  if (index >= 0) {
    // The index has no upper check for a selection, so the caller must keep it within the row's
    // maximum. The result is never null, which lets callers compare and print it directly.
    if (r.type == PTYPE_SELECT && r.names != nullptr) name = r.names[index];
    if (r.type == PTYPE_GUID && r.entries != nullptr && index < ENGINEENTRIES)
      name = r.entries[index].name;
  }
  return name != nullptr ? name : "";
}

int PARMTABLE::guidindex(const CONFIGPARM& r, const ENGINEGUID& guid) const {
  const int32_t top = bound32(r.maximum);
  for (int i = 0; i <= top && i < ENGINEENTRIES && r.entries != nullptr; i++)
    if (r.entries[i].guid == guid) return i;
  // An unknown GUID gives 0, the same as a match with the first entry, and is therefore shown
  // under that entry's name.
  return 0;
}

// Turns text into a value without touching the field, which lets parse store the result while
// normalise and parsedouble only look at it. It has no failure result: unusable text ends as some
// value of the row's type.
PARMTABLE::VALUE PARMTABLE::parsevalue(const CONFIGPARM& r, const char* text) const {
  VALUE v;
  const int64_t lo = bound(r.minimum), hi = bound(r.maximum);
  switch (r.type) {
    case PTYPE_INT:
    case PTYPE_SHORT: {
      int64_t n = saturate32(leadingnumber(text));
      if (n > hi) n = hi;
      if (n < lo) n = lo;
      v.number = n;
      break;
    }
    case PTYPE_UINT:
    case PTYPE_BYTE: {
      // A negative text wraps to a very large unsigned number and so ends at the maximum: with
      // limits 0 and 60, "-1" gives 60, "75" gives 60 and "12 min" gives 12.
      uint32_t n = uint32_t(saturate32(leadingnumber(text)));
      const uint32_t ulo = uint32_t(bound32(r.minimum)), uhi = uint32_t(bound32(r.maximum));
      if (n > uhi) n = uhi;
      if (n < ulo) n = ulo;
      v.number = n;
      break;
    }
    case PTYPE_BOOL:
      // Only the first letter counts: "true" and "T" give 1, while "1", "yes" and an empty text
      // give 0.
      v.number = std::toupper(static_cast<unsigned char>(text[0])) == 'T' ? 1 : 0;
      break;
    case PTYPE_INT64: {
      int64_t n = leadingnumber(text);
      if (n > hi) n = hi;
      if (n < lo) n = lo;
      v.number = n;
      break;
    }
    case PTYPE_SELECT:
    case PTYPE_GUID: {
      const int32_t first = bound32(r.minimum), last = bound32(r.maximum);
      int found = -1;
      // Exact names are tried first, so a name that is also the beginning of an earlier one is
      // still found as itself.
      for (int i = first; i <= last && found < 0; i++)
        if (std::strcmp(choicename(r, i), text) == 0) found = i;
      const size_t n = std::strlen(text);
      // Then the text may be the start of a name in any case: "rep" finds "Replace Name", index 1.
      // An empty text has length 0 and matches the first choice.
      for (int i = first; i <= last && found < 0; i++)
        if (strncasecmp(choicename(r, i), text, n) == 0) found = i;
      if (found < 0) found = 0;
      v.number = found;
      // The GUID has to be filled in too, because store writes the GUID and not the index for this
      // type.
      if (r.type == PTYPE_GUID && r.entries != nullptr && found < ENGINEENTRIES)
        v.guid = r.entries[found].guid;
      break;
    }
    case PTYPE_IP:
      // The address stays in network byte order, its first octet first in memory, as formatof and
      // setdouble expect. Text that is no address gives INADDR_NONE, which reads 255.255.255.255.
      v.number = uint32_t(inet_addr(text));
      break;
    case PTYPE_STRING: {
      const int64_t top = hi < 0 ? 0 : hi;
      v.text = text;
      if (v.text.getlength() > top) v.text = v.text.left(int(top));
      break;
    }
    default:
      break;
  }
  return v;
}

// The buffer must have room for PARMTEXTSIZE characters. Headings and unknown types leave it
// empty.
void PARMTABLE::formatof(const CONFIGPARM& r, const VALUE& v, char* text) const {
  text[0] = 0;
  switch (r.type) {
    case PTYPE_INT:
      std::snprintf(text, PARMTEXTSIZE, "%d", int32_t(v.number));
      break;
    case PTYPE_UINT:
      std::snprintf(text, PARMTEXTSIZE, "%u", uint32_t(v.number));
      break;
    case PTYPE_SHORT:
      std::snprintf(text, PARMTEXTSIZE, "%d", int16_t(v.number));
      break;
    case PTYPE_BYTE:
      std::snprintf(text, PARMTEXTSIZE, "%d", uint8_t(v.number));
      break;
    case PTYPE_BOOL:
      std::snprintf(text, PARMTEXTSIZE, "%s", v.number != 0 ? "TRUE" : "FALSE");
      break;
    case PTYPE_INT64:
      std::snprintf(text, PARMTEXTSIZE, "%" PRId64, v.number);
      break;
    case PTYPE_SELECT:
      std::snprintf(text, PARMTEXTSIZE, "%.255s", choicename(r, int(v.number)));
      break;
    case PTYPE_GUID:
      std::snprintf(text, PARMTEXTSIZE, "%.255s", choicename(r, guidindex(r, v.guid)));
      break;
    case PTYPE_IP: {
      const uint32_t address = uint32_t(v.number);
      uint8_t b[4];
      std::memcpy(b, &address, 4);
      std::snprintf(text, PARMTEXTSIZE, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
      break;
    }
    case PTYPE_STRING:
      std::snprintf(text, PARMTEXTSIZE, "%.255s", static_cast<const char*>(v.text));
      break;
    default:
      break;
  }
}

void PARMTABLE::formatvalue(int position, char* text) {
  text[0] = 0;
  if (position < 0 || position >= count()) return;
  SCOPEDLOCK hold(parmlock);
  const CONFIGPARM& r = rows[size_t(position)];
  VALUE v = load(r);
  if (r.type == PTYPE_SELECT) {
    // Formatting can change the configuration: a selection outside its names is set to the last
    // one and stored before the name is looked up. The comparison is unsigned, so with a maximum
    // of 2 both 7 and -1 become 2.
    const uint32_t top = uint32_t(bound32(r.maximum));
    if (uint32_t(v.number) >= top) {
      v.number = int32_t(top);
      store(r, v);
    }
  }
  formatof(r, v, text);
}

void PARMTABLE::parse(int position, const char* text) {
  if (position < 0 || position >= count() || text == nullptr) return;
  SCOPEDLOCK hold(parmlock);
  const CONFIGPARM& r = rows[size_t(position)];
  store(r, parsevalue(r, text));
}

void PARMTABLE::normalise(int position, const char* text, char* out) {
  // The output is cleared before the text is parsed, so text and out must be different buffers.
  // The result shows what parse would store: "5000" in a row up to 1000 comes out as "1000".
  out[0] = 0;
  if (position < 0 || position >= count() || text == nullptr) return;
  SCOPEDLOCK hold(parmlock);
  const CONFIGPARM& r = rows[size_t(position)];
  formatof(r, parsevalue(r, text), out);
}

const char* PARMTABLE::typetext(int position) const {
  if (position < 0 || position >= count() || !validtype(rows[size_t(position)].type)) return "";
  return TYPETEXT[rows[size_t(position)].type].list;
}

const char* PARMTABLE::pagetypetext(int position) const {
  if (position < 0 || position >= count() || !validtype(rows[size_t(position)].type)) return "";
  return TYPETEXT[rows[size_t(position)].type].page;
}

void PARMTABLE::rangetext(int position, char* text) const {
  text[0] = 0;
  if (position < 0 || position >= count()) return;
  const CONFIGPARM& r = rows[size_t(position)];
  const int64_t lo = bound(r.minimum), hi = bound(r.maximum);
  switch (r.type) {
    case PTYPE_INT:
    case PTYPE_SELECT:
    case PTYPE_GUID:
      // Choices show their index range, such as 0..2, and not their names.
      std::snprintf(text, PARMTEXTSIZE, "%d..%d", int32_t(lo), int32_t(hi));
      break;
    case PTYPE_UINT:
      std::snprintf(text, PARMTEXTSIZE, "%u..%u", uint32_t(lo), uint32_t(hi));
      break;
    case PTYPE_SHORT:
      std::snprintf(text, PARMTEXTSIZE, "%d..%d", int16_t(lo), int16_t(hi));
      break;
    case PTYPE_BYTE:
      std::snprintf(text, PARMTEXTSIZE, "%u..%u", uint8_t(lo), uint8_t(hi));
      break;
    case PTYPE_BOOL:
      std::snprintf(text, PARMTEXTSIZE, "TRUE/FALSE");
      break;
    case PTYPE_INT64:
      std::snprintf(text, PARMTEXTSIZE, "%" PRId64 "..%" PRId64, lo, hi);
      break;
    case PTYPE_IP:
      std::snprintf(text, PARMTEXTSIZE, "255.255.255.255");
      break;
    default:
      break;
  }
}

void PARMTABLE::sortchoices(int position) {
  if (position < 0 || position >= count()) return;
  SCOPEDLOCK hold(parmlock);
  const CONFIGPARM& r = rows[size_t(position)];
  const int n = choicecount(r);
  // After the sort, order gives the table index at each sorted position, and place is its inverse.
  // Names Off, Auto, Manual sort to Auto, Manual, Off: order is 1, 2, 0 and place is 2, 0, 1.
  for (int k = 0; k < n; k++) order[k] = k;
  std::sort(order, order + n,
            [&](int a, int b) { return namebefore(choicename(r, a), a, choicename(r, b), b); });
  for (int k = 0; k < n; k++) place[order[k]] = k;
  // One row is cached at a time; moving to another choice row replaces both arrays.
  cacherow = position;
  cachecount = n;
}

double PARMTABLE::getdouble(int position) {
  if (position < 0 || position >= count()) return 0.0;
  SCOPEDLOCK hold(parmlock);
  const CONFIGPARM& r = rows[size_t(position)];
  const VALUE v = load(r);
  switch (r.type) {
    case PTYPE_BOOL:
      return v.number != 0 ? 1.0 : 0.0;
    case PTYPE_SELECT:
    case PTYPE_GUID: {
      // sortchoices takes parmlock again while it is held here, so the lock must allow the same
      // thread to enter twice.
      if (cacherow != position) sortchoices(position);
      int index = r.type == PTYPE_GUID ? guidindex(r, v.guid)
                                       : int(std::clamp<int64_t>(v.number, 0, cachecount - 1));
      // A choice is reported by its alphabetical position, so that a control steps through the
      // names in order. The clamp keeps a stored index beyond the choices inside the filled part
      // of place.
      index = std::clamp(index, 0, cachecount - 1);
      return place[index];
    }
    case PTYPE_STRING:
    case PTYPE_HEADING:
      return 0.0;
    default:
      return double(v.number);
  }
}

void PARMTABLE::setdouble(int position, double value, int octet) {
  if (position < 0 || position >= count()) return;
  SCOPEDLOCK hold(parmlock);
  const CONFIGPARM& r = rows[size_t(position)];
  const int64_t t = bound(value);
  // The present value is loaded first because an IP address changes by one octet and must keep the
  // other three.
  VALUE v = load(r);
  switch (r.type) {
    case PTYPE_SELECT:
    case PTYPE_GUID: {
      if (cacherow != position) sortchoices(position);
      // Undoes the mapping of getdouble: the value is a sorted position and what gets stored is
      // the table index behind it.
      const int index = order[std::clamp<int64_t>(t, 0, cachecount - 1)];
      v.number = index;
      if (r.type == PTYPE_GUID) {
        if (r.entries == nullptr) return;
        v.guid = r.entries[index].guid;
      }
      break;
    }
    case PTYPE_IP: {
      if (octet < 0 || octet > 3) return;
      uint32_t address = uint32_t(v.number);
      uint8_t b[4];
      std::memcpy(b, &address, 4);
      b[octet] = uint8_t(t);
      std::memcpy(&address, b, 4);
      v.number = address;
      break;
    }
    case PTYPE_STRING:
    case PTYPE_HEADING:
      return;
    default:
      // The row's limits are not applied here, so the caller has to pass a value within them.
      v.number = t;
      break;
  }
  store(r, v);
}

int PARMTABLE::rowatposition(int position) const {
  if (position < 0) return -1;
  for (int i = 0; i < count(); i++) {
    const char* d = rows[size_t(i)].description;
    if (d == nullptr || d[0] == 0) continue;
    // Counts down over the rows that have a description: if row 1 has none, position 1 is row 2.
    if (position-- == 0) return i;
  }
  return -1;
}

// ---- The parameter file ----

void PARMTABLE::readwrite(FILE* file, bool write) {
  SCOPEDLOCK hold(parmlock);
  if (write) {
    stream.beginwrite(file);
    writetable();
    return;
  }
  stream.beginread(file);
  if (!stream.descend(tag)) return;  // a file of another kind reads as empty
  for (;;) {
    const int64_t length = stream.next();
    if (length < 0) break;
    if (!stream.descend(DATATAG)) {
      // A chunk that is not entered must be passed over in full, or next would read its contents
      // as a chunk header.
      stream.skip(length);
      continue;
    }
    readdata();
  }
}

void PARMTABLE::writetable() {
  stream.begin(tag);
  stream.begin(DATATAG);
  for (const CONFIGPARM& r : rows) {
    const int type = validtype(r.type) ? r.type : PTYPE_HEADING;
    char chunk[16];
    // The chunk's name is the type letter and the accession in three hexadecimal digits, 113
    // giving 071. The remainder keeps it to three digits, but readdata compares with the whole
    // accession, so accessions must stay below 4095.
    std::snprintf(chunk, sizeof chunk, "%c%3.3X", PARMLETTERS[type], r.accession % 4095);
    stream.begin(chunk);
    const VALUE v = load(r);
    switch (type) {
      case PTYPE_INT:
      case PTYPE_UINT:
      case PTYPE_SELECT:
      case PTYPE_IP:
        stream.writeint(int32_t(uint32_t(v.number)));
        break;
      case PTYPE_SHORT:
        stream.writeshort(int16_t(v.number));
        break;
      case PTYPE_BYTE:
      case PTYPE_BOOL:
        stream.writebyte(uint8_t(v.number));
        break;
      case PTYPE_INT64:
        stream.writeint64(v.number);
        break;
      case PTYPE_GUID:
        stream.writeguid(v.guid);
        break;
      case PTYPE_STRING:
        stream.write(static_cast<const char*>(v.text), size_t(v.text.getlength()));
        break;
      default:
        break;
    }
    stream.end();
  }
  stream.end();
  stream.end();
}

void PARMTABLE::readdata() {
  // The index: (accession index, table position) sorted by the index's low 16 bits.
  struct RIFFELT {
    uint16_t accession;
    uint16_t position;
  };
  // A std::vector: the rows are known in number before the index is built, so it is reserved
  // once and needs no growth step.
  std::vector<RIFFELT> index;
  index.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); i++)
    index.push_back({uint16_t(rows[i].accession), uint16_t(i)});
  // A stable sort leaves rows with equal accessions in table order, so the search below lands on
  // the first of them, as with the headings' shared 0.
  std::stable_sort(index.begin(), index.end(),
                   [](const RIFFELT& a, const RIFFELT& b) { return a.accession < b.accession; });

  for (;;) {
    const int64_t length = stream.next();
    if (length < 0) return;
    const char* chunk = stream.tag();
    uint32_t number = 0;
    // Rebuilds the accession from the three digits after the letter: 071 gives 7 * 16 + 1 = 113.
    for (int i = 1; i < 4 && std::isxdigit(static_cast<unsigned char>(chunk[i])); i++) {
      const int c = std::tolower(static_cast<unsigned char>(chunk[i]));
      number = (number << 4) | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    auto found = std::lower_bound(index.begin(), index.end(), number,
                                  [](const RIFFELT& e, uint32_t n) { return e.accession < n; });
    const CONFIGPARM* r = nullptr;
    if (found != index.end() && found->accession == number) r = &rows[found->position];
    // The letter must agree as well as the number, so a value written under another type is
    // skipped and the row keeps what it has.
    if (r == nullptr || !validtype(r->type) || chunk[0] != PARMLETTERS[r->type]) {
      stream.skip(length);
      continue;
    }
    const int width = WIDTHS[r->type];
    if (r->type != PTYPE_STRING && r->type != PTYPE_HEADING && length != width)
      throw RIFFERROR{"Bad data size"};
    VALUE v;
    switch (r->type) {
      case PTYPE_INT:
      case PTYPE_SELECT:
        v.number = stream.readint();
        break;
      case PTYPE_UINT:
      case PTYPE_IP:
        v.number = uint32_t(stream.readint());
        break;
      case PTYPE_SHORT:
        v.number = stream.readshort();
        break;
      case PTYPE_BYTE:
      case PTYPE_BOOL:
        v.number = stream.readbyte();
        break;
      case PTYPE_INT64:
        v.number = stream.readint64();
        break;
      case PTYPE_GUID:
        v.guid = stream.readguid();
        break;
      case PTYPE_STRING:
        v.text = stream.readstring(length);
        break;
      default:  // a heading has no value; whatever its chunk holds is passed over
        stream.skip(length);
        continue;
    }
    // The value goes in as the file holds it, without the row's limits. Rows the file does not
    // name keep their values.
    store(*r, v);
  }
}

const char* PARMTABLE::choicetext(int row, int index) const {
  if (row < 0 || row >= count()) return "";
  return choicename(rows[size_t(row)], index);
}

void PARMTABLE::formatdouble(int row, double value, char* text) const {
  text[0] = 0;
  if (row < 0 || row >= count()) return;
  const CONFIGPARM& r = rows[size_t(row)];
  // Relies on the order of the types: IP address, string and heading come after the GUID and have
  // no text here. For choices the value is the table index, not the sorted position that getdouble
  // returns.
  if (r.type > PTYPE_GUID) return;
  VALUE v;
  v.number = bound(value);
  if (r.type == PTYPE_GUID && r.entries != nullptr && v.number >= 0 && v.number < ENGINEENTRIES)
    v.guid = r.entries[v.number].guid;
  formatof(r, v, text);
}

double PARMTABLE::parsedouble(int row, const char* text) const {
  if (row < 0 || row >= count()) return 0.0;
  const CONFIGPARM& r = rows[size_t(row)];
  if (r.type >= PTYPE_IP) return 0.0;
  const VALUE v = parsevalue(r, text != nullptr ? text : "");
  // Gives the first entry with this GUID, so entries that share one are reported under the same
  // index.
  if (r.type == PTYPE_GUID) return double(guidindex(r, v.guid));
  return double(v.number);
}
