// The object dictionary: one compiled-in row per kind of console object. The index of a row
// is the object type used everywhere (AOBJECT::type, getobject, the state-text flag tests);
// row 0 is the root. Rows form a tree through their parent column, and every parent has a
// smaller index than its children.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

struct OBJTYPE {
  const char* keyword;      // upper-case keyword, unique among one parent's children
  int32_t parent;           // parent type; the root's parent is 0
  const char* acronym;      // 1 or 2 letters, prefix-free among siblings; the root's is " "
  int32_t classcode;        // AOBJECT class code the factory builds for this type (0..222)
  uint32_t flags;           // OBJFLAG_ bits; after derivation the inherited ones are in
  const char* description;  // free text, "?" where none was given
  int32_t slot;             // derived: position among the parent's children (member slot)
  int32_t children;         // derived: number of child types
};

// Flag bits of OBJTYPE::flags.
constexpr uint32_t OBJFLAG_NUMBERED = 0x1;            // objects form an indexed array
constexpr uint32_t OBJFLAG_LABEL = 0x2;               // set on the channel LABEL rows only
constexpr uint32_t OBJFLAG_ACRONYM = 0x4;             // [ACRONYM] state (cue, scene queues)
constexpr uint32_t OBJFLAG_ENGINE = 0x8;              // changes go to the engine bindings
constexpr uint32_t OBJFLAG_ENGINEWRITE = 0x40;        // the engine may write it unreported
constexpr uint32_t OBJFLAG_RECALL = 0x80;             // [RECALL] state
constexpr uint32_t OBJFLAG_ISOLATE = 0x100;           // [ISOLATE] state
constexpr uint32_t OBJFLAG_SETTING = 0x200;           // [SETTING] state
constexpr uint32_t OBJFLAG_TRACED = 0x8000;           // every set of the value is traced
constexpr uint32_t OBJFLAG_NOACRONYM = 0x40000;       // blocks inheriting OBJFLAG_ACRONYM
constexpr uint32_t OBJFLAG_NOENGINE = 0x80000;        // blocks inheriting OBJFLAG_ENGINE
constexpr uint32_t OBJFLAG_NOENGINEWRITE = 0x400000;  // blocks inheriting OBJFLAG_ENGINEWRITE

constexpr int OBJTYPE_COUNT = 1029;      // types 0..1028
constexpr int32_t CLASSCODE_NONE = 223;  // "no class": what the object base stores
constexpr int OBJTYPE_MAXDEPTH = 4;      // levels below the root

// The compiled-in rows as they stand, before derivation (slot and children 0, raw flags);
// rawobjtypes() is the same table as a span.
inline constexpr OBJTYPE OBJTYPE_ROWS[] = {
#include "core/objtype_table.inc"
};
static_assert(std::size(OBJTYPE_ROWS) == OBJTYPE_COUNT, "the dictionary has 1029 rows");

// The child lists of the rows as chains, built at compile time: firstchild[p] is the first
// child of type p in index order (-1 when it has none), nextsibling[t] the next child of t's
// parent after t (-1 after the last). The root is nobody's child.
struct OBJTYPE_CHAINS {
  int16_t firstchild[OBJTYPE_COUNT];
  int16_t nextsibling[OBJTYPE_COUNT];
};
constexpr OBJTYPE_CHAINS buildobjtypechains() {
  OBJTYPE_CHAINS chains{};
  for (int t = 0; t < OBJTYPE_COUNT; ++t) chains.firstchild[t] = chains.nextsibling[t] = -1;
  for (int t = OBJTYPE_COUNT - 1; t >= 1; --t) {
    const int parent = OBJTYPE_ROWS[t].parent;
    chains.nextsibling[t] = chains.firstchild[parent];
    chains.firstchild[parent] = static_cast<int16_t>(t);
  }
  return chains;
}
inline constexpr OBJTYPE_CHAINS OBJTYPE_CHILDREN = buildobjtypechains();

// True when the row keyword is exactly the n characters of word (a plain loop: cheap for
// the compiler).
constexpr bool samekeyword(const char* keyword, const char* word, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (keyword[i] == '\0' || keyword[i] != word[i]) return false;
  }
  return keyword[n] == '\0';
}

