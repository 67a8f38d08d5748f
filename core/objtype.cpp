#include "core/objtype.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace {

constexpr const OBJTYPE (&rawtable)[OBJTYPE_COUNT] = OBJTYPE_ROWS;

constexpr bool parentsfirst() {
  for (int t = 1; t < OBJTYPE_COUNT; ++t) {
    if (rawtable[t].parent < 0 || rawtable[t].parent >= t) return false;
  }
  return rawtable[0].parent == 0;
}
static_assert(parentsfirst(), "every row's parent precedes it");

constexpr uint32_t inherited[3][2] = {
    {OBJFLAG_ACRONYM, OBJFLAG_NOACRONYM},
    {OBJFLAG_ENGINE, OBJFLAG_NOENGINE},
    {OBJFLAG_ENGINEWRITE, OBJFLAG_NOENGINEWRITE},
};
constexpr uint32_t blockers = OBJFLAG_NOACRONYM | OBJFLAG_NOENGINE | OBJFLAG_NOENGINEWRITE;

// Acronyms are letters as a rule, but ENGINEPAGE/DAWS and DAWS2 are "d1" and "d2": acronym
// paths already written in stored files name them so, the acronym reader takes any printable
// character and the two stay prefix-free among their siblings.
//
// ANCIL/LOWER/AB is a toggle (class 51), not a plain lamp: its change hands the value to the
// selected channel's AB member, which a lamp's would not; so the table has 182 lamp types.

// Each type's first child and next sibling in index order (-1: none), so that a keyword is
// looked up among one parent's children, not over the whole dictionary.
struct CHILDINDEX {
  int16_t firstchild[OBJTYPE_COUNT];
  int16_t nextsibling[OBJTYPE_COUNT];
};

constexpr CHILDINDEX buildchildindex() {
  CHILDINDEX index{};
  int16_t lastchild[OBJTYPE_COUNT] = {};
  for (int t = 0; t < OBJTYPE_COUNT; ++t) {
    index.firstchild[t] = index.nextsibling[t] = lastchild[t] = -1;
  }
  for (int t = 1; t < OBJTYPE_COUNT; ++t) {
    const int parent = rawtable[t].parent;
    if (lastchild[parent] < 0) {
      index.firstchild[parent] = static_cast<int16_t>(t);
    } else {
      index.nextsibling[lastchild[parent]] = static_cast<int16_t>(t);
    }
    lastchild[parent] = static_cast<int16_t>(t);
  }
  return index;
}
constexpr CHILDINDEX childindex = buildchildindex();

// The one-pass derivation (deriveobjtypes), usable while compiling.
constexpr void derive(std::span<OBJTYPE> rows) {
  for (OBJTYPE& row : rows) row.children = 0;
  for (size_t t = 1; t < rows.size(); ++t) {
    OBJTYPE& row = rows[t];
    OBJTYPE& parent = rows[static_cast<size_t>(row.parent)];
    row.slot = parent.children++;
    for (const auto& bit : inherited) {
      if ((parent.flags & bit[0]) && !(row.flags & bit[1])) row.flags |= bit[0];
    }
    row.flags &= ~blockers;
  }
}

constexpr std::array<OBJTYPE, OBJTYPE_COUNT> derivedtable() {
  std::array<OBJTYPE, OBJTYPE_COUNT> rows{};
  for (int t = 0; t < OBJTYPE_COUNT; ++t) rows[t] = rawtable[t];
  derive(rows);
  return rows;
}

}  // namespace

// The derived dictionary, complete before the program runs: a lookup needs no first-call
// guard.
constinit const std::array<OBJTYPE, OBJTYPE_COUNT> objtypetable = derivedtable();

void deriveobjtypes(std::span<OBJTYPE> rows) { derive(rows); }

std::span<const OBJTYPE> objtypes() { return objtypetable; }

void initobjtypes() {}

std::span<const OBJTYPE> rawobjtypes() { return rawtable; }

int findobjtype(int parent, const char* keyword) {
  if (keyword == nullptr || parent < 0 || parent >= OBJTYPE_COUNT) return -1;
  for (int t = childindex.firstchild[parent]; t >= 0; t = childindex.nextsibling[t]) {
    if (std::strcmp(rawtable[t].keyword, keyword) == 0) return t;
  }
  return -1;
}

int objtypedepth(int type) {
  int depth = 0;
  if (type <= 0 || type >= OBJTYPE_COUNT) return 0;
  for (int t = rawtable[type].parent; t != 0 && depth < 100; t = rawtable[t].parent) ++depth;
  return depth;
}

int findtypepath(const char* path) {
  int type = 0;
  char keyword[64];
  while (*path != '\0') {
    const size_t n = std::strcspn(path, "/");
    if (n == 0 || n >= sizeof keyword) return -1;
    std::memcpy(keyword, path, n);
    keyword[n] = '\0';
    type = findobjtype(type, keyword);
    if (type < 0) return -1;
    path += n;
    if (*path == '/') path++;
  }
  return type;
}