// The first type (in index order) whose parent is `parent` and whose keyword is exactly
// `keyword`, -1 when there is none or parent is not a type: findobjtype for constant
// expressions.
constexpr int lookupchildtype(int parent, std::string_view keyword) {
  if (parent < 0 || parent >= OBJTYPE_COUNT) return -1;
  const char* word = keyword.data();
  const size_t n = keyword.size();
  int child = OBJTYPE_CHILDREN.firstchild[parent];
  while (child >= 0 && !samekeyword(OBJTYPE_ROWS[child].keyword, word, n)) {
    child = OBJTYPE_CHILDREN.nextsibling[child];
  }
  return child;
}

// The type a path of keywords separated by '/' names from the root, -1 when a level is
// empty, longer than 63 characters or not in the dictionary: the same answer as
// findtypepath, usable in constant expressions. Each level follows one parent's children
// in index order, so the first of two equal keywords wins as in findobjtype.
constexpr int lookuptypepath(std::string_view path) {
  int type = 0;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const size_t n = slash == std::string_view::npos ? path.size() : slash;
    if (n == 0 || n > 63) return -1;
    type = lookupchildtype(type, path.substr(0, n));
    if (type < 0) return -1;
    path.remove_prefix(n);
    if (!path.empty()) path.remove_prefix(1);
  }
  return type;
}

// Reached only when typeofpath or typeofchild misses: being no constexpr function, it
// makes the lookup no constant expression, and the compiler reports it with its path.
inline void typepathmissing() {}

// The type a literal path names ("MONLOWER/RECALL/LED"), found while compiling: a path
// that names no type below the root does not compile. Paths built at run time go to
// findtypepath.
consteval int typeofpath(std::string_view path) {
  const int type = lookuptypepath(path);
  if (type <= 0) typepathmissing();
  return type;
}

// The child type of `parent` with the keyword, found while compiling; a keyword the parent
// lacks does not compile. For tables built from a parent and a list of keywords.
consteval int typeofchild(int parent, std::string_view keyword) {
  const int type = lookupchildtype(parent, keyword);
  if (type < 0) typepathmissing();
  return type;
}

// The dictionary with its derived columns (slots, child counts, inherited flags), derived
// while compiling: read-only rows, any thread. Index it by type number
// (0..OBJTYPE_COUNT-1).
extern const std::array<OBJTYPE, OBJTYPE_COUNT> objtypetable;
std::span<const OBJTYPE> objtypes();
// Row `type` of objtypes(); type must be 0..OBJTYPE_COUNT-1.
inline const OBJTYPE& objtype(int type) {
  assert(type >= 0 && type < OBJTYPE_COUNT);
  return objtypetable[static_cast<size_t>(type)];
}
// Start-up hook of the core's initialisation; the dictionary is derived already.
void initobjtypes();

// OBJTYPE_ROWS as a span.
std::span<const OBJTYPE> rawobjtypes();

// The one-pass derivation, on rows the caller owns (index order = type order, row 0 the
// root, every parent before its children): child counts are reset, each type from 1 on
// takes its parent's current child count as its slot, and takes the parent's derived
// OBJFLAG_ACRONYM, OBJFLAG_ENGINE and OBJFLAG_ENGINEWRITE unless it blocks them; the
// blocker bits are cleared. Running it twice over the same rows counts children twice.
void deriveobjtypes(std::span<OBJTYPE> rows);

// The first type (in index order) whose parent is `parent` and whose keyword equals
// `keyword` exactly (case-sensitive), or -1. The root itself is never a match.
int findobjtype(int parent, const char* keyword);
// The type a path of keywords separated by '/' names from the root ("MIX/CHAN/LEVEL"); -1
// when a level is empty, longer than 63 characters or not in the dictionary. For paths
// built at run time; a literal path is typeofpath's.
int findtypepath(const char* path);
// Number of ancestors of `type` below the root (0 for a child of the root), at most 100.
int objtypedepth(int type);
